/*
 * Drives the list window and the icon window of the monitored databases, and the select and create
 * panels, with real clicks and keys against live databases. The fixture registers its databases
 * with the shared FBDatabasesManager, from which both windows take their content, so an action in
 * one window must show in the other. The windows follow through the run loop, so the tests call
 * drainRunLoop() after an action and before they compare what is shown. Panels and alerts block
 * the click that opens them, so the script that answers them has to be in place before that click.
 */
#include "../PaneloreLive.h"
#include "BrowserInput.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/databases/FBCreateDatabaseController.h>
#include <interfacekit/databases/FBDatabasesContainerViewController.h>
#include <interfacekit/databases/FBDatabasesTableViewController.h>
#include <interfacekit/databases/FBSelectDatabaseController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/monitor/GetExecPasswordController.h>
#include <interfacekit/session/ConnectController.h>
#include <interfacekit/views/FBContainerView.h>
#include <interfacekit/views/FBItemView.h>

#include <platform/dbclient/client/FBExecHandler.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/BrowserCell.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <algorithm>

using namespace panelorelive;
using browserinput::clickBrowserRow;
using browserinput::column;
using dbclient::FBExecHandler;
using panelore::FBDatabaseController;
using panelore::FBDatabasesContainerViewController;
using panelore::FBDatabasesManager;
using panelore::FBDatabasesTableViewController;
using panelore::FBDatabasesViewController;

namespace {

const QString Localhost = QStringLiteral("localhost");
const QString Alpha = QStringLiteral("Alpha");
const QString Beta = QStringLiteral("Beta");
const QString Gamma = QStringLiteral("Gamma");

// The names the window shows, in its order, "database@host".
QStringList shown(const FBDatabasesViewController &controller)
{
    // The cast is unchecked, so databaseControllers() must hold nothing but FBDatabaseController
    // objects. The rows of the tests are indexes into this list.
    QStringList names;
    for (const core::Id &item : *controller.databaseControllers()) {
        const auto *database = static_cast<const FBDatabaseController *>(item.get());
        names << database->database() + QLatin1Char('@') + database->host();
    }
    return names;
}

// The status each row's image of the list stands for (-1 unknown, 9 none).
QList<int> listImages(FBDatabasesTableViewController &list)
{
    QList<int> statuses;
    // The column with identifier "0" holds the status image, which is compared by identity with
    // the kit's own image for each status from -1 to 3. The loop does not stop at a match, so if
    // two statuses shared one image the higher number would be reported.
    ui::TableColumn *column = list.tableView()->tableColumnWithIdentifier(core::str("0"));
    for (long row = 0; row < list.numberOfRowsInTableView(list.tableView()); ++row) {
        const core::Id image =
            list.tableViewObjectValueForTableColumnRow(list.tableView(), column, row);
        int status = 9;
        for (int s = -1; s <= 3; ++s)
            if (image && image == core::Id(FBDatabasesTableViewController::statusImage(s)))
                status = s;
        statuses << status;
    }
    return statuses;
}

// The icons, in item order.
std::vector<panelore::FBItemView *> itemViews(FBDatabasesContainerViewController &icons)
{
    std::vector<panelore::FBItemView *> views;
    // The Ref keeps the array alive for the whole loop. Subviews of other kinds are skipped, and
    // the tests index the result with rowOf(), so the icons must lie in the same order as
    // databaseControllers().
    const core::Ref<core::Array> subviews = icons.containerView()->subviews();
    for (const core::Id &view : *subviews)
        if (auto *item = dynamic_cast<panelore::FBItemView *>(view.get()))
            views.push_back(item);
    return views;
}

// The icons' images, as the index of the first icon showing the same image.
QList<int> iconImages(FBDatabasesContainerViewController &icons)
{
    QList<int> same;
    std::vector<core::Ref<ui::Image>> seen;
    // The icons are compared with each other and not with a status. For running, running, stopped
    // the first image is new and gets 0, the second is found at 0, and the third is new and gets
    // its own index 2. The image is added only after the search, which is what gives a new one its
    // own index.
    for (panelore::FBItemView *view : itemViews(icons)) {
        auto image = static_cast<FBDatabaseController *>(view->item().get())->itemImage();
        EXPECT_TRUE(image);
        const auto at = std::find(seen.begin(), seen.end(), image);
        same << int(at - seen.begin());
        seen.push_back(image);
    }
    return same;
}

// Clicks the row's database name, with the modifiers (Command extends the selection).
void clickRow(FBDatabasesTableViewController &list, long row, unsigned modifiers = 0,
              int clicks = 1)
{
    const core::Rect cell = list.tableView()->frameOfCellAtColumnRow(1, row);
    ui::testing::click(list.tableView(), {cell.midX(), cell.midY()}, modifiers, clicks);
}

// The button of that title among the view's subviews, at any depth.
ui::Button *buttonTitled(ui::View *view, const QString &title)
{
    // Searches depth first: a view is tested before its own subviews, and the first button with
    // the title wins. Without a match the result is null, which clickButton() reports as a
    // failure.
    const core::Ref<core::Array> subviews = view->subviews();
    for (const core::Id &sub : *subviews) {
        if (auto *button = dynamic_cast<ui::Button *>(sub.get());
            button && button->title() == title)
            return button;
        if (ui::Button *inner = buttonTitled(static_cast<ui::View *>(sub.get()), title))
            return inner;
    }
    return nullptr;
}

void clickButton(ui::Button *button)
{
    // A fatal assertion returns only from this helper, so after a missing button the calling test
    // goes on to its next line.
    ASSERT_TRUE(button);
    ui::testing::click(button, {button->bounds().midX(), button->bounds().midY()});
}

long rowOf(const FBDatabasesViewController &controller, const QString &name)
{
    // The "@" is part of the match, so "Alpha" does not find "Alpha2@localhost". If a name is
    // monitored on two hosts the first row is returned, and -1 means that it is not shown.
    const QStringList names = shown(controller);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].startsWith(name + QLatin1Char('@')))
            return i;
    return -1;
}

// The menu of the tests: the window actions and the delete key (Backspace, no modifier).
struct TestMenu
{
    TestMenu()
    {
        databases = core::make<ui::Menu>(QStringLiteral("Database"));
        start = databases->addItemWithTitleActionKeyEquivalent(
            QStringLiteral("Start"), core::Selector("startDatabase:"), QString());
        stop = databases->addItemWithTitleActionKeyEquivalent(
            QStringLiteral("Stop"), core::Selector("stopDatabase:"), QString());
        connect = databases->addItemWithTitleActionKeyEquivalent(
            QStringLiteral("Connect"), core::Selector("connect:"), QString());
        demonitor = databases->addItemWithTitleActionKeyEquivalent(
            QStringLiteral("Remove"), core::Selector("demonitorDatabase:"), QString());
        remove = databases->addItemWithTitleActionKeyEquivalent(
            QStringLiteral("Delete"), core::Selector("delete:"),
            QString(QChar(ui::BackspaceCharacter)));
        // Without modifiers the item answers the plain Backspace that the tests type.
        remove->setKeyEquivalentModifierMask(0);
        menu = core::make<ui::Menu>(QStringLiteral("Main"));
        menu->addItemWithTitleActionKeyEquivalent(QStringLiteral("Database"), {}, {})
            ->setSubmenu(databases);
        ui::Application::sharedApplication()->setMainMenu(menu);
    }
    // The menu belongs to the shared application, so it is taken out again for the tests that
    // follow. A copy would do this too early, which is why copying is forbidden.
    ~TestMenu() { ui::Application::sharedApplication()->setMainMenu(nullptr); }
    TestMenu(const TestMenu &) = delete;
    TestMenu &operator=(const TestMenu &) = delete;

    bool enabled(ui::MenuItem *item) const
    {
        // An item keeps the state of the last update, so the menu is brought up to date before
        // each question; otherwise the answer could belong to an earlier selection.
        databases->update();
        return item->isEnabled();
    }

    core::Ref<ui::Menu> menu;
    core::Ref<ui::Menu> databases;
    core::Ref<ui::MenuItem> start, stop, connect, demonitor, remove;
};

// Alpha (running) and Gamma (stopped) on "localhost", Beta on the launcher's TCP host,
// monitored; the list and the icon window.
struct Databases
{
    Databases() : live(true) {}

    // Creates the databases, monitors them and only then makes the two window controllers. The
    // first step that fails returns false and leaves list and icons null, so a test must assert
    // the result before it uses them.
    bool setUp()
    {
        if (!live.ok() || !live.createDatabase(Alpha) || !live.createDatabase(Beta) ||
            !live.createDatabase(Gamma) || !live.stopDatabase(Gamma))
            return false;
        // Another name for the host of the same launcher: a database made once can be monitored
        // under "localhost" and under this name, and the two count as different entries. The
        // select panel test depends on it.
        tcp = live.tcpHost();
        TestSession::modelPath() = writeObjectModel(live.path(QStringLiteral("model.plist")));
        auto manager = FBDatabasesManager::sharedManager();
        if (!manager->addMonitoredDatabasesOnHost({Alpha, Gamma}, Localhost) ||
            !manager->addMonitoredDatabaseOnHost(Beta, tcp))
            return false;
        // Lets the notices of the added databases run out before the controllers exist, so that
        // the tests begin without pending changes.
        ui::testing::drainRunLoop();
        list = core::make<FBDatabasesTableViewController>();
        icons = core::make<FBDatabasesContainerViewController>();
        return true;
    }

    // The returned pointer owns nothing. The tests use it only for Alpha, and only while Alpha
    // stays monitored.
    FBDatabaseController *database(const QString &name, const QString &host = Localhost)
    {
        return FBDatabasesManager::sharedManager()
            ->databaseControllerForDatabaseHost(name, host)
            .get();
    }

    // live is declared first and so destroyed last: the window controllers are gone before the
    // databases behind them are taken down.
    Live live;
    QString tcp;
    core::Ref<FBDatabasesTableViewController> list;
    core::Ref<FBDatabasesContainerViewController> icons;
};

// Who posted the did-become-key notice, while it lives.
struct KeyPosts
{
    KeyPosts()
    {
        // The object itself is the key of the registration, and the block keeps its address, so
        // the destructor has to remove it and a copy would not be registered. The posters are kept
        // as plain pointers, which are only compared.
        core::NotificationCenter::defaultCenter()->addObserver(
            this, panelore::DatabasesViewControllerDidBecomeKeyNotification, nullptr,
            [this](const core::Ref<core::Notification> &n) {
                posters.push_back(n->object().get());
            });
    }
    ~KeyPosts() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    KeyPosts(const KeyPosts &) = delete;
    KeyPosts &operator=(const KeyPosts &) = delete;
    std::vector<core::Object *> posters;
};

// Both windows list Beta first (its host sorts first), each database with its status image;
// each window announces that it became key. The buttons follow every selected database,
// the menu items the one selectedDatabaseController answers. Start and Stop act on the
// real database and both windows follow, a window never shown too.
TEST(FBDatabasesWindows, ListIconsButtonsStartAndStop)
{
    Databases db;
    ASSERT_TRUE(db.setUp());
    // This controller never opens its window; it is made now so that the start of Gamma further
    // down can be checked against a list nobody has seen.
    auto hidden = core::make<FBDatabasesTableViewController>();
    TestMenu menu;
    // Has to exist before the windows are shown, because showing each of them posts the first
    // notices that are counted.
    KeyPosts posts;
    db.icons->showMainWin(nullptr);
    db.list->showMainWin(nullptr);
    ASSERT_EQ(posts.posters, (std::vector<core::Object *>{db.icons.get(), db.list.get()}));
    const QStringList order = {Beta + QLatin1Char('@') + db.tcp,
                               Alpha + QStringLiteral("@localhost"),
                               Gamma + QStringLiteral("@localhost")};
    EXPECT_EQ(shown(*db.list), order);
    EXPECT_EQ(shown(*db.icons), order);
    // Here 2 is running and 0 is stopped, in the order Beta, Alpha, Gamma. The same list is used
    // at the end to see that stopping Gamma restores the first state.
    const QList<int> images = {2, 2, 0};
    EXPECT_EQ(listImages(*db.list), images);
    EXPECT_EQ(iconImages(*db.icons), (QList<int>{0, 0, 2}));
    ui::testing::snapshot(db.list->mainWin(), QStringLiteral("panelore_databases_list"));
    ui::testing::snapshot(db.icons->mainWin(), QStringLiteral("panelore_databases_icons"));
    // Two more notices make four. The list is made key last, so that the clicks and the menu
    // checks below concern the list window.
    db.icons->mainWin()->makeKeyWindow();
    db.list->mainWin()->makeKeyWindow();
    EXPECT_EQ(posts.posters.size(), 4u);
    EXPECT_EQ(posts.posters.back(), db.list.get());

    // Rows clicked in order (the last one is selectedDatabaseController) -> start, stop,
    // the three others, the Start and Stop menu items.
    const long alpha = rowOf(*db.list, Alpha), gamma = rowOf(*db.list, Gamma);
    // Read a case as the rows clicked and the states expected. For Alpha then Gamma neither button
    // is on, since Alpha cannot be started and Gamma cannot be stopped, but the Start item is on
    // because Gamma was clicked last. With the clicks reversed the Stop item is on instead.
    const struct
    {
        std::vector<long> rows;
        bool start, stop, others, startItem, stopItem;
    } cases[] = {
        {{alpha}, false, true, true, false, true},
        {{gamma}, true, false, true, true, false},
        {{alpha, gamma}, false, false, true, true, false},
        {{gamma, alpha}, false, false, true, false, true},
    };
    for (const auto &c : cases) {
        // The first click has no modifier and so replaces the selection of the case before; the
        // later ones extend it.
        for (size_t i = 0; i < c.rows.size(); ++i)
            clickRow(*db.list, c.rows[i], i == 0 ? 0 : ui::CommandKeyMask);
        // Names the case in a failure by its first row and the number of rows: Alpha then Gamma is
        // "1/2", Gamma then Alpha is "2/2".
        const std::string what =
            std::to_string(c.rows.front()) + "/" + std::to_string(c.rows.size());
        EXPECT_EQ(db.list->startButton()->isEnabled(), c.start) << what;
        EXPECT_EQ(db.list->stopButton()->isEnabled(), c.stop) << what;
        // These buttons need only a selection, whatever its state: the Connect button is on for a
        // stopped Gamma, while the Connect item checked below is off.
        for (ui::Button *button :
             {db.list->delButton(), db.list->demonitorButton(), db.list->connectButton()})
            EXPECT_EQ(button->isEnabled(), c.others) << what;
        EXPECT_EQ(menu.enabled(menu.start.get()), c.startItem) << what;
        EXPECT_EQ(menu.enabled(menu.stop.get()), c.stopItem) << what;
        // Connecting from the menu needs a running database, the same condition as stopping one,
        // so the expected value is shared.
        EXPECT_EQ(menu.enabled(menu.connect.get()), c.stopItem) << what;
        EXPECT_TRUE(menu.enabled(menu.demonitor.get())) << what;
    }
    db.list->tableView()->deselectAll(nullptr);
    EXPECT_FALSE(db.list->delButton()->isEnabled());
    EXPECT_FALSE(menu.enabled(menu.demonitor.get()));
    EXPECT_FALSE(menu.enabled(menu.start.get()));

    // Start on Gamma: the real database starts; both windows and the hidden list follow.
    clickRow(*db.list, gamma);
    ASSERT_TRUE(db.list->startButton()->isEnabled());
    clickButton(db.list->startButton());
    // The database itself has changed state when the click returns, but the windows are compared
    // only after the run loop has been drained.
    EXPECT_EQ(db.live.statusOf(Gamma), 2);
    ui::testing::drainRunLoop();
    EXPECT_EQ(listImages(*db.list), (QList<int>{2, 2, 2}));
    EXPECT_EQ(iconImages(*db.icons), (QList<int>{0, 0, 0}));
    EXPECT_EQ(shown(*hidden), order);
    // Gamma is still selected, so its new state alone has to switch the two buttons over.
    EXPECT_TRUE(db.list->stopButton()->isEnabled());
    EXPECT_FALSE(db.list->startButton()->isEnabled());
    ui::testing::snapshot(db.list->mainWin(), QStringLiteral("panelore_databases_started"));

    // Stop asks the login panel, forced to the system user.
    {
        // The script lives in a block of its own that covers just the click, so it cannot answer a
        // panel opened later.
        ui::testing::ModalScript login;
        browserinput::confirmSystemLogin(login);
        clickButton(db.list->stopButton());
    }
    EXPECT_EQ(db.live.statusOf(Gamma), 0);
    ui::testing::drainRunLoop();
    EXPECT_EQ(listImages(*db.list), images);
}

// A double click on a row and on an icon each opens a session of the application's class
// through the login panel.
TEST(FBDatabasesWindows, DoubleClicksOpenSessions)
{
    Databases db;
    ASSERT_TRUE(db.setUp());
    db.list->showMainWin(nullptr);
    FBDatabaseController *alpha = db.database(Alpha);
    ASSERT_TRUE(alpha);
    {
        ui::testing::ModalScript login;
        confirmLogin(login);
        clickRow(*db.list, rowOf(*db.list, Alpha), 0, 2);
    }
    ASSERT_EQ(alpha->connectionControllers()->count(), 1);
    // The count alone would accept a session of another class; the cast gives null unless the
    // application's own class was used.
    EXPECT_TRUE(core::cast<TestSession>(alpha->connectionControllers()->firstObject()));

    db.icons->showMainWin(nullptr);
    panelore::FBItemView *icon = itemViews(*db.icons).at(size_t(rowOf(*db.icons, Alpha)));
    {
        // Alpha already has a session, so the kit asks before it opens another. The alternate
        // answer agrees, and the login that follows needs its own script, so both are in place
        // before the double click. The count then goes from 1 to 2.
        ui::testing::AlertScript alerts;
        alerts.expect(
            QStringLiteral("New Connection"),
            core::format(
                panelore::Panelore::localizedString(QStringLiteral("NewConnectionWarning")), Alpha),
            ui::AlertAlternateReturn);
        ui::testing::ModalScript login;
        confirmLogin(login);
        ui::testing::click(icon, {icon->bounds().midX(), icon->bounds().midY()}, 0, 2);
    }
    EXPECT_EQ(alpha->connectionControllers()->count(), 2);
}

// The select panel: the monitored hosts in column 0; a host typed and ended with Tab is
// monitored unless no launcher answers there; only databases not monitored yet are
// offered, none leaves Select disabled; a double click or Select monitors the databases
// chosen.
TEST(FBDatabasesWindows, SelectPanelMonitorsHostsAndDatabases)
{
    Databases db;
    ASSERT_TRUE(db.setUp());
    db.list->showMainWin(nullptr);
    const QString down = QStringLiteral("127.0.0.1:1");
    // This failing attempt is also what fills errorMessage(), so the expected text has to be put
    // together after it and not before.
    ASSERT_FALSE(FBExecHandler::handlerForHost(down));
    const QString downMessage = core::format(panelore::Panelore::messageForErrorCode(7),
                                             FBExecHandler::errorMessage(), down);
    auto panel = panelore::FBSelectDatabaseController::controller();
    auto manager = FBDatabasesManager::sharedManager();
    const QString added = QStringLiteral("127.0.0.1");
    // Tab ends the edit of the field, and that makes the panel try the host; typed text alone
    // would leave column 0 as it is.
    auto typeHost = [&](ui::Window *window, const QString &host) {
        window->makeFirstResponder(panel->hostNameField());
        ui::testing::typeText(window, host);
        ui::testing::typeKey(window, Qt::Key_Tab, 0, QStringLiteral("\t"));
    };
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), downMessage, ui::AlertDefaultReturn);
        ui::testing::ModalScript script;
        script.then([&](ui::Window *window) {
            ui::Browser *browser = panel->browser();
            EXPECT_EQ(column(browser, 0), manager->monitoredHosts());
            // The two hosts are the TCP host and "localhost". The host that does not answer leaves
            // the count at 2 and raises the one alert expected here.
            EXPECT_EQ(column(browser, 0).size(), 2);
            EXPECT_FALSE(panel->selectButton()->isEnabled());
            typeHost(window, down);
            EXPECT_EQ(column(browser, 0).size(), 2);
            typeHost(window, added);
            EXPECT_TRUE(column(browser, 0).contains(added));
            EXPECT_EQ(column(browser, 0), manager->monitoredHosts());
            EXPECT_EQ(panel->hostNameField()->stringValue(), QString());
            // A host chosen: its databases are listed, Select waits for one of them.
            clickBrowserRow(browser, 0, column(browser, 0).indexOf(Localhost));
            // The launcher holds all three databases, but Alpha and Gamma are already monitored on
            // "localhost". Beta is monitored only under the TCP host, which does not count here,
            // so it alone is offered.
            EXPECT_EQ(column(browser, 1), QStringList{Beta});
            EXPECT_FALSE(panel->selectButton()->isEnabled());
            clickBrowserRow(browser, 1, 0);
            EXPECT_TRUE(panel->selectButton()->isEnabled());
            ui::testing::snapshot(window, QStringLiteral("panelore_select_database"));
            // The double click's action (the panel closes on its press).
            panel->browserDoubleClicked(core::Id(browser));
        });
        clickButton(buttonTitled(db.list->mainWin()->contentView(), QStringLiteral("Add…")));
    }
    EXPECT_EQ(manager->monitoredDatabasesOnHost(Localhost), (QStringList{Alpha, Gamma, Beta}));
    EXPECT_EQ(panel->host(), Localhost);
    EXPECT_EQ(panel->database(), Beta);
    ui::testing::drainRunLoop();
    // Beta now appears twice, once for each host name, beside Alpha and Gamma. The host added
    // without a database brings no row.
    EXPECT_EQ(shown(*db.list).size(), 4);

    // Everything on localhost is monitored now: Select stays off there; two databases of
    // the TCP host chosen and Select monitors both.
    {
        ui::testing::ModalScript script;
        script.then([&](ui::Window *window) {
            ui::Browser *browser = panel->browser();
            clickBrowserRow(browser, 0, column(browser, 0).indexOf(Localhost));
            EXPECT_EQ(column(browser, 1), QStringList());
            EXPECT_FALSE(panel->selectButton()->isEnabled());
            // With no database chosen the double click must do nothing: the panel stays open, and
            // the rest of the script goes on in it.
            panel->browserDoubleClicked(core::Id(browser));
            EXPECT_TRUE(window->isVisible());
            clickBrowserRow(browser, 0, column(browser, 0).indexOf(db.tcp));
            ASSERT_EQ(column(browser, 1), (QStringList{Alpha, Gamma}));
            clickBrowserRow(browser, 1, 0);
            clickBrowserRow(browser, 1, 1, ui::CommandKeyMask);
            EXPECT_TRUE(panel->selectButton()->isEnabled());
            clickButton(panel->selectButton());
            (void)window;
        });
        EXPECT_TRUE(panel->runModal());
    }
    // With several databases chosen the panel answers with the first of them, although both were
    // added to the monitored ones.
    EXPECT_EQ(panel->host(), db.tcp);
    EXPECT_EQ(panel->database(), Alpha);
    QStringList onTcp = manager->monitoredDatabasesOnHost(db.tcp);
    // Sorted because only the set matters here, not the order in which the two were added.
    onTcp.sort();
    EXPECT_EQ(onTcp, (QStringList{Alpha, Beta, Gamma}));

    // Cancel chooses nothing.
    {
        ui::testing::ModalScript script;
        script.then([](ui::Window *window) {
            ui::testing::typeKey(window, Qt::Key_Escape, 0, QStringLiteral("\x1b"));
        });
        EXPECT_FALSE(panel->runModal());
    }
}

// The create panel offers the monitored hosts with "localhost" chosen; OK makes the
// database ("-rlpriv") and both windows show it.
TEST(FBDatabasesWindows, CreatePanelMakesADatabase)
{
    Databases db;
    ASSERT_TRUE(db.setUp());
    db.icons->showMainWin(nullptr);
    db.list->showMainWin(nullptr);
    auto panel = panelore::FBCreateDatabaseController::controller();
    // The script below uses these controls without checking them, so a missing connection to the
    // interface file has to stop the test here.
    ASSERT_TRUE(panel->panel());
    ASSERT_TRUE(panel->hostComboBox());
    ASSERT_TRUE(panel->databaseNameField());
    const QString delta = QStringLiteral("Delta");
    {
        ui::testing::ModalScript script;
        script.then([&](ui::Window *window) {
            QStringList offered;
            const core::Ref<core::Array> values = panel->hostComboBox()->objectValues();
            for (const core::Id &host : *values)
                offered << core::textOf(host);
            EXPECT_EQ(offered, FBDatabasesManager::sharedManager()->monitoredHosts());
            EXPECT_EQ(panel->hostComboBox()->stringValue(), Localhost);
            window->makeFirstResponder(panel->databaseNameField());
            ui::testing::typeText(window, delta);
            ui::testing::snapshot(window, QStringLiteral("panelore_create_database"));
            // Return confirms the panel from within the name field, while the host keeps its
            // offered value "localhost".
            ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
        });
        clickButton(buttonTitled(db.list->mainWin()->contentView(), QStringLiteral("New…")));
    }
    EXPECT_EQ(db.live.statusOf(delta), 2);
    ui::testing::drainRunLoop();
    EXPECT_TRUE(shown(*db.list).contains(delta + QStringLiteral("@localhost")));
    EXPECT_TRUE(shown(*db.icons).contains(delta + QStringLiteral("@localhost")));
    // The new database goes to the end of its host's list, after the two of the fixture, and is
    // running at once.
    EXPECT_EQ(FBDatabasesManager::sharedManager()->monitoredDatabasesOnHost(Localhost),
              (QStringList{Alpha, Gamma, delta}));
}

// The delete key removes the selected databases from both windows and the setting and
// leaves them on their hosts. Delete Database asks: "No" changes nothing, "Yes" stops and
// deletes the database.
TEST(FBDatabasesWindows, DeleteKeyDemonitorsDeleteDatabaseDeletes)
{
    Databases db;
    ASSERT_TRUE(db.setUp());
    TestMenu menu;
    db.icons->showMainWin(nullptr);
    db.list->showMainWin(nullptr);
    auto manager = FBDatabasesManager::sharedManager();
    // Reads the stored setting and not the manager, so it shows what a later start would find. The
    // setting maps a host to an array of names; a missing setting or host gives an empty list.
    auto settingNames = [] {
        auto setting = core::UserDefaults::standardUserDefaults()->dictionaryForKey(
            QStringLiteral("MonitoredDatabases"));
        QStringList names;
        auto localhost = setting ? core::cast<core::Array>(setting->objectForKey(Localhost))
                                 : core::Ref<core::Array>();
        if (localhost)
            for (const core::Id &name : *localhost)
                names << core::textOf(name);
        return names;
    };
    ASSERT_EQ(settingNames(), (QStringList{Alpha, Gamma}));

    clickRow(*db.list, rowOf(*db.list, Gamma));
    ui::testing::typeKey(db.list->mainWin(), Qt::Key_Backspace);
    ui::testing::drainRunLoop();
    EXPECT_FALSE(shown(*db.list).contains(Gamma + QStringLiteral("@localhost")));
    EXPECT_FALSE(shown(*db.icons).contains(Gamma + QStringLiteral("@localhost")));
    EXPECT_EQ(settingNames(), QStringList{Alpha});
    // Status 0 shows that Gamma still exists and is stopped; a deleted database gives -1, as Alpha
    // does at the end.
    EXPECT_EQ(db.live.statusOf(Gamma), 0);

    // The same key in the icon window.
    db.icons->mainWin()->makeKeyWindow();
    // Selected through the view and not by a click, so the container is made first responder by
    // hand for the key to reach it.
    db.icons->containerView()->selectItemAtIndexByExtendingSelection(rowOf(*db.icons, Beta), false);
    db.icons->mainWin()->makeFirstResponder(db.icons->containerView());
    ui::testing::typeKey(db.icons->mainWin(), Qt::Key_Backspace);
    ui::testing::drainRunLoop();
    EXPECT_EQ(shown(*db.icons), QStringList{Alpha + QStringLiteral("@localhost")});
    EXPECT_EQ(shown(*db.list), shown(*db.icons));
    // Beta was monitored under the TCP host, so the entry for "localhost" must not change.
    EXPECT_EQ(settingNames(), QStringList{Alpha});
    EXPECT_EQ(db.live.statusOf(Beta), 2);

    // Delete Database: "No" (the default) keeps Alpha; "Yes" stops and deletes it.
    db.list->mainWin()->makeKeyWindow();
    // Alpha is the only database left in the list, so it is row 0.
    clickRow(*db.list, 0);
    const QString title = panelore::Panelore::localizedString(QStringLiteral("DeleteDatabase"));
    const QString message =
        panelore::Panelore::localizedString(QStringLiteral("DeleteDatabaseMessage"));
    {
        ui::testing::AlertScript alerts;
        // The default answer is the first button, "No", so confirming without reading deletes
        // nothing. The alternate answer further down is "Yes".
        alerts.expect(title, message, ui::AlertDefaultReturn,
                      QStringLiteral("panelore_delete_database_alert"));
        clickButton(db.list->delButton());
        ASSERT_EQ(alerts.alerts().size(), 1u);
        EXPECT_EQ(alerts.alerts()[0].buttons,
                  (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    }
    EXPECT_EQ(db.live.statusOf(Alpha), 2);
    EXPECT_EQ(shown(*db.list).size(), 1);
    {
        ui::testing::AlertScript alerts;
        alerts.expect(title, message, ui::AlertAlternateReturn);
        // Alpha is running and has to be stopped before it is deleted, so after "Yes" a login is
        // answered too.
        ui::testing::ModalScript script;
        confirmLogin(script);
        clickButton(db.list->delButton());
    }
    EXPECT_EQ(db.live.statusOf(Alpha), -1);
    ui::testing::drainRunLoop();
    EXPECT_TRUE(shown(*db.list).isEmpty());
    EXPECT_TRUE(shown(*db.icons).isEmpty());
}

// The session class of the Connect test: its login refuses with a server text that holds
// format signs.
class RefusingSession : public panelore::FBConnectionController
{
    CORE_OBJECT(RefusingSession)
public:
    bool initWithDatabaseController(FBDatabaseController *) override
    {
        // raise() leaves the function with an exception, so no result is returned and the caller
        // never gets a usable session.
        core::Exception::raise(QStringLiteral("SQLException"), reason());
    }
    static QString reason() { return QStringLiteral("Refused: %@ holds 100% of %d"); }
};

} // namespace

// The definition stands outside the unnamed namespace, which is closed before it and opened again
// after it. The name in quotes is the one the test passes to setConnectionControllerClassName(),
// so the two must stay equal.
CORE_DEFINE_CLASS(RefusingSession, panelore::FBConnectionController, "PaneloreRefusingSession") {}

namespace {

// An exception raised by Connect is shown verbatim with the kit's "OK" and the window
// stays as it was. A window moved and closed comes back at the moved frame when another
// controller loads it from the same settings.
TEST(FBDatabasesWindows, ConnectShowsTheRefusalAndFramesAreKept)
{
    Databases db;
    ASSERT_TRUE(db.setUp());
    db.list->showMainWin(nullptr);
    const long alpha = rowOf(*db.list, Alpha);
    clickRow(*db.list, alpha);
    const QStringList before = shown(*db.list);
    // The class name is one setting for all database controllers, so it is put back to
    // TestSessionClass after the click; otherwise later sessions would be refused as well.
    FBDatabaseController::setConnectionControllerClassName(
        QStringLiteral("PaneloreRefusingSession"));
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), RefusingSession::reason(), ui::AlertDefaultReturn);
        clickButton(db.list->connectButton());
        ASSERT_EQ(alerts.alerts().size(), 1u);
        EXPECT_EQ(alerts.alerts()[0].buttons,
                  QStringList{panelore::Panelore::localizedString(QStringLiteral("Ok"))});
    }
    FBDatabaseController::setConnectionControllerClassName(TestSessionClass);
    EXPECT_EQ(shown(*db.list), before);
    EXPECT_EQ(db.list->tableView()->selectedRows(), std::vector<long>{alpha});
    EXPECT_TRUE(db.list->connectButton()->isEnabled());
    EXPECT_TRUE(db.database(Alpha)->connectionControllers()->isEmpty());

    // The same steps run for both kinds of window. The common base class has no access to the
    // window here, so it is fetched from the list or from the icons.
    for (const core::Ref<FBDatabasesViewController> &first :
         {core::Ref<FBDatabasesViewController>(db.list),
          core::Ref<FBDatabasesViewController>(db.icons)}) {
        first->showMainWin(nullptr);
        ui::Window *window = first == db.list ? db.list->mainWin() : db.icons->mainWin();
        core::Rect moved = window->frame();
        // An odd shift in both directions makes sure that a window opened at its default place
        // cannot pass.
        moved.origin.x += 37;
        moved.origin.y -= 23;
        window->setFrameOrigin(moved.origin);
        // Read back after the move, so that the expected frame is the one the window really took.
        moved = window->frame();
        window->close();
        // Holds the new controller beyond the branch that makes it, so that its window still
        // exists when the frames are compared.
        core::Ref<FBDatabasesViewController> second;
        ui::Window *again = nullptr;
        if (first == db.list) {
            auto list = core::make<FBDatabasesTableViewController>();
            list->showMainWin(nullptr);
            again = list->mainWin();
            second = list;
        } else {
            auto icons = core::make<FBDatabasesContainerViewController>();
            icons->showMainWin(nullptr);
            again = icons->mainWin();
            second = icons;
        }
        ASSERT_TRUE(again);
        // Without this check a reused window would be compared with itself, and nothing would be
        // proved about the stored frame.
        EXPECT_NE(again, window);
        EXPECT_EQ(again->frame(), moved) << first->className().toStdString();
    }
}

} // namespace
