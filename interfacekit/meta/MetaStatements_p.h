#pragma once

// What the meta controller's files share: the SQL forms of names and texts, the alert of
// the kit, and the look-up of stored rows.
#include <QString>

namespace panelore::meta {

// A delimited identifier: the name in double quotes, each double quote inside doubled.
[[nodiscard]] QString delimited(const QString &name);
// A string literal: the text in single quotes, each single quote inside doubled.
[[nodiscard]] QString literal(const QString &text);
// An alert titled with the process name, showing the text as it stands, with the button
// localized "Ok".
void showAlert(const QString &text);

inline const QString SystemUser = QStringLiteral("_SYSTEM");
inline const QString MetaUser = QStringLiteral("META");

} // namespace panelore::meta
