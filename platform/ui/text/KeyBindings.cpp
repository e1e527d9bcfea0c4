/*
 * Turns a key event's characters and modifier flags into an action name or text to insert, and
 * joins a dead key's accent with the key after it. A single character is tried against a table of
 * exact matches, then as a control character standing for Ctrl with a letter, and last as plain
 * text. The dead-key functions work in sequence: one finds the combining mark for a Qt key code,
 * the other merges it with the next characters. No state is kept between calls, so the caller has
 * to hold the pending mark.
 */
#include "KeyBindings_p.h"

#include <platform/ui/app/Event.h>

#include <Qt>

#include <array>
#include <utility>

namespace ui::detail {

namespace {

// One binding of a key: its character and whether Shift and Ctrl are held.
struct Entry
{
    char16_t character;
    bool shift;
    // Compared with the CommandKeyMask flag. ControlKeyMask has no column here; keyBindingFor
    // refuses a table match while it is set.
    bool command;
    const char *action;
};

// Both flags must match a row exactly, so each combination that should act needs its own row.
// Shift with Backspace repeats the plain action for that reason, while Ctrl with Page Up has no
// row and binds nothing.
constexpr std::array entries{
    Entry{LeftArrowFunctionKey, false, false, "moveLeft:"},
    Entry{LeftArrowFunctionKey, true, false, "moveLeftAndModifySelection:"},
    Entry{LeftArrowFunctionKey, false, true, "moveWordLeft:"},
    Entry{LeftArrowFunctionKey, true, true, "moveWordLeftAndModifySelection:"},
    Entry{RightArrowFunctionKey, false, false, "moveRight:"},
    Entry{RightArrowFunctionKey, true, false, "moveRightAndModifySelection:"},
    Entry{RightArrowFunctionKey, false, true, "moveWordRight:"},
    Entry{RightArrowFunctionKey, true, true, "moveWordRightAndModifySelection:"},
    Entry{UpArrowFunctionKey, false, false, "moveUp:"},
    Entry{UpArrowFunctionKey, true, false, "moveUpAndModifySelection:"},
    Entry{UpArrowFunctionKey, false, true, "moveToBeginningOfParagraph:"},
    Entry{UpArrowFunctionKey, true, true, "moveToBeginningOfParagraphAndModifySelection:"},
    Entry{DownArrowFunctionKey, false, false, "moveDown:"},
    Entry{DownArrowFunctionKey, true, false, "moveDownAndModifySelection:"},
    Entry{DownArrowFunctionKey, false, true, "moveToEndOfParagraph:"},
    Entry{DownArrowFunctionKey, true, true, "moveToEndOfParagraphAndModifySelection:"},
    Entry{HomeFunctionKey, false, false, "moveToBeginningOfLine:"},
    Entry{HomeFunctionKey, true, false, "moveToBeginningOfLineAndModifySelection:"},
    Entry{HomeFunctionKey, false, true, "moveToBeginningOfDocument:"},
    Entry{HomeFunctionKey, true, true, "moveToBeginningOfDocumentAndModifySelection:"},
    Entry{EndFunctionKey, false, false, "moveToEndOfLine:"},
    Entry{EndFunctionKey, true, false, "moveToEndOfLineAndModifySelection:"},
    Entry{EndFunctionKey, false, true, "moveToEndOfDocument:"},
    Entry{EndFunctionKey, true, true, "moveToEndOfDocumentAndModifySelection:"},
    Entry{PageUpFunctionKey, false, false, "pageUp:"},
    Entry{PageUpFunctionKey, true, false, "pageUpAndModifySelection:"},
    Entry{PageDownFunctionKey, false, false, "pageDown:"},
    Entry{PageDownFunctionKey, true, false, "pageDownAndModifySelection:"},
    Entry{BackspaceCharacter, false, false, "deleteBackward:"},
    Entry{BackspaceCharacter, true, false, "deleteBackward:"},
    Entry{BackspaceCharacter, false, true, "deleteWordBackward:"},
    Entry{DeleteFunctionKey, false, false, "deleteForward:"},
    Entry{DeleteFunctionKey, false, true, "deleteWordForward:"},
    Entry{CarriageReturnCharacter, false, false, "insertNewline:"},
    Entry{CarriageReturnCharacter, true, false, "insertNewline:"},
    Entry{EnterCharacter, false, false, "insertNewline:"},
    Entry{TabCharacter, false, false, "insertTab:"},
};

// Ctrl with a letter: the editing commands of the desktop.
const char *commandForLetter(QChar letter, bool shift)
{
    // Shift matters for z alone: Ctrl+Z undoes and Ctrl+Shift+Z redoes. Null tells the caller that
    // the letter has no command.
    switch (letter.toLower().unicode()) {
    case 'a':
        return "selectAll:";
    case 'c':
        return "copy:";
    case 'x':
        return "cut:";
    case 'v':
        return "paste:";
    case 'z':
        return shift ? "redo:" : "undo:";
    case 'y':
        return "redo:";
    default:
        return nullptr;
    }
}

bool typesText(const QString &characters)
{
    // One rejected unit rejects the whole string. Surrogate halves lie outside the rejected
    // ranges, so an emoji of two units counts as text.
    for (QChar c : characters) {
        const char16_t u = c.unicode();
        // Control characters and the private-use characters of keys that type none.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || (u >= 0xF700 && u <= 0xF8FF))
            return false;
    }
    return !characters.isEmpty();
}

} // namespace

KeyBinding keyBindingFor(const QString &characters, unsigned modifierFlags)
{
    // Empty input ends here, because typesText is false for it. Longer text passes and skips the
    // single-character lookups below.
    if (characters.size() != 1 && !typesText(characters))
        return {};
    const bool shift = modifierFlags & ShiftKeyMask;
    const bool command = modifierFlags & CommandKeyMask;
    const bool control = modifierFlags & ControlKeyMask;
    if (characters.size() == 1) {
        const char16_t c = characters.at(0).unicode();
        // Searched before the letter rule, so that a key whose own character falls within 1 to 26
        // gets its listed action and not a letter's.
        for (const Entry &e : entries)
            if (e.character == c && e.shift == shift && e.command == command && !control)
                return {QString::fromLatin1(e.action), {}};
        // Character 3 becomes 'a' + 2, which is 'c', and so gives copy:. A letter without a
        // command falls through and ends with an empty binding, as command is set.
        if (command && c >= 1 && c <= 26) // Ctrl with a letter types its control character
            if (const char *action = commandForLetter(QChar(char16_t('a' + c - 1)), shift))
                return {QString::fromLatin1(action), {}};
    }
    if (command || control || !typesText(characters))
        return {};
    return {{}, characters};
}

char16_t combiningMarkForDeadKey(int qtKey)
{
    // A mark added here also needs its spacing form in composeWithDeadKey, which otherwise puts
    // the combining mark itself before the text.
    static constexpr std::pair<int, char16_t> marks[] = {
        {Qt::Key_Dead_Grave, 0x0300},      {Qt::Key_Dead_Acute, 0x0301},
        {Qt::Key_Dead_Circumflex, 0x0302}, {Qt::Key_Dead_Tilde, 0x0303},
        {Qt::Key_Dead_Macron, 0x0304},     {Qt::Key_Dead_Breve, 0x0306},
        {Qt::Key_Dead_Abovedot, 0x0307},   {Qt::Key_Dead_Diaeresis, 0x0308},
        {Qt::Key_Dead_Abovering, 0x030A},  {Qt::Key_Dead_Doubleacute, 0x030B},
        {Qt::Key_Dead_Caron, 0x030C},      {Qt::Key_Dead_Cedilla, 0x0327},
        {Qt::Key_Dead_Ogonek, 0x0328},
    };
    for (auto [key, mark] : marks)
        if (key == qtKey)
            return mark;
    return 0;
}

QString composeWithDeadKey(char16_t mark, const QString &characters)
{
    // Zero is what combiningMarkForDeadKey gives for other keys, so its result can be passed on
    // without a test.
    if (!mark)
        return characters;
    if (!characters.isEmpty()) {
        const QString composed =
            (characters + QChar(mark)).normalized(QString::NormalizationForm_C);
        // An unchanged length shows that the mark was absorbed: e with 0x0301 becomes the one unit
        // U+00E9. With x nothing composes, the result has two units, and the spacing accent is put
        // before the x instead.
        if (composed.size() == characters.size())
            return composed;
    }
    // The accent on its own, in its spacing form.
    static constexpr std::pair<char16_t, char16_t> spacing[] = {
        {0x0300, 0x0060}, {0x0301, 0x00B4}, {0x0302, 0x005E}, {0x0303, 0x007E}, {0x0304, 0x00AF},
        {0x0306, 0x02D8}, {0x0307, 0x02D9}, {0x0308, 0x00A8}, {0x030A, 0x02DA}, {0x030B, 0x02DD},
        {0x030C, 0x02C7}, {0x0327, 0x00B8}, {0x0328, 0x02DB},
    };
    char16_t accent = mark;
    for (auto [m, s] : spacing)
        if (m == mark)
            accent = s;
    return QString(QChar(accent)) + characters;
}

} // namespace ui::detail
