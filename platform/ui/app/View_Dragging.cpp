// Drag and drop on views: registration, the destination calls driven from Qt's drag
// events, and drags started by a view.
#include "View.h"

#include "Event.h"
#include "Guard_p.h"
#include "View_p.h"

#include <platform/ui/pasteboard/DraggingDestination.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/DraggingSource.h>
#include <platform/ui/pasteboard/Dragging_p.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/pasteboard/Pasteboard_p.h>

#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/ImageContext.h>

#include <platform/core/runtime/Exception.h>

#include <QAbstractScrollArea>
#include <QDrag>
#include <QDropEvent>
#include <QPixmap>

#include <cmath>

namespace ui {

DraggingInfo::~DraggingInfo() = default;
DraggingSource::~DraggingSource() = default;

namespace {

// Qt's actions for the platform's operations and back. Generic is the platform's plain
// drag, a move; private operations stay in the process and travel as copies.
Qt::DropActions qtActions(unsigned mask)
{
    // Several bits may be set and each group adds its action: Copy with Generic gives CopyAction
    // and MoveAction together, and a mask of none gives an empty set.
    Qt::DropActions actions;
    if (mask & (DragOperationCopy | DragOperationPrivate))
        actions |= Qt::CopyAction;
    if (mask & (DragOperationMove | DragOperationGeneric))
        actions |= Qt::MoveAction;
    if (mask & DragOperationLink)
        actions |= Qt::LinkAction;
    return actions;
}

// Picks a single action, tried in the order copy, move, link: an operation with both the Copy and
// Move bits gives CopyAction. With none of the tested bits set it is IgnoreAction, which routeDrag
// does not pass on to Qt.
Qt::DropAction qtAction(unsigned operation)
{
    if (operation & (DragOperationCopy | DragOperationPrivate))
        return Qt::CopyAction;
    if (operation & (DragOperationMove | DragOperationGeneric))
        return Qt::MoveAction;
    if (operation & DragOperationLink)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// A move becomes both Move and Generic, so a view that answers either keeps it when
// DraggingDestination masks the answer. Private is not offered, as Qt's actions cannot tell it
// from a copy.
unsigned operationsOf(Qt::DropActions actions)
{
    unsigned mask = DragOperationNone;
    if (actions & Qt::CopyAction)
        mask |= DragOperationCopy;
    if (actions & Qt::MoveAction)
        mask |= DragOperationMove | DragOperationGeneric;
    if (actions & Qt::LinkAction)
        mask |= DragOperationLink;
    return mask;
}

// The drag this process started, while it runs.
struct OutgoingDrag
{
    core::Ref<core::Object> source;
    // What the source allows inside this process; routeDrag hands it to the destination in place
    // of a mask worked out from Qt's actions.
    unsigned localMask = DragOperationEvery;
    const QMimeData *mime = nullptr; // not owned: the QDrag's
};

// The reference lets a starting drag put its record here and put the former one back when it ends;
// nullptr while none runs.
OutgoingDrag *&outgoingDrag()
{
    static OutgoingDrag *drag = nullptr;
    return drag;
}

// What a destination learns of a Qt drag.
class QtDraggingInfo final : public DraggingInfo
{
public:
    core::Ref<Pasteboard> draggingPasteboard() const override
    {
        return Pasteboard::pasteboardWithName(DragPboard);
    }
    core::Point draggingLocation() const override { return location; }
    core::Object *draggingSource() const override { return source.get(); }
    unsigned draggingSourceOperationMask() const override { return mask; }
    long draggingSequenceNumber() const override { return sequence; }

    // In the window's base coordinates, not the view's.
    core::Point location;
    core::Ref<core::Object> source;
    unsigned mask = DragOperationNone;
    // Goes up by one when a drag enters and when it is found over another view.
    long sequence = 0;
};

// The drag of Qt's events over one view.
struct IncomingDrag
{
    // Held by a Ref so that the view can still be told of the leave after its superview let go of
    // it.
    core::Ref<View> view;
    QtDraggingInfo info;
};

IncomingDrag &incomingDrag()
{
    static IncomingDrag drag;
    return drag;
}

// Climbs from the nearest view around the widget to the first one with registered types, so a drag
// over an unregistered subview goes to the registered view around it.
View *registeredViewFor(QWidget *widget)
{
    for (View *view = View::viewContainingWidget(widget); view; view = view->superview())
        if (!view->impl().draggedTypes.isEmpty())
            return view;
    return nullptr;
}

void setAcceptDrops(QWidget *widget, bool flag)
{
    if (!widget)
        return;
    widget->setAcceptDrops(flag);
    // A scroll area's events come through its viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        area->viewport()->setAcceptDrops(flag);
}

} // namespace

// Registration and the destination calls' defaults.

void View::registerForDraggedTypes(const QStringList &types)
{
    // Types add to those of earlier calls, and a repeated one is kept once.
    for (const QString &type : types)
        if (!d->draggedTypes.contains(type))
            d->draggedTypes.append(type);
    setAcceptDrops(d->widget, !d->draggedTypes.isEmpty());
}

void View::unregisterDraggedTypes()
{
    d->draggedTypes.clear();
    setAcceptDrops(d->widget, false);
}

QStringList View::registeredDraggedTypes() const
{
    return d->draggedTypes;
}

unsigned View::draggingEntered(DraggingInfo *)
{
    return DragOperationNone;
}

unsigned View::draggingUpdated(DraggingInfo *)
{
    return d->enteredOperation;
}

void View::draggingExited(DraggingInfo *) {}

bool View::prepareForDragOperation(DraggingInfo *)
{
    return true;
}

bool View::performDragOperation(DraggingInfo *)
{
    return false;
}

void View::concludeDragOperation(DraggingInfo *) {}

// The platform's order of calls.

bool DraggingDestination::accepts(const View *view, DraggingInfo *info)
{
    const core::Ref<Pasteboard> board = info->draggingPasteboard();
    return board && !board->availableTypeFromArray(view->impl().draggedTypes).isEmpty();
}

unsigned DraggingDestination::enter(View *view, DraggingInfo *info)
{
    if (!accepts(view, info))
        return DragOperationNone;
    // The override may take the view out of its superview; this Ref keeps it alive for the write
    // after the call.
    core::Ref<View> keep(view);
    // Cleared first, so an override that asks draggingUpdated's default does not get an earlier
    // drag's answer.
    view->impl().enteredOperation = DragOperationNone;
    const unsigned operation = view->draggingEntered(info);
    view->impl().enteredOperation = operation;
    // The view may answer more than the source allows: Copy and Move against a mask of Copy leaves
    // Copy. The stored answer stays unmasked, as update masks it again.
    return operation & info->draggingSourceOperationMask();
}

unsigned DraggingDestination::update(View *view, DraggingInfo *info)
{
    if (!accepts(view, info))
        return DragOperationNone;
    core::Ref<View> keep(view);
    return view->draggingUpdated(info) & info->draggingSourceOperationMask();
}

void DraggingDestination::exit(View *view, DraggingInfo *info)
{
    // A view whose types did not match got no entered call, so it gets no exited call either.
    if (!accepts(view, info))
        return;
    core::Ref<View> keep(view);
    view->draggingExited(info);
    view->impl().enteredOperation = DragOperationNone;
}

bool DraggingDestination::drop(View *view, DraggingInfo *info)
{
    if (!accepts(view, info))
        return false;
    core::Ref<View> keep(view);
    view->impl().enteredOperation = DragOperationNone;
    // A NO from prepare keeps perform from being called, and conclude follows only a perform that
    // took the data.
    if (!view->prepareForDragOperation(info) || !view->performDragOperation(info))
        return false;
    view->concludeDragOperation(info);
    return true;
}

// Qt's drag events.

namespace detail {

std::optional<bool> routeDrag(QWidget *receiver, QEvent *event)
{
    // No value in the answer means that no registered view surrounds the receiver; true means the
    // event was dealt with here, accepted or not.
    View *view = registeredViewFor(receiver);
    if (!view)
        return std::nullopt;
    IncomingDrag &drag = incomingDrag();
    // Handled before the cast below, since a leave event is no QDropEvent and has neither data nor
    // position. The exit goes to the view remembered from the earlier events.
    if (event->type() == QEvent::DragLeave) {
        if (drag.view)
            guarded([&] { DraggingDestination::exit(drag.view.get(), &drag.info); });
        drag.view = nullptr;
        drag.info.source = nullptr;
        event->accept();
        return true;
    }
    auto *dropEvent = static_cast<QDropEvent *>(event);
    QtDraggingInfo &info = drag.info;
    guarded([&] {
        core::Ref<Pasteboard> board = info.draggingPasteboard();
        // The board must hold this event's data before accepts looks for a registered type on it.
        board->impl().takeIncomingDrag(dropEvent->mimeData());
        if (event->type() == QEvent::DragEnter || drag.view.get() != view) {
            drag.view = view;
            ++info.sequence;
            const OutgoingDrag *ours = outgoingDrag();
            // A drag of our own is known by the address of its data, and then its source and mask
            // are at hand. For a foreign drag the source is nil and the mask comes from Qt's
            // actions.
            const bool local = ours && ours->mime == dropEvent->mimeData();
            info.source = local ? ours->source : nullptr;
            info.mask = local ? ours->localMask : operationsOf(dropEvent->possibleActions());
        }
        // The receiver can be a child widget or a viewport, so the point goes first to the view's
        // widget, then to the view's own coordinates, then to the window's.
        const QPointF inView = receiver->mapTo(view->widget(), dropEvent->position());
        info.location = view->convertPointToView(view->impl().fromWidget(inView), nullptr);
    });
    bool accepted = false;
    unsigned operation = DragOperationNone;
    guarded([&] {
        switch (event->type()) {
        case QEvent::DragEnter:
            // Accepted on the types alone, even when the view answers no operation: Qt sends no
            // moves after a refused enter, and the view may answer otherwise further on.
            accepted = DraggingDestination::accepts(view, &info);
            DraggingDestination::enter(view, &info);
            operation = DraggingDestination::update(view, &info);
            break;
        case QEvent::DragMove:
            operation = DraggingDestination::update(view, &info);
            accepted = operation != DragOperationNone;
            break;
        case QEvent::Drop:
            accepted = DraggingDestination::drop(view, &info);
            operation = info.mask;
            // Qt sends no leave after a drop, so the view is let go here.
            drag.view = nullptr;
            break;
        default:
            break;
        }
    });
    if (accepted) {
        const Qt::DropAction action = qtAction(operation);
        if (action != Qt::IgnoreAction && (dropEvent->possibleActions() & action))
            dropEvent->setDropAction(action);
        dropEvent->accept();
    } else {
        dropEvent->ignore();
    }
    // Released only now, because the calls of the drop may ask for the source.
    if (event->type() == QEvent::Drop)
        info.source = nullptr;
    return true;
}

} // namespace detail

// Drags from a view.

void View::dragImageAtOffsetEventPasteboardSourceSlideBack(const core::Ref<Image> &image,
                                                           core::Point at, core::Size,
                                                           const core::Ref<Event> &event,
                                                           const core::Ref<Pasteboard> &pasteboard,
                                                           core::Object *source, bool)
{
    CORE_ASSERT(pasteboard);
    if (!d->widget)
        return;
    auto *drag = new QDrag(d->widget);
    drag->setMimeData(pasteboard->impl().mimeDataForDrag());
    if (image && image->isValid()) {
        const core::Size size = image->size();
        ImageContext context(size, false);
        image->compositeToPointOperation({0, 0});
        drag->setPixmap(QPixmap::fromImage(context.takeImage()));
        // The pointer's place in the image, measured from its top-left corner.
        const core::Point mouse =
            event ? convertPointFromView(event->locationInWindow(), nullptr) : at;
        // The hot spot counts down from the image's top edge. Unflipped, at.y 10 and height 32 put
        // the top at 42, so a mouse at y 30 gives 12. Flipped, at.y 42 puts the top at 10, and a
        // mouse at y 22 gives 12 again.
        const double top = isFlipped() ? at.y - size.height : at.y + size.height;
        const double dy = isFlipped() ? mouse.y - top : top - mouse.y;
        drag->setHotSpot(QPoint(int(std::lround(mouse.x - at.x)), int(std::lround(dy))));
    }
    auto *dragSource = dynamic_cast<DraggingSource *>(source);
    const unsigned localMask =
        dragSource ? dragSource->draggingSourceOperationMaskForLocal(true) : DragOperationEvery;
    const unsigned remoteMask =
        dragSource ? dragSource->draggingSourceOperationMaskForLocal(false) : DragOperationEvery;
    OutgoingDrag outgoing{core::Ref<core::Object>(source), localMask, drag->mimeData()};
    // exec below runs an event loop in which routeDrag reads this record, so it must be in place
    // first.
    OutgoingDrag *previous = std::exchange(outgoingDrag(), &outgoing);
    // Puts the former record back on the way out, also after an exception, so the pointer does not
    // outlive the record on this stack.
    struct Restore
    {
        OutgoingDrag *previous;
        ~Restore() { outgoingDrag() = previous; }
    } restore{previous};
    // Qt takes one set for targets here and elsewhere, so it gets both masks joined; routeDrag
    // holds the views of this process to localMask.
    const Qt::DropActions actions = qtActions(localMask | remoteMask);
    drag->exec(actions, qtAction(localMask));
    drag->deleteLater();
}

} // namespace ui
