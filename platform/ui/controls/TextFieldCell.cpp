/*
 * Adds a background colour to a text cell, and a variant that draws bullets instead of its text.
 * Drawing fills the background when that is switched on and then continues in ActionCell; the
 * secure variant replaces the interior step. Setters that change the look call noteChange after
 * storing the value.
 */
#include "TextFieldCell.h"

#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(TextFieldCell, ActionCell, "TextFieldCell")
{
    c.alias(QStringLiteral("NSTextFieldCell"));
    c.method("backgroundColor", &TextFieldCell::backgroundColor);
    c.method("setBackgroundColor:", [](TextFieldCell &cell, const core::Id &color) {
        cell.setBackgroundColor(core::cast<Color>(color));
    });
    c.method("drawsBackground", &TextFieldCell::drawsBackground);
    c.method("setDrawsBackground:", &TextFieldCell::setDrawsBackground);
}

CORE_DEFINE_CLASS(SecureTextFieldCell, TextFieldCell, "SecureTextFieldCell")
{
    c.alias(QStringLiteral("NSSecureTextFieldCell"));
}

TextFieldCell::TextFieldCell()
{
    setType(CellType::Text);
}

TextFieldCell::TextFieldCell(const TextFieldCell &other) = default;
TextFieldCell::~TextFieldCell() = default;

core::Ref<TextFieldCell> TextFieldCell::initTextCell(const QString &string)
{
    auto cell = core::make<TextFieldCell>();
    cell->setStringValue(string);
    return cell;
}

core::Ref<Color> TextFieldCell::backgroundColor() const
{
    // No stored colour means white, so callers get a colour to use without a null check, and
    // setting null restores white.
    return _backgroundColor ? _backgroundColor : Color::whiteColor();
}

void TextFieldCell::setBackgroundColor(const core::Ref<Color> &color)
{
    _backgroundColor = color;
    noteChange();
}

void TextFieldCell::setDrawsBackground(bool flag)
{
    _drawsBackground = flag;
    noteChange();
}

void TextFieldCell::drawWithFrameInView(const core::Rect &frame, View *view)
{
    // The fill comes before the inherited drawing, which would otherwise be painted over.
    if (_drawsBackground) {
        backgroundColor()->setFill();
        RectFill(frame);
    }
    ActionCell::drawWithFrameInView(frame, view);
}

core::Id TextFieldCell::copy() const
{
    return core::make<TextFieldCell>(*this);
}

SecureTextFieldCell::~SecureTextFieldCell() = default;

void SecureTextFieldCell::drawInteriorWithFrameInView(const core::Rect &frame, View *)
{
    // Draws one bullet (U+2022) for each UTF-16 unit of the value: "abc" gives three. The text
    // itself is not handed to drawText.
    drawText(QString(stringValue().size(), QChar(0x2022)), frame);
}

core::Id SecureTextFieldCell::copy() const
{
    // Without this override a copy would be made by the base class as a plain TextFieldCell, which
    // draws its text readably.
    return core::make<SecureTextFieldCell>(*this);
}

QString SecureTextFieldCell::description() const
{
    // Names the class alone, so that logging the cell does not print its value.
    return QStringLiteral("<%1>").arg(className());
}

} // namespace ui
