#pragma once

#include <platform/ui/UIExport.h>
#include <platform/ui/controls/Cell.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace ui {

class TableView;

// One column of a table view: an identifier (any object; the callers use strings), the
// title of its header, the data cell that draws every row of it (a text field cell unless
// set), whether its cells may be edited (YES unless set), and its widths. The table view
// it is in is not owned and is cleared when the column leaves.
class UI_EXPORT TableColumn : public core::Object
{
    CORE_OBJECT(TableColumn)
public:
    TableColumn();
    explicit TableColumn(const core::Id &identifier);
    ~TableColumn() override;
    static core::Ref<TableColumn> initWithIdentifier(const core::Id &identifier);

    [[nodiscard]] core::Id identifier() const { return _identifier; }
    void setIdentifier(const core::Id &identifier) { _identifier = identifier; }
    [[nodiscard]] QString title() const { return _title; }
    void setTitle(const QString &title);
    [[nodiscard]] core::Ref<Cell> dataCell() const { return _dataCell; }
    void setDataCell(const core::Ref<Cell> &cell);
    // The data cell for the row; the same cell for every row.
    [[nodiscard]] virtual core::Ref<Cell> dataCellForRow(long row) const;
    [[nodiscard]] bool isEditable() const { return _editable; }
    void setEditable(bool flag) { _editable = flag; }

    // 100 points wide unless set, kept between the minimum (10) and maximum widths.
    [[nodiscard]] double width() const { return _width; }
    void setWidth(double width);
    [[nodiscard]] double minWidth() const { return _minWidth; }
    void setMinWidth(double width);
    [[nodiscard]] double maxWidth() const { return _maxWidth; }
    void setMaxWidth(double width);
    [[nodiscard]] bool isResizable() const { return _resizable; }
    void setResizable(bool flag);

    // The width the user gave the column in the table; nothing else follows.
    void setWidthQuietly(double width) { _width = width; }

    [[nodiscard]] TableView *tableView() const { return _tableView; }
    void setTableView(TableView *tableView) { _tableView = tableView; }

private:
    void changed();

    core::Id _identifier;
    QString _title;
    core::Ref<Cell> _dataCell;
    bool _editable = true;
    double _width = 100;
    double _minWidth = 10;
    double _maxWidth = 100000;
    bool _resizable = true;
    TableView *_tableView = nullptr; // not owned: the table owns its columns and clears this
};

} // namespace ui
