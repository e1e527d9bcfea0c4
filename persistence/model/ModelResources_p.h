#pragma once

#include <QString>
#include <QStringList>

// What the model needs of the library's resources and error reporting, in one place.

namespace keelstone::detail {

// The localized text of a key of Keelstone's string table, filled with the arguments.
[[nodiscard]] QString localizedModelText(const QString &key, const QStringList &arguments);

// Raises the internal-inconsistency exception with that text.
[[noreturn]] void raiseModelText(const QString &key, const QStringList &arguments);

// The path of a resource of any loaded bundle; null when none has it.
[[nodiscard]] QString pathForModelResource(const QString &name, const QString &type);

// Collects a message for the user in the error manager.
void addModelErrorMessage(const QString &text);

// A text as the platform's formats show it: nil as "(null)".
inline QString textOrNil(const QString &text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

} // namespace keelstone::detail
