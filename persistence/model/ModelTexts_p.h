#pragma once

#include <QString>
#include <QStringList>

namespace keelstone::detail {

// The localized text of a key of Keelstone's string table, its "%@" placeholders filled
// with the arguments in order. The text is data: it never decides how many arguments
// are read, and a missing argument stands as "(null)".
[[nodiscard]] QString localizedModelText(const QString &key, const QStringList &arguments);

// A text as the platform's formats show it: nil as "(null)".
inline QString textOrNil(const QString &text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

// Raises the internal-inconsistency exception with that text.
[[noreturn]] void raiseModelText(const QString &key, const QStringList &arguments);

} // namespace keelstone::detail
