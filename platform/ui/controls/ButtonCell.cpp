/*
 * Keeps what a button shows and can draw it without a Qt widget. The state serves as the object
 * value, so the inherited string and number accessors read and write on or off, while the title is
 * stored apart. Drawing enters at drawWithFrameInView, which paints the face and border of push
 * types and then calls drawInteriorWithFrameInView for the mark, image and title. cellSize shares
 * the mark constants with the drawing code, so the two have to be changed together.
 */
#include "ButtonCell.h"

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/StringDrawing.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(ButtonCell, ActionCell, "ButtonCell")
{
    c.alias(QStringLiteral("NSButtonCell"));
    c.method("keyEquivalent",
             [](ButtonCell &cell) { return core::Id(core::str(cell.keyEquivalent())); });
    c.method("setKeyEquivalent:",
             [](ButtonCell &cell, const core::Id &v) { cell.setKeyEquivalent(core::textOf(v)); });
}

namespace {

// The box of a switch and the circle of a radio button.
constexpr double MarkSize = 12;
constexpr double MarkGap = 4;

// A circle as a polygon of many sides: the path has lines only.
core::Ref<BezierPath> circleInRect(const core::Rect &rect)
{
    auto path = BezierPath::bezierPath();
    constexpr int sides = 24;
    for (int i = 0; i < sides; ++i) {
        // The steps are 15 degrees, starting at the middle of the right edge. The last point, at
        // 345 degrees, stops one step short of the first, and closePath draws the remaining side.
        // A rectangle that is not square gives an ellipse.
        const double angle = 2 * M_PI * i / sides;
        const core::Point p{rect.midX() + rect.width() / 2 * std::cos(angle),
                            rect.midY() + rect.height() / 2 * std::sin(angle)};
        if (i == 0)
            path->moveToPoint(p);
        else
            path->lineToPoint(p);
    }
    path->closePath();
    return path;
}

} // namespace

ButtonCell::ButtonCell()
{
    // Size and drawing in this class go by the button type and do not read the cell type, so
    // setImage turning it to Image does not hide the title.
    setType(CellType::Text);
}

ButtonCell::~ButtonCell() = default;

core::Ref<ButtonCell> ButtonCell::initTextCell(const QString &title)
{
    auto cell = core::make<ButtonCell>();
    cell->setTitle(title);
    return cell;
}

void ButtonCell::setButtonType(ButtonType type)
{
    _buttonType = type;
    noteChange();
}

bool ButtonCell::keepsState() const
{
    switch (_buttonType) {
    case ButtonType::PushOnPushOff:
    case ButtonType::Toggle:
    case ButtonType::Switch:
    case ButtonType::Radio:
    case ButtonType::OnOff:
        return true;
    case ButtonType::MomentaryLight:
    case ButtonType::MomentaryChange:
    case ButtonType::MomentaryPushIn:
        return false;
    }
    // Reached only by a value outside the enumeration, such as one cast from a number.
    return false;
}

int ButtonCell::nextState() const
{
    // This only computes the state; the caller has to store it. Any other type turns 0 into 1 and
    // any nonzero state, mixed included, into 0, without asking keepsState.
    if (_buttonType == ButtonType::Radio)
        return 1;
    return state() ? 0 : 1;
}

core::Id ButtonCell::objectValue() const
{
    // The base class's stored object is bypassed, so stringValue without a formatter gives the
    // state as a number and not the title.
    return core::Number::withInt(state());
}

void ButtonCell::setObjectValue(const core::Id &object)
{
    // Numbers and strings count as on when their integer value is not 0, so -1 gives 1. Nil and
    // objects of other classes turn the button off.
    if (auto number = core::cast<core::Number>(object))
        setState(number->intValue() ? 1 : 0);
    else if (auto string = core::cast<core::String>(object))
        setState(string->intValue() ? 1 : 0);
    else
        setState(0);
}

void ButtonCell::setTitle(const QString &title)
{
    _title = title;
    noteChange();
}

core::Size ButtonCell::cellSize() const
{
    const core::Size text = sizeWithAttributes(_title, textAttributes());
    switch (_buttonType) {
    case ButtonType::Switch:
    case ButtonType::Radio:
        // A text of 40 by 15 gives 12 + 4 + 40 + 2 = 58 wide and 15 + 2 = 17 high. An image is
        // left out, as these types do not draw one.
        return {MarkSize + MarkGap + text.width + 2, std::max(MarkSize, text.height) + 2};
    case ButtonType::MomentaryLight:
    case ButtonType::PushOnPushOff:
    case ButtonType::Toggle:
    case ButtonType::MomentaryChange:
    case ButtonType::OnOff:
    case ButtonType::MomentaryPushIn:
        break;
    }
    core::Size size = {text.width + 24, text.height + 8};
    if (image()) {
        // Image and title are centred on the same point, so the larger of the two counts and not
        // their sum. With a text of 40 by 15 and an image of 48 by 32, the width is max(64, 56) =
        // 64 and the height max(23, 40) = 40.
        size.width = std::max(size.width, image()->size().width + 8);
        size.height = std::max(size.height, image()->size().height + 8);
    }
    return size;
}

void ButtonCell::drawWithFrameInView(const core::Rect &frame, View *view)
{
    if (_buttonType != ButtonType::Switch && _buttonType != ButtonType::Radio &&
        (isBordered() || isBezeled())) {
        // A push button: a light face, darker while pressed or on.
        const bool down = isHighlighted() || (keepsState() && state());
        // A momentary button darkens only while highlighted, even if its cell holds a nonzero
        // state. The fill comes before the frame, which would otherwise be painted over.
        Color::colorWithDeviceWhiteAlpha(down ? 0.75 : 0.93, 1)->setFill();
        RectFill(frame);
        Color::grayColor()->setFill();
        FrameRect(frame);
    }
    drawInteriorWithFrameInView(frame, view);
}

void ButtonCell::drawInteriorWithFrameInView(const core::Rect &frame, View *)
{
    if (_buttonType == ButtonType::Switch || _buttonType == ButtonType::Radio) {
        const core::Rect mark(frame.minX() + 1, frame.midY() - MarkSize / 2, MarkSize, MarkSize);
        const bool radio = _buttonType == ButtonType::Radio;
        // A stroke lies half on each side of its path, so the inset of 0.5 keeps a line one unit
        // wide inside the box.
        auto outline =
            radio ? circleInRect(mark) : BezierPath::bezierPathWithRect(mark.insetBy(0.5, 0.5));
        Color::whiteColor()->setFill();
        outline->fill();
        (isEnabled() ? Color::darkGrayColor() : Color::lightGrayColor())->setStroke();
        outline->stroke();
        if (radio && state()) {
            Color::blackColor()->setFill();
            // An inset of 3.5 on each side leaves a dot 5 wide in the circle of 12.
            circleInRect(mark.insetBy(3.5, 3.5))->fill();
        } else if (!radio && state() == 1) {
            // On: a check mark, as a check box shows it, its point at the bottom.
            const GraphicsContext *context = GraphicsContext::currentContext();
            // Heights are given from the bottom of the mark and converted here. For a mark from y
            // 10 to 22, the low point at 3 lands at 19 in a flipped view and at 13 otherwise, near
            // the visible bottom in both.
            const bool flipped = context && context->isFlipped();
            auto y = [&](double fromBottom) {
                return flipped ? mark.maxY() - fromBottom : mark.minY() + fromBottom;
            };
            auto tick = BezierPath::bezierPath();
            tick->moveToPoint({mark.minX() + 2.5, y(6)});
            tick->lineToPoint({mark.minX() + 5, y(3)});
            tick->lineToPoint({mark.maxX() - 2.5, y(9.5)});
            tick->setLineWidth(2);
            Color::blackColor()->setStroke();
            tick->stroke();
        } else if (!radio && state()) {
            // Mixed: a bar across.
            Color::blackColor()->setFill();
            // For the mark of 12 the bar is 6 wide and 2 high, in the middle. Button::setState
            // stores only 0 or 1, so this needs a state set on the cell.
            RectFill({mark.minX() + 3, mark.midY() - 1, mark.width() - 6, 2});
        }
        core::Rect text = frame;
        // drawText insets the text by 2 itself; taking 2 off here makes the visible gap exactly
        // MarkGap.
        text.origin.x = mark.maxX() + MarkGap - 2;
        text.size.width = frame.maxX() - text.origin.x;
        drawText(_title, text);
        return;
    }
    if (auto picture = image()) {
        const core::Size size = picture->size();
        const core::Rect at(frame.midX() - size.width / 2, frame.midY() - size.height / 2,
                            size.width, size.height);
        picture->drawInRectFromRectOperationFraction(at, {}, CompositingOperation::SourceOver,
                                                     isEnabled() ? 1.0 : 0.5);
        if (_title.isEmpty())
            return;
    }
    // The rectangle is 4 wider than the text because drawText takes 2 off each side. A text of 40
    // in a frame from 0 to 100 gets 28 to 72 and is drawn from 30 to 70, so the cell's alignment
    // has no effect on it.
    const core::Size text = sizeWithAttributes(_title, textAttributes());
    drawText(_title, core::Rect(frame.midX() - text.width / 2 - 2, frame.minY(), text.width + 4,
                                frame.height()));
}

core::Id ButtonCell::copy() const
{
    return core::make<ButtonCell>(*this);
}

QString ButtonCell::description() const
{
    return QStringLiteral("<%1: %2 state %3>").arg(className(), _title).arg(state());
}

} // namespace ui
