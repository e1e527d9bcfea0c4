/*
 * Connects a table view to the display group of the source aspect, as the table's data source and
 * delegate. The table asks for row count and cell values, which come from the displayed objects;
 * the column association registered under a column's identifier supplies the key, and edits take
 * the same way back. Selection runs in both directions: subjectChanged shows the group's selection
 * in the table, and populateSelectionToDisplayGroup hands the table's rows to the group. While
 * subjectChanged selects rows, _showingSelection holds back the table's own reports.
 */
#include "FBTableViewAssociation.h"

#include "AssociationValues_p.h"
#include "FBColumnAssociation.h"
#include "FBComboColumnAssociation.h"
#include "FBSwitchColumnAssociation.h"
#include "SelectedObjects_p.h"
#include "TableCellManagerProtocol.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDataSource.h>
#include <persistence/observation/FBDisplayGroup.h>
#include <persistence/observation/FBObserverCenter.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/controls/ComboBoxCell.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/dbclient/client/FBNull.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace panelore {

CORE_DEFINE_CLASS(FBTableViewAssociation, FBAssociation, "FBTableViewAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBTableViewAssociation::aspects()); });
    c.method("delete:", &FBTableViewAssociation::delete_);
    c.method("isDeleteEnabled", &FBTableViewAssociation::isDeleteEnabled);
    c.method("enterCellWhenChangingSelection",
             &FBTableViewAssociation::enterCellWhenChangingSelection);
    c.method("setEditingContextEditable:", &FBTableViewAssociation::setEditingContextEditable);
}

TableCellManagerProtocol::~TableCellManagerProtocol() = default;

using keelstone::FBDisplayGroup;
using keelstone::FBObserverCenter;

// The dictionary exists from the start, so lookups and breakConnection need no null test for it.
FBTableViewAssociation::FBTableViewAssociation(const core::Id &tableView)
    : FBAssociation(tableView), _columnAssociationDic(core::MutableDictionary::with())
{
}

// The table forgets its data source and delegate when they go.
FBTableViewAssociation::~FBTableViewAssociation() = default;

core::Ref<core::Array> FBTableViewAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with({core::str(detail::SourceAspect)});
    return list;
}

core::Ref<core::Array> FBTableViewAssociation::classAspects() const
{
    return aspects();
}

ui::TableView *FBTableViewAssociation::tableView() const
{
    return dynamic_cast<ui::TableView *>(_displayObject.get());
}

void FBTableViewAssociation::setColumnAssociationForIdentifier(
    const core::Ref<FBColumnAssociation> &association, const core::Id &identifier)
{
    if (!identifier)
        return;
    // The strong reference keeps the earlier association alive after the dictionary lets go of it.
    // It is disconnected only after the new one is registered, and not at all when the same one is
    // set again.
    const core::Ref<FBColumnAssociation> earlier = columnAssociationForIdentifier(identifier);
    _columnAssociationDic->setObjectForKey(association, identifier);
    if (earlier && earlier != association && earlier->isConnected())
        earlier->breakConnection();
}

core::Ref<FBColumnAssociation>
FBTableViewAssociation::columnAssociationForIdentifier(const core::Id &identifier) const
{
    // Null stands both for a nil identifier and for one without an association; the data source
    // methods then leave the column alone.
    return identifier
               ? core::cast<FBColumnAssociation>(_columnAssociationDic->objectForKey(identifier))
               : nullptr;
}

void FBTableViewAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (ui::TableView *table = tableView()) {
        table->setDelegate(this);
        table->setDataSource(this);
    }
    // Gives a table that must have a selection its first row at once, without waiting for a change
    // of the group.
    checkSelection();
}

void FBTableViewAssociation::breakConnection()
{
    keepUntilEndOfEvent();
    if (ui::TableView *table = tableView()) {
        // Delegate and data source are cleared only if they are still this object, so another
        // object that took over either role keeps it.
        if (table->delegate() == this)
            table->setDelegate(nullptr);
        if (table->dataSource() == this)
            table->setDataSource(nullptr);
    }
    // The loop runs over an array of the values rather than the dictionary. The associations stay
    // registered; only their connections end.
    const core::Ref<core::Array> columns = _columnAssociationDic->allValues();
    for (const core::Id &association : columns->items())
        if (auto column = core::cast<FBColumnAssociation>(association);
            column && column->isConnected())
            column->breakConnection();
    // From here on tableViewWillDisplayCellForTableColumnRow has no manager to call and returns at
    // once.
    _tableCellManager = nullptr;
    FBAssociation::breakConnection();
}

// Gives the displayed object of a row and raises for a row out of range: with three objects rows 0
// to 2 pass, -1 and 3 raise. The callers rely on this check and make none of their own.
core::Id FBTableViewAssociation::objectAtRow(const FBDisplayGroup &group, long row) const
{
    if (!(row >= 0 && row < group.numberOfDisplayedObjects()))
        core::raiseInvalidParameter(
            "rowIndex >= 0 && rowIndex < [displayGroup numberOfDisplayedObjects]");
    return group.displayedObjects()->objectAtIndex(row);
}

// Selects the first object when the table forbids an empty selection but the group has none. It
// changes the group, not the table; subjectChanged brings the result into view.
void FBTableViewAssociation::checkSelection()
{
    ui::TableView *table = tableView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (table && group && !table->allowsEmptySelection() && group->numberOfSelectedObjects() == 0)
        group->selectObjectAtIndex(0);
}

// Works in a fixed order: note the open editor, settle the group's selection, reload, select the
// rows, report the rows back, reopen the editor. Each step uses what the one before left behind.
void FBTableViewAssociation::subjectChanged()
{
    ui::TableView *table = tableView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (!table || !group || !isConnected())
        return;
    const core::Ref<FBTableViewAssociation> keep(this);
    const unsigned mask = refreshMaskForGroup(group.get());
    // The edited cell is noted before the reload, since afterwards the table no longer knows it.
    const long editedRow = table->editedRow();
    const long editedColumn = table->editedColumn();
    // Must come before the indexes are read, so that a first row selected here is among them.
    checkSelection();
    const core::Ref<core::Array> indexes = group->selectionIndexes();
    if (mask & (keelstone::DisplayGroupObjectChange | keelstone::DisplayGroupObjectArrayChange))
        table->reloadData();
    // If neither selection nor objects changed, the reload was all there was to do; the selection
    // and the editor are left alone.
    if (!(mask & (keelstone::DisplayGroupSelectionChange | keelstone::DisplayGroupObjectChange)))
        return;
    {
        // The table tells of each row it selects; the group learns the whole selection once,
        // below.
        _showingSelection = true;
        // The destructor resets the flag however the block is left, an exception included. If it
        // stayed set, later choices of the user would no longer reach the group.
        struct Showing
        {
            bool &flag;
            ~Showing() { flag = false; }
        } showing{_showingSelection};
        // Stays true until a row has really been selected, so after the loop it also tells that no
        // index could be shown.
        bool first = true;
        for (const core::Id &n : indexes->items()) {
            const long row = long(core::cast<core::Number>(n)->longLongValue());
            // An index outside the table's present rows is skipped and does not count as the
            // first.
            if (row < 0 || row >= table->numberOfRows())
                continue;
            // The first row replaces the old selection and the others extend it: indexes 2 and 5
            // select 2 alone, then add 5. Only the first is scrolled into view.
            table->selectRowByExtendingSelection(row, !first);
            if (first)
                table->scrollRowToVisible(row);
            first = false;
            if (!table->allowsMultipleSelection())
                break;
        }
        // No selected object shows no selected row.
        if (first)
            table->deselectAll(nullptr);
        // A request to enter the cell is served once, and only when a single object is selected
        // and its row is shown.
        if (indexes->count() == 1 && _enterCellInFirstColumnWhenChangingSelection && !first &&
            table->numberOfColumns() > 0) {
            // Cleared before the editor opens, so a refresh caused by the editing does not open it
            // again.
            _enterCellInFirstColumnWhenChangingSelection = false;
            table->editColumnRowWithEventSelect(0, table->selectedRow(), nullptr, false);
        }
    }
    // The flag is down again by now. The group is given what the table could show: with indexes 2
    // and 5 in a table of single selection, the group ends with 2 alone.
    populateSelectionToDisplayGroup();
    // Reloading ended the edit: the same cell opens again.
    if (editedRow >= 0 && editedRow < table->numberOfRows() && editedColumn >= 0 &&
        editedColumn < table->numberOfColumns() && table->editedRow() < 0 &&
        group->selectionIndexes()->containsObject(core::Number::withLongLong(editedRow)))
        table->editColumnRowWithEventSelect(editedColumn, editedRow, nullptr, true);
}

void FBTableViewAssociation::populateSelectionToDisplayGroup()
{
    ui::TableView *table = tableView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (!table || !group)
        return;
    // The row numbers serve directly as selection indexes, because row i shows displayed object i.
    std::vector<core::Id> rows;
    for (long row : table->selectedRows()) {
        rows.push_back(core::Number::withLongLong(row));
        if (!table->allowsMultipleSelection())
            break;
    }
    const core::Ref<FBTableViewAssociation> keep(this);
    // The former state is remembered and put back, rather than plainly enabling, so an association
    // that was already disabled stays so.
    const bool wasEnabled = enabled();
    setEnabled(false);
    // Restores the flag even if the group raises. It is declared after keep and therefore
    // destroyed first, while the association is still held.
    struct Enable
    {
        FBTableViewAssociation &association;
        bool flag;
        ~Enable() { association.setEnabled(flag); }
    } enable{*this, wasEnabled};
    group->setSelectionIndexes(core::Array::with(std::move(rows)));
}

bool FBTableViewAssociation::isDeleteEnabled()
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    // Without a group there is nothing to delete, and the answer is false.
    return group && group->isDeleteEnabled();
}

void FBTableViewAssociation::delete_(const core::Id &)
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (!group)
        return;
    const core::Ref<FBTableViewAssociation> keep(this);
    detail::deleteSelection(*group, _editingContextEditable);
}

QStringList FBTableViewAssociation::pboardTypes() const
{
    // Only the type is named here; the data for it is supplied by pasteboardProvideDataForType.
    return {FBObjectIDPboardType};
}

void FBTableViewAssociation::pasteboardProvideDataForType(ui::Pasteboard *pasteboard,
                                                          const QString &type)
{
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect))
        detail::provideSelectedObjectIDs(*group, pasteboard, type);
}

long FBTableViewAssociation::numberOfRowsInTableView(ui::TableView *)
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    // Without a group the table has no rows, so it has no cause to ask for values.
    return group ? long(group->numberOfDisplayedObjects()) : 0;
}

core::Id FBTableViewAssociation::tableViewObjectValueForTableColumnRow(ui::TableView *,
                                                                       ui::TableColumn *column,
                                                                       long row)
{
    const core::Ref<FBColumnAssociation> association =
        column ? columnAssociationForIdentifier(column->identifier()) : nullptr;
    const FBDisplayGroup *group = displayGroupForAspect(detail::SourceAspect).get();
    if (!association || !group)
        return {};
    const QString key = association->displayGroupKeyForAspect(detail::ValueAspect);
    // The row is checked before the key, so a bad row raises even for a column without a key.
    const core::Id object = objectAtRow(*group, row);
    if (key.isNull())
        return {};
    const core::Id value = object->valueForKey(key);
    // The marker object for a database NULL is not handed to the cell; a string value takes its
    // place.
    return dbclient::FBNull::isNull(value.get()) ? core::Id(core::str(QString())) : value;
}

// Stores an edited value in the object of the row, between a will-change and a did-change notice
// for the group. The class of the column association decides what is stored: the object chosen in
// a combo column, or the value itself.
void FBTableViewAssociation::tableViewSetObjectValueForTableColumnRow(ui::TableView *,
                                                                      const core::Id &value,
                                                                      ui::TableColumn *column,
                                                                      long row)
{
    const core::Ref<FBColumnAssociation> association =
        column ? columnAssociationForIdentifier(column->identifier()) : nullptr;
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (!association || !group)
        return;
    const QString key = association->displayGroupKeyForAspect(detail::ValueAspect);
    const core::Id object = objectAtRow(*group, row);
    const core::Ref<FBTableViewAssociation> keep(this);
    // Sent before anything is stored, so that observers can still see the old state.
    writeSilencedFor(group.get(), [&] {
        FBObserverCenter::notifyObserversObjectWillChangeMask(group,
                                                              keelstone::DisplayGroupObjectChange);
    });
    // Sends the matching did-change notice on every way out, the early returns and exceptions
    // included, so the two notices stay paired. It runs after the value is stored and before keep
    // is released.
    struct DidChange
    {
        FBTableViewAssociation &association;
        const core::Ref<FBDisplayGroup> &group;
        ~DidChange()
        {
            association.writeSilencedFor(group.get(), [&] {
                FBObserverCenter::notifyObserversObjectDidChangeMask(
                    group, keelstone::DisplayGroupObjectChange);
            });
        }
    } didChange{*this, group};
    if (key.isNull())
        return;
    // The class itself is compared, not its ancestry: a subclass of the combo column would be
    // handled as a plain column.
    if (association->classObject() == FBComboColumnAssociation::staticClass()) {
        auto *combo = static_cast<FBComboColumnAssociation *>(association.get());
        const ui::ComboBoxCell *cell = combo->comboBoxCell();
        const core::Ref<FBDisplayGroup> items = combo->displayGroupForAspect(detail::ItemsAspect);
        if (!column->isEditable() || !cell || !items)
            return;
        // The column shows an attribute of a related object, but the edit changes the relation:
        // for the key "department.name" the chosen object is stored under "department".
        const QString relationship = detail::keyPathWithoutLastComponent(key);
        // A nil value removes the related object.
        if (!value) {
            writeSilencedFor(group.get(), [&] { object->takeValueForKey(nullptr, relationship); });
            return;
        }
        // The cell's items and the displayed objects of the items group are matched by position: a
        // text found at index 2 stores displayed object 2. The upper bound covers a cell that
        // lists more items than the group shows.
        const long at = cell->indexOfItemWithObjectValue(value);
        if (at < 0 || at >= items->numberOfDisplayedObjects())
            return; // a text not among the offered items
        const core::Id chosen = items->displayedObjects()->objectAtIndex(at);
        writeSilencedFor(group.get(), [&] { object->takeValueForKey(chosen, relationship); });
        return;
    }
    if (association->classObject() == FBSwitchColumnAssociation::staticClass()) {
        if (column->isEditable())
            object->takeValueForKey(value, key);
        return;
    }
    // Columns of other classes store the value as it came, under the full key.
    object->takeValueForKey(value, key);
}

void FBTableViewAssociation::tableViewWillDisplayCellForTableColumnRow(ui::TableView *tableView,
                                                                       ui::Cell *cell,
                                                                       ui::TableColumn *column,
                                                                       long row)
{
    const FBDisplayGroup *group = displayGroupForAspect(detail::SourceAspect).get();
    if (!_tableCellManager || !group)
        return;
    // The manager is handed the object of the row in place of the row number, so it needs no
    // knowledge of the group.
    _tableCellManager->tableViewWillDisplayCellForTableColumnObject(tableView, cell, column,
                                                                    objectAtRow(*group, row));
}

void FBTableViewAssociation::tableViewSelectionDidChange(core::Notification *)
{
    // Selections made by subjectChanged itself are ignored, as are reports after the connection
    // has ended; the rest are choices to pass on to the group.
    if (!_showingSelection && isConnected())
        populateSelectionToDisplayGroup();
}

void FBTableViewAssociation::tableViewMouseDownInHeaderOfTableColumn(ui::TableView *,
                                                                     ui::TableColumn *column)
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SourceAspect);
    if (!group || !column)
        return;
    const core::Ref<FBTableViewAssociation> keep(this);
    // The column's identifier is the sort key, not the key of its association, so it must name a
    // key of the objects. The new ordering replaces all earlier ones, and a second click on the
    // same header sets the same ordering again.
    group->setSortOrderings(core::Array::with({keelstone::FBSortOrdering::sortOrderingWithKey(
        core::textOf(column->identifier()), true)}));
    // Setting the orderings is followed by an update, so that the displayed objects take the new
    // order.
    group->updateDisplayedObjects();
}

std::optional<bool> FBTableViewAssociation::shouldDisplayGroupChangeSelection(FBDisplayGroup &)
{
    ui::TableView *table = tableView();
    // Without an open editor the change is allowed at once. Otherwise windowEndsEditingOf is
    // asked, and its answer decides; it is not called when nothing is being edited.
    return !table || table->editedRow() < 0 || windowEndsEditingOf(table);
}

} // namespace panelore
