#pragma once

#include <interfacekit/PaneloreExport.h>

namespace ui {
class DraggingInfo;
}

namespace panelore {

class FBContainerView;

// What takes the data dropped onto a container view.
class PANELORE_EXPORT FBContainerViewDropHandlerProtocol
{
public:
    FBContainerViewDropHandlerProtocol() = default;
    FBContainerViewDropHandlerProtocol(const FBContainerViewDropHandlerProtocol &) = default;
    FBContainerViewDropHandlerProtocol &
    operator=(const FBContainerViewDropHandlerProtocol &) = default;
    virtual ~FBContainerViewDropHandlerProtocol();

    // The drop was accepted: take its data (the view reloads afterwards).
    virtual void concludeDragOperationContainerView(ui::DraggingInfo *info,
                                                    FBContainerView *view) = 0;
};

} // namespace panelore
