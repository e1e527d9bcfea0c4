/*
 * Shows an image by handing nearly everything to its image cell: value, scaling, alignment, frame
 * style and drawing. The view itself adds the drag and drop side, which turns a dropped image into
 * the cell's value. An edit goes through the cell, and updateWidget asks for a redraw, which
 * reaches the cell again through drawRect.
 */
#include "ImageView.h"

#include <platform/ui/graphics/Image.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>

namespace ui {

CORE_DEFINE_CLASS(ImageView, Control, "ImageView")
{
    c.alias(QStringLiteral("NSImageView"));
    c.method("image", &ImageView::image);
    c.method("setImage:",
             [](ImageView &v, const core::Id &i) { v.setImage(core::cast<Image>(i)); });
}

ImageView::ImageView() : ImageView(core::Rect(0, 0, 48, 48)) {}

ImageView::ImageView(const core::Rect &frame) : Control(frame, core::make<ImageCell>()) {}

ImageView::~ImageView() = default;

ImageCell &ImageView::imageCell() const
{
    // The cast is unchecked. It holds because the constructor supplies an ImageCell, and any cell
    // set later has to be one too.
    return static_cast<ImageCell &>(*cell());
}

core::Ref<Image> ImageView::image() const
{
    return imageCell().image();
}

void ImageView::setImage(const core::Ref<Image> &image)
{
    // Goes through the object value rather than the cell's setImage, because that also makes the
    // cell an image cell.
    imageCell().setObjectValue(image);
}

bool ImageView::isEditable() const
{
    return imageCell().isEditable();
}

void ImageView::setEditable(bool flag)
{
    // The flag lives in the cell, but the registration for drags belongs to the view. Setting the
    // flag on the cell directly would leave the registered types unchanged.
    imageCell().setEditable(flag);
    if (flag)
        registerForDraggedTypes({TIFFPboardType, FilenamesPboardType});
    else
        unregisterDraggedTypes();
}

namespace {

// The image a drop brings: TIFF data, or the first file of a file list; nil when it is
// none (damaged data, a file that is no image).
core::Ref<Image> droppedImage(DraggingInfo *info)
{
    const core::Ref<Pasteboard> board = info->draggingPasteboard();
    // The order is a preference: when a drag offers both, the image data wins over the file list.
    const QString type = board->availableTypeFromArray({TIFFPboardType, FilenamesPboardType});
    if (type == TIFFPboardType) {
        const core::Ref<core::Data> data = board->dataForType(type);
        return data ? Image::initWithData(data) : nullptr;
    }
    if (type == FilenamesPboardType) {
        const auto paths = core::cast<core::Array>(board->propertyListForType(type));
        // Further files in the list are ignored.
        if (paths && paths->count() > 0)
            return Image::initWithContentsOfFile(core::describe(paths->objectAtIndex(0)));
    }
    return nullptr;
}

} // namespace

// Answers with the operation a drop would perform. Copy is preferred; otherwise Generic is
// returned if the source allows it, and no operation if it does not.
unsigned ImageView::draggingEntered(DraggingInfo *sender)
{
    if (!isEditable())
        return DragOperationNone;
    const unsigned allowed = sender->draggingSourceOperationMask();
    if (allowed & DragOperationCopy)
        return DragOperationCopy;
    return allowed & DragOperationGeneric;
}

bool ImageView::performDragOperation(DraggingInfo *sender)
{
    if (!isEditable())
        return false;
    // The image is decoded before anything is changed, so a failed drop leaves the current image
    // in place.
    const core::Ref<Image> image = droppedImage(sender);
    if (!image)
        return false;
    setImage(image);
    return true;
}

ImageScaling ImageView::imageScaling() const
{
    return imageCell().imageScaling();
}

void ImageView::setImageScaling(ImageScaling scaling)
{
    imageCell().setImageScaling(scaling);
}

ImageAlignment ImageView::imageAlignment() const
{
    return imageCell().imageAlignment();
}

void ImageView::setImageAlignment(ImageAlignment alignment)
{
    imageCell().setImageAlignment(alignment);
}

ImageFrameStyle ImageView::imageFrameStyle() const
{
    return imageCell().imageFrameStyle();
}

void ImageView::setImageFrameStyle(ImageFrameStyle style)
{
    imageCell().setImageFrameStyle(style);
}

void ImageView::drawRect(const core::Rect &)
{
    // Draws the whole bounds whatever part was asked for, since the image's position depends on
    // the full rectangle.
    imageCell().drawWithFrameInView(bounds(), this);
}

void ImageView::updateWidget()
{
    // There is no Qt widget with a value to copy into; the view draws itself, so a redraw is
    // enough.
    setNeedsDisplay(true);
}

} // namespace ui
