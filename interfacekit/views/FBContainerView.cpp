/*
 * Lays out one FBItemView per data source item in a wrapping grid and handles selection, deletion
 * and drops for them. A reload replaces the item views, sizes them, arranges them through relayout
 * and puts the selection back by index. There is no separate selection list: the queries walk the
 * subviews and read the item views' flags, so a view's place among the subviews has to match its
 * item's index. Selection changes go out as a notification, which setDelegate observes on the
 * delegate's behalf. The delegate should be set before reloading, since new item views ask it for
 * titles and icons.
 */
#include "FBContainerView.h"

#include "FBContainerViewDataSourceProtocol.h"
#include "FBContainerViewDelegate.h"
#include "FBContainerViewDropHandlerProtocol.h"
#include "FBItemView.h"

#include <interfacekit/base/DeletionAlert.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/controls/BorderType.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>

#include <algorithm>

namespace panelore {

// Registers the operations that can be called by name. The "delete:" entry is the one FBItemView
// performs on its container, so renaming it here would break deletion from an item view.
CORE_DEFINE_CLASS(FBContainerView, ui::View, "FBContainerView")
{
    c.method("setDelegate:", &FBContainerView::setDelegate);
    c.method("delegate", [](FBContainerView &v) { return v.delegate(); });
    // An object that doesn't implement the protocol turns into nullptr, which leaves the view
    // without items at the next reload.
    c.method("setDataSource:", [](FBContainerView &v, const core::Id &source) {
        v.setDataSource(dynamic_cast<FBContainerViewDataSourceProtocol *>(source.get()));
    });
    c.method("setTarget:", &FBContainerView::setTarget);
    c.method("target", [](FBContainerView &v) { return v.target(); });
    c.method("setDoubleAction:", &FBContainerView::setDoubleAction);
    c.method("reloadData", &FBContainerView::reloadData);
    c.method("relayout", &FBContainerView::relayout);
    c.method("selectAll:", &FBContainerView::selectAll);
    c.method("delete:", &FBContainerView::delete_);
}

namespace {

// The gaps between the cells of the grid and around it.
constexpr double horizontalGap = 5.0;
constexpr double verticalGap = 5.0;

const core::Selector deleteAction("delete:");

// Walks up the superviews to the nearest scroll view. The view may stand outside of one, so
// callers have to handle nullptr.
ui::ScrollView *enclosingScrollView(const ui::View *view)
{
    for (ui::View *v = view->superview(); v; v = v->superview())
        if (auto *scrollView = dynamic_cast<ui::ScrollView *>(v))
            return scrollView;
    return nullptr;
}

} // namespace

FBContainerView::FBContainerView() : FBContainerView(core::Rect()) {}

FBContainerView::FBContainerView(const core::Rect &frame)
    : ui::View(frame), _backgroundColor(ui::Color::colorWithDeviceRedGreenBlueAlpha(
                           115.0 / 255.0, 161.0 / 255.0, 1.0, 1.0))
{
}

FBContainerView::~FBContainerView()
{
    // The observer block set up in setDelegate captures this, so it must not outlive the view.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
}

core::Ref<FBContainerView> FBContainerView::initWithFrame(const core::Rect &frame)
{
    return core::make<FBContainerView>(frame);
}

core::Ref<ui::ScrollView> FBContainerView::scrollViewWithRect(const core::Rect &rect,
                                                              core::Class *viewClass)
{
    auto scrollView = core::make<ui::ScrollView>(rect);
    scrollView->setBorderType(ui::BorderType::BezelBorder);
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(true);
    scrollView->setHasHorizontalRuler(true);
    scrollView->setRulersVisible(false);
    scrollView->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewHeightSizable);
    core::Class *cls = viewClass ? viewClass : staticClass();
    auto view = core::cast<FBContainerView>(cls->createInstance());
    // Fails when the given class isn't a container view class, as the cast then yields null.
    CORE_ASSERT(view);
    // The content size is read after the border and scrollers are configured, so it is the one of
    // the finished scroll view.
    view->setFrame(core::Rect({0, 0}, scrollView->contentSize()));
    scrollView->setDocumentView(view);
    return scrollView;
}

// Configuration.

void FBContainerView::setDataSource(FBContainerViewDataSourceProtocol *dataSource)
{
    _dataSource = dataSource;
}

void FBContainerView::setDelegate(const core::Id &delegate)
{
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    // Dropping the old registration first keeps a second call from informing the delegate twice
    // per change, and ends the observation when the new delegate doesn't implement the protocol.
    center->removeObserverNameObject(this, ContainerViewSelectionDidChangeNotification, this);
    _delegate = delegate;
    if (delegateProtocol())
        center->addObserver(this, ContainerViewSelectionDidChangeNotification, this,
                            [this](const core::Ref<core::Notification> &notification) {
                                if (FBContainerViewDelegate *answering = delegateProtocol())
                                    answering->containerViewSelectionDidChange(notification.get());
                            });
}

FBContainerViewDelegate *FBContainerView::delegateProtocol() const
{
    return dynamic_cast<FBContainerViewDelegate *>(_delegate.get());
}

void FBContainerView::setDropHandler(FBContainerViewDropHandlerProtocol *handler)
{
    // The accepted types are read once, at this call. Set them before the handler, and the
    // delegate too when no explicit types are given, because the list then comes from the
    // delegate's pboardTypes.
    _dropHandler = handler;
    if (handler)
        registerForDraggedTypes(acceptedPboardTypes());
    else
        unregisterDraggedTypes();
}

void FBContainerView::setAcceptedPboardTypes(std::optional<QStringList> types)
{
    _acceptedPboardTypes = std::move(types);
}

QStringList FBContainerView::acceptedPboardTypes()
{
    return _acceptedPboardTypes ? *_acceptedPboardTypes : pboardTypes();
}

void FBContainerView::setBackgroundColor(const core::Ref<ui::Color> &color)
{
    _backgroundColor = color;
    // Only the scroll view around the view at this moment gets the colour. A null colour makes
    // drawRect paint nothing.
    if (ui::ScrollView *scrollView = enclosingScrollView(this))
        scrollView->setBackgroundColor(color);
    setNeedsDisplay(true);
}

// Content.

std::vector<FBItemView *> FBContainerView::itemViews() const
{
    std::vector<FBItemView *> views;
    const core::Ref<core::Array> all = subviews();
    for (const core::Id &view : *all)
        if (auto *itemView = dynamic_cast<FBItemView *>(view.get()))
            views.push_back(itemView);
    return views;
}

// Compares by equality, not identity, and doesn't stop at the first match: among equal items the
// last view wins.
FBItemView *FBContainerView::itemViewForItem(const core::Id &item) const
{
    FBItemView *found = nullptr;
    for (FBItemView *view : itemViews())
        if (core::isEqual(view->item(), item))
            found = view;
    return found;
}

void FBContainerView::reloadData()
{
    // Has to be read before the views are removed, because the selection is stored in them.
    const core::Ref<core::Array> selection = selectionIndexes();
    const core::Ref<core::Array> items = _dataSource ? _dataSource->containerItems() : nullptr;
    removeAllItemViews();
    if (items) {
        for (const core::Id &item : *items) {
            auto view = FBItemView::initWithItem(item);
            // The view is added before it is sized: updateFrameSize finds the delegate through the
            // superview, and without one the delegate's titles and icons would be passed over.
            addSubview(view);
            view->updateFrameSize();
        }
    }
    // Needs the final sizes of all item views, since the largest of them sets the cell size.
    relayout();
    // Indexes beyond the new items are dropped. With 1 and 3 selected and two items left, 1 is
    // selected again and 3 matches nothing. No notification is posted.
    setSelectionIndexes(selection);
}

void FBContainerView::relayout()
{
    // Going back to the visible size first lets the view shrink when rows have gone, as
    // arrangeItemViews can only make it taller.
    if (ui::ScrollView *scrollView = enclosingScrollView(this))
        setFrame(core::Rect({0, 0}, scrollView->documentVisibleRect().size));
    arrangeItemViews();
    setNeedsDisplay(true);
}

// Gives every item a cell as wide and as high as the largest item view. With 64 by 80 cells in a
// view 150 wide, the first two stand at x 5 and 74; the next would need 143 + 64 + 5 = 212, so it
// wraps to x 5, y 90, and the view must be at least 90 + 80 + 5 = 175 high.
void FBContainerView::arrangeItemViews()
{
    const std::vector<FBItemView *> views = itemViews();
    double cellWidth = 0;
    double cellHeight = 0;
    for (const FBItemView *view : views) {
        cellWidth = std::max(cellWidth, view->frame().width());
        cellHeight = std::max(cellHeight, view->frame().height());
    }
    core::Point position{horizontalGap, verticalGap};
    for (size_t i = 0; i < views.size(); ++i) {
        FBItemView *view = views[i];
        // Centres a narrower view in its cell: 50 wide in a cell of 64 is moved right by 7.
        view->setFrameOrigin({position.x + (cellWidth - view->frame().width()) * 0.5, position.y});
        position.x += cellWidth + horizontalGap;
        // Stops before the wrap test, so a full last row doesn't add the height of an empty one.
        if (i + 1 == views.size())
            break;
        // Tested after a view has been placed, so a row holds at least one item even when the cell
        // is wider than the view.
        if (position.x + cellWidth + horizontalGap > frame().width()) {
            position.x = horizontalGap;
            position.y += cellHeight + verticalGap;
            const double needed = position.y + cellHeight + verticalGap;
            if (needed > frame().height())
                setFrameSize({frame().width(), needed});
        }
    }
}

void FBContainerView::removeAllItemViews()
{
    // Fetches the subviews again after each removal, so the loop doesn't depend on whether the
    // array follows the change. It empties the view of all subviews, not just of item views.
    for (core::Ref<core::Array> views = subviews(); views->count() > 0; views = subviews())
        core::cast<ui::View>(views->objectAtIndex(0))->removeFromSuperviewWithoutNeedingDisplay();
}

// Selection.

void FBContainerView::selectItemViewByExtendingSelection(FBItemView *itemView, bool extend)
{
    // Clearing happens even when itemView is null, so a null view without extending simply
    // deselects everything.
    if (!extend)
        clearSelection();
    if (itemView)
        itemView->setSelected(true);
}

void FBContainerView::deselectItemView(FBItemView *itemView)
{
    if (itemView)
        itemView->setSelected(false);
}

void FBContainerView::selectItem(const core::Id &item)
{
    // An item that no view shows therefore leaves the selection empty.
    clearSelection();
    if (FBItemView *view = itemViewForItem(item))
        view->setSelected(true);
}

// Goes through the data source's current items and finds the view of each by equality, skipping
// items without one. An index outside the array selects nothing, and without extend it deselects
// the views it finds.
void FBContainerView::selectItemAtIndexByExtendingSelection(long index, bool extend)
{
    const core::Ref<core::Array> items = _dataSource ? _dataSource->containerItems() : nullptr;
    if (!items)
        return;
    for (qsizetype i = 0; i < items->count(); ++i) {
        FBItemView *view = itemViewForItem(items->objectAtIndex(i));
        if (!view)
            continue;
        if (i == index)
            view->setSelected(true);
        else if (!extend)
            view->setSelected(false);
    }
}

void FBContainerView::setSelectionIndexes(const core::Ref<core::Array> &indexes)
{
    if (!indexes || indexes->count() == 0) {
        clearSelection();
        return;
    }
    for (qsizetype i = 0; i < indexes->count(); ++i) {
        const auto number = core::cast<core::Number>(indexes->objectAtIndex(i));
        // The first index replaces the old selection and the later ones add to it. An entry that
        // isn't a number counts as -1: in first place it deselects, further on it changes nothing.
        selectItemAtIndexByExtendingSelection(number ? long(number->longLongValue()) : -1, i > 0);
    }
}

core::Ref<core::Array> FBContainerView::selectionIndexes() const
{
    // The item views stand in the data source's order of the last reload, which the
    // data source may have left already: their places are the items' indexes.
    auto indexes = core::MutableArray::with();
    const std::vector<FBItemView *> views = itemViews();
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i]->isSelected())
            indexes->addObject(core::Number::withLongLong(qint64(i)));
    return indexes;
}

void FBContainerView::clearSelection()
{
    for (FBItemView *view : itemViews())
        view->setSelected(false);
}

void FBContainerView::selectAll(const core::Id &)
{
    for (FBItemView *view : itemViews())
        view->setSelected(true);
    // Posted once, after every view has its new state, so observers see the complete selection.
    postSelectionDidChange();
}

std::vector<FBItemView *> FBContainerView::selectedItemViews() const
{
    std::vector<FBItemView *> selected;
    for (FBItemView *view : itemViews())
        if (view->isSelected())
            selected.push_back(view);
    return selected;
}

core::Ref<core::Array> FBContainerView::selectedItems() const
{
    auto items = core::MutableArray::with();
    for (FBItemView *view : selectedItemViews())
        items->addObject(view->item());
    return items;
}

// With several items selected this is the first in view order; with none it is a null id.
core::Id FBContainerView::selectedItem() const
{
    const std::vector<FBItemView *> selected = selectedItemViews();
    return selected.empty() ? core::Id() : selected.front()->item();
}

long FBContainerView::numberOfSelectedItems() const
{
    return long(selectedItemViews().size());
}

void FBContainerView::postSelectionDidChange()
{
    // The object must be this view, as the observer in setDelegate filters by it.
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        ContainerViewSelectionDidChangeNotification, core::Id(this));
}

// Deletion.

void FBContainerView::delete_(const core::Id &sender)
{
    if (!_allowsDeletion) {
        ui::Beep();
        return;
    }
    // The local copy keeps the delegate alive and the same through the question and
    // willDeleteItems, even if the view gets another one meanwhile.
    const core::Id delegate = _delegate;
    if (!delegate || !delegate->respondsToSelector(deleteAction))
        return;
    if (_confirmDeletion && !runDeletionAlert())
        return;
    // Runs after the confirmation but before the delegate acts, while the item views still hold
    // the selected items.
    willDeleteItems(selectedItems());
    const core::Argument argument{sender};
    // The view doesn't reload here; the removed items stay visible until reloadData is called.
    delegate->perform(deleteAction, std::span<const core::Argument>(&argument, 1));
}

void FBContainerView::willDeleteItems(const core::Ref<core::Array> &) {}

// Dragging.

QStringList FBContainerView::pboardTypes()
{
    FBContainerViewDelegate *delegate = delegateProtocol();
    return delegate ? delegate->pboardTypes() : QStringList();
}

void FBContainerView::pasteboardProvideDataForType(ui::Pasteboard *sender, const QString &type)
{
    if (FBContainerViewDelegate *delegate = delegateProtocol())
        delegate->pasteboardProvideDataForType(sender, type);
}

unsigned FBContainerView::draggingEntered(ui::DraggingInfo *)
{
    return ui::DragOperationCopy | ui::DragOperationLink | ui::DragOperationGeneric |
           ui::DragOperationPrivate;
}

unsigned FBContainerView::draggingUpdated(ui::DraggingInfo *sender)
{
    return draggingEntered(sender);
}

bool FBContainerView::performDragOperation(ui::DraggingInfo *sender)
{
    // Reads the accepted types anew, so the test uses the current list even if the registration
    // was made with an earlier one. A missing sender or pasteboard refuses the drop.
    const core::Ref<ui::Pasteboard> pasteboard = sender ? sender->draggingPasteboard() : nullptr;
    return pasteboard && !pasteboard->availableTypeFromArray(acceptedPboardTypes()).isEmpty();
}

void FBContainerView::concludeDragOperation(ui::DraggingInfo *sender)
{
    if (_dropHandler)
        _dropHandler->concludeDragOperationContainerView(sender, this);
    // Follows the handler, so items it has just added are shown. The reload also happens when no
    // handler is set.
    reloadData();
}

void FBContainerView::drawRect(const core::Rect &rect)
{
    if (!_backgroundColor)
        return;
    _backgroundColor->setFill();
    ui::RectFill(rect);
}

} // namespace panelore
