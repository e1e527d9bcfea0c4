#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

namespace core {
class Notification;
class String;
} // namespace core

namespace ui {

class Event;
class TextAttachmentCell;
class TextView;

// What a text view tells and asks its delegate; every call is optional and the
// defaults answer as a view without a delegate behaves. The notifications'
// object is the view.
class UI_EXPORT TextViewDelegate
{
public:
    virtual ~TextViewDelegate();

    // Asked before every change the view makes: a nil string means an attribute
    // change, and the location may be NotFound. NO leaves the text as it is.
    virtual bool
    textViewShouldChangeTextInRangeReplacementString(TextView *textView, core::Range range,
                                                     const core::Ref<core::String> &string);
    virtual void textDidBeginEditing(const core::Ref<core::Notification> &notification);
    virtual void textDidChange(const core::Ref<core::Notification> &notification);
    virtual void textDidEndEditing(const core::Ref<core::Notification> &notification);
    virtual void textViewDidChangeSelection(const core::Ref<core::Notification> &notification);

    // A press on an attachment's cell: one click, a double click, and a drag of
    // the cell once the mouse moved the drag distance. The rectangle is the
    // cell's frame in the view's coordinates.
    virtual void textViewClickedOnCellInRect(TextView *textView, TextAttachmentCell *cell,
                                             core::Rect cellFrame);
    virtual void textViewDoubleClickedOnCellInRect(TextView *textView, TextAttachmentCell *cell,
                                                   core::Rect cellFrame);
    virtual void textViewDraggedCellInRectEvent(TextView *textView, TextAttachmentCell *cell,
                                                core::Rect cellFrame,
                                                const core::Ref<Event> &event);
};

} // namespace ui
