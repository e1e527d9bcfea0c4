/*
 * Turns a Qt key code, its modifiers and its text into the characters and modifier flags of a key
 * event. translateKey() tries the kinds of key in a fixed order: modifier keys, dead keys, keys
 * with a function character, keys with a control character, then printable keys. The first match
 * decides, and no state is kept between calls.
 */
#include "Keys_p.h"

#include "Event.h"

namespace ui::detail {

// Qt's Control becomes Command and Qt's Meta becomes Control, so Ctrl+Shift gives CommandKeyMask |
// ShiftKeyMask. Qt modifiers not tested here are dropped.
unsigned modifierFlagsOf(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ShiftKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= CommandKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= ControlKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= AlternateKeyMask;
    if (modifiers & Qt::KeypadModifier)
        flags |= NumericPadKeyMask;
    return flags;
}

namespace {

// The character of a key that types none of its own; 0 for the others.
char16_t functionCharacter(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return UpArrowFunctionKey;
    case Qt::Key_Down:
        return DownArrowFunctionKey;
    case Qt::Key_Left:
        return LeftArrowFunctionKey;
    case Qt::Key_Right:
        return RightArrowFunctionKey;
    case Qt::Key_Delete:
        return DeleteFunctionKey;
    case Qt::Key_Home:
        return HomeFunctionKey;
    case Qt::Key_End:
        return EndFunctionKey;
    case Qt::Key_PageUp:
        return PageUpFunctionKey;
    case Qt::Key_PageDown:
        return PageDownFunctionKey;
    default:
        break;
    }
    // Relies on both ranges being consecutive: F5 gives F1FunctionKey + 4. F13 and above return 0
    // and go on to the later tests.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return char16_t(F1FunctionKey + (key - Qt::Key_F1));
    return 0;
}

// Returns 0 for a key that is not listed, which sends translateKey() on to the printable keys.
char16_t controlCharacter(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        return BackspaceCharacter;
    case Qt::Key_Return:
        return CarriageReturnCharacter;
    case Qt::Key_Enter:
        return EnterCharacter;
    case Qt::Key_Escape:
        return EscapeCharacter;
    case Qt::Key_Tab:
        return TabCharacter;
    case Qt::Key_Backtab:
        return BackTabCharacter;
    default:
        return 0;
    }
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

bool isDeadKey(int key)
{
    return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
}

} // namespace

KeyTranslation translateKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    KeyTranslation t;
    t.modifierFlags = modifierFlagsOf(modifiers);
    if (isModifierKey(key)) {
        // The flags are already set, and both strings stay empty.
        t.modifierOnly = true;
        return t;
    }
    if (isDeadKey(key))
        return t; // composed with the next key by whoever reads the keys
    if (char16_t c = functionCharacter(key)) {
        t.characters = t.charactersIgnoringModifiers = QString(QChar(c));
        t.modifierFlags |= FunctionKeyMask;
        return t;
    }
    if (char16_t c = controlCharacter(key)) {
        t.characters = t.charactersIgnoringModifiers = QString(QChar(c));
        return t;
    }
    const bool shift = modifiers & Qt::ShiftModifier;
    // Either modifier may leave a control character or nothing in Qt's text.
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    // Letters come from the key code and Shift alone, so Caps Lock does not affect them here: with
    // it on, A gives "a" in charactersIgnoringModifiers while characters takes "A" from the text.
    // Other keys use the text unless it starts with a control character, then the key code if that
    // is printable.
    QString base;
    if (letter)
        base = QChar(char16_t((shift ? 'A' : 'a') + (key - Qt::Key_A)));
    else if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7f)
        base = text;
    else if (key > 0 && key < 0x10000 && QChar(char16_t(key)).isPrint())
        base = QChar(char16_t(key));
    t.charactersIgnoringModifiers = base;
    // Ctrl+C gives Key_C - Key_A + 1 = 3. Ctrl with a key that is not a letter falls through to
    // base, so Ctrl+1 keeps "1" in both strings.
    if (control && letter)
        t.characters = QChar(char16_t(key - Qt::Key_A + 1)); // the letter's control character
    else if (!control && !text.isEmpty() && text.at(0).unicode() >= 0x20)
        t.characters = text;
    else
        t.characters = base;
    return t;
}

} // namespace ui::detail
