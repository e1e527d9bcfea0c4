/*
 * Keeps the clients of a local and a TCP listener in one map keyed by socket descriptor, each with
 * its unread input and unsent output. The caller polls the set from pollSet(), hands every ready
 * entry to serve() and then calls flush(). Handlers run inside read(), and their answers through
 * send() and broadcast() only fill buffers, which flush() writes out. A finished or failed client
 * is merely marked as closing; it leaves the map in flush() or close().
 */
#include "ClientSockets_p.h"

#include <platform/dbclient/launcherprotocol/ExecProtocol.h>

#include <QRandomGenerator>

#include <cerrno>
#include <unistd.h>

namespace launcher {

core::Result<void> ClientSockets::listenLocal(const QString &path)
{
    auto s = dbclient::StreamSocket::listenLocal(path);
    if (!s) {
        if (s.errorCode() == EADDRINUSE)
            return core::fail(QStringLiteral("A launcher already serves %1").arg(path));
        return s.failure();
    }
    _local = std::move(*s);
    return {};
}

core::Result<int> ClientSockets::listenTcp(const QString &address, int port)
{
    auto s = dbclient::StreamSocket::listenTcp(address, port);
    if (!s)
        return s.failure();
    _tcp = std::move(*s);
    return _tcp.localPort();
}

std::vector<pollfd> ClientSockets::pollSet() const
{
    std::vector<pollfd> fds;
    if (_local.isOpen())
        fds.push_back({_local.fd(), POLLIN, 0});
    if (_tcp.isOpen())
        fds.push_back({_tcp.fd(), POLLIN, 0});
    // POLLOUT is asked for only while output waits. An idle socket is nearly always writable, so
    // asking every time would make poll() return at once, over and over.
    for (const auto &[fd, c] : _clients)
        fds.push_back({fd, short(POLLIN | (c.out.isEmpty() ? 0 : POLLOUT)), 0});
    return fds;
}

void ClientSockets::serve(const pollfd &ready, const RequestHandler &handle)
{
    if (ready.fd == _local.fd() && _local.isOpen())
        accept(_local, false);
    else if (ready.fd == _tcp.fd() && _tcp.isOpen())
        accept(_tcp, true);
    else if (auto it = _clients.find(ready.fd); it != _clients.end()) {
        // A client ready only for writing needs nothing here, since flush() tries every waiting
        // buffer anyway.
        if (ready.revents & (POLLIN | POLLHUP | POLLERR))
            read(it->second, handle);
    }
}

void ClientSockets::accept(const dbclient::StreamSocket &listener, bool tcp)
{
    // Takes all waiting connections in one round. Any failure of the listener's accept() ends it,
    // the ordinary one being that nobody is left.
    for (;;) {
        auto s = listener.accept();
        if (!s)
            return;
        if (!tcp) {
            // Only the launcher's own account and root are trusted locally.
            auto peer = s->peerUid();
            if (!peer || (*peer != ::geteuid() && *peer != 0))
                continue;
        }
        Client c;
        c.tcp = tcp;
        QByteArray nonce(16, '\0');
        // Four random 32-bit numbers fill the 16 bytes, which become 32 hex digits.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
        c.nonce = QString::fromLatin1(nonce.toHex());
        const int fd = s->fd();
        c.socket = std::move(*s);
        _clients[fd] = std::move(c);
    }
}

void ClientSockets::read(Client &c, const RequestHandler &handle)
{
    for (;;) {
        auto n = c.socket.receive(&c.in);
        if (n && *n > 0)
            continue;
        if (!n && (n.errorCode() == EAGAIN || n.errorCode() == EWOULDBLOCK))
            break;
        // End of stream or a real error. This is only a mark, because output may still wait and
        // the caller still holds a reference to the client.
        c.closing = true;
        break;
    }
    auto lines = dbclient::ExecProtocol::readLines(c.in);
    if (!lines) {
        // Not this protocol: the client is dropped.
        c.closing = true;
        c.in.clear();
        return;
    }
    // Bytes after the last complete line stay in the buffer until the next read brings the rest.
    c.in.remove(0, lines->consumed);
    const int fd = c.socket.fd();
    for (const QStringList &fields : lines->lines) {
        handle(fd, fields);
        // The handler may have ended this client. The count is checked first because the index
        // operator would add an empty client for a missing descriptor.
        if (_clients.count(fd) == 0 || _clients[fd].closing)
            break;
    }
}

void ClientSockets::send(int client, const QByteArray &line)
{
    if (auto it = _clients.find(client); it != _clients.end())
        it->second.out.append(line);
}

void ClientSockets::broadcast(const QByteArray &line)
{
    for (auto &[fd, c] : _clients)
        if (c.wantsBroadcasts)
            c.out.append(line);
}

Client *ClientSockets::find(int client)
{
    auto it = _clients.find(client);
    return it == _clients.end() ? nullptr : &it->second;
}

std::vector<int> ClientSockets::flush()
{
    std::vector<int> closed;
    for (auto it = _clients.begin(); it != _clients.end();) {
        Client &c = it->second;
        while (!c.out.isEmpty()) {
            auto n = c.socket.sendSome(c.out);
            if (n) {
                c.out.remove(0, *n);
                continue;
            }
            // Output that can no longer be delivered is dropped; otherwise the closing client
            // would never meet the condition below and would stay in the map.
            if (n.errorCode() != EAGAIN && n.errorCode() != EWOULDBLOCK) {
                c.closing = true;
                c.out.clear();
            }
            break;
        }
        // A closing client with output left stays for another round, so that its last answer still
        // gets out.
        if (c.closing && c.out.isEmpty()) {
            closed.push_back(it->first);
            it = _clients.erase(it);
        } else {
            ++it;
        }
    }
    return closed;
}

void ClientSockets::close()
{
    _clients.clear();
    _local.close();
    _tcp.close();
}

} // namespace launcher
