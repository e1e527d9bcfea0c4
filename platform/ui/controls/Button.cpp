/*
 * Shows a ButtonCell as a real Qt push button, check box or radio button. Setters write to the
 * cell first and then call updateWidget, which copies the cell into the Qt button, so that button
 * can be thrown away and rebuilt from the cell when the type changes. The way back is clicked,
 * which reads the check state from the Qt button into the cell and then reports the user's act.
 * Mouse clicks, performClick and a matching key equivalent all get there through Qt's clicked
 * signal.
 */
#include "Button.h"

#include "ControlWidgets_p.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Guard_p.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/ImageContext.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

namespace ui {

CORE_DEFINE_CLASS(Button, Control, "Button")
{
    c.alias(QStringLiteral("NSButton"));
    c.method("state", &Button::state);
    c.method("setState:", &Button::setState);
    c.method("title", [](Button &b) { return core::Id(core::str(b.title())); });
    c.method("setTitle:", [](Button &b, const core::Id &t) { b.setTitle(core::textOf(t)); });
    c.method("performClick:", &Button::performClick);
}

namespace detail {

// The widget of a button: a holder whose one child, the Qt button of the button's type,
// fills it; a new type puts a new child in.
class ButtonHolder final : public QWidget
{
public:
    QPointer<QAbstractButton> button;

    void setButton(QAbstractButton *made)
    {
        // Deleting the old button turns the QPointer null by itself; on the first call it is null
        // already and nothing happens.
        delete button.data();
        button = made;
        made->setParent(this);
        made->setGeometry(rect());
        // Qt hides a widget when its parent changes, so without this a button put into a visible
        // window would not appear.
        made->show();
        // Focus given to the holder goes to its button, and the holder takes over the button's
        // focus and size policies, so windows and layouts can treat the holder as the button. The
        // updateGeometry call makes a layout ask for the new size hints.
        setFocusProxy(made);
        setFocusPolicy(made->focusPolicy());
        setSizePolicy(made->sizePolicy());
        updateGeometry();
    }

    // Layouts of interface files size the holder as they would the button.
    QSize sizeHint() const override { return button ? button->sizeHint() : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return button ? button->minimumSizeHint() : QWidget::minimumSizeHint();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        if (button)
            button->setGeometry(QRect(QPoint(), event->size()));
    }
};

} // namespace detail

struct Button::Widgets
{
    // Turns null when Qt destroys the widget, so methods check it before use.
    QPointer<detail::ButtonHolder> holder;
    // The type the present Qt button was made for, which can differ from the cell's type until
    // makeButtonWidget has run.
    ButtonType shownType = ButtonType::MomentaryPushIn;
};

namespace {

core::Ref<ButtonCell> buttonCell(const core::Ref<Cell> &cell)
{
    // The cast gives null for a cell of another class and callers use the result unchecked, so a
    // Button's cell must be a ButtonCell.
    return core::cast<ButtonCell>(cell);
}

bool isSwitchOrRadio(ButtonType type)
{
    return type == ButtonType::Switch || type == ButtonType::Radio;
}

QPixmap pixmapOf(const Image &image)
{
    const core::Size size = image.size();
    // An image without area gives a null pixmap, and no drawing context of zero size is opened for
    // it.
    if (size.width <= 0 || size.height <= 0)
        return {};
    ImageContext drawing(size);
    image.drawInRectFromRectOperationFraction({0, 0, size.width, size.height}, {},
                                              CompositingOperation::SourceOver, 1.0);
    return QPixmap::fromImage(drawing.takeImage());
}

} // namespace

Button::Button() : Control(new detail::ButtonHolder(), core::make<ButtonCell>())
{
    _widgets = std::make_unique<Widgets>();
    _widgets->holder = static_cast<detail::ButtonHolder *>(widget());
    // The bezel must be set before the widget is made: setBezeled reports no change, and
    // updateWidget makes a push button with neither bezel nor border flat.
    cell()->setBezeled(true);
    makeButtonWidget();
}

Button::Button(const core::Rect &frame) : Button()
{
    setFrame(frame);
}

// Defined here because unique_ptr needs the complete Widgets type to delete it, and the header
// only declares it.
Button::~Button() = default;

void Button::makeButtonWidget()
{
    detail::ButtonHolder *holder = _widgets->holder;
    if (!holder)
        return;
    const ButtonType type = buttonType();
    QAbstractButton *button = nullptr;
    switch (type) {
    case ButtonType::Switch:
        button = new QCheckBox();
        break;
    case ButtonType::Radio:
        button = new QRadioButton();
        // Radio buttons act together only in a matrix.
        button->setAutoExclusive(false);
        break;
    // These three, with Switch and Radio, are the types for which ButtonCell::keepsState is true.
    // The two lists must agree, since clicked stores a state only for a checkable button.
    case ButtonType::PushOnPushOff:
    case ButtonType::Toggle:
    case ButtonType::OnOff:
        button = new QPushButton();
        button->setCheckable(true);
        break;
    case ButtonType::MomentaryLight:
    case ButtonType::MomentaryChange:
    case ButtonType::MomentaryPushIn:
        button = new QPushButton();
        break;
    }
    holder->setButton(button);
    _widgets->shownType = type;
    // The connection ends when the Qt button is deleted, so a rebuild leaves no second one behind.
    QObject::connect(button, &QAbstractButton::clicked,
                     [this] { detail::guarded([this] { clicked(); }); });
    updateWidget();
}

ButtonType Button::buttonType() const
{
    return buttonCell(cell())->buttonType();
}

void Button::setButtonType(ButtonType type)
{
    buttonCell(cell())->setButtonType(type);
    if (isSwitchOrRadio(type))
        cell()->setBezeled(false);
    // Setting the same type again keeps the present Qt button, with any focus it has.
    if (type != _widgets->shownType)
        makeButtonWidget();
}

int Button::state() const
{
    return cell()->state();
}

void Button::setState(int state)
{
    // Any value but 0 becomes 1, so -1 is stored as 1.
    cell()->setState(state ? 1 : 0);
    updateWidget();
}

QString Button::title() const
{
    return cell()->title();
}

void Button::setTitle(const QString &title)
{
    cell()->setTitle(title);
    updateWidget();
}

core::Ref<Image> Button::image() const
{
    return cell()->image();
}

void Button::setImage(const core::Ref<Image> &image)
{
    cell()->setImage(image);
    updateWidget();
}

QString Button::keyEquivalent() const
{
    return buttonCell(cell())->keyEquivalent();
}

void Button::setKeyEquivalent(const QString &key)
{
    buttonCell(cell())->setKeyEquivalent(key);
    // The cell's setter for the key reports no change, unlike the one for the title, so without
    // this call the default button mark would stay out of date.
    updateWidget();
}

void Button::performClick(const core::Id &)
{
    QAbstractButton *button = _widgets->holder ? _widgets->holder->button.data() : nullptr;
    // Qt's click emits the same signal as a mouse click, so the state change and the action follow
    // in clicked.
    if (button && isEnabled() && !isHidden())
        button->click();
}

bool Button::performKeyEquivalent(const core::Ref<Event> &event)
{
    const QString key = keyEquivalent();
    if (key.isEmpty() || !isEnabled() || isHidden())
        return false;
    // Shift is not in the mask, so a key typed with Shift still gets compared.
    if (event->modifierFlags() & (CommandKeyMask | ControlKeyMask | AlternateKeyMask))
        return false;
    QString typed = event->charactersIgnoringModifiers();
    // Enter is turned into Return, so a key equivalent of "\r" answers to both.
    if (typed == QString(QChar(EnterCharacter)))
        typed = QStringLiteral("\r");
    if (typed != key)
        return false;
    performClick(nullptr);
    return true;
}

// Qt has already flipped a checkable button when this runs. As auto-exclusion is off, clicking a
// radio button that is on turns it off; it is checked again before the state is read, so the cell
// stays at 1.
void Button::clicked()
{
    QAbstractButton *button = _widgets->holder ? _widgets->holder->button.data() : nullptr;
    if (!button)
        return;
    // A radio button clicked stays on; the others follow the Qt button.
    if (buttonType() == ButtonType::Radio)
        button->setChecked(true);
    // Momentary buttons are not checkable and leave the cell's state alone. The state is stored
    // before userActed, so whatever that sets off reads the new value.
    if (button->isCheckable())
        cell()->setState(button->isChecked() ? 1 : 0);
    userActed();
}

void Button::updateWidget()
{
    QAbstractButton *button = _widgets->holder ? _widgets->holder->button.data() : nullptr;
    if (!button)
        return;
    const core::Ref<ButtonCell> c = buttonCell(cell());
    button->setText(c->title());
    button->setFont(detail::qtFont(*c->font()));
    button->setEnabled(c->isEnabled());
    // Qt's setChecked does not emit clicked, so copying the state here sends no action.
    if (button->isCheckable())
        button->setChecked(c->state() != 0);
    if (auto picture = c->image()) {
        button->setIcon(QIcon(pixmapOf(*picture)));
        const core::Size size = picture->size();
        button->setIconSize(QSize(int(size.width), int(size.height)));
    } else {
        button->setIcon(QIcon());
    }
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        push->setDefault(c->keyEquivalent() == QStringLiteral("\r"));
        push->setFlat(!c->isBezeled() && !c->isBordered());
    }
}

} // namespace ui
