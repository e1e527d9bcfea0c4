#pragma once

#include <platform/dbclient/DBClientExport.h>

#include "FBDatabaseStatus.h"

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

namespace dbclient {

// The client of one host's launcher: status, start, create, stop, delete and location of
// the host's databases, and the launcher's status broadcasts, posted as the notification
// named FBExecBroadcastNotification() with the broadcast text as object. One handler per
// host, kept for the process; the local launcher is started when it does not answer.
class DBCLIENT_EXPORT FBExecHandler final : public core::Object
{
    CORE_OBJECT(FBExecHandler)
public:
    FBExecHandler();
    ~FBExecHandler() override;

    // The handler of the host's launcher, or nil (then errorMessage() tells why).
    // "", "localhost", "127.0.0.1", "::1" and this machine's names are the local launcher,
    // reached by its local socket; "host:port" reaches a launcher by TCP on that port.
    static core::Ref<FBExecHandler> handlerForHost(const QString &host);
    static QString errorMessage();
    static QString compactDatabaseName(const QString &name);
    static QString FBExecBroadcastNotification();
    // Sent in HELLO; broadcasts are ignored unless told otherwise (tools never listen).
    static void setClientType(int type);
    static void setIgnoreBroadcasts(bool ignore);
    // Whether the name stands for this machine.
    static bool isLocalHostName(const QString &host);
    // Forgets every handler (tests that start launchers of their own).
    static void resetHandlers();

    int statusForDatabaseNamed(const QString &name);
    bool startDatabaseNamed(const QString &name);
    bool startDatabaseNamedWithOptions(const QString &name, const QString &options);
    bool startDatabaseNamedFbexecPassword(const QString &name, const QString &password);
    bool startDatabaseNamedWithOptionsFbexecPassword(const QString &name, const QString &options,
                                                     const QString &password);
    bool deleteDatabaseNamed(const QString &name);
    bool deleteDatabaseNamedFbexecPassword(const QString &name, const QString &password);
    // Database names as keys, their status as values.
    core::Ref<core::Dictionary> availableDatabases();

    // Where a database's server listens: a socket folder or a host name, and a port.
    struct Location
    {
        QString host;
        int port = 0;
        QString database;
    };
    core::Result<Location> locateDatabase(const QString &name,
                                          const QString &databasePasswordDigest);
    // Stops a database for a caller who can log in as "_SYSTEM" with `digest` (a digest,
    // or "" for none): a session opened with it holds a lock that the launcher named, and
    // the launcher checks that lock. Neither the password nor the digest reaches the
    // launcher. The database named, or the one at `where`, or the one on `port`.
    core::Result<void> stopDatabase(const QString &name, const QString &user,
                                    const QString &digest);
    core::Result<void> stopDatabaseAt(const QString &name, const Location &where,
                                      const QString &user, const QString &digest);
    core::Result<void> stopDatabaseOnPort(int port, const QString &user, const QString &digest);
    // Sets the launcher password (local clients only).
    core::Result<void> setLauncherPassword(const QString &password);
    // Waits (broadcasts, no polling) until the database's status is one of `statuses`;
    // answers that status, or an error when timeoutMs passed first.
    core::Result<int> waitForStatus(const QString &name, std::initializer_list<int> statuses,
                                    int timeoutMs);

    // The host name the handler was made for; broadcasts carry it in their host field.
    [[nodiscard]] const QString &hostName() const { return _host; }
    [[nodiscard]] bool isLocal() const { return _local; }

    // One request: the reply fields after "OK", or the error text. Blocks up to the
    // request timeout; broadcasts arriving meanwhile are delivered afterwards.
    core::Result<QStringList> request(const QString &verb, const QStringList &args);

    // Posts a broadcast text as the broadcast notification.
    static void postBroadcast(const QString &text);

private:
    class Impl;
    std::unique_ptr<Impl> d;
    QString _host;
    bool _local = false;
    friend class Impl;
};

} // namespace dbclient
