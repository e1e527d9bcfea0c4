#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBFrameReader.h"

#include <platform/core/runtime/Object.h>

#include <QHash>

namespace core {
class FileHandle;
class Notification;
} // namespace core

namespace keelstone {

class FBConnection;
class FBProxy;

// One accepted client of a serving connection. It receives frames in the background
// through the run loop, carries out each request to the end (the call and the writing of
// its reply) before it takes the next, and keeps alive the local proxies handed out to
// its client until the client releases them or the port goes. Only handles handed out on
// this port are accepted from its client. When the client closes its socket, sends a
// frame longer than FBFrameReader::MaxMessageLength or a message that cannot be read, the
// port closes and posts FBClientDidDisconnectNotification with itself as object.
class KEELSTONE_EXPORT FBPort final : public core::Object
{
    CORE_OBJECT(FBPort)
public:
    FBPort(core::Ref<core::FileHandle> handle, FBConnection *connection);
    ~FBPort() override;

    // Starts receiving.
    void start();
    void readCompleted(const core::Ref<core::Notification> &notification);
    void handleReceivedMessage(const QByteArray &message);

    // The connection's proxy of the object, listed on this port. Raises FBGeneralException
    // for an object that serves no protocol remotely.
    core::Ref<FBProxy> proxyForLocal(const core::Id &object);
    void removeProxy(FBProxy *proxy);
    // The proxy of a handle handed out on this port; nil for any other handle.
    [[nodiscard]] core::Ref<FBProxy> proxyForHandle(quint32 handle) const;

    [[nodiscard]] const core::Ref<core::FileHandle> &fileHandle() const { return _handle; }
    [[nodiscard]] FBConnection *connection() const { return _connection; }
    // Called by the connection when it goes before the port.
    void detachFromConnection() { _connection = nullptr; }

private:
    QByteArray rootReply();
    QByteArray invocationReply(const core::Ref<core::Array> &parameter);
    void releaseHandle(const core::Ref<core::Array> &parameter);
    // Closes the socket and tells the connection that the client is gone.
    void close();

    core::Ref<core::FileHandle> _handle;
    QHash<quint32, core::Ref<FBProxy>> _proxies;
    FBConnection *_connection =
        nullptr; // not owned: the connection owns its ports and detaches them
    FBFrameReader _message;
    bool _closed = false;
};

} // namespace keelstone
