/*
 * Draws an image scaled, aligned and optionally framed inside a rectangle. Drawing runs from the
 * frame to the interior, which asks imageRectForBounds where the whole image would lie, cuts that
 * to the area inside the frame and works out the matching part of the image. The setters for
 * scaling, alignment and frame style store the value and then call noteChange.
 */
#include "ImageCell.h"

#include <platform/ui/app/View.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Class.h>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(ImageCell, Cell, "ImageCell")
{
    c.alias(QStringLiteral("NSImageCell"));
}

namespace {

// Thickness of the frame on one side, in points. Layout, drawing and cellSize all use it, so they
// agree on the area left for the image.
double frameWidth(ImageFrameStyle style)
{
    switch (style) {
    case ImageFrameStyle::None:
        return 0;
    case ImageFrameStyle::Photo:
    case ImageFrameStyle::Button:
        return 1;
    case ImageFrameStyle::GrayBezel:
    case ImageFrameStyle::Groove:
        return 2;
    }
    return 0;
}

} // namespace

ImageCell::ImageCell()
{
    setType(CellType::Image);
}

ImageCell::~ImageCell() = default;

core::Id ImageCell::objectValue() const
{
    return image();
}

void ImageCell::setObjectValue(const core::Id &object)
{
    setImage(core::cast<Image>(object));
    // Set again after the image, so that the cell is still an image cell when the object was nil
    // or no image.
    setType(CellType::Image);
}

void ImageCell::setImageScaling(ImageScaling scaling)
{
    _scaling = scaling;
    noteChange();
}

void ImageCell::setImageAlignment(ImageAlignment alignment)
{
    _imageAlignment = alignment;
    noteChange();
}

void ImageCell::setImageFrameStyle(ImageFrameStyle style)
{
    _frameStyle = style;
    noteChange();
}

core::Rect ImageCell::imageRectForBounds(const core::Rect &frame, bool flipped) const
{
    const core::Ref<Image> picture = image();
    if (!picture)
        return {};
    const core::Rect area = frame.insetBy(frameWidth(_frameStyle), frameWidth(_frameStyle));
    core::Size size = picture->size();
    // Also protects the divisions by the image's size below.
    if (size.width <= 0 || size.height <= 0)
        return {};
    switch (_scaling) {
    case ImageScaling::None:
        break;
    case ImageScaling::AxesIndependently:
        size = area.size;
        break;
    case ImageScaling::ProportionallyDown:
    case ImageScaling::ProportionallyUpOrDown: {
        // The smaller ratio makes the whole image fit. A 200 x 100 image in a 100 x 100 area gets
        // min(0.5, 1) = 0.5 and becomes 100 x 50. A 50 x 50 image gets 2, which ProportionallyDown
        // limits to 1.
        double factor = std::min(area.width() / size.width, area.height() / size.height);
        if (_scaling == ImageScaling::ProportionallyDown)
            factor = std::min(factor, 1.0);
        size = {size.width * factor, size.height * factor};
        break;
    }
    }
    // Starts centred on both axes; each alignment below then replaces x, y or both.
    double x = area.midX() - size.width / 2;
    double y = area.midY() - size.height / 2;
    // In a flipped view y grows downwards, so the top is the smaller y. For an area from y 0 to
    // 100 and an image 40 high, the top position is 60 unflipped and 0 flipped.
    const double top = flipped ? area.minY() : area.maxY() - size.height;
    const double bottom = flipped ? area.maxY() - size.height : area.minY();
    switch (_imageAlignment) {
    case ImageAlignment::Center:
        break;
    case ImageAlignment::Top:
        y = top;
        break;
    case ImageAlignment::TopLeft:
        x = area.minX();
        y = top;
        break;
    case ImageAlignment::TopRight:
        x = area.maxX() - size.width;
        y = top;
        break;
    case ImageAlignment::Left:
        x = area.minX();
        break;
    case ImageAlignment::Bottom:
        y = bottom;
        break;
    case ImageAlignment::BottomLeft:
        x = area.minX();
        y = bottom;
        break;
    case ImageAlignment::BottomRight:
        x = area.maxX() - size.width;
        y = bottom;
        break;
    case ImageAlignment::Right:
        x = area.maxX() - size.width;
        break;
    }
    return {x, y, size.width, size.height};
}

core::Size ImageCell::cellSize() const
{
    // The image's natural size without scaling, plus the frame on both sides: 32 x 32 with a
    // Groove frame gives 36 x 36. Without an image only the frame counts.
    const core::Ref<Image> picture = image();
    const double border = 2 * frameWidth(_frameStyle);
    const core::Size size = picture ? picture->size() : core::Size();
    return {size.width + border, size.height + border};
}

void ImageCell::drawWithFrameInView(const core::Rect &frame, View *view)
{
    if (_frameStyle != ImageFrameStyle::None) {
        Color::grayColor()->setFill();
        FrameRectWithWidth(frame, frameWidth(_frameStyle));
    }
    // The interior gets the full frame and insets it itself; an inset here would count the border
    // twice.
    drawInteriorWithFrameInView(frame, view);
}

void ImageCell::drawInteriorWithFrameInView(const core::Rect &frame, View *view)
{
    const core::Ref<Image> picture = image();
    if (!picture)
        return;
    const core::Rect at = imageRectForBounds(frame, view && view->isFlipped());
    // Besides skipping useless work, this keeps the divisions by the drawn size below from
    // dividing by zero.
    if (at.isEmpty())
        return;
    // An image larger than the frame (scaling None) is cut at the frame's edges.
    const core::Rect area = frame.insetBy(frameWidth(_frameStyle), frameWidth(_frameStyle));
    const core::Rect shown = at.intersection(area);
    if (shown.isEmpty())
        return;
    const core::Size size = picture->size();
    // Image points per point drawn: an image 200 wide drawn 100 wide gives 2.
    const double sx = size.width / at.width(), sy = size.height / at.height();
    // The source rectangle is in the image's own points, origin bottom left.
    const bool flipped = view && view->isFlipped();
    // Height cut off below the visible part. An image 100 high, unscaled and aligned to the top of
    // an area from y 0 to 60, lies at -40 to 60 unflipped and 0 to 100 flipped. Both give 40, so
    // the image's upper 60 points are shown.
    const double fromBottom = flipped ? at.maxY() - shown.maxY() : shown.minY() - at.minY();
    const core::Rect from((shown.minX() - at.minX()) * sx, fromBottom * sy, shown.width() * sx,
                          shown.height() * sy);
    // A disabled cell draws its image at half opacity.
    picture->drawInRectFromRectOperationFraction(shown, from, CompositingOperation::SourceOver,
                                                 isEnabled() ? 1.0 : 0.5);
}

core::Id ImageCell::copy() const
{
    return core::make<ImageCell>(*this);
}

} // namespace ui
