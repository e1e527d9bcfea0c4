#include "TextAttachmentCell.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/app/View.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Class.h>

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

core::Size TextAttachmentCell::cellSize() const
{
    return _image ? _image->size() : core::Size();
}

core::Point TextAttachmentCell::cellBaselineOffset() const
{
    return {};
}

void TextAttachmentCell::drawWithFrame(const core::Rect &frame, View *view)
{
    drawInteriorWithFrame(frame, view);
}

void TextAttachmentCell::drawInteriorWithFrame(const core::Rect &frame, View *)
{
    if (_image)
        _image->drawInRectFromRectOperationFraction(frame, core::Rect(),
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
