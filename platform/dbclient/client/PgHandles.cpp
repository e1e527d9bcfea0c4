/*
 * Opens libpq connections and runs statements on them, turning failures into text for the user.
 * connectToServer fills two parallel lists of keys and values, pins the certificate of a network
 * server and leaves the outcome in the connection itself. When it makes no attempt, the reason
 * goes into a per-thread text that connectionError reads, so ask on the same thread and before
 * connecting again. Query runs its statement in the constructor and then holds either a usable
 * result or an error.
 */
#include "PgHandles_p.h"

#include "ServerCertificates_p.h"

#include <QFile>

namespace dbclient::detail {

namespace {

// Why the last connection of this thread was not even tried.
QString &lastRefusal()
{
    thread_local QString refusal;
    return refusal;
}

} // namespace

PgConnection connectToServer(const QString &host, int port, const QString &database,
                             const QString &user, const QString &password,
                             const QString &applicationName)
{
    // The lists below hold raw pointers into these byte arrays, so the arrays must outlive the
    // connect call.
    const QByteArray kHost = host.toUtf8();
    const QByteArray kPort = QByteArray::number(port);
    const QByteArray kDb = database.toUtf8();
    const QByteArray kUser = user.toUtf8();
    const QByteArray kPw = password.toUtf8();
    const QByteArray kApp = applicationName.left(63).toUtf8();
    const bool local = host.startsWith(QLatin1Char('/'));
    // Cleared first, so a refusal from an earlier call is not reported for this one.
    lastRefusal().clear();
    std::vector<const char *> keys{"host", "port", "dbname", "user", "connect_timeout"};
    std::vector<const char *> values{kHost.constData(), kPort.constData(), kDb.constData(),
                                     kUser.constData(), "10"};
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(kPw.constData());
    }
    if (!applicationName.isEmpty()) {
        keys.push_back("application_name");
        values.push_back(kApp.constData());
    }
    // A network server must show the certificate it showed first.
    QByteArray kRoot;
    if (!local) {
        auto pinned = pinnedCertificate(host, port);
        if (!pinned) {
            lastRefusal() = pinned.error();
            return {};
        }
        // kRoot is declared outside this block because the connect call still needs its pointer.
        kRoot = QFile::encodeName(*pinned);
        keys.push_back("sslrootcert");
        values.push_back(kRoot.constData());
    }
    keys.push_back("sslmode");
    // verify-ca checks the chain against the pinned file but does not compare the host name.
    values.push_back(local ? "disable" : "verify-ca");
    if (!local) {
        keys.push_back("channel_binding");
        values.push_back("require");
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PgConnection c(PQconnectdbParams(keys.data(), values.data(), 0));
    // The server's notices (a member added twice, ...) are no errors: not printed.
    PQsetNoticeProcessor(
        c.get(), [](void *, const char *) {}, nullptr);
    return c;
}

QString connectionError(const PgConnection &c)
{
    if (!c)
        return lastRefusal().isEmpty() ? QStringLiteral("No server connection") : lastRefusal();
    const QString message = QString::fromUtf8(PQerrorMessage(c.get())).trimmed();
    if (message.contains(QLatin1String("certificate verify failed")))
        return changedCertificateMessage(QString::fromUtf8(PQhost(c.get())),
                                         QByteArray(PQport(c.get())).toInt());
    // The one rule that rejects: a database whose "_SYSTEM" has no password yet.
    if (message.contains(QLatin1String("pg_hba.conf rejects connection")))
        return QStringLiteral("This database takes no logins over the network until \"_SYSTEM\" "
                              "has a password: set a password first, on the database's own "
                              "machine");
    return message;
}

Query::Query(PGconn *conn, const char *sql, const std::vector<QByteArray> &params)
{
    // A null QByteArray still yields a pointer to "", so a parameter arrives as empty text and
    // cannot be SQL NULL.
    std::vector<const char *> values;
    for (const QByteArray &p : params)
        values.push_back(p.constData());
    _res.reset(
        PQexecParams(conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    const ExecStatusType st = PQresultStatus(_res.get());
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        // Without a primary message, as with a null result, the connection's own message tells
        // what failed.
        const char *primary = PQresultErrorField(_res.get(), PG_DIAG_MESSAGE_PRIMARY);
        _error = primary ? QString::fromUtf8(primary)
                         : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        // ok() takes a null text as success, so a failure must leave a non-null one here.
        if (_error.isNull())
            _error = QStringLiteral("The server refused the statement");
    }
}

} // namespace dbclient::detail
