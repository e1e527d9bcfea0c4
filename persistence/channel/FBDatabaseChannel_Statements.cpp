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

QString literal(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return u'\'' + doubled + u'\'';
}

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
    for (qsizetype i = 0; i < upper.size();) {
        const QChar c = upper.at(i);
        if (c == u'\'' || c == u'"') {
            qsizetype end = i + 1;
            while (end < upper.size()) {
                if (upper.at(end) == c) {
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
        if (c == u',' && afterAuthorization)
            return sql.left(i + 1) + QStringLiteral(" <password withheld>");
        if (c == u';')
            afterAuthorization = false;
        ++i;
    }
    return sql;
}

bool startsWith(const QString &sql, const char *word)
{
    return sql.left(20).toUpper().startsWith(QLatin1String(word));
}

void post(const QString &name, FBDatabaseChannel *channel)
{
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(name, core::Id(channel));
}

} // namespace

bool FBDatabaseChannel::logsAllStatements()
{
    const QByteArray value = qgetenv("QUILLARY_STATEMENT_LOG");
    return !value.isEmpty() && value != "0";
}

// The connection empties its error list at every call: keep a copy of this one.
void FBDatabaseChannel::keepErrors(dbclient::FBDatabaseConnection &connection)
{
    _errorMetaData = core::make<dbclient::FBErrorMetaData>(connection.errorMetaData()->messages());
}

bool FBDatabaseChannel::noConnection(core::Ref<dbclient::FBMetaData> *meta)
{
    _errorMetaData = core::make<dbclient::FBErrorMetaData>(QStringList{NoConnection});
    if (meta)
        *meta = core::make<dbclient::FBMetaData>(1);
    logString(NoConnection);
    return false;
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
    if (startsWith(sql, "COMMIT"))
        return commitMeta(meta);
    if (startsWith(sql, "ROLLBACK"))
        return rollbackAndNotifyMeta(true, meta);
    versatile = versatile || logsAllStatements();
    const bool setTransaction = startsWith(sql, "SET TRANSACTION");
    if (versatile)
        logString(statementForLog(sql));
    auto connection = databaseConnection();
    if (!connection) {
        FBErrorManager::addMessage(NoConnection);
        return noConnection(meta);
    }
    auto answer = connection->executeDirectSQL(sql);
    if (meta)
        *meta = answer;
    if (answer->errorsFound() != 0) {
        keepErrors(*connection);
        const QString messages = _errorMetaData->allErrorMessages();
        FBErrorManager::addMessage(messages);
        if (versatile)
            logString(messages);
        rollback();
        return false;
    }
    _hasTransaction = !setTransaction;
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
    versatile = versatile || logsAllStatements();
    auto connection = databaseConnection();
    if (!connection)
        return noConnection(meta);
    core::Id batch;
    auto answer = connection->executeDirectSQLPreFetchInto(sql, int(rowCount), &batch);
    if (into)
        *into = batch;
    if (versatile)
        logString(statementForLog(sql));
    if (meta)
        *meta = answer;
    if (answer->errorsFound() != 0) {
        keepErrors(*connection);
        logString(_errorMetaData->allErrorMessages());
        rollback();
        return false;
    }
    _hasTransaction = true;
    return true;
}

bool FBDatabaseChannel::commit()
{
    return commitMeta(nullptr);
}

bool FBDatabaseChannel::commitMeta(core::Ref<dbclient::FBMetaData> *meta)
{
    if (logsAllStatements())
        logString(QStringLiteral("COMMIT"));
    auto connection = databaseConnection();
    if (!connection) {
        FBErrorManager::addMessage(NoConnection);
        return noConnection(meta);
    }
    auto answer = connection->commit();
    if (meta)
        *meta = answer;
    if (answer->errorsFound() != 0) {
        keepErrors(*connection);
        const QString messages = _errorMetaData->allErrorMessages();
        FBErrorManager::addMessage(messages);
        logString(messages);
        rollback();
        return false;
    }
    _hasTransaction = false;
    post(FBTransactionDidCommit, this);
    return true;
}

bool FBDatabaseChannel::rollback()
{
    return rollbackAndNotifyMeta(true, nullptr);
}

bool FBDatabaseChannel::rollbackAndNotifyMeta(bool notify, core::Ref<dbclient::FBMetaData> *meta)
{
    if (logsAllStatements())
        logString(QStringLiteral("ROLLBACK"));
    auto connection = databaseConnection();
    if (!connection)
        return noConnection(meta);
    auto answer = connection->rollback();
    if (meta)
        *meta = answer;
    if (answer->errorsFound() != 0) {
        logString(connection->errorMetaData()->allErrorMessages());
        return false;
    }
    _hasTransaction = false;
    if (notify)
        post(FBTransactionDidRollback, this);
    return true;
}

bool FBDatabaseChannel::setTransactionMode(FBTransactionMode mode)
{
    if (_mode == mode)
        return true;
    QString statement;
    switch (mode) {
    case FBReadOnlyTransaction:
        statement = QStringLiteral(
            "SET TRANSACTION READ ONLY, ISOLATION LEVEL READ COMMITTED, LOCKING OPTIMISTIC;");
        break;
    case FBOptimisticTransaction:
        statement =
            QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED, LOCKING OPTIMISTIC;");
        break;
    case FBPessimisticTransaction:
        statement =
            QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE, LOCKING PESSIMISTIC;");
        break;
    }
    if (statement.isEmpty()) {
        logString(QStringLiteral("Unknown transaction mode %1").arg(int(mode)));
        return false;
    }
    if (_hasTransaction)
        rollback();
    if (!executeSQL(statement))
        return false;
    _mode = mode;
    return true;
}

core::Ref<core::Array> detail::rowsOfQuery(FBDatabaseChannel &channel, const QString &query)
{
    core::Id batch;
    core::Ref<dbclient::FBMetaData> meta;
    if (!channel.executeSQLPreFetchIntoMeta(query, 1000, &batch, &meta))
        return {};
    auto connection = channel.databaseConnection();
    if (!connection)
        return {};
    auto rows = connection->buildRowsFrom(batch);
    connection->cancelFetch(meta->fetchHandle());
    return rows;
}

namespace {

// The first column of the first row of a one-value query; a null text when refused.
QString firstValue(FBDatabaseChannel &channel, const QString &query)
{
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
    return firstValue(*this, QStringLiteral("VALUES(CURRENT_SCHEMA);"));
}

QString FBDatabaseChannel::currentUser()
{
    return firstValue(*this, QStringLiteral("VALUES(CURRENT_USER);"));
}

void FBDatabaseChannel::setSessionAuthorization(const QString &name)
{
    setSessionAuthorizationSuperPassword(name, QString());
}

void FBDatabaseChannel::setSessionAuthorizationSuperPassword(const QString &name,
                                                             const QString &password)
{
    const QString user = name.toUpper();
    const QString system = QStringLiteral("_SYSTEM");
    const QString switchTo = QStringLiteral("SET SESSION AUTHORIZATION ") + literal(user);
    const bool withPassword = !password.isNull();
    if (executeSQL(withPassword && user == system ? switchTo + u',' + literal(password) : switchTo))
        return;
    // The server does not know the user: make it, as the system user, with a schema of
    // its own that is its default.
    QString becomeSystem = QStringLiteral("SET SESSION AUTHORIZATION ") + literal(system);
    if (withPassword)
        becomeSystem += u',' + literal(password);
    executeSQL(becomeSystem);
    const QString id = identifier(user);
    executeSQL(QStringLiteral("CREATE USER ") + id);
    commit();
    executeSQL(QStringLiteral("CREATE SCHEMA AUTHORIZATION ") + id);
    commit();
    executeSQL(QStringLiteral("SET DEFAULT SCHEMA ") + id + QStringLiteral(" for user ") + id);
    commit();
    if (!executeSQL(switchTo))
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("set session authorization %1 failed!").arg(user));
}

} // namespace keelstone
