// The main menu: its table, its keys, the actions it sends to the delegate, and what the
// interface files and the string tables name.
#include <app/application/AboutController.h>
#include <app/application/AppStrings.h>
#include <app/application/Controller.h>
#include <app/application/MainMenu.h>
#include <app/testing/AppTesting.h>

#include <interfacekit/databases/FBDatabasesTableViewController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/panels/InfoPanelController.h>
#include <interfacekit/panels/PreferencesController.h>

#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/testing/WorkspaceRecorder.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <tests/support/Printers.h>

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

using apptesting::choose;
using apptesting::menuItem;

// A list window that cannot be shown: the error a new database meets inside.
class RaisingTableViewController : public panelore::FBDatabasesTableViewController
{
    CORE_OBJECT(RaisingTableViewController)
public:
    void showMainWin(const core::Id &) override
    {
        core::Exception::raise(QStringLiteral("TestException"),
                               QStringLiteral("50% of %@ failed: %d"));
    }
};
CORE_DEFINE_CLASS(RaisingTableViewController, panelore::FBDatabasesTableViewController,
                  "QuillaryTestRaisingTableViewController")
{
}

// A view in a table's place: it takes the focus and counts the delete: it receives.
class DeletingView : public ui::View
{
    CORE_OBJECT(DeletingView)
public:
    using ui::View::View;
    bool acceptsFirstResponder() const override { return true; }
    int deletes = 0;
};
CORE_DEFINE_CLASS(DeletingView, ui::View, "QuillaryTestDeletingView")
{
    c.method("delete:", [](DeletingView &o, const core::Id &) { ++o.deletes; });
}

} // namespace

// Every letter the menu takes with Ctrl is taken once; the others reach the text views.
TEST(MainMenu, CtrlLettersTakenOnce)
{
    const QStringList keys = quillary::mainMenuCtrlKeys();
    QSet<QString> seen;
    for (const QString &key : keys) {
        EXPECT_FALSE(seen.contains(key.toLower())) << key.toStdString();
        seen.insert(key.toLower());
    }
    EXPECT_EQ(seen, (QSet<QString>{"a", "c", "f", "g", "i", "n", "o", "q", "s", "v", "w", "x", "z",
                                   ","}));
}

// What the menu, the code and the interface files name is registered and found.
TEST(MainMenu, ActionsClassesAndTextsResolve)
{
    apptesting::startApplication();
    // The application's own interface files (the libraries' have tests of their own).
    QStringList unresolved;
    for (const QString &line : ui::NibRegistry::unresolvedNames())
        for (const char *file : {"MainMenu", "About", "GetObjectName", "Scale",
                                 "SelectCitationForm", "Find", "Session", "Category"})
            if (line.startsWith(QString::fromLatin1(file) + QStringLiteral(": ")))
                unresolved << line;
    EXPECT_EQ(unresolved, QStringList());
    const auto classes = core::Class::allClasses();
    for (const quillary::MainMenuRow &row : quillary::mainMenuRows()) {
        if (!*row.action)
            continue;
        const core::Selector action(row.action);
        const bool registered = std::any_of(classes.begin(), classes.end(), [&](core::Class *c) {
            return c->instancesRespondToSelector(action);
        });
        EXPECT_TRUE(registered) << row.action;
    }
    // Every key of the application's tables that the code names has a text.
    const core::Ref<core::Bundle> bundle = core::Bundle::mainBundle();
    const QString missing = QStringLiteral("\x01missing");
    QStringList keys = {"OK",
                        "Cancel",
                        "No",
                        "Yes",
                        "UnsavedDocuments",
                        "ReviewUnsaved",
                        "Discard",
                        "ConnectionRequired",
                        "ConnectionSelectionRequired",
                        "ReallyDeleteItems",
                        "SelectCitationForm",
                        "TextualCitation",
                        "ParentheticalCitation"};
    for (const quillary::MainMenuRow &row : quillary::mainMenuRows())
        if (*row.action)
            keys << QString::fromUtf8(row.menu) << QString::fromUtf8(row.title);
    for (const QString &key : keys)
        EXPECT_NE(bundle->localizedStringForKeyValueTable(key, missing, {}), missing)
            << key.toStdString();
    for (const char *key : {"Not found", "%d replaced", "Entire File", "Selection"})
        EXPECT_NE(bundle->localizedStringForKeyValueTable(QString::fromLatin1(key), missing,
                                                          QStringLiteral("FindPanel")),
                  missing)
            << key;
    EXPECT_FALSE(
        bundle->pathForResourceOfType(QStringLiteral("AppIcon"), QStringLiteral("icns")).isEmpty());
}

// The delegate's menu actions, chosen from the main menu.
TEST(MainMenu, ActionsOfTheDelegate)
{
    dbclient::testing::TestLauncher launcher;
    ASSERT_TRUE(launcher.ok());
    quillary::Controller *controller = apptesting::startApplication();
    ASSERT_TRUE(controller);
    const core::Ref<panelore::InspectorController> inspector =
        panelore::InspectorController::controller();
    struct Row
    {
        const char *action;
        std::function<bool()> shown;
    };
    const Row rows[] = {
        {"showPreferences:",
         [] {
             ui::Window *window = panelore::PreferencesController::sharedController()->mainWin();
             return window && window->isVisible();
         }},
        {"showInspector:", [&] { return inspector->panel()->isVisible(); }},
        {"showAttributes:", [&] { return inspector->panel()->isVisible(); }},
        {"showConnections:", [&] { return inspector->panel()->isVisible(); }},
    };
    for (const Row &row : rows) {
        inspector->panel()->orderOut(nullptr);
        choose(row.action);
        EXPECT_TRUE(row.shown()) << row.action;
    }

    // The about panel is loaded once, and comes to the front without becoming key.
    choose("showAboutPanel:");
    ui::Window *about = quillary::AboutController::sharedController()->mainWin();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    ui::testing::snapshot(about, QStringLiteral("quillary_about"));
    controller->tableViewController()->mainWin()->makeKeyAndOrderFront(nullptr);
    about->orderOut(nullptr);
    choose("showAboutPanel:");
    EXPECT_EQ(quillary::AboutController::sharedController()->mainWin(), about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isKeyWindow());

    WorkspaceRecorder::shared().clear();
    choose("showHelp:");
    ASSERT_EQ(WorkspaceRecorder::shared().calls().size(), 1u);
    EXPECT_TRUE(WorkspaceRecorder::shared().calls()[0].url.path().endsWith(
        QStringLiteral("/Help.qyhtml/index.html")));
}

// New database: the list window comes up when no databases window is shown, then the plain
// create panel makes the database through the launcher. An error inside is shown as it
// stands.
TEST(MainMenu, NewDatabase)
{
    dbclient::testing::TestLauncher launcher;
    ASSERT_TRUE(launcher.ok());
    quillary::Controller *controller = apptesting::startApplication();
    ASSERT_TRUE(controller);
    controller->tableViewController()->mainWin()->orderOut(nullptr);
    {
        ui::testing::ModalScript script;
        script.then([](ui::Window *panel) {
            ui::testing::snapshot(panel, QStringLiteral("quillary_new_database"));
            ui::testing::typeText(panel, QStringLiteral("Second"));
            ui::testing::typeKey(panel, Qt::Key_Return, 0, QStringLiteral("\r"));
        });
        choose("newDatabase:");
    }
    EXPECT_TRUE(controller->tableViewController()->isVisible());
    auto handler = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(handler);
    EXPECT_TRUE(apptesting::waitFor([&] {
        const core::Ref<core::Dictionary> names = handler->availableDatabases();
        return names && names->objectForKey(QStringLiteral("Second"));
    }));

    const core::Ref<panelore::FBDatabasesTableViewController> list(
        controller->tableViewController());
    list->mainWin()->orderOut(nullptr);
    controller->setTableViewController(core::make<RaisingTableViewController>());
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(), QStringLiteral("50% of %@ failed: %d"),
                      ui::AlertDefaultReturn);
        controller->newDatabase(nullptr);
    }
    controller->setTableViewController(list);
}

// Backspace is the menu's "Delete" for a table, and deletes one character in a text view.
TEST(MainMenu, BackspaceDeletesInTablesAndTexts)
{
    apptesting::startApplication();
    auto window = core::make<ui::Window>(core::Rect(100, 100, 400, 200), ui::StandardWindowMask);
    auto table = core::make<DeletingView>(core::Rect(0, 0, 200, 200));
    auto text = core::make<ui::TextView>(core::Rect(200, 0, 200, 200));
    window->contentView()->addSubview(table);
    window->contentView()->addSubview(text);
    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(table.get());
    ui::testing::typeKey(window.get(), Qt::Key_Backspace);
    EXPECT_EQ(table->deletes, 1);

    text->setString(QStringLiteral("abc"));
    text->setSelectedRange({3, 0});
    window->makeFirstResponder(text.get());
    ui::testing::typeKey(window.get(), Qt::Key_Backspace);
    EXPECT_EQ(text->string(), QStringLiteral("ab"));
    EXPECT_EQ(table->deletes, 1);
    window->orderOut(nullptr);
}

// Open makes the default database "Veritome" on this host and monitors it; a session whose
// login is cancelled leaves nothing behind.
TEST(MainMenu, OpenMakesTheDefaultDatabase)
{
    dbclient::testing::TestLauncher launcher;
    ASSERT_TRUE(launcher.ok());
    quillary::Controller *controller = apptesting::startApplication();
    ASSERT_TRUE(controller);
    const QString veritome = QStringLiteral("Veritome");
    ui::testing::DelayScale quick(0.001);
    {
        // The session class logs in first: cancelled, no session is made.
        ui::testing::ModalScript login;
        login.then([](ui::Window *panel) {
            ui::testing::typeKey(panel, Qt::Key_Escape, 0, QStringLiteral("\x1b"));
        });
        choose("openDocument:");
    }
    const auto manager = panelore::FBDatabasesManager::sharedManager();
    EXPECT_TRUE(manager->monitoredDatabasesOnHost(QStringLiteral("localhost")).contains(veritome));
    auto handler = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(handler);
    EXPECT_TRUE(apptesting::waitFor([&] {
        const core::Ref<core::Dictionary> names = handler->availableDatabases();
        return names && names->objectForKey(veritome);
    }));

    // With a session class, the login panel comes; cancelled, no session is left.
    const QString sessionClass = quillary::Controller::sessionClassName();
    quillary::Controller::sessionClassName() = apptesting::TestSessionClass;
    {
        ui::testing::ModalScript login;
        login.then([](ui::Window *panel) {
            ui::testing::typeKey(panel, Qt::Key_Escape, 0, QStringLiteral("\x1b"));
        });
        EXPECT_FALSE(controller->startDefaultDatabaseAndCreateSession());
    }
    const auto database =
        manager->databaseControllerForDatabaseHost(veritome, QStringLiteral("localhost"));
    ASSERT_TRUE(database);
    EXPECT_EQ(database->connectionControllers()->count(), 0);
    quillary::Controller::sessionClassName() = sessionClass;
}
