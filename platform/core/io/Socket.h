#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Fwd.h"
#include "platform/core/runtime/Result.h"

#include <QString>

namespace core {

class FileHandle;

// An IPv4 address and port, the address as dotted text.
struct CORE_EXPORT SocketAddress
{
    QString address;
    quint16 port = 0;
};

// TCP sockets over plain socket calls, for the messaging layer. Every step answers a
// Result so the caller can report each failure in its own words. Sockets are
// close-on-exec and owned by the handle answered. Listening sockets are IPv4 on the
// loopback interface only, and set no address reuse unless asked: a port that an
// earlier socket still holds cannot be bound then.
class CORE_EXPORT Socket
{
public:
    static Result<Ref<FileHandle>> createTcpSocket();
    // Port 0 binds a free port (read it back with localAddress).
    static Result<void> bindToLoopback(const Ref<FileHandle> &socket, quint16 port,
                                       bool reuseAddress = false);
    static Result<void> listen(const Ref<FileHandle> &socket, int backlog = 5);
    // The three steps above.
    static Result<Ref<FileHandle>> listenOnLoopback(quint16 port, bool reuseAddress = false,
                                                    int backlog = 5);

    // The first IPv4 address of a host name or dotted address.
    static Result<QString> resolveHost(const QString &host);
    // Connects (blocking) to a dotted IPv4 address.
    static Result<void> connectToAddress(const Ref<FileHandle> &socket, const QString &address,
                                         quint16 port);
    // Resolves, creates and connects.
    static Result<Ref<FileHandle>> connectToHost(const QString &host, quint16 port);

    static Result<SocketAddress> localAddress(const Ref<FileHandle> &socket);
    static Result<SocketAddress> peerAddress(const Ref<FileHandle> &socket);
};

} // namespace core
