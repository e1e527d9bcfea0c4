/*
 * Builds the surroundings of a session test and logs users in to one database. The constructor
 * redirects the data folder before it starts the application, and the destructor drops the shared
 * manager, lets pending work run and then puts the environment back. open must come before login,
 * because it makes the database and adds the users that later logins name. Both script the panel
 * and alerts first, then make the call that brings them up.
 */
#include "SessionTesting.h"

#include "AppTesting.h"

#include <app/application/AppStrings.h>
#include <app/application/Controller.h>
#include <app/session/SessionController.h>

#include <document/testing/DocumentDatabase.h>

#include <interfacekit/base/Panelore.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/ConnectController.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>

#include <QDir>

#include <cstdlib>

namespace apptesting {

void scriptLogin(ui::testing::ModalScript &script, const QString &user)
{
    // This only queues the answer: the typing runs when the panel is up, so the user is captured
    // by value and the script must outlive the call that opens the panel.
    script.then([user](ui::Window *panel) {
        panel->makeFirstResponder(panelore::ConnectController::controller()->userNameComboBox());
        ui::testing::typeKey(panel, Qt::Key_A, ui::CommandKeyMask);
        ui::testing::typeText(panel, user);
        ui::testing::typeKey(panel, Qt::Key_Return, 0, QStringLiteral("\r"));
    });
}

SessionWorld::SessionWorld()
{
    // The old value is saved before the early return below, because the destructor restores it
    // even when the launcher failed. It is copied, as setenv may invalidate the pointer from
    // getenv, and the flag tells an unset variable from an empty one.
    const char *old = std::getenv("XDG_DATA_HOME");
    _hadDataHome = old != nullptr;
    _dataHome = old ? QByteArray(old) : QByteArray();
    // With a failed launcher the environment stays untouched and the controller stays null, which
    // open answers with nil.
    if (!ok())
        return;
    const QString home = launcher.root + QStringLiteral("/home");
    QDir().mkpath(home);
    ::setenv("XDG_DATA_HOME", QFile::encodeName(home).constData(), 1);
    // Errors left by an earlier test in the same process are dropped, so this one starts without
    // them.
    keelstone::FBErrorManager::clear();
    _controller = startApplication();
}

SessionWorld::~SessionWorld()
{
    // The launcher is a member, so it is destroyed only after this whole body has run. Resetting
    // the manager first lets the work this sets off still find the launcher during the drain.
    panelore::FBDatabasesManager::resetSharedManager();
    // What the test left (rollbacks, shutdowns) runs before the launcher goes.
    ui::testing::drainRunLoop();
    if (_hadDataHome)
        ::setenv("XDG_DATA_HOME", _dataHome.constData(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

panelore::FBDatabaseController *SessionWorld::database() const
{
    return panelore::FBDatabasesManager::sharedManager()
        ->databaseControllerForDatabaseHost(Veritome, QStringLiteral("localhost"))
        .get();
}

core::Ref<quillary::SessionController> SessionWorld::open()
{
    if (!ok() || !_controller)
        return {};
    {
        // The inner block ends both scripts as soon as Open returns, before its outcome is
        // examined.
        ui::testing::ModalScript login;
        scriptLogin(login, QStringLiteral("_SYSTEM"));
        ui::testing::AlertScript schema;
        schema.expect(core::InstallPaths::processName(),
                      quillary::localizedString(QStringLiteral("SchemaNeedsUpdate")),
                      ui::AlertDefaultReturn);
        // Open hands back no session, so the lines below look for it in the database controller's
        // list.
        _controller->openDocument({});
    }
    panelore::FBDatabaseController *veritome = database();
    if (!veritome || veritome->connectionControllers()->isEmpty())
        return {};
    // The newest session is taken to be the last in the list; one of another class makes the cast
    // fail and gives nil.
    const auto session =
        core::cast<quillary::SessionController>(veritome->connectionControllers()->lastObject());
    if (!session || !session->metaController())
        return {};
    // The users are added through the system session just opened, so "ALICE" and "BOB" can log in
    // only after this.
    session->metaController()->addUser(QStringLiteral("ALICE"));
    session->metaController()->addUser(QStringLiteral("BOB"));
    return session;
}

core::Ref<quillary::SessionController> SessionWorld::login(const QString &user)
{
    panelore::FBDatabaseController *veritome = database();
    if (!veritome)
        return {};
    ui::testing::AlertScript another;
    // With no session open the alert does not come, so expecting it then would leave a scripted
    // answer unused.
    if (!veritome->connectionControllers()->isEmpty())
        another.expect(QStringLiteral("New Connection"),
                       core::format(panelore::Panelore::localizedString(
                                        QStringLiteral("NewConnectionWarning")),
                                    Veritome),
                       ui::AlertAlternateReturn);
    ui::testing::ModalScript script;
    scriptLogin(script, user);
    // The class is asked for by its registered name, and the cast turns a failed login or another
    // class into nil.
    const auto session = core::cast<quillary::SessionController>(
        veritome->newConnectionControllerOfClassNamed(QStringLiteral("SessionController")));
    if (session)
        session->showMainWin();
    return session;
}

core::Ref<keelstone::FBEditingContext> SessionWorld::systemContext() const
{
    // Each call makes a new context, separate from those of the open sessions, so rows reach them
    // only once saved.
    return keelstone::FBEditingContext::createEditingContextForModel(
        documenttesting::documentDatabaseModelFor(QStringLiteral("localhost"), Veritome,
                                                  QStringLiteral("_SYSTEM"), QString()));
}

} // namespace apptesting
