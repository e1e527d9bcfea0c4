/*
 * Passes file paths from one process to another of the same user over a Unix stream socket. The
 * sender writes NUL-terminated paths and closes its writing side; the listener gathers the bytes
 * of each connection and calls the path handler at the end of the stream. Listener work is driven
 * by Qt socket notifiers on non-blocking descriptors: accept() adds an entry to the connection
 * map, read() fills it, and drop() removes it and closes its descriptor. Try send() before
 * listen(), because listen() replaces a socket file that it finds at the path.
 */
#include "HandOver_p.h"

#include "Guard_p.h"

#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/PeerCredentials.h>
#include <platform/core/runtime/Log.h>

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ui::detail {

// One accepted peer and the bytes it has sent so far. Its descriptor is the key in _connections; a
// QSocketNotifier does not own the descriptor it watches, so drop() closes it explicitly.
struct HandOverServer::Connection
{
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray received;
};

namespace {

bool fillAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray native = QFile::encodeName(path);
    // The size must stay below that of sun_path to leave room for the terminating NUL, which the
    // memset supplies. A cut-off path would name a different socket.
    if (native.isEmpty() || size_t(native.size()) >= sizeof(address.sun_path))
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

} // namespace

QStringList handOverPaths(QByteArrayView message)
{
    QStringList paths;
    // Cutting at the last NUL drops a path whose sender stopped halfway: the bytes "a", NUL, NUL,
    // "b" give end = 2, split into "a" and an empty part, and yield just "a".
    const qsizetype end = message.lastIndexOf('\0');
    if (end < 0)
        return paths;
    for (const QByteArray &part : message.first(end).toByteArray().split('\0'))
        if (!part.isEmpty())
            paths.append(QString::fromUtf8(part));
    return paths;
}

HandOverServer::HandOverServer(PathHandler handler, PeerCheck check)
    : _handler(std::move(handler)), _check(std::move(check))
{
}

HandOverServer::~HandOverServer()
{
    _connections.clear();
    _notifier.reset();
    // _fd stays non-negative only after a successful listen(), so an object that never listened
    // does not unlink another process's socket.
    if (_fd >= 0) {
        ::close(_fd);
        ::unlink(QFile::encodeName(_path).constData());
    }
}

QString HandOverServer::socketPath()
{
    const QString folder = core::InstallPaths::userRuntimeFolder();
    // An empty result makes fillAddress() fail, which ends both send() and listen() early.
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + core::InstallPaths::processName() +
           QStringLiteral(".handover");
}

bool HandOverServer::send(const QStringList &paths)
{
    sockaddr_un address{};
    if (!fillAddress(socketPath(), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Closes the descriptor on each return path below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
        return false;
    // Paths go only to a listener of this user.
    auto peer = core::PeerCredentials::peerUserIdOfUnixSocket(fd);
    if (!peer || peer.value() != ::geteuid())
        return false;
    QByteArray message;
    for (const QString &path : paths)
        message += path.toUtf8() + '\0';
    // The kernel may take part of the message, so the loop resumes at the first unsent byte.
    // MSG_NOSIGNAL turns a vanished listener into an error return instead of a SIGPIPE that would
    // end the process.
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n =
            ::send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    // True means that the kernel took all the bytes, not that the listener has handled them. An
    // empty list also succeeds and reaches the handler as an empty list.
    return true;
}

core::Result<void> HandOverServer::listen()
{
    _path = socketPath();
    sockaddr_un address{};
    if (!fillAddress(_path, address))
        return core::fail(QStringLiteral("No private runtime folder for the hand-over socket"));
    _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (_fd < 0)
        return core::systemError(QStringLiteral("Cannot make the hand-over socket"), errno);
    const QByteArray native = QFile::encodeName(_path);
    if (::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 &&
        errno == EADDRINUSE) {
        // Left by a run that ended without removing it (no one answered a moment ago);
        // the folder is private, so only this user can have made it.
        struct stat st
        {
        };
        // lstat does not follow a symbolic link, so nothing but a socket is removed; another kind
        // of file stays and the second bind reports the error.
        if (::lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink(native.constData());
        if (::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            // Saved first, since close may overwrite errno.
            const int err = errno;
            ::close(_fd);
            _fd = -1;
            return core::systemError(QStringLiteral("Cannot bind %1").arg(_path), err);
        }
    }
    ::chmod(native.constData(), 0600);
    if (::listen(_fd, 8) != 0) {
        const int err = errno;
        ::close(_fd);
        _fd = -1;
        return core::systemError(QStringLiteral("Cannot listen on %1").arg(_path), err);
    }
    _notifier = std::make_unique<QSocketNotifier>(_fd, QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated,
                     [this] { guarded([this] { accept(); }); });
    return {};
}

void HandOverServer::accept()
{
    for (;;) {
        // Non-blocking mode is not inherited from the listening socket, and read() relies on it.
        // The loop empties the queue and ends when accept4 fails, normally because no connection
        // waits.
        const int fd = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        auto peer = _check(fd);
        if (!peer) {
            core::Log::warning(QStringLiteral("Refused a hand-over: %1").arg(peer.error()));
            ::close(fd);
            continue;
        }
        if (peer.value() != ::geteuid()) {
            core::Log::warning(
                QStringLiteral("Refused a hand-over from user %1").arg(peer.value()));
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The lambda carries the descriptor, not the Connection, so read() can look it up and find
        // out that it is gone.
        QObject::connect(connection->notifier.get(), &QSocketNotifier::activated,
                         [this, fd] { guarded([this, fd] { read(fd); }); });
        _connections[fd] = std::move(connection);
    }
}

void HandOverServer::read(int fd)
{
    auto it = _connections.find(fd);
    if (it == _connections.end())
        return;
    Connection &c = *it->second;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            c.received.append(buffer, n);
            // Exactly MaxMessage (1048576) bytes are still accepted. The check follows the append,
            // so the buffer exceeds the limit by at most one read of 4096 bytes.
            if (c.received.size() > MaxMessage) {
                core::Log::warning(
                    QStringLiteral("Refused a hand-over of more than %1 bytes").arg(MaxMessage));
                drop(fd);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more for now: the entry keeps its bytes and the notifier calls again when more
        // arrive.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0) {
            drop(fd); // a broken connection hands nothing over
            return;
        }
        break; // the end of the message
    }
    // Decode before drop(), which destroys the Connection that c refers to. The handler runs last,
    // so the connection is already closed whatever the handler does.
    const QStringList paths = handOverPaths(c.received);
    drop(fd);
    _handler(paths);
}

void HandOverServer::drop(int fd)
{
    auto it = _connections.find(fd);
    if (it == _connections.end())
        return;
    // Disabled before the close, because the kernel may give the same number to the next accepted
    // connection.
    it->second->notifier->setEnabled(false);
    // The notifier may be the one whose signal runs now: let Qt delete it later.
    it->second->notifier.release()->deleteLater();
    _connections.erase(it);
    ::close(fd);
}

} // namespace ui::detail
