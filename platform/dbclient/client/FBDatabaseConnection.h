#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Object.h>

#include <QString>

#include <memory>

namespace dbclient {

class FBBlobHandle;
class FBErrorMetaData;
class FBExecHandler;
class FBMetaData;

// One connection to one database: opened by name through the host's launcher or by port,
// then a session as one user. Statements are FrontBase SQL, translated for the server;
// each runs inside an implicit transaction that `commit` or `rollback` ends. A statement
// that leaves rows keeps them whole under a fetch handle, handed out in batches that
// `buildRowsFrom` turns into rows of values typed by the columns' declared types.
// Passwords and digests never appear in an error text or a log.
class DBCLIENT_EXPORT FBDatabaseConnection final : public core::Object
{
    CORE_OBJECT(FBDatabaseConnection)
public:
    FBDatabaseConnection();
    ~FBDatabaseConnection() override;

    // Stored only: connections are never shared.
    static void setShareDatabaseConnections(bool share);
    // A connection not yet opened, or nil with errorMessage() telling why. The password
    // is the database password's digest or "" (checked by the launcher when the database
    // has one).
    static core::Ref<FBDatabaseConnection>
    connectToDatabaseNamedOnHostPassword(const QString &name, const QString &host,
                                         const QString &password);
    static core::Ref<FBDatabaseConnection>
    connectToDatabaseUsingPortOnHostPassword(int port, const QString &host,
                                             const QString &password);
    static QString errorMessage();

    // Opens the session. The password is the user's digest, or "" for a user without one.
    core::Ref<FBMetaData> createSessionSessionUserPasswordSystemUser(const QString &sessionName,
                                                                     const QString &user,
                                                                     const QString &password,
                                                                     const QString &systemUser);

    core::Ref<FBMetaData> executeDirectSQL(const QString &sql);
    // As executeDirectSQL; the first batch of at most rowCount rows goes to `into` (nil
    // when the statement left no rows).
    core::Ref<FBMetaData> executeDirectSQLPreFetchInto(const QString &sql, int rowCount,
                                                       core::Id *into);
    // The next batch of the handle's rows; nil when none is left or the handle is unknown.
    core::Id fetchHandle(int rowCount, int handle);
    // The rows of a batch: an array of rows, each an array of column values.
    core::Ref<core::Array> buildRowsFrom(const core::Id &batch);
    void cancelFetch(int handle);

    // The mode of the transactions begun from now on, as SET TRANSACTION sets it: whether
    // they are serializable (else read committed) and read only.
    core::Ref<FBMetaData> setTransactionMode(bool serializable, bool readOnly);
    core::Ref<FBMetaData> commit();
    core::Ref<FBMetaData> rollback();
    // Asks the launcher to stop the database, with this session's credentials.
    core::Ref<FBMetaData> stopDatabase();
    [[nodiscard]] core::Ref<FBErrorMetaData> errorMetaData() const;

    [[nodiscard]] bool connected() const;
    // A new server connection with the same session; an open transaction is lost.
    bool reconnect();
    void close();

    // Large objects. writeBLOB answers a handle; writeCLOB the quoted text that stands
    // for the value in SQL (nil, with an error, for text holding a NUL character).
    core::Ref<FBBlobHandle> writeBLOB(const core::Ref<core::Data> &data);
    core::Id writeCLOB(const QString &text);
    core::Ref<core::Data> readBLOB(const core::Id &handle);
    core::Ref<core::String> readCLOB(const core::Id &handle);

    // The emulated session user and the transaction mode (for tests and the shell).
    [[nodiscard]] QString sessionUser() const;
    [[nodiscard]] bool inTransaction() const;

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace dbclient
