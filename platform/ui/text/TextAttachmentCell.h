#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

namespace ui {

class AttachmentImages;
class Event;
class FileWrapper;
class Image;
class TextAttachment;
class View;

// What shows an attachment in the text and takes clicks on it. The default cell shows an
// image (the attachment's picture or its file's icon) at the image's size, standing on the
// baseline; a cell of a file reads the file's picture through its set of pictures only when
// its size, image or drawing is first asked for, and shows the icon until then. Subclasses give
// their own size and baseline offset: the offset's y is the negated depth of the cell's bottom edge
// below the baseline. Frames are in the coordinates of the view that shows the text (flipped);
// drawing goes into the current graphics context.
class UI_EXPORT TextAttachmentCell : public core::Object
{
    CORE_OBJECT(TextAttachmentCell)
public:
    TextAttachmentCell();
    // A cell showing the image (nil: nothing, of zero size).
    explicit TextAttachmentCell(core::Ref<Image> image, bool showsIcon = false);
    // A cell showing the picture of the file, from the set (neither may be nil).
    TextAttachmentCell(core::Ref<FileWrapper> fileWrapper, core::Ref<AttachmentImages> images);
    ~TextAttachmentCell() override;

    [[nodiscard]] virtual core::Size cellSize() const;
    [[nodiscard]] virtual core::Point cellBaselineOffset() const;
    virtual void drawWithFrame(const core::Rect &frame, View *view);
    virtual void drawInteriorWithFrame(const core::Rect &frame, View *view);
    virtual void highlight(bool flag, const core::Rect &frame, View *view);
    [[nodiscard]] virtual bool wantsToTrackMouse() const;
    // The default tracks nothing and answers NO: the text view then tells its delegate of
    // the click.
    virtual bool trackMouse(const core::Ref<Event> &event, const core::Rect &frame, View *view,
                            bool untilMouseUp);

    [[nodiscard]] TextAttachment *attachment() const { return _attachment; }
    void setAttachment(TextAttachment *attachment) { _attachment = attachment; }
    [[nodiscard]] core::Ref<Image> image() const;
    // YES when the image is the icon of the attachment's file rather than its contents.
    [[nodiscard]] bool showsIcon() const;
    [[nodiscard]] bool isHighlighted() const { return _highlighted; }

private:
    TextAttachment *_attachment = nullptr; // not owned: the attachment owns its cell and sets this
    // Asks the set for the file's picture until it has answered for good.
    void resolve() const;

    mutable core::Ref<Image> _image;
    mutable bool _showsIcon = false;
    core::Ref<FileWrapper> _fileWrapper;
    mutable core::Ref<AttachmentImages> _images; // nil once the picture is known
    bool _highlighted = false;
};

} // namespace ui
