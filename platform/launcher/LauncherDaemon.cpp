#include "LauncherDaemon.h"

#include <platform/core/runtime/Log.h>
#include <platform/dbclient/ExecProtocol.h>
#include <platform/dbclient/FBPasswordDigest.h>
#include <platform/dbclient/ServerKit.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher {

using dbclient::ExecProtocol::decodeLine;
using dbclient::ExecProtocol::encodeLine;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int sig)
{
    const int saved = errno;
    char c = char(sig);
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = saved;
}

QString errnoText()
{
    return core::systemErrorText(errno);
}

QString literal(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

bool safeConfigPath(const QString &p)
{
    return !p.contains(QLatin1Char('\'')) && !p.contains(QLatin1Char('\n')) &&
           !p.contains(QLatin1Char('\\'));
}

int removeEntry(const char *path, const struct stat *, int type, struct FTW *)
{
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// Removes a folder tree without following links.
bool removeTree(const QString &path)
{
    return ::nftw(path.toLocal8Bit().constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// Writes a file; one the servers read is given to their account.
bool writeFile(const QString &path, const QByteArray &content, mode_t mode, uid_t owner = uid_t(-1),
               gid_t group = gid_t(-1))
{
    int fd = ::open(path.toLocal8Bit().constData(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    if (owner != uid_t(-1) && ::geteuid() == 0 && ::fchown(fd, owner, group) != 0) {
        ::close(fd);
        return false;
    }
    qsizetype off = 0;
    while (off < content.size()) {
        ssize_t n = ::write(fd, content.constData() + off, size_t(content.size() - off));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        off += n;
    }
    return ::close(fd) == 0;
}

} // namespace

class LauncherDaemon::Impl
{
public:
    enum Status
    {
        Unknown = -1,
        Stopped = 0,
        Starting = 1,
        Running = 2,
        Stopping = 3
    };

    struct Client
    {
        int fd = -1;
        bool tcp = false;
        bool wantsBroadcasts = false;
        QByteArray in;
        QByteArray out;
        QString nonce;
        bool closing = false;
    };

    struct Waiter
    {
        int clientFd;
        QString id;
    };

    enum class Step
    {
        None,
        InitDb,
        Certificate,
        Starting,
        Stopping
    };

    struct Database
    {
        QString name;
        int port = 0;
        QStringList options;
        bool rlpriv = false;
        QString created;
        QString databasePassword; // digest, when one is set
        Status status = Stopped;
        pid_t postmaster = 0;
        bool ourChild = false;
        Step step = Step::None;
        pid_t stepPid = 0;
        bool creating = false;
        qint64 startDeadline = 0;
        std::vector<Waiter> waiters;
    };

    Options o;
    uid_t runUid = 0;
    gid_t runGid = 0;
    QString runName;
    QString pgSocketFolder;
    QString hostName;
    int localFd = -1;
    int tcpFd = -1;
    std::map<int, Client> clients;
    std::map<QString, Database> dbs;
    QByteArray launcherSalt;
    QByteArray launcherKey;
    bool stopping = false;

    QString dbFolder(const QString &name) const { return o.dataFolder + QLatin1Char('/') + name; }
    QString pgData(const QString &name) const { return dbFolder(name) + QStringLiteral("/pgdata"); }
    bool networkMode() const { return !o.listenAddress.isEmpty(); }

    // ---- set-up

    core::Result<void> setup()
    {
        if (::geteuid() == 0) {
            const QString account = o.runAs.isEmpty() ? QStringLiteral("postgres") : o.runAs;
            passwd *pw = ::getpwnam(account.toLocal8Bit().constData());
            if (!pw || pw->pw_uid == 0)
                return core::fail(
                    QStringLiteral("The account %1 to run the servers is missing").arg(account));
            runUid = pw->pw_uid;
            runGid = pw->pw_gid;
            runName = account;
        } else {
            runUid = ::geteuid();
            runGid = ::getegid();
            passwd *pw = ::getpwuid(runUid);
            runName = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(runUid);
        }
        char host[256] = {};
        ::gethostname(host, sizeof(host) - 1);
        hostName = QString::fromLocal8Bit(host);
        if (o.binFolder.isEmpty())
            return core::fail(QStringLiteral("The server's programs were not found"));

        // Every folder is private to the account that runs the servers (root may enter all).
        const QString sockFolder = QFileInfo(o.socketPath).absolutePath();
        pgSocketFolder = sockFolder + QStringLiteral("/pg");
        for (const QString &f :
             {sockFolder, pgSocketFolder, QFileInfo(o.dataFolder).absolutePath(), o.dataFolder}) {
            if (!safeConfigPath(f))
                return core::fail(QStringLiteral("Unusable folder name %1").arg(f));
        }
        // The parent of the data folder is the user's; only the launcher's own folders are checked.
        QDir().mkpath(QFileInfo(o.dataFolder).absolutePath());
        for (const QString &f : {sockFolder, pgSocketFolder, o.dataFolder}) {
            auto r = dbclient::ExecProtocol::ensurePrivateFolder(f, runUid, runGid, true);
            if (!r)
                return r;
        }
        loadLauncherPassword();
        loadDatabases();

        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return core::fail(QStringLiteral("No signal pipe: %1").arg(errnoText()));
        struct sigaction sa
        {
        };
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGCHLD, &sa, nullptr);
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
        ::signal(SIGPIPE, SIG_IGN);

        auto l = listenLocal();
        if (!l)
            return l;
        if (networkMode()) {
            auto t = listenTcp();
            if (!t)
                return t;
        }
        return {};
    }

    core::Result<void> listenLocal()
    {
        QByteArray p = o.socketPath.toLocal8Bit();
        sockaddr_un addr{};
        if (size_t(p.size()) >= sizeof(addr.sun_path))
            return core::fail(QStringLiteral("Socket path too long"));
        // A live launcher keeps its socket; a stale one is replaced.
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        if (::connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0) {
            ::close(probe);
            return core::fail(QStringLiteral("A launcher already serves %1").arg(o.socketPath));
        }
        ::close(probe);
        ::unlink(p.constData());
        localFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const mode_t old = ::umask(077);
        const int r = ::bind(localFd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
        ::umask(old);
        if (r != 0 || ::listen(localFd, 32) != 0)
            return core::fail(
                QStringLiteral("Cannot listen on %1: %2").arg(o.socketPath, errnoText()));
        return {};
    }

    core::Result<void> listenTcp()
    {
        QString addr = o.listenAddress;
        int port = dbclient::ExecProtocol::DefaultTcpPort;
        if (addr.contains(QLatin1Char(':'))) {
            port = addr.section(QLatin1Char(':'), -1).toInt();
            addr = addr.section(QLatin1Char(':'), 0, -2);
        }
        if (addr.isEmpty() || addr == QLatin1String("*"))
            addr = QStringLiteral("0.0.0.0");
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(uint16_t(port));
        if (::inet_pton(AF_INET, addr.toLatin1().constData(), &sin.sin_addr) != 1)
            return core::fail(QStringLiteral("Invalid listen address %1").arg(o.listenAddress));
        tcpFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        int one = 1;
        ::setsockopt(tcpFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (::bind(tcpFd, reinterpret_cast<sockaddr *>(&sin), sizeof(sin)) != 0 ||
            ::listen(tcpFd, 32) != 0)
            return core::fail(
                QStringLiteral("Cannot listen on %1: %2").arg(o.listenAddress, errnoText()));
        return {};
    }

    void loadLauncherPassword()
    {
        QFile f(o.dataFolder + QStringLiteral("/launcher.json"));
        if (!f.open(QIODevice::ReadOnly))
            return;
        QJsonObject j = QJsonDocument::fromJson(f.readAll()).object();
        launcherSalt = QByteArray::fromHex(j.value(QStringLiteral("salt")).toString().toLatin1());
        launcherKey = QByteArray::fromHex(j.value(QStringLiteral("key")).toString().toLatin1());
    }

    bool saveLauncherPassword(const QString &password)
    {
        QByteArray salt(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
        QByteArray key = dbclient::ExecProtocol::deriveKey(password, salt);
        QJsonObject j;
        j.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toHex()));
        j.insert(QStringLiteral("key"), QString::fromLatin1(key.toHex()));
        if (!writeFile(o.dataFolder + QStringLiteral("/launcher.json"), QJsonDocument(j).toJson(),
                       0600))
            return false;
        launcherSalt = salt;
        launcherKey = key;
        return true;
    }

    void loadDatabases()
    {
        QDir dir(o.dataFolder);
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!dbclient::ExecProtocol::isValidDatabaseName(name))
                continue;
            QFile f(dbFolder(name) + QStringLiteral("/fbexec.json"));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QJsonObject j = QJsonDocument::fromJson(f.readAll()).object();
            Database db;
            db.name = name;
            db.port = j.value(QStringLiteral("port")).toInt();
            db.options = j.value(QStringLiteral("options"))
                             .toString()
                             .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            db.rlpriv = db.options.contains(QStringLiteral("-rlpriv"));
            db.created = j.value(QStringLiteral("created")).toString();
            db.databasePassword = j.value(QStringLiteral("databasePassword")).toString();
            db.status = Stopped;
            // A server left running by an earlier launcher is adopted.
            pid_t pid = runningPostmaster(name);
            if (pid > 0 && ping(db.port) == PQPING_OK) {
                auto kit = upgradeKit(db);
                if (kit) {
                    db.postmaster = pid;
                    db.status = Running;
                } else {
                    core::Log::error(QStringLiteral("Database %1: %2").arg(name, kit.error()));
                    ::kill(pid, SIGINT);
                }
            }
            dbs[name] = db;
        }
    }

    bool saveDatabase(const Database &db)
    {
        QJsonObject j;
        j.insert(QStringLiteral("name"), db.name);
        j.insert(QStringLiteral("port"), db.port);
        j.insert(QStringLiteral("options"), db.options.join(QLatin1Char(' ')));
        j.insert(QStringLiteral("created"), db.created);
        if (!db.databasePassword.isEmpty())
            j.insert(QStringLiteral("databasePassword"), db.databasePassword);
        return writeFile(dbFolder(db.name) + QStringLiteral("/fbexec.json"),
                         QJsonDocument(j).toJson(), 0600);
    }

    pid_t runningPostmaster(const QString &name) const
    {
        QFile f(pgData(name) + QStringLiteral("/postmaster.pid"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        pid_t pid = pid_t(f.readLine().trimmed().toLong());
        if (pid > 0 && ::kill(pid, 0) == 0)
            return pid;
        return 0;
    }

    // ---- the servers

    PGPing ping(int port) const
    {
        QByteArray conninfo =
            QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 connect_timeout=2")
                .arg(pgSocketFolder)
                .arg(port)
                .arg(dbclient::ServerKit::databaseName(), dbclient::ServerKit::bootstrapUser())
                .toUtf8();
        return PQping(conninfo.constData());
    }

    PGconn *bootstrapConnection(int port, const QString &database) const
    {
        QByteArray host = pgSocketFolder.toUtf8();
        QByteArray p = QByteArray::number(port);
        QByteArray db = database.toUtf8();
        QByteArray user = dbclient::ServerKit::bootstrapUser().toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
        const char *values[] = {host.constData(), p.constData(), db.constData(),
                                user.constData(), "10",          nullptr};
        return PQconnectdbParams(keys, values, 0);
    }

    bool portFree(int port, const QString &forName) const
    {
        for (const auto &[n, db] : dbs)
            if (n != forName && db.port == port)
                return false;
        if (QFileInfo::exists(pgSocketFolder + QStringLiteral("/.s.PGSQL.%1.lock").arg(port)))
            return false;
        if (networkMode()) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sin{};
            sin.sin_family = AF_INET;
            sin.sin_port = htons(uint16_t(port));
            sin.sin_addr.s_addr = htonl(INADDR_ANY);
            const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof(sin)) == 0;
            ::close(fd);
            return ok;
        }
        return true;
    }

    int allocatePort(const QString &forName) const
    {
        for (int port = o.portBase; port < o.portBase + 1000 && port < 65536; ++port) {
            if (portFree(port, forName))
                return port;
        }
        return 0;
    }

    // Runs a server program as the run-as account, without a shell; stdout/stderr go to
    // the database's log file.
    pid_t spawn(const QString &program, const QStringList &args, const QString &logFile)
    {
        std::vector<QByteArray> argBytes;
        argBytes.push_back((program.startsWith(QLatin1Char('/'))
                                ? program
                                : o.binFolder + QLatin1Char('/') + program)
                               .toLocal8Bit());
        for (const QString &a : args)
            argBytes.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : argBytes)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        QByteArray log = logFile.toLocal8Bit();
        QByteArray home = o.dataFolder.toLocal8Bit();
        QByteArray user = runName.toLocal8Bit();
        const bool root = ::geteuid() == 0;
        pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        // Child: a session of its own, the run-as account, nothing inherited.
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGCHLD, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        if (root) {
            if (::initgroups(user.constData(), runGid) != 0 || ::setgid(runGid) != 0 ||
                ::setuid(runUid) != 0)
                ::_exit(126);
            if (::getuid() == 0 || ::geteuid() == 0)
                ::_exit(126);
        }
        ::umask(077);
        int devnull = ::open("/dev/null", O_RDONLY);
        int logFd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
        ::dup2(devnull, 0);
        ::dup2(logFd >= 0 ? logFd : devnull, 1);
        ::dup2(logFd >= 0 ? logFd : devnull, 2);
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        if (::chdir(home.constData()) != 0)
            ::_exit(126);
        const char *env[] = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "LANG=C.UTF-8", nullptr};
        ::execve(argv[0], argv.data(), const_cast<char *const *>(env));
        ::_exit(127);
    }

    bool writeServerConfig(const Database &db)
    {
        const QString data = pgData(db.name);
        QStringList conf;
        conf << QStringLiteral("port = %1").arg(db.port);
        conf << QStringLiteral("listen_addresses = %1")
                    .arg(networkMode() ? QStringLiteral("'*'") : QStringLiteral("''"));
        conf << QStringLiteral("unix_socket_directories = %1").arg(literal(pgSocketFolder));
        conf << QStringLiteral("unix_socket_permissions = 0700");
        conf << QStringLiteral("shared_buffers = 16MB");
        conf << QStringLiteral("max_connections = 100");
        conf << QStringLiteral("password_encryption = 'scram-sha-256'");
        // Statement texts (they may carry verifiers) never reach the server's log.
        conf << QStringLiteral("log_min_error_statement = panic");
        conf << QStringLiteral("log_statement = 'none'");
        if (QFileInfo::exists(data + QStringLiteral("/server.crt")))
            conf << QStringLiteral("ssl = on");
        if (o.testMode)
            conf << QStringLiteral("fsync = off") << QStringLiteral("synchronous_commit = off")
                 << QStringLiteral("full_page_writes = off");
        if (!writeFile(data + QStringLiteral("/quillary.conf"),
                       conf.join(QLatin1Char('\n')).toUtf8() + '\n', 0600, runUid, runGid))
            return false;
        QFile main(data + QStringLiteral("/postgresql.conf"));
        if (!main.open(QIODevice::ReadWrite))
            return false;
        if (!main.readAll().contains("include 'quillary.conf'"))
            main.write("\ninclude 'quillary.conf'\n");
        main.close();

        QStringList hba;
        hba << QStringLiteral("local fbdata,postgres fbexec peer map=fbexec");
        hba << QStringLiteral("local fbdata all scram-sha-256");
        if (networkMode())
            hba << QStringLiteral("host fbdata all all scram-sha-256");
        if (!writeFile(data + QStringLiteral("/pg_hba.conf"),
                       hba.join(QLatin1Char('\n')).toUtf8() + '\n', 0600, runUid, runGid))
            return false;
        passwd *me = ::getpwuid(::geteuid());
        QStringList ident;
        ident << QStringLiteral("fbexec %1 fbexec").arg(runName);
        if (me && QString::fromLocal8Bit(me->pw_name) != runName)
            ident << QStringLiteral("fbexec %1 fbexec").arg(QString::fromLocal8Bit(me->pw_name));
        return writeFile(data + QStringLiteral("/pg_ident.conf"),
                         ident.join(QLatin1Char('\n')).toUtf8() + '\n', 0600, runUid, runGid);
    }

    // ---- status changes

    void setStatus(Database &db, Status s)
    {
        if (db.status == s)
            return;
        db.status = s;
        broadcast(db.name, s, db.port);
    }

    void broadcast(const QString &name, int status, int port)
    {
        const QString text =
            QStringLiteral("FBX$100$%1$%2$%3$%4").arg(hostName, name).arg(status).arg(port);
        const QByteArray line =
            encodeLine({QStringLiteral("*"), QStringLiteral("BROADCAST"), text});
        for (auto &[fd, c] : clients)
            if (c.wantsBroadcasts)
                c.out.append(line);
    }

    void reply(int fd, const QString &id, const QStringList &fields)
    {
        auto it = clients.find(fd);
        if (it == clients.end())
            return;
        QStringList all{id, QStringLiteral("OK")};
        all << fields;
        it->second.out.append(encodeLine(all));
    }

    void replyError(int fd, const QString &id, int code, const QString &text)
    {
        auto it = clients.find(fd);
        if (it == clients.end())
            return;
        it->second.out.append(encodeLine({id, QStringLiteral("ERR"), QString::number(code), text}));
    }

    void finishWaiters(Database &db, bool ok, const QString &error)
    {
        for (const Waiter &w : db.waiters) {
            if (ok)
                reply(w.clientFd, w.id, {QString::number(db.status)});
            else
                replyError(w.clientFd, w.id, 500, error);
        }
        db.waiters.clear();
    }

    void failOperation(Database &db, const QString &why)
    {
        core::Log::error(QStringLiteral("Database %1: %2").arg(db.name, why));
        if (db.creating) {
            // The folder goes away with the failed database: keep the server's words.
            QFile log(dbFolder(db.name) + QStringLiteral("/server.log"));
            if (log.open(QIODevice::ReadOnly))
                for (const QByteArray &line : log.readAll().trimmed().split('\n').mid(0).last(
                         std::min<qsizetype>(5, log.size() ? 5 : 0)))
                    core::Log::error(QString::fromUtf8(line));
        }
        if (db.postmaster > 0 && db.ourChild)
            ::kill(db.postmaster, SIGINT);
        finishWaiters(db, false, why);
        const bool wasCreating = db.creating;
        db.creating = false;
        db.step = Step::None;
        if (wasCreating && db.postmaster == 0) {
            // A database that never came to be leaves nothing behind.
            removeTree(dbFolder(db.name));
            const QString name = db.name;
            const int port = db.port;
            dbs.erase(name);
            broadcast(name, Unknown, port);
            return;
        }
        if (db.postmaster == 0)
            setStatus(db, Stopped);
    }

    // ---- operations

    core::Result<void> beginCreate(const QString &name, const QStringList &options, const Waiter &w)
    {
        const QString folder = dbFolder(name);
        if (QFileInfo::exists(folder))
            return core::fail(QStringLiteral("Database folder %1 exists already").arg(name));
        auto made = dbclient::ExecProtocol::ensurePrivateFolder(folder, runUid, runGid, true);
        if (!made)
            return made;
        Database db;
        db.name = name;
        db.options = options;
        db.rlpriv = options.contains(QStringLiteral("-rlpriv"));
        db.created = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        db.port = allocatePort(name);
        if (db.port == 0) {
            removeTree(folder);
            return core::fail(QStringLiteral("No free port"));
        }
        db.status = Starting;
        db.creating = true;
        db.waiters.push_back(w);
        if (!saveDatabase(db)) {
            removeTree(folder);
            return core::fail(QStringLiteral("Cannot write the database's state"));
        }
        QStringList args{QStringLiteral("-D"),
                         pgData(name),
                         QStringLiteral("-E"),
                         QStringLiteral("UTF8"),
                         QStringLiteral("--locale=C.UTF-8"),
                         QStringLiteral("-U"),
                         dbclient::ServerKit::bootstrapUser(),
                         QStringLiteral("--auth-local=peer"),
                         QStringLiteral("--auth-host=scram-sha-256"),
                         QStringLiteral("--no-instructions")};
        if (o.testMode)
            args << QStringLiteral("--no-sync");
        db.step = Step::InitDb;
        db.stepPid = spawn(QStringLiteral("initdb"), args, folder + QStringLiteral("/server.log"));
        if (db.stepPid < 0) {
            removeTree(folder);
            return core::fail(QStringLiteral("Cannot run initdb"));
        }
        dbs[name] = db;
        broadcast(name, Starting, db.port);
        return {};
    }

    core::Result<void> beginStart(Database &db)
    {
        if (db.port == 0 || !portFree(db.port, db.name)) {
            db.port = allocatePort(db.name);
            if (db.port == 0)
                return core::fail(QStringLiteral("No free port"));
            saveDatabase(db);
        }
        if (!writeServerConfig(db))
            return core::fail(QStringLiteral("Cannot write the server's configuration"));
        pid_t pid = spawn(QStringLiteral("postgres"), {QStringLiteral("-D"), pgData(db.name)},
                          dbFolder(db.name) + QStringLiteral("/server.log"));
        if (pid < 0)
            return core::fail(QStringLiteral("Cannot run the server"));
        db.postmaster = pid;
        db.ourChild = true;
        db.step = Step::Starting;
        db.startDeadline = QDateTime::currentMSecsSinceEpoch() + 60000;
        setStatus(db, Starting);
        return {};
    }

    // Called while starting: the server answers, so the database is made ready.
    void serverReady(Database &db)
    {
        auto made = db.creating ? installKit(db) : upgradeKit(db);
        if (!made) {
            failOperation(db, made.error());
            return;
        }
        db.creating = false;
        db.step = Step::None;
        setStatus(db, Running);
        finishWaiters(db, true, {});
    }

    core::Result<void> installKit(Database &db)
    {
        PGconn *boot = bootstrapConnection(db.port, QStringLiteral("postgres"));
        if (PQstatus(boot) != CONNECTION_OK) {
            QString e = QString::fromUtf8(PQerrorMessage(boot)).trimmed();
            PQfinish(boot);
            return core::fail(QStringLiteral("Cannot reach the new server: %1").arg(e));
        }
        PGresult *r = PQexec(
            boot, "CREATE DATABASE fbdata TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C.UTF-8'");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        QString e = QString::fromUtf8(PQerrorMessage(boot)).trimmed();
        PQclear(r);
        PQfinish(boot);
        if (!ok)
            return core::fail(QStringLiteral("Cannot create the server database: %1").arg(e));
        PGconn *conn = bootstrapConnection(db.port, dbclient::ServerKit::databaseName());
        if (PQstatus(conn) != CONNECTION_OK) {
            e = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            PQfinish(conn);
            return core::fail(e);
        }
        // The verifier is made here: no password or digest reaches the server.
        const QByteArray token =
            dbclient::FBPasswordDigest::emptyToken(QStringLiteral("_SYSTEM")).toUtf8();
        char *verifier = PQencryptPasswordConn(conn, token.constData(), "_SYSTEM", "scram-sha-256");
        if (!verifier) {
            PQfinish(conn);
            return core::fail(QStringLiteral("Cannot make a password verifier"));
        }
        const int version =
            o.testMode && o.kitVersion > 0 ? o.kitVersion : dbclient::ServerKit::Version;
        const QStringList kit =
            dbclient::ServerKit::statements(db.rlpriv, QString::fromLatin1(verifier), version);
        PQfreemem(verifier);
        auto run = runInTransaction(conn, kit);
        PQfinish(conn);
        if (!run)
            return core::fail(QStringLiteral("Cannot install the server kit: %1").arg(run.error()));
        return {};
    }

    // Statements in one transaction: all of them, or none.
    static core::Result<void> runInTransaction(PGconn *conn, const QStringList &statements)
    {
        QString error;
        auto exec = [&](const QString &sql) {
            PGresult *res = PQexec(conn, sql.toUtf8().constData());
            const bool good =
                PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
            if (!good)
                error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            PQclear(res);
            return good;
        };
        bool good = exec(QStringLiteral("BEGIN"));
        for (const QString &s : statements) {
            if (!good)
                break;
            good = exec(s);
        }
        if (good)
            good = exec(QStringLiteral("COMMIT"));
        else
            exec(QStringLiteral("ROLLBACK"));
        if (!good)
            return core::fail(error);
        return {};
    }

    // A database made by an older kit is brought to this kit's version before anybody
    // works in it; one made by a newer kit is refused, since this launcher's clients
    // would misread it.
    core::Result<void> upgradeKit(const Database &db)
    {
        PGconn *conn = bootstrapConnection(db.port, dbclient::ServerKit::databaseName());
        if (PQstatus(conn) != CONNECTION_OK) {
            QString e = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            PQfinish(conn);
            return core::fail(QStringLiteral("Cannot reach the server: %1").arg(e));
        }
        PGresult *r = PQexec(conn, dbclient::ServerKit::versionQuery().toUtf8().constData());
        const bool read = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        const int version = read ? QByteArray(PQgetvalue(r, 0, 0)).toInt() : 0;
        PQclear(r);
        core::Result<void> result;
        if (!read || version < 1) {
            result = core::fail(QStringLiteral("The server kit of %1 cannot be read").arg(db.name));
        } else if (version > dbclient::ServerKit::Version) {
            result = core::fail(QStringLiteral("The database %1 was made by a newer version "
                                               "(server kit %2; this launcher has %3)")
                                    .arg(db.name)
                                    .arg(version)
                                    .arg(dbclient::ServerKit::Version));
        } else if (version < dbclient::ServerKit::Version) {
            auto run = runInTransaction(conn, dbclient::ServerKit::upgradeStatements(version));
            if (!run)
                result = core::fail(QStringLiteral("Cannot upgrade the server kit of %1: %2")
                                        .arg(db.name, run.error()));
            else
                core::Log::info(QStringLiteral("Database %1: server kit %2 upgraded to %3")
                                    .arg(db.name)
                                    .arg(version)
                                    .arg(dbclient::ServerKit::Version));
        }
        PQfinish(conn);
        return result;
    }

    void beginStop(Database &db)
    {
        if (db.postmaster <= 0) {
            setStatus(db, Stopped);
            return;
        }
        db.step = Step::Stopping;
        setStatus(db, Stopping);
        ::kill(db.postmaster, SIGINT); // fast shutdown
    }

    // A test login with the given credentials, which must be those of "_SYSTEM".
    core::Result<void> checkSystemCredentials(const Database &db, const QString &user,
                                              const QString &digest) const
    {
        if (user.toUpper() != QLatin1String("_SYSTEM"))
            return core::fail(QStringLiteral("Only the system user may stop the database"));
        QByteArray host = pgSocketFolder.toUtf8();
        QByteArray port = QByteArray::number(db.port);
        QByteArray pw =
            dbclient::FBPasswordDigest::effectivePassword(digest, QStringLiteral("_SYSTEM"))
                .toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout",
                              nullptr};
        const char *values[] = {
            host.constData(), port.constData(), "fbdata", "_SYSTEM", pw.constData(), "10", nullptr};
        PGconn *c = PQconnectdbParams(keys, values, 0);
        const bool ok = PQstatus(c) == CONNECTION_OK;
        PQfinish(c);
        if (!ok)
            return core::fail(QStringLiteral("The credentials of the system user were refused"));
        return {};
    }

    void childExited(pid_t pid, int status)
    {
        for (auto it = dbs.begin(); it != dbs.end(); ++it) {
            Database &db = it->second;
            if ((db.step == Step::InitDb || db.step == Step::Certificate) && db.stepPid == pid) {
                db.stepPid = 0;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    failOperation(db, QStringLiteral("%1 failed (see %2/server.log)")
                                          .arg(db.step == Step::InitDb ? QStringLiteral("initdb")
                                                                       : QStringLiteral("openssl"),
                                               db.name));
                    return;
                }
                if (db.step == Step::InitDb && networkMode()) {
                    // Network clients get an encrypted connection: a self-signed certificate.
                    const QString data = pgData(db.name);
                    db.step = Step::Certificate;
                    db.stepPid = spawn(
                        QStringLiteral("/usr/bin/openssl"),
                        {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"),
                         QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-nodes"),
                         QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=") + hostName,
                         QStringLiteral("-keyout"), data + QStringLiteral("/server.key"),
                         QStringLiteral("-out"), data + QStringLiteral("/server.crt")},
                        dbFolder(db.name) + QStringLiteral("/server.log"));
                    if (db.stepPid < 0)
                        failOperation(db, QStringLiteral("Cannot run openssl"));
                    return;
                }
                auto started = beginStart(db);
                if (!started)
                    failOperation(db, started.error());
                return;
            }
            if (db.postmaster == pid) {
                const QString name = db.name;
                db.postmaster = 0;
                db.ourChild = false;
                const bool expected = db.step == Step::Stopping;
                if (!expected)
                    core::Log::warning(QStringLiteral("The server of %1 ended").arg(name));
                if (db.step == Step::Starting) {
                    failOperation(
                        db, QStringLiteral("The server ended while starting (see %1/server.log)")
                                .arg(name));
                    if (!dbs.count(name))
                        return;
                }
                db.step = Step::None;
                setStatus(db, Stopped);
                return;
            }
        }
    }

    void tick()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (auto it = dbs.begin(); it != dbs.end();) {
            Database &db = it->second;
            ++it;
            if (db.step == Step::Starting) {
                if (ping(db.port) == PQPING_OK)
                    serverReady(db);
                else if (now > db.startDeadline)
                    failOperation(db, QStringLiteral("The server did not start in time"));
            } else if (db.status == Running && !db.ourChild && db.postmaster > 0 &&
                       ::kill(db.postmaster, 0) != 0) {
                // An adopted server is no child of ours: noticed by polling.
                db.postmaster = 0;
                setStatus(db, Stopped);
            }
        }
    }

    bool anyStarting() const
    {
        for (const auto &[n, db] : dbs)
            if (db.step == Step::Starting || (db.status == Running && !db.ourChild))
                return true;
        return false;
    }

    // ---- requests

    bool checkProof(const Client &c, const QString &verb, const QString &name, const QStringList &f,
                    int index) const
    {
        if (launcherKey.isEmpty() || f.size() <= index)
            return false;
        const QString expected = dbclient::ExecProtocol::proof(launcherKey, c.nonce, verb, name);
        const QString given = f.at(index);
        // Compared in constant time.
        if (expected.size() != given.size())
            return false;
        int diff = 0;
        for (qsizetype i = 0; i < expected.size(); ++i)
            diff |= expected.at(i).unicode() ^ given.at(i).unicode();
        return diff == 0;
    }

    void handle(int fd, const QStringList &f)
    {
        Client &c = clients[fd];
        if (f.size() < 2) {
            replyError(fd, f.value(0), 400, QStringLiteral("Bad request"));
            return;
        }
        const QString id = f[0];
        const QString verb = f[1].toUpper();
        const QString name = f.value(2);
        auto known = [&](const QString &n) -> Database * {
            auto it = dbs.find(n);
            return it == dbs.end() ? nullptr : &it->second;
        };
        if (verb == QLatin1String("HELLO")) {
            c.wantsBroadcasts = f.value(3) == QLatin1String("0");
            reply(fd, id, {hostName, QString::fromLatin1(launcherSalt.toHex()), c.nonce});
        } else if (verb == QLatin1String("LIST")) {
            QStringList out;
            for (const auto &[n, db] : dbs)
                out << n << QString::number(db.status);
            reply(fd, id, out);
        } else if (verb == QLatin1String("STATUS")) {
            Database *db = known(name);
            reply(fd, id, {QString::number(db ? db->status : Unknown)});
        } else if (verb == QLatin1String("START")) {
            if (!dbclient::ExecProtocol::isValidDatabaseName(name)) {
                replyError(fd, id, 400, QStringLiteral("Invalid database name"));
                return;
            }
            if (c.tcp && !checkProof(c, QStringLiteral("START"), name, f, 4)) {
                replyError(fd, id, 403, QStringLiteral("Launcher password required"));
                return;
            }
            QStringList options;
            bool create = false;
            for (const QString &w : f.value(3).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (w == QLatin1String("-create"))
                    create = true;
                else if (w == QLatin1String("-rlpriv"))
                    options << w;
                else
                    core::Log::info(
                        QStringLiteral("Unknown start option %1 ignored").arg(w.left(40)));
            }
            Database *db = known(name);
            if (!db) {
                if (!create) {
                    replyError(fd, id, 404, QStringLiteral("No database %1").arg(name));
                    return;
                }
                // Replies once the database runs, so that its users find it running.
                auto r = beginCreate(name, options, Waiter{fd, id});
                if (!r)
                    replyError(fd, id, 500, r.error());
                return;
            }
            if (db->status == Stopping) {
                replyError(fd, id, 409, QStringLiteral("The database is stopping"));
                return;
            }
            if (db->status == Stopped) {
                auto r = beginStart(*db);
                if (!r) {
                    replyError(fd, id, 500, r.error());
                    return;
                }
            }
            reply(fd, id, {QString::number(db->status)});
        } else if (verb == QLatin1String("STOP") || verb == QLatin1String("STOPPORT")) {
            Database *db = nullptr;
            if (verb == QLatin1String("STOP")) {
                db = known(name);
            } else {
                for (auto &[n, d2] : dbs)
                    if (d2.port == name.toInt() && name.toInt() > 0)
                        db = &d2;
            }
            if (!db) {
                replyError(fd, id, 404, QStringLiteral("No such database"));
                return;
            }
            if (db->status != Running) {
                replyError(fd, id, 409, QStringLiteral("The database is not running"));
                return;
            }
            auto ok = checkSystemCredentials(*db, f.value(3), f.value(4));
            if (!ok) {
                replyError(fd, id, 403, ok.error());
                return;
            }
            beginStop(*db);
            reply(fd, id, {QString::number(db->status)});
        } else if (verb == QLatin1String("DELETE")) {
            if (!dbclient::ExecProtocol::isValidDatabaseName(name)) {
                replyError(fd, id, 400, QStringLiteral("Invalid database name"));
                return;
            }
            if (c.tcp && !checkProof(c, QStringLiteral("DELETE"), name, f, 3)) {
                replyError(fd, id, 403, QStringLiteral("Launcher password required"));
                return;
            }
            Database *db = known(name);
            if (!db) {
                replyError(fd, id, 404, QStringLiteral("No database %1").arg(name));
                return;
            }
            if (db->status != Stopped) {
                replyError(fd, id, 409, QStringLiteral("The database is not stopped"));
                return;
            }
            const int port = db->port;
            if (!removeTree(dbFolder(name))) {
                replyError(fd, id, 500, QStringLiteral("Cannot remove the database's folder"));
                return;
            }
            dbs.erase(name);
            broadcast(name, Unknown, port);
            reply(fd, id, {QString::number(Unknown)});
        } else if (verb == QLatin1String("LOCATE")) {
            Database *db = known(name);
            if (!db) {
                replyError(fd, id, 404, QStringLiteral("No database %1").arg(name));
                return;
            }
            if (!db->databasePassword.isEmpty() && f.value(3) != db->databasePassword) {
                replyError(fd, id, 403, QStringLiteral("Wrong database password"));
                return;
            }
            reply(fd, id,
                  {c.tcp ? QStringLiteral("-") : pgSocketFolder, QString::number(db->port),
                   dbclient::ServerKit::databaseName()});
        } else if (verb == QLatin1String("SETPASSWORD")) {
            if (c.tcp) {
                replyError(fd, id, 403,
                           QStringLiteral("The launcher password is set locally only"));
                return;
            }
            if (!saveLauncherPassword(f.value(2))) {
                replyError(fd, id, 500, QStringLiteral("Cannot store the launcher password"));
                return;
            }
            reply(fd, id, {});
        } else {
            replyError(fd, id, 400, QStringLiteral("Unknown request"));
        }
    }

    // ---- sockets

    void acceptClient(int listenFd, bool tcp)
    {
        for (;;) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            if (!tcp) {
                ucred cred{};
                socklen_t len = sizeof(cred);
                if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
                    (cred.uid != ::geteuid() && cred.uid != 0)) {
                    // Only the launcher's own account and root are trusted locally.
                    ::close(fd);
                    continue;
                }
            }
            Client c;
            c.fd = fd;
            c.tcp = tcp;
            QByteArray nonce(16, '\0');
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
            c.nonce = QString::fromLatin1(nonce.toHex());
            clients[fd] = c;
        }
    }

    void readClient(int fd)
    {
        Client &c = clients[fd];
        char buf[8192];
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n > 0) {
                c.in.append(buf, n);
                if (c.in.size() > dbclient::ExecProtocol::MaxLineLength) {
                    c.closing = true;
                    return;
                }
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                c.closing = true;
            break;
        }
        qsizetype nl;
        while (!c.closing && (nl = c.in.indexOf('\n')) >= 0) {
            QByteArray line = c.in.left(nl);
            c.in.remove(0, nl + 1);
            handle(fd, decodeLine(line));
        }
    }

    void writeClient(Client &c)
    {
        while (!c.out.isEmpty()) {
            ssize_t n = ::send(c.fd, c.out.constData(), size_t(c.out.size()), MSG_NOSIGNAL);
            if (n > 0) {
                c.out.remove(0, n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            c.closing = true;
            c.out.clear();
            return;
        }
    }

    void dropClosedClients()
    {
        for (auto it = clients.begin(); it != clients.end();) {
            if (it->second.closing && it->second.out.isEmpty()) {
                for (auto &[n, db] : dbs) {
                    auto &w = db.waiters;
                    w.erase(
                        std::remove_if(w.begin(), w.end(),
                                       [&](const Waiter &x) { return x.clientFd == it->first; }),
                        w.end());
                }
                ::close(it->first);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }

    void drainSignals()
    {
        char buf[64];
        ssize_t n;
        while ((n = ::read(signalPipe[0], buf, sizeof(buf))) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] == SIGTERM || buf[i] == SIGINT)
                    stopping = true;
        }
        int status = 0;
        pid_t pid;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0)
            childExited(pid, status);
    }

    int loop()
    {
        while (true) {
            if (stopping) {
                shutdownServers();
                return 0;
            }
            std::vector<pollfd> fds;
            fds.push_back({signalPipe[0], POLLIN, 0});
            fds.push_back({localFd, POLLIN, 0});
            if (tcpFd >= 0)
                fds.push_back({tcpFd, POLLIN, 0});
            for (auto &[fd, c] : clients)
                fds.push_back({fd, short(POLLIN | (c.out.isEmpty() ? 0 : POLLOUT)), 0});
            const int timeout = anyStarting() ? 50 : 1000;
            int r = ::poll(fds.data(), fds.size(), timeout);
            if (r < 0 && errno != EINTR)
                return 1;
            for (const pollfd &p : fds) {
                if (!p.revents)
                    continue;
                if (p.fd == signalPipe[0])
                    drainSignals();
                else if (p.fd == localFd)
                    acceptClient(localFd, false);
                else if (p.fd == tcpFd)
                    acceptClient(tcpFd, true);
                else if (clients.count(p.fd)) {
                    if (p.revents & (POLLIN | POLLHUP | POLLERR))
                        readClient(p.fd);
                }
            }
            tick();
            for (auto &[fd, c] : clients)
                writeClient(c);
            dropClosedClients();
        }
    }

    // Stops every server this launcher started, and waits for them.
    void shutdownServers()
    {
        std::vector<pid_t> pids;
        for (auto &[n, db] : dbs) {
            if ((db.step == Step::InitDb || db.step == Step::Certificate) && db.stepPid > 0)
                pids.push_back(db.stepPid);
            if (db.postmaster > 0 && db.ourChild) {
                ::kill(db.postmaster, SIGINT);
                pids.push_back(db.postmaster);
            }
        }
        for (pid_t p : pids) {
            int status = 0;
            for (int i = 0; i < 300; ++i) {
                if (::waitpid(p, &status, WNOHANG) != 0)
                    break;
                ::usleep(20000);
            }
        }
        ::unlink(o.socketPath.toLocal8Bit().constData());
    }
};

LauncherDaemon::LauncherDaemon(Options options) : d(std::make_unique<Impl>())
{
    d->o = std::move(options);
}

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
    o.socketPath = dbclient::ExecProtocol::defaultSocketPath();
    QByteArray data = qgetenv("QUILLARY_LAUNCHER_DATA");
    if (!data.isEmpty()) {
        o.dataFolder = QString::fromLocal8Bit(data);
    } else if (::geteuid() == 0) {
        o.dataFolder = QStringLiteral("/var/lib/quillary/databases");
    } else {
        QByteArray xdg = qgetenv("XDG_DATA_HOME");
        QString base = xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share")
                                     : QString::fromLocal8Bit(xdg);
        o.dataFolder = base + QStringLiteral("/quillary/databases");
    }
    o.runAs = QString::fromLocal8Bit(qgetenv("QUILLARY_LAUNCHER_RUNAS"));
    o.testMode = qgetenv("QUILLARY_LAUNCHER_TEST") == "1";
    QByteArray bin = qgetenv("QUILLARY_PG_BINDIR");
    if (!bin.isEmpty()) {
        o.binFolder = QString::fromLocal8Bit(bin);
    } else if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/15/bin/postgres"))) {
        o.binFolder = QStringLiteral("/usr/lib/postgresql/15/bin");
    } else {
        // pg_config names the folder (no shell: a direct pipe from the program).
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::dup2(fds[1], 1);
                const char *argv[] = {"pg_config", "--bindir", nullptr};
                ::execvp("pg_config", const_cast<char *const *>(argv));
                ::_exit(127);
            }
            ::close(fds[1]);
            QByteArray out;
            char buf[512];
            ssize_t n;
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
