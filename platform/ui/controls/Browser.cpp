/*
 * Shows a hierarchy as columns of rows: _columns holds the cells the delegate filled, and a
 * parallel vector of list widgets displays them and holds the selection. Opening a branch appends
 * a column, then fillColumn() asks the delegate for rows, builds the cells and mirrors them into
 * the list, and showColumns() places the lists. Choosing a row first cuts off the columns to its
 * right through truncateAfter(). Clicks arrive at userSelected() and end in userActed(); selection
 * by code takes selectRowInColumn() and raises the showing flag so that the list signals are
 * ignored.
 */
#include "Browser.h"

#include "ActionCell.h"
#include "BrowserCell.h"

#include <platform/ui/app/Guard_p.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/PainterCanvas.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(Browser, Control, "Browser")
{
    c.alias(QStringLiteral("NSBrowser"));
    c.method("loadColumnZero", &Browser::loadColumnZero);
    c.method("reloadColumn:", [](Browser &b, long long column) { b.reloadColumn(long(column)); });
    c.method("path", [](Browser &b) { return core::Id(core::str(b.path())); });
    c.method("setPath:", [](Browser &b, const core::Id &p) { return b.setPath(core::textOf(p)); });
    c.method("selectedColumn", [](Browser &b) -> long long { return b.selectedColumn(); });
    c.method("selectedCell", [](Browser &b) { return core::Id(b.selectedCell()); });
    c.method("selectedCells", &Browser::selectedCells);
}

namespace detail {

// Draws the rows of one column with their browser cells.
class BrowserCellDelegate final : public QStyledItemDelegate
{
public:
    BrowserCellDelegate(Browser *browser, long column, QObject *parent)
        : QStyledItemDelegate(parent), _browser(browser), _column(column)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // fillColumn() empties the cells before it clears the list, so a row can briefly have an
        // item and no cell; such a row draws nothing.
        BrowserCell *cell = _browser->loadedCellAtRowColumn(index.row(), _column);
        if (!cell)
            return;
        guarded([&] {
            painter->save();
            painter->setClipRect(option.rect);
            PainterCanvas canvas(*painter, true);
            GraphicsContext context(canvas);
            GraphicsContext::Scope current(context);
            // The selection lives in the list, so the cell is told its highlight afresh on each
            // paint.
            cell->setHighlighted(option.state & QStyle::State_Selected);
            const QRect r = option.rect;
            cell->drawWithFrameInView(core::Rect(r.x(), r.y(), r.width(), r.height()), _browser);
            painter->restore();
        });
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        BrowserCell *cell = _browser->loadedCellAtRowColumn(index.row(), _column);
        if (!cell)
            return QStyledItemDelegate::sizeHint(option, index);
        const core::Size size = cell->cellSize();
        // Rounded up so that a fractional size is not cut off, with 2 extra in height: a cell 14.2
        // high gets a row of 17.
        return {int(std::ceil(size.width)), int(std::ceil(size.height)) + 2};
    }

private:
    Browser *_browser; // not owned: the browser owns the list that owns this
    long _column;
};

// The row of lists, laid out side by side when the browser is resized.
class BrowserHolder final : public QWidget
{
public:
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            guarded(resized);
    }
};

} // namespace detail

struct Browser::Widgets
{
    QPointer<detail::BrowserHolder> holder;
    std::vector<QPointer<QListWidget>> lists;
    bool showing = false; // the lists are being changed by code
};

Browser::Browser() : Browser(core::Rect(0, 0, 300, 150)) {}

Browser::Browser(const core::Rect &frame)
    : Control(new detail::BrowserHolder(), core::make<ActionCell>())
{
    _widgets = std::make_unique<Widgets>();
    _widgets->holder = static_cast<detail::BrowserHolder *>(widget());
    // Installed before setFrame(), so that a resize it causes already lays out the columns.
    _widgets->holder->resized = [this] { showColumns(); };
    cell()->setFont(Font::systemFontOfSize(12));
    setFrame(frame);
}

Browser::~Browser()
{
    // The callback and the list connections capture this, so both are cut before the members they
    // use are destroyed.
    if (_widgets->holder)
        _widgets->holder->resized = nullptr;
    // Qt clears the lists while it deletes them; nothing of that reaches here.
    for (const auto &list : _widgets->lists)
        if (list)
            QObject::disconnect(list.data(), nullptr, nullptr, nullptr);
}

void Browser::setAllowsMultipleSelection(bool flag)
{
    _multiple = flag;
    for (const auto &list : _widgets->lists)
        if (list)
            list->setSelectionMode(flag ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
}

void Browser::setMaxVisibleColumns(long count)
{
    // At least 1, because showColumns() divides the width by this count.
    _maxVisibleColumns = std::max(1L, count);
    showColumns();
}

core::Ref<Font> Browser::cellFont() const
{
    return cell()->font();
}

void Browser::setCellFont(const core::Ref<Font> &font)
{
    // Each row cell took the font when it was made, so the open columns are filled again, which
    // asks the delegate for their rows once more.
    cell()->setFont(font);
    for (long column = 0; column <= lastColumn(); ++column)
        fillColumn(column);
}

long Browser::rowsFromDelegate(long column) const
{
    const core::Selector sel("browser:numberOfRowsInColumn:");
    core::Object *source = delegate();
    if (!source || !source->respondsToSelector(sel))
        return 0;
    const core::Argument arguments[] = {core::Id(const_cast<Browser *>(this)),
                                        core::Argument::fromInt(column)};
    return std::max(0LL, source->perform(sel, arguments).longLongValue());
}

void Browser::loadColumnZero()
{
    truncateAfter(-1);
    _columns.emplace_back();
    fillColumn(0);
    showColumns();
}

void Browser::reloadColumn(long column)
{
    if (column < 0 || column > lastColumn())
        return;
    // Read before the column is refilled, since clearing the list drops its selection. With row 4
    // selected and only 3 rows coming back, nothing is selected; children of a restored row are
    // not opened again.
    const long selected = selectedRowInColumn(column);
    truncateAfter(column);
    fillColumn(column);
    if (selected >= 0 && selected < numberOfRowsInColumn(column)) {
        _widgets->showing = true;
        if (QListWidget *list = _widgets->lists[size_t(column)])
            list->setCurrentRow(int(selected));
        _widgets->showing = false;
    }
    showColumns();
}

void Browser::validateVisibleColumns()
{
    const core::Selector sel("browser:isColumnValid:");
    core::Object *source = delegate();
    if (!source || !source->respondsToSelector(sel))
        return;
    // reloadColumn() makes the column the last one, which lowers lastColumn() and ends the loop.
    // With columns 0 to 3 and column 1 invalid, 2 and 3 are dropped and not asked about.
    for (long column = 0; column <= lastColumn(); ++column) {
        const core::Argument arguments[] = {core::Id(this), core::Argument::fromInt(column)};
        if (!source->perform(sel, arguments).boolValue())
            reloadColumn(column);
    }
}

long Browser::numberOfRowsInColumn(long column) const
{
    return column >= 0 && column <= lastColumn() ? long(_columns[size_t(column)].cells.size()) : 0;
}

void Browser::fillColumn(long column)
{
    // Keeps the browser alive while the delegate runs, in case its code lets go of the last
    // reference.
    core::Ref<Browser> keep(this);
    Column &filled = _columns[size_t(column)];
    filled.cells.clear();
    const long rows = rowsFromDelegate(column);
    const core::Selector sel("browser:willDisplayCell:atRow:column:");
    core::Object *source = delegate();
    for (long row = 0; row < rows; ++row) {
        auto rowCell = core::make<BrowserCell>();
        rowCell->setFont(cellFont());
        if (source && source->respondsToSelector(sel)) {
            const core::Argument arguments[] = {core::Id(this), core::Id(rowCell),
                                                core::Argument::fromInt(row),
                                                core::Argument::fromInt(column)};
            source->perform(sel, arguments);
        }
        rowCell->setLoaded(true);
        // Looked up again for each row, because the delegate ran in between and a column added by
        // it could have moved the vector's storage.
        _columns[size_t(column)].cells.push_back(rowCell);
    }
    // The list shows the cells.
    while (long(_widgets->lists.size()) <= column) {
        // Lists are made on first need and reused after truncation, so position in the vector and
        // the index captured by the handlers stay equal to the column number.
        const long index = long(_widgets->lists.size());
        auto *list = new QListWidget(_widgets->holder);
        list->setItemDelegate(new detail::BrowserCellDelegate(this, index, list));
        list->setSelectionMode(_multiple ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
        QObject::connect(list, &QListWidget::itemSelectionChanged, [this, index] {
            detail::guarded([this, index] { userSelected(index); });
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, [this, index] {
            detail::guarded([this, index] { userDoubleClicked(index); });
        });
        _widgets->lists.push_back(list);
    }
    QListWidget *list = _widgets->lists[size_t(column)];
    if (!list)
        return;
    // Clearing a list with a selected row can emit itemSelectionChanged; the flag stops
    // userSelected() from taking it for a click.
    _widgets->showing = true;
    list->clear();
    // One item per cell in the same order, so a list row number is also the index of its cell. The
    // item carries the text, while the delegate paints the cell itself.
    for (const auto &rowCell : _columns[size_t(column)].cells)
        list->addItem(rowCell->stringValue());
    _widgets->showing = false;
}

void Browser::truncateAfter(long column)
{
    // The column itself stays, and -1 empties the browser. Lists past it are cleared and hidden
    // but kept for reuse: with four columns, truncateAfter(1) leaves 0 and 1 and blanks lists 2
    // and 3.
    if (long(_columns.size()) > column + 1)
        _columns.resize(size_t(column + 1));
    _widgets->showing = true;
    for (size_t i = size_t(column + 1); i < _widgets->lists.size(); ++i)
        if (QListWidget *list = _widgets->lists[i]) {
            list->clear();
            list->hide();
        }
    _widgets->showing = false;
}

void Browser::showColumns()
{
    if (!_widgets->holder)
        return;
    const QSize size = _widgets->holder->size();
    const long count = long(_columns.size());
    // The last columns win when there are too many. Five columns with 3 visible in a width of 300
    // start at column 2; each is 100 wide and column 3 sits at x 100. Fewer columns still get a
    // third each.
    const long first = std::max(0L, count - _maxVisibleColumns);
    const int width = int(size.width() / _maxVisibleColumns);
    for (long i = 0; i < long(_widgets->lists.size()); ++i) {
        QListWidget *list = _widgets->lists[size_t(i)];
        if (!list)
            continue;
        const bool shown = i >= first && i < count;
        if (shown)
            list->setGeometry(int((i - first) * width), 0, width, size.height());
        list->setVisible(shown);
    }
}

long Browser::selectedColumn() const
{
    // From the right, as a branch's child column is open but has no selection until a row in it is
    // chosen.
    for (long column = lastColumn(); column >= 0; --column)
        if (selectedRowInColumn(column) >= 0)
            return column;
    return -1;
}

long Browser::selectedRowInColumn(long column) const
{
    if (column < 0 || column > lastColumn() || size_t(column) >= _widgets->lists.size())
        return -1;
    QListWidget *list = _widgets->lists[size_t(column)];
    if (!list)
        return -1;
    const QList<QListWidgetItem *> items = list->selectedItems();
    if (items.isEmpty())
        return -1;
    const QListWidgetItem *current = list->currentItem();
    // With several rows selected the current one counts if it is itself selected; otherwise the
    // first item Qt returns.
    return list->row(current && current->isSelected() ? current : items.first());
}

void Browser::selectRowInColumn(long row, long column)
{
    if (column < 0 || column > lastColumn())
        return;
    QListWidget *list = _widgets->lists[size_t(column)];
    if (!list)
        return;
    truncateAfter(column);
    _widgets->showing = true;
    list->clearSelection();
    if (row >= 0 && row < numberOfRowsInColumn(column))
        list->setCurrentRow(int(row));
    _widgets->showing = false;
    BrowserCell *chosen = loadedCellAtRowColumn(row, column);
    if (chosen && !chosen->isLeaf()) {
        _columns.emplace_back();
        fillColumn(column + 1);
    }
    showColumns();
}

BrowserCell *Browser::selectedCell() const
{
    const long column = selectedColumn();
    return loadedCellAtRowColumn(selectedRowInColumn(column), column);
}

core::Ref<core::Array> Browser::selectedCells() const
{
    std::vector<core::Id> cells;
    const long column = selectedColumn();
    if (column >= 0)
        if (QListWidget *list = _widgets->lists[size_t(column)])
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->isSelected())
                    cells.push_back(core::Id(loadedCellAtRowColumn(row, column)));
    return core::Array::with(std::move(cells));
}

BrowserCell *Browser::loadedCellAtRowColumn(long row, long column) const
{
    if (column < 0 || column > lastColumn())
        return nullptr;
    const auto &cells = _columns[size_t(column)].cells;
    return row >= 0 && row < long(cells.size()) ? cells[size_t(row)].get() : nullptr;
}

QString Browser::path() const
{
    return pathToColumn(lastColumn() + 1);
}

// Covers the columns before the given one and stops at the first without a selected row. With
// hosta and Beta selected in columns 0 and 1, column 1 gives /hosta and column 2 gives
// /hosta/Beta.
QString Browser::pathToColumn(long column) const
{
    QString text;
    for (long c = 0; c < column && c <= lastColumn(); ++c) {
        BrowserCell *chosen = loadedCellAtRowColumn(selectedRowInColumn(c), c);
        if (!chosen)
            break;
        text += _separator + chosen->stringValue();
    }
    return text.isEmpty() ? _separator : text;
}

bool Browser::setPath(const QString &path)
{
    if (!isLoaded())
        loadColumnZero();
    // Empty parts are skipped, so a leading, doubled or trailing separator does not matter; a path
    // with no names just clears column 0 and succeeds.
    const QStringList names = path.split(_separator, Qt::SkipEmptyParts);
    selectRowInColumn(-1, 0);
    for (long column = 0; column < long(names.size()); ++column) {
        // The name before this one chose a leaf, so there is no column left to search.
        if (column > lastColumn())
            return false;
        long found = -1;
        // Valid only for this round: selectRowInColumn() below may add a column and move the
        // storage.
        const auto &cells = _columns[size_t(column)].cells;
        for (size_t row = 0; row < cells.size(); ++row)
            if (cells[row]->stringValue() == names[column]) {
                found = long(row);
                break;
            }
        if (found < 0)
            return false;
        selectRowInColumn(found, column);
    }
    return true;
}

void Browser::userSelected(long column)
{
    if (_widgets->showing)
        return;
    core::Ref<Browser> keep(this);
    truncateAfter(column);
    QListWidget *list = _widgets->lists[size_t(column)];
    // Only one selected branch has children to show; an extended selection leaves this column the
    // last.
    const bool single = list && list->selectedItems().size() == 1;
    BrowserCell *chosen = loadedCellAtRowColumn(selectedRowInColumn(column), column);
    if (single && chosen && !chosen->isLeaf()) {
        _columns.emplace_back();
        fillColumn(column + 1);
    }
    showColumns();
    // Last, so that what it triggers finds the new column already filled and shown.
    userActed();
}

void Browser::userDoubleClicked(long)
{
    core::Ref<Browser> keep(this);
    sendActionTo(_doubleAction, target());
}

} // namespace ui
