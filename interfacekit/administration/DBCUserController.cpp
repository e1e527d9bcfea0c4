/*
 * Runs the page that lists the database's users and changes them through the session's meta
 * controller. fetchObjects copies users and groups into two arrays, from which the table, the
 * pop-up and the button states are drawn; adding or removing a user or setting a password ends
 * with a new fetch, so the page shows what the database holds. A change of selection updates the
 * pop-up and the buttons. The password dialog is a nested modal run: setPassword waits in it until
 * stopModal or abortModal ends it.
 */
#include "DBCUserController.h"

#include "DatabaseManager.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/extensions/FBImageExtension.h>
#include <interfacekit/meta/FBMetaController.h>

#include "ui_DBCSetPassword.h"
#include "ui_DBCUser.h"

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ImageCell.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(DBCUserController, DBCPageController, "DBCUserController")
{
    PAGE_OUTLET(DBCUserController, "setAddButton:", addButton, ui::Button);
    PAGE_OUTLET(DBCUserController, "setRemoveButton:", removeButton, ui::Button);
    PAGE_OUTLET(DBCUserController, "setPasswordButton:", passwordButton, ui::Button);
    PAGE_OUTLET(DBCUserController, "setTableView:", tableView, ui::TableView);
    PAGE_OUTLET(DBCUserController, "setPopUp:", popUp, ui::PopUpButton);
    PAGE_OUTLET(DBCUserController, "setUserNameField:", userNameField, ui::TextField);
    PAGE_OUTLET(DBCUserController, "setPdCurrentUserField:", pdCurrentUserField, ui::TextField);
    PAGE_OUTLET(DBCUserController, "setPdTargetUserField:", pdTargetUserField, ui::TextField);
    PAGE_OUTLET(DBCUserController, "setPdNewPasswordField:", pdNewPasswordField, ui::TextField);
    PAGE_OUTLET(DBCUserController, "setPdVerifyPasswordField:", pdVerifyPasswordField,
                ui::TextField);
    PAGE_OUTLET(DBCUserController, "setPdPasswordLabels:", pdPasswordLabels, ui::View);
    // The panel is a form of its own beside the page's window, so the page holds a reference to it
    // instead of a bare pointer.
    c.method("setSetPasswordPanel:", [](DBCUserController &o, const core::Id &v) {
        o.setPasswordPanel = core::cast<ui::Panel>(v);
    });
    c.method("fetchObjects", &DBCUserController::fetchObjects);
    c.method("addUser:", &DBCUserController::addUser);
    c.method("removeUser:", &DBCUserController::removeUser);
    c.method("setPassword:", &DBCUserController::setPassword);
    c.method("setDefaultGroup:", &DBCUserController::setDefaultGroup);
    c.method("stopModal:", &DBCUserController::stopModal);
    c.method("abortModal:", &DBCUserController::abortModal);
}

namespace {

// The page's window and, beside it, the set-password panel.
const ui::NibRegistrar userPageFile("DBCUser", "DBCUserController", [](ui::NibLoader &loader) {
    // Both forms are loaded under one name, so a single load brings in the window and the panel.
    loader.adoptDesignerWidget(ui::designerWidgets<Ui::DBCUser>());
    loader.adoptDesignerWidget(ui::designerWidgets<Ui::DBCSetPassword>());
});

// Users nobody may remove.
const QStringList reservedUserNames = {QStringLiteral("INFORMATION_SCHEMA"),
                                       QStringLiteral("_PUBLIC"), QStringLiteral("_SYSTEM"),
                                       QStringLiteral("META")};

// A missing record gives a null string, so callers need not test the cast that produced it.
QString userRecordValue(const core::Ref<core::Dictionary> &record, const QString &key)
{
    return record ? core::textOf(record->objectForKey(key)) : QString();
}

// The comparison is exact, upper and lower case included. A null list contains nothing.
bool isListed(const core::Ref<core::Array> &records, const QString &key, const QString &name)
{
    if (records)
        for (const core::Id &record : *records)
            if (userRecordValue(core::cast<core::Dictionary>(record), key) == name)
                return true;
    return false;
}

} // namespace

DBCUserController::DBCUserController()
    : _users(core::MutableArray::with()), _groups(core::MutableArray::with())
{
}

// A table view may outlive the page, so the page withdraws from both of its roles, data source and
// delegate.
DBCUserController::~DBCUserController()
{
    ui::TableView::forgetDataSource(this);
    ui::TableView::forgetDelegate(this);
}

void DBCUserController::initWithConnectionController(DatabaseManager *connectionController)
{
    _connectionController = connectionController;
    ui::loadNibNamed(QStringLiteral("DBCUser"), this);
    if (!tableView)
        return;
    // The identifiers are more than labels: tableViewObjectValueForTableColumnRow compares against
    // them to choose a cell's value, so both places must change together.
    const struct
    {
        const char *identifier;
        const char *title;
        double width;
    } columns[] = {{"username", "User", 220}, {"password", "Password", 70}};
    for (const auto &entry : columns) {
        auto column = core::make<ui::TableColumn>(core::str(QString::fromLatin1(entry.identifier)));
        column->setTitle(QString::fromLatin1(entry.title));
        column->setWidth(entry.width);
        column->setEditable(false);
        // This column shows a picture as its mark, which a text cell could not draw.
        if (QLatin1String(entry.identifier) == QLatin1String("password"))
            column->setDataCell(core::make<ui::ImageCell>());
        tableView->addTableColumn(column);
    }
    tableView->setDataSource(this);
    tableView->setDelegate(this);
}

// Without a meta controller both lists become empty arrays, not null, so the loop over the groups
// and the table's row count still work.
void DBCUserController::fetchObjects()
{
    FBMetaController *m = meta();
    _users = m ? m->users() : core::Array::with({});
    _groups = m ? m->groups() : core::Array::with({});
    if (popUp) {
        popUp->removeAllItems();
        // The empty title stands for no default group.
        popUp->addItemWithTitle(QString());
        for (const core::Id &group : *_groups)
            popUp->addItemWithTitle(
                userRecordValue(core::cast<core::Dictionary>(group), QStringLiteral("groupName")));
    }
    if (tableView)
        tableView->reloadData();
    // The reload may have changed what is selected, and the buttons depend on it.
    updateButtonEnabling();
}

// Any row outside the list gives null, including the -1 that stands for no selection.
core::Ref<core::Dictionary> DBCUserController::userAt(long row) const
{
    if (!_users || row < 0 || row >= _users->count())
        return nullptr;
    return core::cast<core::Dictionary>(_users->objectAtIndex(row));
}

// Null means that no row is selected; callers test for it with isNull.
QString DBCUserController::selectedUser() const
{
    const auto user = userAt(tableView ? tableView->selectedRow() : -1);
    return user ? userRecordValue(user, QStringLiteral("username")) : QString();
}

// A system session may do everything except remove a reserved user; other sessions may change just
// their own password and default group. For a session of ANNA, selecting ANNA enables the password
// button and the pop-up, and selecting BOB disables all four controls.
void DBCUserController::updateButtonEnabling()
{
    const bool system = isSystemSession();
    const QString user = selectedUser();
    const bool current = !user.isNull() && meta() && user == meta()->currentUser();
    if (addButton)
        addButton->setEnabled(system);
    if (removeButton)
        removeButton->setEnabled(system && !user.isNull() && !reservedUserNames.contains(user));
    if (passwordButton)
        passwordButton->setEnabled(system || current);
    if (popUp)
        popUp->setEnabled(system || current);
}

// An empty name or one already listed is dropped without a message. The field is emptied in either
// case, ready for the next name.
void DBCUserController::addUser(const core::Id &)
{
    if (!userNameField)
        return;
    const QString name = userNameField->stringValue();
    if (!name.isEmpty() && !isListed(_users, QStringLiteral("username"), name) && meta()) {
        meta()->addUser(name);
        fetchObjects();
    }
    userNameField->setStringValue(QString());
}

// The name is taken before the fetch, which replaces the list it comes from.
void DBCUserController::removeUser(const core::Id &)
{
    const QString user = selectedUser();
    if (user.isNull() || !meta())
        return;
    meta()->removeUser(user);
    fetchObjects();
}

void DBCUserController::setPassword(const core::Id &)
{
    if (!setPasswordPanel || !meta())
        return;
    // The target is fixed before the dialog opens, so the name shown in the panel is the one whose
    // password is changed.
    const QString user = selectedUser();
    if (pdCurrentUserField)
        pdCurrentUserField->setStringValue(meta()->currentUser());
    if (pdTargetUserField)
        pdTargetUserField->setStringValue(user);
    for (ui::TextField *field : {pdNewPasswordField, pdVerifyPasswordField})
        if (field)
            field->setStringValue(QString());
    if (pdNewPasswordField)
        setPasswordPanel->setInitialFirstResponder(pdNewPasswordField);
    // Blocks here until stopModal or abortModal ends the run; the entries are read from the fields
    // only afterwards.
    const int response =
        ui::Application::sharedApplication()->runModalForWindow(setPasswordPanel.get());
    QString typed = pdNewPasswordField ? pdNewPasswordField->stringValue() : QString();
    QString verified = pdVerifyPasswordField ? pdVerifyPasswordField->stringValue() : QString();
    // The typed passwords stay nowhere: the fields are emptied however the run ended.
    for (ui::TextField *field : {pdNewPasswordField, pdVerifyPasswordField})
        if (field)
            field->setStringValue(QString());
    if (response != ui::RunStoppedResponse)
        return;
    // Two different entries change nothing: the user sees the message and has to open the dialog
    // again.
    if (typed != verified) {
        ui::runAlertPanel(core::Log::processName(),
                          Panelore::localizedString(QStringLiteral("PasswordVerificationError")),
                          Panelore::localizedString(QStringLiteral("Ok")), QString(), QString());
    } else {
        // An empty entry is passed on as an empty string, never as null.
        meta()->setPasswordForUser(typed.isNull() ? QStringLiteral("") : typed, user);
        fetchObjects();
    }
    typed.fill(QLatin1Char(' '));
    verified.fill(QLatin1Char(' '));
}

void DBCUserController::setDefaultGroup(const core::Id &)
{
    if (!popUp || !meta())
        return;
    // The first, empty item of the pop-up means no default group and is passed on as null.
    const QString group = popUp->titleOfSelectedItem();
    meta()->setDefaultGroupForUser(group.isEmpty() ? QString() : group, selectedUser());
}

// Confirms the dialog: setPassword goes on only when the run was stopped this way.
void DBCUserController::stopModal(const core::Id &)
{
    if (setPasswordPanel)
        setPasswordPanel->orderOut(nullptr);
    ui::Application::sharedApplication()->stopModal();
}

// Cancels the dialog: the response differs from RunStoppedResponse, so setPassword leaves the
// password as it was.
void DBCUserController::abortModal(const core::Id &)
{
    if (setPasswordPanel)
        setPasswordPanel->orderOut(nullptr);
    ui::Application::sharedApplication()->abortModal();
}

long DBCUserController::numberOfRowsInTableView(ui::TableView *)
{
    return _users ? long(_users->count()) : 0;
}

// The password column gets an image if the record has a password that is not empty, and an empty
// value otherwise; the password itself is not handed to the table. A column with another
// identifier shows empty text.
core::Id DBCUserController::tableViewObjectValueForTableColumnRow(ui::TableView *,
                                                                  ui::TableColumn *column, long row)
{
    const auto user = userAt(row);
    if (!user || !column)
        return {};
    const QString identifier = core::textOf(column->identifier());
    if (identifier == QLatin1String("username"))
        return user->objectForKey(QStringLiteral("username"));
    if (identifier == QLatin1String("password")) {
        // Looked up once and then shared by all rows.
        static const core::Ref<ui::Image> image = findImageNamed(QStringLiteral("Password"));
        const auto password =
            core::cast<core::String>(user->objectForKey(QStringLiteral("password")));
        return password && !core::textOf(password).isEmpty() ? core::Id(image) : core::Id();
    }
    return core::str(QString());
}

// Shows the default group of the newly selected user. No selection or no group selects the empty
// title, which fetchObjects puts first in the pop-up.
void DBCUserController::tableViewSelectionDidChange(core::Notification *)
{
    if (popUp) {
        const QString user = selectedUser();
        const QString group =
            meta() && !user.isNull() ? meta()->defaultGroupForUser(user) : QString();
        popUp->selectItemWithTitle(group.isNull() ? QString() : group);
    }
    updateButtonEnabling();
}

} // namespace panelore
