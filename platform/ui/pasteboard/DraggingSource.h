#pragma once

#include <platform/ui/UIExport.h>

namespace ui {

// An object that starts drags says what they allow: `isLocal` when the drop lands in this
// process. A source that is no DraggingSource allows every operation.
class UI_EXPORT DraggingSource
{
public:
    virtual ~DraggingSource();
    [[nodiscard]] virtual unsigned draggingSourceOperationMaskForLocal(bool isLocal) = 0;
};

} // namespace ui
