#pragma once

#include "ButtonCell.h"
#include "Control.h"

#include <vector>

namespace core {
class Array;
}

namespace ui {

// How the cells of a matrix are selected, the platform's values. In radio mode exactly one
// cell is on (none only by selecting none by code); in track mode no cell is ever
// selected, each click only turns its cell.
enum class MatrixMode
{
    Radio = 0,
    Highlight = 1,
    List = 2,
    Track = 3
};

// A column of switch or radio button cells, found by tag or row, over one Qt button per
// row in a button group. A click by the user turns its cell and sends the cell's action
// (the matrix's when the cell has none) with the matrix as sender; selecting by code sends
// nothing. Cells are owned and drawn from their state whenever it changes, also when set on
// the cell itself. Rows are cellSize high, intercellSpacing apart, from the top.
class UI_EXPORT Matrix : public Control
{
    CORE_OBJECT(Matrix)
public:
    // Rows copies of the prototype (Switch or Radio type), tagged 0, 1, 2 ...
    Matrix(const core::Rect &frame, MatrixMode mode, const core::Ref<ButtonCell> &prototype,
           long rows);
    Matrix();
    ~Matrix() override;

    [[nodiscard]] MatrixMode mode() const { return _mode; }
    void setMode(MatrixMode mode);
    [[nodiscard]] core::Ref<ButtonCell> prototype() const { return _prototype; }
    void setPrototype(const core::Ref<ButtonCell> &prototype);

    [[nodiscard]] core::Ref<core::Array> cells() const;
    [[nodiscard]] long numberOfRows() const { return long(_cells.size()); }
    [[nodiscard]] long numberOfColumns() const { return _cells.empty() ? 0 : 1; }
    // A copy of the prototype at the end, tagged with its row.
    void addRow();
    void removeRow(long row);
    // Rows copies of the prototype; columns other than 1 are refused.
    void renewRowsColumns(long rows, long columns);

    // nullptr outside the matrix or for an unknown tag.
    [[nodiscard]] ButtonCell *cellAtRowColumn(long row, long column) const;
    [[nodiscard]] ButtonCell *cellWithTag(long tag) const;
    // -1 when the cell is not the matrix's.
    [[nodiscard]] long rowOfCell(const Cell *cell) const;

    // -1 or an unknown tag selects none; NO then.
    bool selectCellWithTag(long tag);
    // Row -1 selects none.
    void selectCellAtRowColumn(long row, long column);
    void selectCell(const Cell *cell);
    void deselectAllCells();
    // nullptr when none is selected (always in track mode).
    [[nodiscard]] ButtonCell *selectedCell() const;
    [[nodiscard]] long selectedRow() const;
    [[nodiscard]] long selectedColumn() const { return selectedRow() >= 0 ? 0 : -1; }

    [[nodiscard]] core::Size cellSize() const { return _cellSize; }
    void setCellSize(core::Size size);
    [[nodiscard]] core::Size intercellSpacing() const { return _spacing; }
    void setIntercellSpacing(core::Size spacing);
    // Makes the frame just large enough for the rows.
    void sizeToCells();

    [[nodiscard]] bool isFlipped() const override { return true; }
    void setFrameSize(core::Size size) override;
    void updateCell(Cell *cell) override;

    struct Widgets;

protected:
    void updateWidget() override;

private:
    void rowClicked(long row);
    void rebuildRows();
    void layoutRows();
    void showRow(long row);
    void setSelectedRow(long row);

    MatrixMode _mode = MatrixMode::Radio;
    core::Ref<ButtonCell> _prototype;
    std::vector<core::Ref<ButtonCell>> _cells;
    long _selectedRow = -1;
    core::Size _cellSize = {120, 18};
    core::Size _spacing = {0, 2};
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
