#pragma once

#include "TableView.h"

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <set>
#include <vector>

namespace ui {

namespace detail {

// The model Qt's view counts rows with: the count the table last took from its data
// source, nothing more. Values never pass through it: the cells draw them.
class TableModel final : public QAbstractTableModel
{
public:
    explicit TableModel(TableView *table) : _table(table) {}
    void reset(int rows);
    void detach() { _table = nullptr; }
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    TableView *_table; // not owned: the table owns the widget that owns this
    int _rows = 0;
};

// Draws each cell through the table's data cells.
class TableCellPainter final : public QStyledItemDelegate
{
public:
    explicit TableCellPainter(TableView *table) : _table(table) {}
    void detach() { _table = nullptr; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    TableView *_table; // not owned
};

// The Qt view: it scrolls, lays out rows and columns and shows the header; selection,
// sorting and editing are the table's own.
class TableWidget final : public QTableView
{
public:
    explicit TableWidget(TableView *table);
    void detach();
    // The layout Qt keeps for later is made now: scrolling needs the scroll bars' ranges.
    void settle() { executeDelayedItemsLayout(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TableView *_table; // not owned
};

} // namespace detail

struct TableView::Impl
{
    TableView *self = nullptr; // not owned: the table this is part of
    QPointer<detail::TableWidget> widget;
    detail::TableModel *model = nullptr;         // owned by the widget
    detail::TableCellPainter *painter = nullptr; // owned by the widget
    TableViewDataSource *dataSource = nullptr;   // not owned; cleared when it goes
    TableViewDelegate *delegate = nullptr;       // not owned; cleared when it goes
    std::vector<core::Ref<TableColumn>> columns;
    long rows = 0; // the count Qt's view shows
    // Set while the table itself resets or sizes the header's sections: only the user's
    // resizing changes a column's width.
    bool sizingSections = false;

    std::set<long> selection;
    long lastSelected = -1;
    long anchor = -1;
    bool allowsEmpty = true;
    bool allowsMultiple = false;
    long clickedRow = -1;
    long clickedColumn = -1;
    core::Ref<Color> background;
    core::Object *target = nullptr; // not owned
    core::Selector doubleAction;
    double rowHeight = 17;

    // The edit in progress.
    long editedRow = -1;
    long editedColumn = -1;
    QPointer<QWidget> editor;

    // The press in progress: a plain click on one of several selected rows keeps them
    // selected until the release, so that they can be dragged together.
    core::Point pressPoint;
    long pressedRow = -1;
    bool selectOnRelease = false;
    bool dragging = false;

    // While Qt paints: the data source's count at the start of the paint.
    long paintRowLimit = -1;

    [[nodiscard]] QPoint viewportOrigin() const;
    void drawCell(QPainter *painter, long row, long column);
    void paintOverRows();
    void applyColumns();
    void resetModel();
    void applyRowHeight();
    void setSelection(std::set<long> rows, long last);
    // Ends the edit; writes it back when asked to.
    void endEditing(bool commit);
    void startEditor(long column, long row, bool select);
    [[nodiscard]] long dataSourceCount() const;
    // The rows the viewport shows whole.
    [[nodiscard]] long visibleRows() const;
};

} // namespace ui
