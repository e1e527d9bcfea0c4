#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/ui/app/View.h>
#include <platform/ui/pasteboard/DraggingSource.h>

namespace ui {
class Cell;
}

namespace panelore {

class FBContainerView;

// One item of a container view: its icon above its title, with the selection background
// behind the icon and a white title while it is selected. The view is not flipped and
// takes the first responder and the first click. It holds its item and its two cells,
// which updateFrameSize makes anew. The title and icon come from the container's delegate,
// else from the item, else "Untitled" and the image "DBUnknown".
//
// A press selects (Shift extends) and then follows the mouse until the release, which
// reduces a multiple selection to this item when Shift was not held, or until the first
// drag, which drags the icon out when the container allows dragging. A double click sends
// the container's double action and tells the item.
class PANELORE_EXPORT FBItemView : public ui::View, public ui::DraggingSource
{
    CORE_OBJECT(FBItemView)
public:
    explicit FBItemView(const core::Id &item = {});
    ~FBItemView() override;
    static core::Ref<FBItemView> initWithItem(const core::Id &item);

    [[nodiscard]] const core::Id &item() const { return _item; }
    // The superview; nullptr when it is no container view.
    [[nodiscard]] FBContainerView *containerView() const;

    // Makes the two cells anew from the title and the icon, then lays them out.
    void updateFrameSize();
    // Lays out the cells and sizes the view to hold them.
    void setFrameSize();
    using ui::View::setFrameSize;

    void setSelected(bool flag);
    [[nodiscard]] bool isSelected() const { return _selected; }

    [[nodiscard]] QString itemTitle() const;
    [[nodiscard]] core::Ref<ui::Image> itemImage() const;

    // Passes a deletion on to the container after the current event when its delegate
    // allows it (isDeleteEnabled); beeps otherwise.
    void delete_(const core::Id &sender);
    // The container selects all.
    void selectAll(const core::Id &sender);

    // Where the title, the icon and the selection background are drawn.
    [[nodiscard]] core::Rect txtFrame() const { return _txtFrame; }
    [[nodiscard]] core::Rect imgFrame() const { return _imgFrame; }
    [[nodiscard]] core::Rect bckFrame() const { return _bckFrame; }
    [[nodiscard]] ui::Cell *txtCell() const { return _txtCell.get(); }

    void drawRect(const core::Rect &rect) override;
    void mouseDown(const core::Ref<ui::Event> &event) override;
    [[nodiscard]] bool acceptsFirstResponder() const override { return true; }
    [[nodiscard]] bool acceptsFirstMouse(const core::Ref<ui::Event> &event) override;
    // Copy only, within the process or not.
    [[nodiscard]] unsigned draggingSourceOperationMaskForLocal(bool isLocal) override;

private:
    void doubleClicked();
    void clicked(unsigned modifierFlags);
    void released(bool shift);
    void dragged(const core::Ref<ui::Event> &mouseDown, const core::Ref<ui::Event> &event);

    core::Ref<ui::Cell> _txtCell;
    core::Ref<ui::Cell> _imgCell;
    core::Rect _txtFrame;
    core::Rect _imgFrame;
    core::Rect _bckFrame;
    bool _selected = false;
    core::Id _item;
};

} // namespace panelore
