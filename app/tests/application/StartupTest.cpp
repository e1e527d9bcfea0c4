// The start-up in process, on factory settings: the libraries, the settings, the inspector,
// the launcher client and the databases windows.
#include <app/application/Controller.h>
#include <app/testing/AppTesting.h>

#include <document/settings/FBUserDefaults.h>

#include <interfacekit/databases/FBDatabasesContainerViewController.h>
#include <interfacekit/databases/FBDatabasesTableViewController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/panels/InfoPanelController.h>
#include <interfacekit/panels/InspectorProtocol.h>

#include <persistence/foundation/FBBundleExtension.h>

#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Inspectors registered under the names the start-up registers, until the real ones come.
class TestInspector : public core::Object, public panelore::InspectorProtocol
{
public:
    // There is nothing to display: the tests only ask which inspector is chosen for a client.
    ui::View *inspectorView() override { return nullptr; }
    // Keeps the client so that client() can return it. Deactivating does not clear it.
    void activateClient(const core::Id &client) override { _client = client; }
    void deactivate() override {}
    core::Id client() override { return _client; }
    long tagOfCurrentPage() override { return 0; }
    void showPageWithTag(long) override {}

private:
    core::Id _client;
};

// The C++ class gets a Test prefix, but it is registered under the bare name:
// TestDocumentInspector is found in the runtime as "DocumentInspector". The registered superclass
// is core::Object, since TestInspector has no runtime class of its own.
#define APP_TEST_INSPECTOR(Name)                                                                   \
    class Test##Name : public TestInspector                                                        \
    {                                                                                              \
        CORE_OBJECT(Test##Name)                                                                    \
    };                                                                                             \
    CORE_DEFINE_CLASS(Test##Name, core::Object, #Name) {}
APP_TEST_INSPECTOR(DocumentInspector)
APP_TEST_INSPECTOR(BookInspector)
APP_TEST_INSPECTOR(FolderInspector)
APP_TEST_INSPECTOR(FigureInspector)

QStringList texts(const core::Ref<core::Array> &array)
{
    QStringList list;
    for (const core::Id &item : *array)
        list << core::textOf(item);
    return list;
}

} // namespace

TEST(Startup, FactorySettingsShowTheListWindowAndMonitorTheLocalHost)
{
    // The launcher has to be there before the application starts, because the start-up decides
    // then whether to monitor the local host.
    dbclient::testing::TestLauncher launcher;
    ASSERT_TRUE(launcher.ok());
    int broadcasts = 0;
    // The address of the counter serves as the observer's identity, and the same address removes
    // it at the end of the test.
    core::NotificationCenter::defaultCenter()->addObserver(
        &broadcasts, dbclient::FBExecHandler::FBExecBroadcastNotification(), nullptr,
        [&](const core::Ref<core::Notification> &) { ++broadcasts; });

    // No modal run: an unanswered one would fail the test.
    quillary::Controller *controller = apptesting::startApplication();
    // The controller is used throughout the rest of the test, so a failed start ends it here.
    ASSERT_TRUE(controller);
    EXPECT_EQ(ui::Application::sharedApplication()->delegate(), controller);
    // The comparison includes the order, so the keys must come out exactly in this sequence.
    EXPECT_EQ(texts(keelstone::FBBundleExtension::registeredResourceKeys()),
              (QStringList{"Keelstone", "Modelry", "Panelore", "Tessaline"}));
    // A factory value read back through the settings object shows that the defaults were
    // registered during the start.
    EXPECT_EQ(core::textOf(tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(
                  QStringLiteral("documentScale"))),
              QStringLiteral("100%"));

    const core::Ref<panelore::InspectorController> inspector =
        panelore::InspectorController::controller();
    ASSERT_TRUE(inspector->panel());
    EXPECT_EQ(inspector->panel()->minSize(), core::Size(314, 277));
    // Pairs of a client class and the inspector expected for it. Three follow the pattern of
    // client name plus "Inspector"; FigureCarrier breaks it and leads to FigureInspector, so the
    // name cannot be derived from the client.
    const std::pair<const char *, const char *> inspectors[] = {
        {"Document", "DocumentInspector"},
        {"Book", "BookInspector"},
        {"Folder", "FolderInspector"},
        {"FigureCarrier", "FigureInspector"}};
    for (const auto &[client, name] : inspectors) {
        const core::Class *clientClass = core::Class::named(QString::fromLatin1(client));
        // The class must be known to the runtime and creatable before an instance is requested
        // from it.
        ASSERT_TRUE(clientClass && clientClass->canCreateInstances()) << client;
        const core::Id made = inspector->controllerForClient(clientClass->createInstance());
        ASSERT_TRUE(made) << client;
        // The runtime name is compared, which is the one the macro above registered, without the
        // Test prefix.
        EXPECT_EQ(made->className(), QString::fromLatin1(name));
    }

    EXPECT_EQ(panelore::FBDatabaseController::connectionControllerClassName(),
              QStringLiteral("SessionController"));
    // The counterpart of the test without a launcher: with one running, localhost is in the list.
    EXPECT_TRUE(panelore::FBDatabasesManager::sharedManager()->monitoredHosts().contains(
        QStringLiteral("localhost")));
    ASSERT_TRUE(controller->tableViewController());
    EXPECT_TRUE(controller->tableViewController()->isVisible());
    // The factory settings open only one of the two databases windows. The last test reverses both
    // settings and expects the opposite.
    EXPECT_FALSE(controller->containerViewController()->isVisible());
    ui::testing::snapshot(controller->tableViewController()->mainWin(),
                          QStringLiteral("quillary_startup"));

    // Broadcasts are received: another client's create reaches this one.
    QProcess create;
    // The create is done by a separate process, so the notification can only reach this one by way
    // of the launcher.
    create.start(apptesting::programPath(QStringLiteral("quillary-launcher")),
                 {QStringLiteral("create"), QStringLiteral("Other")});
    ASSERT_TRUE(create.waitForFinished(120000));
    EXPECT_EQ(create.exitCode(), 0) << create.readAllStandardError().toStdString();
    // The client's exit does not mean that its broadcast has already arrived here, hence the wait.
    EXPECT_TRUE(apptesting::waitFor([&] { return broadcasts > 0; }));
    // The block refers to a local variable, so it must be unregistered before the function
    // returns.
    core::NotificationCenter::defaultCenter()->removeObserver(&broadcasts);
}

TEST(Startup, WithoutLauncherTheLocalHostIsNotMonitored)
{
    // The values are kept because the environment belongs to the whole test process, and they are
    // put back at the end for the tests that follow.
    const QByteArray socket = qgetenv("QUILLARY_LAUNCHER_SOCKET");
    const QByteArray daemon = qgetenv("QUILLARY_LAUNCHERD");
    qputenv("QUILLARY_LAUNCHER_SOCKET", "/nonexistent/quillary/launcher.sock");
    // The socket path leads nowhere and /dev/null cannot be executed, so the application can
    // neither reach a launcher nor start one.
    qputenv("QUILLARY_LAUNCHERD", "/dev/null");
    quillary::Controller *controller = apptesting::startApplication();
    ASSERT_TRUE(controller);
    EXPECT_FALSE(panelore::FBDatabasesManager::sharedManager()->monitoredHosts().contains(
        QStringLiteral("localhost")));
    // A missing launcher does not stop the start-up: the list window still opens.
    EXPECT_TRUE(controller->tableViewController()->isVisible());
    qputenv("QUILLARY_LAUNCHER_SOCKET", socket);
    qputenv("QUILLARY_LAUNCHERD", daemon);
}

TEST(Startup, IconWindowAloneWhenTheSettingsAskForIt)
{
    dbclient::testing::TestLauncher launcher;
    ASSERT_TRUE(launcher.ok());
    core::UserDefaults *settings = core::UserDefaults::standardUserDefaults();
    // Both settings are changed before the start, because the start-up reads them to choose its
    // windows.
    settings->setIntegerForKey(1, QStringLiteral("showContainerView"));
    settings->setIntegerForKey(0, QStringLiteral("showListView"));
    quillary::Controller *controller = apptesting::startApplication();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->containerViewController()->isVisible());
    EXPECT_FALSE(controller->tableViewController()->isVisible());
    // Removing the keys, in place of writing the old values, lets the factory settings show
    // through again for later tests in this process.
    settings->removeObjectForKey(QStringLiteral("showContainerView"));
    settings->removeObjectForKey(QStringLiteral("showListView"));
}
