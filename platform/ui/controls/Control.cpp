/*
 * Puts a Cell behind a view: the cell holds the value, enabled state, font and formatter, and
 * their setters write it and then call updateWidget so that a subclass can show the change. Text
 * typed by the user stays in the widget until a read, validateEditing or the end of the edit
 * commits it to the cell. Two flags steer this: _active is set while text editing has the focus,
 * and _editing once the beginning of an edit has been announced. User events come in through
 * userChangedText, userEndedEditing and userActed.
 */
#include "Control.h"

#include "Cell.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Guard_p.h>
#include <platform/ui/app/View_p.h>
#include <platform/ui/format/Formatter.h>
#include <platform/ui/graphics/Font.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QFocusEvent>
#include <QWidget>

namespace ui {

CORE_DEFINE_CLASS(Control, View, "Control")
{
    c.alias(QStringLiteral("NSControl"));
    c.method("objectValue", [](Control &control) { return control.objectValue(); });
    c.method("setObjectValue:", &Control::setObjectValue);
    c.method("stringValue",
             [](Control &control) { return core::Id(core::str(control.stringValue())); });
    c.method("setStringValue:",
             [](Control &control, const core::Id &v) { control.setStringValue(core::textOf(v)); });
    c.method("intValue", [](Control &control) { return control.intValue(); });
    c.method("setIntValue:", &Control::setIntValue);
    c.method("isEnabled", &Control::isEnabled);
    c.method("setEnabled:", [](Control &control, bool flag) { control.setEnabled(flag); });
    c.method("action", &Control::action);
    c.method("setAction:", &Control::setAction);
    c.method("target", [](Control &control) { return core::Id(control.target()); });
    c.method("setTarget:", [](Control &control, const core::Id &t) { control.setTarget(t.get()); });
    c.method("delegate", [](Control &control) { return core::Id(control.delegate()); });
    c.method("setDelegate:",
             [](Control &control, const core::Id &d) { control.setDelegate(d.get()); });
    c.method("formatter", [](Control &control) { return core::Id(control.formatter()); });
    c.method("setFormatter:", [](Control &control, const core::Id &f) {
        control.setFormatter(core::cast<Formatter>(f));
    });
}

namespace {

// Watches the widget's focus: losing it to another widget of the window ends an edit even
// where the window does not move its first responder (a widget without a view).
class FocusWatcher final : public QObject
{
public:
    // The widget is the parent and deletes the watcher with itself.
    FocusWatcher(QWidget *widget, std::function<void()> lost)
        : QObject(widget), _lost(std::move(lost))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A menu or another window taking the focus for a while ends nothing.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                detail::guarded(_lost);
        }
        return false;
    }

private:
    std::function<void()> _lost;
};

} // namespace

Control::Control(QWidget *widget, const core::Ref<Cell> &cell) : View(widget), _cell(cell)
{
    CORE_ASSERT(cell);
    _cell->setControlView(this);
    new FocusWatcher(widget, [this] {
        // Once resignFirstResponder has ended the edit the flag is clear, so the same loss of
        // focus does not announce the end twice.
        if (!_active)
            return;
        core::Ref<Control> keep(this);
        userEndedEditing(false);
        // Cleared only now, because userEndedEditing commits the text only while the flag is set.
        _active = false;
    });
}

Control::Control(const core::Rect &frame, const core::Ref<Cell> &cell) : View(frame), _cell(cell)
{
    CORE_ASSERT(cell);
    _cell->setControlView(this);
}

Control::~Control()
{
    // The cell is shared and may outlive the control, so it must not go on naming this object as
    // its view.
    _cell->setControlView(nullptr);
}

core::Ref<Cell> Control::cell() const
{
    return _cell;
}

void Control::setCell(const core::Ref<Cell> &cell)
{
    CORE_ASSERT(cell);
    // The old cell is detached before the new one is attached; in this order, passing the current
    // cell again leaves it attached.
    _cell->setControlView(nullptr);
    _cell = cell;
    _cell->setControlView(this);
    updateWidget();
}

bool Control::isEnabled() const
{
    return _cell->isEnabled();
}

void Control::setEnabled(bool flag)
{
    _cell->setEnabled(flag);
    updateWidget();
}

core::Id Control::objectValue() const
{
    // Reading during an edit commits the typed text first, so the caller gets what the user has
    // entered. The cast is needed because this changes the cell from a const method.
    if (_active && editsText())
        const_cast<Control *>(this)->commitEditedText();
    return _cell->objectValue();
}

void Control::setObjectValue(const core::Id &object)
{
    _cell->setObjectValue(object);
    // The new value replaces the edit, so the next typed change is announced as a new beginning.
    _editing = false;
    updateWidget();
}

QString Control::stringValue() const
{
    if (_active && editsText())
        const_cast<Control *>(this)->commitEditedText();
    return _cell->stringValue();
}

void Control::setStringValue(const QString &string)
{
    _cell->setStringValue(string);
    _editing = false;
    updateWidget();
}

// objectValue is called for its side effect, the commit of typed text; the cell then converts the
// value.
int Control::intValue() const
{
    (void)objectValue();
    return _cell->intValue();
}

void Control::setIntValue(int value)
{
    setObjectValue(core::Number::withInt(value));
}

float Control::floatValue() const
{
    return float(doubleValue());
}

void Control::setFloatValue(float value)
{
    setDoubleValue(value);
}

double Control::doubleValue() const
{
    (void)objectValue();
    return _cell->doubleValue();
}

void Control::setDoubleValue(double value)
{
    setObjectValue(core::Number::withDouble(value));
}

core::Ref<Formatter> Control::formatter() const
{
    return _cell->formatter();
}

void Control::setFormatter(const core::Ref<Formatter> &formatter)
{
    // The value stays; only the way it is shown and read changes.
    const core::Id value = _cell->objectValue();
    _cell->setFormatter(formatter);
    _cell->setObjectValue(value);
    updateWidget();
}

core::Ref<Font> Control::font() const
{
    return _cell->font();
}

void Control::setFont(const core::Ref<Font> &font)
{
    _cell->setFont(font);
    updateWidget();
}

TextAlignment Control::alignment() const
{
    return _cell->alignment();
}

void Control::setAlignment(TextAlignment alignment)
{
    _cell->setAlignment(alignment);
    updateWidget();
}

core::Object *Control::currentEditor() const
{
    // The control acts as its own editor; null means that no text edit is active.
    return _active && editsText() ? const_cast<Control *>(this) : nullptr;
}

// Commits without ending the edit: this method announces nothing and leaves both flags as they
// are.
void Control::validateEditing()
{
    if (_active && editsText())
        commitEditedText();
}

bool Control::sendActionTo(core::Selector action, core::Object *target)
{
    if (action.isNull())
        return false;
    // The target may release the control while handling the action.
    core::Ref<Control> keep(this);
    return Application::sharedApplication()->sendActionToFrom(action, target, this);
}

void Control::sizeToFit()
{
    if (!impl().ownWidget && widget()) {
        const QSize hint = widget()->sizeHint();
        // A valid size hint from the toolkit widget is preferred; otherwise the cell's size
        // decides.
        if (hint.isValid()) {
            setFrameSize({double(hint.width()), double(hint.height())});
            return;
        }
    }
    setFrameSize(_cell->cellSize());
}

void Control::setRefusesFirstResponder(bool flag)
{
    // This test protects the saved policy: a second true would store NoFocus over it, and a later
    // false could not bring the real one back.
    if (flag == _refusesFirstResponder)
        return;
    _refusesFirstResponder = flag;
    QWidget *w = widget();
    if (!w || impl().ownWidget)
        return;
    if (flag) {
        _focusPolicy = int(w->focusPolicy());
        w->setFocusPolicy(Qt::NoFocus);
    } else {
        w->setFocusPolicy(Qt::FocusPolicy(_focusPolicy));
    }
}

bool Control::acceptsFirstResponder() const
{
    return !_refusesFirstResponder && View::acceptsFirstResponder();
}

bool Control::becomeFirstResponder()
{
    if (!View::becomeFirstResponder())
        return false;
    if (editsText()) {
        _active = true;
        // Focus alone announces no edit; the first typed change does.
        _editing = false;
    }
    return true;
}

bool Control::resignFirstResponder()
{
    if (!View::resignFirstResponder())
        return false;
    if (_active) {
        core::Ref<Control> keep(this);
        userEndedEditing(false);
        _active = false;
    }
    return true;
}

void Control::updateWidget() {}

void Control::updateCell(Cell *cell)
{
    // A refresh during an edit would overwrite the text being typed, and a cell other than the
    // control's own has nothing to show here.
    if (cell == _cell.get() && !(_active && editsText()))
        updateWidget();
}

void Control::userChangedText()
{
    core::Ref<Control> keep(this);
    // Qt may give the widget the focus without the window's first responder moving.
    _active = true;
    // Typing two letters announces begin, change, change.
    if (!_editing) {
        _editing = true;
        announce("controlTextDidBeginEditing:", ControlTextDidBeginEditingNotification);
    }
    announce("controlTextDidChange:", ControlTextDidChangeNotification);
}

void Control::userEndedEditing(bool sendAction)
{
    core::Ref<Control> keep(this);
    if (_active) {
        // The commit comes before the announcement and the action, so listeners and target read
        // the new value. _active is left to the caller, since after Return the field can keep the
        // focus and be edited further.
        commitEditedText();
        updateWidget(); // shown as the formatter writes it
    }
    _editing = false;
    announce("controlTextDidEndEditing:", ControlTextDidEndEditingNotification);
    if (sendAction)
        userActed();
}

void Control::userActed()
{
    sendActionTo(_action, _target);
}

void Control::announce(const char *selector, const QString &notification)
{
    auto note = core::Notification::notificationWithNameObjectUserInfo(notification,
                                                                       core::Ref<Control>(this));
    const core::Selector sel(selector);
    // The delegate is told before the observers, and one without the method is passed over.
    if (_delegate && _delegate->respondsToSelector(sel)) {
        core::Argument argument(note);
        _delegate->perform(sel, std::span<const core::Argument>(&argument, 1));
    }
    core::NotificationCenter::defaultCenter()->postNotification(note);
}

void Control::commitEditedText()
{
    // Goes to the cell directly: Control::setStringValue would clear _editing and rewrite the
    // widget while the user types.
    _cell->setStringValue(editedText());
}

} // namespace ui
