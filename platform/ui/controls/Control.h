#pragma once

#include <platform/ui/app/View.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>

#include <platform/core/runtime/Selector.h>

#include <QString>

namespace ui {

class Cell;
class Font;
class Formatter;

// Notifications of a control whose text the user edits (object: the control), sent to its
// delegate as controlTextDidBeginEditing:, controlTextDidChange: and
// controlTextDidEndEditing: and posted to the default centre.
inline const QString ControlTextDidBeginEditingNotification =
    QStringLiteral("NSControlTextDidBeginEditingNotification");
inline const QString ControlTextDidChangeNotification =
    QStringLiteral("NSControlTextDidChangeNotification");
inline const QString ControlTextDidEndEditingNotification =
    QStringLiteral("NSControlTextDidEndEditingNotification");

// A view over one Qt widget that shows a value held in its cell and sends an action to a
// target when the user changes it. The action goes only for what the user does, never for
// a value set by code; a nil target sends it along the responder chain. The target and the
// delegate are not retained; the cell is owned.
//
// Controls whose text the user edits tell their delegate: the begin at the first change the
// user makes after the control became first responder, a change at each edit, and the end
// whenever the editing ends (Return, Tab, or the control resigns first responder), also
// when nothing changed. Values set by code tell nothing.
class UI_EXPORT Control : public View
{
    CORE_OBJECT(Control)
public:
    ~Control() override;

    [[nodiscard]] core::Ref<Cell> cell() const;
    void setCell(const core::Ref<Cell> &cell);

    [[nodiscard]] core::Object *target() const { return _target; }
    void setTarget(core::Object *target) { _target = target; }
    [[nodiscard]] core::Selector action() const { return _action; }
    void setAction(core::Selector action) { _action = action; }
    [[nodiscard]] core::Object *delegate() const { return _delegate; }
    void setDelegate(core::Object *delegate) { _delegate = delegate; }

    [[nodiscard]] bool isEnabled() const;
    virtual void setEnabled(bool flag);

    // The value, through the formatter when there is one; a control being edited takes the
    // text typed so far first.
    [[nodiscard]] core::Id objectValue() const;
    void setObjectValue(const core::Id &object);
    [[nodiscard]] QString stringValue() const;
    void setStringValue(const QString &string);
    [[nodiscard]] int intValue() const;
    void setIntValue(int value);
    [[nodiscard]] float floatValue() const;
    void setFloatValue(float value);
    [[nodiscard]] double doubleValue() const;
    void setDoubleValue(double value);

    [[nodiscard]] core::Ref<Formatter> formatter() const;
    void setFormatter(const core::Ref<Formatter> &formatter);
    [[nodiscard]] core::Ref<Font> font() const;
    void setFont(const core::Ref<Font> &font);
    [[nodiscard]] TextAlignment alignment() const;
    void setAlignment(TextAlignment alignment);

    // The control itself while the user edits its text; nullptr otherwise.
    [[nodiscard]] core::Object *currentEditor() const;
    // Ends an edit in progress, taking the text typed so far into the value.
    void validateEditing();

    // Sends the action to the target (nil: the responder chain) with the control as sender;
    // whether something took it. A null action sends nothing.
    bool sendActionTo(core::Selector action, core::Object *target);

    // The cell's value or look changed: the control shows it (not while the user edits).
    virtual void updateCell(Cell *cell);

    // Sizes the control to fit its content: the cell's size, or for a control over a Qt
    // widget of its own, the widget's preferred size.
    virtual void sizeToFit();

    // A control that refuses first responder takes clicks but never the keyboard focus.
    [[nodiscard]] bool refusesFirstResponder() const { return _refusesFirstResponder; }
    void setRefusesFirstResponder(bool flag);
    [[nodiscard]] bool acceptsFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

protected:
    // Takes the widget as View does, and the cell.
    Control(QWidget *widget, const core::Ref<Cell> &cell);
    // A control that draws itself (through its cell) in a widget of the layer's own.
    Control(const core::Rect &frame, const core::Ref<Cell> &cell);

    // The widget shows the cell's value, font, alignment and enabled flag again; called
    // after every change made by code. Subclasses show what they add.
    virtual void updateWidget();
    // Whether the user edits text in the control (the text delegate calls apply).
    [[nodiscard]] virtual bool editsText() const { return false; }
    // The text shown in the widget being edited (for editsText controls).
    [[nodiscard]] virtual QString editedText() const { return {}; }

    // Call-backs for subclasses whose widget the user types into.
    void userChangedText();
    // Ends the edit (Return, Tab, focus lost); the action goes too when asked.
    void userEndedEditing(bool sendAction);
    // The user acted: sends the action.
    void userActed();

private:
    void announce(const char *selector, const QString &notification);
    void commitEditedText();

    core::Ref<Cell> _cell;
    core::Object *_target = nullptr;   // not owned
    core::Object *_delegate = nullptr; // not owned
    core::Selector _action;
    bool _active = false;  // first responder with its text open to the user
    bool _editing = false; // the user changed the text since it became first responder
    bool _refusesFirstResponder = false;
    int _focusPolicy = 0; // the widget's focus policy before it was refused
};

} // namespace ui
