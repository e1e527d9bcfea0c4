/*
 * Opens one database session from a connection dictionary and, for a database given by name,
 * drives the launcher on its host that starts, watches and deletes it. Opening first copies the
 * entries into the channel, then has the launcher start the database and polls until it runs, and
 * only then connects and creates the session. A channel opened by port alone skips the launcher,
 * so it can neither start nor delete a database. Failures while connecting travel as exceptions up
 * to connect(), which turns them into a message and false. The open connection is shared state
 * that a failed session, a failed reconnect or a stop resets to null.
 */
#include "FBDatabaseChannel.h"

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBDatabaseStatus.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/client/FBPasswordDigest.h>

#include <QLocale>
#include <QSysInfo>

#include <chrono>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBDatabaseChannel, core::Object, "FBDatabaseChannel") {}

namespace {

// Checks are one pause of a second apart, with none after the last: 10 checks wait about 9 seconds
// in all, 5 checks about 4, plus the time the launcher takes to answer.
constexpr int StartChecks = 10;
constexpr int StopChecks = 5;

// An entry of the connection dictionary as text; a null text when it is missing.
QString entry(const core::Ref<core::Dictionary> &dictionary, const char *key)
{
    const core::Id value = dictionary ? dictionary->objectForKey(key) : core::Id();
    // A stored Null counts as a missing key, so callers can test for absence with isNull().
    if (!value || core::cast<core::Null>(value))
        return {};
    return core::textOf(value);
}

// Blocks the calling thread, so starting or stopping from a thread with an event loop holds that
// loop up.
void pause()
{
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The login name of the user running the process.
QString processUserName()
{
    // The entry belongs to the C library and may be overwritten by the next lookup; the text is
    // copied out at once.
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

// Every channel has a connection of its own; told once, before the first connection.
void unshareConnections()
{
    // The initialiser of a local static runs once, even when several threads create their first
    // channel together.
    static const bool told = [] {
        dbclient::FBDatabaseConnection::setShareDatabaseConnections(false);
        return true;
    }();
    (void)told;
}

} // namespace

FBDatabaseChannel::FBDatabaseChannel()
{
    unshareConnections();
}

FBDatabaseChannel::~FBDatabaseChannel()
{
    if (_fbdc)
        _fbdc->close();
}

core::Ref<FBDatabaseChannel>
FBDatabaseChannel::initWithConnectionDictionary(const core::Ref<core::Dictionary> &dictionary)
{
    // The null password selects the launcher calls that take no password.
    return initWithConnectionDictionaryFbexecPassword(dictionary, QString());
}

core::Ref<FBDatabaseChannel> FBDatabaseChannel::initWithConnectionDictionaryFbexecPassword(
    const core::Ref<core::Dictionary> &dictionary, const QString &fbexecPassword)
{
    auto channel = core::make<FBDatabaseChannel>();
    FBDatabaseChannel &c = *channel;
    c._database = entry(dictionary, "databaseName");
    c._port = entry(dictionary, "port");
    c._host = entry(dictionary, "hostName");
    // Upper case matters later: both digests are computed with this name, and isSystemConnection()
    // compares it with "_SYSTEM", so "_system" matches too.
    c._username = entry(dictionary, "userName").toUpper();
    c._password = entry(dictionary, "password");
    c._databasePassword = entry(dictionary, "databasePassword");
    c._sessionName = entry(dictionary, "sessionName");
    if (c._database.isNull() && c._port.isNull())
        return {};
    if (c._host.isEmpty())
        c._host = QStringLiteral("localhost");
    // A missing host became "localhost" just above, so both cases end up as the machine's own host
    // name, for the launcher and the connection alike.
    if (c._host == QLatin1String("localhost"))
        c._host = QSysInfo::machineHostName();
    // The name wins over the port: when both are given, the launcher is used and the port is
    // ignored.
    if (!c._database.isEmpty()) {
        c._exec = dbclient::FBExecHandler::handlerForHost(c._host);
        if (!c._exec) {
            core::Log::error(QStringLiteral("No FBExec on host %1").arg(c._host));
            return {};
        }
        // Must come before the start, which picks its launcher call by whether this password is
        // null.
        c.setFBExecPassword(fbexecPassword);
        if (!c.startDatabaseAndWait()) {
            core::Log::error(QStringLiteral("startDatabaseAndWait NO"));
            return {};
        }
    }
    if (!c.connect())
        return {};
    return channel;
}

bool FBDatabaseChannel::connect()
{
    // Only platform exceptions become false; any other exception passes through to the caller.
    try {
        createSession();
    } catch (const core::Exception &e) {
        FBErrorManager::outputMessage(e.description());
        return false;
    }
    return true;
}

void FBDatabaseChannel::createSession()
{
    using dbclient::FBDatabaseConnection;
    using dbclient::FBPasswordDigest;
    const QString digest = _databasePassword.isEmpty()
                               ? QString()
                               : FBPasswordDigest::digestPassword(_databasePassword, _username);
    core::Ref<FBDatabaseConnection> connection;
    if (!_database.isNull()) {
        connection =
            FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(_database, _host, digest);
    } else if (!_port.isNull()) {
        // toInt() gives 0 for text that is not a number; surrounding blanks are trimmed first, so
        // " 4000 " gives 4000.
        connection = FBDatabaseConnection::connectToDatabaseUsingPortOnHostPassword(
            QLocale::c().toInt(_port.trimmed()), _host, digest);
    }
    if (!connection)
        core::Exception::raise(QStringLiteral("FBConnectFailed"),
                               FBDatabaseConnection::errorMessage());
    _fbdc = connection;
    const QString sessionName =
        _sessionName.isEmpty() ? FBErrorManager::applicationName() : _sessionName;
    // Without a password the session gets an empty text, not a null one.
    const QString password = _password.isEmpty()
                                 ? QString(QLatin1String(""))
                                 : FBPasswordDigest::digestPassword(_password, _username);
    auto meta = connection->createSessionSessionUserPasswordSystemUser(sessionName, _username,
                                                                       password, processUserName());
    if (meta->errorsFound()) {
        // The messages are read from the connection before it is closed and dropped.
        const QString messages = connection->errorMetaData()->allErrorMessages();
        connection->close();
        _fbdc = nullptr;
        core::Exception::raise(QStringLiteral("FBCreateSessionFailed"), messages);
    }
}

// Checks the link on each call and tries one reconnect if it is down. After a failed reconnect the
// channel holds no connection, so later calls return nil without trying again until connect()
// succeeds.
core::Ref<dbclient::FBDatabaseConnection> FBDatabaseChannel::databaseConnection()
{
    if (_fbdc && !_fbdc->connected()) {
        core::Log::warning(
            QStringLiteral("-- Database connection is down, we try to reconnect..."));
        if (!_fbdc->reconnect()) {
            core::Log::error(
                QStringLiteral("-- Database connection is still down, reconnect failed!"));
            _fbdc = nullptr;
        }
    }
    return _fbdc;
}

bool FBDatabaseChannel::isSystemConnection() const
{
    return _username == QLatin1String("_SYSTEM");
}

core::Ref<dbclient::FBErrorMetaData> FBDatabaseChannel::errorMetaData() const
{
    return _errorMetaData;
}

// ---- the launcher

void FBDatabaseChannel::setFBExecPassword(const QString &password)
{
    _fbexecpassword = password;
}

int FBDatabaseChannel::launcherStatus()
{
    // A channel opened by port has no launcher: its database counts as stopped.
    return _exec ? _exec->statusForDatabaseNamed(_database) : int(dbclient::FBStopped);
}

bool FBDatabaseChannel::startDatabase()
{
    if (!_exec)
        return false;
    // Null means no password; an empty but non-null text is still passed to the launcher.
    const bool withPassword = !_fbexecpassword.isNull();
    const int status = _exec->statusForDatabaseNamed(_database);
    if (status == dbclient::FBUnknownStatus) {
        // The launcher does not know the database: the server creates it.
        const QString create = QStringLiteral("-create");
        return withPassword ? _exec->startDatabaseNamedWithOptionsFbexecPassword(_database, create,
                                                                                 _fbexecpassword)
                            : _exec->startDatabaseNamedWithOptions(_database, create);
    }
    if (status == dbclient::FBStopped)
        return withPassword ? _exec->startDatabaseNamedFbexecPassword(_database, _fbexecpassword)
                            : _exec->startDatabaseNamed(_database);
    // Any other status sends no request. True therefore does not mean the database is running yet;
    // startDatabaseAndWait() checks that.
    return true;
}

bool FBDatabaseChannel::startDatabaseAndWait()
{
    if (!_exec || !startDatabase())
        return false;
    for (int check = 1; check <= StartChecks; ++check) {
        if (launcherStatus() == dbclient::FBRunning)
            return true;
        if (check < StartChecks)
            pause();
    }
    return false;
}

bool FBDatabaseChannel::stopDatabase()
{
    if (!_fbdc)
        return false;
    auto meta = _fbdc->stopDatabase();
    if (meta->errorsFound() != 0) {
        FBErrorManager::outputMessage(_fbdc->errorMetaData()->allErrorMessages());
        return false;
    }
    for (int check = 1; check <= StopChecks; ++check) {
        // By port there is no launcher and the status reads as stopped, so the first check closes
        // the connection at once.
        if (launcherStatus() == dbclient::FBStopped) {
            _fbdc->close();
            _fbdc = nullptr;
            return true;
        }
        if (check < StopChecks)
            pause();
    }
    // The server accepted the stop but the launcher did not report it in time; the connection is
    // kept.
    return false;
}

bool FBDatabaseChannel::removeDatabaseFile()
{
    // Deletes only what the launcher reports as stopped; a running or unknown database gives
    // false.
    if (!_exec || _exec->statusForDatabaseNamed(_database) != dbclient::FBStopped)
        return false;
    return _fbexecpassword.isNull()
               ? _exec->deleteDatabaseNamed(_database)
               : _exec->deleteDatabaseNamedFbexecPassword(_database, _fbexecpassword);
}

void FBDatabaseChannel::logString(const QString &text)
{
    core::Log::info(text);
}

QString FBFullUserNameForUserName(const QString &userName)
{
    // An unknown user gives a null text. For a known one, a comment field of "Full Name,Room 4"
    // yields "Full Name".
    const passwd *pw = ::getpwnam(userName.toLocal8Bit().constData());
    if (!pw)
        return {};
    // The first field of the comment is the full name.
    return QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "").section(QLatin1Char(','), 0, 0);
}

} // namespace keelstone
