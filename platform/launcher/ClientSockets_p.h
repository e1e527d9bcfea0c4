#pragma once

// The launcher's listening sockets and its clients' connections: who may connect, what
// they sent, what waits to be written to them.
#include <platform/core/runtime/Result.h>
#include <platform/dbclient/launcherprotocol/StreamSocket.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include <poll.h>

namespace launcher {

struct Client
{
    dbclient::StreamSocket socket;
    bool tcp = false;
    bool wantsBroadcasts = false;
    QByteArray in;
    QByteArray out;
    QString nonce; // for launcher password proofs
    // The lock that proves a stop, handed out once.
    bool hasStopKey = false;
    quint32 stopKey1 = 0;
    quint32 stopKey2 = 0;
    bool closing = false;
};

class ClientSockets
{
public:
    using RequestHandler = std::function<void(int client, const QStringList &fields)>;

    // Local clients of the launcher's own account and root only.
    core::Result<void> listenLocal(const QString &path);
    // Answers the port (the one given, or the free one taken for 0).
    core::Result<int> listenTcp(const QString &address, int port);

    [[nodiscard]] std::vector<pollfd> pollSet() const;
    // Serves a descriptor that poll() found ready; each complete request line goes to the
    // handler.
    void serve(const pollfd &ready, const RequestHandler &handle);
    void send(int client, const QByteArray &line);
    void broadcast(const QByteArray &line);
    [[nodiscard]] Client *find(int client);
    // Writes what it can and closes the clients that are done; answers the closed ones.
    std::vector<int> flush();
    void close();

private:
    void accept(const dbclient::StreamSocket &listener, bool tcp);
    void read(Client &c, const RequestHandler &handle);

    dbclient::StreamSocket _local;
    dbclient::StreamSocket _tcp;
    std::map<int, Client> _clients;
};

} // namespace launcher
