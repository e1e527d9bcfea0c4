#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/ui/app/View.h>
#include <platform/ui/pasteboard/PasteboardOwner.h>

#include <platform/core/runtime/Selector.h>

#include <QStringList>

#include <optional>
#include <vector>

namespace core {
class Array;
}

namespace ui {
class Color;
class ScrollView;
} // namespace ui

namespace panelore {

class FBContainerViewDataSourceProtocol;
class FBContainerViewDelegate;
class FBContainerViewDragHandlerProtocol;
class FBContainerViewDropHandlerProtocol;
class FBItemView;

// Posted (object: the view) when the user changes a container view's selection with the
// mouse or selects all.
inline const QString ContainerViewSelectionDidChangeNotification =
    QStringLiteral("ContainerViewSelectionDidChangeNotification");

// An icon grid: one FBItemView (an icon above a title) per item of the data source, in its
// order, in rows that wrap at the view's width. The item views are the view's subviews and
// its only list of them; an item's place in the data source's array is its index, and the
// selection lives in the item views, carried over by index when the view reloads. The view
// is flipped (y grows downward) and takes the first responder.
//
// The mouse selects (Shift extends), a double click sends the double action to the target,
// delete: deletes through the delegate after an optional question, items can be dragged
// out (the view declares the types on the drag pasteboard and is its owner) and data
// dropped on it. The delegate and the target are retained; the data source, the drag
// handler and the drop handler are not: their owners clear them through the setters.
class PANELORE_EXPORT FBContainerView : public ui::View, public ui::PasteboardOwner
{
    CORE_OBJECT(FBContainerView)
public:
    FBContainerView();
    explicit FBContainerView(const core::Rect &frame);
    ~FBContainerView() override;
    static core::Ref<FBContainerView> initWithFrame(const core::Rect &frame);

    // A new scroll view of the frame (bezel border, both scrollers, a horizontal ruler not
    // shown, sized with its superview) whose document view is a new container view of the
    // class (this one's unless given) filling its content size.
    static core::Ref<ui::ScrollView> scrollViewWithRect(const core::Rect &rect,
                                                        core::Class *viewClass = nullptr);

    // Configuration.
    void setDataSource(FBContainerViewDataSourceProtocol *dataSource);
    [[nodiscard]] FBContainerViewDataSourceProtocol *dataSource() const { return _dataSource; }
    // The delegate answers the view's questions when it is an FBContainerViewDelegate and is
    // told of selection changes then; any object may be the delegate of its delete: action.
    void setDelegate(const core::Id &delegate);
    [[nodiscard]] const core::Id &delegate() const { return _delegate; }
    void setTarget(const core::Id &target) { _target = target; }
    [[nodiscard]] const core::Id &target() const { return _target; }
    // Sent to the target on a double click: with the item when the name has a colon.
    void setDoubleAction(core::Selector action) { _doubleAction = action; }
    [[nodiscard]] core::Selector doubleAction() const { return _doubleAction; }
    void setDragHandler(FBContainerViewDragHandlerProtocol *handler) { _dragHandler = handler; }
    [[nodiscard]] FBContainerViewDragHandlerProtocol *dragHandler() const { return _dragHandler; }
    // A handler registers the view for the accepted types; nil unregisters every type.
    void setDropHandler(FBContainerViewDropHandlerProtocol *handler);
    [[nodiscard]] FBContainerViewDropHandlerProtocol *dropHandler() const { return _dropHandler; }
    // The types that may be dropped; nil (nullopt) means those dragged out (pboardTypes).
    void setAcceptedPboardTypes(std::optional<QStringList> types);
    [[nodiscard]] virtual QStringList acceptedPboardTypes();
    // Also given to the enclosing scroll view.
    void setBackgroundColor(const core::Ref<ui::Color> &color);
    [[nodiscard]] const core::Ref<ui::Color> &backgroundColor() const { return _backgroundColor; }
    void setDraggingEnabled(bool flag) { _draggingEnabled = flag; }
    [[nodiscard]] bool draggingEnabled() const { return _draggingEnabled; }
    void setAllowsEmptySelection(bool flag) { _allowsEmptySelection = flag; }
    [[nodiscard]] bool allowsEmptySelection() const { return _allowsEmptySelection; }
    void setAllowsMultipleSelection(bool flag) { _allowsMultipleSelection = flag; }
    [[nodiscard]] bool allowsMultipleSelection() const { return _allowsMultipleSelection; }
    void setAllowsDeletion(bool flag) { _allowsDeletion = flag; }
    [[nodiscard]] bool allowsDeletion() const { return _allowsDeletion; }
    void setConfirmDeletion(bool flag) { _confirmDeletion = flag; }
    [[nodiscard]] bool confirmDeletion() const { return _confirmDeletion; }

    // Content. reloadData asks the data source again and keeps the selected indexes;
    // relayout fits the view to the scroll view's visible area and arranges the items;
    // arrangeItemViews places them in rows, the view growing in height only.
    void reloadData();
    void relayout();
    void arrangeItemViews();
    void removeAllItemViews();

    // Selection; only selectAll announces a change.
    void selectItemViewByExtendingSelection(FBItemView *itemView, bool extend);
    void deselectItemView(FBItemView *itemView);
    void selectItem(const core::Id &item);
    void selectItemAtIndexByExtendingSelection(long index, bool extend);
    // Numbers; an empty array clears the selection.
    void setSelectionIndexes(const core::Ref<core::Array> &indexes);
    // Numbers, in item order.
    [[nodiscard]] core::Ref<core::Array> selectionIndexes() const;
    void clearSelection();
    void selectAll(const core::Id &sender);
    [[nodiscard]] std::vector<FBItemView *> selectedItemViews() const;
    [[nodiscard]] core::Ref<core::Array> selectedItems() const;
    [[nodiscard]] core::Id selectedItem() const;
    [[nodiscard]] long numberOfSelectedItems() const;

    // Beeps unless deletion is allowed; asks when confirmation is on ("No" ends it); then
    // willDeleteItems with the selected items and the delegate's delete: with the sender.
    void delete_(const core::Id &sender);
    // Told before the delegate deletes; nothing here.
    virtual void willDeleteItems(const core::Ref<core::Array> &items);

    // Dragging: the delegate's types (none without a delegate that answers); data the drag
    // handler left out is asked of the delegate.
    [[nodiscard]] virtual QStringList pboardTypes();
    void pasteboardProvideDataForType(ui::Pasteboard *sender, const QString &type) override;
    // Every operation but move and delete (15) over the view.
    unsigned draggingEntered(ui::DraggingInfo *sender) override;
    unsigned draggingUpdated(ui::DraggingInfo *sender) override;
    // Only when the drag offers one of the accepted types.
    bool performDragOperation(ui::DraggingInfo *sender) override;
    // The drop handler takes the drop, then the view reloads.
    void concludeDragOperation(ui::DraggingInfo *sender) override;

    void drawRect(const core::Rect &rect) override;
    [[nodiscard]] bool isFlipped() const override { return true; }
    [[nodiscard]] bool acceptsFirstResponder() const override { return true; }

    // The delegate as the questions' answerer; nullptr when it is none.
    [[nodiscard]] FBContainerViewDelegate *delegateProtocol() const;
    // Announces a selection change made by the user.
    void postSelectionDidChange();

private:
    [[nodiscard]] std::vector<FBItemView *> itemViews() const;
    // The last item view showing the item; nullptr when none does.
    [[nodiscard]] FBItemView *itemViewForItem(const core::Id &item) const;

    FBContainerViewDataSourceProtocol *_dataSource = nullptr; // not owned: cleared by its owner
    core::Ref<ui::Color> _backgroundColor;
    core::Id _delegate;
    core::Id _target;
    core::Selector _doubleAction;
    FBContainerViewDragHandlerProtocol *_dragHandler = nullptr; // not owned: cleared by its owner
    FBContainerViewDropHandlerProtocol *_dropHandler = nullptr; // not owned: cleared by its owner
    std::optional<QStringList> _acceptedPboardTypes;
    bool _draggingEnabled = false;
    bool _allowsEmptySelection = true;
    bool _allowsMultipleSelection = true;
    bool _allowsDeletion = true;
    bool _confirmDeletion = true;
};

} // namespace panelore
