/*
 * Creates, upgrades and queries one database server over its local socket, logging in as the
 * bootstrap user anew for each call. ServerKit supplies the names, the statements and the version
 * number; this code decides which of them to run and in what order. Installing and upgrading both
 * hand their statements to runInTransaction(), so a step that fails leaves no half-made kit.
 * Failures return as text.
 */
#include "ServerBootstrap.h"

#include <platform/dbclient/client/FBPasswordDigest.h>
#include <platform/dbclient/client/PgHandles_p.h>
#include "ServerKit.h"

#include <platform/core/runtime/Log.h>

namespace dbclient {

using detail::PgConnection;
using detail::Query;

namespace {

// Statements in one transaction: all of them, or none.
core::Result<void> runInTransaction(PGconn *conn, const QStringList &statements)
{
    QString error;
    // Sets the shared error text only on failure, so a ROLLBACK that succeeds keeps the message of
    // the statement that failed.
    auto exec = [&](const QString &sql) {
        detail::PgResult res(PQexec(conn, sql.toUtf8().constData()));
        const auto st = PQresultStatus(res.get());
        // A kit statement may be a SELECT that returns rows; it counts as success and its rows are
        // dropped.
        const bool good = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!good)
            error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return good;
    };
    bool good = exec(QStringLiteral("BEGIN"));
    for (const QString &s : statements) {
        // After a failure PostgreSQL refuses the rest of the transaction, and those refusals would
        // overwrite the first, telling message.
        if (!good)
            break;
        good = exec(s);
    }
    // COMMIT in a failed transaction rolls back without reporting an error, so it is sent only
    // when everything passed. It can still fail itself, which clears `good` too.
    if (good)
        good = exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("ROLLBACK"));
    if (!good)
        return core::fail(error);
    return {};
}

} // namespace

bool ServerBootstrap::answers() const
{
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 "
                                               "connect_timeout=2")
                                    .arg(_socketFolder)
                                    .arg(_port)
                                    .arg(ServerKit::bootstrapUser())
                                    .toUtf8();
    // PQping needs no valid login. A server that is still starting up or shutting down rejects
    // connections and counts as not answering.
    return PQping(conninfo.constData()) == PQPING_OK;
}

core::Result<void> ServerBootstrap::install(bool rlpriv, int version) const
{
    {
        PgConnection boot = detail::connectToServer(
            _socketFolder, _port, QStringLiteral("postgres"), ServerKit::bootstrapUser(), {});
        if (!detail::connected(boot))
            return core::fail(QStringLiteral("Cannot reach the new server: %1")
                                  .arg(detail::connectionError(boot)));
        // CREATE DATABASE cannot run inside a transaction, so it stands apart from the kit and is
        // not undone if the kit fails. Only template0 accepts an encoding and locale that differ
        // from the template's. The name must equal ServerKit::databaseName(), which the next
        // connection uses.
        Query made(boot.get(), "CREATE DATABASE fbdata TEMPLATE template0 ENCODING 'UTF8' "
                               "LOCALE 'C.UTF-8'");
        if (!made.ok())
            return core::fail(
                QStringLiteral("Cannot create the server database: %1").arg(made.error()));
    }
    PgConnection conn = detail::connectToServer(_socketFolder, _port, ServerKit::databaseName(),
                                                ServerKit::bootstrapUser(), {});
    if (!detail::connected(conn))
        return core::fail(detail::connectionError(conn));
    // The verifier is made here: no password or digest reaches the server.
    const QByteArray token = FBPasswordDigest::emptyToken(QStringLiteral("_SYSTEM")).toUtf8();
    // Naming the algorithm spares libpq from asking the server for its setting. The result belongs
    // to the caller and is null on failure.
    char *verifier =
        PQencryptPasswordConn(conn.get(), token.constData(), "_SYSTEM", "scram-sha-256");
    if (!verifier)
        return core::fail(QStringLiteral("Cannot make a password verifier"));
    const QStringList kit = ServerKit::statements(rlpriv, QString::fromLatin1(verifier), version);
    // The statements hold their own copy by now, so libpq's buffer can go before they run.
    PQfreemem(verifier);
    auto run = runInTransaction(conn.get(), kit);
    if (!run)
        return core::fail(QStringLiteral("Cannot install the server kit: %1").arg(run.error()));
    return {};
}

core::Result<void> ServerBootstrap::upgrade(const QString &name) const
{
    PgConnection conn = detail::connectToServer(_socketFolder, _port, ServerKit::databaseName(),
                                                ServerKit::bootstrapUser(), {});
    if (!detail::connected(conn))
        return core::fail(
            QStringLiteral("Cannot reach the server: %1").arg(detail::connectionError(conn)));
    Query q(conn.get(), ServerKit::versionQuery().toUtf8().constData());
    const bool read = q.ok() && q.rows() == 1;
    // Zero stands for unreadable: a failed query or a missing row ends in the refusal below.
    const int version = read ? int(q.number(0, 0)) : 0;
    if (!read || version < 1)
        return core::fail(QStringLiteral("The server kit of %1 cannot be read").arg(name));
    if (version > ServerKit::Version)
        return core::fail(QStringLiteral("The database %1 was made by a newer version "
                                         "(server kit %2; this launcher has %3)")
                              .arg(name)
                              .arg(version)
                              .arg(ServerKit::Version));
    // With Version 5, a database at 5 returns here untouched, while one at 3 runs the steps for 4
    // and 5.
    if (version == ServerKit::Version)
        return {};
    auto run = runInTransaction(conn.get(), ServerKit::upgradeStatements(version));
    if (!run)
        return core::fail(
            QStringLiteral("Cannot upgrade the server kit of %1: %2").arg(name, run.error()));
    core::Log::info(QStringLiteral("Database %1: server kit %2 upgraded to %3")
                        .arg(name)
                        .arg(version)
                        .arg(ServerKit::Version));
    return {};
}

core::Result<void> ServerBootstrap::checkStopProof(quint32 key1, quint32 key2) const
{
    // In pg_locks, objsubid 2 marks a lock taken with two 32-bit keys, classid holding the first
    // and objid the second. Both show as unsigned, so a session that locked -1 matches 4294967295
    // here. A lock still waited for, or held in another database, does not count.
    PgConnection conn = detail::connectToServer(_socketFolder, _port, ServerKit::databaseName(),
                                                ServerKit::bootstrapUser(), {});
    if (!detail::connected(conn))
        return core::fail(
            QStringLiteral("Cannot reach the server: %1").arg(detail::connectionError(conn)));
    // The login of a session (usename) is what its password proved; a role it set
    // afterwards does not change it.
    Query q(
        conn.get(),
        "SELECT count(*) FROM pg_catalog.pg_locks l "
        "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
        "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
        "AND l.classid = $1::oid AND l.objid = $2::oid "
        "AND a.usename = '_SYSTEM' AND a.datname = $3",
        {QByteArray::number(key1), QByteArray::number(key2), ServerKit::databaseName().toUtf8()});
    // A query that fails is reported with its own error, apart from a refused proof.
    if (!q.ok())
        return core::fail(q.error());
    if (q.number(0, 0) < 1)
        return core::fail(QStringLiteral("The credentials of the system user were refused"));
    return {};
}

} // namespace dbclient
