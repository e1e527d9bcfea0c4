#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Result.h>

#include <QString>

namespace dbclient {

// The launcher's own work on one server of its host, done as the bootstrap user over
// the server's local socket: whether it answers, installing and upgrading the server
// kit, and checking a stop proof.
class DBCLIENT_EXPORT ServerBootstrap
{
public:
    ServerBootstrap(QString socketFolder, int port)
        : _socketFolder(std::move(socketFolder)), _port(port)
    {
    }

    // The server accepts connections.
    [[nodiscard]] bool answers() const;
    // Makes the server database and installs the whole kit up to `version` in one
    // transaction. "_SYSTEM" starts without a password.
    [[nodiscard]] core::Result<void> install(bool rlpriv, int version) const;
    // Brings a database of an older kit to this kit's version before anybody works in it;
    // one of a newer kit is refused, since the clients of this version would misread it.
    [[nodiscard]] core::Result<void> upgrade(const QString &name) const;
    // Whether a session of "_SYSTEM" holds the advisory lock (key1, key2): the proof that
    // whoever asks to stop the database could log in as the system user. Neither the
    // password nor its digest ever reaches the launcher.
    [[nodiscard]] core::Result<void> checkStopProof(quint32 key1, quint32 key2) const;

private:
    QString _socketFolder;
    int _port;
};

} // namespace dbclient
