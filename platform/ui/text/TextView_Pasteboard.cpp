// The clipboard, drops of text, and dragging the selection out.

#include "TextView.h"

#include "LayoutManager.h"
#include "RTF.h"
#include "TextContainer.h"
#include "TextStorage.h"
#include "TextView_p.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

namespace ui {

QStringList TextView::writablePasteboardTypes() const
{
    return {StringPboardType, RTFPboardType};
}

// A view without rich text does not list RTF, which makes readFrom take the plain string even when
// the pasteboard offers both.
QStringList TextView::readablePasteboardTypes() const
{
    if (t->richText)
        return {RTFPboardType, StringPboardType};
    return {StringPboardType};
}

// Answers false for an empty selection before touching the pasteboard, so its contents survive;
// cut and dragSelection stop on that answer.
bool TextView::Impl::writeSelectionTo(const core::Ref<Pasteboard> &pasteboard)
{
    if (selection.length == 0)
        return false;
    auto selected = storage->attributedSubstringFromRange(selection);
    // The types are declared before the data is set, as declaring begins new contents for the
    // pasteboard.
    pasteboard->declareTypesOwner(self->writablePasteboardTypes(), nullptr);
    pasteboard->setStringForType(selected->string(), StringPboardType);
    if (auto rtf = RTFFromRangeDocumentAttributes(*storage, selection))
        pasteboard->setDataForType(rtf, RTFPboardType);
    return true;
}

// Prefers RTF with its own attributes, then the plain string with the view's typing attributes.
// Null means nothing was readable, and paste then leaves the text unchanged.
core::Ref<core::AttributedString> TextView::Impl::readFrom(const core::Ref<Pasteboard> &pasteboard)
{
    if (pasteboard->availableTypeFromArray(self->readablePasteboardTypes()) == RTFPboardType) {
        // Through the model's reader, with its limits; what it cannot read falls back to
        // the plain string.
        if (auto data = pasteboard->dataForType(RTFPboardType))
            if (auto read = initWithRTFDocumentAttributes(data))
                return read;
    }
    if (auto string = pasteboard->stringForType(StringPboardType))
        return core::AttributedString::with(string->string(), self->typingAttributes());
    return nullptr;
}

void TextView::copy_(const core::Id &)
{
    t->writeSelectionTo(Pasteboard::generalPasteboard());
}

// Deletes the selection only after it has been written, so text that was not copied is not lost.
void TextView::cut(const core::Id &)
{
    if (t->writeSelectionTo(Pasteboard::generalPasteboard()))
        t->replaceWithString(t->selection, {});
}

void TextView::paste(const core::Id &)
{
    // Replaces the selection, or inserts when its length is 0. The last argument marks the change
    // as not typed.
    if (auto text = t->readFrom(Pasteboard::generalPasteboard()))
        t->replace(t->selection, text, false);
}

// Drops: plain text, at the drop point, through the edit path; the rest is refused.

unsigned TextView::draggingEntered(DraggingInfo *sender)
{
    return draggingUpdated(sender);
}

// Offers copy or nothing: the mask keeps just the copy bit, so a source that allows only moving is
// refused.
unsigned TextView::draggingUpdated(DraggingInfo *sender)
{
    if (!t->editable || !sender->draggingPasteboard() ||
        sender->draggingPasteboard()->availableTypeFromArray({StringPboardType}).isEmpty())
        return DragOperationNone;
    return sender->draggingSourceOperationMask() & DragOperationCopy;
}

bool TextView::performDragOperation(DraggingInfo *sender)
{
    // Runs the same test as during the drag, so a drop is held to the conditions that were shown
    // while hovering.
    if (draggingUpdated(sender) == DragOperationNone)
        return false;
    auto string = sender->draggingPasteboard()->stringForType(StringPboardType);
    if (!string)
        return false;
    // The drop location is in window coordinates and has to be converted to the view's before the
    // text position is looked up.
    const qsizetype at =
        insertionIndexForPoint(convertPointFromView(sender->draggingLocation(), nullptr));
    const QString text = string->string();
    if (!t->replace({at, 0}, core::AttributedString::with(text, typingAttributes()), false))
        return false;
    // Selects what was dropped: three characters dropped at 4 give {4, 3}. The length counts
    // UTF-16 units, as QString does.
    t->select({at, text.size()});
    return true;
}

// Dragging the selection out: plain text and RTF on the drag pasteboard.
void TextView::Impl::dragSelection(const core::Ref<Event> &event)
{
    // The drag has its own pasteboard, so dragging does not overwrite what the user copied.
    auto pasteboard = Pasteboard::pasteboardWithName(DragPboard);
    if (!writeSelectionTo(pasteboard))
        return;
    const core::Rect r = self->rectForCharacterRange(selection);
    // No image is supplied; the drag is placed at the left edge and maximum y of the selection's
    // rect.
    self->dragImageAtOffsetEventPasteboardSourceSlideBack(nullptr, {r.minX(), r.maxY()}, {0, 0},
                                                          event, pasteboard, nullptr, true);
}

} // namespace ui
