/*
 * Shows groups and their members in a two-column browser, and lets users be added from a modal
 * panel or removed. fetchObjects() loads users, groups and each group's members into three
 * snapshots; the browser and the panel's table draw from these alone. Changes go to the meta
 * controller and are followed by a new fetch. While addMember() waits in the modal loop,
 * stopModal() confirms the choice and abortModal() drops it.
 */
#include "DBCMemberController.h"

#include "DatabaseManager.h"

#include <interfacekit/meta/FBMetaController.h>

#include "ui_DBCAddMember.h"
#include "ui_DBCMember.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/BrowserCell.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(DBCMemberController, DBCPageController, "DBCMemberController")
{
    PAGE_OUTLET(DBCMemberController, "setAddButton:", addButton, ui::Button);
    PAGE_OUTLET(DBCMemberController, "setRemoveButton:", removeButton, ui::Button);
    PAGE_OUTLET(DBCMemberController, "setTableView:", tableView, ui::TableView);
    PAGE_OUTLET(DBCMemberController, "setBrowser:", browser, ui::Browser);
    // Registered by hand because panel is a core::Ref, while the outlets above are plain pointers.
    c.method("setPanel:",
             [](DBCMemberController &o, const core::Id &v) { o.panel = core::cast<ui::Panel>(v); });
    c.method("fetchObjects", &DBCMemberController::fetchObjects);
    c.method("refresh", &DBCMemberController::refresh);
    c.method("addMember:", &DBCMemberController::addMember);
    c.method("removeMember:", &DBCMemberController::removeMember);
    c.method("stopModal:", &DBCMemberController::stopModal);
    c.method("abortModal:", &DBCMemberController::abortModal);
    c.method("browserClicked", &DBCMemberController::browserClicked);
    c.method("browser:numberOfRowsInColumn:",
             [](DBCMemberController &o, const core::Id &, long long column) {
                 return (long long)o.browserNumberOfRowsInColumn(long(column));
             });
    c.method("browser:willDisplayCell:atRow:column:",
             [](DBCMemberController &o, const core::Id &, const core::Id &cell, long long row,
                long long column) {
                 // The cast gives null for a cell of another type, and the method returns at once
                 // in that case.
                 o.browserWillDisplayCellAtRowColumn(dynamic_cast<ui::BrowserCell *>(cell.get()),
                                                     long(row), long(column));
             });
    c.method("browser:isColumnValid:",
             [](DBCMemberController &, const core::Id &, long long) { return false; });
}

namespace {

// The page's window and, beside it, the add-member panel.
const ui::NibRegistrar
    memberPageFile("DBCMember", "DBCMemberController", [](ui::NibLoader &loader) {
        loader.adoptDesignerWidget(ui::designerWidgets<Ui::DBCMember>());
        loader.adoptDesignerWidget(ui::designerWidgets<Ui::DBCAddMember>());
    });

const QString MemberGroupNameKey = QStringLiteral("groupName");
const QString MemberUserNameKey = QStringLiteral("username");

// Reads one field of a record and gives a null string for a null array or a row out of range, so
// callers can pass a row or a member list unchecked.
QString recordValueAt(const core::Ref<core::Array> &records, long row, const QString &key)
{
    if (!records || row < 0 || row >= records->count())
        return {};
    return core::textOf(
        core::cast<core::Dictionary>(records->objectAtIndex(row))->objectForKey(key));
}

} // namespace

DBCMemberController::DBCMemberController()
    : _users(core::Array::with({})), _groups(core::Array::with({})),
      _groupUserDic(core::MutableDictionary::with())
{
}

DBCMemberController::~DBCMemberController()
{
    ui::TableView::forgetDataSource(this);
    // The browser's delegate is cleared only if it is still this object, so one set later by
    // someone else is left alone.
    if (browser && browser->delegate() == this)
        browser->setDelegate(nullptr);
}

void DBCMemberController::initWithConnectionController(DatabaseManager *connectionController)
{
    _connectionController = connectionController;
    ui::loadNibNamed(QStringLiteral("DBCMember"), this);
    if (browser) {
        browser->setDelegate(this);
        browser->setTarget(this);
        // The name must match the "browserClicked" method registered in the class definition
        // above, since the action is looked up by selector.
        browser->setAction(core::Selector("browserClicked"));
        // One column for the groups and one for the members of the selected group.
        browser->setMaxVisibleColumns(2);
    }
    if (tableView) {
        auto column = core::make<ui::TableColumn>(core::str(MemberUserNameKey));
        column->setTitle(QStringLiteral("User"));
        column->setWidth(220);
        column->setEditable(false);
        tableView->addTableColumn(column);
        // Several users can be picked in the panel and added to the group in one go; addMember()
        // goes through all selected rows.
        tableView->setAllowsMultipleSelection(true);
        tableView->setDataSource(this);
    }
}

void DBCMemberController::fetchObjects()
{
    FBMetaController *m = meta();
    _users = m ? m->users() : core::Array::with({});
    _groups = m ? m->groups() : core::Array::with({});
    // A new dictionary is built on every fetch, so groups that no longer exist leave no entry
    // behind.
    _groupUserDic = core::MutableDictionary::with();
    if (m)
        for (long i = 0; i < _groups->count(); ++i) {
            const QString group = recordValueAt(_groups, i, MemberGroupNameKey);
            // The members of every group are asked for here, one request per group, so browsing
            // later needs no further requests.
            _groupUserDic->setObjectForKey(m->membersOfGroup(group), group);
        }
    refresh();
}

void DBCMemberController::refresh()
{
    if (browser) {
        // The path has to be read before column zero is loaded again, because the reload drops the
        // selection; setPath() then selects the same group and member if they still exist.
        const QString path = browser->path();
        browser->loadColumnZero();
        browser->setPath(path);
    }
    if (tableView)
        tableView->reloadData();
    // Comes last because the Remove button depends on the selection just restored in the browser.
    updateButtonEnabling();
}

// A null reference for an empty group name. Callers have to allow for it; recordValueAt() and the
// row count do.
core::Ref<core::Array> DBCMemberController::membersOf(const QString &group) const
{
    return group.isEmpty() ? core::Ref<core::Array>()
                           : core::cast<core::Array>(_groupUserDic->objectForKey(group));
}

// Taken from the text of the cell on display, not from _groups by row, so it names the group the
// user sees selected even when the snapshot has just been replaced.
QString DBCMemberController::selectedGroup() const
{
    const long row = browser ? browser->selectedRowInColumn(0) : -1;
    const ui::BrowserCell *cell = row >= 0 ? browser->loadedCellAtRowColumn(row, 0) : nullptr;
    return cell ? cell->stringValue() : QString();
}

QString DBCMemberController::selectedGroupUser() const
{
    const long row = browser ? browser->selectedRowInColumn(1) : -1;
    // The row in column 1 is an index into the selected group's member list, so both selections
    // are needed to find the user.
    return row >= 0 ? recordValueAt(membersOf(selectedGroup()), row, MemberUserNameKey) : QString();
}

QStringList DBCMemberController::selectedUsers() const
{
    QStringList users;
    if (tableView)
        for (const long row : tableView->selectedRows())
            users << recordValueAt(_users, row, MemberUserNameKey);
    return users;
}

void DBCMemberController::updateButtonEnabling()
{
    const bool system = isSystemSession();
    if (addButton)
        addButton->setEnabled(system);
    // Row numbers start at 0 and -1 stands for no selection, so the first member enables the
    // button as well.
    if (removeButton)
        removeButton->setEnabled(system && browser && browser->selectedRowInColumn(1) >= 0);
}

// Runs the panel and, once it is confirmed, adds each selected user to the group selected in the
// browser. Users already in the group are skipped: with a and b selected and a already a member,
// only b is added.
void DBCMemberController::addMember(const core::Id &)
{
    if (!panel || !meta())
        return;
    if (tableView) {
        tableView->reloadData();
        // Clears what was selected the last time, so earlier choices are not added again by a
        // plain confirmation.
        tableView->deselectAll(nullptr);
    }
    // Returns only when the modal loop ends. Any response other than a stop leaves the database
    // untouched.
    if (ui::Application::sharedApplication()->runModalForWindow(panel.get()) !=
        ui::RunStoppedResponse)
        return;
    const QString group = selectedGroup();
    // This list is the snapshot from before the additions; it is refreshed once, after the loop.
    const core::Ref<core::Array> members = membersOf(group);
    for (const QString &user : selectedUsers()) {
        bool member = false;
        if (members)
            for (long i = 0; i < members->count(); ++i)
                member = member || recordValueAt(members, i, MemberUserNameKey) == user;
        if (!group.isEmpty() && !member)
            meta()->addMemberToGroup(user, group);
    }
    fetchObjects();
}

void DBCMemberController::removeMember(const core::Id &)
{
    const QString group = selectedGroup();
    const QString user = selectedGroupUser();
    // Both a group and one of its members must be selected; otherwise nothing is sent to the
    // database.
    if (group.isEmpty() || user.isEmpty() || !meta())
        return;
    meta()->removeMemberFromGroup(user, group);
    fetchObjects();
}

// Hides the panel and ends the modal loop with the response addMember() takes as confirmation.
void DBCMemberController::stopModal(const core::Id &)
{
    if (panel)
        panel->orderOut(nullptr);
    ui::Application::sharedApplication()->stopModal();
}

// Hides the panel too, but ends the loop with a different response, so addMember() returns without
// adding anyone.
void DBCMemberController::abortModal(const core::Id &)
{
    if (panel)
        panel->orderOut(nullptr);
    ui::Application::sharedApplication()->abortModal();
}

void DBCMemberController::browserClicked()
{
    updateButtonEnabling();
}

long DBCMemberController::browserNumberOfRowsInColumn(long column)
{
    if (column == 0)
        return long(_groups->count());
    // Any column but the first lists the selected group's members; with no group selected it has
    // no rows.
    const core::Ref<core::Array> members = membersOf(selectedGroup());
    return members ? long(members->count()) : 0;
}

void DBCMemberController::browserWillDisplayCellAtRowColumn(ui::BrowserCell *cell, long row,
                                                            long column)
{
    if (!cell)
        return;
    if (column == 0) {
        cell->setStringValue(recordValueAt(_groups, row, MemberGroupNameKey));
        // A group is no leaf, so the browser can open the member column for it; a member has
        // nothing below it.
        cell->setLeaf(false);
    } else {
        cell->setStringValue(recordValueAt(membersOf(selectedGroup()), row, MemberUserNameKey));
        cell->setLeaf(true);
    }
}

// The table belongs to the add panel and lists all users, not just the members of a group.
long DBCMemberController::numberOfRowsInTableView(ui::TableView *)
{
    return long(_users->count());
}

core::Id DBCMemberController::tableViewObjectValueForTableColumnRow(ui::TableView *,
                                                                    ui::TableColumn *column,
                                                                    long row)
{
    if (!column || row < 0 || row >= _users->count())
        return {};
    // The column identifier is "username", the same text as the record's key, so it can be used
    // directly for the lookup.
    return core::cast<core::Dictionary>(_users->objectAtIndex(row))
        ->objectForKey(core::textOf(column->identifier()));
}

} // namespace panelore
