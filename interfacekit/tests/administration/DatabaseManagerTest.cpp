/*
 * Drives the administration window as a user would, with clicks and keys, against a running
 * server. Each test starts with an Administration, which creates a database, stores an object
 * model and opens the window through the list and its login panel. Results are checked in the
 * views, in the log of statements sent, and through further logins that read what the server
 * holds. Modal panels are answered by scripts queued beforehand, because the click that opens a
 * panel returns only once the panel is closed. UserContext adds the view of one ordinary user, to
 * show that stored privileges take effect.
 */
#include "../PaneloreLive.h"
#include "../databases/BrowserInput.h"

#include <interfacekit/administration/DBCGroupController.h>
#include <interfacekit/administration/DBCMemberController.h>
#include <interfacekit/administration/DBCRowPrivilegesController.h>
#include <interfacekit/administration/DBCUserController.h>
#include <interfacekit/administration/DatabaseManager.h>
#include <interfacekit/base/Panelore.h>
#include <interfacekit/databases/FBDatabasesTableViewController.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/ConnectController.h>

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/testing/ContextFixture.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TabView.h>
#include <platform/ui/controls/TabViewItem.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

using namespace panelorelive;
using browserinput::clickBrowserRow;
using browserinput::column;
using panelore::DatabaseManager;
using panelore::FBMetaController;

namespace {

// Opens a new session at each call, apart from the window's own, so what it reads is the server's
// state and not what a page remembers. The result is null when the login fails.
core::Ref<FBMetaController> openMeta(const QString &user, const QString &password = QString())
{
    return FBMetaController::initWithHostDatabasePortUsernamePasswordDatabasePassword(
        QStringLiteral("localhost"), Veritome, QString(), user, password, QString());
}

// A login that must fail: its alert is answered and not counted as a fault.
bool canLogIn(const QString &user, const QString &password)
{
    // Has to exist before the login is tried, as the refusal is shown during that call.
    contexttest::Shown refusals;
    return bool(openMeta(user, password));
}

// Asks the data source and not the drawn cells, so rows scrolled out of sight count too. An index
// in the result is the row to hand to clickRow.
QStringList tableColumn(ui::TableView *table, const char *identifier)
{
    QStringList texts;
    ui::TableColumn *column =
        table->tableColumnWithIdentifier(core::str(QString::fromLatin1(identifier)));
    for (long row = 0; row < table->numberOfRows(); ++row)
        texts << core::textOf(
            table->dataSource()->tableViewObjectValueForTableColumnRow(table, column, row));
    return texts;
}

// A failed ASSERT leaves only this helper; the test that called it goes on, with the failure
// recorded.
void clickView(ui::View *view)
{
    ASSERT_TRUE(view);
    ui::testing::click(view, {view->bounds().midX(), view->bounds().midY()});
}

// Rows often come from indexOf, which gives -1 for a name that is not listed. That ends here as a
// failure, before a frame is asked for.
void clickRow(ui::TableView *table, long row, unsigned modifiers = 0)
{
    ASSERT_GE(row, 0);
    const core::Rect cell = table->frameOfCellAtColumnRow(0, row);
    ui::testing::click(table, {cell.midX(), cell.midY()}, modifiers);
}

// Types into a field of the window and presses the button.
void typeAndPress(ui::TextField *field, const QString &text, ui::Button *button)
{
    // Command-A selects the old text so that typing replaces it. With an empty text nothing is
    // typed and the field keeps what it held, so a test of empty input needs a field that is
    // already empty.
    ui::Window *window = field->window();
    window->makeFirstResponder(field);
    ui::testing::typeKey(window, Qt::Key_A, ui::CommandKeyMask);
    if (!text.isEmpty())
        ui::testing::typeText(window, text);
    clickView(button);
}

// The switch of a matrix row, clicked.
void clickSwitch(ui::Matrix *matrix, long row)
{
    // Aims at the middle of the row's cell, near the left edge. With cells 18 high and a spacing
    // of 2, row 2 is clicked at 2 * 20 + 9 = 49.
    const double h = matrix->cellSize().height + matrix->intercellSpacing().height;
    ui::testing::click(matrix, {10, row * h + matrix->cellSize().height / 2});
}

// Nine states: owner, group, others, and within each SELECT, UPDATE, DELETE. The group's UPDATE is
// thus at index 3 + 1 = 4.
QList<int> switches(const panelore::DBCRowPrivilegesController &page)
{
    QList<int> states;
    for (ui::Matrix *matrix : {page.ownerMatrix, page.groupMatrix, page.otherMatrix})
        for (long row = 0; row < 3; ++row)
            states << matrix->cellAtRowColumn(row, 0)->state();
    return states;
}

// A fresh "-rlpriv" database whose object model (class "Note") is stored, its controller
// in the monitor, and the administration window opened from the list window.
struct Administration
{
    // Stops at the first step that fails. The model is stored before the window opens, since the
    // Privileges page lists the stored classes.
    bool setUp()
    {
        if (!live.ok() || !live.createDatabase())
            return false;
        auto meta = openMeta(QStringLiteral("_SYSTEM"));
        auto model = core::readPropertyList(objectModelText({QStringLiteral("Note")}));
        if (!meta || !model || !meta->setOBModelPropertyList(core::cast<core::Array>(*model)))
            return false;
        panelore::FBDatabasesManager::sharedManager()->addMonitoredDatabaseOnHost(
            Veritome, QStringLiteral("localhost"));
        // Lets work queued by adding the database run before the list window is built.
        ui::testing::drainRunLoop();
        list = core::make<panelore::FBDatabasesTableViewController>();
        list->showMainWin(nullptr);
        // Live cleared the stored list of monitored databases, so the one just added is at row 0.
        list->tableView()->selectRowByExtendingSelection(0, false);
        // Queued before administer, which runs the login panel and comes back only after it was
        // answered.
        ui::testing::ModalScript login;
        browserinput::confirmSystemLogin(login);
        list->administer(nullptr);
        auto *database = list->selectedDatabaseController().get();
        if (!database || database->connectionControllers()->isEmpty())
            return false;
        // The session just opened is the last of the database's controllers.
        manager = core::cast<DatabaseManager>(database->connectionControllers()->lastObject());
        return bool(manager);
    }

    // Null when the page at this index is of another class. The pointer is borrowed: the manager
    // owns the page.
    template <class Page> Page *page(int index) const
    {
        return dynamic_cast<Page *>(manager->pageViewControllers().at(size_t(index)).get());
    }
    void choose(int tab) const { manager->tabView()->selectTabViewItemAtIndex(tab); }

    // Declared first and so destroyed last: the list and the manager are let go while the launcher
    // still runs.
    Live live;
    core::Ref<panelore::FBDatabasesTableViewController> list;
    core::Ref<DatabaseManager> manager;
};

// The four pages in order, the users page active; users, groups and members changed
// through the pages reach the server, and what must send nothing sends nothing.
TEST(DatabaseManager, UsersGroupsAndMembers)
{
    Administration admin;
    ASSERT_TRUE(admin.setUp());
    DatabaseManager &manager = *admin.manager;
    EXPECT_TRUE(manager.isSystemSession());
    EXPECT_TRUE(manager.mainWin()->isVisible());
    QStringList labels;
    for (long i = 0; i < manager.tabView()->numberOfTabViewItems(); ++i)
        labels << manager.tabView()->tabViewItemAtIndex(i)->label();
    // The indexes given to choose() and page() rest on this order: 0 users, 1 groups, 2 members, 3
    // privileges.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Users"), QStringLiteral("Groups"),
                                   QStringLiteral("Members"), QStringLiteral("Privileges")}));
    auto *users = admin.page<panelore::DBCUserController>(0);
    ASSERT_TRUE(users);
    // The active page and the view shown in the tab are checked apart, as either could be right
    // without the other.
    EXPECT_EQ(manager.currentManager(), users);
    EXPECT_EQ(manager.tabView()->selectedTabViewItem()->view(), users->pageView());

    // Users: typed in lower case, stored in upper case; empty and listed names send nothing.
    for (const char *name : {"alice", "bob", "carol", "dave"})
        typeAndPress(users->userNameField, QString::fromLatin1(name), users->addButton);
    const QStringList added = {QStringLiteral("ALICE"), QStringLiteral("BOB"),
                               QStringLiteral("CAROL"), QStringLiteral("DAVE")};
    for (const QString &name : added)
        EXPECT_TRUE(tableColumn(users->tableView, "username").contains(name)) << name.toStdString();
    {
        // The log lives for this block only, so the four users created above are not counted.
        contexttest::StatementLog log;
        typeAndPress(users->userNameField, QString(), users->addButton);
        typeAndPress(users->userNameField, QStringLiteral("ALICE"), users->addButton);
        EXPECT_EQ(log.count(QStringLiteral("CREATE USER")), 0);
        // A name that is refused is cleared from the field just like one that was added.
        EXPECT_EQ(users->userNameField->stringValue(), QString());
    }
    // These rows hold until a user is added or removed; after that the column has to be read
    // again.
    const QStringList names = tableColumn(users->tableView, "username");
    // A new user has no password, so an empty one gets in. Checked here on CAROL, it gives meaning
    // to BOB's refusal further down.
    EXPECT_TRUE(canLogIn(QStringLiteral("carol"), QString()));

    // The system user can be selected but not removed. ALICE is clicked next to show that the
    // button follows the selection and is not simply off.
    clickRow(users->tableView, names.indexOf(QStringLiteral("_SYSTEM")));
    EXPECT_FALSE(users->removeButton->isEnabled());
    clickRow(users->tableView, names.indexOf(QStringLiteral("ALICE")));
    EXPECT_TRUE(users->removeButton->isEnabled());
    ui::testing::snapshot(manager.mainWin(), QStringLiteral("panelore_admin_users"));

    // BOB's password: two different entries are refused before anything is sent; two equal
    // ones set it. Either way the panel's fields end empty.
    const QString password = QStringLiteral("bob-secret-31");
    clickRow(users->tableView, names.indexOf(QStringLiteral("BOB")));
    // The outer lambda may refer to the test's locals, but the one it returns must copy: it runs
    // when the panel is up, after `first`, `second` and `picture` of this call are gone.
    auto answer = [&](const QString &first, const QString &second, const QString &picture) {
        return [=](ui::Window *window) {
            // Checked inside the panel, before anything is typed: the password to change is BOB's,
            // and the user asking is "_SYSTEM".
            EXPECT_EQ(users->pdTargetUserField->stringValue(), QStringLiteral("BOB"));
            EXPECT_EQ(users->pdCurrentUserField->stringValue(), QStringLiteral("_SYSTEM"));
            window->makeFirstResponder(users->pdNewPasswordField);
            ui::testing::typeText(window, first);
            window->makeFirstResponder(users->pdVerifyPasswordField);
            ui::testing::typeText(window, second);
            if (!picture.isEmpty())
                ui::testing::snapshot(window, picture);
            ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
        };
    };
    {
        contexttest::StatementLog log;
        // Both the alert and the panel's answer are set up before the click, because the click
        // runs through the panel and the alert in one go.
        ui::testing::AlertScript alerts;
        alerts.expect(
            core::Log::processName(),
            panelore::Panelore::localizedString(QStringLiteral("PasswordVerificationError")),
            ui::AlertDefaultReturn);
        ui::testing::ModalScript script;
        // The second entry has one letter more, "bob-secret-31x", so the two differ only at the
        // end.
        script.then(answer(password, password + QStringLiteral("x"),
                           QStringLiteral("panelore_admin_password")));
        clickView(users->passwordButton);
        EXPECT_EQ(log.count(QStringLiteral("ALTER USER")), 0);
        // Whatever else was sent meanwhile, the password must not appear in the log as typed.
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
    EXPECT_EQ(users->pdNewPasswordField->stringValue(), QString());
    EXPECT_EQ(users->pdVerifyPasswordField->stringValue(), QString());
    {
        contexttest::StatementLog log;
        ui::testing::ModalScript script;
        script.then(answer(password, password, QString()));
        clickView(users->passwordButton);
        // Matched only up to SET PASSWD; the loop below then makes sure that what follows is not
        // the password as typed.
        EXPECT_EQ(log.count(QStringLiteral("ALTER USER \"BOB\" SET PASSWD")), 1);
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
    EXPECT_EQ(users->pdNewPasswordField->stringValue(), QString());
    EXPECT_EQ(users->pdVerifyPasswordField->stringValue(), QString());
    EXPECT_TRUE(canLogIn(QStringLiteral("bob"), password));
    // The empty password let BOB in until now, so this refusal shows that the old login no longer
    // works.
    EXPECT_FALSE(canLogIn(QStringLiteral("bob"), QString()));
    const long bob = tableColumn(users->tableView, "username").indexOf(QStringLiteral("BOB"));
    // This column gives an object for a user with a password and nothing for one without. BOB and
    // CAROL stand for the two cases.
    ui::TableColumn *mark = users->tableView->tableColumnWithIdentifier(core::str("password"));
    EXPECT_TRUE(users->tableViewObjectValueForTableColumnRow(users->tableView, mark, bob));
    EXPECT_FALSE(users->tableViewObjectValueForTableColumnRow(
        users->tableView, mark,
        tableColumn(users->tableView, "username").indexOf(QStringLiteral("CAROL"))));

    // Groups: "g" becomes G; Remove with nothing selected sends nothing.
    admin.choose(1);
    auto *groups = admin.page<panelore::DBCGroupController>(1);
    ASSERT_EQ(manager.currentManager(), groups);
    typeAndPress(groups->groupNameField, QStringLiteral("g"), groups->addButton);
    EXPECT_EQ(tableColumn(groups->tableView, "groupName"), QStringList{QStringLiteral("G")});
    {
        // Looks for any DROP at all, so a statement aimed at some other object would be noticed as
        // well.
        contexttest::StatementLog log;
        groups->tableView->deselectAll(nullptr);
        clickView(groups->removeButton);
        EXPECT_EQ(log.count(QStringLiteral("DROP")), 0);
    }
    ui::testing::snapshot(manager.mainWin(), QStringLiteral("panelore_admin_groups"));

    // ALICE's default group chosen in the pop-up; DAVE removed can no longer log in.
    admin.choose(0);
    // The row has to be selected first, as the pop-up acts on the selected user.
    clickRow(users->tableView,
             tableColumn(users->tableView, "username").indexOf(QStringLiteral("ALICE")));
    users->popUp->selectItemWithTitle(QStringLiteral("G"));
    // The action is called directly with the pop-up as its sender, in place of a choice made in
    // the open menu.
    users->setDefaultGroup(core::Id(users->popUp));
    // Read through a new login, so the answer comes from the server and not from the page.
    EXPECT_EQ(openMeta(QStringLiteral("_SYSTEM"))->defaultGroupForUser(QStringLiteral("ALICE")),
              QStringLiteral("G"));
    clickRow(users->tableView,
             tableColumn(users->tableView, "username").indexOf(QStringLiteral("DAVE")));
    clickView(users->removeButton);
    EXPECT_FALSE(tableColumn(users->tableView, "username").contains(QStringLiteral("DAVE")));
    // Gone from the list is not enough: the login shows that the server dropped the user too.
    EXPECT_FALSE(canLogIn(QStringLiteral("dave"), QString()));

    // Members: BOB added to G through the panel; again sends nothing; the browser keeps
    // its path; Remove takes him out.
    admin.choose(2);
    auto *members = admin.page<panelore::DBCMemberController>(2);
    // G is the only group, so row 0 of the first column is G in the clicks that follow.
    ASSERT_EQ(column(members->browser, 0), QStringList{QStringLiteral("G")});
    clickBrowserRow(members->browser, 0, 0);
    auto chooseBob = [&](const QString &picture) {
        return [=](ui::Window *window) {
            // Read while the panel is up, because only then does its table hold the users to
            // choose from.
            const QStringList listed = tableColumn(members->tableView, "username");
            clickRow(members->tableView, listed.indexOf(QStringLiteral("BOB")));
            if (!picture.isEmpty())
                ui::testing::snapshot(window, picture);
            ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
        };
    };
    {
        contexttest::StatementLog log;
        ui::testing::ModalScript script;
        script.then(chooseBob(QStringLiteral("panelore_admin_addmember")));
        clickView(members->addButton);
        // Exactly one statement, naming the group from the browser and the user from the panel.
        EXPECT_EQ(log.count(QStringLiteral("ALTER GROUP \"G\" ADD USER \"BOB\"")), 1);
    }
    EXPECT_EQ(column(members->browser, 1), QStringList{QStringLiteral("BOB")});
    // The browser was filled anew with the new member, yet G is still the selected group.
    EXPECT_EQ(members->browser->path(), QStringLiteral("/G"));
    clickBrowserRow(members->browser, 1, 0);
    EXPECT_TRUE(members->removeButton->isEnabled());
    {
        contexttest::StatementLog log;
        ui::testing::ModalScript script;
        script.then(chooseBob(QString()));
        clickView(members->addButton);
        EXPECT_EQ(log.count(QStringLiteral("ALTER GROUP")), 0);
        // Some SELECT must have been sent, which shows that the second pass did run and that the
        // zero above does not come from a click without effect.
        EXPECT_GT(log.count(QStringLiteral("SELECT")), 0);
    }
    // BOB was selected before the second pass, so the path to keep is now one step longer than
    // after the first.
    EXPECT_EQ(members->browser->path(), QStringLiteral("/G/BOB"));
    EXPECT_EQ(members->selectedGroupUser(), QStringLiteral("BOB"));
    ui::testing::snapshot(manager.mainWin(), QStringLiteral("panelore_admin_members"));
    clickView(members->removeButton);
    EXPECT_EQ(column(members->browser, 1), QStringList());
    // The server is asked as well, since the browser could drop the row without the member being
    // removed.
    EXPECT_TRUE(
        openMeta(QStringLiteral("_SYSTEM"))->membersOfGroup(QStringLiteral("G"))->isEmpty());
}

// The Privileges page: the stored classes and the users; no stored default shows every
// switch on; each click stores the text of the switches on every table of the class.
TEST(DatabaseManager, RowPrivileges)
{
    Administration admin;
    ASSERT_TRUE(admin.setUp());
    // A session beside the window's own. ALICE is added before the page is chosen, so that she is
    // among the users it lists.
    auto meta = openMeta(QStringLiteral("_SYSTEM"));
    meta->addUser(QStringLiteral("ALICE"));
    admin.choose(3);
    auto *page = admin.page<panelore::DBCRowPrivilegesController>(3);
    ASSERT_EQ(admin.manager->currentManager(), page);
    EXPECT_EQ(column(page->browser, 0), QStringList{QStringLiteral("Note")});
    // The class comes first: the users are in the second column, which is read only after a class
    // is selected.
    clickBrowserRow(page->browser, 0, 0);
    const QStringList listedUsers = column(page->browser, 1);
    ASSERT_TRUE(listedUsers.contains(QStringLiteral("ALICE")));
    clickBrowserRow(page->browser, 1, listedUsers.indexOf(QStringLiteral("ALICE")));
    // With no default stored the switches are all on. This differs from a stored default of
    // nothing, tested at the end.
    EXPECT_EQ(switches(*page), QList<int>(9, 1));
    const QStringList tables = page->selectedTables();
    // Without this check an empty list would let the loops below pass with nothing compared.
    ASSERT_FALSE(tables.isEmpty());
    {
        contexttest::StatementLog log;
        // Row 2 is DELETE, so the owner loses only that, as the missing "+DELETE" after USER= in
        // the clause shows.
        clickSwitch(page->ownerMatrix, 2);
        const QString clause = QStringLiteral(
            "SET DEFAULT PRIVILEGES (USER=SELECT+UPDATE, GROUP=SELECT+UPDATE+DELETE, "
            "*=SELECT+UPDATE+DELETE) USER \"ALICE\";");
        const QStringList sent = log.starting({QStringLiteral("ALTER TABLE")});
        // One click sends one statement for each table of the class, since the privileges are kept
        // by table.
        EXPECT_EQ(sent.size(), tables.size());
        for (const QString &line : sent)
            EXPECT_TRUE(line.endsWith(clause)) << line.toStdString();
    }
    // Each switch is a bit, in the order of switches(): the owner's are 1, 2 and 4, the group's 8,
    // 16 and 32, the others' 64, 128 and 256. All nine make 511; without the owner's DELETE that
    // is 511 - 4 = 507.
    for (const QString &table : tables)
        EXPECT_TRUE(
            core::isEqual(meta->defaultPrivilegesForUserTableName(QStringLiteral("ALICE"), table),
                          core::Number::withInt(507)))
            << table.toStdString();
    ui::testing::snapshot(admin.manager->mainWin(), QStringLiteral("panelore_admin_privileges"));
    {
        contexttest::StatementLog log;
        // Only switches still on are clicked. The owner's DELETE is off already, and a click would
        // turn it on again, so eight clicks clear the page.
        for (ui::Matrix *matrix : {page->ownerMatrix, page->groupMatrix, page->otherMatrix})
            for (long row = 0; row < 3; ++row)
                if (matrix->cellAtRowColumn(row, 0)->state())
                    clickSwitch(matrix, row);
        EXPECT_EQ(switches(*page), QList<int>(9, 0));
        const QStringList sent = log.starting({QStringLiteral("ALTER TABLE")});
        ASSERT_FALSE(sent.isEmpty());
        // Every click stores the whole set, so only the last statement has the empty list; those
        // before it still name what was on.
        EXPECT_TRUE(
            sent.last().contains(QStringLiteral("SET DEFAULT PRIVILEGES () USER \"ALICE\"")))
            << sent.last().toStdString();
    }
    EXPECT_TRUE(core::isEqual(
        meta->defaultPrivilegesForUserTableName(QStringLiteral("ALICE"), tables.last()),
        core::Number::withInt(0)));
    // Shown again from what is stored.
    page->fetchObjects();
    // The stored 0 must come back as nine switches off. Taken for a missing default, it would show
    // all of them on.
    EXPECT_EQ(switches(*page), QList<int>(9, 0));
}

// One user's own editing context on the stored model, logged in as that user.
struct UserContext
{
    // Returns early when the login or the model fails, which leaves `context` null; tests
    // therefore assert it before use.
    explicit UserContext(const QString &user)
    {
        auto meta = openMeta(user);
        // The same text that Administration stored, so the entities made from it fit the tables on
        // the server.
        auto list = core::readPropertyList(objectModelText({QStringLiteral("Note")}));
        auto obmodel = core::make<modelry::OBModel>();
        obmodel->setPropertyList(core::cast<core::Array>(*list));
        model = modelry::OBModelConverter::fbmodelForOBModel(obmodel);
        if (!meta || !model)
            return;
        // Set before the context is made, so that the context works under this user's login and
        // its privileges.
        model->setConnectionDictionary(meta->connectionDictionary());
        context = keelstone::FBEditingContext::createEditingContextForModel(model);
    }
    ~UserContext()
    {
        // Ends the user's session at the close of the test's block, before the next user logs in.
        if (context)
            context->shutdown();
    }
    // A copy would shut the same context down a second time.
    UserContext(const UserContext &) = delete;
    UserContext &operator=(const UserContext &) = delete;

    // Fetches without a qualifier, so the count is the number of rows the server lets this user
    // see.
    core::Ref<core::Array> notes()
    {
        return context->objectsWithFetchSpecification(
            keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                QStringLiteral("Note"), nullptr, {}));
    }

    core::Ref<keelstone::FBModel> model;
    core::Ref<keelstone::FBEditingContext> context;
};

// The defaults set on the page act on the server: ALICE's row (owner all, her group G
// SELECT, others nothing) is seen by BOB of G, who may not change it, not seen by CAROL,
// and seen and changed by the system user.
TEST(DatabaseManager, DefaultPrivilegesActOnTheServer)
{
    Administration admin;
    ASSERT_TRUE(admin.setUp());
    auto meta = openMeta(QStringLiteral("_SYSTEM"));
    // Users, then the group, then the membership and the default group, as the later steps name
    // what the earlier ones made. All of it precedes the choice of the page.
    for (const char *user : {"ALICE", "BOB", "CAROL"})
        meta->addUser(QString::fromLatin1(user));
    meta->addGroup(QStringLiteral("G"));
    meta->addMemberToGroup(QStringLiteral("BOB"), QStringLiteral("G"));
    meta->setDefaultGroupForUser(QStringLiteral("G"), QStringLiteral("ALICE"));
    admin.choose(3);
    auto *page = admin.page<panelore::DBCRowPrivilegesController>(3);
    clickBrowserRow(page->browser, 0, 0);
    clickBrowserRow(page->browser, 1, column(page->browser, 1).indexOf(QStringLiteral("ALICE")));
    ASSERT_EQ(switches(*page), QList<int>(9, 1));
    // Five clicks on a page with all nine on: two take UPDATE and DELETE from the group, three
    // take everything from the others.
    clickSwitch(page->groupMatrix, 1);
    clickSwitch(page->groupMatrix, 2);
    for (long row = 0; row < 3; ++row)
        clickSwitch(page->otherMatrix, row);
    EXPECT_EQ(switches(*page), (QList<int>{1, 1, 1, 1, 0, 0, 0, 0, 0}));
    // The owner's three bits and the group's SELECT: 1 + 2 + 4 + 8 = 15.
    for (const QString &table : page->selectedTables())
        EXPECT_TRUE(
            core::isEqual(meta->defaultPrivilegesForUserTableName(QStringLiteral("ALICE"), table),
                          core::Number::withInt(15)));

    {
        // The row is written only now, after the defaults were stored, because they apply to rows
        // as they are inserted.
        UserContext alice(QStringLiteral("alice"));
        ASSERT_TRUE(alice.context);
        auto note = keelstone::FBObject::createObjectForEntity(
            alice.model->entityNamed(QStringLiteral("Note")));
        ASSERT_TRUE(alice.context->insertObject(note));
        note->takeValueForKey(core::str(QStringLiteral("written by alice")),
                              QStringLiteral("text"));
        alice.context->saveChanges();
        EXPECT_EQ(alice.notes()->count(), 1);
    }
    {
        UserContext bob(QStringLiteral("bob"));
        ASSERT_TRUE(bob.context);
        const core::Ref<core::Array> seen = bob.notes();
        // BOB reaches the row through G, which is ALICE's default group and has him as a member.
        ASSERT_EQ(seen->count(), 1);
        auto note = core::cast<keelstone::FBObject>(seen->firstObject());
        EXPECT_EQ(core::textOf(note->valueForKey(QStringLiteral("text"))),
                  QStringLiteral("written by alice"));
        note->takeValueForKey(core::str(QStringLiteral("changed by bob")), QStringLiteral("text"));
        // A save that goes through is reported as a failure. The exception's name is checked too,
        // so that only a refusal by the database counts.
        try {
            bob.context->saveChanges();
            ADD_FAILURE() << "BOB changed ALICE's row";
        } catch (const core::Exception &e) {
            EXPECT_EQ(e.name(), QStringLiteral("SQLException"));
        }
        // Drops the refused change, so that nothing is pending when the context is shut down.
        bob.context->rollback();
    }
    {
        UserContext carol(QStringLiteral("carol"));
        ASSERT_TRUE(carol.context);
        // A row she may not select is left out of the result; the fetch itself raises no error.
        EXPECT_EQ(carol.notes()->count(), 0);
    }
    {
        UserContext system(QStringLiteral("_SYSTEM"));
        ASSERT_TRUE(system.context);
        const core::Ref<core::Array> seen = system.notes();
        ASSERT_EQ(seen->count(), 1);
        auto note = core::cast<keelstone::FBObject>(seen->firstObject());
        note->takeValueForKey(core::str(QStringLiteral("changed by the system")),
                              QStringLiteral("text"));
        // Neither the group nor the others may change the row, but those limits do not bind the
        // system user.
        EXPECT_NO_THROW(system.context->saveChanges());
    }
    // Read over a separate connection, so the text is known to be committed. It also shows that
    // nothing of BOB's attempt was stored.
    EXPECT_EQ(admin.live.column(QStringLiteral("SELECT \"TEXT\" FROM \"_SYSTEM\".\"NOTE\"")),
              QStringList{QStringLiteral("changed by the system")});
}

} // namespace
