/*
 * Holds a setting's records as an editable array between takeRecords, which fills it from storage,
 * and storedRecords, which hands copies back. A table row is an index into that array, so a change
 * of the array has to be followed by a reload; appendRecord and removeSelectedRecords do this
 * themselves, takeRecords does not. Edits in the table go straight into the record of their row.
 */
#include "RecordListPage.h"

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

namespace tessaline {

RecordListPage::RecordListPage() : _records(core::MutableArray::with()) {}

RecordListPage::~RecordListPage() = default;

long RecordListPage::numberOfRowsInTableView(ui::TableView *)
{
    return long(_records->count());
}

core::Id RecordListPage::tableViewObjectValueForTableColumnRow(ui::TableView *,
                                                               ui::TableColumn *column, long row)
{
    const auto record = core::cast<core::Dictionary>(_records->objectAtIndex(row));
    core::Id value =
        record && column ? record->objectForKey(core::textOf(column->identifier())) : core::Id();
    return value ? value : core::str(QString());
}

void RecordListPage::tableViewSetObjectValueForTableColumnRow(ui::TableView *,
                                                              const core::Id &object,
                                                              ui::TableColumn *column, long row)
{
    if (row < 0 || row >= _records->count() || !column)
        return;
    // Changes the record in the working copy in place; a setting stored earlier does not see it,
    // as storedRecords gave it copies.
    if (const auto record = core::cast<core::MutableDictionary>(_records->objectAtIndex(row)))
        record->setObjectForKey(object, core::textOf(column->identifier()));
}

void RecordListPage::tableViewSelectionDidChange(core::Notification *)
{
    updateInfo();
}

core::MutableDictionary *RecordListPage::selectedRecord() const
{
    const ui::TableView *table = recordTable();
    // No table and no selection both become -1, so the one range check below covers them.
    const long row = table ? table->selectedRow() : -1;
    if (row < 0 || row >= _records->count())
        return nullptr;
    // The pointer is borrowed from the array: it must not be kept past the record's removal.
    return core::cast<core::MutableDictionary>(_records->objectAtIndex(row)).get();
}

void RecordListPage::takeRecords(const core::Id &stored,
                                 const std::function<bool(const core::Dictionary &)> &accepts)
{
    // Cleared first, so a stored value that is no array leaves an empty list.
    _records->removeAllObjects();
    if (const auto list = core::cast<core::Array>(stored))
        for (const core::Id &entry : *list)
            if (const auto record = core::cast<core::Dictionary>(entry); record && accepts(*record))
                _records->addObject(record->mutableCopy());
}

core::Ref<core::Array> RecordListPage::storedRecords() const
{
    std::vector<core::Id> copies;
    copies.reserve(size_t(_records->count()));
    for (const core::Id &record : *_records)
        copies.push_back(record->copy());
    return core::Array::with(std::move(copies));
}

void RecordListPage::appendRecord(const core::Ref<core::MutableDictionary> &record)
{
    _records->addObject(record);
    if (ui::TableView *table = recordTable()) {
        // The table must know the new row before it can be selected: with three records after the
        // append, that is row 2. The false makes it replace the selection.
        table->reloadData();
        table->selectRowByExtendingSelection(long(_records->count() - 1), false);
    }
}

void RecordListPage::removeSelectedRecords()
{
    ui::TableView *table = recordTable();
    if (!table)
        return;
    // The records are gathered before the first removal, because removing shifts the rows behind:
    // with rows 1 and 2 selected, taking out row 1 at once would turn the old row 2 into row 1.
    std::vector<core::Id> selected;
    for (const long row : table->selectedRows())
        if (row < _records->count())
            selected.push_back(_records->objectAtIndex(row));
    for (const core::Id &record : selected)
        _records->removeObject(record);
    table->reloadData();
}

} // namespace tessaline
