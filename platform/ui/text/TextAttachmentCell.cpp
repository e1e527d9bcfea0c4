/*
 * Measures and draws the image that stands for an attachment, putting off reading a file until the
 * image is needed. Size, drawing and the icon flag all pass through resolve(), which asks the set
 * of pictures and lets go of it once the answer is final. While the answer is pending each call
 * asks again, so the size can change between two calls.
 */
#include "TextAttachmentCell.h"

#include "AttachmentImages.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/app/View.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>

namespace ui {

CORE_DEFINE_CLASS(TextAttachmentCell, core::Object, "TextAttachmentCell")
{
    c.alias(QStringLiteral("NSTextAttachmentCell"));
}

TextAttachmentCell::TextAttachmentCell() = default;

TextAttachmentCell::~TextAttachmentCell() = default;

TextAttachmentCell::TextAttachmentCell(core::Ref<Image> image, bool showsIcon)
    : _image(std::move(image)), _showsIcon(showsIcon)
{
}

TextAttachmentCell::TextAttachmentCell(core::Ref<FileWrapper> fileWrapper,
                                       core::Ref<AttachmentImages> images)
    : _showsIcon(true), _fileWrapper(std::move(fileWrapper)), _images(std::move(images))
{
    // Checks the members, as the parameters have been moved from. resolve() uses the wrapper
    // without a test whenever a set is present.
    CORE_ASSERT(_fileWrapper && _images);
}

void TextAttachmentCell::resolve() const
{
    // Without a set there is no file to read, or the answer is already final.
    if (!_images)
        return;
    bool waiting = false;
    if (core::Ref<Image> picture = _images->imageForFileWrapper(_fileWrapper, &waiting)) {
        _image = picture;
        _showsIcon = false;
    } else if (!_image) {
        // Reached with no picture and nothing to show yet; _showsIcon is already true from the
        // constructor.
        _image = _fileWrapper->icon();
    }
    if (!waiting)
        _images = nullptr;
}

core::Ref<Image> TextAttachmentCell::image() const
{
    resolve();
    return _image;
}

bool TextAttachmentCell::showsIcon() const
{
    resolve();
    return _showsIcon;
}

core::Size TextAttachmentCell::cellSize() const
{
    const core::Ref<Image> picture = image();
    return picture ? picture->size() : core::Size();
}

core::Point TextAttachmentCell::cellBaselineOffset() const
{
    // The bottom edge stands on the baseline; a cell reaching 3 points below it would return y =
    // -3.
    return {};
}

void TextAttachmentCell::drawWithFrame(const core::Rect &frame, View *view)
{
    drawInteriorWithFrame(frame, view);
}

void TextAttachmentCell::drawInteriorWithFrame(const core::Rect &frame, View *)
{
    if (const core::Ref<Image> picture = image())
        picture->drawInRectFromRectOperationFraction(frame, core::Rect(),
                                                     CompositingOperation::SourceOver, 1.0);
}

void TextAttachmentCell::highlight(bool flag, const core::Rect &, View *)
{
    _highlighted = flag;
}

bool TextAttachmentCell::wantsToTrackMouse() const
{
    return true;
}

bool TextAttachmentCell::trackMouse(const core::Ref<Event> &, const core::Rect &, View *, bool)
{
    return false;
}

} // namespace ui
