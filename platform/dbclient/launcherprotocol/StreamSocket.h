#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace dbclient {

// A stream socket of the launcher's protocol, local (Unix) or TCP: the one socket layer
// of the launcher, its clients and its tests. Owns its descriptor (close-on-exec) and
// closes it when destroyed. Failures keep the system's error number.
class DBCLIENT_EXPORT StreamSocket
{
public:
    StreamSocket() = default;
    explicit StreamSocket(int fd) : _fd(fd) {}
    ~StreamSocket();
    StreamSocket(StreamSocket &&other) noexcept : _fd(other.release()) {}
    StreamSocket &operator=(StreamSocket &&other) noexcept;
    StreamSocket(const StreamSocket &) = delete;
    StreamSocket &operator=(const StreamSocket &) = delete;

    [[nodiscard]] int fd() const { return _fd; }
    [[nodiscard]] bool isOpen() const { return _fd >= 0; }
    int release();
    void close();

    static core::Result<StreamSocket> connectLocal(const QString &path);
    // Listens on a local socket that only the owner's account may open. A socket on which
    // something still listens is left alone (EADDRINUSE); a dead one is replaced.
    static core::Result<StreamSocket> listenLocal(const QString &path);
    // Blocking once connected; the connect itself waits at most timeoutMs.
    static core::Result<StreamSocket> connectTcp(const QString &host, int port, int timeoutMs);
    // An IPv4 address ("*" or "" for all); port 0 takes a free port (see localPort).
    static core::Result<StreamSocket> listenTcp(const QString &address, int port);

    // The next waiting connection of a listening socket (non-blocking; EAGAIN: none).
    [[nodiscard]] core::Result<StreamSocket> accept() const;
    // The account of the process at the other end of a local socket.
    [[nodiscard]] core::Result<uid_t> peerUid() const;
    // The process at the other end of a local socket, as it was when it connected.
    [[nodiscard]] core::Result<pid_t> peerPid() const;
    [[nodiscard]] core::Result<int> localPort() const;

    void setNonBlocking(bool on) const;
    // Writes everything (waiting when the socket is non-blocking and full).
    [[nodiscard]] core::Result<void> sendAll(QByteArrayView data) const;
    // Writes what fits now; EAGAIN when nothing does.
    [[nodiscard]] core::Result<qsizetype> sendSome(QByteArrayView data) const;
    // Appends what arrived (at most `max` bytes) and answers its size; 0 at the end.
    [[nodiscard]] core::Result<qsizetype> receive(QByteArray *into, qsizetype max = 8192) const;
    // Whether data (or the end) arrived within timeoutMs (-1: no limit).
    [[nodiscard]] bool waitReadable(int timeoutMs) const;

private:
    int _fd = -1;
};

} // namespace dbclient
