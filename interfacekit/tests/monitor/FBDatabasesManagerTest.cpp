/*
 * Runs the shared databases manager against a live launcher and compares what it monitors with
 * what the MonitoredDatabases setting holds. The setting is a dictionary from host to an array of
 * database names, and entry() reads one host back from it. The manager reads the setting while
 * sharedManager() creates it, so a test has to prepare the setting before that call. Later changes
 * go through the manager, and the tests drain the run loop before they look at what was written.
 */
#include "../PaneloreLive.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/monitor/FBHostController.h>

#include <platform/dbclient/client/FBExecHandler.h>

#include <platform/ui/app/Alert.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

using namespace panelorelive;
using dbclient::FBExecHandler;
using panelore::FBDatabaseController;
using panelore::FBDatabasesManager;

namespace {

const QString Localhost = QStringLiteral("localhost");
const QString SettingKey = QStringLiteral("MonitoredDatabases");

core::UserDefaults *settings()
{
    return core::UserDefaults::standardUserDefaults();
}

// The setting's entry for a host, as texts; {"<none>"} without one.
QStringList entry(const QString &host)
{
    auto setting = settings()->dictionaryForKey(SettingKey);
    auto names = setting ? core::cast<core::Array>(setting->objectForKey(host)) : nullptr;
    // A missing setting and a missing host both end here, while a host with an empty array gives
    // an empty list. The tests need the difference: the empty list is a monitored host without
    // databases, the marker a host that is not in the setting.
    if (!names)
        return {QStringLiteral("<none>")};
    QStringList out;
    for (const core::Id &name : *names)
        out << core::textOf(name);
    return out;
}

// Creating a database makes it with the default options, the running status arrives by
// broadcast, the setting names it; creating it again only monitors it.
TEST(FBDatabasesManager, CreateMakesAndMonitorsTheDatabase)
{
    Live live;
    ASSERT_TRUE(live.ok());
    auto manager = FBDatabasesManager::sharedManager();
    int changes = 0;
    // The counter's address identifies the observer, and removeObserver(&changes) below takes it
    // off by the same address.
    core::NotificationCenter::defaultCenter()->addObserver(
        &changes, panelore::FBMMonitoredDatabasesChangedNotification, manager.get(),
        [&changes](const core::Ref<core::Notification> &) { ++changes; });
    manager->createDatabaseOnHost(Veritome, Localhost);
    EXPECT_EQ(live.statusOf(), 2);
    auto controller = manager->databaseControllerForDatabaseHost(Veritome, Localhost);
    ASSERT_TRUE(controller);
    // The create call names no options, so this is the default.
    EXPECT_EQ(controller->options(), QStringLiteral("-rlpriv"));
    // waitFor needs both conditions: the notification shows that a broadcast came in, isRunning
    // that it told the running status. A broadcast with another status therefore doesn't end the
    // wait.
    bool posted = false;
    core::NotificationCenter::defaultCenter()->addObserver(
        &posted, panelore::FBMDatabaseStatusChangedNotification, controller.get(),
        [&posted](const core::Ref<core::Notification> &) { posted = true; });
    // The launcher's last broadcast of the create tells the running status.
    ASSERT_TRUE(waitFor([&] { return posted && controller->isRunning(); }));
    core::NotificationCenter::defaultCenter()->removeObserver(&posted);
    ui::testing::drainRunLoop();
    EXPECT_GE(changes, 1);
    core::NotificationCenter::defaultCenter()->removeObserver(&changes);
    EXPECT_EQ(settings()->dictionaryForKey(SettingKey)->count(), 1);
    EXPECT_EQ(entry(Localhost), QStringList{Veritome});
    // Row privileges are on: a table made now carries them.
    ASSERT_EQ(live.runAsSystem({QStringLiteral("CREATE TABLE \"_SYSTEM\".\"KEPT\" (\"N\" INTEGER)"),
                                QStringLiteral("CREATE VIEW \"_SYSTEM\".\"KEPT_EXTRA\" (\"N\", "
                                               "\"OWNER\") AS SELECT \"N\", USER FROM "
                                               "\"_SYSTEM\".\"KEPT\""),
                                QStringLiteral("INSERT INTO \"_SYSTEM\".\"KEPT\" VALUES (7)")}),
              "");
    EXPECT_EQ(live.column(QStringLiteral("SELECT \"OWNER\" FROM \"_SYSTEM\".\"KEPT_EXTRA\"")),
              QStringList{QStringLiteral("_SYSTEM")});

    // Again, by a manager that starts afresh: the database is only monitored.
    FBDatabasesManager::resetSharedManager();
    // Without this the new manager would read the database back from the setting, and the second
    // create would prove nothing. It has to come before sharedManager().
    settings()->removeObjectForKey(SettingKey);
    manager = FBDatabasesManager::sharedManager();
    manager->createDatabaseOnHost(Veritome, Localhost);
    EXPECT_EQ(manager->monitoredDatabasesOnHost(Localhost), QStringList{Veritome});
    // The row with 7 is still there, so the second create did not replace the database.
    EXPECT_EQ(live.column(QStringLiteral("SELECT \"N\" FROM \"_SYSTEM\".\"KEPT\"")),
              QStringList{QStringLiteral("7")});
    // Showing all includes the monitored databases. Without that they are left out, and as the
    // only database is monitored the second list is empty.
    EXPECT_EQ(manager->availableDatabasesOnHostShowAll(Localhost, true), QStringList{Veritome});
    EXPECT_EQ(manager->availableDatabasesOnHost(Localhost), QStringList());
}

// Reading the setting: a host that answers nothing is skipped with message 7, the hosts
// around it are monitored (one without databases too), and its entry stays in the
// setting. A host added twice writes the setting once; removing a database of a host not
// monitored monitors the host.
TEST(FBDatabasesManager, ReadingTheSettingKeepsAHostThatIsDown)
{
    Live live(true);
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    const QString down = QStringLiteral("127.0.0.1:1");
    // The failed attempt comes first because it also sets the error message that goes into the
    // expected alert text below.
    ASSERT_FALSE(FBExecHandler::handlerForHost(down));
    const QString downMessage = core::format(panelore::Panelore::messageForErrorCode(7),
                                             FBExecHandler::errorMessage(), down);
    auto setting = core::MutableDictionary::with();
    setting->setObjectForKey(core::Array::with({core::str(Veritome)}), Localhost);
    setting->setObjectForKey(core::Array::with({core::str(QStringLiteral("Far"))}), down);
    setting->setObjectForKey(core::Array::with({}), live.tcpHost());
    settings()->setObjectForKey(setting, SettingKey);

    core::Ref<FBDatabasesManager> manager;
    {
        // The alert comes up inside sharedManager(), as the setting is read, so the script has to
        // be in place before the call.
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), downMessage, ui::AlertDefaultReturn);
        manager = FBDatabasesManager::sharedManager();
    }
    EXPECT_EQ(manager->monitoredHosts(), (QStringList{Localhost, live.tcpHost()}));
    EXPECT_EQ(manager->monitoredDatabasesOnHost(Localhost), QStringList{Veritome});
    ui::testing::drainRunLoop();
    EXPECT_EQ(entry(Localhost), QStringList{Veritome});
    // Written from monitoredHosts() alone, the setting would lose this host and its database.
    EXPECT_EQ(entry(down), QStringList{QStringLiteral("Far")});
    EXPECT_EQ(entry(live.tcpHost()), QStringList());

    // Monitored already: nothing is written.
    settings()->removeObjectForKey(SettingKey);
    // True says that the host is monitored, not that this call added it.
    EXPECT_TRUE(manager->addMonitoredHost(Localhost));
    EXPECT_FALSE(settings()->objectForKey(SettingKey));
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), downMessage, ui::AlertDefaultReturn);
        EXPECT_FALSE(manager->addMonitoredHost(down));
    }
    EXPECT_FALSE(manager->addMonitoredHost(QString()));

    // Hosts are told apart by their text: this one starts without databases although Localhost
    // monitors one.
    const QString other = QStringLiteral("127.0.0.1");
    manager->removeMonitoredDatabaseFromHost(Veritome, other);
    EXPECT_TRUE(manager->monitoredHosts().contains(other));
    EXPECT_EQ(manager->monitoredDatabasesOnHost(other), QStringList());
    ui::testing::drainRunLoop();
    EXPECT_EQ(entry(other), QStringList());
    // The whole setting was removed above, so this entry was written again by the manager, which
    // remembers the names of a host it had to skip.
    EXPECT_EQ(entry(down), QStringList{QStringLiteral("Far")});
    // Removing works for a skipped host too, and it is what finally drops the remembered entry.
    manager->removeMonitoredHost(down);
    ui::testing::drainRunLoop();
    EXPECT_EQ(entry(down), QStringList{QStringLiteral("<none>")});
}

} // namespace
