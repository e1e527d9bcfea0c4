/*
 * Reports a formula's size and baseline to the text layout and draws the formula through its
 * carrier. The carrier pushes the measured values in; a border width in force changes only the
 * reported width, and formulaFrame() maps the wider frame back to the formula's own place.
 */
#include "FormulaCell.h"

#include "FormulaCarrier.h"

#include <formula/parts/ExpressionPart.h>

#include <platform/core/runtime/Class.h>
#include <platform/ui/graphics/Canvas.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>

namespace tessaline {

CORE_DEFINE_CLASS(FormulaCell, ui::TextAttachmentCell, "FormulaCell") {}

FormulaCell::FormulaCell() = default;
FormulaCell::~FormulaCell() = default;

core::Size FormulaCell::cellSize() const
{
    if (_borderValid)
        return {double(_borderWidth), double(_cellSize.height)};
    return _cellSize.toSize();
}

core::Point FormulaCell::cellBaselineOffset() const
{
    return {0.0, double(offset())};
}

void FormulaCell::setBorderWidthMargin(float width, float margin)
{
    // With the natural size 70 by 30, a width of 100 and a margin of 20 report 100 by 30 and draw
    // the formula 70 wide, 20 from the left; a width of 70 ends the widening. The comparison uses
    // the natural width at the time of the call.
    if (width > _cellSize.width) {
        _borderWidth = width;
        _margin = margin;
        _borderValid = true;
    } else {
        _borderValid = false;
    }
}

void FormulaCell::setFont(const core::Ref<ui::Font> &font)
{
    _font = font;
}

core::Rect FormulaCell::formulaFrame(const core::Rect &frame) const
{
    if (!_borderValid)
        return frame;
    return {frame.origin.x + double(_margin), frame.origin.y, double(_cellSize.width),
            frame.size.height};
}

void FormulaCell::drawWithFrame(const core::Rect &frame, ui::View *view)
{
    ui::GraphicsContext *context = ui::GraphicsContext::currentContext();
    // Leaves before the state is saved, so that saving and restoring stay paired.
    if (!context)
        return;
    // Undone afterwards: else every formula would move all later drawing by another half point.
    ui::GraphicsContext::saveGraphicsState();
    context->canvas().translate(0.5, 0.5);
    ui::TextAttachmentCell::drawWithFrame(frame, view);
    if (auto *carrier = dynamic_cast<FormulaCarrier *>(attachment()); carrier && carrier->part())
        carrier->part()->drawWithFrameInView(FloatRect::fromRect(formulaFrame(frame)));
    ui::GraphicsContext::restoreGraphicsState();
}

void FormulaCell::drawInteriorWithFrame(const core::Rect &frame, ui::View *view)
{
    // The carrier draws nothing of its own inside the cell.
    ui::TextAttachmentCell::drawInteriorWithFrame(formulaFrame(frame), view);
}

} // namespace tessaline
