#pragma once

#include <platform/ui/UIExport.h>

#include <QString>

namespace ui::detail {

// What a key typed into a text view does: the action it sends (a selector name such as
// "moveLeft:"), or the text it inserts; neither for a key nothing binds (control
// characters that nothing binds type nothing).
struct KeyBinding
{
    QString action;
    QString text;
};

// Reads the characters and modifier flags of a key event as the desktop's text fields do:
// arrows, Home, End, Page Up and Page Down move (Shift extends the selection, Ctrl moves by
// words or to the ends of the document), Backspace and Delete delete (Ctrl by words),
// Return inserts a newline, Tab a tab, and Ctrl with a letter sends the editing commands.
[[nodiscard]] UI_EXPORT KeyBinding keyBindingFor(const QString &characters, unsigned modifierFlags);

// The combining mark of a dead key (a Qt key code); 0 for any other key.
[[nodiscard]] UI_EXPORT char16_t combiningMarkForDeadKey(int qtKey);

// The text a dead key's mark gives with the characters of the next key: the composed
// character when one exists (canonical composition), else the accent on its own followed
// by the characters.
[[nodiscard]] UI_EXPORT QString composeWithDeadKey(char16_t mark, const QString &characters);

} // namespace ui::detail
