#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Array.h>
#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>

#include <QString>

#include <functional>

namespace core {
class MutableDictionary;
}
namespace ui {
class TableView;
}

namespace tessaline {

// What the two list pages of the preferences window share: a working copy of a setting's
// records (mutable dictionaries) shown in a table whose column identifiers are record keys,
// the table's data source and delegate, and the selected records. The page shows the selected
// record beside the table in updateInfo, which every change of the selection runs.
class TESSALINE_EXPORT RecordListPage : public ui::TableViewDataSource, public ui::TableViewDelegate
{
public:
    RecordListPage();
    ~RecordListPage() override;

    // The working copy, in the table's order.
    [[nodiscard]] const core::Ref<core::MutableArray> &records() const { return _records; }
    // Shows the selected record in the page's controls.
    virtual void updateInfo() = 0;

    long numberOfRowsInTableView(ui::TableView *tableView) override;
    // The record's value for the column's identifier; the empty string when it has none.
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *tableView,
                                                   ui::TableColumn *column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(ui::TableView *tableView, const core::Id &object,
                                                  ui::TableColumn *column, long row) override;
    void tableViewSelectionDidChange(core::Notification *notification) override;

protected:
    // The table the records show in; nil before the interface is loaded.
    [[nodiscard]] virtual ui::TableView *recordTable() const = 0;
    // The record of the table's selected row; nil without one.
    [[nodiscard]] core::MutableDictionary *selectedRecord() const;
    // Replaces the working copy by mutable copies of the stored records that pass the test.
    void takeRecords(const core::Id &stored,
                     const std::function<bool(const core::Dictionary &)> &accepts);
    // Copies of the records, for the setting: later edits of the working copy stay out of it.
    [[nodiscard]] core::Ref<core::Array> storedRecords() const;
    // Appends the record, reloads the table and selects it.
    void appendRecord(const core::Ref<core::MutableDictionary> &record);
    // Removes every record equal by content to a selected one and reloads the table.
    void removeSelectedRecords();

private:
    core::Ref<core::MutableArray> _records;
};

} // namespace tessaline
