#pragma once

// Owners of libpq's handles and the one way this library opens a server connection.
#include <libpq-fe.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace dbclient::detail {

struct PgResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
struct PgConnectionDeleter
{
    void operator()(PGconn *c) const { PQfinish(c); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;
using PgConnection = std::unique_ptr<PGconn, PgConnectionDeleter>;

// A connection to one server database. A host that is a folder reaches the server's
// local socket; any other host is reached over TLS only, and the login is bound to that
// TLS connection (SCRAM channel binding), so a man in the middle cannot take the session
// over even with a certificate nobody checks. An empty password is not sent (the
// bootstrap user logs in by its account). The answer is never null; test connected().
PgConnection connectToServer(const QString &host, int port, const QString &database,
                             const QString &user, const QString &password,
                             const QString &applicationName = {});

[[nodiscard]] inline bool connected(const PgConnection &c)
{
    return c && PQstatus(c.get()) == CONNECTION_OK;
}
[[nodiscard]] QString connectionError(const PgConnection &c);

// A statement with text parameters: its rows, or the server's words.
class Query
{
public:
    Query(PGconn *conn, const char *sql, const std::vector<QByteArray> &params = {});
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    [[nodiscard]] bool ok() const { return _error.isNull(); }
    [[nodiscard]] const QString &error() const { return _error; }
    [[nodiscard]] int rows() const { return PQntuples(_res.get()); }
    [[nodiscard]] bool isNull(int row, int col) const { return PQgetisnull(_res.get(), row, col); }
    [[nodiscard]] QString text(int row, int col) const
    {
        return QString::fromUtf8(PQgetvalue(_res.get(), row, col));
    }
    [[nodiscard]] long long number(int row, int col) const
    {
        return QByteArray(PQgetvalue(_res.get(), row, col)).toLongLong();
    }

private:
    PgResult _res;
    QString _error;
};

} // namespace dbclient::detail
