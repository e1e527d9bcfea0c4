#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/ui/lists/TableView.h>
#include <platform/ui/pasteboard/DraggingSource.h>
#include <platform/ui/pasteboard/PasteboardOwner.h>

#include <QStringList>

namespace ui {
class Image;
}

namespace panelore {

class FBTableViewDelegateQuestions;
class FBTableViewDragHandlerProtocol;
class FBTableViewDropHandlerProtocol;

// A table whose mouse selects rows as the container view selects icons (a plain click on
// one of several selected rows keeps them for a drag and selects it alone on release),
// drags the selected rows with an image, takes drops through a drop handler and deletes
// through its delegate after an optional question. The delegate's further questions are
// those of FBTableViewDelegateQuestions.
class PANELORE_EXPORT FBTableView : public ui::TableView,
                                    public ui::PasteboardOwner,
                                    public ui::DraggingSource
{
    CORE_OBJECT(FBTableView)
public:
    FBTableView();
    explicit FBTableView(const core::Rect &frame);
    ~FBTableView() override;

    // An index beyond the columns is ignored.
    void setDataCellForColumnAtIndex(const core::Ref<ui::Cell> &cell, long index);
    // Not retained: their owners clear them.
    void setDragHandler(FBTableViewDragHandlerProtocol *handler) { _dragHandler = handler; }
    [[nodiscard]] FBTableViewDragHandlerProtocol *dragHandler() const { return _dragHandler; }
    // A handler registers the table for the accepted types; nil unregisters every type.
    void setDropHandler(FBTableViewDropHandlerProtocol *handler);
    [[nodiscard]] FBTableViewDropHandlerProtocol *dropHandler() const { return _dropHandler; }
    void setAllowsDeletion(bool flag) { _allowsDeletion = flag; }
    [[nodiscard]] bool allowsDeletion() const { return _allowsDeletion; }
    void setConfirmDeletion(bool flag) { _confirmDeletion = flag; }
    [[nodiscard]] bool confirmDeletion() const { return _confirmDeletion; }
    void setSuppressAlteredDragBehaviour(bool flag) { _suppressAlteredDragBehaviour = flag; }

    // "MultipleObjects" for several rows, else the first column's cell image or
    // "SingleObject".
    [[nodiscard]] core::Ref<ui::Image> dragImage() const;
    [[nodiscard]] virtual QStringList pboardTypes() const;
    [[nodiscard]] virtual QStringList acceptedPboardTypes() const { return pboardTypes(); }
    void pasteboardProvideDataForType(ui::Pasteboard *pasteboard, const QString &type) override;

    void mouseDown(const core::Ref<ui::Event> &event) override;
    void delete_(const core::Id &sender);
    [[nodiscard]] bool acceptsFirstMouse(const core::Ref<ui::Event> &) override { return true; }

    [[nodiscard]] unsigned draggingSourceOperationMaskForLocal(bool isLocal) override;
    unsigned draggingEntered(ui::DraggingInfo *sender) override;
    unsigned draggingUpdated(ui::DraggingInfo *sender) override;
    void draggingExited(ui::DraggingInfo *sender) override;
    bool prepareForDragOperation(ui::DraggingInfo *sender) override;
    bool performDragOperation(ui::DraggingInfo *sender) override;
    void concludeDragOperation(ui::DraggingInfo *sender) override;

    // The delegate's further questions; nullptr when it answers none.
    [[nodiscard]] FBTableViewDelegateQuestions *delegateQuestions() const;

private:
    void startDrag(const core::Ref<ui::Event> &mouseDown, const core::Ref<ui::Event> &event);

    FBTableViewDragHandlerProtocol *_dragHandler = nullptr; // not owned
    FBTableViewDropHandlerProtocol *_dropHandler = nullptr; // not owned
    bool _allowsDeletion = false;
    bool _confirmDeletion = false;
    bool _suppressAlteredDragBehaviour = false;
};

} // namespace panelore
