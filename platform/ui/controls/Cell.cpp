/*
 * Stores a value with its display attributes, turns it into text and draws it into a frame its
 * view supplies. Values come in as objects or as strings, which a formatter may parse or refuse,
 * and stringValue is the way out that drawing and the default title share. Setters that affect the
 * display store first and then call noteChange, which tells the control view. Subclasses can
 * replace the object value, title, size and drawing, and the shared code here reaches those
 * through virtual calls.
 */
#include "Cell.h"

#include "Control.h"

#include <platform/ui/app/View.h>
#include <platform/ui/format/Formatter.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/StringDrawing.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(Cell, core::Object, "Cell")
{
    c.alias(QStringLiteral("NSCell"));
    // The lambdas call virtual methods, so a subclass such as ButtonCell answers these messages
    // with its own value and title without registering them again.
    c.method("objectValue", [](Cell &cell) { return cell.objectValue(); });
    c.method("setObjectValue:", [](Cell &cell, const core::Id &v) { cell.setObjectValue(v); });
    c.method("stringValue", [](Cell &cell) { return core::Id(core::str(cell.stringValue())); });
    c.method("setStringValue:",
             [](Cell &cell, const core::Id &v) { cell.setStringValue(core::textOf(v)); });
    c.method("state", [](Cell &cell) { return cell.state(); });
    c.method("setState:", [](Cell &cell, int state) { cell.setState(state); });
    c.method("tag", [](Cell &cell) -> long long { return cell.tag(); });
    c.method("setTag:", [](Cell &cell, long long tag) { cell.setTag(long(tag)); });
    c.method("title", [](Cell &cell) { return core::Id(core::str(cell.title())); });
    c.method("setTitle:", [](Cell &cell, const core::Id &v) { cell.setTitle(core::textOf(v)); });
    c.method("representedObject", &Cell::representedObject);
    c.method("setRepresentedObject:", &Cell::setRepresentedObject);
    c.method("isEnabled", &Cell::isEnabled);
    c.method("setEnabled:", &Cell::setEnabled);
    c.method("isEditable", &Cell::isEditable);
    c.method("setEditable:", &Cell::setEditable);
}

namespace {

// Space between a text and the edges of its cell.
constexpr double TextInset = 2;

} // namespace

Cell::Cell() = default;
Cell::Cell(const Cell &other) = default;
Cell::~Cell() = default;

core::Ref<Cell> Cell::initTextCell(const QString &string)
{
    auto cell = core::make<Cell>();
    cell->_type = CellType::Text;
    cell->setStringValue(string);
    return cell;
}

core::Ref<Cell> Cell::initImageCell(const core::Ref<Image> &image)
{
    auto cell = core::make<Cell>();
    // Set here because setImage changes the type only for an image that is not nil; a cell made
    // with nil is still an image cell.
    cell->_type = CellType::Image;
    cell->setImage(image);
    return cell;
}

core::Id Cell::objectValue() const
{
    return _objectValue;
}

void Cell::setObjectValue(const core::Id &object)
{
    _objectValue = object;
    // Without this, setting nil after a refused text would go on showing that text, as stringValue
    // falls back to it.
    _refusedText.clear();
    noteChange();
}

QString Cell::stringValue() const
{
    // Asks the virtual method and not the field, since a subclass may keep its value elsewhere.
    // The formatter comes before the number case, so a formatted number shows as the formatter
    // writes it.
    const core::Id value = objectValue();
    if (!value)
        return _refusedText;
    if (_formatter)
        return _formatter->stringForObjectValue(value);
    if (auto number = core::cast<core::Number>(value))
        return number->stringValue();
    return core::textOf(value);
}

void Cell::setStringValue(const QString &string)
{
    // Only an untyped cell becomes a text cell; an image cell given a string stays an image cell
    // and keeps drawing its image.
    if (_type == CellType::Null)
        _type = CellType::Text;
    if (!_formatter) {
        setObjectValue(core::str(string));
        return;
    }
    core::Id value;
    if (!string.isEmpty() &&
        !_formatter->getObjectValueForStringErrorDescription(&value, string, nullptr)) {
        // The field is set directly because setObjectValue would clear the refused text. A caller
        // can recognise a refusal by a nil object value together with a string value that is not
        // empty.
        _objectValue = nullptr;
        _refusedText = string;
        noteChange();
        return;
    }
    setObjectValue(value);
}

int Cell::intValue() const
{
    // The fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. The value has to fit an
    // int.
    return int(doubleValue());
}

void Cell::setIntValue(int value)
{
    setObjectValue(core::Number::withInt(value));
}

double Cell::doubleValue() const
{
    const core::Id value = objectValue();
    if (auto number = core::cast<core::Number>(value))
        return number->doubleValue();
    return core::String::with(stringValue())->doubleValue();
}

void Cell::setDoubleValue(double value)
{
    setObjectValue(core::Number::withDouble(value));
}

core::Ref<core::AttributedString> Cell::attributedStringValue() const
{
    // An attributed value is returned as it is, with its own attributes and without the formatter;
    // the cell's font and colour go only onto plain values.
    if (auto attributed = core::cast<core::AttributedString>(objectValue()))
        return attributed;
    return core::AttributedString::with(stringValue(), textAttributes());
}

void Cell::setAttributedStringValue(const core::Ref<core::AttributedString> &string)
{
    if (_type == CellType::Null)
        _type = CellType::Text;
    setObjectValue(string);
}

QString Cell::title() const
{
    return stringValue();
}

void Cell::setTitle(const QString &title)
{
    setStringValue(title);
}

core::Ref<Image> Cell::image() const
{
    return _image;
}

void Cell::setImage(const core::Ref<Image> &image)
{
    _image = image;
    // Nil leaves the type alone, so an image cell whose image is removed has no size and draws
    // nothing; it does not fall back to its text.
    if (image)
        _type = CellType::Image;
    noteChange();
}

core::Ref<Font> Cell::font() const
{
    // The default is not stored, so the cell goes on counting as having no font of its own.
    return _font ? _font : Font::systemFontOfSize(Font::UserFontSize);
}

void Cell::setFont(const core::Ref<Font> &font)
{
    _font = font;
    noteChange();
}

core::Ref<Color> Cell::textColor() const
{
    return _textColor ? _textColor : Color::blackColor();
}

void Cell::setTextColor(const core::Ref<Color> &color)
{
    _textColor = color;
    noteChange();
}

void Cell::setAlignment(TextAlignment alignment)
{
    _alignment = alignment;
    noteChange();
}

void Cell::setState(int state)
{
    _state = state;
    noteChange();
}

core::Ref<Formatter> Cell::formatter() const
{
    return _formatter;
}

void Cell::setFormatter(const core::Ref<Formatter> &formatter)
{
    // The stored value stays and is written anew by the new formatter the next time it is read. A
    // text refused earlier is not tried again.
    _formatter = formatter;
    noteChange();
}

void Cell::setEditable(bool flag)
{
    _editable = flag;
}

void Cell::setEnabled(bool flag)
{
    _enabled = flag;
    noteChange();
}

core::Size Cell::cellSize() const
{
    if (_type == CellType::Image)
        return _image ? _image->size() : core::Size();
    core::Size text = size(*attributedStringValue());
    const double border = (_bezeled || _bordered) ? 2 : 0;
    // A text of 40 by 15 gives 44 by 15 without a border and 48 by 19 with one. The border counts
    // 2 on each side though drawWithFrameInView insets by 1, which leaves 1 spare.
    return {text.width + 2 * (TextInset + border), text.height + 2 * border};
}

void Cell::drawWithFrameInView(const core::Rect &frame, View *view)
{
    core::Rect interior = frame;
    if (_bezeled || _bordered) {
        (_bezeled ? Color::grayColor() : Color::blackColor())->setFill();
        FrameRect(frame);
        interior = frame.insetBy(1, 1);
    }
    drawInteriorWithFrameInView(interior, view);
}

void Cell::drawInteriorWithFrameInView(const core::Rect &frame, View *)
{
    if (_type == CellType::Image) {
        if (!_image)
            return;
        // The image is centred at its own size and not scaled to the frame.
        const core::Size size = _image->size();
        const core::Rect at(frame.midX() - size.width / 2, frame.midY() - size.height / 2,
                            size.width, size.height);
        _image->drawInRectFromRectOperationFraction(at, {}, CompositingOperation::SourceOver,
                                                    _enabled ? 1.0 : 0.5);
        return;
    }
    drawText(stringValue(), frame);
}

core::Ref<core::Dictionary> Cell::textAttributes() const
{
    // Disabled grey replaces a text colour that was set, without changing the stored one.
    core::Ref<Color> color = _enabled ? textColor() : Color::grayColor();
    return core::Dictionary::with(
        {{FontAttributeName, font()}, {ForegroundColorAttributeName, color}});
}

void Cell::drawText(const QString &text, const core::Rect &frame) const
{
    if (text.isEmpty() || frame.isEmpty())
        return;
    auto attributes = textAttributes();
    core::Rect inner = frame.insetBy(TextInset, 0);
    if (_wraps) {
        drawInRectWithAttributes(text, inner, attributes);
        return;
    }
    // Text longer than the cell is held to the inner rectangle by the limits below. With an inner
    // span from 10 to 60 and a text 80 wide, right alignment gives x = 60 - 80 = -20; this is
    // raised to 10 and the width cut to 50, so the line starts at the left edge whatever the
    // alignment.
    const core::Size needed = sizeWithAttributes(text, attributes);
    double x = inner.minX();
    switch (_alignment) {
    case TextAlignment::Right:
        x = inner.maxX() - needed.width;
        break;
    case TextAlignment::Center:
        x = inner.midX() - needed.width / 2;
        break;
    case TextAlignment::Left:
    case TextAlignment::Justified:
    case TextAlignment::Natural:
        break;
    }
    const double y = inner.midY() - needed.height / 2;
    // Cut at the cell's edges: a long text never draws over its neighbours.
    const core::Rect line(std::max(x, inner.minX()), y, std::min(needed.width, inner.width()),
                          needed.height);
    drawInRectWithAttributes(text, line, attributes);
}

void Cell::noteChange() const
{
    // A control is handed the cell so that it can bring its widget up to date; any other view is
    // just redrawn, and a cell without a view reports to nobody. Setters must store the new value
    // before calling this, as the control may read it at once.
    if (auto *control = dynamic_cast<Control *>(_controlView))
        control->updateCell(const_cast<Cell *>(this));
    else if (_controlView)
        _controlView->setNeedsDisplay(true);
}

core::Id Cell::copy() const
{
    // The copy constructor carries the control view pointer over too, so changes to the copy are
    // reported to the same view until setControlView gives it another. A subclass must override
    // this, or its copies would be plain cells.
    return core::make<Cell>(*this);
}

QString Cell::description() const
{
    // Both texts go into one arg call, so a %1 inside the string value is not taken for a
    // placeholder.
    return QStringLiteral("<%1: %2>").arg(className(), stringValue());
}

} // namespace ui
