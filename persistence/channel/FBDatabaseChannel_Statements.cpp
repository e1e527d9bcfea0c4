/*
 * Carries statements, commits, rollbacks and mode changes to the connection and turns each answer
 * into an FBStatementResult. The paths share one shape: log if asked, get the connection, call the
 * client, then either record the refusal and roll back or update _hasTransaction and answer the
 * result. The refusal has to be copied before the rollback, because the rollback is itself a
 * connection call and empties the error list. The text operations wrap these paths and hand the
 * fetch over to the caller's meta. Schema and user lookups and the session switch are built on top
 * of them, so they take part in the same transaction state.
 */
#include "FBDatabaseChannel.h"

#include "ChannelQuery_p.h"

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/client/FBNull.h>

namespace keelstone {

namespace {

const QString NoConnection = QStringLiteral("No connection to the database");

// A quoted SQL text with inner single quotes doubled: O'BRIEN gives 'O''BRIEN'.
QString literal(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return u'\'' + doubled + u'\'';
}

// A delimited SQL name with inner double quotes doubled: A"B gives "A""B". Names need this form
// and not that of literal(), since SQL reads single quotes as a text value.
QString identifier(const QString &name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return u'"' + doubled + u'"';
}

// The statement as the log may show it: a statement that carries a password ends before
// it. The password of a session switch follows the first comma after SESSION
// AUTHORIZATION; a password change follows PASSWD or PASSWORD. Quoted texts and names
// are skipped over, so that a column named "PASSWORD" hides nothing.
QString statementForLog(const QString &sql)
{
    const QString upper = sql.toUpper();
    bool afterAuthorization = false;
    // The loop has no step of its own: each branch moves `i` past what it has read, whether a
    // quoted run, a word or a single character.
    for (qsizetype i = 0; i < upper.size();) {
        const QChar c = upper.at(i);
        if (c == u'\'' || c == u'"') {
            qsizetype end = i + 1;
            while (end < upper.size()) {
                if (upper.at(end) == c) {
                    // A doubled quote belongs to the quoted run and does not end it: 'it''s' is
                    // skipped as one piece. Ending at the first quote would make the scan read the
                    // rest of the text as SQL words.
                    if (end + 1 < upper.size() && upper.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            i = end + 1;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            // The whole word is taken before it is compared, so PASSWORD_HINT or OLDPASSWORD does
            // not match.
            qsizetype end = i;
            while (end < upper.size() &&
                   (upper.at(end).isLetterOrNumber() || upper.at(end) == u'_'))
                ++end;
            const QStringView word = QStringView(upper).mid(i, end - i);
            if (word == u"AUTHORIZATION")
                afterAuthorization = true;
            if (word == u"PASSWD" || word == u"PASSWORD")
                return sql.left(end) + QStringLiteral(" <password withheld>");
            i = end;
            continue;
        }
        // For example, set session authorization '_SYSTEM','abc' is logged as set session
        // authorization '_SYSTEM', <password withheld>. The comma counts only after the word
        // AUTHORIZATION, so column lists in other statements are shown in full.
        if (c == u',' && afterAuthorization)
            return sql.left(i + 1) + QStringLiteral(" <password withheld>");
        // A semicolon ends the statement, so commas in a following one are not taken for the start
        // of a password.
        if (c == u';')
            afterAuthorization = false;
        ++i;
    }
    return sql;
}

// Observers run before this returns. The callers therefore update _hasTransaction first, so that
// an observer asking the channel sees the finished transaction.
void post(const QString &name, FBDatabaseChannel *channel)
{
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(name, core::Id(channel));
}

} // namespace

bool FBDatabaseChannel::logsAllStatements()
{
    // The environment is read at each call, so a change takes effect with the next statement. The
    // comparison is with the exact text "0": values such as "00" or "false" turn the log on.
    const QByteArray value = qgetenv("QUILLARY_STATEMENT_LOG");
    return !value.isEmpty() && value != "0";
}

// The connection empties its error list at every call: the refusal keeps a copy.
FBStatementResult FBDatabaseChannel::refusal(const core::Ref<dbclient::FBMetaData> &answer,
                                             dbclient::FBDatabaseConnection &connection,
                                             const QString &statement)
{
    // Has to run before any further call on the connection, the rollback after a refusal included.
    // The same messages go into the channel's record and into the refusal, so the two agree.
    const core::Ref<dbclient::FBErrorMetaData> errors = connection.errorMetaData();
    _errorMetaData = core::make<dbclient::FBErrorMetaData>(errors->messages(), errors->sqlState());
    return FBStatementResult::refused(answer,
                                      FBRefusal{statement, errors->sqlState(), errors->messages()});
}

// Records and logs the failure but does not touch the error manager: callers whose refusals are
// collected there add the message themselves. The SQLSTATE is empty because no server answered.
FBStatementResult FBDatabaseChannel::noConnection(const QString &statement)
{
    _errorMetaData = core::make<dbclient::FBErrorMetaData>(QStringList{NoConnection});
    logString(NoConnection);
    return FBStatementResult::refused(core::make<dbclient::FBMetaData>(1),
                                      FBRefusal{statement, QString(), {NoConnection}});
}

FBStatementResult FBDatabaseChannel::execute(const FBStatement &statement, bool versatile)
{
    switch (statement.kind()) {
    case FBStatementKind::Commit:
        // `versatile` is not passed on for a commit, a rollback or a mode change; whether these
        // are logged depends on logsAllStatements() alone.
        return commitTransaction();
    case FBStatementKind::Rollback:
        return rollbackTransaction(true);
    case FBStatementKind::TransactionMode:
        // A mode statement without a mode value cannot be compared with the mode in force, so it
        // falls through and is sent as text.
        if (statement.mode())
            return changeTransactionMode(*statement.mode());
        break;
    case FBStatementKind::Sql:
        break;
    }
    return send(statement, versatile);
}

// A statement for the server: a transaction-mode text from outside is read by the client.
FBStatementResult FBDatabaseChannel::send(const FBStatement &statement, bool versatile)
{
    versatile = versatile || logsAllStatements();
    // The statement as the log may show it, made only for the log or a refusal.
    if (versatile)
        logString(statementForLog(statement.text()));
    // Asked for after the logging above, so the log also shows a statement that finds no
    // connection.
    auto connection = databaseConnection();
    if (!connection) {
        FBErrorManager::addMessage(NoConnection);
        return noConnection(statementForLog(statement.text()));
    }
    auto answer = connection->executeDirectSQL(statement.text());
    if (answer->errorsFound() != 0) {
        FBStatementResult refused = refusal(answer, *connection, statementForLog(statement.text()));
        const QString messages = refused.refusal().text();
        FBErrorManager::addMessage(messages);
        if (versatile)
            logString(messages);
        // The rollback's own answer is ignored: the caller gets the refusal of its statement even
        // if the rollback is refused too. This also posts FBTransactionDidRollback before the
        // caller sees the result.
        rollback();
        return refused;
    }
    // The flag is set for a plain query as well as for a change, since the server opens a
    // transaction for either. A mode statement opens none.
    _hasTransaction = statement.kind() != FBStatementKind::TransactionMode;
    // The cursor starts without a first batch here; its rows are reached through the fetch handle.
    // It holds the connection along with the handle.
    return FBStatementResult::accepted(answer, FBRowCursor(connection, answer->fetchHandle(), {}));
}

FBStatementResult FBDatabaseChannel::executePreFetching(const QString &sql, unsigned rowCount,
                                                        bool versatile)
{
    versatile = versatile || logsAllStatements();
    auto connection = databaseConnection();
    if (!connection)
        return noConnection(statementForLog(sql));
    core::Id batch;
    auto answer = connection->executeDirectSQLPreFetchInto(sql, int(rowCount), &batch);
    // Logged after the call, unlike in send(), so in the log the statement follows whatever the
    // call itself has written.
    if (versatile)
        logString(statementForLog(sql));
    if (answer->errorsFound() != 0) {
        FBStatementResult refused = refusal(answer, *connection, statementForLog(sql));
        // Logged whether or not `versatile` is set. The error manager is not told, so this line
        // and errorMetaData() are where the messages remain beside the result.
        logString(refused.refusal().text());
        rollback();
        return refused;
    }
    _hasTransaction = true;
    // The rows that came with the answer travel in the cursor beside the fetch handle, so a reader
    // gets them before it asks for more.
    return FBStatementResult::accepted(answer,
                                       FBRowCursor(connection, answer->fetchHandle(), batch));
}

FBStatementResult FBDatabaseChannel::commitTransaction()
{
    const QString statement = QStringLiteral("COMMIT");
    if (logsAllStatements())
        logString(statement);
    auto connection = databaseConnection();
    if (!connection) {
        FBErrorManager::addMessage(NoConnection);
        return noConnection(statement);
    }
    auto answer = connection->commit();
    if (answer->errorsFound() != 0) {
        FBStatementResult refused = refusal(answer, *connection, statement);
        const QString messages = refused.refusal().text();
        FBErrorManager::addMessage(messages);
        logString(messages);
        // A refused commit leaves no transaction open for another try: the work is rolled back,
        // and a caller has to repeat its statements, not just the commit.
        rollback();
        return refused;
    }
    // Cleared before the post: an observer may run a statement that opens a new transaction, and
    // clearing the flag afterwards would hide it.
    _hasTransaction = false;
    post(FBTransactionDidCommit, this);
    return FBStatementResult::accepted(answer, {});
}

FBStatementResult FBDatabaseChannel::rollbackTransaction(bool notify)
{
    const QString statement = QStringLiteral("ROLLBACK");
    if (logsAllStatements())
        logString(statement);
    auto connection = databaseConnection();
    if (!connection) {
        FBStatementResult refused = noConnection(statement);
        // The refusal is built again without messages, as for a rollback the server refuses, so a
        // caller that collects messages from results does not get this one.
        return FBStatementResult::refused(refused.meta(), FBRefusal{statement, {}, {}});
    }
    auto answer = connection->rollback();
    if (answer->errorsFound() != 0) {
        // Logged only: the error record and the caller's reason stay those of the statement
        // that led here.
        const core::Ref<dbclient::FBErrorMetaData> errors = connection->errorMetaData();
        logString(errors->allErrorMessages());
        return FBStatementResult::refused(answer, FBRefusal{statement, errors->sqlState(), {}});
    }
    _hasTransaction = false;
    // `notify` governs the post alone; the flag is cleared either way.
    if (notify)
        post(FBTransactionDidRollback, this);
    return FBStatementResult::accepted(answer, {});
}

FBStatementResult FBDatabaseChannel::changeTransactionMode(FBTransactionMode mode)
{
    // The start value -1 is meant to match no mode, so the first call sends its statement. The
    // early answer has a nil meta and needs no connection, and an open transaction goes on
    // undisturbed.
    if (_mode == mode)
        return FBStatementResult::accepted({}, {});
    const FBStatement statement = FBStatement::transactionMode(mode);
    // Tested before the rollback below, so an unknown mode costs the caller no open transaction.
    if (statement.text().isEmpty()) {
        logString(QStringLiteral("Unknown transaction mode %1").arg(int(mode)));
        return FBStatementResult::refused(core::make<dbclient::FBMetaData>(1), FBRefusal{});
    }
    // The open transaction runs in the old mode and has to end before the new one is set. Its
    // uncommitted work is lost, so a caller who wants to keep it must commit first.
    if (_hasTransaction)
        rollback();
    const bool versatile = logsAllStatements();
    if (versatile)
        logString(statement.text());
    auto connection = databaseConnection();
    if (!connection) {
        FBErrorManager::addMessage(NoConnection);
        return noConnection(statement.text());
    }
    // Two flags carry three modes: pessimistic is (true, false), read-only (false, true) and
    // optimistic (false, false).
    auto answer = connection->setTransactionMode(mode == FBPessimisticTransaction,
                                                 mode == FBReadOnlyTransaction);
    if (answer->errorsFound() != 0) {
        FBStatementResult refused = refusal(answer, *connection, statement.text());
        const QString messages = refused.refusal().text();
        FBErrorManager::addMessage(messages);
        if (versatile)
            logString(messages);
        rollback();
        return refused;
    }
    _hasTransaction = false;
    // Stored after acceptance only. A refused mode leaves the old value, so asking for it again
    // sends it again and does not stop at the test for the mode in force.
    _mode = mode;
    return FBStatementResult::accepted(answer, {});
}

bool FBDatabaseChannel::executeSQL(const QString &sql)
{
    return executeSQLMetaVersatile(sql, nullptr, false);
}

bool FBDatabaseChannel::executeSQLMeta(const QString &sql, core::Ref<dbclient::FBMetaData> *meta)
{
    return executeSQLMetaVersatile(sql, meta, false);
}

bool FBDatabaseChannel::executeSQLMetaVersatile(const QString &sql,
                                                core::Ref<dbclient::FBMetaData> *meta,
                                                bool versatile)
{
    // fromText picks the kind, so a text beginning with COMMIT or ROLLBACK takes the same path as
    // commit() or rollback(), with its flag change and its notification.
    FBStatementResult result = execute(FBStatement::fromText(sql), versatile);
    // Handed out before the acceptance test, so the caller can read the answer of a refused
    // statement as well.
    if (meta)
        *meta = result.meta();
    if (!result)
        return false;
    // `result` goes out of scope here, and its cursor would end the fetch. Releasing it keeps the
    // rows on the connection for the meta's fetch handle; ending that fetch is then up to the
    // caller.
    result.rows().release();
    return true;
}

bool FBDatabaseChannel::executeSQLPreFetchInto(const QString &sql, unsigned rowCount,
                                               core::Id *into)
{
    return executeSQLPreFetchIntoMetaVersatile(sql, rowCount, into, nullptr, false);
}

bool FBDatabaseChannel::executeSQLPreFetchIntoMeta(const QString &sql, unsigned rowCount,
                                                   core::Id *into,
                                                   core::Ref<dbclient::FBMetaData> *meta)
{
    return executeSQLPreFetchIntoMetaVersatile(sql, rowCount, into, meta, false);
}

bool FBDatabaseChannel::executeSQLPreFetchIntoMetaVersatile(const QString &sql, unsigned rowCount,
                                                            core::Id *into,
                                                            core::Ref<dbclient::FBMetaData> *meta,
                                                            bool versatile)
{
    FBStatementResult result = executePreFetching(sql, rowCount, versatile);
    if (meta)
        *meta = result.meta();
    // On a refusal `into` is set to nil, so no batch of an earlier call stays in it. The batch is
    // taken while the cursor still has it, before the release below.
    if (into)
        *into = result ? result.rows().takeFirstBatch() : core::Id();
    if (!result)
        return false;
    result.rows().release();
    return true;
}

bool FBDatabaseChannel::commit()
{
    return commitTransaction().isAccepted();
}

bool FBDatabaseChannel::commitMeta(core::Ref<dbclient::FBMetaData> *meta)
{
    FBStatementResult result = commitTransaction();
    if (meta)
        *meta = result.meta();
    return result.isAccepted();
}

bool FBDatabaseChannel::rollback()
{
    // The refusal paths above end the transaction through this call, so they notify as an explicit
    // rollback does.
    return rollbackTransaction(true).isAccepted();
}

bool FBDatabaseChannel::rollbackAndNotifyMeta(bool notify, core::Ref<dbclient::FBMetaData> *meta)
{
    FBStatementResult result = rollbackTransaction(notify);
    if (meta)
        *meta = result.meta();
    return result.isAccepted();
}

bool FBDatabaseChannel::setTransactionMode(FBTransactionMode mode)
{
    return changeTransactionMode(mode).isAccepted();
}

core::Ref<core::Array> detail::rowsOfQuery(FBDatabaseChannel &channel, const QString &query)
{
    // Pre-fetch and read use the same size, so one batch of at most 1000 rows is answered. Nil
    // means the query was refused, which has also rolled back the open transaction; an accepted
    // query without rows gives an empty array.
    FBStatementResult result = channel.executePreFetching(query, 1000);
    if (!result)
        return {};
    // The fetch ends with the result.
    core::Ref<core::Array> rows = result.rows().nextBatch(1000);
    return rows ? rows : core::Array::with({});
}

namespace {

// The first column of the first row of a one-value query; a null text when refused.
QString firstValue(FBDatabaseChannel &channel, const QString &query)
{
    // No row, an empty row and an SQL NULL give a null text just as a refusal does, so the caller
    // cannot tell these apart.
    auto rows = detail::rowsOfQuery(channel, query);
    if (!rows || rows->isEmpty())
        return {};
    auto row = core::cast<core::Array>(rows->firstObject());
    const core::Id value = row && !row->isEmpty() ? row->firstObject() : core::Id();
    if (!value || dbclient::FBNull::isNull(value.get()))
        return {};
    return core::textOf(value);
}

} // namespace

QString FBDatabaseChannel::currentSchema()
{
    // Runs as an ordinary query: once accepted, hasTransaction() is true even if nothing was open
    // before.
    return firstValue(*this, QStringLiteral("VALUES(CURRENT_SCHEMA);"));
}

QString FBDatabaseChannel::currentUser()
{
    return firstValue(*this, QStringLiteral("VALUES(CURRENT_USER);"));
}

void FBDatabaseChannel::setSessionAuthorization(const QString &name)
{
    // A null QString, not an empty one, stands for no password; the callee tests isNull(), so an
    // empty password would be sent as ''.
    setSessionAuthorizationSuperPassword(name, QString());
}

void FBDatabaseChannel::setSessionAuthorizationSuperPassword(const QString &name,
                                                             const QString &password)
{
    const QString user = name.toUpper();
    const QString system = QStringLiteral("_SYSTEM");
    const QString switchTo = QStringLiteral("SET SESSION AUTHORIZATION ") + literal(user);
    const bool withPassword = !password.isNull();
    // The password belongs to the system user, so it goes along only when that user is the target:
    // "anna" gives 'ANNA' without a password. A refusal here has already rolled back any open
    // transaction.
    if (executeSQL(withPassword && user == system ? switchTo + u',' + literal(password) : switchTo))
        return;
    // The server does not know the user: make it, as the system user, with a schema of
    // its own that is its default.
    QString becomeSystem = QStringLiteral("SET SESSION AUTHORIZATION ") + literal(system);
    if (withPassword)
        becomeSystem += u',' + literal(password);
    // The answers of this and the following steps are not looked at; whether the whole succeeded
    // is decided by the last switch.
    executeSQL(becomeSystem);
    const QString id = identifier(user);
    executeSQL(QStringLiteral("CREATE USER ") + id);
    // Each step is committed by itself, because a later refusal rolls back the whole open
    // transaction and would take the new user with it.
    commit();
    executeSQL(QStringLiteral("CREATE SCHEMA AUTHORIZATION ") + id);
    commit();
    // Default schema and user share one name, so `id` is used for both. This follows the commit of
    // the schema it refers to.
    executeSQL(QStringLiteral("SET DEFAULT SCHEMA ") + id + QStringLiteral(" for user ") + id);
    commit();
    // The same statement as at the start, without a password even when one was given.
    if (!executeSQL(switchTo))
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("set session authorization %1 failed!").arg(user));
}

} // namespace keelstone
