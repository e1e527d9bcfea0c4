#pragma once

#include "Control.h"

#include <vector>

namespace core {
class Array;
}

namespace ui {

class BrowserCell;

// Columns of rows side by side, over one list per column; choosing a branch row in a column
// fills the next column with its children. The rows come from a passive delegate (not
// retained): browser:numberOfRowsInColumn: and browser:willDisplayCell:atRow:column:, which
// fills each row's browser cell (its string and leaf flag); browser:isColumnValid: answering
// NO makes validateVisibleColumns reload the column. A path names the selected rows from
// column 0 on, joined and led by the path separator ("/"). A click by the user sends the
// action, a double click the double action; selecting by code sends nothing. The cells
// draw in the cell font, the system font of 12 points unless set.
class UI_EXPORT Browser : public Control
{
    CORE_OBJECT(Browser)
public:
    Browser();
    explicit Browser(const core::Rect &frame);
    ~Browser() override;

    [[nodiscard]] core::Selector doubleAction() const { return _doubleAction; }
    void setDoubleAction(core::Selector action) { _doubleAction = action; }
    [[nodiscard]] bool allowsMultipleSelection() const { return _multiple; }
    void setAllowsMultipleSelection(bool flag);
    [[nodiscard]] const QString &pathSeparator() const { return _separator; }
    void setPathSeparator(const QString &separator) { _separator = separator; }
    // The columns shown side by side (the browser's width shared among them); 3 unless set.
    [[nodiscard]] long maxVisibleColumns() const { return _maxVisibleColumns; }
    void setMaxVisibleColumns(long count);

    // Asks the delegate for column 0 and shows it alone.
    void loadColumnZero();
    // Asks the delegate for the column again; it becomes the last column. The selected
    // row stays selected while the column still has it.
    void reloadColumn(long column);
    // Asks browser:isColumnValid: for each column and reloads those answered NO.
    void validateVisibleColumns();
    [[nodiscard]] bool isLoaded() const { return !_columns.empty(); }
    // -1 before loadColumnZero.
    [[nodiscard]] long lastColumn() const { return long(_columns.size()) - 1; }
    [[nodiscard]] long numberOfRowsInColumn(long column) const;

    // The last column with a selected row; -1 when none.
    [[nodiscard]] long selectedColumn() const;
    // -1 when none.
    [[nodiscard]] long selectedRowInColumn(long column) const;
    // Selects the row (a branch shows its children in the next column); columns after it
    // go. Row -1 only clears the column's selection.
    void selectRowInColumn(long row, long column);
    // The cell of the selected row in the selected column; nullptr when none.
    [[nodiscard]] BrowserCell *selectedCell() const;
    [[nodiscard]] core::Ref<core::Array> selectedCells() const;
    [[nodiscard]] BrowserCell *loadedCellAtRowColumn(long row, long column) const;

    // "/hosta/Beta"; the separator alone when nothing is selected.
    [[nodiscard]] QString path() const;
    [[nodiscard]] QString pathToColumn(long column) const;
    // Selects the rows the path names, column by column; NO (and the part that matched
    // selected) when a name is not found.
    bool setPath(const QString &path);

    [[nodiscard]] core::Ref<Font> cellFont() const;
    void setCellFont(const core::Ref<Font> &font);

    struct Widgets;

private:
    struct Column
    {
        std::vector<core::Ref<BrowserCell>> cells;
    };
    void fillColumn(long column);
    void truncateAfter(long column);
    void showColumns();
    void userSelected(long column);
    void userDoubleClicked(long column);
    [[nodiscard]] long rowsFromDelegate(long column) const;

    std::vector<Column> _columns;
    core::Selector _doubleAction;
    QString _separator = QStringLiteral("/");
    bool _multiple = false;
    long _maxVisibleColumns = 3;
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
