#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBFrameReader.h"

#include <platform/core/runtime/Object.h>

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace core {
class CalendarDate;
class FileHandle;
class Notification;
class Protocol;
} // namespace core

namespace keelstone {

class FBPort;
class FBProxy;

// One end of the messaging layer between the application and a job tool, over TCP on the
// loopback interface.
//
// A server (connectionWithPort) listens on a port without address reuse, accepts any
// number of clients through the run loop and serves its root object to them: each client
// becomes an FBPort. Clients that run as another user are closed at once. Remote calls
// reach only the operations of a declared protocol: the root object's, given with it, and
// for objects handed out by handle the protocol their class serves remotely
// (setRemoteProtocolForClass); anything else is answered with an exception. When a client
// goes the server posts FBClientDidDisconnectNotification with itself as object.
//
// A client (connectionWithPortHost) connects and talks synchronously: a request is
// written and the client blocks, reading, until the reply is complete. It refuses a server
// of another user.
//
// Socket failures are not raised: their texts are collected in the error manager and the
// factories answer nil. Everything runs on the thread of the run loop; nothing is locked.
class KEELSTONE_EXPORT FBConnection final : public core::Object
{
    CORE_OBJECT(FBConnection)
public:
    ~FBConnection() override;

    // A server on the port; nil when the socket cannot be created ("Socket could not be
    // created!"), bound ("Socket could not be bound!") or made to listen ("Queue could not
    // be created!").
    static core::Ref<FBConnection> connectionWithPort(int port);
    // A client of the port on the host; nil with "Host needs to be specified", "Host could
    // not be found", "Socket could not be created" or "Connection could not be established".
    static core::Ref<FBConnection> connectionWithPortHost(int port, const QString &host);

    // The protocol that objects of the class (and its subclasses) serve when they are
    // handed out by handle.
    static void setRemoteProtocolForClass(const core::Protocol *protocol, const core::Class *cls);
    [[nodiscard]] static const core::Protocol *remoteProtocolForClass(const core::Class *cls);

    // The object that clients receive as root, and the protocol it serves to them.
    void setRootObject(const core::Id &object, const core::Protocol *protocol);
    [[nodiscard]] const core::Id &rootObject() const { return _rootObject; }
    // The protocol through which clients may call the object: the root's, else its class's;
    // nullptr when it serves none.
    [[nodiscard]] const core::Protocol *servedProtocolForObject(const core::Object *object) const;

    // Client: writes the request frame and blocks until the reply frame is complete; no
    // value when the server closed the socket, the reply is longer than the limit or the
    // socket fails (the connection is then cut off).
    std::optional<QByteArray> responseForRequest(const QByteArray &request);
    // Writes one frame and does not wait; raises FileHandleOperationException when the
    // socket fails.
    void sendCommand(const QByteArray &message);

    [[nodiscard]] const core::Ref<core::FileHandle> &fileHandle() const { return _handle; }
    [[nodiscard]] bool isServer() const { return _isServer; }
    [[nodiscard]] bool isClient() const { return !_isServer; }
    [[nodiscard]] const std::vector<core::Ref<FBPort>> &ports() const { return _ports; }
    [[nodiscard]] const core::Ref<core::CalendarDate> &lastMessageDate() const
    {
        return _lastMessageDate;
    }
    void setLastMessageDate(const core::Ref<core::CalendarDate> &date);

    void connectionAccepted(const core::Ref<core::Notification> &notification);
    void clientDidDisconnect(const core::Ref<core::Notification> &notification);

    // The table's local proxy of the object, made with a new handle when there is none.
    core::Ref<FBProxy> proxyForLocal(const core::Id &object);
    // The table's remote proxy of the handle, made when there is none.
    core::Ref<FBProxy> proxyForRemote(quint32 handle);
    void removeProxy(FBProxy *proxy);
    // The local proxy of a handle; nullptr when none lives.
    [[nodiscard]] FBProxy *localProxyForHandle(quint32 handle) const;
    // Client: the proxy of the server's root object, asked for once; nil on a server and
    // when no reply comes (the next call asks again).
    core::Ref<FBProxy> rootProxy();

private:
    explicit FBConnection(bool server);
    void startAccepting();
    void cutOff();

    core::Ref<core::FileHandle> _handle;
    bool _isServer = false;
    std::vector<core::Ref<FBPort>> _ports;
    core::Id _rootObject;
    const core::Protocol *_rootProtocol = nullptr; // not owned: protocols live for the process
    core::Ref<FBProxy> _rootProxy;
    // The proxy table; proxies take themselves out when freed.
    QHash<quint32, FBProxy *> _proxiesByHandle;
    QHash<const core::Object *, FBProxy *> _proxiesByObject;
    quint32 _lastHandle = 0;
    core::Ref<core::CalendarDate> _lastMessageDate;
    FBFrameReader _reply;
};

} // namespace keelstone
