#pragma once

#include <interfacekit/PaneloreExport.h>

#include <QStringList>

namespace ui {
class Pasteboard;
}

namespace panelore {

class FBContainerView;

// What a container view asks before items are dragged out of it.
class PANELORE_EXPORT FBContainerViewDragHandlerProtocol
{
public:
    FBContainerViewDragHandlerProtocol() = default;
    FBContainerViewDragHandlerProtocol(const FBContainerViewDragHandlerProtocol &) = default;
    FBContainerViewDragHandlerProtocol &
    operator=(const FBContainerViewDragHandlerProtocol &) = default;
    virtual ~FBContainerViewDragHandlerProtocol();

    // NO refuses the drag.
    [[nodiscard]] virtual bool beginDragOperationInContainerView(FBContainerView *view) = 0;
    // Puts data of the declared types on the drag pasteboard at once; the types it leaves
    // without data are asked of the view's delegate when they are read.
    virtual void pasteboardProvideDataForTypes(ui::Pasteboard *pasteboard,
                                               const QStringList &types) = 0;
};

} // namespace panelore
