/*
 * Runs a client session on one PostgreSQL server through libpq. Statement text is translated into
 * steps, and each step is sent to the server or changes the session state kept in Impl. A SELECT
 * becomes a server cursor whose rows are kept in a Fetch under a handle, cut into batches by
 * batch() and turned into objects by buildRowsFrom(). A connection object is made first, and a
 * session must be created on it before statements can run. The connection carries one statement at
 * a time, so idle() takes in rows read ahead before another is sent.
 */
#include "FBDatabaseConnection.h"

#include "FBBlobHandle.h"
#include "FBErrorMetaData.h"
#include "FBExecHandler.h"
#include "FBMetaData.h"
#include "FBNull.h"
#include "FBPasswordDigest.h"
#include <platform/dbclient/launcherprotocol/LauncherPaths.h>
#include "PgHandles_p.h"
#include "RowValues_p.h"
#include <platform/dbclient/translator/SQLTranslator.h>
#include "SchemaExtract_p.h"
#include <platform/dbclient/serverkit/ServerKit.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QVarLengthArray>

#include <libpq-fe.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <poll.h>

namespace dbclient {

CORE_DEFINE_CLASS(FBDatabaseConnection, core::Object, "FBDatabaseConnection")
{
    c.method("commit", &FBDatabaseConnection::commit);
    c.method("rollback", &FBDatabaseConnection::rollback);
    c.method("connected", &FBDatabaseConnection::connected);
    c.method("errorMetaData", &FBDatabaseConnection::errorMetaData);
}

namespace {

using detail::PgConnection;
using detail::PgResult;
using detail::ValueKind;

// State of the class rather than of one connection: connecting can fail before there is an object
// to ask, so the connect methods leave their error text here.
struct ClassState
{
    bool share = false;
    QString errorMessage;
};

ClassState &state()
{
    static ClassState s;
    return s;
}

// A held result with the value kind of each column, shared by its batches.
struct HeldResult
{
    // Owns the libpq result. The text PQgetvalue returns points into it, so it must live as long
    // as a batch refers to its rows.
    PgResult res;
    std::vector<ValueKind> kinds;
    int rows = 0;
    int columns = 0;
};

// A slice of a held result, as handed out by executeDirectSQL:preFetch:into: and fetch:handle:.
// A batch may span the end of one read from the server and the start of the next.
class FetchBatch final : public core::Object
{
public:
    // Covers the rows from `from` up to but not including `to`. Sharing the result keeps its rows
    // alive after the fetch has moved on or been cancelled.
    struct Piece
    {
        std::shared_ptr<HeldResult> result;
        int from = 0;
        int to = 0;
    };
    // Pieces are in row order. With reads of 2048 rows and batches of 1500, the second batch takes
    // rows 1500 to 2047 of the first read and 0 to 951 of the next.
    QVarLengthArray<Piece, 2> pieces;
    QString description() const override
    {
        int rows = 0;
        for (const Piece &p : pieces)
            rows += p.to - p.from;
        return QStringLiteral("<%1 rows>").arg(rows);
    }
};

// The rows of one SELECT. A SELECT reads its rows from a cursor of the server, a batch at
// a time, so that a large result is never held whole beside the values made of it; what a
// transaction's end would cut off is read first and queued.
struct Fetch
{
    // The read that batches are being cut from. Its kinds are reused for later reads of the same
    // cursor.
    std::shared_ptr<HeldResult> result;
    // Index in result of the first row not yet handed out; it equals the row count once that read
    // is used up.
    int next = 0;
    // Lets batch() tell a SELECT without rows, which answers one empty batch, from an exhausted
    // one, which answers nothing.
    bool handedOut = false;
    QByteArray cursor; // the server's cursor; empty for a result held whole
    bool open = false; // the cursor may have rows left
    // Reads waiting behind result, oldest first; batch() takes from here before it asks the server
    // again.
    std::deque<std::shared_ptr<HeldResult>> queued;
    // The server's refusal of rows read ahead, reported when the fetch reaches them.
    std::optional<std::pair<QString, QByteArray>> refused;
};

constexpr size_t MaxOpenFetches = 256;
// The rows a cursor reads from the server at once, however few a caller asks for: each
// read is a round trip, and the batches handed out are sliced from it.
constexpr int ServerBatchRows = 2048;

// Tells whether a statement can be declared as a cursor. The character after the word is checked
// so that a longer word beginning with SELECT does not match, while SELECT* does.
bool isSelect(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    return text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
           (text.size() == 6 || !text.at(6).isLetterOrNumber());
}

// Takes the message from the result's fields, or from the connection when the result has none, as
// after a lost link. Detail, hint and SQLSTATE follow on lines of their own, and a fixed sentence
// stands in if nothing is left.
QString resultMessages(const PGresult *res, PGconn *conn)
{
    QStringList lines;
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (primary)
        lines << QString::fromUtf8(primary);
    else if (conn)
        lines << QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (res) {
        if (const char *detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL))
            lines << QStringLiteral("DETAIL: ") + QString::fromUtf8(detail);
        if (const char *hint = PQresultErrorField(res, PG_DIAG_MESSAGE_HINT))
            lines << QStringLiteral("HINT: ") + QString::fromUtf8(hint);
        if (const char *state = PQresultErrorField(res, PG_DIAG_SQLSTATE))
            lines << QStringLiteral("SQLSTATE: ") + QString::fromLatin1(state);
    }
    lines.removeAll(QString());
    if (lines.isEmpty())
        lines << QStringLiteral("The server refused the statement");
    return lines.join(QLatin1Char('\n'));
}

// The session's zone is the process's default zone, so that the server's wall times are
// those of the dates the client makes.
QString processTimeZone()
{
    // A fixed-offset zone gives an empty name, which makes sessionSetup() set the offset instead.
    auto zone = core::TimeZone::defaultTimeZone();
    return zone->isFixedOffset() ? QString() : zone->name();
}

// The result serves as a libpq host: when that is a folder path, libpq connects through the Unix
// socket in it.
QString clusterSocketFolder()
{
    return LauncherPaths::serverSocketFolder(LauncherPaths::defaultSocketPath());
}

} // namespace

// Holds the session and does the work behind the public methods. Helpers such as run() and
// commit() report failure by a false or empty return with the text left in `errors`, which the
// public methods turn into an answer with one error.
class FBDatabaseConnection::Impl
{
public:
    // Empty until a session is created, and again after finish().
    PgConnection conn;
    // Where the server is.
    QString host;
    int port = 0;
    QString database = ServerKit::databaseName();
    QString launcherName; // the database's name at the launcher; empty for by-port connections
    core::Ref<FBExecHandler> exec;
    QString execHost;
    // The session.
    QString sessionName;
    QString loginUser;
    QString loginSecret; // the effective password of loginUser; never shown
    QString systemUser;
    QString roleUser;   // the emulated session user
    QString searchPath; // quoted schema name
    // True while the role or search path has been changed inside an open transaction. A rollback
    // undoes such a change on the server, so reassert() has to follow it.
    bool sessionStateDirty = false;
    // The stored transaction mode, applied at the next BEGIN.
    bool serializable = false;
    bool readOnly = false;

    QStringList errors;
    QString sqlState; // of the server's refusal that set `errors`
    std::map<int, Fetch> fetches;
    // Starts at 1 because a handle of 0 means that no rows were left for fetching.
    int nextHandle = 1;
    // The fetch whose next rows the server is sending while its caller converts the ones
    // it has (0 for none), and how many were asked for. Until they are read, the
    // connection takes no other statement: idle() reads them first.
    int aheadHandle = 0;
    // Compared with the number of rows that came: fewer means the cursor has reached its end.
    int aheadRows = 0;
    // Declared value kinds per table and column number.
    QHash<unsigned, QHash<int, ValueKind>> declared;

    ~Impl() { finish(); }

    // Closes the connection, upon which the server rolls back what is uncommitted. The handle is
    // cleared because idle() would otherwise try to read rows from a connection that is gone.
    void finish()
    {
        conn.reset();
        aheadHandle = 0;
    }

    // Replaces the earlier error instead of adding to it, so a caller with a better text must call
    // this after its clean-up statements.
    void fail(const QString &text, const char *state = nullptr)
    {
        errors = QStringList{text};
        sqlState = state ? QString::fromLatin1(state) : QString();
    }

    PgConnection open(const QString &user, const QString &secret) const
    {
        return detail::connectToServer(host, port, database, user, secret, sessionName);
    }

    // One server statement; its result, or nothing with `errors` set. Translated
    // statements go through the extended protocol, which takes exactly one statement per
    // text; only the connection's own set-up texts hold several.
    PgResult run(const QString &sql, bool several = false, const QByteArray *parameter = nullptr)
    {
        if (!conn) {
            fail(QStringLiteral("The database connection is closed"));
            return {};
        }
        const QByteArray text = sql.toUtf8();
        const char *values[] = {parameter ? parameter->constData() : nullptr};
        // libpq discards results not yet read when a new statement is executed, so without idle()
        // the rows read ahead would be lost.
        PGconn *c = idle();
        PgResult res(several ? PQexec(c, text.constData())
                             : PQexecParams(c, text.constData(), parameter ? 1 : 0, nullptr, values,
                                            nullptr, nullptr, 0));
        // A null result means libpq could not send the statement or got no answer. It counts as
        // fatal, and the text then comes from the connection.
        const ExecStatusType st = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
            return res;
        fail(resultMessages(res.get(), conn.get()),
             res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr);
        return {};
    }

    bool runOk(const QString &sql, bool several = false) { return bool(run(sql, several)); }

    // Rows read ahead are taken in first. While they are pending, libpq reports PQTRANS_ACTIVE,
    // which commit() treats as a failure.
    PGTransactionStatusType txStatus()
    {
        return conn ? PQtransactionStatus(idle()) : PQTRANS_UNKNOWN;
    }

    // The connection, free for a statement: rows read ahead are read first.
    PGconn *idle()
    {
        if (aheadHandle)
            readAheadRows();
        return conn.get();
    }

    // Asks the server for the fetch's next rows without waiting for them, so that the server
    // reads them while the caller converts the rows it has. One fetch reads ahead at a time,
    // and only one batch beyond its current one.
    void readAhead(int handle, Fetch &f, int rowCount)
    {
        // Nothing is asked for when a fetch is already reading ahead, the cursor is at its end,
        // reads are queued, a refusal is waiting, or no healthy transaction is open to hold the
        // cursor.
        if (aheadHandle || !f.open || !f.queued.empty() || f.refused || !conn ||
            PQtransactionStatus(conn.get()) != PQTRANS_INTRANS)
            return;
        // A caller asking for 100 rows causes a read of 2048, one asking for 5000 a read of 5000.
        const int wanted = std::max(rowCount, ServerBatchRows);
        const QByteArray fetch =
            "FETCH FORWARD " + QByteArray::number(wanted) + " FROM " + f.cursor;
        // Refused to send: the rows are read when they are asked for, as without reading ahead.
        if (PQsendQueryParams(conn.get(), fetch.constData(), 0, nullptr, nullptr, nullptr, nullptr,
                              0) != 1)
            return;
        aheadHandle = handle;
        aheadRows = wanted;
    }

    // Takes in what has come of the rows read ahead without waiting, so that the server need
    // not wait for room in the socket while the caller converts.
    void takeInAhead()
    {
        // PQconsumeInput moves the bytes into libpq's buffer; PQisBusy is called for its side
        // effect of parsing them into the pending result.
        if (aheadHandle && PQconsumeInput(conn.get()) == 1)
            (void)PQisBusy(conn.get());
    }

    // Waits for the rows read ahead and queues them on their fetch; a refusal waits there
    // for the fetch to reach it.
    void readAheadRows()
    {
        const int handle = std::exchange(aheadHandle, 0);
        PGconn *c = conn.get();
        PgResult rows;
        PgResult refused;
        bool failed = false;
        // Reads on until PQgetResult answers null, even after a refusal, because libpq takes no
        // new statement before that.
        while (PGresult *next = PQgetResult(c)) {
            PgResult r(next);
            if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && !failed) {
                rows = std::move(r);
            } else if (!failed) {
                failed = true;
                refused = std::move(r);
            }
        }
        // Without a fetch under this handle the rows are dropped, but reading them was still
        // needed to free the connection.
        auto it = fetches.find(handle);
        if (it == fetches.end())
            return;
        Fetch &f = it->second;
        if (failed || !rows) {
            f.open = false;
            const char *state =
                refused ? PQresultErrorField(refused.get(), PG_DIAG_SQLSTATE) : nullptr;
            // A missing SQLSTATE becomes an empty array here, which batch() turns back into no
            // state.
            f.refused.emplace(resultMessages(refused.get(), c), QByteArray(state));
            return;
        }
        // Asking for 2048 and getting 904 shows the end. Getting exactly 2048 proves nothing, so
        // one more read may come back empty.
        f.open = PQntuples(rows.get()) == aheadRows;
        f.queued.push_back(hold(std::move(rows), &f.result->kinds));
    }

    // Puts a fresh login into the state the rest relies on: date and interval formats, literal
    // backslashes in strings, a ten-second limit on lock waits, UTF-8, time zone and search path.
    // It also sets roleUser to the login.
    bool sessionSetup()
    {
        if (!runOk(QStringLiteral("SET DateStyle = ISO, YMD; SET IntervalStyle = iso_8601; "
                                  "SET standard_conforming_strings = on; SET lock_timeout = '10s'; "
                                  "SET client_encoding = UTF8"),
                   true))
            return false;
        const QString zone = processTimeZone();
        // A zone set by name lets the server follow its summer time. A fixed zone, or a name the
        // server does not know, falls back to the current offset.
        if (zone.isEmpty() ||
            !runOk(QStringLiteral("SET TIME ZONE %1").arg(SQLTranslator::quoteLiteral(zone)))) {
            // An offset of -12600 seconds gives '-03:30'. The sign is written separately because
            // hours and minutes are taken from the absolute value.
            const int offset = core::TimeZone::defaultTimeZone()->secondsFromGMT();
            if (!runOk(QStringLiteral("SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE")
                           .arg(offset < 0 ? '-' : '+')
                           .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                           .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'))))
                return false;
        }
        // The path becomes the user's default schema, or the schema named like the user when none
        // is recorded. The last argument, false, makes the settings outlast the current
        // transaction.
        PgResult r =
            run(QStringLiteral("SELECT set_config('quillary.login', %1, false), "
                               "set_config('search_path', "
                               "quote_ident(coalesce(\"_FB\".default_schema_of(current_user), "
                               "current_user::text)), false)")
                    .arg(SQLTranslator::quoteLiteral(systemUser)));
        if (!r)
            return false;
        // Column 1 is the path as set, already quoted by quote_ident, so reassert() can put it
        // into SQL unchanged.
        searchPath = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
        roleUser = loginUser;
        sessionStateDirty = false;
        return true;
    }

    // Makes the server's role and search path the emulated ones again (a rollback undoes
    // a SET ROLE made inside the transaction).
    bool reassert()
    {
        if (!conn)
            return false;
        QString sql =
            roleUser == loginUser
                ? QStringLiteral("RESET ROLE")
                : QStringLiteral("SET ROLE %1").arg(SQLTranslator::quoteIdentifier(roleUser));
        sql += QStringLiteral("; SET search_path TO %1").arg(searchPath);
        sessionStateDirty = false;
        return runOk(sql, true);
    }

    // The mode is read when a transaction begins, so changing it does not affect one already open.
    QString beginText() const
    {
        QString s = serializable ? QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE")
                                 : QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED");
        if (readOnly)
            s += QStringLiteral(" READ ONLY");
        return s;
    }

    // An aborted transaction passes as well; the server then refuses the statement itself and
    // run() reports that.
    bool ensureTransaction()
    {
        if (txStatus() == PQTRANS_IDLE)
            return runOk(beginText());
        return true;
    }

    // Ends the transaction and answers whether its work was kept. With no transaction open there
    // is nothing to do and it succeeds; an aborted one is rolled back and reported as a failure.
    bool commit()
    {
        switch (txStatus()) {
        case PQTRANS_IDLE:
            return true;
        case PQTRANS_INERROR: {
            // The server would answer COMMIT with a silent rollback.
            runOk(QStringLiteral("ROLLBACK"));
            // This comes before fail(), since an error of its own statements would otherwise
            // replace the message for the caller.
            afterRollback();
            fail(QStringLiteral(
                "The transaction was aborted by an earlier error and has been rolled back"));
            return false;
        }
        case PQTRANS_INTRANS: {
            // Must precede COMMIT, which closes the cursors; afterwards their remaining rows are
            // served from the queue.
            readOpenCursors();
            if (txStatus() != PQTRANS_INTRANS)
                return commit(); // a cursor's rows were refused: the transaction is lost
            PgResult r = run(QStringLiteral("COMMIT"));
            if (!r) {
                // A refused COMMIT, for instance on a deferred constraint, has normally ended the
                // transaction already. ROLLBACK is sent if it has not.
                if (txStatus() != PQTRANS_IDLE)
                    runOk(QStringLiteral("ROLLBACK"));
                afterRollback();
                return false;
            }
            // For an aborted transaction the server answers COMMIT without an error but with the
            // command tag ROLLBACK, so the result status alone would look like success.
            const bool rolledBack = qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0;
            if (rolledBack) {
                afterRollback();
                fail(QStringLiteral(
                    "The transaction was aborted by an earlier error and has been rolled back"));
                return false;
            }
            // A role or path set in this transaction now holds for the session, so a later
            // rollback does not undo it.
            sessionStateDirty = false;
            return true;
        }
        case PQTRANS_ACTIVE:
        case PQTRANS_UNKNOWN:
            fail(conn ? QString::fromUtf8(PQerrorMessage(conn.get())).trimmed()
                      : QStringLiteral("The database connection is closed"));
            // libpq may have no message for the state it is in; the fixed text keeps the answer
            // from being blank.
            if (errors.first().isEmpty())
                errors.first() = QStringLiteral("The database connection is down");
            return false;
        }
        return false;
    }

    // With no transaction open it succeeds, after repairing role and path if they are marked.
    // Otherwise rows still in cursors are read before ROLLBACK closes them; in an aborted
    // transaction the server would refuse such reads, so they are not tried.
    bool rollback()
    {
        const auto st = txStatus();
        if (st == PQTRANS_IDLE) {
            if (sessionStateDirty)
                return reassert();
            return true;
        }
        if (st == PQTRANS_UNKNOWN) {
            fail(QStringLiteral("The database connection is down"));
            return false;
        }
        readOpenCursors();
        if (!runOk(QStringLiteral("ROLLBACK")))
            return false;
        afterRollback();
        return true;
    }

    void afterRollback()
    {
        if (sessionStateDirty)
            reassert();
    }

    // The declared value kind of each column of a result with rows.
    std::vector<ValueKind> columnKinds(const PGresult *res)
    {
        const int n = PQnfields(res);
        std::vector<ValueKind> kinds(size_t(n), ValueKind::Text);
        for (int c = 0; c < n; ++c) {
            const unsigned type = PQftype(res, c);
            // The server's type gives the starting kind; the declaration found below may refine
            // it.
            ValueKind kind = detail::kindForServerType(type, PQfmod(res, c));
            const unsigned table = PQftable(res, c);
            const int col = PQftablecol(res, c);
            // Computed columns have no table or column number and keep the kind of their server
            // type.
            if (table != InvalidOid && col > 0) {
                auto it = declared.find(table);
                if (it == declared.end())
                    it = declared.insert(table, loadDeclared(table));
                auto dk = it->find(col);
                if (dk != it->end()) {
                    // After another session has altered the column, a cached kind would misread
                    // the text. Dropping the table's entry makes the next result load it anew.
                    if (detail::kindFitsServerType(*dk, type))
                        kind = *dk;
                    else
                        declared.remove(table); // stale after a type change elsewhere
                }
            }
            kinds[size_t(c)] = kind;
        }
        return kinds;
    }

    // Reads declared kinds from column comments. Of FB:VARCHAR|128|0 it uses the name between the
    // colon and the first bar. Columns without such a comment, or with a name that is not
    // recognised, are left out of the map.
    QHash<int, ValueKind> loadDeclared(unsigned table)
    {
        QHash<int, ValueKind> map;
        if (!conn || txStatus() == PQTRANS_INERROR)
            return map;
        detail::Query q(idle(),
                        "SELECT attnum, col_description(attrelid, attnum) FROM "
                        "pg_catalog.pg_attribute WHERE attrelid = $1::oid AND attnum > 0 AND NOT "
                        "attisdropped",
                        {QByteArray::number(table)});
        for (int i = 0; q.ok() && i < q.rows(); ++i) {
            if (q.isNull(i, 1))
                continue;
            const QString comment = q.text(i, 1);
            if (!comment.startsWith(QLatin1String("FB:")))
                continue;
            ValueKind k;
            if (detail::kindForDeclaredType(comment.mid(3).section(QLatin1Char('|'), 0, 0), &k))
                map.insert(int(q.number(i, 0)), k);
        }
        return map;
    }

    // The declared columns of a table or view, for `*` in a select list.
    std::optional<QStringList> columnsOf(const QString &relation)
    {
        // No value is answered when the columns cannot be known: no connection, an aborted
        // transaction, or a relation that to_regclass does not find.
        if (!conn || txStatus() == PQTRANS_INERROR)
            return std::nullopt;
        detail::Query q(idle(),
                        "SELECT attname FROM pg_catalog.pg_attribute WHERE attrelid = "
                        "to_regclass($1) AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
                        {relation.toUtf8()});
        if (!q.ok() || q.rows() == 0)
            return std::nullopt;
        QStringList names;
        for (int i = 0; i < q.rows(); ++i)
            if (!ServerKit::isHiddenColumn(q.text(i, 0)))
                names << q.text(i, 0);
        return names;
    }

    // Wraps a result with its column kinds. Later reads of a cursor pass the kinds of the first
    // one, which spares the catalog lookup and keeps a column's kind the same from batch to batch.
    std::shared_ptr<HeldResult> hold(PgResult res, const std::vector<ValueKind> *kinds = nullptr)
    {
        auto held = std::make_shared<HeldResult>();
        held->rows = PQntuples(res.get());
        held->columns = PQnfields(res.get());
        held->kinds = kinds ? *kinds : columnKinds(res.get());
        held->res = std::move(res);
        return held;
    }

    // Stores a fetch under a new handle. At the limit the lowest handle, which is the oldest, is
    // closed and dropped; batch() then answers nothing for it.
    int keepFetch(Fetch fetch)
    {
        while (fetches.size() >= MaxOpenFetches) {
            closeCursor(fetches.begin()->second);
            fetches.erase(fetches.begin());
        }
        const int handle = nextHandle++;
        fetches[handle] = std::move(fetch);
        return handle;
    }

    // The transaction's BEGIN when none is open, DECLARE and the first FETCH in one round
    // trip: a SELECT of one row costs what it did before cursors. All go through the extended
    // protocol, one statement each.
    PgResult declareCursor(const QString &select, const QByteArray &cursor, int count)
    {
        if (!conn) {
            fail(QStringLiteral("The database connection is closed"));
            return {};
        }
        const QByteArray declare = "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + select.toUtf8();
        const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(count) + " FROM " + cursor;
        PGconn *c = idle();
        const bool begin = PQtransactionStatus(c) == PQTRANS_IDLE;
        // Without pipeline mode the same statements go one by one, each with its own round trip.
        if (PQenterPipelineMode(c) != 1) {
            if (!ensureTransaction() || !runOk(QString::fromUtf8(declare)))
                return {};
            return run(QString::fromUtf8(fetch));
        }
        auto send = [c](const QByteArray &statement) {
            return PQsendQueryParams(c, statement.constData(), 0, nullptr, nullptr, nullptr,
                                     nullptr, 0) == 1;
        };
        // The sync ends the group: after a refusal the server skips everything up to it, so a
        // refused DECLARE means FETCH is not run.
        const bool sent = (!begin || send(beginText().toUtf8())) && send(declare) && send(fetch) &&
                          PQpipelineSync(c) == 1;
        PgResult refused;
        PgResult rows;
        // Every result up to the sync's, whatever happened before it.
        while (sent) {
            PgResult r(PQgetResult(c));
            // In pipeline mode a null marks the end of one statement's results, so the loop goes
            // on. After a lost connection the sync would not come, so that case must leave the
            // loop.
            if (!r) {
                if (PQstatus(c) != CONNECTION_OK)
                    break;
                continue;
            }
            // Statements skipped after a refusal come back as PGRES_PIPELINE_ABORTED. They are
            // passed over, so the error kept is the one that caused the others.
            const ExecStatusType st = PQresultStatus(r.get());
            if (st == PGRES_PIPELINE_SYNC)
                break;
            if (st == PGRES_TUPLES_OK)
                rows = std::move(r);
            else if (st != PGRES_COMMAND_OK && st != PGRES_PIPELINE_ABORTED && !refused)
                refused = std::move(r);
        }
        PQexitPipelineMode(c);
        if (!sent || refused || !rows) {
            fail(resultMessages(refused.get(), c),
                 refused ? PQresultErrorField(refused.get(), PG_DIAG_SQLSTATE) : nullptr);
            return {};
        }
        return rows;
    }

    // The next rows of the fetch's cursor into its current result; false when none came.
    bool fetchMore(Fetch &f, int rowCount)
    {
        const int wanted = std::max(rowCount, ServerBatchRows);
        PgResult r = run(QStringLiteral("FETCH FORWARD %1 FROM %2")
                             .arg(wanted)
                             .arg(QString::fromLatin1(f.cursor)));
        if (!r) {
            // A refused FETCH has aborted the transaction and its cursors with it, so no further
            // read is tried.
            f.open = false;
            return false;
        }
        // No rows are lost by replacing the result: batch() comes here once the current read is
        // used up and the queue is empty, and batches already handed out share the old one.
        f.result = hold(std::move(r), &f.result->kinds);
        f.next = 0;
        f.open = f.result->rows == wanted;
        return true;
    }

    // A transaction's end closes its cursors: what they still hold is read first.
    void readOpenCursors()
    {
        // Asking for the status also queues rows read ahead, so FETCH ALL adds what follows them
        // and the row order holds.
        const bool live = txStatus() == PQTRANS_INTRANS;
        for (auto &[handle, f] : fetches) {
            if (!f.open)
                continue;
            f.open = false;
            if (!live)
                continue;
            PgResult rest =
                run(QStringLiteral("FETCH ALL FROM %1").arg(QString::fromLatin1(f.cursor)));
            if (!rest)
                return;
            f.queued.push_back(hold(std::move(rest), &f.result->kinds));
        }
    }

    // CLOSE is sent just inside a healthy transaction: the end of a transaction has closed the
    // cursor already, and an aborted one would refuse the statement.
    void closeCursor(Fetch &f)
    {
        if (f.open && txStatus() == PQTRANS_INTRANS)
            runOk(QStringLiteral("CLOSE %1").arg(QString::fromLatin1(f.cursor)));
        f.open = false;
    }

    // Cuts up to rowCount rows, and at least one if there is any, from the current read, then the
    // queue, then the server. An unknown handle or a fetch with nothing left answers null; a short
    // batch means that the rows ran out or a read was refused.
    core::Id batch(int handle, int rowCount)
    {
        auto it = fetches.find(handle);
        if (it == fetches.end())
            return {};
        Fetch &f = it->second;
        auto b = core::Ref<FetchBatch>(new FetchBatch());
        int wanted = std::max(rowCount, 1);
        while (wanted > 0) {
            if (f.next >= f.result->rows) {
                // This fetch's own next rows are on their way, so they are awaited instead of
                // asked for again.
                if (f.queued.empty() && aheadHandle == handle)
                    readAheadRows();
                if (!f.queued.empty()) {
                    f.result = std::move(f.queued.front());
                    f.queued.pop_front();
                    f.next = 0;
                    continue;
                }
                // Rows read before the refusal have been handed out by now. It is cleared once
                // reported, so later calls simply find the end.
                if (f.refused) {
                    fail(f.refused->first,
                         f.refused->second.isEmpty() ? nullptr : f.refused->second.constData());
                    f.refused.reset();
                    break;
                }
                if (!f.open || !fetchMore(f, rowCount))
                    break;
                continue;
            }
            const int to = std::min(f.result->rows, f.next + wanted);
            // With 2048 rows held, next at 2000 and 100 wanted, this piece covers 2000 to 2048 and
            // the remaining 52 rows come from the next read.
            b->pieces.push_back({f.result, f.next, to});
            wanted -= to - f.next;
            f.next = to;
        }
        // A SELECT without rows answers one empty batch.
        if (b->pieces.isEmpty() && f.handedOut)
            return {};
        f.handedOut = true;
        // Sent now so that the server works while the caller turns this batch into objects.
        readAhead(handle, f, rowCount);
        return b;
    }

    // Changes the emulated user. "_SYSTEM" given with a password needs a login of its own, so a
    // second connection replaces the first; otherwise SET ROLE switches the user on the connection
    // in place.
    bool sessionAuthorization(const SQLStep &step)
    {
        const QString user = step.user;
        if (step.hasPassword && user == QLatin1String("_SYSTEM")) {
            const QString secret = FBPasswordDigest::effectivePassword(
                step.password.isEmpty() ? QString()
                                        : FBPasswordDigest::digestPassword(step.password, user),
                user);
            // Already logged in as "_SYSTEM", so comparing secrets is enough, and the code below
            // resets the role.
            if (loginUser == user) {
                if (secret != loginSecret) {
                    fail(QStringLiteral("Session authorization refused for user \"_SYSTEM\""));
                    return false;
                }
            } else {
                // An open transaction belongs to the old connection and would be lost with it.
                if (txStatus() != PQTRANS_IDLE) {
                    fail(QStringLiteral(
                        "Session authorization as \"_SYSTEM\" needs a finished transaction"));
                    return false;
                }
                PgConnection other = open(user, secret);
                if (!detail::connected(other)) {
                    fail(QStringLiteral("Session authorization refused for user \"_SYSTEM\""));
                    return false;
                }
                // The old connection is kept until the new one is set up, so that a failed set-up
                // can put it back with its login. roleUser and searchPath need no restoring, as
                // sessionSetup() assigns them after its statements have succeeded.
                PgConnection old = std::exchange(conn, std::move(other));
                const QString oldUser = std::exchange(loginUser, user);
                const QString oldSecret = std::exchange(loginSecret, secret);
                declared.clear();
                if (!sessionSetup()) {
                    conn = std::move(old);
                    loginUser = oldUser;
                    loginSecret = oldSecret;
                    return false;
                }
                return true;
            }
        }
        // A session switches to users, never to a group: rows made then would belong to the
        // group, which no user is.
        if (user != loginUser) {
            PgResult g = run(QStringLiteral("SELECT \"_FB\".is_group(%1)")
                                 .arg(SQLTranslator::quoteLiteral(user)));
            if (!g)
                return false;
            if (qstrcmp(PQgetvalue(g.get(), 0, 0), "t") == 0) {
                fail(QStringLiteral("Session authorization refused: \"%1\" is a group").arg(user));
                return false;
            }
        }
        // Inside a transaction a rollback undoes both SET ROLE and set_config, so the state is
        // then marked for reassert(). Outside one they hold at once.
        const bool inBlock = txStatus() != PQTRANS_IDLE;
        QString sql = user == loginUser
                          ? QStringLiteral("RESET ROLE")
                          : QStringLiteral("SET ROLE %1").arg(SQLTranslator::quoteIdentifier(user));
        if (!runOk(sql))
            return false;
        PgResult r =
            run(QStringLiteral("SELECT set_config('search_path', "
                               "quote_ident(coalesce(\"_FB\".default_schema_of(%1), %1)), false)")
                    .arg(SQLTranslator::quoteLiteral(user)));
        if (!r)
            return false;
        searchPath = QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
        roleUser = user;
        if (inBlock)
            sessionStateDirty = true;
        return true;
    }

    // A password verifier made here, so that neither the password nor its digest
    // travels to the server or its log.
    bool makeVerifier(const SQLStep &step, QByteArray *out)
    {
        const QByteArray secret =
            FBPasswordDigest::effectivePassword(step.password, step.user).toUtf8();
        const QByteArray user = step.user.toUtf8();
        // With the algorithm named, libpq computes the verifier locally and does not ask the
        // server for its setting. libpq allocates the text, hence PQfreemem after the copy.
        char *v =
            PQencryptPasswordConn(idle(), secret.constData(), user.constData(), "scram-sha-256");
        if (!v) {
            fail(QStringLiteral("Cannot make a password verifier"));
            return false;
        }
        *out = QByteArray(v);
        PQfreemem(v);
        return true;
    }

    // A new default schema of the session user is the session's schema from now on.
    bool followDefaultSchema(const SQLStep &step)
    {
        // A change to another user's default schema leaves this session's search path alone.
        if (step.user != roleUser)
            return true;
        PgResult r = run(QStringLiteral("SELECT set_config('search_path', quote_ident(%1), false)")
                             .arg(SQLTranslator::quoteLiteral(step.schema)));
        if (!r)
            return false;
        searchPath = QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
        if (txStatus() != PQTRANS_IDLE)
            sessionStateDirty = true;
        return true;
    }

    // Translates the text into steps and runs them in order. The first step that fails ends the
    // run with an error answer, while earlier steps stand, such as a commit already made. If
    // several steps leave rows, the last one's handle is answered.
    core::Ref<FBMetaData> execute(const QString &text, int rowCount, core::Id *into)
    {
        if (into)
            *into = nullptr;
        errors.clear();
        // The translator calls back for a relation's columns, so translating may itself send
        // catalog queries.
        auto translation = SQLTranslator::translate(
            text, [this](const QString &relation) { return columnsOf(relation); });
        if (!translation) {
            fail(translation.error());
            return core::make<FBMetaData>(1);
        }
        if (!conn) {
            fail(QStringLiteral("The database connection is closed"));
            return core::make<FBMetaData>(1);
        }
        int handle = 0;
        QString message;
        // Stays -1 unless an INSERT, UPDATE or DELETE reports a count.
        long long rows = -1;
        for (const SQLStep &step : translation->steps) {
            switch (step.kind) {
            case SQLStep::Kind::SetTransaction:
                serializable = step.serializable;
                readOnly = step.readOnly;
                break;
            case SQLStep::Kind::SessionAuthorization:
                if (!sessionAuthorization(step))
                    return core::make<FBMetaData>(1);
                break;
            case SQLStep::Kind::Commit:
                if (!commit())
                    return core::make<FBMetaData>(1);
                break;
            case SQLStep::Kind::Rollback:
                if (!rollback())
                    return core::make<FBMetaData>(1);
                break;
            case SQLStep::Kind::Extract: {
                if (!ensureTransaction())
                    return core::make<FBMetaData>(1);
                auto answer = detail::describeObject(idle(), step);
                if (!answer) {
                    fail(answer.error());
                    return core::make<FBMetaData>(1);
                }
                message = detail::writeExtractPropertyList(answer.value());
                break;
            }
            case SQLStep::Kind::DefaultSchema:
                if (!followDefaultSchema(step))
                    return core::make<FBMetaData>(1);
                break;
            case SQLStep::Kind::Sql: {
                // Steps with a verifier, discarded rows or DDL go through run(), as does a query
                // that begins with another word, such as WITH.
                const bool cursor =
                    !step.withVerifier && !step.discardRows && !step.ddl && isSelect(step.sql);
                // A cursor's SELECT opens the transaction itself, in the same round trip.
                if (!cursor && !ensureTransaction())
                    return core::make<FBMetaData>(1);
                QByteArray verifier;
                if (step.withVerifier && !makeVerifier(step, &verifier))
                    return core::make<FBMetaData>(1);
                if (cursor) {
                    Fetch f;
                    // keepFetch() will give this fetch the same number, so cursor names do not
                    // clash within the connection.
                    f.cursor = "quillary_fetch_" + QByteArray::number(nextHandle);
                    const int first = std::max(rowCount, ServerBatchRows);
                    PgResult firstRows = declareCursor(step.sql, f.cursor, first);
                    if (!firstRows)
                        return core::make<FBMetaData>(1);
                    f.result = hold(std::move(firstRows));
                    // A short first read shows that the SELECT is finished, so a small result
                    // needs no second FETCH.
                    f.open = f.result->rows == first;
                    handle = keepFetch(std::move(f));
                    break;
                }
                PgResult res = run(step.sql, false, step.withVerifier ? &verifier : nullptr);
                // DDL may change column types or comments, so the cached kinds are dropped, even
                // when the statement failed.
                if (step.ddl)
                    declared.clear();
                if (!res)
                    return core::make<FBMetaData>(1);
                // Rows that came without a cursor are held whole: open stays false, so batch()
                // stops at the end of this result.
                if (PQresultStatus(res.get()) == PGRES_TUPLES_OK && !step.discardRows) {
                    Fetch f;
                    f.result = hold(std::move(res));
                    handle = keepFetch(std::move(f));
                } else {
                    // The command tag reads, for example, "UPDATE 3", from which PQcmdTuples takes
                    // the 3.
                    const QByteArray command = PQcmdStatus(res.get());
                    if (command.startsWith("INSERT ") || command.startsWith("UPDATE ") ||
                        command.startsWith("DELETE "))
                        rows = QByteArray(PQcmdTuples(res.get())).toLongLong();
                }
                break;
            }
            }
        }
        // The first batch is cut after all steps have run; if the text also commits, the cursor's
        // remaining rows are in the queue by then.
        if (handle && into)
            *into = batch(handle, rowCount);
        return core::make<FBMetaData>(0, handle, message, rows);
    }

    // Whether the server is still there: a server that went away (stopped, restarted)
    // has closed its end, which libpq notices only at the next statement.
    bool alive() const
    {
        if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
            return false;
        // Rows read ahead are still arriving, so the connection counts as alive without a further
        // check.
        if (PQisBusy(conn.get()))
            return true;
        // The zero timeout makes poll answer at once. Nothing to report means no sign of a closed
        // link, while a hang-up or error means the server is gone.
        pollfd p{PQsocket(conn.get()), short(POLLIN | POLLRDHUP), 0};
        if (::poll(&p, 1, 0) <= 0)
            return true;
        if (p.revents & (POLLHUP | POLLRDHUP | POLLERR))
            return false;
        // Bytes may be waiting, such as a notice or the server's farewell; taking them in lets
        // libpq notice a closed connection.
        return PQconsumeInput(conn.get()) == 1 && PQstatus(conn.get()) == CONNECTION_OK;
    }
};

FBDatabaseConnection::FBDatabaseConnection() : d(std::make_unique<Impl>()) {}

FBDatabaseConnection::~FBDatabaseConnection() = default;

void FBDatabaseConnection::setShareDatabaseConnections(bool share)
{
    state().share = share;
}

QString FBDatabaseConnection::errorMessage()
{
    return state().errorMessage;
}

// Asks the host's handler where the named database is and keeps the answer. No database connection
// is opened until a session is created. A failure answers null, with the text in errorMessage().
core::Ref<FBDatabaseConnection>
FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(const QString &name, const QString &host,
                                                           const QString &password)
{
    auto exec = FBExecHandler::handlerForHost(host);
    if (!exec) {
        state().errorMessage = FBExecHandler::errorMessage();
        return {};
    }
    auto loc = exec->locateDatabase(name, password);
    if (!loc) {
        state().errorMessage = loc.error();
        return {};
    }
    core::Ref<FBDatabaseConnection> c(new FBDatabaseConnection());
    c->d->host = loc->host;
    c->d->port = loc->port;
    c->d->database = loc->database;
    // Being non-empty, this later tells stopDatabase() that the database was found by name.
    c->d->launcherName = FBExecHandler::compactDatabaseName(name);
    c->d->exec = exec;
    c->d->execHost = host;
    return c;
}

core::Ref<FBDatabaseConnection>
FBDatabaseConnection::connectToDatabaseUsingPortOnHostPassword(int port, const QString &host,
                                                               const QString &)
{
    // Just the range is checked; nothing is contacted here, so a wrong port shows up when the
    // session is created.
    if (port <= 0 || port > 65535) {
        state().errorMessage = QStringLiteral("Invalid port %1").arg(port);
        return {};
    }
    core::Ref<FBDatabaseConnection> c(new FBDatabaseConnection());
    // The servers of the local launcher listen on sockets named by their port.
    c->d->host = FBExecHandler::isLocalHostName(host) ? clusterSocketFolder() : host;
    c->d->port = port;
    c->d->execHost = host;
    return c;
}

// Logs in and sets up the session, dropping any connection held before. The user name is
// upper-cased first because the effective password is made with that form of it.
core::Ref<FBMetaData> FBDatabaseConnection::createSessionSessionUserPasswordSystemUser(
    const QString &sessionName, const QString &user, const QString &password,
    const QString &systemUser)
{
    d->errors.clear();
    d->finish();
    d->sessionName = sessionName;
    d->loginUser = user.toUpper();
    d->loginSecret = FBPasswordDigest::effectivePassword(password, d->loginUser);
    d->systemUser = systemUser;
    d->conn = d->open(d->loginUser, d->loginSecret);
    if (!detail::connected(d->conn)) {
        // The text is read from the connection, so this must come before finish().
        d->fail(detail::connectionError(d->conn));
        d->finish();
        return core::make<FBMetaData>(1);
    }
    if (!d->sessionSetup()) {
        d->finish();
        return core::make<FBMetaData>(1);
    }
    return core::make<FBMetaData>(0);
}

core::Ref<FBMetaData> FBDatabaseConnection::executeDirectSQL(const QString &sql)
{
    // With no place for a batch none is cut; the rows are reached later through fetchHandle() and
    // the answered handle.
    return d->execute(sql, 0, nullptr);
}

core::Ref<FBMetaData>
FBDatabaseConnection::executeDirectSQLPreFetchInto(const QString &sql, int rowCount, core::Id *into)
{
    return d->execute(sql, rowCount, into);
}

core::Id FBDatabaseConnection::fetchHandle(int rowCount, int handle)
{
    return d->batch(handle, rowCount);
}

// Turns a batch into an array of rows, each an array of values built by column kind. SQL NULL
// becomes the FBNull object, and a null or foreign batch object gives an empty array.
core::Ref<core::Array> FBDatabaseConnection::buildRowsFrom(const core::Id &batchObject)
{
    auto b = core::cast<FetchBatch>(batchObject);
    if (!b)
        return core::Array::with({});
    std::vector<core::Id> rows;
    size_t count = 0;
    for (const FetchBatch::Piece &p : b->pieces)
        count += size_t(p.to - p.from);
    rows.reserve(count);
    const core::Id null = FBNull::null();
    for (const FetchBatch::Piece &p : b->pieces) {
        const HeldResult &r = *p.result;
        for (int i = p.from; i < p.to; ++i) {
            // A full read of 2048 rows does this 8 times, which keeps the socket moving at little
            // cost.
            if (i % 256 == 0)
                d->takeInAhead();
            std::vector<core::Id> values;
            values.reserve(size_t(r.columns));
            for (int c = 0; c < r.columns; ++c) {
                // Must be asked first, since PQgetvalue gives an empty string for NULL just as for
                // an empty text.
                if (PQgetisnull(r.res.get(), i, c))
                    values.push_back(null);
                else
                    values.push_back(detail::buildValue(r.kinds[size_t(c)],
                                                        PQgetvalue(r.res.get(), i, c),
                                                        PQgetlength(r.res.get(), i, c)));
            }
            rows.push_back(core::Array::with(std::move(values)));
        }
    }
    return core::Array::with(std::move(rows));
}

void FBDatabaseConnection::cancelFetch(int handle)
{
    auto it = d->fetches.find(handle);
    if (it == d->fetches.end())
        return;
    // Closing comes before the erase because it also takes in rows read ahead, which are queued on
    // this entry.
    d->closeCursor(it->second);
    d->fetches.erase(it);
}

core::Ref<FBMetaData> FBDatabaseConnection::setTransactionMode(bool serializable, bool readOnly)
{
    d->errors.clear();
    if (!d->conn) {
        d->fail(QStringLiteral("The database connection is closed"));
        return core::make<FBMetaData>(1);
    }
    d->serializable = serializable;
    d->readOnly = readOnly;
    return core::make<FBMetaData>(0);
}

core::Ref<FBMetaData> FBDatabaseConnection::commit()
{
    d->errors.clear();
    return core::make<FBMetaData>(d->commit() ? 0 : 1);
}

core::Ref<FBMetaData> FBDatabaseConnection::rollback()
{
    d->errors.clear();
    return core::make<FBMetaData>(d->rollback() ? 0 : 1);
}

core::Ref<FBMetaData> FBDatabaseConnection::stopDatabase()
{
    d->errors.clear();
    core::Result<void> r;
    // A database found by name is stopped through the handler that located it. One reached by port
    // needs a handler looked up from the host name the caller gave, as d->host may hold a socket
    // folder.
    if (!d->launcherName.isEmpty() && d->exec) {
        FBExecHandler::Location where;
        where.host = d->host;
        where.port = d->port;
        where.database = d->database;
        r = d->exec->stopDatabaseAt(d->launcherName, where, d->loginUser, d->loginSecret);
    } else {
        auto exec = FBExecHandler::handlerForHost(d->execHost);
        if (!exec)
            r = core::fail(FBExecHandler::errorMessage());
        else
            r = exec->stopDatabaseOnPort(d->port, d->loginUser, d->loginSecret);
    }
    // A failed stop leaves the session and its fetches in place.
    if (!r) {
        d->fail(r.error());
        return core::make<FBMetaData>(1);
    }
    d->fetches.clear();
    d->finish();
    return core::make<FBMetaData>(0);
}

// Clearing `errors` leaves sqlState behind, so the state is passed on just when there is an error
// for it to belong to.
core::Ref<FBErrorMetaData> FBDatabaseConnection::errorMetaData() const
{
    return core::make<FBErrorMetaData>(d->errors, d->errors.isEmpty() ? QString() : d->sqlState);
}

bool FBDatabaseConnection::connected() const
{
    return d->alive();
}

// Logs in again with the same parameters and brings back the emulated role and path. A transaction
// that was open is lost with the old link. After close() there is nothing to reset and the answer
// is false.
bool FBDatabaseConnection::reconnect()
{
    if (!d->conn)
        return false;
    d->errors.clear();
    PQreset(d->idle());
    if (!detail::connected(d->conn)) {
        d->fail(detail::connectionError(d->conn));
        return false;
    }
    // Saved because sessionSetup() overwrites both with the login's own.
    const QString role = d->roleUser;
    const QString path = d->searchPath;
    d->declared.clear();
    if (!d->sessionSetup())
        return false;
    d->roleUser = role;
    d->searchPath = path;
    return d->reassert();
}

void FBDatabaseConnection::close()
{
    // No CLOSE is needed, as the cursors end with the connection. Batches already handed out stay
    // readable through their shared results.
    d->fetches.clear();
    d->finish();
}

// Sends nothing to the server: the value is wrapped in a handle whose literal goes into a later
// statement.
core::Ref<FBBlobHandle> FBDatabaseConnection::writeBLOB(const core::Ref<core::Data> &data)
{
    if (!data)
        return {};
    return FBBlobHandle::withData(data->bytes());
}

// Answers the quoted literal as a string, so it's becomes 'it''s'. A NUL is refused because
// PostgreSQL text cannot contain one.
core::Id FBDatabaseConnection::writeCLOB(const QString &text)
{
    if (text.contains(QChar(0))) {
        d->fail(QStringLiteral("A CLOB cannot hold a NUL character"));
        return {};
    }
    return core::str(FBBlobHandle::withText(text)->handle());
}

// Accepts a handle or plain data. A handle holding text gives its UTF-8 bytes, and other objects
// answer null.
core::Ref<core::Data> FBDatabaseConnection::readBLOB(const core::Id &handle)
{
    if (auto h = core::cast<FBBlobHandle>(handle))
        return core::Data::with(h->isText() ? h->text().toUtf8() : h->data());
    if (auto data = core::cast<core::Data>(handle))
        return data;
    return {};
}

// Accepts a handle or a string. A handle holding bytes is decoded as UTF-8, and other objects
// answer null.
core::Ref<core::String> FBDatabaseConnection::readCLOB(const core::Id &handle)
{
    if (auto h = core::cast<FBBlobHandle>(handle))
        return core::str(h->isText() ? h->text() : QString::fromUtf8(h->data()));
    if (auto s = core::cast<core::String>(handle)) {
        // The literal that writeCLOB answered.
        QString t = s->string();
        // Turns 'it''s' back into it's. The length test keeps a lone quote from serving as both
        // ends, and a string without surrounding quotes is answered unchanged.
        if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
            t = t.mid(1, t.size() - 2);
            t.replace(QLatin1String("''"), QLatin1String("'"));
        }
        return core::str(t);
    }
    return {};
}

// Answers the emulated user, which may differ from the login after a session authorization.
QString FBDatabaseConnection::sessionUser() const
{
    return d->roleUser;
}

// An aborted transaction counts as open, since it still has to be rolled back.
bool FBDatabaseConnection::inTransaction() const
{
    const auto st = d->txStatus();
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR;
}

} // namespace dbclient
