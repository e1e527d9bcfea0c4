/*
 * Manages a single column of button cells, each shown by a Qt check box or radio button inside one
 * holder widget. The cells hold the truth: changes by code go into them and are then copied to the
 * buttons, while a click travels from the button group to rowClicked, which updates cell and
 * selection and sends the action. Cells, buttons and group ids share the row number as index, so
 * adding or removing a row rebuilds the buttons. Qt's own exclusivity is off, and the matrix
 * enforces the radio rule itself.
 */
#include "Matrix.h"

#include "ControlWidgets_p.h"

#include <platform/ui/app/Guard_p.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>

namespace ui {

CORE_DEFINE_CLASS(Matrix, Control, "Matrix")
{
    c.alias(QStringLiteral("NSMatrix"));
    c.method("selectedRow", [](Matrix &m) -> long long { return m.selectedRow(); });
    c.method("selectCellWithTag:",
             [](Matrix &m, long long tag) { return m.selectCellWithTag(long(tag)); });
    c.method("selectedCell", [](Matrix &m) { return core::Id(m.selectedCell()); });
    c.method("cells", &Matrix::cells);
}

// The Qt side of the matrix. Qt owns these objects through the widget tree, so they are held in
// guarded pointers that turn null when Qt deletes them.
struct Matrix::Widgets
{
    QPointer<QWidget> holder;
    QPointer<QButtonGroup> group; // child of the holder
    std::vector<QPointer<QAbstractButton>> rows;
    bool showing = false; // the buttons are being set by code
};

Matrix::Matrix() : Matrix({0, 0, 120, 0}, MatrixMode::Radio, nullptr, 0) {}

Matrix::Matrix(const core::Rect &frame, MatrixMode mode, const core::Ref<ButtonCell> &prototype,
               long rows)
    : Control(new QWidget(), core::make<ActionCell>()), _mode(mode), _prototype(prototype)
{
    if (!_prototype) {
        _prototype = core::make<ButtonCell>();
        _prototype->setButtonType(ButtonType::Radio);
    }
    // Rows are as wide as the frame, or 120 when it has no width, and at least 18 high even if the
    // prototype needs less.
    _cellSize = {frame.width() > 0 ? frame.width() : 120,
                 std::max(18.0, _prototype->cellSize().height)};
    _widgets = std::make_unique<Widgets>();
    _widgets->holder = widget();
    _widgets->group = new QButtonGroup(widget());
    QObject::connect(_widgets->group.data(), &QButtonGroup::idClicked,
                     [this](int row) { detail::guarded([this, row] { rowClicked(row); }); });
    for (long i = 0; i < rows; ++i) {
        auto cell = core::cast<ButtonCell>(_prototype->copy());
        cell->setTag(i);
        cell->setControlView(this);
        _cells.push_back(cell);
    }
    rebuildRows();
    setFrame(frame);
    // A radio matrix starts with its first row on.
    if (_mode == MatrixMode::Radio && !_cells.empty())
        setSelectedRow(0);
}

Matrix::~Matrix()
{
    // Cells may outlive the matrix through references handed out by cells(), so they must not keep
    // pointing to it.
    for (const auto &cell : _cells)
        cell->setControlView(nullptr);
}

void Matrix::setMode(MatrixMode mode)
{
    _mode = mode;
    if (_mode == MatrixMode::Track)
        _selectedRow = -1;
    updateWidget();
}

void Matrix::setPrototype(const core::Ref<ButtonCell> &prototype)
{
    CORE_ASSERT(prototype);
    _prototype = prototype;
}

core::Ref<core::Array> Matrix::cells() const
{
    return core::Array::withRefs(_cells);
}

void Matrix::addRow()
{
    auto cell = core::cast<ButtonCell>(_prototype->copy());
    // The tag is the row's index at the time it is added, as in the constructor.
    cell->setTag(long(_cells.size()));
    cell->setControlView(this);
    _cells.push_back(cell);
    rebuildRows();
}

void Matrix::removeRow(long row)
{
    if (row < 0 || row >= long(_cells.size()))
        return;
    _cells[size_t(row)]->setControlView(nullptr);
    _cells.erase(_cells.begin() + row);
    // Keeps the selection on the same cell: with row 3 selected, removing row 1 makes it 2.
    // Removing the selected row leaves nothing selected.
    if (_selectedRow == row)
        _selectedRow = -1;
    else if (_selectedRow > row)
        --_selectedRow;
    rebuildRows();
}

void Matrix::renewRowsColumns(long rows, long columns)
{
    // With no rows the column count does not matter, so 0 by 0 is a valid way to empty the matrix.
    if (columns != 1 && rows > 0)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("a matrix has one column"));
    for (const auto &cell : _cells)
        cell->setControlView(nullptr);
    _cells.clear();
    _selectedRow = -1;
    for (long i = 0; i < rows; ++i)
        addRow();
    // Needed when rows is 0: addRow has then not run, and the buttons of the old cells would
    // remain.
    rebuildRows();
}

ButtonCell *Matrix::cellAtRowColumn(long row, long column) const
{
    if (column != 0 || row < 0 || row >= long(_cells.size()))
        return nullptr;
    return _cells[size_t(row)].get();
}

// The first match wins when several cells have the same tag.
ButtonCell *Matrix::cellWithTag(long tag) const
{
    for (const auto &cell : _cells)
        if (cell->tag() == tag)
            return cell.get();
    return nullptr;
}

long Matrix::rowOfCell(const Cell *cell) const
{
    for (size_t i = 0; i < _cells.size(); ++i)
        if (_cells[i].get() == cell)
            return long(i);
    return -1;
}

bool Matrix::selectCellWithTag(long tag)
{
    // An unknown tag gives a null cell, for which rowOfCell returns -1, so a failed search also
    // clears the selection.
    const long row = rowOfCell(cellWithTag(tag));
    setSelectedRow(row);
    return row >= 0;
}

void Matrix::selectCellAtRowColumn(long row, long column)
{
    setSelectedRow(column == 0 && row >= 0 && row < long(_cells.size()) ? row : -1);
}

void Matrix::selectCell(const Cell *cell)
{
    setSelectedRow(rowOfCell(cell));
}

void Matrix::deselectAllCells()
{
    setSelectedRow(-1);
}

ButtonCell *Matrix::selectedCell() const
{
    return cellAtRowColumn(selectedRow(), 0);
}

long Matrix::selectedRow() const
{
    return _mode == MatrixMode::Track ? -1 : _selectedRow;
}

// The common path of the selecting methods and of radio clicks. Callers pass a valid row or -1 for
// none. Outside radio mode only the selection moves and the cells keep their states.
void Matrix::setSelectedRow(long row)
{
    if (_mode == MatrixMode::Track)
        row = -1;
    _selectedRow = row;
    // In radio mode the selection is the one cell that is on.
    if (_mode == MatrixMode::Radio)
        for (size_t i = 0; i < _cells.size(); ++i)
            _cells[i]->setState(long(i) == row ? 1 : 0);
    updateWidget();
}

void Matrix::setCellSize(core::Size size)
{
    _cellSize = size;
    layoutRows();
}

void Matrix::setIntercellSpacing(core::Size spacing)
{
    _spacing = spacing;
    layoutRows();
}

void Matrix::sizeToCells()
{
    const double rows = double(_cells.size());
    // Spacing lies only between rows: 3 rows of 18 with spacing 2 give 58. The maximum keeps an
    // empty matrix at height 0 instead of a negative one.
    setFrameSize(
        {_cellSize.width, rows * _cellSize.height + std::max(0.0, rows - 1) * _spacing.height});
}

void Matrix::setFrameSize(core::Size size)
{
    Control::setFrameSize(size);
    layoutRows();
}

void Matrix::updateCell(Cell *cell)
{
    // A row's cell refreshes just its button; a cell that is not in a row, such as the matrix's
    // own, is left to Control.
    const long row = rowOfCell(cell);
    if (row >= 0)
        showRow(row);
    else
        Control::updateCell(cell);
}

void Matrix::updateWidget()
{
    // The widgets do not exist yet early in the constructor.
    if (!_widgets)
        return;
    for (long row = 0; row < long(_cells.size()); ++row)
        showRow(row);
}

// Deletes and recreates the buttons so that their number, kind and ids match the cells again. Has
// to run after each change to the list of cells.
void Matrix::rebuildRows()
{
    QButtonGroup *group = _widgets->group;
    for (const auto &button : _widgets->rows)
        delete button.data();
    _widgets->rows.clear();
    for (long row = 0; row < long(_cells.size()); ++row) {
        QAbstractButton *button = nullptr;
        if (_cells[size_t(row)]->buttonType() == ButtonType::Radio)
            button = new QRadioButton(_widgets->holder);
        else
            button = new QCheckBox(_widgets->holder);
        // Radio buttons with the same parent exclude each other by default, which would interfere
        // with states set from the cells.
        button->setAutoExclusive(false);
        // The id is the row that idClicked later reports to rowClicked.
        group->addButton(button, int(row));
        button->show();
        _widgets->rows.push_back(button);
    }
    // An exclusive group does not let its checked button be unchecked, so deselecting everything
    // would fail.
    group->setExclusive(false);
    layoutRows();
    updateWidget();
}

void Matrix::layoutRows()
{
    if (!_widgets)
        return;
    const double width = frame().width();
    // Each position is rounded from the exact product, so errors do not add up: at a pitch of
    // 18.4, row 2 sits at 37 (36.8), not at 36.
    for (size_t row = 0; row < _widgets->rows.size(); ++row)
        if (QAbstractButton *button = _widgets->rows[row])
            button->setGeometry(
                0, int(std::lround(double(row) * (_cellSize.height + _spacing.height))),
                int(std::lround(width)), int(std::lround(_cellSize.height)));
}

void Matrix::showRow(long row)
{
    // Until rebuildRows has run, a newly added cell has no button yet.
    if (!_widgets || row < 0 || row >= long(_widgets->rows.size()))
        return;
    QAbstractButton *button = _widgets->rows[size_t(row)];
    if (!button)
        return;
    const ButtonCell &cell = *_cells[size_t(row)];
    _widgets->showing = true;
    button->setText(cell.title());
    button->setChecked(cell.state() != 0);
    // A row is usable only when both its cell and the whole matrix are enabled.
    button->setEnabled(cell.isEnabled() && isEnabled());
    button->setFont(detail::qtFont(*cell.font()));
    _widgets->showing = false;
}

void Matrix::rowClicked(long row)
{
    if (_widgets->showing || row < 0 || row >= long(_cells.size()))
        return;
    // The action may release the matrix or remove the row; these references keep both alive until
    // the method ends.
    core::Ref<Matrix> keep(this);
    core::Ref<ButtonCell> cell = _cells[size_t(row)];
    // A click on the radio button that is on leaves it on.
    if (_mode == MatrixMode::Radio) {
        // With exclusivity off, Qt has just unchecked a radio button that was on. Selecting the
        // row sets the cell states and updates the buttons, which checks it again.
        setSelectedRow(row);
    } else {
        QAbstractButton *button = _widgets->rows[size_t(row)];
        // In the other modes Qt's toggle stands and is copied into the cell. Track mode changes
        // the state but records no selection.
        cell->setState(button && button->isChecked() ? 1 : 0);
        if (_mode != MatrixMode::Track)
            _selectedRow = row;
    }
    // A cell's own action takes precedence over the matrix's and goes to the cell's target.
    if (!cell->action().isNull())
        sendActionTo(cell->action(), cell->target());
    else
        userActed();
}

} // namespace ui
