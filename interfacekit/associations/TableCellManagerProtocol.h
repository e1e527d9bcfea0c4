#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/runtime/Object.h>

namespace ui {
class Cell;
class TableColumn;
class TableView;
} // namespace ui

namespace panelore {

// Asked by a table's association before each cell is drawn, with the row's displayed
// object; the manager may change the cell (an icon, a colour).
class PANELORE_EXPORT TableCellManagerProtocol
{
public:
    virtual ~TableCellManagerProtocol();
    virtual void tableViewWillDisplayCellForTableColumnObject(ui::TableView *tableView,
                                                              ui::Cell *cell,
                                                              ui::TableColumn *tableColumn,
                                                              const core::Id &object) = 0;
};

} // namespace panelore
