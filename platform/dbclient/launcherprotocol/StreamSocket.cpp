/*
 * Wraps one socket descriptor, local or TCP, that the object owns and closes. The static functions
 * make connected or listening sockets, and accept turns a waiting connection into another object.
 * Connected sockets from connectLocal and connectTcp block, while listeners and accepted sockets
 * do not, so callers of the latter must expect EAGAIN. Failed system calls come back as results
 * that carry errno.
 */
#include "StreamSocket.h"

#include <platform/core/io/PeerCredentials.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dbclient {

namespace {

core::Result<sockaddr_un> localAddress(const QString &path)
{
    const QByteArray p = path.toLocal8Bit();
    sockaddr_un addr{};
    // An equal length is refused as well, which leaves room for the closing zero byte that the
    // cleared structure already holds.
    if (p.isEmpty() || size_t(p.size()) >= sizeof(addr.sun_path))
        return core::Error{QStringLiteral("Socket path too long: %1").arg(path), ENAMETOOLONG};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    return addr;
}

} // namespace

StreamSocket::~StreamSocket()
{
    close();
}

StreamSocket &StreamSocket::operator=(StreamSocket &&other) noexcept
{
    // Without this test a move onto itself would close the descriptor it should keep.
    if (this != &other) {
        close();
        _fd = other.release();
    }
    return *this;
}

// Gives up ownership: the caller must close the descriptor, and this object's destructor no longer
// does.
int StreamSocket::release()
{
    const int fd = _fd;
    _fd = -1;
    return fd;
}

void StreamSocket::close()
{
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
}

core::Result<StreamSocket> StreamSocket::connectLocal(const QString &path)
{
    auto addr = localAddress(path);
    if (!addr)
        return addr.failure();
    StreamSocket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.isOpen())
        return core::systemError(QStringLiteral("socket"), errno);
    int r;
    do
        r = ::connect(s._fd, reinterpret_cast<const sockaddr *>(&addr.value()),
                      sizeof(sockaddr_un));
    while (r != 0 && errno == EINTR);
    if (r != 0)
        return core::systemError(QStringLiteral("Cannot connect to %1").arg(path), errno);
    return s;
}

core::Result<StreamSocket> StreamSocket::listenLocal(const QString &path)
{
    auto addr = localAddress(path);
    if (!addr)
        return addr.failure();
    // A socket file outlives its listener and would make bind fail. A successful connection shows
    // a live listener, which is left alone; otherwise the file is removed.
    if (connectLocal(path))
        return core::Error{QStringLiteral("Something already listens on %1").arg(path), EADDRINUSE};
    ::unlink(path.toLocal8Bit().constData());
    StreamSocket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.isOpen())
        return core::systemError(QStringLiteral("socket"), errno);
    // bind creates the socket file under the umask, so it is closed to other users from its first
    // moment. The umask belongs to the whole process and is put back at once.
    const mode_t old = ::umask(077);
    const int r =
        ::bind(s._fd, reinterpret_cast<const sockaddr *>(&addr.value()), sizeof(sockaddr_un));
    // Kept before later calls can overwrite it.
    const int e = errno;
    ::umask(old);
    if (r != 0)
        return core::systemError(QStringLiteral("Cannot listen on %1").arg(path), e);
    if (::listen(s._fd, 32) != 0)
        return core::systemError(QStringLiteral("Cannot listen on %1").arg(path), errno);
    return s;
}

core::Result<StreamSocket> StreamSocket::connectTcp(const QString &host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(port);
    if (::getaddrinfo(h.constData(), p.constData(), &hints, &res) != 0 || !res)
        return core::Error{QStringLiteral("Unknown host %1").arg(host), EHOSTUNREACH};
    // Returned as it stands when no address yields even a socket; otherwise the failure of the
    // last address tried replaces it.
    core::Error last{QStringLiteral("Cannot connect to %1:%2").arg(host).arg(port), ECONNREFUSED};
    for (addrinfo *a = res; a; a = a->ai_next) {
        // Non-blocking, so that connect returns at once with EINPROGRESS and poll can limit the
        // wait. The limit holds for each address: two silent ones at 5000 ms take about 10
        // seconds.
        StreamSocket s(
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
        if (!s.isOpen())
            continue;
        int r = ::connect(s._fd, a->ai_addr, a->ai_addrlen);
        int err = r == 0 ? 0 : errno;
        if (r != 0 && err == EINPROGRESS) {
            pollfd pfd{s._fd, POLLOUT, 0};
            if (::poll(&pfd, 1, timeoutMs) == 1) {
                // A failed connection makes the socket writable too; only SO_ERROR tells the
                // outcome, with 0 for success.
                socklen_t len = sizeof(err);
                ::getsockopt(s._fd, SOL_SOCKET, SO_ERROR, &err, &len);
            } else {
                err = ETIMEDOUT;
            }
        }
        if (err == 0) {
            ::freeaddrinfo(res);
            // The caller gets an ordinary blocking socket; non-blocking mode served only the
            // timeout.
            s.setNonBlocking(false);
            return s;
        }
        last =
            core::systemError(QStringLiteral("Cannot connect to %1:%2").arg(host).arg(port), err);
    }
    ::freeaddrinfo(res);
    return last;
}

core::Result<StreamSocket> StreamSocket::listenTcp(const QString &address, int port)
{
    // Only numeric IPv4 addresses are taken; an empty one or "*" means all interfaces.
    const QString a =
        address.isEmpty() || address == QLatin1String("*") ? QStringLiteral("0.0.0.0") : address;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(uint16_t(port));
    // The range is checked because the cast above cuts to 16 bits: 65616 would become port 80.
    // Port 0 passes and lets the system choose, after which localPort tells the number.
    if (port < 0 || port > 65535 ||
        ::inet_pton(AF_INET, a.toLatin1().constData(), &sin.sin_addr) != 1)
        return core::Error{QStringLiteral("Invalid listen address %1:%2").arg(address).arg(port),
                           EINVAL};
    StreamSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.isOpen())
        return core::systemError(QStringLiteral("socket"), errno);
    // A restarted launcher takes its port back while old connections linger.
    int one = 1;
    ::setsockopt(s._fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(s._fd, reinterpret_cast<const sockaddr *>(&sin), sizeof(sin)) != 0 ||
        ::listen(s._fd, 32) != 0)
        return core::systemError(QStringLiteral("Cannot listen on %1:%2").arg(a).arg(port), errno);
    return s;
}

core::Result<StreamSocket> StreamSocket::accept() const
{
    int fd;
    // The flags are given anew because on Linux an accepted socket does not inherit them from the
    // listener. With nobody waiting, the call fails with EAGAIN.
    do
        fd = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return core::systemError(QStringLiteral("accept"), errno);
    return StreamSocket(fd);
}

core::Result<uid_t> StreamSocket::peerUid() const
{
    return core::PeerCredentials::peerUserIdOfUnixSocket(_fd);
}

// Works for local sockets, where the kernel recorded the peer's credentials; the peer does not
// supply the number itself.
core::Result<pid_t> StreamSocket::peerPid() const
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(_fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return core::systemError(QStringLiteral("SO_PEERCRED"), errno);
    return cred.pid;
}

core::Result<int> StreamSocket::localPort() const
{
    // Large enough for either address family, which is known only after the call.
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    if (::getsockname(_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return core::systemError(QStringLiteral("getsockname"), errno);
    if (ss.ss_family == AF_INET)
        return int(ntohs(reinterpret_cast<const sockaddr_in &>(ss).sin_port));
    if (ss.ss_family == AF_INET6)
        return int(ntohs(reinterpret_cast<const sockaddr_in6 &>(ss).sin6_port));
    return core::Error{QStringLiteral("Not a TCP socket"), EINVAL};
}

void StreamSocket::setNonBlocking(bool on) const
{
    // The other status flags are read first and kept.
    const int flags = ::fcntl(_fd, F_GETFL);
    ::fcntl(_fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// May send less than given, and returns how much. A peer that has gone gives EPIPE instead of a
// SIGPIPE that would end the process.
core::Result<qsizetype> StreamSocket::sendSome(QByteArrayView data) const
{
    for (;;) {
        const ssize_t n = ::send(_fd, data.data(), size_t(data.size()), MSG_NOSIGNAL);
        if (n >= 0)
            return qsizetype(n);
        if (errno != EINTR)
            return core::systemError(QStringLiteral("send"), errno);
    }
}

core::Result<void> StreamSocket::sendAll(QByteArrayView data) const
{
    while (!data.isEmpty()) {
        auto n = sendSome(data);
        if (!n) {
            if (n.errorCode() != EAGAIN && n.errorCode() != EWOULDBLOCK)
                return n.failure();
            // A full send buffer is waited out without a time limit, so a peer that stops reading
            // holds the caller here. A broken connection also ends the poll, and the next send
            // reports it.
            pollfd pfd{_fd, POLLOUT, 0};
            ::poll(&pfd, 1, -1);
            continue;
        }
        data = data.sliced(*n);
    }
    return {};
}

// Appends at most 8192 bytes per call, or `max` if that is less. With a positive `max`, 0 means
// that the peer has closed its side.
core::Result<qsizetype> StreamSocket::receive(QByteArray *into, qsizetype max) const
{
    char chunk[8192];
    for (;;) {
        const ssize_t n =
            ::recv(_fd, chunk, size_t(std::min<qsizetype>(max, qsizetype(sizeof(chunk)))), 0);
        if (n >= 0) {
            into->append(chunk, n);
            return qsizetype(n);
        }
        if (errno != EINTR)
            return core::systemError(QStringLiteral("recv"), errno);
    }
}

bool StreamSocket::waitReadable(int timeoutMs) const
{
    pollfd pfd{_fd, POLLIN, 0};
    int r;
    do
        r = ::poll(&pfd, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    // Also true after a hang-up or an error, so the next receive has to tell data from an end.
    return r > 0;
}

} // namespace dbclient
