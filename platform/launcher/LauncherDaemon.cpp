/*
 * Runs the launcher as one poll loop over a signal pipe, the watched processes and the client
 * sockets. start() builds everything the loop uses, so run() may follow only when it succeeded. In
 * each round, requests go from the sockets to the request handler, while ended processes and the
 * timer tick go to the server processes. These report back through the ServerEvents methods of
 * Impl, whose lines wait in the clients' buffers until the flush at the end of the round.
 */
#include "LauncherDaemon.h"

#include "ClientSockets_p.h"
#include "LauncherSetup_p.h"
#include "Requests_p.h"
#include "ServerProcesses_p.h"

#include <platform/core/runtime/Log.h>
#include <platform/dbclient/launcherprotocol/ExecProtocol.h>
#include <platform/dbclient/launcherprotocol/LauncherPaths.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher {

namespace {

// Shared by the whole process because a signal handler is handed no object. The loop polls the
// read end, the handler writes to the other.
int signalPipe[2] = {-1, -1};

// Only passes the signal's number on, as little else may be called in a handler. errno is restored
// because the interrupted code may be about to read it. The pipe does not block, and a byte lost
// to a full one does no harm: those already in it wake the loop.
void onSignal(int sig)
{
    const int saved = errno;
    char c = char(sig);
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = saved;
}

QString thisHostName()
{
    // The last byte is kept out of the call below, so the text ends in a zero even when a long
    // name is cut.
    char host[256] = {};
    ::gethostname(host, sizeof(host) - 1);
    return QString::fromLocal8Bit(host);
}

} // namespace

class LauncherDaemon::Impl final : public ServerEvents
{
public:
    explicit Impl(Options options)
        : o(std::move(options)),
          serverSockets(dbclient::LauncherPaths::serverSocketFolder(o.socketPath)),
          hostName(thisHostName()), password(o.dataFolder)
    {
    }

    // Must stay the first member: members are initialized in this order, and the server socket
    // folder and the password are built from it.
    Options o;
    QString serverSockets;
    QString hostName;
    LauncherPassword password;
    ClientSockets clients;
    std::unique_ptr<ServerProcesses> servers;
    std::unique_ptr<Requests> requests;
    bool stopping = false;

    void statusChanged(const QString &name, int status, int port) override
    {
        // With host "alpha", database "sales", status 2 and port 54321 the text is
        // FBX$100$alpha$sales$2$54321.
        const QString text =
            QStringLiteral("FBX$100$%1$%2$%3$%4").arg(hostName, name).arg(status).arg(port);
        clients.broadcast(dbclient::ExecProtocol::encodeLine(
            {QStringLiteral("*"), QStringLiteral("BROADCAST"), text}));
    }

    void answer(const Waiter &w, const core::Result<QStringList> &result) override
    {
        if (result)
            requests->reply(w.client, w.id, result.value());
        else
            requests->replyError(w.client, w.id, 500, result.error());
    }

    // The order matters: the account is needed to give the folders their owner, the lock file lies
    // in the data folder, and readiness is told last. The first failure ends the setup with its
    // error.
    core::Result<void> setup()
    {
        auto account = serverAccount(o.runAs);
        if (!account)
            return account.failure();
        if (o.binFolder.isEmpty())
            return core::fail(QStringLiteral("The server's programs were not found"));
        auto folders = prepareFolders(QFileInfo(o.socketPath).absolutePath(), serverSockets,
                                      o.dataFolder, *account);
        if (!folders)
            return folders;
        // Before anything looks at the data folder: what another launcher is making there
        // is no leftover.
        auto locked = lockDataFolder(o.dataFolder);
        if (!locked)
            return locked;
        logToFileWithoutSystemLog(o.dataFolder);
        password.load();

        // Made before the handlers are installed, or an early signal would have nowhere to go.
        // Being non-blocking also lets drainSignals() stop at an empty pipe.
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return core::systemError(QStringLiteral("No signal pipe"), errno);
        struct sigaction sa
        {
        };
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // Interrupted calls resume by themselves, except poll(), which the loop allows for.
        // SIGPIPE is ignored below so that writing to a vanished peer gives an error instead of
        // ending the process.
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
        ::signal(SIGPIPE, SIG_IGN);

        auto local = clients.listenLocal(o.socketPath);
        if (!local)
            return local;
        int tcpPort = 0;
        QString address;
        if (!o.listenAddress.isEmpty()) {
            address = o.listenAddress;
            int port = dbclient::ExecProtocol::DefaultTcpPort;
            // The last colon separates the port: "*:7000" gives port 7000 and "*", which then
            // becomes the address for all interfaces. Without a colon the default port stays.
            if (address.contains(QLatin1Char(':'))) {
                port = address.section(QLatin1Char(':'), -1).toInt();
                address = address.section(QLatin1Char(':'), 0, -2);
            }
            if (address.isEmpty() || address == QLatin1String("*"))
                address = QStringLiteral("0.0.0.0");
            auto tcp = clients.listenTcp(address, port);
            if (!tcp)
                return tcp.failure();
            tcpPort = *tcp;
        }

        ServerProcesses::Config c;
        c.dataFolder = o.dataFolder;
        c.socketFolder = serverSockets;
        c.binFolder = o.binFolder;
        c.hostName = hostName;
        c.account = *account;
        c.network = !o.listenAddress.isEmpty();
        c.listenAddress = address;
        c.testMode = o.testMode;
        c.kitVersion = o.kitVersion;
        c.portBase = o.portBase;
        c.crashAt = o.crashAt;
        servers = std::make_unique<ServerProcesses>(c, *this);
        // Built from the servers object, so it comes second, and before load(), because answer()
        // replies through it.
        requests = std::make_unique<Requests>(*servers, clients, password, hostName, serverSockets);
        servers->load();

        if (o.readyFd >= 0) {
            // Written only now that the sockets listen, so whoever waits for it can connect at
            // once. Without a TCP listener the line is "ready 0".
            const QByteArray ready = "ready " + QByteArray::number(tcpPort) + '\n';
            [[maybe_unused]] ssize_t n =
                ::write(o.readyFd, ready.constData(), size_t(ready.size()));
            ::close(o.readyFd);
            o.readyFd = -1;
        }
        return {};
    }

    void drainSignals()
    {
        char buf[64];
        ssize_t n;
        // Empties the pipe until a read finds nothing; several signals together still mean one
        // stop.
        while ((n = ::read(signalPipe[0], buf, sizeof(buf))) > 0)
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] == SIGTERM || buf[i] == SIGINT)
                    stopping = true;
    }

    int loop()
    {
        const auto handle = [this](int client, const QStringList &fields) {
            requests->handle(client, fields);
        };
        while (!stopping) {
            std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}};
            const std::vector<int> processes = servers->watched();
            for (int fd : processes)
                fds.push_back({fd, POLLIN, 0});
            const std::vector<pollfd> sockets = clients.pollSet();
            fds.insert(fds.end(), sockets.begin(), sockets.end());
            // The timeout lets tick() run on time even when no descriptor becomes ready.
            const int r = ::poll(fds.data(), fds.size(), servers->tickInterval());
            // An interrupted poll() is no failure. Its results are not looked at (the loop below
            // needs r > 0), and the signal's byte is found in the next round.
            if (r < 0 && errno != EINTR)
                return 1;
            // The position tells the kind of an entry. With two watched processes, 0 is the signal
            // pipe, 1 and 2 are the processes, and 3 onward are sockets, so the order in which the
            // vector is filled must match these tests.
            for (size_t i = 0; r > 0 && i < fds.size(); ++i) {
                const pollfd &p = fds[i];
                if (!p.revents)
                    continue;
                if (i == 0)
                    drainSignals();
                else if (i <= processes.size())
                    servers->processEnded(p.fd);
                else
                    clients.serve(p, handle);
            }
            // Runs in every round, and before the flush, so that lines queued by the tick leave in
            // the same round.
            servers->tick();
            // The system may give a closed descriptor's number to the next client, which must not
            // receive answers meant for the old one.
            for (int closed : clients.flush())
                servers->forgetClient(closed);
        }
        servers->shutdown();
        // Closing a local socket leaves its file behind, so the name is removed separately.
        clients.close();
        ::unlink(o.socketPath.toLocal8Bit().constData());
        return 0;
    }
};

LauncherDaemon::LauncherDaemon(Options options) : d(std::make_unique<Impl>(std::move(options))) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
LauncherDaemon::~LauncherDaemon() = default;

core::Result<void> LauncherDaemon::start()
{
    return d->setup();
}

int LauncherDaemon::run()
{
    return d->loop();
}

LauncherDaemon::Options LauncherDaemon::defaultOptions()
{
    Options o;
    o.socketPath = dbclient::LauncherPaths::defaultSocketPath();
    // The variable wins over the account's default. An ordinary user with neither variable set
    // gets .local/share/quillary/databases under the home folder.
    const QByteArray data = qgetenv("QUILLARY_LAUNCHER_DATA");
    if (!data.isEmpty()) {
        o.dataFolder = QString::fromLocal8Bit(data);
    } else if (::geteuid() == 0) {
        o.dataFolder = QStringLiteral("/var/lib/quillary/databases");
    } else {
        const QByteArray xdg = qgetenv("XDG_DATA_HOME");
        const QString base = xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share")
                                           : QString::fromLocal8Bit(xdg);
        o.dataFolder = base + QStringLiteral("/quillary/databases");
    }
    o.runAs = QString::fromLocal8Bit(qgetenv("QUILLARY_LAUNCHER_RUNAS"));
    o.testMode = qgetenv("QUILLARY_LAUNCHER_TEST") == "1";
    // When none of the three ways finds a folder it stays empty, and setup() refuses to start.
    const QByteArray bin = qgetenv("QUILLARY_PG_BINDIR");
    if (!bin.isEmpty()) {
        o.binFolder = QString::fromLocal8Bit(bin);
    } else if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/15/bin/postgres"))) {
        o.binFolder = QStringLiteral("/usr/lib/postgresql/15/bin");
    } else {
        // pg_config names the folder (no shell: a direct pipe from the program).
        int fds[2];
        // Both ends close by themselves when the child executes the program; its standard output,
        // a duplicate, stays open.
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::dup2(fds[1], 1);
                const char *argv[] = {"pg_config", "--bindir", nullptr};
                ::execvp("pg_config", const_cast<char *const *>(argv));
                ::_exit(127);
            }
            ::close(fds[1]);
            // The parent's write end had to be closed first, or the reads below would never see
            // the end of the output.
            QByteArray out;
            char buf[512];
            ssize_t n;
            // Read to the end before waiting for the child: one blocked on a full pipe would never
            // exit.
            while ((n = ::read(fds[0], buf, sizeof(buf))) > 0)
                out.append(buf, n);
            ::close(fds[0]);
            int st = 0;
            ::waitpid(pid, &st, 0);
            if (WIFEXITED(st) && WEXITSTATUS(st) == 0)
                o.binFolder = QString::fromLocal8Bit(out.trimmed());
        }
    }
    return o;
}

} // namespace launcher
