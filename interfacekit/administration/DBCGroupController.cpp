/*
 * Shows the database's groups in a one-column table and adds or removes them through the meta
 * controller. The table reads its rows from _groups, a snapshot that fetchGroups() replaces;
 * addGroup() and removeGroup() change the database and then fetch again, so the list shown comes
 * from the database and not from local edits. Outlets are null until the interface file is loaded,
 * and the methods check them before use.
 */
#include "DBCGroupController.h"

#include "DatabaseManager.h"

#include <interfacekit/meta/FBMetaController.h>

#include "ui_DBCGroup.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(DBCGroupController, DBCPageController, "DBCGroupController")
{
    PAGE_OUTLET(DBCGroupController, "setAddButton:", addButton, ui::Button);
    PAGE_OUTLET(DBCGroupController, "setRemoveButton:", removeButton, ui::Button);
    PAGE_OUTLET(DBCGroupController, "setTableView:", tableView, ui::TableView);
    PAGE_OUTLET(DBCGroupController, "setGroupNameField:", groupNameField, ui::TextField);
    c.method("fetchGroups", &DBCGroupController::fetchGroups);
    c.method("addGroup:", &DBCGroupController::addGroup);
    c.method("removeGroup:", &DBCGroupController::removeGroup);
}

namespace {

const ui::NibRegistrar groupPageFile("DBCGroup", "DBCGroupController",
                                     &ui::designerWidgets<Ui::DBCGroup>);

// Serves both as the key in each group's dictionary and as the column identifier, which is how the
// data source finds a cell's value.
const QString GroupNameKey = QStringLiteral("groupName");

} // namespace

// Starts with an empty array, so row counts and button states can be asked for before the first
// fetch.
DBCGroupController::DBCGroupController() : _groups(core::Array::with({})) {}

DBCGroupController::~DBCGroupController()
{
    // Detaches this object as data source and delegate, so no table view is left with a pointer to
    // it.
    ui::TableView::forgetDataSource(this);
    ui::TableView::forgetDelegate(this);
}

void DBCGroupController::initWithConnectionController(DatabaseManager *connectionController)
{
    _connectionController = connectionController;
    ui::loadNibNamed(QStringLiteral("DBCGroup"), this);
    if (!tableView)
        return;
    auto column = core::make<ui::TableColumn>(core::str(GroupNameKey));
    column->setTitle(QStringLiteral("Group"));
    column->setWidth(280);
    column->setEditable(false);
    tableView->addTableColumn(column);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
}

void DBCGroupController::fetchGroups()
{
    // Without a meta controller the list becomes empty, so no groups of an earlier session stay on
    // screen.
    _groups = meta() ? meta()->groups() : core::Array::with({});
    if (tableView)
        tableView->reloadData();
    updateButtonEnabling();
}

// Gives a null string when no row is selected or the row lies past the end of the snapshot;
// removeGroup() relies on that to do nothing.
QString DBCGroupController::selectedGroup() const
{
    const long row = tableView ? tableView->selectedRow() : -1;
    if (row < 0 || row >= _groups->count())
        return {};
    return core::textOf(
        core::cast<core::Dictionary>(_groups->objectAtIndex(row))->objectForKey(GroupNameKey));
}

void DBCGroupController::updateButtonEnabling()
{
    const bool system = isSystemSession();
    if (addButton)
        addButton->setEnabled(system);
    // Depends on there being groups, not on a selection; a click without a selected row ends in
    // removeGroup() without effect.
    if (removeButton)
        removeButton->setEnabled(system && !_groups->isEmpty());
}

void DBCGroupController::addGroup(const core::Id &)
{
    if (!groupNameField)
        return;
    const QString name = groupNameField->stringValue();
    bool listed = false;
    // Looks for the exact name, case included, in the snapshot from the last fetch.
    for (const core::Id &group : *_groups)
        listed =
            listed ||
            core::textOf(core::cast<core::Dictionary>(group)->objectForKey(GroupNameKey)) == name;
    if (!name.isEmpty() && !listed && meta()) {
        meta()->addGroup(name);
        fetchGroups();
    }
    // The field is cleared in every case, also when the name was empty or already listed.
    groupNameField->setStringValue(QString());
}

void DBCGroupController::removeGroup(const core::Id &)
{
    const QString group = selectedGroup();
    if (group.isNull() || !meta())
        return;
    meta()->removeGroup(group);
    fetchGroups();
}

long DBCGroupController::numberOfRowsInTableView(ui::TableView *)
{
    return long(_groups->count());
}

core::Id DBCGroupController::tableViewObjectValueForTableColumnRow(ui::TableView *,
                                                                   ui::TableColumn *column,
                                                                   long row)
{
    if (!column || row < 0 || row >= _groups->count())
        return {};
    return core::cast<core::Dictionary>(_groups->objectAtIndex(row))
        ->objectForKey(core::textOf(column->identifier()));
}

void DBCGroupController::tableViewSelectionDidChange(core::Notification *)
{
    updateButtonEnabling();
}

} // namespace panelore
