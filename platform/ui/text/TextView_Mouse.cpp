// The mouse: placing the insertion point, selecting by dragging, words and
// paragraphs, and presses on attachment cells.

#include "TextView.h"

#include "LayoutManager.h"
#include "TextAttachment.h"
#include "TextAttachmentCell.h"
#include "TextContainer.h"
#include "TextStorage.h"
#include "TextViewDelegate.h"
#include "TextView_p.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace ui {

// The frame of the attachment cell at an index, or an empty rect when there is none. An empty
// result is how mouseDown tells ordinary text from a cell.
core::Rect TextView::cellFrameAtIndex(qsizetype index) const
{
    // The range test comes first because at() needs a valid index. U+FFFC is the object
    // replacement character that stands in the text for an attachment, so other characters skip
    // the attribute lookup.
    if (index < 0 || index >= t->length() || t->text().at(index) != QChar(0xFFFC))
        return {};
    auto attachment =
        core::cast<TextAttachment>(t->storage->attributeAtIndex(AttachmentAttributeName, index));
    if (!attachment || !attachment->attachmentCell())
        return {};
    return rectForCharacterRange({index, 1});
}

namespace {

// The selection a press and its drags make, at the press's granularity.
core::Range selectionBetween(const TextView::Impl &t, qsizetype a, qsizetype b, int clicks)
{
    // Both ends grow to whole paragraphs and the result is their union, so the direction of the
    // drag does not matter. With paragraphs {0, 6} and {6, 4}, the selection is {0, 10}.
    if (clicks >= 3) {
        const core::Range pa = t.paragraphAt(a), pb = t.paragraphAt(b);
        const qsizetype from = std::min(pa.location, pb.location);
        return {from, std::max(pa.location + pa.length, pb.location + pb.length) - from};
    }
    // The same union with words: a press in {4, 5} dragged back into {0, 3} gives {0, 9}, so the
    // word first pressed stays selected.
    if (clicks == 2) {
        const core::Range wa = t.wordAt(a), wb = t.wordAt(b);
        const qsizetype from = std::min(wa.location, wb.location);
        return {from, std::max(wa.location + wa.length, wb.location + wb.length) - from};
    }
    // Single clicks select exactly between the two positions: 8 and 3 give {3, 5}, and equal
    // positions give an insertion point of length 0.
    return {std::min(a, b), std::abs(b - a)};
}

} // namespace

// Tries three readings of a press in turn: on an attachment cell, inside the existing selection,
// then plain selecting. The first two return early, so that a cell press leaves the selection
// alone and a press on selected text does not collapse it before a drag can begin.
void TextView::mouseDown(const core::Ref<Event> &event)
{
    if (!t->selectable || !t->layoutManager)
        return;
    unmarkText();
    // Holds the view through the delegate calls below; the tracking handlers capture it too, since
    // they use `this` after the press.
    core::Ref<TextView> keep(this);
    const core::Point at = convertPointFromView(event->locationInWindow(), nullptr);
    const int clicks = std::max(1, event->clickCount());
    Window *window = this->window();

    // A press on an attachment's cell belongs to the delegate.
    const qsizetype hit = characterIndexForPoint(at);
    if (hit >= 0) {
        const core::Rect cellFrame = cellFrameAtIndex(hit);
        // The hit character can be the nearest one rather than one under the pointer, so the point
        // must also lie within the cell's frame.
        if (!cellFrame.isEmpty() && cellFrame.containsPoint(at)) {
            auto attachment = core::cast<TextAttachment>(
                t->storage->attributeAtIndex(AttachmentAttributeName, hit));
            core::Ref<TextAttachmentCell> cell = attachment->attachmentCell();
            if (t->delegate) {
                if (clicks >= 2)
                    t->delegate->textViewDoubleClickedOnCellInRect(this, cell.get(), cellFrame);
                else
                    t->delegate->textViewClickedOnCellInRect(this, cell.get(), cellFrame);
            }
            if (window && clicks == 1) {
                const double distance = QGuiApplication::styleHints()->startDragDistance();
                const core::Point start = event->locationInWindow();
                // Shared state on the heap: the handler can set it although its captures are
                // const, and copies of the handler see the same flag.
                auto dragged = std::make_shared<bool>(false);
                window->trackMouseEvents([this, keep, cell, cellFrame, start, distance,
                                          dragged](const core::Ref<Event> &e) {
                    // The delegate hears of one drag per press; once the flag is set, later
                    // movement is ignored.
                    if (e->type() != EventType::LeftMouseDragged || *dragged)
                        return;
                    const core::Point p = e->locationInWindow();
                    // Small movements still count as a click. With a distance of 10, a move by (3,
                    // 4) is 5 long and does nothing, while (6, 8) starts the drag.
                    if (std::hypot(p.x - start.x, p.y - start.y) < distance)
                        return;
                    *dragged = true;
                    if (t->delegate)
                        t->delegate->textViewDraggedCellInRectEvent(this, cell.get(), cellFrame, e);
                });
            }
            return;
        }
    }

    const qsizetype index = insertionIndexForPoint(at);
    const bool extend = (event->modifierFlags() & ShiftKeyMask) != 0;
    // A press inside the selection may start dragging it out; a release without a drag
    // places the insertion point.
    const qsizetype under = characterIndexForPoint(at);
    // Shift presses and multiple clicks are excluded because they change the selection instead of
    // dragging it.
    if (window && clicks == 1 && !extend && t->selection.length > 0 && under >= 0 &&
        t->selection.containsLocation(under)) {
        const double distance = QGuiApplication::styleHints()->startDragDistance();
        const core::Point start = event->locationInWindow();
        auto dragged = std::make_shared<bool>(false);
        window->trackMouseEvents(
            [this, keep, start, distance, index, dragged](const core::Ref<Event> &e) {
                // After a drag has begun, the release must not reach the branch below, which would
                // replace the selection with an insertion point.
                if (*dragged)
                    return;
                if (e->type() == EventType::LeftMouseUp) {
                    // Uses the index found at the press, not at the release, so a slight slip of
                    // the pointer does not move the insertion point.
                    t->select({index, 0});
                    return;
                }
                const core::Point p = e->locationInWindow();
                if (std::hypot(p.x - start.x, p.y - start.y) >= distance) {
                    *dragged = true;
                    t->dragSelection(e);
                }
            });
        return;
    }
    qsizetype anchor = index;
    if (extend)
        anchor = t->anchor;
    // Without Shift, anchor and index are equal, so one click gives an empty range, two a word and
    // three a paragraph.
    t->select(selectionBetween(*t, anchor, index, clicks));
    // Set after select(), so the fixed end holds whatever select() does to the anchor.
    if (extend)
        t->anchor = anchor;
    scrollRangeToVisible({index, 0});
    if (!window)
        return;
    const qsizetype fixed = anchor;
    window->trackMouseEvents([this, keep, fixed, clicks](const core::Ref<Event> &e) {
        const core::Point p = convertPointFromView(e->locationInWindow(), nullptr);
        const qsizetype to = insertionIndexForPoint(p);
        // Recomputed from the fixed end on every event, so the selection can shrink again or cross
        // over to the other side of the anchor.
        t->select(selectionBetween(*t, fixed, to, clicks));
        t->anchor = fixed;
        // Dragging past the visible part scrolls it along.
        if (e->type() == EventType::LeftMouseDragged)
            scrollRangeToVisible({to, 0});
    });
}

} // namespace ui
