/*
 * Runs both ends of a socket conversation. A server end accepts clients through run loop
 * notifications, checks the user behind each socket, wraps it in an FBPort and asks for the next
 * one. A client end connects, makes the same check and then trades one request for one reply in a
 * blocking read loop. Both use a table of unowned proxies, found by handle and, for local objects,
 * by object. Proxies and ports are made with a pointer to the connection, so teardown cuts those
 * links before the socket is closed.
 */
#include "FBConnection.h"

#include "FBMessage.h"
#include "FBMessagingError_p.h"
#include "FBPort.h"
#include "FBProxy.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Number.h>
#include <platform/core/io/PeerCredentials.h>
#include <platform/core/runtime/Protocol.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/Socket.h>

#include <QDeadlineTimer>

#include <algorithm>

#include <poll.h>
#include <unistd.h>

namespace keelstone {

using core::Id;
using core::Ref;

CORE_DEFINE_CLASS(FBConnection, core::Object, "FBConnection") {}

namespace {

// A function-local static, so the table exists at the first registration even when that comes from
// another file's static initializer. It is shared by the whole process.
QHash<const core::Class *, const core::Protocol *> &remoteProtocols()
{
    static QHash<const core::Class *, const core::Protocol *> table;
    return table;
}

// Whether the process at the other end of a loopback connection runs as our user; the
// reason when it does not or cannot be told.
bool peerIsOurUser(core::Result<uid_t> uid, QString *why)
{
    // A failed lookup counts as a refusal, with its error text as the reason.
    if (!uid) {
        *why = uid.error();
        return false;
    }
    if (*uid != ::geteuid()) {
        *why = QStringLiteral("it runs as user %1").arg(*uid);
        return false;
    }
    return true;
}

// How long a client waits for the serving process to accept its connection.
constexpr int AcceptWaitMilliseconds = 5000;

bool hungUp(int fd)
{
    // The zero timeout only samples the socket. POLLRDHUP has to be asked for, while poll reports
    // POLLHUP and POLLERR unasked; unread data alone does not count as a hang-up.
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The serving process's user is known only once it has accepted the connection. Until it
// has, the run loop turns (a server of this very process accepts meanwhile) and the
// question is asked again; a server that closes the connection or does not accept it in
// time is refused.
bool serverIsOurUser(const core::FileHandle &handle, QString *why)
{
    const int fd = handle.fileDescriptor();
    auto uid = core::PeerCredentials::peerUserId(fd);
    const QDeadlineTimer deadline(AcceptWaitMilliseconds);
    // The pause doubles up to a cap: 1, 2, 4, 8, 16, then 20 ms each time. A quick accept is
    // noticed quickly and a slow one costs few turns.
    for (int wait = 1; core::PeerCredentials::isNotAcceptedYet(uid);
         wait = std::min(wait * 2, 20)) {
        // Looked at before the deadline, so that a server that closed is not reported as one that
        // was too slow.
        if (hungUp(fd)) {
            *why = QStringLiteral("it closed the connection");
            return false;
        }
        if (deadline.hasExpired()) {
            *why = QStringLiteral("it did not accept the connection");
            return false;
        }
        // The condition is never met, so the loop turns for the whole pause. Other run loop work
        // can therefore run inside connectionWithPortHost.
        core::RunLoop::currentRunLoop()->runUntil([] { return false; }, QDeadlineTimer(wait));
        uid = core::PeerCredentials::peerUserId(fd);
    }
    return peerIsOurUser(uid, why);
}

} // namespace

FBConnection::FBConnection(bool server) : _isServer(server) {}

FBConnection::~FBConnection()
{
    cutOff();
}

void FBConnection::cutOff()
{
    // The registered handlers capture a plain `this`, so they have to go before the object does.
    auto *center = core::NotificationCenter::defaultCenter();
    center->removeObserver(this);
    // Nothing of ours is sent any more: freed proxies stay silent.
    for (FBProxy *proxy : std::as_const(_proxiesByHandle))
        proxy->invalidateConnection();
    // Cleared only after the loop above has told each proxy. That includes _rootProxy, which is
    // released later, with the members.
    _proxiesByHandle.clear();
    _proxiesByObject.clear();
    // A port may be held elsewhere and outlive this connection, so it is told to let go of it.
    for (const Ref<FBPort> &port : _ports)
        port->detachFromConnection();
    if (_handle)
        _handle->closeFile();
}

Ref<FBConnection> FBConnection::connectionWithPort(int port)
{
    auto socket = core::Socket::createTcpSocket();
    if (!socket) {
        detail::logerror(QStringLiteral("Socket could not be created!"));
        return {};
    }
    // No address reuse: a port that an earlier socket still holds is not taken over.
    if (port < 0 || port > 0xFFFF || !core::Socket::bindToLoopback(*socket, quint16(port), false)) {
        detail::logerror(QStringLiteral("Socket could not be bound!"));
        return {};
    }
    if (!core::Socket::listen(*socket, 5)) {
        detail::logerror(QStringLiteral("Queue could not be created!"));
        return {};
    }
    // Built only once the socket listens, so a failed step has no connection to undo. The handle
    // is set before startAccepting, which observes it and calls it.
    Ref<FBConnection> connection(new FBConnection(true));
    connection->_handle = *socket;
    connection->_lastMessageDate = core::CalendarDate::calendarDate();
    connection->startAccepting();
    return connection;
}

void FBConnection::startAccepting()
{
    // The observer is in place before the first accept is asked for, so its notification cannot be
    // missed. One request announces one client; connectionAccepted asks for the next.
    core::NotificationCenter::defaultCenter()->addObserver(
        this, core::FileHandleConnectionAcceptedNotification, _handle.get(),
        [this](const Ref<core::Notification> &n) { connectionAccepted(n); });
    _handle->acceptConnectionInBackgroundAndNotify();
}

Ref<FBConnection> FBConnection::connectionWithPortHost(int port, const QString &host)
{
    if (host.isEmpty()) {
        detail::logerror(QStringLiteral("Host needs to be specified"));
        return {};
    }
    auto address = core::Socket::resolveHost(host);
    if (!address) {
        detail::logerror(QStringLiteral("Host could not be found"));
        return {};
    }
    auto socket = core::Socket::createTcpSocket();
    if (!socket) {
        detail::logerror(QStringLiteral("Socket could not be created"));
        return {};
    }
    // The range is tested before the cast, which would fold larger numbers: 65616 would become
    // port 80.
    if (port < 0 || port > 0xFFFF ||
        !core::Socket::connectToAddress(*socket, *address, quint16(port))) {
        detail::logerror(QStringLiteral("Connection could not be established"));
        return {};
    }
    QString why;
    // Checked before a connection object exists, so no request can be written to a refused server.
    // The reason goes to the log; the error manager gets the same text as for a failed connect.
    if (!serverIsOurUser(**socket, &why)) {
        core::Log::error(
            QStringLiteral("The serving process on port %1 is refused: %2").arg(port).arg(why));
        detail::logerror(QStringLiteral("Connection could not be established"));
        return {};
    }
    Ref<FBConnection> connection(new FBConnection(false));
    connection->_handle = *socket;
    return connection;
}

void FBConnection::setRemoteProtocolForClass(const core::Protocol *protocol, const core::Class *cls)
{
    CORE_ASSERT(cls != nullptr);
    // A null protocol withdraws the class's own entry; one registered for a superclass then
    // applies again.
    if (protocol)
        remoteProtocols().insert(cls, protocol);
    else
        remoteProtocols().remove(cls);
}

const core::Protocol *FBConnection::remoteProtocolForClass(const core::Class *cls)
{
    // The nearest class wins: with only a base class registered its subclasses answer that
    // protocol, and an entry for a subclass overrides it from there down.
    for (const core::Class *k = cls; k; k = k->superclass())
        if (const core::Protocol *p = remoteProtocols().value(k, nullptr))
            return p;
    return nullptr;
}

void FBConnection::setRootObject(const Id &object, const core::Protocol *protocol)
{
    // Clearing the root with a null object needs no protocol.
    CORE_ASSERT(!object || protocol != nullptr);
    _rootObject = object;
    _rootProtocol = protocol;
}

const core::Protocol *FBConnection::servedProtocolForObject(const core::Object *object) const
{
    if (!object)
        return nullptr;
    // The root is matched by identity and answers the protocol given with it, even when its class
    // has another one registered.
    if (object == _rootObject.get())
        return _rootProtocol;
    return remoteProtocolForClass(object->classObject());
}

void FBConnection::setLastMessageDate(const Ref<core::CalendarDate> &date)
{
    _lastMessageDate = date;
}

void FBConnection::connectionAccepted(const Ref<core::Notification> &notification)
{
    // Code called below may drop the last outside reference; this one keeps the members valid
    // until the return.
    Ref<FBConnection> self(this);
    auto info = notification->userInfo();
    auto accepted = info ? core::cast<core::FileHandle>(
                               info->objectForKey(core::FileHandleNotificationFileHandleItem))
                         : nullptr;
    bool failed = !accepted;
    if (accepted) {
        QString why;
        // Tested before a port is made, so a refused client never gets one. A refusal leaves
        // `failed` false: accepting itself worked, and the next client is awaited without delay.
        if (!peerIsOurUser(core::PeerCredentials::peerUserId(accepted->fileDescriptor()), &why)) {
            core::Log::error(QStringLiteral("A client is refused: %1").arg(why));
            accepted->closeFile();
        } else {
            auto port = core::make<FBPort>(accepted, this);
            // Observer and list entry both precede start(), so a disconnect reported from within
            // it already finds them.
            core::NotificationCenter::defaultCenter()->addObserver(
                this, FBClientDidDisconnectNotification, port.get(),
                [this](const Ref<core::Notification> &n) { clientDidDisconnect(n); });
            _ports.push_back(port);
            port->start();
        }
    } else {
        auto error =
            info ? core::cast<core::Number>(info->objectForKey(core::FileHandleError)) : nullptr;
        core::Log::error(QStringLiteral("Accepting a client failed: error %1")
                             .arg(error ? error->intValue() : 0));
    }
    // The listening handle may have been closed meanwhile; a closed one is not asked for more
    // clients.
    if (_handle->fileDescriptor() < 0)
        return;
    if (failed) {
        // A failure such as too many open files would come back at once: wait a little.
        core::RunLoop::currentRunLoop()->performAfterDelay(self, 0.1, [this] {
            // Tested again, since the handle may have been closed during the delay. The `self`
            // passed along keeps the connection for this block.
            if (_handle->fileDescriptor() >= 0)
                _handle->acceptConnectionInBackgroundAndNotify();
        });
    } else {
        _handle->acceptConnectionInBackgroundAndNotify();
    }
}

void FBConnection::clientDidDisconnect(const Ref<core::Notification> &notification)
{
    // An observer of the notification posted at the end may release the connection.
    Ref<FBConnection> self(this);
    auto port = core::cast<FBPort>(notification->object());
    if (!port)
        return;
    // Removed first, so that this port cannot bring the handler back here. The local `port` keeps
    // it alive while it is detached and erased.
    core::NotificationCenter::defaultCenter()->removeObserverNameObject(
        this, FBClientDidDisconnectNotification, port.get());
    port->detachFromConnection();
    std::erase(_ports, port);
    // Posted last, so observers find the port already gone from ports(). The connection is the
    // object here, so the handlers bound to single ports do not answer it.
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBClientDidDisconnectNotification, self);
}

Ref<FBProxy> FBConnection::proxyForLocal(const Id &object)
{
    CORE_ASSERT(object);
    // While its proxy lives, an object keeps travelling under the same handle.
    if (FBProxy *known = _proxiesByObject.value(object.get(), nullptr))
        return Ref<FBProxy>(known);
    quint32 handle;
    // Zero is never given out, and after the 32-bit counter wraps, handles still in use are passed
    // over: 4294967295 is followed by 0, which is skipped, then by 1 if that is free.
    do
        handle = ++_lastHandle;
    while (handle == 0 || _proxiesByHandle.contains(handle));
    auto proxy = core::make<FBProxy>(object, handle, this);
    // Both tables hold plain pointers and keep nothing alive; the returned reference is what holds
    // the new proxy.
    _proxiesByHandle.insert(handle, proxy.get());
    _proxiesByObject.insert(object.get(), proxy.get());
    return proxy;
}

Ref<FBProxy> FBConnection::proxyForRemote(quint32 handle)
{
    if (FBProxy *known = _proxiesByHandle.value(handle, nullptr))
        return Ref<FBProxy>(known);
    auto proxy = core::make<FBProxy>(handle, this);
    // Entered by handle only: there is no local object to index it by.
    _proxiesByHandle.insert(handle, proxy.get());
    return proxy;
}

void FBConnection::removeProxy(FBProxy *proxy)
{
    if (!proxy)
        return;
    // An entry is erased only if it points to this very proxy, so another one that has taken over
    // the handle or the object keeps its place.
    auto it = _proxiesByHandle.find(proxy->identifier());
    if (it != _proxiesByHandle.end() && it.value() == proxy)
        _proxiesByHandle.erase(it);
    if (const core::Object *object = proxy->realObject().get()) {
        auto o = _proxiesByObject.find(object);
        if (o != _proxiesByObject.end() && o.value() == proxy)
            _proxiesByObject.erase(o);
    }
}

FBProxy *FBConnection::localProxyForHandle(quint32 handle) const
{
    FBProxy *proxy = _proxiesByHandle.value(handle, nullptr);
    // The table holds both kinds; the handle of a remote proxy is answered like an unknown one.
    return proxy && !proxy->isRemoteProxy() ? proxy : nullptr;
}

void FBConnection::sendCommand(const QByteArray &message)
{
    // A closed connection raises the same exception as a failed write, so callers have one case to
    // handle.
    if (!_handle || _handle->fileDescriptor() < 0)
        core::Exception::raise(core::FileHandleOperationException,
                               QStringLiteral("writeData: the connection is closed"));
    FBMessage::sendMessage(*_handle, message);
}

std::optional<QByteArray> FBConnection::responseForRequest(const QByteArray &request)
{
    // A server's own handle is the listening socket, which carries no replies.
    if (_isServer || !_handle || _handle->fileDescriptor() < 0)
        return std::nullopt;
    try {
        FBMessage::sendMessage(*_handle, request);
        // Buffered bytes are tried before each read, so it blocks only when a frame is unfinished.
        // A 10-byte reply arriving as 3 and 11 bytes is Incomplete at 0 and 3 and complete at 14,
        // header included.
        for (;;) {
            QByteArray reply;
            switch (_reply.next(&reply)) {
            case FBFrameReader::Status::Message:
                return reply;
            case FBFrameReader::Status::TooLong:
                core::Log::error(
                    QStringLiteral("A reply of %1 bytes exceeds the limit of %2 bytes: "
                                   "the connection is closed")
                        .arg(_reply.announcedLength())
                        .arg(FBFrameReader::MaxMessageLength));
                // The oversized body is not read, so the start of the next frame cannot be found
                // and the stream is given up.
                _reply.clear();
                _handle->closeFile();
                return std::nullopt;
            case FBFrameReader::Status::Incomplete:
                // Leaves the switch only; the loop goes on to read more.
                break;
            }
            Ref<core::Data> chunk = _handle->availableData();
            if (!chunk || chunk->length() == 0)
                return std::nullopt; // the server closed the socket
            _reply.append(chunk->bytes());
        }
    } catch (const core::Exception &e) {
        core::Log::error(
            QStringLiteral("The connection to the serving process failed: %1").arg(e.reason()));
        // Half a frame may have been sent or received. Dropping the rest and closing keeps a later
        // request from being paired with the wrong reply.
        _reply.clear();
        _handle->closeFile();
        return std::nullopt;
    }
}

Ref<FBProxy> FBConnection::rootProxy()
{
    if (_isServer)
        return {};
    if (_rootProxy)
        return _rootProxy;
    auto reply =
        responseForRequest(FBMessage::messageWithCommandParameter(FBRootRequestCommand, nullptr));
    if (!reply)
        return {};
    Ref<core::Array> parameter;
    FBMessage::extractCommandParameter(*reply, nullptr, &parameter);
    auto entry = parameter && parameter->count() > 0
                     ? core::cast<core::Data>(parameter->objectAtIndex(0))
                     : nullptr;
    // A handle is exactly four bytes. Anything else leaves _rootProxy empty, so the next call asks
    // again.
    if (!entry || entry->length() != 4)
        return {};
    _rootProxy = proxyForRemote(FBMessage::decodeProxy(entry->bytes()));
    return _rootProxy;
}

} // namespace keelstone
