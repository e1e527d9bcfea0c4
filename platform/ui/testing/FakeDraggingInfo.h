#pragma once

#include <platform/ui/pasteboard/DraggingInfo.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

namespace ui {
class Pasteboard;
class View;
} // namespace ui

// Drags for tests: Qt's drag loop returns at once on the offscreen platform, so tests drive
// a destination's calls themselves, in the platform's order, with a drag they describe.
namespace ui::testing {

// A drag as a destination sees it: the drag pasteboard unless another is given, a
// location in window base coordinates, a source (not retained) and the mask it allows
// (every operation by default).
class FakeDraggingInfo final : public ui::DraggingInfo
{
public:
    FakeDraggingInfo();
    ~FakeDraggingInfo() override;

    [[nodiscard]] core::Ref<ui::Pasteboard> draggingPasteboard() const override;
    [[nodiscard]] core::Point draggingLocation() const override { return location; }
    [[nodiscard]] core::Object *draggingSource() const override { return source; }
    [[nodiscard]] unsigned draggingSourceOperationMask() const override { return mask; }
    [[nodiscard]] long draggingSequenceNumber() const override { return sequence; }

    core::Ref<ui::Pasteboard> pasteboard;
    core::Point location;
    core::Object *source = nullptr; // not owned
    unsigned mask = ui::DragOperationEvery;
    long sequence = 1;
};

// Brings the drag over the view (draggingEntered:, then draggingUpdated:); answers the
// operation, masked by what the source allows.
unsigned dragOver(ui::View *view, FakeDraggingInfo &info);
// Moves it on over the same view: draggingUpdated: again.
unsigned dragMove(ui::View *view, FakeDraggingInfo &info);
// Takes it away: draggingExited:.
void dragExit(ui::View *view, FakeDraggingInfo &info);
// The whole drop: entered and updated, then prepareForDragOperation:,
// performDragOperation: and concludeDragOperation: when an operation was answered (exited
// otherwise); whether the drop was performed.
bool dropOnto(ui::View *view, FakeDraggingInfo &info);

} // namespace ui::testing
