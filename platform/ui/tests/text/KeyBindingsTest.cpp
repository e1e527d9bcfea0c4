/*
 * Checks how a key press becomes a command or text, and how an accent typed ahead of a letter
 * joins it. The first test sends a table of characters and modifier flags through keyBindingFor
 * and compares both halves of each answer, so a row also pins the half it leaves empty. The second
 * takes a combining mark from a key code and composes marks with the text that follows.
 */
#include <platform/ui/app/Event.h>
#include <platform/ui/text/KeyBindings_p.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::detail;

namespace {

// Lets control characters and private-use values such as 0xF702 be written as plain numbers in the
// table.
QString u(char16_t c)
{
    return QString(QChar(c));
}

} // namespace

// Keys move and select as the desktop's text fields do; keys that nothing binds type
// nothing.
TEST(KeyBindings, KeysSendTheDesktopsCommands)
{
    struct Case
    {
        QString characters;
        unsigned flags;
        QString action;
        QString text;
    };
    // Flags change what a character means: 3 alone is insertNewline:, but with CommandKeyMask it
    // is copy:. Letters held with that flag are given as control codes, counted from 1 for A, so
    // 22 is V and 26 is Z.
    const Case cases[] = {
        {u(0xF702), 0, QStringLiteral("moveLeft:"), {}},
        {u(0xF703), ShiftKeyMask, QStringLiteral("moveRightAndModifySelection:"), {}},
        {u(0xF702), CommandKeyMask, QStringLiteral("moveWordLeft:"), {}},
        {u(0xF700), 0, QStringLiteral("moveUp:"), {}},
        {u(0xF701), ShiftKeyMask, QStringLiteral("moveDownAndModifySelection:"), {}},
        {u(0xF729), CommandKeyMask, QStringLiteral("moveToBeginningOfDocument:"), {}},
        {u(0xF72B), ShiftKeyMask, QStringLiteral("moveToEndOfLineAndModifySelection:"), {}},
        {u(0xF72D), 0, QStringLiteral("pageDown:"), {}},
        {u(0x7F), 0, QStringLiteral("deleteBackward:"), {}},
        {u(0x7F), CommandKeyMask, QStringLiteral("deleteWordBackward:"), {}},
        {u(0xF728), 0, QStringLiteral("deleteForward:"), {}},
        {u(13), 0, QStringLiteral("insertNewline:"), {}},
        {u(3), 0, QStringLiteral("insertNewline:"), {}},
        {u(9), 0, QStringLiteral("insertTab:"), {}},
        {u(1), CommandKeyMask, QStringLiteral("selectAll:"), {}},
        {u(3), CommandKeyMask, QStringLiteral("copy:"), {}},
        {u(22), CommandKeyMask, QStringLiteral("paste:"), {}},
        {u(26), CommandKeyMask, QStringLiteral("undo:"), {}},
        {u(26), CommandKeyMask | ShiftKeyMask, QStringLiteral("redo:"), {}},
        {u(27), 0, {}, {}},
        {u(0x19), ShiftKeyMask, {}, {}},
        {u(2), ControlKeyMask, {}, {}},
        {u(2), CommandKeyMask, {}, {}},
        {u(0xF704), 0, {}, {}},
        {QStringLiteral("x"), 0, {}, QStringLiteral("x")},
        {QStringLiteral("X"), ShiftKeyMask, {}, QStringLiteral("X")},
        {QStringLiteral("\u00e9"), AlternateKeyMask, {}, QStringLiteral("\u00e9")},
        {QString(), 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.characters.toStdString());
        const KeyBinding b = keyBindingFor(c.characters, c.flags);
        EXPECT_EQ(b.action, c.action);
        EXPECT_EQ(b.text, c.text);
    }
}

// A dead key's accent composes canonically with the next letter; where nothing composes
// the accent comes on its own, then the letter.
TEST(KeyBindings, DeadKeysCompose)
{
    EXPECT_EQ(combiningMarkForDeadKey(Qt::Key_Dead_Acute), char16_t(0x0301));
    EXPECT_EQ(combiningMarkForDeadKey(Qt::Key_E), char16_t(0));
    EXPECT_EQ(composeWithDeadKey(0x0301, QStringLiteral("e")), QStringLiteral("\u00e9"));
    // The mark keeps the letter's case: O with U+0302 is the capital U+00D4.
    EXPECT_EQ(composeWithDeadKey(0x0302, QStringLiteral("O")), QStringLiteral("\u00d4"));
    EXPECT_EQ(composeWithDeadKey(0x0308, QStringLiteral("q")), QStringLiteral("\u00a8q"));
    // With no letter to join, the accent comes out in its spacing form U+00B4, not as the
    // combining U+0301.
    EXPECT_EQ(composeWithDeadKey(0x0301, {}), QStringLiteral("\u00b4"));
    // Mark 0, the answer for a key that is not dead, leaves the text alone.
    EXPECT_EQ(composeWithDeadKey(0, QStringLiteral("a")), QStringLiteral("a"));
}
