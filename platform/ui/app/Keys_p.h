#pragma once

#include <QString>
#include <Qt>

namespace ui::detail {

// What a key event carries, computed from Qt's key and modifiers (synthetic Qt key events
// carry no control characters, so the text alone would not do).
struct KeyTranslation
{
    QString characters;
    QString charactersIgnoringModifiers;
    unsigned modifierFlags = 0;
    bool modifierOnly = false; // Shift, Ctrl and the like alone: a flags-changed event
};

[[nodiscard]] unsigned modifierFlagsOf(Qt::KeyboardModifiers modifiers);
[[nodiscard]] KeyTranslation translateKey(int key, Qt::KeyboardModifiers modifiers,
                                          const QString &text);

} // namespace ui::detail
