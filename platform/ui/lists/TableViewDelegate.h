#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Ref.h>

namespace core {
class Notification;
}

namespace ui {

class Cell;
class TableColumn;
class TableView;

// What a table view tells its delegate and asks it. Each operation's default answers as
// if the delegate did not implement it. A delegate that goes away is forgotten by every
// table that used it.
class UI_EXPORT TableViewDelegate
{
public:
    TableViewDelegate() = default;
    TableViewDelegate(const TableViewDelegate &) = default;
    TableViewDelegate &operator=(const TableViewDelegate &) = default;
    virtual ~TableViewDelegate();

    // Before each cell is drawn, with the row's value already in the cell.
    virtual void tableViewWillDisplayCellForTableColumnRow(TableView *tableView, Cell *cell,
                                                           TableColumn *column, long row);
    // Asked before a click or a key selects the row; YES by default.
    [[nodiscard]] virtual bool tableViewShouldSelectRow(TableView *tableView, long row);
    // YES by default: the column's editable flag decides.
    [[nodiscard]] virtual bool tableViewShouldEditTableColumnRow(TableView *tableView,
                                                                 TableColumn *column, long row);
    // After every change of the selection, by the user or by code; the notification is
    // NSTableViewSelectionDidChangeNotification, also posted to the default center.
    virtual void tableViewSelectionDidChange(core::Notification *notification);
    // Every click on a column's header.
    virtual void tableViewMouseDownInHeaderOfTableColumn(TableView *tableView, TableColumn *column);
};

} // namespace ui
