#pragma once

#include <platform/ui/UIExport.h>
#include <platform/ui/app/View.h>

#include <platform/core/runtime/Selector.h>

#include <QString>

#include <memory>
#include <vector>

namespace ui {

class Cell;
class Color;
class TableColumn;
class TableViewDataSource;
class TableViewDelegate;

inline const QString TableViewSelectionDidChangeNotification =
    QStringLiteral("NSTableViewSelectionDidChangeNotification");

// Rows of values in columns, served by a data source and drawn by each column's data cell.
// The table is flipped: row 0 at the top, y growing downward. Its coordinates are those of
// its own area, the header included; it scrolls itself, so a row's rectangle moves as it
// scrolls. Cells draw while the table's canvas is current, with their frames in these
// coordinates: the column's data cell takes the row's value, the delegate may adjust it,
// then the cell draws itself.
//
// The data source and the delegate are not retained. The table never asks for a row at or
// beyond the count the data source answers at that moment: rows that went away before the
// next reloadData or noteNumberOfRowsChanged are drawn empty.
//
// Selection is the table's own: every change, by the user or by code, tells the delegate
// (tableViewSelectionDidChange:) and posts NSTableViewSelectionDidChangeNotification.
// mouseDown: is the platform's handling (a click selects, Shift extends, Command toggles, a
// double click edits an editable cell or sends the double action), so that subclasses can
// replace it and fall back to it.
class UI_EXPORT TableView : public View
{
    CORE_OBJECT(TableView)
public:
    TableView();
    explicit TableView(const core::Rect &frame);
    ~TableView() override;
    static core::Ref<TableView> initWithFrame(const core::Rect &frame);

    [[nodiscard]] bool isFlipped() const override { return true; }

    [[nodiscard]] TableViewDataSource *dataSource() const;
    void setDataSource(TableViewDataSource *dataSource);
    [[nodiscard]] TableViewDelegate *delegate() const;
    void setDelegate(TableViewDelegate *delegate);

    // Columns.
    [[nodiscard]] core::Ref<core::Array> tableColumns() const;
    [[nodiscard]] long numberOfColumns() const;
    // nullptr when no column has the identifier.
    [[nodiscard]] TableColumn *tableColumnWithIdentifier(const core::Id &identifier) const;
    void addTableColumn(const core::Ref<TableColumn> &column);
    void removeTableColumn(TableColumn *column);
    // -1 for a column not in the table.
    [[nodiscard]] long indexOfTableColumn(const TableColumn *column) const;

    // Rows. reloadData asks the data source everything again and ends an edit without
    // writing it back; noteNumberOfRowsChanged asks only the count again.
    virtual void reloadData();
    void noteNumberOfRowsChanged();
    [[nodiscard]] long numberOfRows() const;
    [[nodiscard]] double rowHeight() const;
    void setRowHeight(double height);
    void scrollRowToVisible(long row);

    // Geometry, in the table's coordinates; -1 or the zero rectangle outside.
    [[nodiscard]] long rowAtPoint(core::Point point) const;
    [[nodiscard]] long columnAtPoint(core::Point point) const;
    [[nodiscard]] core::Rect rectOfRow(long row) const;
    [[nodiscard]] core::Rect rectOfColumn(long column) const;
    [[nodiscard]] core::Rect frameOfCellAtColumnRow(long column, long row) const;
    // The row and column of the last click in the table's rows; -1 when none.
    [[nodiscard]] long clickedRow() const;
    [[nodiscard]] long clickedColumn() const;

    [[nodiscard]] core::Ref<Color> backgroundColor() const;
    void setBackgroundColor(const core::Ref<Color> &color);
    // nil hides the header; any other view shows the table's own header again.
    void setHeaderView(const core::Ref<View> &headerView);
    [[nodiscard]] bool hasHeaderView() const;

    // The double action goes to the target (the responder chain when nil) with the table
    // as sender; nothing happens without a double action.
    [[nodiscard]] core::Object *target() const;
    void setTarget(core::Object *target);
    [[nodiscard]] core::Selector doubleAction() const;
    void setDoubleAction(core::Selector action);

    // Selection. A table that does not allow several rows replaces instead of extending;
    // one that does not allow an empty selection refuses to deselect its last row.
    void selectRowByExtendingSelection(long row, bool extend);
    void deselectRow(long row);
    void deselectAll(const core::Id &sender);
    void selectAll(const core::Id &sender);
    // The last row selected; -1 for none.
    [[nodiscard]] long selectedRow() const;
    // In ascending order.
    [[nodiscard]] std::vector<long> selectedRows() const;
    // The selected rows as numbers, in ascending order.
    [[nodiscard]] core::Ref<core::Array> selectedRowEnumerator() const;
    [[nodiscard]] long numberOfSelectedRows() const;
    [[nodiscard]] bool isRowSelected(long row) const;
    // YES unless set.
    [[nodiscard]] bool allowsEmptySelection() const;
    void setAllowsEmptySelection(bool flag);
    // NO unless set.
    [[nodiscard]] bool allowsMultipleSelection() const;
    void setAllowsMultipleSelection(bool flag);

    // Editing: a text editor over the cell (a combo editor for combo-box cells). The edit
    // ends with Return, Tab, a click elsewhere or the table resigning first responder, and
    // is then written back once through the data source; Escape and reloadData drop it.
    void editColumnRowWithEventSelect(long column, long row, const core::Ref<Event> &event,
                                      bool select);
    [[nodiscard]] long editedRow() const;
    [[nodiscard]] long editedColumn() const;

    [[nodiscard]] bool acceptsFirstResponder() const override { return true; }
    bool resignFirstResponder() override;
    void mouseDown(const core::Ref<Event> &event) override;
    void mouseDragged(const core::Ref<Event> &event) override;
    void mouseUp(const core::Ref<Event> &event) override;
    // The arrows, Page Up and Page Down, Home and End move the selection from the last row
    // selected, Shift extending it from its anchor; each move selects only a row the
    // delegate lets select and shows it. Other keys go the widget's way.
    void keyDown(const core::Ref<Event> &event) override;

    // Forgets a data source or delegate that is going away, in every table.
    static void forgetDataSource(const TableViewDataSource *dataSource);
    static void forgetDelegate(const TableViewDelegate *delegate);

    struct Impl;
    [[nodiscard]] Impl &tableImpl() const { return *t; }

protected:
    // The rows through these: the outline view answers them from its items.
    [[nodiscard]] virtual long numberOfRowsFromDataSource();
    [[nodiscard]] virtual core::Id objectValueForColumnRow(TableColumn *column, long row);
    virtual void setObjectValueForColumnRow(const core::Id &object, TableColumn *column, long row);
    virtual void willDisplayCellForColumnRow(Cell *cell, TableColumn *column, long row);
    [[nodiscard]] virtual bool shouldSelectRow(long row);
    [[nodiscard]] virtual bool shouldEditColumnRow(TableColumn *column, long row);
    // The part of a cell's frame that its cell draws in (the outline column leaves room for
    // the indentation and the disclosure mark), and what the table draws beside it.
    [[nodiscard]] virtual core::Rect cellFrameForColumnRow(long column, long row) const;
    virtual void drawDecorationsOfColumnRow(long column, long row);
    // A press on a row's decoration (the disclosure mark) is handled here; whether it was.
    virtual bool mouseDownOnDecoration(long column, long row, core::Point point);
    // Starts a drag of the rows pressed when the mouse moves with the button down; whether
    // one started. NO by default: a table drags nothing by itself.
    virtual bool dragRowsWithEvent(const std::vector<long> &rows, const core::Ref<Event> &event);
    // A click on the column's header (tableView:mouseDownInHeaderOfTableColumn:).
    virtual void mouseDownInHeaderOfColumn(TableColumn *column);
    // Draws over the rows once they are drawn (the outline's drop indicator); nothing here.
    virtual void drawOverRows();
    // Sends the selection announcements (tableViewSelectionDidChange: and the notification).
    virtual void selectionDidChange();

private:
    std::unique_ptr<Impl> t;
};

} // namespace ui
