#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Ref.h>

namespace core {
class Object;
}

namespace ui {

class TableColumn;
class TableView;

// What a table view asks for its rows, lazily: only for rows it shows, and never for a
// row at or beyond the count the data source answers at that moment. Each operation's
// default answers as if the data source did not implement it. A data source that goes
// away is forgotten by every table that used it.
class UI_EXPORT TableViewDataSource
{
public:
    TableViewDataSource() = default;
    TableViewDataSource(const TableViewDataSource &) = default;
    TableViewDataSource &operator=(const TableViewDataSource &) = default;
    virtual ~TableViewDataSource();

    [[nodiscard]] virtual long numberOfRowsInTableView(TableView *tableView);
    [[nodiscard]] virtual core::Id
    tableViewObjectValueForTableColumnRow(TableView *tableView, TableColumn *column, long row);
    // An edited cell's value, written back once when the edit ends.
    virtual void tableViewSetObjectValueForTableColumnRow(TableView *tableView,
                                                          const core::Id &object,
                                                          TableColumn *column, long row);
};

} // namespace ui
