#include "FBImageTextCell.h"

#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>

namespace panelore {

CORE_DEFINE_CLASS(FBImageTextCell, ui::ActionCell, "FBImageTextCell")
{
    c.classMethod("cell", [] { return core::Id(FBImageTextCell::cell()); });
    c.method("setForegroundColor:", [](FBImageTextCell &cell, const core::Id &color) {
        cell.setForegroundColor(core::cast<ui::Color>(color));
    });
}

FBImageTextCell::FBImageTextCell()
{
    setType(ui::CellType::Text);
}

FBImageTextCell::~FBImageTextCell() = default;

core::Ref<FBImageTextCell> FBImageTextCell::cell()
{
    return initTextCell(QString());
}

core::Ref<FBImageTextCell> FBImageTextCell::initTextCell(const QString &text)
{
    auto cell = core::make<FBImageTextCell>();
    cell->setStringValue(text);
    return cell;
}

core::Ref<FBImageTextCell> FBImageTextCell::initImageCell(const core::Ref<ui::Image> &)
{
    return initTextCell(QStringLiteral("Unknown"));
}

void FBImageTextCell::setForegroundColor(const core::Ref<ui::Color> &color)
{
    const core::Ref<ui::Font> font = ui::Font::systemFontOfSize(12.0);
    setFont(font);
    setTextColor(color);
    setAttributedStringValue(core::AttributedString::with(
        stringValue(), core::Dictionary::with({{ui::FontAttributeName, font},
                                               {ui::ForegroundColorAttributeName, color}})));
}

void FBImageTextCell::layoutCell(const core::Rect &frame)
{
    _iconRect = frame;
    if (const core::Ref<ui::Image> icon = image()) {
        _iconRect.size = icon->size();
        _iconVisible = _iconRect.minX() >= frame.minX() && _iconRect.minY() >= frame.minY() &&
                       _iconRect.maxX() <= frame.maxX() && _iconRect.maxY() <= frame.maxY();
    } else {
        _iconRect.size.width = 0;
        _iconVisible = false;
    }
    _textRect = frame;
    _textRect.origin.x = _iconRect.maxX();
    _textRect.size.width = frame.maxX() - _iconRect.maxX();
}

void FBImageTextCell::drawImagesWithFrameInView(const core::Rect &frame, ui::View *)
{
    if (const core::Ref<ui::Image> icon = image(); icon && _iconVisible)
        icon->compositeToPointOperation({_iconRect.minX(), _iconRect.minY() + frame.height()},
                                        ui::CompositingOperation::SourceOver);
}

void FBImageTextCell::drawInteriorWithFrameInView(const core::Rect &frame, ui::View *view)
{
    layoutCell(frame);
    ui::ActionCell::drawInteriorWithFrameInView(_textRect, view);
    drawImagesWithFrameInView(frame, view);
}

core::Id FBImageTextCell::copy() const
{
    return core::make<FBImageTextCell>(*this);
}

} // namespace panelore
