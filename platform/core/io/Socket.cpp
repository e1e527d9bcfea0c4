/*
 * Makes, binds, listens on and connects IPv4 TCP sockets held in handles that own the descriptor.
 * The steps can be called one by one, or chained by listenOnLoopback and connectToHost, which keep
 * the order the kernel needs and stop at the first error. Failures travel back as a Result whose
 * text names the system call or the target.
 */
#include "Socket.h"

#include "FileHandle.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace core {

namespace {

// A null handle becomes -1, which the system calls refuse with EBADF, so the functions below
// report it as an ordinary error.
int fdOf(const Ref<FileHandle> &socket)
{
    return socket ? socket->fileDescriptor() : -1;
}

Result<SocketAddress> addressOf(const sockaddr_in &sa)
{
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text))
        return systemError(QStringLiteral("inet_ntop"), errno);
    return SocketAddress{QString::fromLatin1(text), ntohs(sa.sin_port)};
}

Result<SocketAddress> nameOf(const Ref<FileHandle> &socket, bool peer)
{
    // Has room for an address of another family, so an IPv6 socket is recognised by its family and
    // refused below.
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int fd = fdOf(socket);
    int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &len)
                 : ::getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    if (r < 0)
        return systemError(peer ? QStringLiteral("getpeername") : QStringLiteral("getsockname"),
                           errno);
    if (ss.ss_family != AF_INET)
        return fail(QStringLiteral("not an IPv4 socket"));
    return addressOf(reinterpret_cast<const sockaddr_in &>(ss));
}

} // namespace

Result<Ref<FileHandle>> Socket::createTcpSocket()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return systemError(QStringLiteral("socket"), errno);
    return make<FileHandle>(fd, true);
}

Result<void> Socket::bindToLoopback(const Ref<FileHandle> &socket, quint16 port, bool reuseAddress)
{
    int fd = fdOf(socket);
    if (reuseAddress) {
        int on = 1;
        // Has to come before bind to have an effect on it; it lets a restarted service take its
        // port while old connections still linger.
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0)
            return systemError(QStringLiteral("setsockopt SO_REUSEADDR"), errno);
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // The loopback address keeps the socket out of reach of other machines. With port 0 the system
    // picks a free port, which localAddress then tells.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) < 0)
        return systemError(QStringLiteral("bind 127.0.0.1:%1").arg(port), errno);
    return {};
}

Result<void> Socket::listen(const Ref<FileHandle> &socket, int backlog)
{
    int fd = fdOf(socket);
    if (::listen(fd, backlog) < 0)
        return systemError(QStringLiteral("listen"), errno);
    // A connection that goes between readiness and accept must not block the loop.
    int flags = ::fcntl(fd, F_GETFL);
    // Adds O_NONBLOCK to the flags already set instead of replacing them.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return systemError(QStringLiteral("fcntl"), errno);
    return {};
}

Result<Ref<FileHandle>> Socket::listenOnLoopback(quint16 port, bool reuseAddress, int backlog)
{
    auto socket = createTcpSocket();
    if (!socket)
        return socket;
    if (auto r = bindToLoopback(*socket, port, reuseAddress); !r)
        return r.failure();
    if (auto r = listen(*socket, backlog); !r)
        return r.failure();
    return socket;
}

Result<QString> Socket::resolveHost(const QString &host)
{
    if (host.isEmpty())
        return fail(QStringLiteral("no host name"));
    addrinfo hints{};
    // Restricts the answers to IPv4, which is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    int r = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
    if (r != 0 || !found)
        return fail(QStringLiteral("%1: %2").arg(host, QString::fromLocal8Bit(::gai_strerror(r))));
    // Takes the first answer and copies it out as text before freeaddrinfo releases the list.
    auto address = addressOf(*reinterpret_cast<const sockaddr_in *>(found->ai_addr));
    ::freeaddrinfo(found);
    if (!address)
        return address.failure();
    return address->address;
}

Result<void> Socket::connectToAddress(const Ref<FileHandle> &socket, const QString &address,
                                      quint16 port)
{
    int fd = fdOf(socket);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr) != 1)
        return fail(QStringLiteral("not an IPv4 address: %1").arg(address));
    const QString what = QStringLiteral("connect %1:%2").arg(address).arg(port);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0)
        return {};
    // EINPROGRESS comes from a non-blocking socket. It is waited for like an interruption, so the
    // caller gets the final outcome in both cases.
    if (errno != EINTR && errno != EINPROGRESS)
        return systemError(what, errno);
    // Interrupted: the connection goes on by itself; wait for its outcome.
    pollfd p{fd, POLLOUT, 0};
    // Waits without a time limit, and a signal during the wait just starts it again.
    while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR)
            return systemError(what, errno);
    }
    // A socket turns writable when the attempt fails too, so readiness proves nothing; SO_ERROR
    // holds the outcome, 0 for connected.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
        return systemError(what, errno);
    if (err != 0)
        return systemError(what, err);
    return {};
}

Result<Ref<FileHandle>> Socket::connectToHost(const QString &host, quint16 port)
{
    // Resolved before the socket is made, so an unknown name costs no descriptor.
    auto address = resolveHost(host);
    if (!address)
        return address.failure();
    auto socket = createTcpSocket();
    if (!socket)
        return socket;
    if (auto r = connectToAddress(*socket, *address, port); !r)
        return r.failure();
    return socket;
}

Result<SocketAddress> Socket::localAddress(const Ref<FileHandle> &socket)
{
    return nameOf(socket, false);
}

Result<SocketAddress> Socket::peerAddress(const Ref<FileHandle> &socket)
{
    return nameOf(socket, true);
}

} // namespace core
