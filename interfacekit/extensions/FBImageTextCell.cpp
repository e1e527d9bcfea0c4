/*
 * Draws an icon and a text side by side in one table cell. Drawing starts with layoutCell, which
 * splits the frame and records whether the icon fits; the base class then draws the text in its
 * part and the icon follows. The rectangles are kept from one layout to the next, so they describe
 * the frame laid out last.
 */
#include "FBImageTextCell.h"

#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Class.h>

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

void FBImageTextCell::setImage(const core::Ref<ui::Image> &image)
{
    // The type is set after the base call, so the cell ends as a text cell whatever that call made
    // of it.
    ui::ActionCell::setImage(image);
    setType(ui::CellType::Text);
}

void FBImageTextCell::setForegroundColor(const core::Ref<ui::Color> &color)
{
    // The cell's font and colour make its attributed string value, so the text keeps
    // reading as plain characters (the row's value a table sets stays a text).
    setFont(ui::Font::systemFontOfSize(12.0));
    setTextColor(color);
}

void FBImageTextCell::layoutCell(const core::Rect &frame)
{
    _iconRect = frame;
    if (const core::Ref<ui::Image> icon = image()) {
        _iconRect.size = icon->size();
        // In a frame of 100 by 16 at the origin, a 16 by 16 icon fits and the text gets x 16 and
        // width 84. A 32 by 32 icon is too tall and stays hidden, yet the text starts at 32 with
        // width 68.
        _iconVisible = _iconRect.minX() >= frame.minX() && _iconRect.minY() >= frame.minY() &&
                       _iconRect.maxX() <= frame.maxX() && _iconRect.maxY() <= frame.maxY();
    } else {
        // Zero width puts the text's left edge back at the frame's.
        _iconRect.size.width = 0;
        _iconVisible = false;
    }
    _textRect = frame;
    _textRect.origin.x = _iconRect.maxX();
    _textRect.size.width = frame.maxX() - _iconRect.maxX();
}

void FBImageTextCell::drawImagesWithFrameInView(const core::Rect &frame, ui::View *)
{
    // Relies on _iconVisible from the last layoutCell, so a layout for this frame must come first.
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
