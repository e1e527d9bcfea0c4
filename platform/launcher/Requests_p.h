/*
 * Declares the class that turns a client's split request into a reply. handle() is the way in and
 * passes starts and stops to methods that answer by themselves. The reply methods are public, so
 * that an answer which is ready later can be sent in the same form.
 */
#pragma once

// The launcher's answers to its clients' requests.
#include "ClientSockets_p.h"
#include "LauncherSetup_p.h"
#include "ServerProcesses_p.h"

#include <QString>
#include <QStringList>

namespace launcher {

class Requests
{
public:
    Requests(ServerProcesses &servers, ClientSockets &clients, LauncherPassword &password,
             QString hostName, QString serverSocketFolder)
        : _servers(servers), _clients(clients), _password(password), _hostName(std::move(hostName)),
          _serverSocketFolder(std::move(serverSocketFolder))
    {
    }

    void handle(int client, const QStringList &fields);

    void reply(int client, const QString &id, const QStringList &fields);
    void replyError(int client, const QString &id, int code, const QString &text);

private:
    void start(int client, Client &c, const QString &id, const QStringList &f);
    void stop(int client, Client &c, const QString &id, const QString &name);
    bool provesPassword(const Client &c, const QString &verb, const QString &name,
                        const QString &proof, const QString &options = {}) const;

    // These three are borrowed, not owned, and must outlive this object.
    ServerProcesses &_servers;
    ClientSockets &_clients;
    LauncherPassword &_password;
    QString _hostName;
    QString _serverSocketFolder;
};

} // namespace launcher
