/*
 * Plays a drag by hand: the free functions hand one described drag to the static calls of
 * DraggingDestination, and dropOnto builds on dragOver and dragExit, so a drop is not tried before
 * the drag has entered.
 */
#include "FakeDraggingInfo.h"

#include <platform/ui/pasteboard/DraggingDestination.h>
#include <platform/ui/pasteboard/Pasteboard.h>

namespace ui::testing {

FakeDraggingInfo::FakeDraggingInfo() = default;
FakeDraggingInfo::~FakeDraggingInfo() = default;

core::Ref<ui::Pasteboard> FakeDraggingInfo::draggingPasteboard() const
{
    return pasteboard ? pasteboard : ui::Pasteboard::pasteboardWithName(ui::DragPboard);
}

unsigned dragOver(ui::View *view, FakeDraggingInfo &info)
{
    ui::DraggingDestination::enter(view, &info);
    return ui::DraggingDestination::update(view, &info);
}

unsigned dragMove(ui::View *view, FakeDraggingInfo &info)
{
    return ui::DraggingDestination::update(view, &info);
}

void dragExit(ui::View *view, FakeDraggingInfo &info)
{
    ui::DraggingDestination::exit(view, &info);
}

bool dropOnto(ui::View *view, FakeDraggingInfo &info)
{
    // A refused drag still has to leave the view, so this exit pairs with the enter that dragOver
    // made.
    if (dragOver(view, info) == ui::DragOperationNone) {
        dragExit(view, info);
        return false;
    }
    return ui::DraggingDestination::drop(view, &info);
}

} // namespace ui::testing
