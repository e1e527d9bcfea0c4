/*
 * Starts the application inside the test process and drives it through its own login panel, alerts
 * and menus. openSession scripts the answers first and then asks the database controller for a
 * session, because the panels come up inside that request. The session it gets back reads the
 * object model from a file and shows a plain window. menuItem and choose share one search of the
 * menu tree, so an action is sent through the menu that directly holds its item.
 */
#include "AppTesting.h"

#include <app/application/Controller.h>

#include <document/testing/DocumentDatabase.h>

#include <interfacekit/base/Panelore.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/ConnectController.h>

#include <objectmodel/model/OBModel.h>

#include <platform/dbclient/testing/LiveDatabase.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace apptesting {

quillary::Controller *startApplication()
{
    ui::Application *application = ui::Application::sharedApplication();
    // The static initializer runs the start-up on the first call only; later calls skip it and
    // just look up the delegate again.
    static const bool started = [application] {
        ui::loadNibNamed(QStringLiteral("MainMenu"), application);
        application->finishLaunching({});
        return true;
    }();
    (void)started;
    // The result is null when the delegate is missing or of another class, so callers check it
    // before use.
    return dynamic_cast<quillary::Controller *>(application->delegate());
}

bool waitFor(const std::function<bool()> &done, double seconds)
{
    // The limit is cut to whole milliseconds: 0.25 seconds gives 250, and 0.0004 gives 0, which
    // expires at once without handling events.
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!done()) {
        // The condition is asked once more at the deadline, since it may have come true after the
        // check at the head of the loop.
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Another process's work (a launcher, a second program) shows no event here.
        QThread::msleep(5);
    }
    return true;
}

CORE_DEFINE_CLASS(TestSession, panelore::FBConnectionController, "QuillaryTestSession") {}

TestSession::TestSession() = default;

TestSession::~TestSession()
{
    // A window held elsewhere can outlive the session, so the back pointer is cleared, but only
    // while it still names this session and not a delegate set later.
    if (_mainWin && _mainWin->delegate() == this)
        _mainWin->setDelegate(nullptr);
}

bool TestSession::readModel()
{
    if (!readFromFile(documenttesting::objectModelPath()))
        return false;
    // The file's model is now loaded and is compared with the property list in _obmodel. A
    // difference is fatal for an ordinary user's session, while a system session writes the model
    // and answers with the result of that write.
    if (_metaController->requiresModificationsAllowDestruction(_obmodel->propertyList(), false)) {
        if (!isSystemSession())
            return false;
        return writeModel();
    }
    return true;
}

void TestSession::showMainWin()
{
    // The window is made on the first call and kept, so later calls only bring it to the front and
    // its title stays as first formatted.
    if (!_mainWin) {
        _mainWin = core::make<ui::Window>(core::Rect(120, 420, 320, 180), ui::StandardWindowMask);
        _mainWin->setTitle(core::format(QStringLiteral("%@ on %@"), username(), database()));
        _mainWin->setDelegate(this);
    }
    _mainWin->makeKeyAndOrderFront(nullptr);
}

core::Ref<TestSession> openSession(const QString &user, const QString &className)
{
    // Without the live database there is nothing to log in to, so the answer is nil before any
    // panel is scripted.
    if (!livetest::live().created)
        return {};
    const core::Ref<panelore::FBDatabaseController> database =
        panelore::FBDatabasesManager::sharedManager()->databaseControllerForDatabaseHost(
            livetest::DatabaseName, QStringLiteral("localhost"));
    if (!database)
        return {};
    // A second session on the database is asked for first.
    ui::testing::AlertScript another;
    // The alert is expected only when a session is already there; the first session on the
    // database raises none.
    if (database->connectionControllers()->count() > 0)
        another.expect(QStringLiteral("New Connection"),
                       core::format(panelore::Panelore::localizedString(
                                        QStringLiteral("NewConnectionWarning")),
                                    livetest::DatabaseName),
                       ui::AlertAlternateReturn);
    ui::testing::ModalScript login;
    // The panel offers the user who logged in last: the user is always typed.
    const QString typed = user.isNull() ? QStringLiteral("_SYSTEM") : user;
    login.then([typed](ui::Window *panel) {
        panel->makeFirstResponder(panelore::ConnectController::controller()->userNameComboBox());
        // Selecting all first makes the typed name replace the offered one instead of being added
        // to it.
        ui::testing::typeKey(panel, Qt::Key_A, ui::CommandKeyMask);
        ui::testing::typeText(panel, typed);
        ui::testing::typeKey(panel, Qt::Key_Return, 0, QStringLiteral("\r"));
    });
    // Both scripts must still be alive here, as this call runs the login they answer.
    auto session =
        core::cast<TestSession>(database->newConnectionControllerOfClassNamed(className));
    if (session)
        session->showMainWin();
    return session;
}

QString programPath(const QString &name)
{
    return QStringLiteral(QUILLARY_BINARY_DIR "/bin/") + name;
}

std::pair<ui::Menu *, ui::MenuItem *> menuItem(const char *action, ui::Menu *menu)
{
    // Only the outermost call can fall back to the main menu, since the recursion passes submenus
    // that are not null.
    if (!menu)
        menu = ui::Application::sharedApplication()->mainMenu();
    if (!menu)
        return {nullptr, nullptr};
    const core::Ref<core::Array> items = menu->itemArray();
    for (const core::Id &entry : *items) {
        auto *item = static_cast<ui::MenuItem *>(entry.get());
        if (item->action() == core::Selector(action))
            return {menu, item};
        // The search goes depth first, and the pair found below is passed up unchanged: its menu
        // is the submenu holding the item, not the one searched here.
        if (item->submenu())
            if (auto found = menuItem(action, item->submenu()); found.second)
                return found;
    }
    return {nullptr, nullptr};
}

void choose(const char *action)
{
    const auto [menu, item] = menuItem(action);
    // A failed assertion leaves only this function, so the calling test goes on after it.
    ASSERT_TRUE(item) << action;
    // Updating validates the items, so the enabled state read next is current.
    menu->update();
    ASSERT_TRUE(item->isEnabled()) << action;
    menu->performActionForItemAtIndex(menu->indexOfItem(item));
}

} // namespace apptesting
