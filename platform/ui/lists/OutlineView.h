#pragma once

#include <platform/ui/UIExport.h>
#include <platform/ui/pasteboard/DraggingSource.h>

#include "TableView.h"

#include <memory>

namespace ui {

class OutlineViewDataSource;
class OutlineViewDelegate;

inline const QString OutlineViewSelectionDidChangeNotification =
    QStringLiteral("NSOutlineViewSelectionDidChangeNotification");

// A table view whose rows are the visible items of a tree that its data source serves
// lazily (nil is the root, whose children are at level 0). The outline holds every item it
// was handed until the next reload; items are compared with isEqual. The outline column
// (the first unless set) shows each item indented by its level, after a disclosure mark
// for items that can expand; a click on the mark expands or collapses.
//
// Drags: pressing rows and moving the mouse asks the data source to write the items to the
// drag pasteboard. As a drag moves over the outline (registered for its types by the
// caller), the data source validates the proposed place and may retarget it with
// setDropItemDropChildIndex; the drop indicator shows the retargeted place, and the drop
// goes there. A closed item under the pointer for a second opens; items so opened close
// after the drop when shouldCollapseAutoExpandedItemsForDeposited answers YES.
class UI_EXPORT OutlineView : public TableView, public DraggingSource
{
    CORE_OBJECT(OutlineView)
public:
    OutlineView();
    explicit OutlineView(const core::Rect &frame);
    ~OutlineView() override;
    static core::Ref<OutlineView> initWithFrame(const core::Rect &frame);

    [[nodiscard]] OutlineViewDataSource *outlineDataSource() const;
    void setDataSource(OutlineViewDataSource *dataSource);
    [[nodiscard]] OutlineViewDelegate *outlineDelegate() const;
    void setDelegate(OutlineViewDelegate *delegate);

    [[nodiscard]] TableColumn *outlineTableColumn() const;
    void setOutlineTableColumn(TableColumn *column);

    // nil outside the rows.
    [[nodiscard]] core::Id itemAtRow(long row) const;
    // -1 for an item not shown.
    [[nodiscard]] long rowForItem(const core::Id &item) const;
    // -1 outside the rows.
    [[nodiscard]] long levelForRow(long row) const;
    // -1 for an item the outline does not hold.
    [[nodiscard]] long levelForItem(const core::Id &item) const;
    [[nodiscard]] bool isExpandable(const core::Id &item);
    [[nodiscard]] bool isItemExpanded(const core::Id &item) const;
    void expandItem(const core::Id &item) { expandItemExpandChildren(item, false); }
    void expandItemExpandChildren(const core::Id &item, bool expandChildren);
    void collapseItem(const core::Id &item);
    // Redraws the item; with its children, asks for them again (and only for them).
    void reloadItem(const core::Id &item) { reloadItemReloadChildren(item, false); }
    void reloadItemReloadChildren(const core::Id &item, bool reloadChildren);
    // Asks for every item again; items that were open and are still there stay open.
    void reloadData() override;

    // Retargets the drop being validated.
    void setDropItemDropChildIndex(const core::Id &item, long index);
    // YES: items opened during a drag close again after it.
    [[nodiscard]] virtual bool shouldCollapseAutoExpandedItemsForDeposited(bool deposited);

    unsigned draggingEntered(DraggingInfo *sender) override;
    unsigned draggingUpdated(DraggingInfo *sender) override;
    void draggingExited(DraggingInfo *sender) override;
    bool performDragOperation(DraggingInfo *sender) override;
    void concludeDragOperation(DraggingInfo *sender) override;
    // Every operation inside the process, copies outside it.
    [[nodiscard]] unsigned draggingSourceOperationMaskForLocal(bool isLocal) override;

    // Forgets a data source or delegate that is going away, in every outline.
    static void forgetDataSource(const OutlineViewDataSource *dataSource);
    static void forgetDelegate(const OutlineViewDelegate *delegate);

    struct Nodes;

protected:
    [[nodiscard]] long numberOfRowsFromDataSource() override;
    [[nodiscard]] core::Id objectValueForColumnRow(TableColumn *column, long row) override;
    void setObjectValueForColumnRow(const core::Id &object, TableColumn *column, long row) override;
    void willDisplayCellForColumnRow(Cell *cell, TableColumn *column, long row) override;
    [[nodiscard]] bool shouldSelectRow(long row) override;
    [[nodiscard]] bool shouldEditColumnRow(TableColumn *column, long row) override;
    [[nodiscard]] core::Rect cellFrameForColumnRow(long column, long row) const override;
    void drawDecorationsOfColumnRow(long column, long row) override;
    bool mouseDownOnDecoration(long column, long row, core::Point point) override;
    bool dragRowsWithEvent(const std::vector<long> &rows, const core::Ref<Event> &event) override;
    void mouseDownInHeaderOfColumn(TableColumn *column) override;
    void drawOverRows() override;
    void selectionDidChange() override;

private:
    std::unique_ptr<Nodes> o;
};

} // namespace ui
