#pragma once

// How the associations read the values they show.
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace panelore::detail {

// The aspect names.
inline const QString TitlesAspect = QStringLiteral("titles");
inline const QString SelectedTitleAspect = QStringLiteral("selectedTitle");
inline const QString SelectedObjectAspect = QStringLiteral("selectedObject");
inline const QString ValueAspect = QStringLiteral("value");
inline const QString EnabledAspect = QStringLiteral("enabled");
inline const QString SelectedTagAspect = QStringLiteral("selectedTag");
inline const QString SourceAspect = QStringLiteral("source");
inline const QString ItemsAspect = QStringLiteral("items");

// The value as a control shows it: the database's null marker as nil.
[[nodiscard]] core::Id valueWithoutNull(const core::Id &value);
// The text of a value as controls show it: nil and the null marker as the empty text, a
// string as itself, anything else by its description.
[[nodiscard]] QString displayTextOfValue(const core::Id &value);
// The key path without its last component, and the last component ("a.b.c": "a.b", "c").
[[nodiscard]] QString keyPathWithoutLastComponent(const QString &keyPath);
[[nodiscard]] QString lastKeyPathComponent(const QString &keyPath);

} // namespace panelore::detail
