/*
 * Runs a table view on top of a Qt table widget that supplies only scrolling, the header and cell
 * geometry. The Qt model carries just counts and titles; cell values are asked of the data source
 * each time a cell is drawn, through virtual hooks that a subclass can replace. Selection, editing
 * and mouse presses are handled here with state kept in Impl, Qt's own versions being switched
 * off. The row count is cached, so noteNumberOfRowsChanged or reloadData has to follow a change in
 * the data source; painting alone checks the live count.
 */
#include "TableView.h"

#include "TableColumn.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "TableView_p.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Conforming_p.h>
#include <platform/ui/app/Guard_p.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Cell.h>
#include <platform/ui/controls/ComboBoxCell.h>
#include <platform/ui/controls/ControlWidgets_p.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/PainterCanvas.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ui {

using detail::guarded;

// Data source and delegate arrive here as untyped objects, so detail::conforming turns them into
// the interfaces that the typed setters take.
CORE_DEFINE_CLASS(TableView, View, "TableView")
{
    c.alias(QStringLiteral("NSTableView"));
    c.method("reloadData", &TableView::reloadData);
    c.method("numberOfRows", [](TableView &t) -> long long { return t.numberOfRows(); });
    c.method("selectedRow", [](TableView &t) -> long long { return t.selectedRow(); });
    c.method("deselectAll:", &TableView::deselectAll);
    c.method("selectAll:", &TableView::selectAll);
    // What interface files connect.
    c.method("setDataSource:", [](TableView &t, const core::Id &o) {
        t.setDataSource(detail::conforming<TableViewDataSource>(o, "table data source"));
    });
    c.method("setDelegate:", [](TableView &t, const core::Id &o) {
        t.setDelegate(detail::conforming<TableViewDelegate>(o, "table delegate"));
    });
    c.method("setTarget:", [](TableView &t, const core::Id &o) { t.setTarget(o.get()); });
    c.method("setDoubleAction:", &TableView::setDoubleAction);
}

namespace {

// Every table between the end of its constructor and the start of its destructor, as plain
// pointers that own nothing. The forget functions walk this list to find tables that still point
// at a dying data source or delegate.
std::vector<TableView *> &liveTables()
{
    static std::vector<TableView *> tables;
    return tables;
}

// How far the pointer moves with the button down before rows are dragged.
constexpr double DragDistance = 4;
// How near a header section's edge a press resizes the column instead of clicking it.
constexpr int ResizeMargin = 4;

} // namespace

// By now the derived part of the object is already destroyed. That does no harm, because
// forgetDataSource only compares the address and calls nothing on it.
TableViewDataSource::~TableViewDataSource()
{
    TableView::forgetDataSource(this);
}

long TableViewDataSource::numberOfRowsInTableView(TableView *)
{
    return 0;
}

core::Id TableViewDataSource::tableViewObjectValueForTableColumnRow(TableView *, TableColumn *,
                                                                    long)
{
    return nullptr;
}

void TableViewDataSource::tableViewSetObjectValueForTableColumnRow(TableView *, const core::Id &,
                                                                   TableColumn *, long)
{
}

TableViewDelegate::~TableViewDelegate()
{
    TableView::forgetDelegate(this);
}

void TableViewDelegate::tableViewWillDisplayCellForTableColumnRow(TableView *, Cell *,
                                                                  TableColumn *, long)
{
}

bool TableViewDelegate::tableViewShouldSelectRow(TableView *, long)
{
    return true;
}

bool TableViewDelegate::tableViewShouldEditTableColumnRow(TableView *, TableColumn *, long)
{
    return true;
}

void TableViewDelegate::tableViewSelectionDidChange(core::Notification *) {}

void TableViewDelegate::tableViewMouseDownInHeaderOfTableColumn(TableView *, TableColumn *) {}

// The Qt side.

namespace detail {

// Only the row count is stored. The column count is read from the table whenever Qt asks, so a
// change of columns needs this reset too before the header notices it.
void TableModel::reset(int rows)
{
    beginResetModel();
    _rows = rows;
    endResetModel();
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children. Without a table the
    // model is empty.
    return parent.isValid() || !_table ? 0 : _rows;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !_table ? 0 : int(_table->tableImpl().columns.size());
}

QVariant TableModel::data(const QModelIndex &, int) const
{
    // Nothing is served through the model: TableCellPainter has the table draw each cell, and
    // drawCell fetches the value itself.
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!_table || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const auto &columns = _table->tableImpl().columns;
    if (section < 0 || size_t(section) >= columns.size())
        return {};
    return columns[size_t(section)]->title();
}

// The style option is ignored, because drawCell works out the frame and the selected state from
// the table's own data.
void TableCellPainter::paint(QPainter *painter, const QStyleOptionViewItem &,
                             const QModelIndex &index) const
{
    if (TableView *table = _table)
        guarded([&] { table->tableImpl().drawCell(painter, index.row(), index.column()); });
}

// Selecting, editing and dragging are turned off in Qt because TableView's mouse and key methods
// do them; header sections are not clickable because mouseDown reports those presses itself.
TableWidget::TableWidget(TableView *table) : _table(table)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSortIndicatorShown(false);
    // Columns keep the widths they are given; room to their right stays empty.
    horizontalHeader()->setStretchLastSection(false);
    viewport()->setMouseTracking(false);
}

void TableWidget::detach()
{
    _table = nullptr;
}

void TableWidget::paintEvent(QPaintEvent *event)
{
    if (!_table) {
        QTableView::paintEvent(event);
        return;
    }
    // Rows may have gone since Qt took its count: none at or beyond the data source's
    // count of this moment is asked for.
    TableView::Impl &d = _table->tableImpl();
    // Set before the count is asked for, so a count that never arrives leaves the limit at 0 and
    // drawCell skips every row.
    d.paintRowLimit = 0;
    guarded([&] { d.paintRowLimit = d.dataSourceCount(); });
    QTableView::paintEvent(event);
    // A negative limit means no limit, for cells drawn outside a paint event.
    d.paintRowLimit = -1;
    // Comes after Qt has painted the cells, so that what drawOverRows draws lies on top of them.
    guarded([&] { d.paintOverRows(); });
}

} // namespace detail

// Construction.

TableView::TableView() : TableView(core::Rect(0, 0, 200, 100)) {}

// The widget is created in the base initialiser, before t exists, so TableWidget's constructor may
// only store the pointer it gets. The model and painter become children of the widget and are
// deleted with it. The table joins the live list last, once it is fully set up.
TableView::TableView(const core::Rect &frame)
    : View(new detail::TableWidget(this)), t(std::make_unique<Impl>())
{
    t->self = this;
    auto *widget = static_cast<detail::TableWidget *>(View::widget());
    t->widget = widget;
    t->model = new detail::TableModel(this);
    t->model->setParent(widget);
    t->painter = new detail::TableCellPainter(this);
    t->painter->setParent(widget);
    widget->setModel(t->model);
    widget->setItemDelegate(t->painter);
    t->applyRowHeight();
    // A column the user resized keeps its new width.
    QObject::connect(widget->horizontalHeader(), &QHeaderView::sectionResized, widget,
                     [this](int section, int, int size) {
                         // Qt sends this signal for sizes set in code as well; sizingSections
                         // marks those so they are not stored. Otherwise a column 99.6 wide, shown
                         // as 100 pixels, would have its width overwritten with 100.
                         if (!t->sizingSections && section >= 0 &&
                             size_t(section) < t->columns.size())
                             t->columns[size_t(section)]->setWidthQuietly(size);
                     });
    setFrame(frame);
    liveTables().push_back(this);
}

// Columns may be held by others and outlive the table, so their back pointers are cleared. The
// widget may still be there too: its header is disconnected, since that lambda captured this
// table, and then the model, painter and widget are cut loose so that later Qt calls do not reach
// a destroyed table.
TableView::~TableView()
{
    std::erase(liveTables(), this);
    for (const auto &column : t->columns)
        column->setTableView(nullptr);
    if (t->widget) {
        QObject::disconnect(t->widget->horizontalHeader(), nullptr, t->widget.data(), nullptr);
        t->model->detach();
        t->painter->detach();
        t->widget->detach();
    }
}

core::Ref<TableView> TableView::initWithFrame(const core::Rect &frame)
{
    return core::make<TableView>(frame);
}

// Clears the pointer without reloading. The cached row count stays until the next reload, but in a
// plain table the live count is then 0, so the next paint draws no cell.
void TableView::forgetDataSource(const TableViewDataSource *dataSource)
{
    for (TableView *table : liveTables())
        if (table->t->dataSource == dataSource)
            table->t->dataSource = nullptr;
}

void TableView::forgetDelegate(const TableViewDelegate *delegate)
{
    for (TableView *table : liveTables())
        if (table->t->delegate == delegate)
            table->t->delegate = nullptr;
}

TableViewDataSource *TableView::dataSource() const
{
    return t->dataSource;
}

// Reloads at once, so the new data source is asked for its row count before this returns and must
// be ready to answer.
void TableView::setDataSource(TableViewDataSource *dataSource)
{
    t->dataSource = dataSource;
    reloadData();
}

TableViewDelegate *TableView::delegate() const
{
    return t->delegate;
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    t->delegate = delegate;
}

// Columns.

core::Ref<core::Array> TableView::tableColumns() const
{
    return core::Array::withRefs(t->columns);
}

long TableView::numberOfColumns() const
{
    return long(t->columns.size());
}

// Returns the first match when several columns share an identifier, and nil when none has it.
TableColumn *TableView::tableColumnWithIdentifier(const core::Id &identifier) const
{
    for (const auto &column : t->columns)
        if (core::isEqual(column->identifier(), identifier))
            return column.get();
    return nullptr;
}

long TableView::indexOfTableColumn(const TableColumn *column) const
{
    for (size_t i = 0; i < t->columns.size(); ++i)
        if (t->columns[i].get() == column)
            return long(i);
    return -1;
}

// A column sits in one table at a time, so it leaves its old table first. Adding a column the
// table already has therefore moves it to the end.
void TableView::addTableColumn(const core::Ref<TableColumn> &column)
{
    CORE_ASSERT(column);
    if (TableView *old = column->tableView())
        old->removeTableColumn(column.get());
    t->endEditing(false);
    t->columns.push_back(column);
    column->setTableView(this);
    t->applyColumns();
}

void TableView::removeTableColumn(TableColumn *column)
{
    const long index = indexOfTableColumn(column);
    if (index < 0)
        return;
    // The table's reference may be the last one; this keeps the column alive for the setTableView
    // call after the erase.
    core::Ref<TableColumn> keep(column);
    // An edit remembers its column by index, which the erase would shift: with C edited as column
    // 2 of A, B, C, removing A puts C at 1. The typed text is dropped.
    t->endEditing(false);
    t->columns.erase(t->columns.begin() + index);
    column->setTableView(nullptr);
    t->applyColumns();
}

void TableView::Impl::applyColumns()
{
    // Brings the Qt header in line with the columns: their number, resize modes, widths and
    // titles. Called after any such change, and does nothing once the widget is gone.
    if (!widget)
        return;
    // The header learns of added or removed columns only through a model reset, and the loop below
    // needs a section for each column.
    if (model->columnCount() != widget->horizontalHeader()->count())
        resetModel();
    // The old value is put back at the end instead of false, so that a nested call does not clear
    // the mark while an outer one is still sizing.
    const bool wasSizing = std::exchange(sizingSections, true);
    QHeaderView *header = widget->horizontalHeader();
    for (size_t i = 0; i < columns.size(); ++i) {
        const TableColumn &column = *columns[i];
        const int section = int(i);
        header->setSectionResizeMode(section, column.isResizable() ? QHeaderView::Interactive
                                                                   : QHeaderView::Fixed);
        // Sections have whole-pixel sizes, so the rounded width is compared: 99.6 matches a
        // section of 100 and nothing is resized.
        if (header->sectionSize(section) != int(std::lround(column.width())))
            header->resizeSection(section, int(std::lround(column.width())));
    }
    header->setMinimumSectionSize(0);
    sizingSections = wasSizing;
    // The header reads titles through headerData only when told that they changed. With no columns
    // the range is 0 to 0 instead of ending at -1.
    model->headerDataChanged(Qt::Horizontal, 0, std::max(0, int(columns.size()) - 1));
    widget->viewport()->update();
}

void TableView::Impl::resetModel()
{
    const bool wasSizing = std::exchange(sizingSections, true);
    // Qt counts rows in int, so a larger count is cut to INT_MAX. Sizes that change during the
    // reset are marked as not coming from the user.
    model->reset(int(std::min<long>(rows, INT_MAX)));
    sizingSections = wasSizing;
}

// Rows.

long TableView::Impl::dataSourceCount() const
{
    // A negative answer from a data source counts as no rows.
    return std::max(0L, self->numberOfRowsFromDataSource());
}

// This hook and those that follow down to shouldEditColumnRow are the table's only way to its data
// source and delegate, and a subclass with another kind of source overrides them. With nothing
// attached they answer 0 rows, nil values, and YES to selecting and editing.
long TableView::numberOfRowsFromDataSource()
{
    return t->dataSource ? t->dataSource->numberOfRowsInTableView(this) : 0;
}

core::Id TableView::objectValueForColumnRow(TableColumn *column, long row)
{
    return t->dataSource ? t->dataSource->tableViewObjectValueForTableColumnRow(this, column, row)
                         : nullptr;
}

void TableView::setObjectValueForColumnRow(const core::Id &object, TableColumn *column, long row)
{
    if (t->dataSource)
        t->dataSource->tableViewSetObjectValueForTableColumnRow(this, object, column, row);
}

void TableView::willDisplayCellForColumnRow(Cell *cell, TableColumn *column, long row)
{
    if (t->delegate)
        t->delegate->tableViewWillDisplayCellForTableColumnRow(this, cell, column, row);
}

bool TableView::shouldSelectRow(long row)
{
    return !t->delegate || t->delegate->tableViewShouldSelectRow(this, row);
}

bool TableView::shouldEditColumnRow(TableColumn *column, long row)
{
    return !t->delegate || t->delegate->tableViewShouldEditTableColumnRow(this, column, row);
}

void TableView::reloadData()
{
    // The edit is dropped, not written back: after the reload the same row number may stand for
    // other data.
    t->endEditing(false);
    noteNumberOfRowsChanged();
    if (t->widget)
        t->widget->viewport()->update();
}

void TableView::noteNumberOfRowsChanged()
{
    const long rows = t->dataSourceCount();
    // Stored before anything else, because resetModel reads it.
    t->rows = rows;
    // A row that is gone cannot be edited any longer; with no edit running, editedRow is -1 and
    // the test fails.
    if (t->editedRow >= rows)
        t->endEditing(false);
    if (t->widget)
        t->resetModel();
    t->applyColumns();
    // Rows that went away leave the selection.
    std::set<long> kept;
    for (long row : t->selection)
        if (row < rows)
            kept.insert(row);
    // With 5 rows left, a selection of 1, 4 and 7 shrinks to 1 and 4. If 7 was the last selected,
    // -1 is passed and setSelection falls back to the highest row left, 4. The listeners hear of
    // it only when a row really dropped out.
    if (kept.size() != t->selection.size())
        t->setSelection(std::move(kept), t->lastSelected < rows ? t->lastSelected : -1);
}

long TableView::numberOfRows() const
{
    return t->rows;
}

double TableView::rowHeight() const
{
    return t->rowHeight;
}

void TableView::setRowHeight(double height)
{
    // Never below 1, since visibleRows divides by the height.
    t->rowHeight = std::max(1.0, height);
    t->applyRowHeight();
}

void TableView::Impl::applyRowHeight()
{
    if (!widget)
        return;
    QHeaderView *rowsHeader = widget->verticalHeader();
    rowsHeader->setMinimumSectionSize(1);
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(int(std::lround(rowHeight)));
}

long TableView::Impl::visibleRows() const
{
    // Whole rows only: a viewport 95 high with rows of 17 gives 5, the partly shown sixth being
    // left out.
    return widget ? long(widget->viewport()->height() / rowHeight) : 0;
}

void TableView::scrollRowToVisible(long row)
{
    // A row is scrolled to through its cell in column 0, so a table without columns has nothing to
    // scroll to.
    if (!t->widget || row < 0 || row >= t->rows || t->columns.empty())
        return;
    t->widget->settle();
    t->widget->scrollTo(t->model->index(int(row), 0));
}

// Geometry: the table's coordinates are its widget's; rows live in the viewport below the
// header.

QPoint TableView::Impl::viewportOrigin() const
{
    return widget ? widget->viewport()->geometry().topLeft() : QPoint();
}

// Points in the header or below the viewport give -1. With a header 20 high, rows of 17 and no
// scrolling, a point at y 60 is 40 into the viewport and hits row 2, which spans 34 to 51.
long TableView::rowAtPoint(core::Point point) const
{
    if (!t->widget)
        return -1;
    const QPoint origin = t->viewportOrigin();
    const double y = point.y - origin.y();
    if (y < 0 || y >= t->widget->viewport()->height())
        return -1;
    const int row = t->widget->rowAt(int(std::floor(y)));
    // Below the last row Qt answers -1, which passes through unchanged.
    return row < t->rows ? row : -1;
}

long TableView::columnAtPoint(core::Point point) const
{
    if (!t->widget)
        return -1;
    return t->widget->columnAt(int(std::floor(point.x - t->viewportOrigin().x())));
}

// Spans all columns together, even where they reach past the visible part, and moves as the table
// scrolls. Unknown rows give an empty rectangle.
core::Rect TableView::rectOfRow(long row) const
{
    if (!t->widget || row < 0 || row >= t->rows)
        return {};
    const QPoint origin = t->viewportOrigin();
    const QHeaderView *header = t->widget->horizontalHeader();
    const double x = origin.x() + (t->columns.empty() ? 0 : t->widget->columnViewportPosition(0));
    return {x, double(origin.y() + t->widget->rowViewportPosition(int(row))),
            double(header->length()), double(t->widget->rowHeight(int(row)))};
}

core::Rect TableView::rectOfColumn(long column) const
{
    if (!t->widget || column < 0 || column >= numberOfColumns())
        return {};
    const QPoint origin = t->viewportOrigin();
    // Row 0's position moves above the viewport as the table scrolls down, so the rectangle covers
    // the whole column and not just its visible part.
    const double top = origin.y() + (t->rows > 0 ? t->widget->rowViewportPosition(0) : 0);
    return {double(origin.x() + t->widget->columnViewportPosition(int(column))), top,
            double(t->widget->columnWidth(int(column))), double(t->rows) * t->rowHeight};
}

core::Rect TableView::frameOfCellAtColumnRow(long column, long row) const
{
    if (!t->widget || column < 0 || column >= numberOfColumns() || row < 0 || row >= t->rows)
        return {};
    const QRect r = t->widget->visualRect(t->model->index(int(row), int(column)));
    const QPoint origin = t->viewportOrigin();
    return {double(r.x() + origin.x()), double(r.y() + origin.y()), double(r.width()),
            double(r.height())};
}

// The part of a cell that its contents take up, here all of it. Both drawCell and startEditor use
// it, so an override moves the drawn text and its editor together.
core::Rect TableView::cellFrameForColumnRow(long column, long row) const
{
    return frameOfCellAtColumnRow(column, row);
}

void TableView::drawDecorationsOfColumnRow(long, long) {}

// An override answering YES ends the press in mouseDown: no selection, no edit and no drag follow.
bool TableView::mouseDownOnDecoration(long, long, core::Point)
{
    return false;
}

void TableView::mouseDownInHeaderOfColumn(TableColumn *column)
{
    if (t->delegate)
        t->delegate->tableViewMouseDownInHeaderOfTableColumn(this, column);
}

void TableView::drawOverRows() {}

// An override answers YES when it started a drag; mouseDragged asks once for each press.
bool TableView::dragRowsWithEvent(const std::vector<long> &, const core::Ref<Event> &)
{
    return false;
}

long TableView::clickedRow() const
{
    return t->clickedRow;
}

long TableView::clickedColumn() const
{
    return t->clickedColumn;
}

core::Ref<Color> TableView::backgroundColor() const
{
    // Nil stands for white, so setting nil brings the default back.
    return t->background ? t->background : Color::whiteColor();
}

void TableView::setBackgroundColor(const core::Ref<Color> &color)
{
    t->background = color;
    if (!t->widget)
        return;
    QPalette palette = t->widget->palette();
    palette.setColor(QPalette::Base, backgroundColor()->qColor());
    t->widget->setPalette(palette);
    t->widget->viewport()->update();
}

// Only whether a view is given matters: the header shown is Qt's own, and the view passed in is
// neither kept nor drawn.
void TableView::setHeaderView(const core::Ref<View> &headerView)
{
    if (t->widget)
        t->widget->horizontalHeader()->setVisible(headerView != nullptr);
}

bool TableView::hasHeaderView() const
{
    // isHidden tells whether the header itself was hidden, while isVisible would also be false
    // whenever the table is not on screen.
    return t->widget && !t->widget->horizontalHeader()->isHidden();
}

core::Object *TableView::target() const
{
    return t->target;
}

void TableView::setTarget(core::Object *target)
{
    t->target = target;
}

core::Selector TableView::doubleAction() const
{
    return t->doubleAction;
}

void TableView::setDoubleAction(core::Selector action)
{
    t->doubleAction = action;
}

// Drawing.

void TableView::Impl::drawCell(QPainter *qp, long row, long column)
{
    if (row < 0 || column < 0 || size_t(column) >= columns.size())
        return;
    if (paintRowLimit >= 0 && row >= paintRowLimit)
        return; // gone from the data source since the last reload: drawn empty
    // The editor stands over this cell; drawing it as well would let the old text show around the
    // new.
    if (row == editedRow && column == editedColumn && editor)
        return;
    TableColumn *tableColumn = columns[size_t(column)].get();
    const bool selected = selection.count(row) > 0;
    qp->save();
    const QPoint origin = viewportOrigin();
    // Qt paints with the viewport's corner as origin, while frames here are in table coordinates.
    // With a header 20 high, a cell at y 20 lands on viewport y 0.
    qp->translate(-origin.x(), -origin.y());
    qp->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                       QPainter::SmoothPixmapTransform);
    const core::Rect frame = self->frameOfCellAtColumnRow(column, row);
    // Filled first, so that the decorations and the cell's contents lie on top of the highlight.
    if (selected)
        qp->fillRect(QRectF(frame.minX(), frame.minY(), frame.width(), frame.height()),
                     widget->palette().color(QPalette::Highlight).lighter(150));
    PainterCanvas canvas(*qp, true);
    GraphicsContext context(canvas);
    GraphicsContext::Scope current(context);
    self->drawDecorationsOfColumnRow(column, row);
    // One data cell usually serves every row of the column, so its value and highlight are set
    // afresh before each drawing. The delegate's hook comes after them and can still change the
    // cell for this row.
    if (core::Ref<Cell> cell = tableColumn->dataCellForRow(row)) {
        // The cell is not told of the table as its control view: its value changes while
        // the table draws, and a control view would be asked to draw again each time.
        cell->setObjectValue(self->objectValueForColumnRow(tableColumn, row));
        cell->setHighlighted(selected);
        self->willDisplayCellForColumnRow(cell.get(), tableColumn, row);
        cell->drawWithFrameInView(self->cellFrameForColumnRow(column, row), self);
    }
    qp->restore();
}

void TableView::Impl::paintOverRows()
{
    QPainter qp(widget->viewport());
    const QPoint origin = viewportOrigin();
    qp.translate(-origin.x(), -origin.y());
    qp.setRenderHints(QPainter::Antialiasing);
    PainterCanvas canvas(qp, true);
    GraphicsContext context(canvas);
    GraphicsContext::Scope current(context);
    self->drawOverRows();
}

// Selection.

void TableView::Impl::setSelection(std::set<long> chosen, long last)
{
    // The same rows again only move lastSelected; nobody is notified, and nothing is redrawn.
    if (chosen == selection) {
        lastSelected = last;
        return;
    }
    selection = std::move(chosen);
    // Keeps lastSelected inside the selection: for rows 2, 5 and 9 with last given as 3 it becomes
    // 9, the highest, and for an empty selection -1.
    lastSelected = selection.count(last) ? last : (selection.empty() ? -1 : *selection.rbegin());
    self->selectionDidChange();
}

void TableView::selectionDidChange()
{
    if (t->widget)
        t->widget->viewport()->update();
    if (retainCount() == 0)
        return; // still being made: nobody can listen yet
    // The delegate or an observer may let go of the table; this holds it until both have been
    // told. The delegate hears first, then the default center's observers.
    core::Ref<TableView> keep(this);
    auto note = core::Notification::notificationWithNameObjectUserInfo(
        TableViewSelectionDidChangeNotification, keep, nullptr);
    if (t->delegate)
        t->delegate->tableViewSelectionDidChange(note.get());
    core::NotificationCenter::defaultCenter()->postNotification(note);
}

void TableView::selectRowByExtendingSelection(long row, bool extend)
{
    // The row must exist, and shouldSelectRow is not asked here: callers acting for the user ask
    // it beforehand. Extending keeps the present rows only where multiple selection is allowed;
    // otherwise the row replaces them.
    CORE_ASSERT(row >= 0 && row < t->rows);
    std::set<long> rows;
    if (extend && t->allowsMultiple)
        rows = t->selection;
    rows.insert(row);
    // Later Shift clicks and Shift moves select from this row.
    t->anchor = row;
    t->setSelection(std::move(rows), row);
}

void TableView::deselectRow(long row)
{
    if (!t->selection.count(row))
        return;
    // The only selected row stays when an empty selection is not allowed.
    if (t->selection.size() == 1 && !t->allowsEmpty)
        return;
    std::set<long> rows = t->selection;
    rows.erase(row);
    // Removing the last selected row passes -1, which makes the highest remaining row take its
    // place: taking 5 out of 2, 5 and 9 leaves 9.
    t->setSelection(std::move(rows), t->lastSelected == row ? -1 : t->lastSelected);
}

void TableView::deselectAll(const core::Id &)
{
    // Where an empty selection is not allowed, the whole selection stays as it is, not just one
    // row of it.
    if (!t->allowsEmpty && !t->selection.empty())
        return;
    t->setSelection({}, -1);
}

void TableView::selectAll(const core::Id &)
{
    if (!t->allowsMultiple || t->rows == 0)
        return;
    std::set<long> rows;
    // Rows come in ascending order, so inserting with the end as hint avoids a search each time.
    for (long row = 0; row < t->rows; ++row)
        rows.insert(rows.end(), row);
    t->setSelection(std::move(rows), t->rows - 1);
}

// The row chosen last, not the lowest one; -1 when nothing is selected.
long TableView::selectedRow() const
{
    return t->lastSelected;
}

// A copy in ascending order, which later changes of the selection do not affect.
std::vector<long> TableView::selectedRows() const
{
    return {t->selection.begin(), t->selection.end()};
}

core::Ref<core::Array> TableView::selectedRowEnumerator() const
{
    std::vector<core::Id> rows;
    for (long row : t->selection)
        rows.push_back(core::Number::withLongLong(row));
    return core::Array::with(std::move(rows));
}

long TableView::numberOfSelectedRows() const
{
    return long(t->selection.size());
}

bool TableView::isRowSelected(long row) const
{
    return t->selection.count(row) > 0;
}

bool TableView::allowsEmptySelection() const
{
    return t->allowsEmpty;
}

void TableView::setAllowsEmptySelection(bool flag)
{
    // Governs later deselections only: turning it off while nothing is selected does not select a
    // row.
    t->allowsEmpty = flag;
}

bool TableView::allowsMultipleSelection() const
{
    return t->allowsMultiple;
}

void TableView::setAllowsMultipleSelection(bool flag)
{
    t->allowsMultiple = flag;
    if (!flag && t->selection.size() > 1) {
        // Of several rows the last selected one survives, or the lowest if none is marked as last.
        const long keep = t->lastSelected >= 0 ? t->lastSelected : *t->selection.begin();
        t->setSelection({keep}, keep);
    }
}

// Editing.

namespace {

// Return, Tab and Escape end an edit; the focus leaving it does too.
class EditorKeys final : public QObject
{
public:
    explicit EditorKeys(TableView *table, QObject *parent) : QObject(parent), _table(table) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape: {
            // Writing the text back runs data source code that may release the table, so it is
            // held until the edit has ended.
            core::Ref<TableView> keep(_table);
            guarded([&] { _table->tableImpl().endEditing(key != Qt::Key_Escape); });
            // The key stops here; otherwise the editor would still act on it, for instance moving
            // the focus on Tab.
            return true;
        }
        default:
            return false;
        }
    }

private:
    TableView *_table; // not owned: the editor lives inside the table's widget
};

} // namespace

void TableView::editColumnRowWithEventSelect(long column, long row, const core::Ref<Event> &,
                                             bool select)
{
    CORE_ASSERT(column >= 0 && column < numberOfColumns() && row >= 0 && row < t->rows);
    // There is a single editor, so an edit in progress is written back before the next begins.
    if (t->editedRow >= 0)
        t->endEditing(true);
    // Scrolling comes first because the editor is placed from the cell's position on screen.
    scrollRowToVisible(row);
    t->startEditor(column, row, select);
}

void TableView::Impl::startEditor(long column, long row, bool select)
{
    if (!widget)
        return;
    TableColumn *tableColumn = columns[size_t(column)].get();
    core::Ref<Cell> cell = tableColumn->dataCellForRow(row);
    if (!cell)
        return;
    // The data cell is shared by the rows and may still hold another row's value, so this row's is
    // loaded before its text is read.
    cell->setObjectValue(self->objectValueForColumnRow(tableColumn, row));
    // The editor covers the part the cell draws its text in, in the cell's font: the text
    // stays where it stood.
    const core::Rect frame = self->cellFrameForColumnRow(column, row);
    const QPoint origin = viewportOrigin();
    // The editor is a child of the viewport, so the table coordinates are shifted by the
    // viewport's origin.
    QRect rect(int(std::lround(frame.minX())) - origin.x(),
               int(std::lround(frame.minY())) - origin.y(), int(std::lround(frame.width())),
               int(std::lround(frame.height())));
    QWidget *parent = widget->viewport();
    QLineEdit *line = nullptr;
    if (auto *combo = dynamic_cast<ComboBoxCell *>(cell.get())) {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        const core::Ref<core::Array> items = combo->objectValues();
        for (qsizetype i = 0; items && i < items->count(); ++i)
            box->addItem(core::describe(items->objectAtIndex(i)));
        // Choosing no item clears the text, so the cell's own text is set afterwards; it need not
        // be among the items.
        box->setCurrentIndex(-1);
        box->setEditText(cell->stringValue());
        // From here on line is the box's inner text field, while editor is the whole box: text
        // settings go to the first, geometry and focus to the second.
        line = box->lineEdit();
        QObject::connect(box, &QComboBox::activated, widget,
                         [this] { guarded([this] { endEditing(true); }); });
        editor = box;
    } else {
        line = new QLineEdit(parent);
        line->setFrame(false);
        line->setText(cell->stringValue());
        editor = line;
    }
    const core::Ref<Font> font = cell->font();
    if (font)
        line->setFont(detail::qtFont(*font));
    line->setTextMargins(0, 0, 0, 0);
    if (font && editor == line) {
        // The cell centres its line of text in the frame; the editor puts its text one pixel
        // below its top: it stands where its baseline meets the cell's.
        const QFontMetrics metrics(line->font());
        // For a frame centred at 50, a line height of 16, an ascender of 12 and a viewport
        // starting at 20, the baseline is 50 - 8 + 12 - 20 = 34. With a font ascent of 12 the
        // editor's top is then 34 - 1 - 12 = 21.
        const double baseline =
            frame.midY() - font->defaultLineHeightForFont() / 2 + font->ascender() - origin.y();
        rect.setTop(int(std::lround(baseline)) - 1 - metrics.ascent());
        // setTop keeps the bottom edge and so changes the height, which is therefore checked
        // afterwards: it must hold the text and one pixel above and below.
        rect.setHeight(std::max(rect.height(), metrics.height() + 2));
        line->setAlignment((detail::qtAlignment(cell->alignment()) & ~Qt::AlignVertical_Mask) |
                           Qt::AlignTop);
    } else {
        line->setAlignment(detail::qtAlignment(cell->alignment()));
    }
    // The filter is a child of the editor and goes away with it.
    line->installEventFilter(new EditorKeys(self, editor));
    if (select)
        line->selectAll();
    // The widget is the receiver in these connections so that endEditing can cut them by naming
    // it.
    QObject::connect(line, &QLineEdit::editingFinished, widget,
                     [this] { guarded([this] { endEditing(true); }); });
    editedRow = row;
    editedColumn = column;
    editor->setGeometry(rect);
    editor->show();
    // The table becomes the window's first responder and only the Qt focus goes to the editor, so
    // a later loss of that role reaches resignFirstResponder, which commits the edit.
    if (Window *window = self->window())
        window->makeFirstResponder(self);
    editor->setFocus(Qt::OtherFocusReason);
    widget->viewport()->update();
}

void TableView::Impl::endEditing(bool commit)
{
    if (editedRow < 0)
        return;
    // The edit's state is cleared before anything else. Hiding the editor, moving the focus or
    // calling the data source can lead back here, and such a nested call then returns at once.
    const long row = std::exchange(editedRow, -1);
    const long column = std::exchange(editedColumn, -1);
    QPointer<QWidget> ed = std::exchange(editor, nullptr);
    QString text;
    if (ed) {
        auto *box = qobject_cast<QComboBox *>(ed.data());
        auto *line = box ? box->lineEdit() : qobject_cast<QLineEdit *>(ed.data());
        if (line) {
            text = line->text();
            // Losing the focus makes the line edit report that editing finished; without this,
            // hiding it would ask for a second, committing end even after Escape.
            QObject::disconnect(line, nullptr, widget.data(), nullptr);
        }
        if (box)
            QObject::disconnect(box, nullptr, widget.data(), nullptr);
        // Read before hiding, which takes the focus away. In a combo box the focus is in the inner
        // text field, hence the ancestor test.
        const bool hadFocus = ed->hasFocus() || ed->isAncestorOf(QApplication::focusWidget());
        ed->hide();
        // Not deleted directly, because this may be running inside one of the editor's own signals
        // or key events.
        ed->deleteLater();
        if (hadFocus && widget)
            widget->setFocus(Qt::OtherFocusReason);
    }
    if (widget)
        widget->viewport()->update();
    // The text is dropped if its column is gone or the data source, asked now, no longer has the
    // row.
    if (!commit || size_t(column) >= columns.size() || row >= dataSourceCount())
        return;
    TableColumn *tableColumn = columns[size_t(column)].get();
    core::Ref<Cell> cell = tableColumn->dataCellForRow(row);
    if (!cell)
        return;
    // The shared cell gets the row's current value and then the typed text, and the value it
    // reports after that goes to the data source. This happens even if the text was not changed.
    cell->setObjectValue(self->objectValueForColumnRow(tableColumn, row));
    cell->setStringValue(text);
    self->setObjectValueForColumnRow(cell->objectValue(), tableColumn, row);
}

long TableView::editedRow() const
{
    return t->editedRow;
}

long TableView::editedColumn() const
{
    return t->editedColumn;
}

bool TableView::resignFirstResponder()
{
    // Whoever takes the first responder (nil included) ends the edit, which is written
    // back.
    t->endEditing(true);
    return View::resignFirstResponder();
}

// The mouse: the platform's handling.

void TableView::mouseDown(const core::Ref<Event> &event)
{
    core::Ref<TableView> keep(this);
    const core::Point point = convertPointFromView(event->locationInWindow(), nullptr);
    // Cleared on each press and set only at the very end, so that a press which returns early
    // leaves -1 and the drag and release that follow go to View.
    t->pressedRow = -1;
    t->selectOnRelease = false;
    t->dragging = false;
    if (t->widget && hasHeaderView() && point.y < t->viewportOrigin().y()) {
        QHeaderView *header = t->widget->horizontalHeader();
        const int x = int(std::floor(point.x - t->viewportOrigin().x()));
        const int section = header->logicalIndexAt(x);
        const int edge =
            section < 0 ? 0
                        : header->sectionViewportPosition(section) + header->sectionSize(section);
        // Measured from the section's right edge: in a section ending at 100, a press at 96 starts
        // a resize and one at 95 counts as a click on the column.
        if (section >= 0 && std::abs(x - edge) > ResizeMargin) {
            t->endEditing(true);
            mouseDownInHeaderOfColumn(t->columns[size_t(section)].get());
            return;
        }
        View::mouseDown(event); // the header's own handling: resizing a column
        return;
    }
    const long row = rowAtPoint(point);
    const long column = columnAtPoint(point);
    // A press elsewhere writes the edit back before the click is handled; one in the edited cell
    // leaves the edit running.
    if (t->editedRow >= 0 && (row != t->editedRow || column != t->editedColumn))
        t->endEditing(true);
    t->clickedRow = row;
    t->clickedColumn = row >= 0 ? column : -1;
    if (row < 0) {
        deselectAll(nullptr);
        return;
    }
    // Asked before selection and editing, so that a press on a mark in the row does neither.
    if (column >= 0 && mouseDownOnDecoration(column, row, point))
        return;
    TableColumn *tableColumn = column >= 0 ? t->columns[size_t(column)].get() : nullptr;
    core::Ref<Cell> cell = tableColumn ? tableColumn->dataCellForRow(row) : nullptr;
    auto *button = dynamic_cast<ButtonCell *>(cell.get());
    const bool isSwitch = button && button->buttonType() == ButtonType::Switch;
    const bool editable =
        tableColumn && tableColumn->isEditable() && shouldEditColumnRow(tableColumn, row);
    // Editing wins over the double action, which is sent only for cells that cannot be edited as
    // text, switches included. The selection is left as the first click made it.
    if (event->clickCount() >= 2) {
        if (editable && !isSwitch) {
            editColumnRowWithEventSelect(column, row, event, true);
        } else if (!t->doubleAction.isNull()) {
            Application::sharedApplication()->sendActionToFrom(t->doubleAction, t->target, this);
        }
        return;
    }
    const unsigned flags = event->modifierFlags();
    // The order of the cases matters: a Command click on a selected row takes it out without
    // asking shouldSelectRow, which is asked only before a row is chosen.
    if ((flags & CommandKeyMask) && isRowSelected(row)) {
        deselectRow(row);
    } else if (!shouldSelectRow(row)) {
        // The delegate keeps the row out of the selection.
    } else if ((flags & CommandKeyMask) && t->allowsMultiple) {
        selectRowByExtendingSelection(row, true);
    } else if ((flags & ShiftKeyMask) && t->allowsMultiple && t->anchor >= 0 &&
               t->anchor < t->rows) {
        // Adds the stretch between anchor and row to what is selected: with 0 and 2 selected and
        // the anchor at 2, a Shift click on 5 gives 0, 2, 3, 4 and 5. The anchor stays where it
        // was.
        std::set<long> rows = t->selection;
        for (long r = std::min(t->anchor, row); r <= std::max(t->anchor, row); ++r)
            rows.insert(r);
        t->setSelection(std::move(rows), row);
    } else if (isRowSelected(row) && t->selection.size() > 1) {
        // The press may begin a drag of all selected rows, so narrowing the selection to this row
        // waits for mouseUp.
        t->selectOnRelease = true;
    } else {
        selectRowByExtendingSelection(row, false);
    }
    if (isSwitch && editable) {
        // The button cell is shared, so it takes this row's value before moving to its next state,
        // and the result is written back immediately.
        button->setObjectValue(objectValueForColumnRow(tableColumn, row));
        button->setState(button->nextState());
        setObjectValueForColumnRow(button->objectValue(), tableColumn, row);
        if (t->widget)
            t->widget->viewport()->update();
    }
    t->pressPoint = point;
    t->pressedRow = row;
}

void TableView::mouseDragged(const core::Ref<Event> &event)
{
    if (t->pressedRow < 0) {
        View::mouseDragged(event);
        return;
    }
    if (t->dragging)
        return;
    const core::Point point = convertPointFromView(event->locationInWindow(), nullptr);
    // Small movements still count as a click: 2 across and 3 down is about 3.6 and starts nothing,
    // 3 and 3 is about 4.2 and does.
    if (std::hypot(point.x - t->pressPoint.x, point.y - t->pressPoint.y) < DragDistance)
        return;
    core::Ref<TableView> keep(this);
    // Set before the question, so that rows are offered for dragging once per press even when the
    // answer is NO.
    t->dragging = true;
    // Once a drag has started, the release must not cut the selection down to the pressed row.
    if (dragRowsWithEvent(selectedRows(), event))
        t->selectOnRelease = false;
}

void TableView::mouseUp(const core::Ref<Event> &event)
{
    if (t->pressedRow < 0) {
        View::mouseUp(event);
        return;
    }
    const long row = std::exchange(t->pressedRow, -1);
    // The rows may have been reloaded since the press, so the row is checked against the present
    // count.
    if (std::exchange(t->selectOnRelease, false) && row < t->rows)
        selectRowByExtendingSelection(row, false);
    t->dragging = false;
}

void TableView::keyDown(const core::Ref<Event> &event)
{
    const QString &keys = event->charactersIgnoringModifiers();
    const QChar key = keys.isEmpty() ? QChar() : keys.front();
    // A move's goal and the direction in which a refused row gives way to the next.
    long goal = 0;
    long step = 1;
    const long from = selectedRow();
    // A page leaves one row of the old view in sight: 10 visible rows give a move of 9, and a very
    // low table still moves by 1.
    const long page = std::max(1L, t->visibleRows() - 1);
    switch (key.unicode()) {
    case UpArrowFunctionKey:
        // With nothing selected, Up starts from the last row and Down from the first.
        goal = from < 0 ? t->rows - 1 : from - 1;
        step = -1;
        break;
    case DownArrowFunctionKey:
        goal = from < 0 ? 0 : from + 1;
        break;
    case PageUpFunctionKey:
        goal = from < 0 ? 0 : from - page;
        step = -1;
        break;
    case PageDownFunctionKey:
        goal = from < 0 ? page : from + page;
        break;
    case HomeFunctionKey:
        goal = 0;
        break;
    case EndFunctionKey:
        goal = t->rows - 1;
        step = -1;
        break;
    default:
        View::keyDown(event);
        return;
    }
    // An empty table has no row to go to, and the clamp below needs an upper bound of at least 0.
    if (t->rows == 0)
        return;
    core::Ref<TableView> keep(this);
    goal = std::clamp(goal, 0L, t->rows - 1);
    // A refused row gives way to the next one in the direction of the move, then to those
    // behind the goal; the selection stays when every row on the way is refused.
    long row = -1;
    // Down from row 1 aims at 2; if the delegate refuses 2, row 3 is asked next, and so on to the
    // end of the table.
    for (long r = goal; r >= 0 && r < t->rows && row < 0; r += step)
        if (r != from && shouldSelectRow(r))
            row = r;
    for (long r = goal - step; r >= 0 && r < t->rows && r != from && row < 0; r -= step)
        if (shouldSelectRow(r))
            row = r;
    if (row < 0)
        return;
    if ((event->modifierFlags() & ShiftKeyMask) && t->allowsMultiple && t->anchor >= 0 &&
        t->anchor < t->rows) {
        // Unlike a Shift click, this replaces the selection, so it can shrink: with the anchor at
        // 3 and rows 3 to 5 selected, Shift and Up from 5 leaves 3 and 4.
        std::set<long> rows;
        for (long r = std::min(t->anchor, row); r <= std::max(t->anchor, row); ++r)
            rows.insert(rows.end(), r);
        t->setSelection(std::move(rows), row);
    } else {
        selectRowByExtendingSelection(row, false);
    }
    scrollRowToVisible(row);
}

} // namespace ui
