#include "../PaneloreLive.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/monitor/FBHostController.h>
#include <interfacekit/monitor/GetExecPasswordController.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/system/UserDefaults.h>
#include <platform/dbclient/client/FBExecHandler.h>

#include <QFile>

#include <tests/support/Printers.h>

using namespace panelorelive;
using keelstone::FBErrorManager;
using panelore::FBDatabasesManager;
using panelore::FBHostController;

namespace {

// Answers the password panel: the typed text and Return, or Escape; the first answer
// pictures the panel.
void answerPassword(ui::testing::ModalScript &script, const QString &password,
                    const QString &snapshot = {})
{
    script.then([password, snapshot](ui::Window *window) {
        auto panel = panelore::GetExecPasswordController::controller();
        EXPECT_EQ(panel->passwordField()->stringValue(), QString());
        window->makeFirstResponder(panel->passwordField());
        ui::testing::typeText(window, password);
        if (!snapshot.isEmpty())
            ui::testing::snapshot(window, snapshot);
        ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
    });
}

// A launcher reached over the network takes its password: a wrong one is refused and
// forgotten, the right one creates the database and is not asked for again; the setting
// never holds a password.
TEST(FBHostController, NetworkLauncherAsksForItsPasswordOnce)
{
    Live live(true);
    ASSERT_TRUE(live.ok());
    const QString right = QStringLiteral("launcher-pw-2718");
    const QString wrong = QStringLiteral("not-it-3141");
    ASSERT_TRUE(live.setLauncherPassword(right));
    const QString host = live.tcpHost();
    auto manager = FBDatabasesManager::sharedManager();

    {
        ui::testing::ModalScript script;
        answerPassword(script, wrong, QStringLiteral("panelore_execpassword"));
        manager->createDatabaseOnHost(Veritome, host);
    }
    EXPECT_TRUE(manager->monitoredDatabasesOnHost(host).isEmpty());
    EXPECT_EQ(live.statusOf(), -1);
    EXPECT_TRUE(
        FBErrorManager::errorMessage().contains(panelore::Panelore::messageForErrorCode(3)));

    FBErrorManager::clear();
    {
        ui::testing::ModalScript script;
        answerPassword(script, right);
        manager->createDatabaseOnHost(Veritome, host);
    }
    EXPECT_EQ(manager->monitoredDatabasesOnHost(host), QStringList{Veritome});
    EXPECT_EQ(live.statusOf(), 2);
    // Known now: the next refusal without it is retried with it, unasked.
    manager->createDatabaseOnHost(QStringLiteral("Second"), host);
    EXPECT_EQ(live.statusOf(QStringLiteral("Second")), 2);
    EXPECT_EQ(FBErrorManager::errorMessage(), QString());

    core::UserDefaults *settings = core::UserDefaults::standardUserDefaults();
    ui::testing::drainRunLoop();
    ASSERT_TRUE(settings->synchronize());
    QFile file(settings->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("Second"));
    EXPECT_FALSE(stored.contains(right.toUtf8()));
    EXPECT_FALSE(stored.contains(wrong.toUtf8()));
}

// A launcher password set after this process first reached the host is proved with the
// launcher's new salt: the create on the network host passes.
TEST(FBHostController, PasswordSetAfterTheHostWasReachedIsProved)
{
    Live live(true);
    ASSERT_TRUE(live.ok());
    const QString host = live.tcpHost();
    const QString right = QStringLiteral("launcher-pw-1618");
    auto exec = dbclient::FBExecHandler::handlerForHost(host);
    ASSERT_TRUE(exec);
    EXPECT_EQ(exec->statusForDatabaseNamed(Veritome), dbclient::FBUnknownStatus);
    ASSERT_TRUE(live.setLauncherPassword(right));

    auto manager = FBDatabasesManager::sharedManager();
    {
        ui::testing::ModalScript script;
        answerPassword(script, right);
        manager->createDatabaseOnHost(Veritome, host);
    }
    EXPECT_EQ(live.statusOf(), 2);
    EXPECT_EQ(FBErrorManager::errorMessage(), QString());
}

// Cancel keeps nothing, an empty confirmed password is kept as empty.
TEST(FBHostController, CancelStoresNothingAnEmptyPasswordIsKept)
{
    const QString host = QStringLiteral("password-host.invalid");
    FBHostController::removePasswordForHost(host);
    {
        ui::testing::ModalScript script;
        script.then([](ui::Window *window) {
            window->makeFirstResponder(
                panelore::GetExecPasswordController::controller()->passwordField());
            ui::testing::typeText(window, QStringLiteral("typed"));
            ui::testing::typeKey(window, Qt::Key_Escape, 0, QStringLiteral("\x1b"));
        });
        EXPECT_EQ(FBHostController::passwordForHost(host), std::nullopt);
    }
    {
        ui::testing::ModalScript script;
        answerPassword(script, QString());
        EXPECT_EQ(FBHostController::passwordForHost(host), std::optional<QString>(QString()));
    }
    // Kept: no panel this time.
    EXPECT_EQ(FBHostController::passwordForHost(host), std::optional<QString>(QString()));
    EXPECT_EQ(FBHostController::passwordForHost(QString()), std::nullopt);
    FBHostController::removePasswordForHost(host);
}

} // namespace
