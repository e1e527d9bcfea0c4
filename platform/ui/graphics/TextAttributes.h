#pragma once

#include <QString>

namespace ui {

// Names of the text attributes that fonts, colours and string drawing read (the
// platform's names: the text system and stored dictionaries use them).
inline const QString FontAttributeName = QStringLiteral("NSFont");
inline const QString ForegroundColorAttributeName = QStringLiteral("NSColor");
inline const QString BackgroundColorAttributeName = QStringLiteral("NSBackgroundColor");

} // namespace ui
