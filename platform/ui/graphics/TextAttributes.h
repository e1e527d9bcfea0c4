#pragma once

#include <QString>

namespace ui {

// Names of the text attributes that fonts, colours and string drawing read (the
// platform's names: the text system and stored dictionaries use them).
inline const QString FontAttributeName = QStringLiteral("NSFont");
inline const QString ForegroundColorAttributeName = QStringLiteral("NSColor");
inline const QString BackgroundColorAttributeName = QStringLiteral("NSBackgroundColor");

// How text lines up in its rectangle, the platform's values; cells, controls and paragraph
// styles share it. Natural is left for the scripts the system writes.
enum class TextAlignment
{
    Left = 0,
    Right = 1,
    Center = 2,
    Justified = 3,
    Natural = 4
};

} // namespace ui
