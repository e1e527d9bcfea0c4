/*
 * Shows a data source's tree of items as the rows of a table. Nodes loads the tree piece by piece,
 * as items open, and flattens its open part into a row list; the row hooks inherited from the
 * table turn a row number into an item through that list and pass the question to the data source
 * or delegate. Opening, closing and reloading change the tree first and then rebuild the rows.
 * During a drag, validate() records the proposed drop, which drawing and the final acceptance read
 * later. Data source and delegate are held by plain pointers, which their destructors clear
 * through a list of live outlines.
 */
#include "OutlineView.h"

#include "OutlineViewDataSource.h"
#include "OutlineViewDelegate.h"
#include "TableColumn.h"
#include "TableView_p.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Conforming_p.h>
#include <platform/ui/app/Guard_p.h>
#include <platform/ui/controls/Cell.h>
#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(OutlineView, TableView, "OutlineView")
{
    c.alias(QStringLiteral("NSOutlineView"));
    // The object that arrives by selector goes through detail::conforming, which yields the
    // interface pointer the C++ setter takes.
    c.method("setDataSource:", [](OutlineView &o, const core::Id &object) {
        o.setDataSource(detail::conforming<OutlineViewDataSource>(object, "outline data source"));
    });
    c.method("setDelegate:", [](OutlineView &o, const core::Id &object) {
        o.setDelegate(detail::conforming<OutlineViewDelegate>(object, "outline delegate"));
    });
}

namespace {

// A level 2 item has its mark 32 units from the cell's left edge (2 * 16) and its content at 46,
// after the mark's 14.
constexpr double IndentPerLevel = 16;
constexpr double MarkWidth = 14;
// How long a closed item stays under a drag before it opens.
constexpr double AutoExpandDelay = 1.0;

// Constructors enter their outline here and destructors take it out, so forgetDataSource() and
// forgetDelegate() can reach the outlines that still exist. Being local to the function, the list
// is built on first use, whatever the order of static initialisation.
std::vector<OutlineView *> &liveOutlines()
{
    static std::vector<OutlineView *> outlines;
    return outlines;
}

// One item as handed out by the data source, with the place it has in the tree.
struct Node
{
    core::Id item;
    // The root keeps -1, so that load(), which gives children their parent's level plus one, puts
    // the top items at level 0.
    long level = -1;
    // Stays set when an item further up is closed, so the inner items are still open when that one
    // opens again.
    bool expanded = false;
    // Tells a node without children from one whose children have not been asked for.
    bool loaded = false;
    Node *parent = nullptr; // not owned: the parent owns its children
    // Held by pointer so that a node keeps its address when the vector grows; the row list and the
    // parent links depend on that.
    std::vector<std::unique_ptr<Node>> children;
};

} // namespace

// Outlines keep a plain pointer to their data source, which would dangle without this call.
OutlineViewDataSource::~OutlineViewDataSource()
{
    OutlineView::forgetDataSource(this);
}

// The defaults from here on describe an empty outline whose items cannot open, be dragged or take
// drops; a data source overrides what it supports.
long OutlineViewDataSource::outlineViewNumberOfChildrenOfItem(OutlineView *, const core::Id &)
{
    return 0;
}

bool OutlineViewDataSource::outlineViewIsItemExpandable(OutlineView *, const core::Id &)
{
    return false;
}

core::Id OutlineViewDataSource::outlineViewChildOfItem(OutlineView *, long, const core::Id &)
{
    return nullptr;
}

core::Id OutlineViewDataSource::outlineViewObjectValueForTableColumnByItem(OutlineView *,
                                                                           TableColumn *,
                                                                           const core::Id &)
{
    return nullptr;
}

void OutlineViewDataSource::outlineViewSetObjectValueForTableColumnByItem(OutlineView *,
                                                                          const core::Id &,
                                                                          TableColumn *,
                                                                          const core::Id &)
{
}

// False stops dragRowsWithEvent() before a drag begins.
bool OutlineViewDataSource::outlineViewWriteItemsToPasteboard(OutlineView *,
                                                              const core::Ref<core::Array> &,
                                                              Pasteboard *)
{
    return false;
}

unsigned OutlineViewDataSource::outlineViewValidateDropProposedItemProposedChildIndex(
    OutlineView *, DraggingInfo *, const core::Id &, long)
{
    return DragOperationNone;
}

bool OutlineViewDataSource::outlineViewAcceptDropItemChildIndex(OutlineView *, DraggingInfo *,
                                                                const core::Id &, long)
{
    return false;
}

OutlineViewDelegate::~OutlineViewDelegate()
{
    OutlineView::forgetDelegate(this);
}

void OutlineViewDelegate::outlineViewWillDisplayCellForTableColumnItem(OutlineView *, Cell *,
                                                                       TableColumn *,
                                                                       const core::Id &)
{
}

// The delegate's answers default to yes, so one that overrides nothing behaves like having no
// delegate.
bool OutlineViewDelegate::outlineViewShouldSelectItem(OutlineView *, const core::Id &)
{
    return true;
}

bool OutlineViewDelegate::outlineViewShouldEditTableColumnItem(OutlineView *, TableColumn *,
                                                               const core::Id &)
{
    return true;
}

bool OutlineViewDelegate::outlineViewShouldExpandItem(OutlineView *, const core::Id &)
{
    return true;
}

void OutlineViewDelegate::outlineViewSelectionDidChange(core::Notification *) {}

void OutlineViewDelegate::outlineViewMouseDownInHeaderOfTableColumn(OutlineView *, TableColumn *) {}

// The items the outline was handed, as a tree of the loaded ones, and its visible rows.
struct OutlineView::Nodes
{
    OutlineView *self = nullptr;                 // not owned: the outline this is part of
    OutlineViewDataSource *dataSource = nullptr; // not owned; cleared when it goes
    OutlineViewDelegate *delegate = nullptr;     // not owned; cleared when it goes
    TableColumn *outlineColumn = nullptr;        // not owned: one of the table's columns
    Node root;
    // In display order, the index being the table's row number. The pointers go stale as soon as
    // children are cleared, so the list has to be rebuilt after that.
    std::vector<Node *> rows; // not owned: nodes of the tree

    // The drop being validated or made, and the items a drag opened.
    core::Id dropItem;
    // -1 is a drop onto dropItem itself; 0 and up is the place among its children where the drop
    // inserts.
    long dropIndex = -1;
    unsigned dropOperation = DragOperationNone;
    bool showIndicator = false;
    // The closed item whose opening delay was started last; validate() compares with it to see
    // whether the pointer has moved to another item.
    core::Id hoverItem;
    // In the order of opening, which collapseAutoExpanded() walks backwards.
    std::vector<core::Id> autoExpanded;
    // The number of the drag seen last, by which draggingEntered() tells a new drag from a return
    // of the same one.
    long dragSequence = -1;

    // Fetches the direct children and goes no deeper; grandchildren wait until their own parent is
    // loaded. A second call does nothing until someone resets the loaded flag.
    void load(Node &node)
    {
        if (node.loaded)
            return;
        // Set before the data source is called, so a callback that leads back to this node returns
        // at once. A node loaded without a data source also counts as loaded, with no children.
        node.loaded = true;
        node.children.clear();
        if (!dataSource)
            return;
        const core::Id item = node.item;
        const long count = dataSource->outlineViewNumberOfChildrenOfItem(self, item);
        for (long i = 0; i < count; ++i) {
            auto child = std::make_unique<Node>();
            child->item = dataSource->outlineViewChildOfItem(self, i, item);
            child->level = node.level + 1;
            child->parent = &node;
            node.children.push_back(std::move(child));
        }
    }

    // Goes depth first, so an open item's children follow it directly: A open with A1 and A2, then
    // B, gives A, A1, A2, B. It only appends; the callers empty the list beforehand.
    void collectRows(Node &node)
    {
        for (const auto &child : node.children) {
            rows.push_back(child.get());
            if (child->expanded) {
                load(*child);
                collectRows(*child);
            }
        }
    }

    // Searches the loaded nodes, including those under closed items, and loads nothing. Of several
    // equal items the first in depth-first order is found.
    [[nodiscard]] Node *findIn(Node &node, const core::Id &item)
    {
        for (const auto &child : node.children) {
            if (core::isEqual(child->item, item))
                return child.get();
            if (Node *found = findIn(*child, item))
                return found;
        }
        return nullptr;
    }

    // nil is the root.
    [[nodiscard]] Node *find(const core::Id &item)
    {
        if (!item)
            return &root;
        // Shown rows are tried first, so a visible item wins over an equal one hidden under a
        // closed parent; the full search then covers the hidden ones.
        for (Node *node : rows)
            if (core::isEqual(node->item, item))
                return node;
        return findIn(root, item);
    }

    // -1 for a node that is in the tree but under a closed item.
    [[nodiscard]] long rowOf(const Node *node) const
    {
        const auto it = std::find(rows.begin(), rows.end(), node);
        return it == rows.end() ? -1 : long(it - rows.begin());
    }

    // Does not look below closed items, so open items inside a closed one are not noted and come
    // back closed after a reload.
    void collectExpanded(const Node &node, std::vector<core::Id> &items) const
    {
        for (const auto &child : node.children)
            if (child->expanded) {
                items.push_back(child->item);
                collectExpanded(*child, items);
            }
    }

    // Opens again, without asking, the items among the loaded ones that were open.
    void reopen(Node &node, const std::vector<core::Id> &open)
    {
        for (const auto &child : node.children) {
            // Compared by equality and not by identity, so items stay open even if the data source
            // returns new but equal objects.
            const bool wasOpen = std::any_of(open.begin(), open.end(), [&](const core::Id &item) {
                return core::isEqual(item, child->item);
            });
            if (wasOpen) {
                child->expanded = true;
                // A fresh node has no children yet; without loading it first, the step below would
                // find nothing to reopen.
                load(*child);
                reopen(*child, open);
            }
        }
    }

    // The null item stands for the root and can always open; for others the data source decides,
    // and without one the answer is no.
    [[nodiscard]] bool expandable(const core::Id &item) const
    {
        return !item || (dataSource && dataSource->outlineViewIsItemExpandable(self, item));
    }

    // Returns whether any node was opened, which tells the caller whether the rows need
    // rebuilding. A refusal by the data source or the delegate also leaves everything below that
    // node as it was.
    bool expand(Node &node, bool withChildren)
    {
        bool changed = false;
        // The root and items already open skip the questions but still pass the request on to
        // their children.
        if (&node != &root && !node.expanded) {
            if (!expandable(node.item))
                return false;
            if (delegate && !delegate->outlineViewShouldExpandItem(self, node.item))
                return false;
            load(node);
            node.expanded = true;
            changed = true;
        }
        // The call stands before the "or", because the other way round the first opened child
        // would keep its later siblings from being visited.
        if (withChildren)
            for (const auto &child : node.children)
                changed = expand(*child, true) || changed;
        return changed;
    }

    // The rows changed: the selected items stay selected where they are still shown.
    // The items of the selected rows, the last selected one's last; taken before nodes go.
    struct Selected
    {
        std::vector<core::Id> items;
        core::Id last;
    };
    [[nodiscard]] Selected selectedItems() const
    {
        const TableView::Impl &t = self->tableImpl();
        Selected out;
        // Row numbers beyond the list are skipped, since the table's selection is kept apart from
        // the rows and may not match them.
        for (long row : t.selection)
            if (row >= 0 && size_t(row) < rows.size())
                out.items.push_back(rows[size_t(row)]->item);
        if (t.lastSelected >= 0 && size_t(t.lastSelected) < rows.size())
            out.last = rows[size_t(t.lastSelected)]->item;
        return out;
    }

    // For changes that only open or close items: the nodes behind the current rows still exist, so
    // the selection can be read from them here.
    void applyRows() { applyRows(selectedItems()); }
    void applyRows(const Selected &before)
    {
        TableView::Impl &t = self->tableImpl();
        const std::vector<core::Id> &selected = before.items;
        const core::Id &last = before.last;
        rows.clear();
        load(root);
        collectRows(root);
        std::set<long> now;
        long lastRow = -1;
        // Looks in the rebuilt list, so this has to follow collectRows(). Items now hidden give -1
        // and drop out of the selection.
        for (const core::Id &item : selected)
            if (long row = self->rowForItem(item); row >= 0)
                now.insert(row);
        if (last)
            lastRow = self->rowForItem(last);
        // With A and its child A1 selected, closing A leaves one row of two, so the change is
        // announced. A selection that merely moved to other row numbers is not.
        const bool lost = now.size() != selected.size();
        t.selection = now;
        // If the last selected item is no longer shown, the highest row still selected takes its
        // place, or -1 when none is left.
        t.lastSelected = now.count(lastRow) ? lastRow : (now.empty() ? -1 : *now.rbegin());
        self->noteNumberOfRowsChanged();
        if (lost)
            self->selectionDidChange();
    }

    // The check for a negative column keeps "not found" from matching itself in an outline without
    // columns.
    [[nodiscard]] bool isOutlineColumn(long column) const
    {
        return column >= 0 && column == self->indexOfTableColumn(self->outlineTableColumn());
    }

    // The row must be in range; callers check it. With a cell starting at x 100, a level 2 item
    // has its mark from 132 to 146.
    [[nodiscard]] core::Rect markRect(long column, long row) const
    {
        const core::Rect cell = self->frameOfCellAtColumnRow(column, row);
        const double x = cell.minX() + double(rows[size_t(row)]->level) * IndentPerLevel;
        return {x, cell.minY(), MarkWidth, cell.height()};
    }

    void collapseAutoExpanded(bool deposited)
    {
        // Stops a delayed opening that is still waiting, which would otherwise open an item after
        // the drag is over.
        core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(self);
        hoverItem = nullptr;
        // The list is moved out before anything is called, so it is already empty if those calls
        // lead back here.
        auto opened = std::move(autoExpanded);
        autoExpanded.clear();
        if (!self->shouldCollapseAutoExpandedItemsForDeposited(deposited))
            return;
        // Last opened first, so an item opened inside another closes before the one around it.
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            self->collapseItem(*it);
    }

    void endIndicator()
    {
        showIndicator = false;
        if (auto *widget = self->tableImpl().widget.data())
            widget->viewport()->update();
    }

    // Where a drop at the point would go: between rows (the parent and the insertion
    // index) or onto the row's item (-1).
    [[nodiscard]] std::pair<core::Id, long> proposal(core::Point point)
    {
        const long row = self->rowAtPoint(point);
        // Below the last row the drop appends to the top level.
        if (row < 0)
            return {nullptr, long(root.children.size())};
        Node *node = rows[size_t(row)];
        const core::Rect rect = self->rectOfRow(row);
        // The height within the row as a fraction, 0 at the top; a row without height counts as
        // hit in the middle.
        const double where = rect.height() > 0 ? (point.y - rect.minY()) / rect.height() : 0.5;
        Node *parent = node->parent;
        const core::Id parentItem = parent == &root ? nullptr : parent->item;
        long index = 0;
        while (size_t(index) < parent->children.size() &&
               parent->children[size_t(index)].get() != node)
            ++index;
        // For a row from y 40 to 60, above 45 inserts before the item, below 55 after it, and
        // between them the drop goes onto it. For the item at index 2 that is index 2, index 3 or
        // -1.
        if (where < 0.25)
            return {parentItem, index};
        if (where > 0.75) {
            // Under an open item the next row is its first child, so the gap between them means
            // the first place inside the item, not the place after it.
            if (node->expanded && !node->children.empty())
                return {node->item, 0};
            return {parentItem, index + 1};
        }
        return {node->item, -1};
    }

    unsigned validate(DraggingInfo *info)
    {
        const core::Point point = self->convertPointFromView(info->draggingLocation(), nullptr);
        auto [item, index] = proposal(point);
        // Stored before the data source is asked, because it may redirect the drop with
        // setDropItemDropChildIndex(), which overwrites these fields.
        dropItem = item;
        dropIndex = index;
        dropOperation = dataSource
                            ? dataSource->outlineViewValidateDropProposedItemProposedChildIndex(
                                  self, info, item, index)
                            : DragOperationNone;
        showIndicator = dropOperation != DragOperationNone;
        if (auto *widget = self->tableImpl().widget.data())
            widget->viewport()->update();
        // A closed item under the pointer opens after a while.
        const bool closedItem =
            index == -1 && item && !self->isItemExpanded(item) && expandable(item);
        // Judged by the item under the pointer, even if the data source has redirected the drop
        // elsewhere.
        if (!closedItem) {
            core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(self);
            hoverItem = nullptr;
        } else if (!core::isEqual(hoverItem, item)) {
            // Reached only when the pointer comes to a different closed item; moving about within
            // the same one lets its delay run on.
            core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(self);
            hoverItem = item;
            core::RunLoop::currentRunLoop()->performAfterDelay(
                core::Ref<OutlineView>(self), AutoExpandDelay, [this, open = item] {
                    if (!core::isEqual(hoverItem, open) || self->isItemExpanded(open))
                        return;
                    // The delegate can refuse, so the item is noted for closing later only if it
                    // really opened.
                    self->expandItem(open);
                    if (self->isItemExpanded(open))
                        autoExpanded.push_back(open);
                });
        }
        return dropOperation;
    }

    // The y of the line where a drop between rows inserts.
    [[nodiscard]] std::optional<double> insertionY()
    {
        // Uses the recorded drop, including any redirection, and gives no value when the row it
        // needs is not shown.
        Node *parent = find(dropItem);
        if (!parent)
            return std::nullopt;
        // The children of a closed item have no rows, so the line goes under the item itself.
        if (parent != &root && !parent->expanded) {
            const long row = rowOf(parent);
            return row < 0 ? std::nullopt : std::optional(self->rectOfRow(row).maxY());
        }
        if (dropIndex >= 0 && size_t(dropIndex) < parent->children.size()) {
            const long row = rowOf(parent->children[size_t(dropIndex)].get());
            return row < 0 ? std::nullopt : std::optional(self->rectOfRow(row).minY());
        }
        // Inserting at the end: follows the last children down through open items to the lowest
        // row shown. If A ends with the open A2, whose last child is A2a, the line goes under A2a.
        const Node *last = parent;
        while (!last->children.empty() && (last == &root || last->expanded))
            last = last->children.back().get();
        // An outline without items has no row to measure from, so the line is at the top of the
        // visible part.
        if (last == &root)
            return self->tableImpl().viewportOrigin().y();
        const long row = rowOf(last);
        return row < 0 ? std::nullopt : std::optional(self->rectOfRow(row).maxY());
    }
};

// Construction.

OutlineView::OutlineView() : OutlineView(core::Rect(0, 0, 200, 100)) {}

OutlineView::OutlineView(const core::Rect &frame) : TableView(frame), o(std::make_unique<Nodes>())
{
    o->self = this;
    // The root counts as loaded until reloadData() clears the flag, and it stays open for good, as
    // no path here closes it.
    o->root.loaded = true;
    o->root.expanded = true;
    liveOutlines().push_back(this);
}

OutlineView::~OutlineView()
{
    // A data source or delegate destroyed later would otherwise be looked for in an outline that
    // is gone.
    std::erase(liveOutlines(), this);
    core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(this);
}

core::Ref<OutlineView> OutlineView::initWithFrame(const core::Rect &frame)
{
    return core::make<OutlineView>(frame);
}

void OutlineView::forgetDataSource(const OutlineViewDataSource *dataSource)
{
    // One object may serve several outlines, so the whole list is searched. The loaded items and
    // rows stay; their values are null from then on.
    for (OutlineView *outline : liveOutlines())
        if (outline->o->dataSource == dataSource)
            outline->o->dataSource = nullptr;
}

void OutlineView::forgetDelegate(const OutlineViewDelegate *delegate)
{
    for (OutlineView *outline : liveOutlines())
        if (outline->o->delegate == delegate)
            outline->o->delegate = nullptr;
}

OutlineViewDataSource *OutlineView::outlineDataSource() const
{
    return o->dataSource;
}

void OutlineView::setDataSource(OutlineViewDataSource *dataSource)
{
    o->dataSource = dataSource;
    // Also with null, which empties the outline.
    reloadData();
}

OutlineViewDelegate *OutlineView::outlineDelegate() const
{
    return o->delegate;
}

void OutlineView::setDelegate(OutlineViewDelegate *delegate)
{
    o->delegate = delegate;
}

TableColumn *OutlineView::outlineTableColumn() const
{
    // Once the chosen column is no longer in the table, the first column takes over the marks and
    // the indent.
    if (o->outlineColumn && indexOfTableColumn(o->outlineColumn) >= 0)
        return o->outlineColumn;
    const auto &columns = tableImpl().columns;
    return columns.empty() ? nullptr : columns.front().get();
}

void OutlineView::setOutlineTableColumn(TableColumn *column)
{
    o->outlineColumn = column;
    if (auto *widget = tableImpl().widget.data())
        widget->viewport()->update();
}

// Items and rows.

core::Id OutlineView::itemAtRow(long row) const
{
    return row >= 0 && size_t(row) < o->rows.size() ? o->rows[size_t(row)]->item : nullptr;
}

// Searches the shown rows only, so an item under a closed parent gives -1, while levelForItem()
// still finds its level if it is loaded.
long OutlineView::rowForItem(const core::Id &item) const
{
    for (size_t row = 0; row < o->rows.size(); ++row)
        if (core::isEqual(o->rows[row]->item, item))
            return long(row);
    return -1;
}

long OutlineView::levelForRow(long row) const
{
    return row >= 0 && size_t(row) < o->rows.size() ? o->rows[size_t(row)]->level : -1;
}

long OutlineView::levelForItem(const core::Id &item) const
{
    if (!item)
        return -1;
    const Node *node = o->find(item);
    return node ? node->level : -1;
}

bool OutlineView::isExpandable(const core::Id &item)
{
    return o->expandable(item);
}

bool OutlineView::isItemExpanded(const core::Id &item) const
{
    // Null finds the root and so gives true; an open item inside a closed one also counts as
    // expanded.
    const Node *node = o->find(item);
    return node && node->expanded;
}

void OutlineView::expandItemExpandChildren(const core::Id &item, bool expandChildren)
{
    // The data source and the delegate are called on the way, and they might release the last
    // other reference to the outline.
    core::Ref<OutlineView> keep(this);
    Node *node = o->find(item);
    // With null and expandChildren set this opens the whole tree; with null alone nothing changes,
    // as the root is already open.
    if (node && o->expand(*node, expandChildren))
        o->applyRows();
}

void OutlineView::collapseItem(const core::Id &item)
{
    // Null is ignored, so the root cannot be closed.
    Node *node = item ? o->find(item) : nullptr;
    if (!node || !node->expanded)
        return;
    core::Ref<OutlineView> keep(this);
    // The child nodes are kept, so opening the item again neither asks for its children anew nor
    // forgets which of them were open.
    node->expanded = false;
    o->applyRows();
}

void OutlineView::reloadItemReloadChildren(const core::Id &item, bool reloadChildren)
{
    if (!item && reloadChildren) {
        reloadData();
        return;
    }
    Node *node = item ? o->find(item) : nullptr;
    if (node && reloadChildren) {
        core::Ref<OutlineView> keep(this);
        std::vector<core::Id> open;
        o->collectExpanded(*node, open);
        // The rows still point at the children about to go.
        const Nodes::Selected selected = o->selectedItems();
        node->children.clear();
        node->loaded = false;
        // A closed item is left unloaded and gets its new children when it is next opened.
        if (node->expanded) {
            o->load(*node);
            o->reopen(*node, open);
        }
        o->applyRows(selected);
    }
    // Nodes holds items but no cell values, so when the children are not reloaded a repaint is all
    // that is needed.
    if (auto *widget = tableImpl().widget.data())
        widget->viewport()->update();
}

void OutlineView::reloadData()
{
    if (!o)
        return; // the table's constructor: nothing to show yet
    core::Ref<OutlineView> keep(this);
    std::vector<core::Id> open;
    // Has to come before the nodes are cleared, as the open state lives in them.
    o->collectExpanded(o->root, open);
    o->root.children.clear();
    o->root.loaded = false;
    // The pointers in it are already dead; a data source that asks for a row while loading gets
    // null or -1 instead.
    o->rows.clear();
    o->load(o->root);
    o->reopen(o->root, open);
    o->collectRows(o->root);
    // Comes last, so that a row count taken there through numberOfRowsFromDataSource() is the new
    // one.
    TableView::reloadData();
}

long OutlineView::numberOfRowsFromDataSource()
{
    return long(o->rows.size());
}

core::Id OutlineView::objectValueForColumnRow(TableColumn *column, long row)
{
    // A row outside the list reaches the data source as the null item.
    return o->dataSource ? o->dataSource->outlineViewObjectValueForTableColumnByItem(this, column,
                                                                                     itemAtRow(row))
                         : nullptr;
}

void OutlineView::setObjectValueForColumnRow(const core::Id &object, TableColumn *column, long row)
{
    if (o->dataSource)
        o->dataSource->outlineViewSetObjectValueForTableColumnByItem(this, object, column,
                                                                     itemAtRow(row));
}

void OutlineView::willDisplayCellForColumnRow(Cell *cell, TableColumn *column, long row)
{
    if (o->delegate)
        o->delegate->outlineViewWillDisplayCellForTableColumnItem(this, cell, column,
                                                                  itemAtRow(row));
}

bool OutlineView::shouldSelectRow(long row)
{
    return !o->delegate || o->delegate->outlineViewShouldSelectItem(this, itemAtRow(row));
}

bool OutlineView::shouldEditColumnRow(TableColumn *column, long row)
{
    return !o->delegate ||
           o->delegate->outlineViewShouldEditTableColumnItem(this, column, itemAtRow(row));
}

// Drawing and the disclosure mark.

core::Rect OutlineView::cellFrameForColumnRow(long column, long row) const
{
    core::Rect frame = TableView::cellFrameForColumnRow(column, row);
    if (!o->isOutlineColumn(column) || row < 0 || size_t(row) >= o->rows.size())
        return frame;
    // Limited to the cell's width so that the rest is never negative: level 3 needs 62, but in a
    // cell 50 wide the indent is 50 and the content has no width.
    const double indent =
        std::min(frame.width(), double(o->rows[size_t(row)]->level) * IndentPerLevel + MarkWidth);
    frame.origin.x += indent;
    frame.size.width -= indent;
    return frame;
}

void OutlineView::drawDecorationsOfColumnRow(long column, long row)
{
    // A negative row turns into a huge unsigned number, so the one comparison rejects it too.
    if (!o->isOutlineColumn(column) || size_t(row) >= o->rows.size())
        return;
    const Node *node = o->rows[size_t(row)];
    if (!o->expandable(node->item))
        return;
    const core::Rect mark = o->markRect(column, row);
    const double cx = mark.midX(), cy = mark.midY(), r = 4;
    auto path = BezierPath::bezierPath();
    // With y downward, the open mark is a triangle pointing down and the closed one points right.
    if (node->expanded) {
        path->moveToPoint({cx - r, cy - r / 2});
        path->lineToPoint({cx + r, cy - r / 2});
        path->lineToPoint({cx, cy + r});
    } else {
        path->moveToPoint({cx - r / 2, cy - r});
        path->lineToPoint({cx + r, cy});
        path->lineToPoint({cx - r / 2, cy + r});
    }
    path->closePath();
    Color::darkGrayColor()->set();
    path->fill();
}

// Tests only the horizontal position, the row being given. True means that the mark of an
// expandable item was hit, even if the delegate then refuses to open it.
bool OutlineView::mouseDownOnDecoration(long column, long row, core::Point point)
{
    if (!o->isOutlineColumn(column) || size_t(row) >= o->rows.size())
        return false;
    const core::Rect mark = o->markRect(column, row);
    if (point.x < mark.minX() || point.x >= mark.maxX())
        return false;
    // A copy, since opening or closing rebuilds the rows it was read from.
    const core::Id item = o->rows[size_t(row)]->item;
    if (!o->expandable(item))
        return false;
    if (isItemExpanded(item))
        collapseItem(item);
    else
        expandItem(item);
    return true;
}

void OutlineView::mouseDownInHeaderOfColumn(TableColumn *column)
{
    if (o->delegate)
        o->delegate->outlineViewMouseDownInHeaderOfTableColumn(this, column);
}

void OutlineView::selectionDidChange()
{
    if (auto *widget = tableImpl().widget.data())
        widget->viewport()->update();
    // With a count of zero the outline has no owner, and the reference taken below would become
    // its only one; so it is just repainted.
    if (retainCount() == 0)
        return;
    core::Ref<OutlineView> keep(this);
    auto note = core::Notification::notificationWithNameObjectUserInfo(
        OutlineViewSelectionDidChangeNotification, keep, nullptr);
    // The delegate hears of the change before the notification centre's observers, with the same
    // notification.
    if (o->delegate)
        o->delegate->outlineViewSelectionDidChange(note.get());
    core::NotificationCenter::defaultCenter()->postNotification(note);
}

// Drag and drop.

bool OutlineView::dragRowsWithEvent(const std::vector<long> &rows, const core::Ref<Event> &event)
{
    if (!o->dataSource || rows.empty())
        return false;
    std::vector<core::Id> items;
    for (long row : rows)
        items.push_back(itemAtRow(row));
    auto board = Pasteboard::pasteboardWithName(DragPboard);
    if (!o->dataSource->outlineViewWriteItemsToPasteboard(this, core::Array::with(items),
                                                          board.get()))
        return false;
    // The image: the dragged rows as they are drawn.
    core::Rect area = rectOfRow(rows.front());
    // The picture covers one rectangle around the dragged rows, so dragging rows 1 and 3 shows row
    // 2 as well.
    for (long row : rows)
        area = area.unionRect(rectOfRow(row));
    core::Ref<Image> image;
    if (QWidget *w = widget(); w && !area.isEmpty()) {
        const QImage pixels = w->grab(QRect(int(area.minX()), int(area.minY()), int(area.width()),
                                            int(area.height())))
                                  .toImage();
        // Without a widget or a visible area the image stays null and the drag is still started.
        image = core::make<Image>();
        image->addRepresentation(BitmapImageRep::initWithQImage(pixels));
        image->setSize(area.size);
    }
    // The position is the lower left corner of the dragged rows, since y grows downward.
    dragImageAtOffsetEventPasteboardSourceSlideBack(image, {area.minX(), area.maxY()}, {0, 0},
                                                    event, board, this, true);
    return true;
}

unsigned OutlineView::draggingSourceOperationMaskForLocal(bool isLocal)
{
    return isLocal ? DragOperationEvery : DragOperationCopy;
}

void OutlineView::setDropItemDropChildIndex(const core::Id &item, long index)
{
    // Meant to be called while the drop is being validated; the next validation overwrites it. The
    // index is not checked here, and insertionY() treats one past the last child as the end.
    o->dropItem = item;
    o->dropIndex = index;
}

bool OutlineView::shouldCollapseAutoExpandedItemsForDeposited(bool)
{
    // Items opened by hovering close again both after a drop and when the drag leaves; a subclass
    // can answer differently for each case.
    return true;
}

unsigned OutlineView::draggingEntered(DraggingInfo *sender)
{
    // Coming back in during the same drag keeps what it opened.
    if (sender->draggingSequenceNumber() != o->dragSequence) {
        o->dragSequence = sender->draggingSequenceNumber();
        o->autoExpanded.clear();
        o->hoverItem = nullptr;
    }
    return o->validate(sender);
}

unsigned OutlineView::draggingUpdated(DraggingInfo *sender)
{
    return o->validate(sender);
}

void OutlineView::draggingExited(DraggingInfo *)
{
    o->endIndicator();
    o->collapseAutoExpanded(false);
}

bool OutlineView::performDragOperation(DraggingInfo *sender)
{
    o->endIndicator();
    // Keeps a pending opening from changing the rows while the drop is carried out.
    core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(this);
    // Uses the place and the operation left by the last validation; the pointer's position is not
    // looked at again.
    const bool accepted =
        o->dataSource && o->dropOperation != DragOperationNone &&
        o->dataSource->outlineViewAcceptDropItemChildIndex(this, sender, o->dropItem, o->dropIndex);
    // After an accepted drop the opened items stay until concludeDragOperation(), which closes
    // them as deposited.
    if (!accepted)
        o->collapseAutoExpanded(false);
    return accepted;
}

void OutlineView::concludeDragOperation(DraggingInfo *)
{
    o->collapseAutoExpanded(true);
}

void OutlineView::drawOverRows()
{
    if (!o->showIndicator)
        return;
    auto color = Color::colorWithDeviceRedGreenBlueAlpha(0.15, 0.35, 0.85, 1);
    color->set();
    if (o->dropIndex < 0) {
        // A drop onto no item, or onto one that is not shown, frames the whole outline.
        const long row = o->dropItem ? rowForItem(o->dropItem) : -1;
        core::Rect rect = row >= 0 ? rectOfRow(row) : bounds();
        // Drawn one unit inside, so that the line, two units wide, stays within the rectangle.
        auto path = BezierPath::bezierPathWithRect(
            {rect.minX() + 1, rect.minY() + 1, rect.width() - 2, rect.height() - 2});
        path->setLineWidth(2);
        path->stroke();
        return;
    }
    const auto y = o->insertionY();
    if (!y)
        return;
    // The line starts where the content of the new item would: under a level 1 parent that is
    // level 2, so 2 * 16 + 14 = 46 from the column's left edge.
    const long level = o->dropItem ? levelForItem(o->dropItem) + 1 : 0;
    const long column = indexOfTableColumn(outlineTableColumn());
    const double left = (column >= 0 ? rectOfColumn(column).minX() : 0) +
                        double(level) * IndentPerLevel + MarkWidth;
    auto path = BezierPath::bezierPath();
    path->moveToPoint({left, *y});
    path->lineToPoint({bounds().maxX(), *y});
    path->setLineWidth(2);
    path->stroke();
}

} // namespace ui
