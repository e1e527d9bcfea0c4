#pragma once

#include "FBAssociation.h"

#include <interfacekit/views/FBTableViewProtocols.h>

#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>

#include <QStringList>

namespace ui {
class Pasteboard;
class TableView;
} // namespace ui

namespace panelore {

class FBColumnAssociation;
class TableCellManagerProtocol;

// The type of dragged stored objects: the platform archiver's data of an array of their
// object IDs, in selection order.
inline const QString FBObjectIDPboardType = QStringLiteral("FBObjectIDPboardType");

// Shows a display group ("source", bound without key) in a table view and writes back
// what the user does there: cell edits, selections, sorting by a header click, deletions,
// and the object IDs of the selection for a drag. It is the table's data source and
// delegate and holds one column association per column identifier, which names the key of
// the column's cells. A table has exactly one such association, made by whichever column
// association connects first.
//
// Refreshes follow the group's masks: the rows are reloaded when objects or the list
// changed (2 or 4), the selection is shown again and copied back into the group when the
// selection or the objects changed (1 or 2). A cell being edited when the rows are reloaded
// is opened again while its row stays selected. The association's own writes (selection,
// cell edits) do not come back as refreshes.
class PANELORE_EXPORT FBTableViewAssociation : public FBAssociation,
                                               public ui::TableViewDataSource,
                                               public ui::TableViewDelegate,
                                               public FBTableViewDelegateQuestions
{
    CORE_OBJECT(FBTableViewAssociation)
public:
    explicit FBTableViewAssociation(const core::Id &tableView);
    ~FBTableViewAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    // Stores the column association under the identifier; one stored there before is
    // disconnected, so that it does not go on observing.
    void setColumnAssociationForIdentifier(const core::Ref<FBColumnAssociation> &association,
                                           const core::Id &identifier);
    [[nodiscard]] core::Ref<FBColumnAssociation>
    columnAssociationForIdentifier(const core::Id &identifier) const;
    // Not retained: its owner clears it (breakConnection drops it).
    void setTableCellManager(TableCellManagerProtocol *manager) { _tableCellManager = manager; }
    [[nodiscard]] TableCellManagerProtocol *tableCellManager() const { return _tableCellManager; }
    // The next singly selected row opens its first column for editing, once.
    void enterCellWhenChangingSelection() { _enterCellInFirstColumnWhenChangingSelection = true; }
    // Deletion without an editing context on the data source also deletes the objects from
    // their editing context.
    void setEditingContextEditable(bool flag) { _editingContextEditable = flag; }
    [[nodiscard]] bool editingContextEditable() const { return _editingContextEditable; }

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    // A table that does not allow an empty selection gets row 0 of an empty selection.
    void checkSelection();
    // The table's selected rows (only the first in a single-selection table) become the
    // group's selection, without coming back as a refresh.
    void populateSelectionToDisplayGroup();

    [[nodiscard]] bool answersDeletion() const override { return true; }
    [[nodiscard]] bool isDeleteEnabled() override;
    void delete_(const core::Id &sender) override;
    [[nodiscard]] QStringList pboardTypes() const override;
    void pasteboardProvideDataForType(ui::Pasteboard *pasteboard, const QString &type) override;

    // Data source and delegate of the table.
    long numberOfRowsInTableView(ui::TableView *tableView) override;
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *tableView,
                                                   ui::TableColumn *column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(ui::TableView *tableView, const core::Id &object,
                                                  ui::TableColumn *column, long row) override;
    void tableViewWillDisplayCellForTableColumnRow(ui::TableView *tableView, ui::Cell *cell,
                                                   ui::TableColumn *column, long row) override;
    void tableViewSelectionDidChange(core::Notification *notification) override;
    void tableViewMouseDownInHeaderOfTableColumn(ui::TableView *tableView,
                                                 ui::TableColumn *column) override;

    // While a cell is being edited the window gives up its first responder, which ends the
    // edit and writes the cell; the answer is whether it did.
    [[nodiscard]] std::optional<bool>
    shouldDisplayGroupChangeSelection(keelstone::FBDisplayGroup &group) override;

    [[nodiscard]] ui::TableView *tableView() const;

private:
    // The displayed object of the row; raises "Invalid parameter not satisfying: ..." for
    // a row outside the group's displayed objects.
    [[nodiscard]] core::Id objectAtRow(const keelstone::FBDisplayGroup &group, long row) const;

    core::Ref<core::MutableDictionary> _columnAssociationDic;
    TableCellManagerProtocol *_tableCellManager = nullptr; // not owned: cleared by its owner
    bool _editingContextEditable = false;
    bool _enterCellInFirstColumnWhenChangingSelection = false;
    bool _showingSelection = false; // the refresh selects rows itself
};

} // namespace panelore
