/*
 * Draws one browser row: the inherited text, a highlight behind it, and an arrow at the right edge
 * when the cell is a branch. The room for the arrow is part of the size asked for and is taken off
 * the text's width when drawing, so both sides use ArrowWidth.
 */
#include "BrowserCell.h"

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(BrowserCell, Cell, "BrowserCell")
{
    c.alias(QStringLiteral("NSBrowserCell"));
    c.method("isLeaf", &BrowserCell::isLeaf);
    c.method("setLeaf:", &BrowserCell::setLeaf);
    c.method("isLoaded", &BrowserCell::isLoaded);
    c.method("setLoaded:", &BrowserCell::setLoaded);
}

namespace {

// Room for the arrow of a branch.
constexpr double ArrowWidth = 12;

} // namespace

BrowserCell::BrowserCell()
{
    setType(CellType::Text);
}

BrowserCell::~BrowserCell() = default;

void BrowserCell::setLeaf(bool flag)
{
    _leaf = flag;
    noteChange();
}

core::Size BrowserCell::cellSize() const
{
    core::Size size = Cell::cellSize();
    size.width += ArrowWidth;
    return size;
}

void BrowserCell::drawInteriorWithFrameInView(const core::Rect &frame, View *view)
{
    if (isHighlighted()) {
        Color::colorWithDeviceRedGreenBlueAlpha(0.7, 0.8, 0.95, 1)->setFill();
        RectFill(frame);
    }
    core::Rect text = frame;
    // Leaves give up this room too, so text gets the same width in all rows. In a frame 100 wide
    // starting at x 0, the text has 88 and the arrow runs from 91.5 to 96.5.
    text.size.width = std::max(0.0, frame.width() - ArrowWidth);
    Cell::drawInteriorWithFrameInView(text, view);
    if (_leaf)
        return;
    const double cx = text.maxX() + ArrowWidth / 2, cy = frame.midY();
    auto arrow = BezierPath::bezierPath();
    arrow->moveToPoint({cx - 2.5, cy - 4});
    arrow->lineToPoint({cx + 2.5, cy});
    arrow->lineToPoint({cx - 2.5, cy + 4});
    arrow->closePath();
    Color::darkGrayColor()->setFill();
    arrow->fill();
}

core::Id BrowserCell::copy() const
{
    return core::make<BrowserCell>(*this);
}

} // namespace ui
