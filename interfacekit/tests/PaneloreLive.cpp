/*
 * Gives each live test a database server of its own and the means to drive it from the run loop.
 * Live owns the launcher and bends process-wide settings to the test: an environment variable, the
 * client's settings, the stored list of databases and the shared manager. Two Lives at once would
 * therefore overwrite each other's settings. The SQL helpers open a new "_SYSTEM" connection per
 * call, with the password in systemPassword. The login helpers only queue an answer, so they have
 * to be called before the step that opens the panel. TestSession stands in for the application's
 * session and takes its object model from modelPath().
 */
#include "PaneloreLive.h"

#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/ConnectController.h>

#include <objectmodel/model/Modelry.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/client/FBPasswordDigest.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace panelorelive {

using dbclient::FBExecHandler;

// Port 0 lets the system pick a free TCP port, which tcpHost() reads back from the launcher. The
// launcher is built before the body runs, so its root folder is known there.
Live::Live(bool network)
    : launcher(network ? QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}
                       : QStringList())
{
    modelry::Modelry::initialize_Modelry();
    // Copied at once, because the setenv below may invalidate the pointer getenv gave. The flag
    // keeps an unset variable apart from one set to an empty text.
    const char *old = std::getenv("XDG_DATA_HOME");
    _hadDataHome = old != nullptr;
    _dataHome = old ? QByteArray(old) : QByteArray();
    // With an empty root, path("home") would be "/home", outside any test folder, so the variable
    // is then left alone.
    if (!launcher.root.isEmpty()) {
        QDir().mkpath(path(QStringLiteral("home")));
        ::setenv("XDG_DATA_HOME", path(QStringLiteral("home")).toLocal8Bit().constData(), 1);
    }
    FBExecHandler::setClientType(16);
    FBExecHandler::setIgnoreBroadcasts(false);
    core::UserDefaults::standardUserDefaults()->removeObjectForKey(
        QStringLiteral("MonitoredDatabases"));
    // Reset once the environment and the defaults are in place, so that a manager made from here
    // on starts from these.
    panelore::FBDatabasesManager::resetSharedManager();
    panelore::FBDatabaseController::setConnectionControllerClassName(TestSessionClass);
    keelstone::FBErrorManager::clear();
}

// The body runs before the members are destroyed, so the launcher still answers while the manager
// is dropped and the run loop drained.
Live::~Live()
{
    panelore::FBDatabasesManager::resetSharedManager();
    // The delayed performs of what the test left (rollbacks, notices) run before the
    // launcher goes.
    ui::testing::drainRunLoop();
    FBExecHandler::setIgnoreBroadcasts(true);
    // A variable that was not set before is removed again, not left behind as an empty text.
    if (_hadDataHome)
        ::setenv("XDG_DATA_HOME", _dataHome.constData(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

QString Live::tcpHost() const
{
    // Of use only for a Live made with `network`, since otherwise the launcher was not asked to
    // listen on a port.
    return QStringLiteral("127.0.0.1:%1").arg(launcher.tcpPort);
}

QString Live::path(const QString &name) const
{
    return launcher.root + QLatin1Char('/') + name;
}

// A successful start counts only when the status reads running as well; in every other case the
// wait below decides, for up to three minutes.
bool Live::createDatabase(const QString &name)
{
    auto local = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    if (!local)
        return false;
    // Under load the create may outlast the client's wait for its answer; the launcher
    // finishes it all the same.
    if (local->startDatabaseNamedWithOptions(name, QStringLiteral("-create -rlpriv")) &&
        local->statusForDatabaseNamed(name) == dbclient::FBRunning)
        return true;
    auto settled = local->waitForStatus(name, {dbclient::FBRunning}, 180000);
    return settled.ok();
}

// Needs systemPassword to match the database's, as the stop is asked for as "_SYSTEM". The status
// is waited for, up to two minutes, only when that request succeeded.
bool Live::stopDatabase(const QString &name)
{
    auto local = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    return local && local->stopDatabase(name, QStringLiteral("_SYSTEM"), systemPassword).ok() &&
           local->waitForStatus(name, {dbclient::FBStopped}, 120000).ok();
}

int Live::statusOf(const QString &name) const
{
    // Without a local handler the answer is -2.
    auto local = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    return local ? local->statusForDatabaseNamed(name) : -2;
}

bool Live::setLauncherPassword(const QString &password)
{
    // Leaves systemPassword as it is: that one belongs to a database user, not to the launcher.
    auto local = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    return local && local->setLauncherPassword(password).ok();
}

namespace {

// Answers an empty reference both when the connection fails and when the login is refused, so
// callers have one case to test.
core::Ref<dbclient::FBDatabaseConnection> systemConnection(const QString &name,
                                                           const QString &password)
{
    auto c = dbclient::FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
        name, QStringLiteral("localhost"), QString());
    if (!c)
        return {};
    // An empty password goes as a null text, not as the digest of an empty one. Otherwise the
    // digest is made from the password together with the user name.
    auto meta = c->createSessionSessionUserPasswordSystemUser(
        QStringLiteral("paneloretest"), QStringLiteral("_SYSTEM"),
        password.isEmpty()
            ? QString()
            : dbclient::FBPasswordDigest::digestPassword(password, QStringLiteral("_SYSTEM")),
        QStringLiteral("tester"));
    return meta->errorsFound() ? core::Ref<dbclient::FBDatabaseConnection>() : c;
}

} // namespace

// Stops at the first statement refused and returns without a commit, so the statements before it
// are not committed either.
std::string Live::runAsSystem(const QStringList &statements, const QString &name)
{
    auto c = systemConnection(name, systemPassword);
    if (!c)
        return "no connection";
    for (const QString &statement : statements)
        if (c->executeDirectSQL(statement)->errorsFound())
            return statement.toStdString() + ": " +
                   c->errorMetaData()->allErrorMessages().toStdString();
    return c->commit()->errorsFound() ? std::string("commit refused") : std::string();
}

// A failure comes back as a single text in angle brackets, so a comparison in a test fails with
// the reason in its message.
QStringList Live::column(const QString &query, const QString &name)
{
    auto c = systemConnection(name, systemPassword);
    if (!c)
        return {QStringLiteral("<no connection>")};
    core::Id batch;
    auto meta = c->executeDirectSQLPreFetchInto(query, 1000, &batch);
    if (meta->errorsFound())
        return {QStringLiteral("<refused> ") + c->errorMetaData()->allErrorMessages()};
    QStringList out;
    // Rows come in batches of up to 1000, and the loop ends at the first empty batch. An empty
    // result skips it altogether.
    while (batch) {
        const core::Ref<core::Array> rows = c->buildRowsFrom(batch);
        for (const core::Id &row : *rows)
            out << core::textOf(core::cast<core::Array>(row)->firstObject());
        batch = c->fetchHandle(1000, meta->fetchHandle());
    }
    c->cancelFetch(meta->fetchHandle());
    c->rollback();
    return out;
}

// The limit is 60000 milliseconds.
bool waitFor(const std::function<bool()> &done)
{
    return core::RunLoop::currentRunLoop()->runUntil(done, QDeadlineTimer(60000));
}

PauseCount::PauseCount()
{
    // The observer holds a pointer to this object, which is why the class can't be copied and the
    // destructor must clear the observer.
    panelore::FBDatabaseController::setPauseObserver([this] { ++count; });
}

PauseCount::~PauseCount()
{
    panelore::FBDatabaseController::setPauseObserver({});
}

// {"Note"} gives a list with one entry whose name is Note, and no classes give "()". Names go in
// without quotes, so they must be plain words.
QByteArray objectModelText(const QStringList &classes)
{
    QStringList entries;
    for (const QString &name : classes)
        entries << QStringLiteral("{name = %1; attributes = ({name = text; category = Attribute; "
                                  "type = String; allowsNull = 1; width = 200; info = \"\"; }); }")
                       .arg(name);
    return QStringLiteral("(%1)").arg(entries.join(QStringLiteral(", "))).toUtf8();
}

// An earlier file is truncated, so a test can change the model by writing to the same path again.
QString writeObjectModel(const QString &path, const QStringList &classes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("{obmodel = " + objectModelText(classes) + "; }");
    return path;
}

void confirmLogin(ui::testing::ModalScript &script, const QString &typedUser,
                  const QString &snapshot)
{
    // The texts are captured by value, because the script calls this after confirmLogin has
    // returned.
    script.then([typedUser, snapshot](ui::Window *window) {
        const core::Ref<panelore::ConnectController> login =
            panelore::ConnectController::controller();
        // The test is for null, the default, which keeps the user shown. Command-A selects the old
        // name first, so typing replaces it.
        if (!typedUser.isNull()) {
            window->makeFirstResponder(login->userNameComboBox());
            ui::testing::typeKey(window, Qt::Key_A, ui::CommandKeyMask);
            ui::testing::typeText(window, typedUser);
        }
        if (!snapshot.isEmpty())
            ui::testing::snapshot(window, snapshot);
        ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
    });
}

void cancelLogin(ui::testing::ModalScript &script)
{
    script.then([](ui::Window *window) {
        ui::testing::typeKey(window, Qt::Key_Escape, 0, QStringLiteral("\x1b"));
    });
}

TestSession::TestSession() = default;

TestSession::~TestSession()
{
    // A window that is still held elsewhere must not keep naming a destroyed session as its
    // delegate.
    if (_mainWin && _mainWin->delegate() == this)
        _mainWin->setDelegate(nullptr);
}

// One path for all sessions of the process; it stays from test to test until it is assigned again.
QString &TestSession::modelPath()
{
    static QString path;
    return path;
}

// When the stored schema differs from the file, only a system session goes on, by writing the
// model; any other session fails to open.
bool TestSession::readModel()
{
    if (!readFromFile(modelPath()))
        return false;
    if (_metaController->requiresModificationsAllowDestruction(_obmodel->propertyList(), false)) {
        if (!isSystemSession())
            return false;
        writeModel();
    }
    return true;
}

void TestSession::showMainWin()
{
    // The window is made on the first call only; later calls just bring it to the front.
    if (!_mainWin) {
        _mainWin = core::make<ui::Window>(core::Rect(120, 420, 320, 180), ui::StandardWindowMask);
        _mainWin->setTitle(core::format(QStringLiteral("%@ on %@"), _username, _database));
        _mainWin->setDelegate(this);
    }
    _mainWin->makeKeyAndOrderFront(nullptr);
}

// The registered name must equal TestSessionClass, by which Live has the monitor create its
// sessions.
CORE_DEFINE_CLASS(TestSession, panelore::FBConnectionController, "PaneloreTestSession") {}

} // namespace panelorelive
