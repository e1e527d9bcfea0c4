/*
 * Runs database controllers against a live database and its launcher, checking that status and
 * open sessions follow both outside events and the controller's own actions. StatusPosts collects
 * the status at each notice, and sessions are opened through scripted login panels. The scripts
 * must be set up before the call that shows the panel or alert. The first two tests stop or delete
 * the database they create, while the last creates none. It empties the session class name that
 * controllers share, and so has to put it back at the end.
 */
#include "../PaneloreLive.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/ConnectController.h>

#include <platform/dbclient/client/FBExecHandler.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QProcess>

#include <tests/support/Printers.h>

using namespace panelorelive;
using dbclient::FBExecHandler;
using panelore::FBConnectionController;
using panelore::FBDatabaseController;
using panelore::FBDatabasesManager;

namespace {

// The statuses a controller had when it posted its status notice, while this lives.
class StatusPosts
{
public:
    // Passing the controller as the sender limits the observer to its notices, which is also what
    // the cast in the callback relies on. The status is read during delivery, so the list holds
    // what a listener finds at that moment, not a later value.
    explicit StatusPosts(const FBDatabaseController *controller)
    {
        core::NotificationCenter::defaultCenter()->addObserver(
            this, panelore::FBMDatabaseStatusChangedNotification, controller,
            [this](const core::Ref<core::Notification> &n) {
                statuses << static_cast<FBDatabaseController *>(n->object().get())->status();
            });
    }
    // The callback holds this object's address, so the registration has to end before the object
    // does. A copy would not be registered itself but would still unregister on destruction, hence
    // copying is deleted.
    ~StatusPosts() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    StatusPosts(const StatusPosts &) = delete;
    StatusPosts &operator=(const StatusPosts &) = delete;
    QList<int> statuses;
};

// A session of the test class on the database; `asks` when sessions are open already.
core::Ref<FBConnectionController> openSession(FBDatabaseController &controller, bool asks = false)
{
    // Both scripts have to be alive during the last line, which brings up the panels. With
    // sessions open, the warning comes first and the alternate answer goes on to the login.
    ui::testing::AlertScript alerts;
    if (asks)
        alerts.expect(QStringLiteral("New Connection"),
                      core::format(panelore::Panelore::localizedString(
                                       QStringLiteral("NewConnectionWarning")),
                                   controller.database()),
                      ui::AlertAlternateReturn);
    ui::testing::ModalScript login;
    confirmLogin(login);
    return controller.newConnectionControllerOfClassNamed(TestSessionClass);
}

// Another process stops the database: its broadcasts close both sessions open on it and
// the controller posts one notice at status 0. Broadcasts of another host, another
// database, another message or with too few fields change nothing.
TEST(FBDatabaseController, BroadcastsOfAStopCloseTheSessions)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    TestSession::modelPath() = writeObjectModel(live.path(QStringLiteral("model.plist")));
    auto controller = FBDatabasesManager::sharedManager()->databaseControllerForDatabaseHost(
        Veritome, QStringLiteral("localhost"));
    ASSERT_TRUE(controller);
    ASSERT_TRUE(waitFor([&] { return controller->isRunning(); }));
    auto first = openSession(*controller);
    auto second = openSession(*controller, true);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(controller->connectionControllers()->count(), 2);

    // Starts after the database is up and the logins are done, so their notices are not counted.
    StatusPosts posts(controller.get());
    // Stopping from a separate process means that the controller can learn of it only from
    // outside.
    QProcess stop;
    stop.start(dbclient::testing::TestLauncher::program("quillary-launcher"),
               {QStringLiteral("stop"), Veritome});
    ASSERT_TRUE(stop.waitForStarted());
    // One empty line and then the end of input, so the program cannot wait for more.
    stop.write("\n");
    stop.closeWriteChannel();
    ASSERT_TRUE(stop.waitForFinished(180000));
    EXPECT_EQ(stop.exitCode(), 0) << stop.readAllStandardError().toStdString();
    // The end of the process does not mean that its broadcasts have been handled yet, so the test
    // waits for status 0. Status 3 must have been posted too, and 0 exactly once although two
    // sessions were closed.
    ASSERT_TRUE(waitFor([&] { return posts.statuses.contains(0); }));
    EXPECT_EQ(controller->status(), 0);
    EXPECT_TRUE(posts.statuses.contains(3)) << posts.statuses.size();
    EXPECT_EQ(posts.statuses.count(0), 1);
    EXPECT_TRUE(controller->connectionControllers()->isEmpty());
    EXPECT_EQ(first->databaseController(), nullptr);
    EXPECT_EQ(second->databaseController(), nullptr);

    // Broadcasts are matched against the exec handler's host name, which need not read
    // "localhost".
    const QString host = controller->execHandler()->hostName();
    posts.statuses.clear();
    // The accepted form is FBX$100$host$database$status and one more field. Each text here departs
    // from it in one respect: the host, the database, 101 for 100, or the last two fields left
    // off. The complete ones carry status 2, so taking one by mistake would show against the
    // current 0.
    const QString ignored[] = {
        QStringLiteral("FBX$100$elsewhere$%1$2$54320").arg(Veritome),
        QStringLiteral("FBX$100$%1$Other$2$54320").arg(host),
        QStringLiteral("FBX$101$%1$%2$2$54320").arg(host, Veritome),
        QStringLiteral("FBX$100$%1$%2").arg(host, Veritome),
    };
    for (const QString &text : ignored) {
        FBExecHandler::postBroadcast(text);
        EXPECT_EQ(controller->status(), 0) << text.toStdString();
    }
    EXPECT_TRUE(posts.statuses.isEmpty());
    // With every field right the status changes within the call, from 0 to 3, with one notice.
    // This also proves that the texts above were ignored for their content and not because nobody
    // was listening.
    FBExecHandler::postBroadcast(QStringLiteral("FBX$100$%1$%2$3$54320").arg(host, Veritome));
    EXPECT_EQ(controller->status(), 3);
    EXPECT_EQ(posts.statuses, QList<int>{3});
}

// A start waits until the database runs, a stop until it stopped, each within its checks;
// the stop goes through the system session's channel, or through a login forced to the
// system user. A deleted database leaves the launcher and the setting.
TEST(FBDatabaseController, StartStopAndDeleteWait)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    TestSession::modelPath() = writeObjectModel(live.path(QStringLiteral("model.plist")));
    // Done through the fixture before the controller is made, so the controller starts out with a
    // stopped database.
    ASSERT_TRUE(live.stopDatabase());
    auto local = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    auto manager = FBDatabasesManager::sharedManager();
    auto controller =
        manager->databaseControllerForDatabaseHost(Veritome, QStringLiteral("localhost"));
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->isStopped());

    {
        PauseCount pauses;
        ASSERT_TRUE(controller->startDatabaseAndWait());
        // Limits the waiting: the start has to be noticed within nine pauses.
        EXPECT_LE(pauses.count, 9);
        EXPECT_EQ(controller->status(), 2);
    }
    auto session = openSession(*controller);
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->isSystemSession());
    {
        // No login is scripted here, because the open system session supplies the channel for the
        // stop.
        PauseCount pauses;
        ASSERT_TRUE(controller->stopDatabase());
        EXPECT_LE(pauses.count, 4);
        EXPECT_EQ(controller->status(), 0);
        EXPECT_TRUE(controller->connectionControllers()->isEmpty());
    }
    ASSERT_TRUE(controller->startDatabaseAndWait());
    {
        // No session: the login panel asks for the system user.
        PauseCount pauses;
        ui::testing::ModalScript login;
        // The user name is preset and locked, so the script has nothing to enter and only confirms
        // with Return.
        login.then([](ui::Window *window) {
            auto panel = panelore::ConnectController::controller();
            EXPECT_EQ(panel->userNameComboBox()->stringValue(), QStringLiteral("_SYSTEM"));
            EXPECT_FALSE(panel->userNameComboBox()->isEnabled());
            ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
        });
        ASSERT_TRUE(controller->stopDatabase());
        EXPECT_LE(pauses.count, 4);
        EXPECT_EQ(live.statusOf(), 0);
    }
    {
        // The stop left no session open, so deleting needs a login as well.
        ui::testing::ModalScript login;
        confirmLogin(login);
        ASSERT_TRUE(controller->deleteDatabase());
    }
    // A stopped database answers 0, as above; -1 tells that the launcher no longer has it.
    EXPECT_EQ(live.statusOf(), -1);
    EXPECT_FALSE(local->availableDatabases()->objectForKey(Veritome));
    // Lets pending events run before the manager and the setting are looked at.
    ui::testing::drainRunLoop();
    EXPECT_TRUE(manager->monitoredDatabasesOnHost(QStringLiteral("localhost")).isEmpty());
    auto setting = core::UserDefaults::standardUserDefaults()->dictionaryForKey(
        QStringLiteral("MonitoredDatabases"));
    // The host keeps its entry in the setting, with an empty array, so a missing entry would be a
    // failure.
    ASSERT_TRUE(setting);
    auto names = core::cast<core::Array>(setting->objectForKey(QStringLiteral("localhost")));
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->isEmpty());
}

// Without the application's session class nothing is made and the user is told; a name
// that is no session class makes nothing either.
TEST(FBDatabaseController, NewConnectionNeedsASessionClass)
{
    // Made from a host and a port without a database name, the controller counts as running from
    // the start.
    auto controller = FBDatabaseController::initWithHostPortOptions(
        QStringLiteral("localhost"), QStringLiteral("54399"), QString());
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->isRunning());
    const QString before = FBDatabaseController::connectionControllerClassName();
    FBDatabaseController::setConnectionControllerClassName(QString());
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(),
                      QStringLiteral("ConnectionControllerClass has not been set yet!"),
                      ui::AlertDefaultReturn);
        EXPECT_FALSE(controller->newConnectionController());
    }
    for (const char *name : {"NoSuchClass", "FBDatabaseController"})
        EXPECT_FALSE(controller->newConnectionControllerOfClassNamed(QString::fromLatin1(name)))
            << name;
    // With no database name the first line of the title is empty and the host stands on the
    // second.
    EXPECT_EQ(controller->itemTitle(), QStringLiteral("\nlocalhost"));
    EXPECT_TRUE(controller->itemImage());
    FBDatabaseController::setConnectionControllerClassName(before);
}

} // namespace
