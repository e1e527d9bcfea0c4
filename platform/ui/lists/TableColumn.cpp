/*
 * Holds a column's settings and passes visible changes on. Setting the title, data cell, widths or
 * resizable flag stores the value and has the owning table reapply its columns; outside a table
 * the value is just kept.
 */
#include "TableColumn.h"

#include "TableView.h"
#include "TableView_p.h"

#include <platform/ui/controls/TextFieldCell.h>

#include <platform/core/runtime/Class.h>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(TableColumn, core::Object, "TableColumn")
{
    c.alias(QStringLiteral("NSTableColumn"));
    c.method("identifier", &TableColumn::identifier);
    c.method("setIdentifier:", &TableColumn::setIdentifier);
}

TableColumn::TableColumn() : _dataCell(core::make<TextFieldCell>()) {}

TableColumn::TableColumn(const core::Id &identifier) : TableColumn()
{
    _identifier = identifier;
}

TableColumn::~TableColumn() = default;

core::Ref<TableColumn> TableColumn::initWithIdentifier(const core::Id &identifier)
{
    return core::make<TableColumn>(identifier);
}

void TableColumn::setTitle(const QString &title)
{
    _title = title;
    changed();
}

void TableColumn::setDataCell(const core::Ref<Cell> &cell)
{
    _dataCell = cell;
    changed();
}

core::Ref<Cell> TableColumn::dataCellForRow(long) const
{
    return _dataCell;
}

void TableColumn::setWidth(double width)
{
    // The inner max keeps the bounds in the order std::clamp requires: with a minimum of 50 and a
    // maximum of 20, a width of 30 becomes 50.
    _width = std::clamp(width, _minWidth, std::max(_minWidth, _maxWidth));
    changed();
}

void TableColumn::setMinWidth(double width)
{
    _minWidth = std::max(0.0, width);
    // Fits the current width to the new bound and, through setWidth, tells the table.
    setWidth(_width);
}

void TableColumn::setMaxWidth(double width)
{
    _maxWidth = width;
    setWidth(_width);
}

void TableColumn::setResizable(bool flag)
{
    _resizable = flag;
    changed();
}

void TableColumn::changed()
{
    if (_tableView)
        _tableView->tableImpl().applyColumns();
}

} // namespace ui
