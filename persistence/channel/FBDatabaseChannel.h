#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/channel/FBStatement.h>
#include <persistence/channel/FBStatementResult.h>
#include <persistence/channel/FBTransactionMode.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QString>

#include <vector>

namespace dbclient {
class FBBlobHandle;
class FBDatabaseConnection;
class FBErrorMetaData;
class FBExecHandler;
class FBMetaData;
} // namespace dbclient

namespace keelstone {

class FBAttribute;
class FBEntity;

// Posted synchronously on the default center, with the channel as object, after every
// accepted commit and every accepted rollback (but rollbackAndNotifyMeta(false)): also
// the rollback that follows a refused statement or commit, and the one that a new
// transaction mode makes of an open transaction.
inline const QString FBTransactionDidCommit = QStringLiteral("FBTransactionDidCommit");
inline const QString FBTransactionDidRollback = QStringLiteral("FBTransactionDidRollback");

// One session of one user on one database, over a connection of its own. Made from a
// connection dictionary ("hostName", "databaseName", "port", "userName", "password",
// "databasePassword", "sessionName"); a named database is started through the host's
// launcher first. Main thread only; every call blocks until the server answers.
//
// Transactions. The server opens a transaction by itself before the first statement when
// none is open, in the mode last set; a mode set with setTransactionMode stays in force
// for every later transaction. hasTransaction() is YES after any accepted statement but
// a transaction-mode statement, NO after an accepted commit or rollback; a commit or
// rollback with nothing open is accepted (and posts). A statement is run by its kind
// (FBStatement): a commit or rollback goes through the connection, as commit() and
// rollback() do; the text operations take a text that begins with COMMIT or ROLLBACK for
// one (FBStatement::fromText).
//
// A refused statement or commit rolls back the whole open transaction at once: its
// result carries the refusal (statement, SQLSTATE, the server's messages), the messages
// go into errorMetaData() and (but for the pre-fetching statements) into FBErrorManager's
// collected messages, the rollback posts FBTransactionDidRollback, and the text
// operations answer NO. The channel raises nothing for a refusal. A refused rollback is
// logged (its refusal carries no messages) and leaves the transaction flag unchanged. A
// connection that dropped is reconnected once per request (the open transaction is lost
// with it); one that cannot be reconnected is dropped, and every statement then is
// refused with "No connection to the database".
//
// The statement log: a versatile statement, and every statement (commit and rollback
// included) while the environment variable QUILLARY_STATEMENT_LOG is set to anything but
// "" or "0", is written to the system log with the server's errors. The password of a
// statement that carries one (a session switch with a password, a password change) is
// never written, nor put into an error text.
class KEELSTONE_EXPORT FBDatabaseChannel : public core::Object
{
    CORE_OBJECT(FBDatabaseChannel)
public:
    FBDatabaseChannel();
    ~FBDatabaseChannel() override;

    // The ready channel, or nil (after logging why): no database name and no port, no
    // launcher on the host, a database that does not run within 10 checks a second
    // apart, a refused connection or session (shown through FBErrorManager's
    // outputMessage).
    static core::Ref<FBDatabaseChannel>
    initWithConnectionDictionary(const core::Ref<core::Dictionary> &dictionary);
    static core::Ref<FBDatabaseChannel>
    initWithConnectionDictionaryFbexecPassword(const core::Ref<core::Dictionary> &dictionary,
                                               const QString &fbexecPassword);

    // Opens connection and session; a failure is shown through outputMessage.
    bool connect();
    // The same, raising "FBConnectFailed" or "FBCreateSessionFailed" with the client's
    // reason.
    void createSession();
    // The connection, reconnected when it dropped; nil when there is none.
    core::Ref<dbclient::FBDatabaseConnection> databaseConnection();

    // The launcher. Starting creates a database the launcher does not know; the waits
    // sleep a second between status checks (10 for a start, 5 for a stop).
    void setFBExecPassword(const QString &password);
    bool startDatabase();
    bool startDatabaseAndWait();
    // Stops the database through the session; the channel then has no connection.
    bool stopDatabase();
    // Deletes a stopped database.
    bool removeDatabaseFile();

    // Runs the statement by its kind. A transaction-mode statement with a mode value is
    // that of setTransactionMode: nothing is sent for the mode in force. An accepted
    // statement's rows stay on the connection until its cursor goes. `versatile` logs the
    // statement and its refusal.
    FBStatementResult execute(const FBStatement &statement, bool versatile = false);
    // A query whose first batch of at most rowCount rows comes with the answer; its
    // refusal is logged, not collected in the error manager.
    FBStatementResult executePreFetching(const QString &sql, unsigned rowCount,
                                         bool versatile = false);

    // Statements as texts: YES when the server accepted it. `meta` receives the client's
    // answer; the statement's rows stay for the meta's fetch handle.
    bool executeSQL(const QString &sql);
    bool executeSQLMeta(const QString &sql, core::Ref<dbclient::FBMetaData> *meta);
    bool executeSQLMetaVersatile(const QString &sql, core::Ref<dbclient::FBMetaData> *meta,
                                 bool versatile);
    // The first batch of at most rowCount rows goes to `into` (the connection's
    // buildRowsFrom reads it; fetchHandle and cancelFetch take the meta's fetch handle).
    // A refusal is logged, not collected in the error manager.
    bool executeSQLPreFetchInto(const QString &sql, unsigned rowCount, core::Id *into);
    bool executeSQLPreFetchIntoMeta(const QString &sql, unsigned rowCount, core::Id *into,
                                    core::Ref<dbclient::FBMetaData> *meta);
    bool executeSQLPreFetchIntoMetaVersatile(const QString &sql, unsigned rowCount, core::Id *into,
                                             core::Ref<dbclient::FBMetaData> *meta, bool versatile);
    bool commit();
    bool commitMeta(core::Ref<dbclient::FBMetaData> *meta);
    // Rolls back and posts FBTransactionDidRollback.
    bool rollback();
    bool rollbackAndNotifyMeta(bool notify, core::Ref<dbclient::FBMetaData> *meta);
    [[nodiscard]] bool hasTransaction() const { return _hasTransaction; }
    void setHasTransaction(bool hasTransaction) { _hasTransaction = hasTransaction; }
    // The errors of the last refused statement or commit; nil before the first.
    [[nodiscard]] core::Ref<dbclient::FBErrorMetaData> errorMetaData() const;

    // Modes: a new mode rolls back an open transaction first, then sends its SET
    // TRANSACTION; the mode in force sends nothing. -1 before the first.
    bool setTransactionMode(FBTransactionMode mode);
    [[nodiscard]] int transactionMode() const { return _mode; }
    bool setReadOnly() { return setTransactionMode(FBReadOnlyTransaction); }
    bool setOptimistic() { return setTransactionMode(FBOptimisticTransaction); }
    bool setPessimistic() { return setTransactionMode(FBPessimisticTransaction); }
    [[nodiscard]] bool isReadOnly() const { return _mode == FBReadOnlyTransaction; }
    [[nodiscard]] bool isOptimistic() const { return _mode == FBOptimisticTransaction; }
    [[nodiscard]] bool isPessimistic() const { return _mode == FBPessimisticTransaction; }

    // The user of the dictionary, upper-cased.
    [[nodiscard]] const QString &username() const { return _username; }
    [[nodiscard]] bool isSystemConnection() const;
    // The host after the fix-up: the local host under its own name.
    [[nodiscard]] const QString &host() const { return _host; }
    // Asked of the server; a null text when it cannot be asked.
    QString currentSchema();
    QString currentUser();
    // Switches the session user (upper-cased). A user the server refuses is made first,
    // as the system user, with a schema of its own name as its default schema; the
    // password (null: none) is the system user's. Raises the internal-inconsistency
    // exception "set session authorization NAME failed!" when the switch still fails.
    void setSessionAuthorization(const QString &name);
    void setSessionAuthorizationSuperPassword(const QString &name, const QString &password);

    // Large objects. writeBLOB answers the handle that stands for the data in SQL (empty
    // data too); the internal-inconsistency exception "writeBLOB returned nil" when the
    // client answers none. writeCLOB answers the client's literal, nil when it refuses.
    core::Ref<dbclient::FBBlobHandle> writeBLOB(const core::Ref<core::Data> &data);
    core::Id writeCLOB(const QString &text);
    core::Ref<core::Data> readBLOB(const core::Id &handle);
    core::Ref<core::String> readCLOB(const core::Id &handle);

    // Rows by column type, in database form: FBNull stays, large objects become handles
    // (the internal-inconsistency exception "writeCLOB returned nil" for a text the
    // client refuses), character texts are prepared (single quotes doubled) for the
    // literal writer. In memory form: a TIME text becomes a calendar date. Each answers
    // its argument when nothing changed, else a converted copy.
    core::Ref<core::Dictionary> convertRowToExternalEntity(const core::Ref<core::Dictionary> &row,
                                                           const FBEntity &entity);
    core::Ref<core::Array>
    convertRowToInternalAttributes(const core::Ref<core::Array> &row,
                                   const std::vector<core::Ref<FBAttribute>> &attributes);

    static void logString(const QString &text);
    // Whether QUILLARY_STATEMENT_LOG asks for every statement in the system log.
    [[nodiscard]] static bool logsAllStatements();

private:
    FBStatementResult noConnection(const QString &statement);
    FBStatementResult refusal(const core::Ref<dbclient::FBMetaData> &answer,
                              dbclient::FBDatabaseConnection &connection, const QString &statement);
    FBStatementResult commitTransaction();
    FBStatementResult rollbackTransaction(bool notify);
    FBStatementResult changeTransactionMode(FBTransactionMode mode);
    FBStatementResult send(const FBStatement &statement, bool versatile);
    int launcherStatus();

    QString _database;
    QString _port;
    QString _host;
    QString _username;
    QString _password;
    QString _databasePassword;
    QString _sessionName;
    core::Ref<dbclient::FBExecHandler> _exec; // the client's handler of the host, shared
    QString _fbexecpassword;
    core::Ref<dbclient::FBDatabaseConnection> _fbdc;
    core::Ref<dbclient::FBErrorMetaData> _errorMetaData;
    bool _hasTransaction = false;
    int _mode = -1;
};

// The full name the system's user database records for a login name; a null text when
// there is no such user.
[[nodiscard]] KEELSTONE_EXPORT QString FBFullUserNameForUserName(const QString &userName);

} // namespace keelstone
