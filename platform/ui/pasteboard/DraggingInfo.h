#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <climits>

namespace core {
class Object;
}

namespace ui {

class Pasteboard;

// Drag operations, the platform's values: masks of what a source allows and what a
// destination answers.
inline constexpr unsigned DragOperationNone = 0;
inline constexpr unsigned DragOperationCopy = 1;
inline constexpr unsigned DragOperationLink = 2;
inline constexpr unsigned DragOperationGeneric = 4;
inline constexpr unsigned DragOperationPrivate = 8;
inline constexpr unsigned DragOperationMove = 16;
inline constexpr unsigned DragOperationDelete = 32;
inline constexpr unsigned DragOperationEvery = UINT_MAX;

// What a destination learns of the drag over it, valid during the call it is given to.
class UI_EXPORT DraggingInfo
{
public:
    virtual ~DraggingInfo();
    [[nodiscard]] virtual core::Ref<Pasteboard> draggingPasteboard() const = 0;
    // In the base coordinates of the destination's window.
    [[nodiscard]] virtual core::Point draggingLocation() const = 0;
    // The object that started the drag when it is of this process; nullptr otherwise.
    [[nodiscard]] virtual core::Object *draggingSource() const = 0;
    [[nodiscard]] virtual unsigned draggingSourceOperationMask() const = 0;
    // Equal for every call of one drag.
    [[nodiscard]] virtual long draggingSequenceNumber() const = 0;
};

} // namespace ui
