#pragma once

// One database with row privileges for the program, the users ALICE, BOB and CAROL made
// as the administration makes them (default schema "_SYSTEM"), a group G holding BOB,
// and raw server connections for what a user could send without this client.
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/client/FBNull.h>
#include <platform/dbclient/client/FBPasswordDigest.h>
#include <platform/dbclient/testing/LiveDatabase.h>

#include <libpq-fe.h>

#include <string>

namespace securitytest {

// A fetched value as text; NULL as "".
inline QString textAt(const core::Ref<core::Array> &rows, qsizetype row, qsizetype column)
{
    const core::Id v = livetest::cell(rows, row, column);
    return dbclient::FBNull::isNull(v.get()) ? QString() : core::textOf(v);
}

inline std::string errorsOf(dbclient::FBDatabaseConnection &c)
{
    return c.errorMetaData()->allErrorMessages().toStdString();
}

#define EXEC_OK(conn, sql)                                                                         \
    do {                                                                                           \
        const QString text_ = (sql);                                                               \
        auto m_ = (conn)->executeDirectSQL(text_);                                                 \
        ASSERT_EQ(m_->errorsFound(), 0) << text_.toStdString() << "\n"                             \
                                        << securitytest::errorsOf(*(conn));                        \
    } while (0)

// A statement the server (or the client) refuses, with the words of the refusal; the
// transaction is rolled back as the channel does.
#define EXEC_REFUSED(conn, sql, words)                                                             \
    do {                                                                                           \
        const QString text_ = (sql);                                                               \
        auto m_ = (conn)->executeDirectSQL(text_);                                                 \
        EXPECT_EQ(m_->errorsFound(), 1) << text_.toStdString();                                    \
        EXPECT_TRUE((conn)->errorMetaData()->allErrorMessages().contains(QStringLiteral(words)))   \
            << text_.toStdString() << "\n"                                                         \
            << securitytest::errorsOf(*(conn));                                                    \
        (conn)->rollback();                                                                        \
    } while (0)

// Sets up the users once per test database.
inline bool usersMade()
{
    static int madeFor = 0;
    static int made = -1;
    if (madeFor != livetest::live().serial) {
        madeFor = livetest::live().serial;
        made = -1;
    }
    if (made >= 0)
        return made == 1;
    made = 0;
    auto c = livetest::connectAs();
    if (!c)
        return false;
    const QStringList setup = {
        QStringLiteral("CREATE USER \"ALICE\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"ALICE\";"),
        QStringLiteral("CREATE USER \"BOB\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"BOB\";"),
        QStringLiteral("CREATE USER \"CAROL\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"CAROL\";"),
        QStringLiteral("CREATE GROUP \"G\";"),
        QStringLiteral("ALTER GROUP \"G\" ADD USER \"BOB\";"),
        QStringLiteral("ALTER USER \"ALICE\" SET DEFAULT GROUP \"G\";"),
        QStringLiteral("COMMIT"),
    };
    for (const QString &s : setup)
        if (c->executeDirectSQL(s)->errorsFound())
            return false;
    made = 1;
    return true;
}

inline core::Ref<dbclient::FBDatabaseConnection> as(const QString &user,
                                                    const QString &digest = QString())
{
    if (!usersMade())
        return {};
    return livetest::connectAs(user, digest);
}

// A connection straight to the server, as any user could open one with a server client.
class Raw
{
public:
    explicit Raw(const QString &user, const QString &digest = QString(),
                 const QString &database = livetest::DatabaseName)
    {
        auto h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
        if (!h)
            return;
        auto loc = h->locateDatabase(database, QString());
        if (!loc)
            return;
        const QByteArray host = loc->host.toUtf8();
        const QByteArray port = QByteArray::number(loc->port);
        const QByteArray u = user.toUtf8();
        const QByteArray pw = dbclient::FBPasswordDigest::effectivePassword(digest, user).toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char *values[] = {host.constData(), port.constData(), "fbdata",
                                u.constData(),    pw.constData(),   nullptr};
        _c = PQconnectdbParams(keys, values, 0);
        PQsetNoticeProcessor(
            _c, [](void *, const char *) {}, nullptr);
    }
    ~Raw() { PQfinish(_c); }
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    [[nodiscard]] bool connected() const { return _c && PQstatus(_c) == CONNECTION_OK; }
    // The server's error for a statement, or "" when it ran.
    QString error(const char *sql)
    {
        PGresult *r = PQexec(_c, sql);
        const auto st = PQresultStatus(r);
        QString e = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK
                        ? QString()
                        : QString::fromUtf8(PQerrorMessage(_c)).trimmed();
        PQclear(r);
        return e;
    }
    // How the server refused a statement, "SQLSTATE: message", or "" when it ran.
    std::string refusal(const char *sql)
    {
        PGresult *r = PQexec(_c, sql);
        const auto st = PQresultStatus(r);
        std::string e;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            const char *message = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            e = std::string(state ? state : "") + ": " + (message ? message : "");
        }
        PQclear(r);
        return e;
    }
    // The first value of a query's answer.
    QString value(const char *sql)
    {
        PGresult *r = PQexec(_c, sql);
        QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0
                        ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                        : QString();
        PQclear(r);
        return v;
    }

private:
    PGconn *_c = nullptr;
};

} // namespace securitytest
