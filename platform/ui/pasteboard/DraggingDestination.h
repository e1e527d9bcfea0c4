#pragma once

#include <platform/ui/UIExport.h>

namespace ui {

class DraggingInfo;
class View;

// Runs a view's destination calls in the platform's order: the layer's handling of Qt's
// drag events and the test harness both drive drags through here. A drag whose pasteboard
// offers none of the view's registered types reaches none of its calls.
class UI_EXPORT DraggingDestination
{
public:
    // draggingEntered: (after updating the drag's record); the operation answered, masked
    // by what the source allows.
    static unsigned enter(View *view, DraggingInfo *info);
    // draggingUpdated:, masked as above.
    static unsigned update(View *view, DraggingInfo *info);
    static void exit(View *view, DraggingInfo *info);
    // prepareForDragOperation:, performDragOperation: when it said YES, then
    // concludeDragOperation: when that said YES; whether the drop was performed.
    static bool drop(View *view, DraggingInfo *info);
    [[nodiscard]] static bool accepts(const View *view, DraggingInfo *info);
};

} // namespace ui
