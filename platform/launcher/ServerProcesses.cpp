/*
 * Runs the databases' servers as separate processes and moves each database from step to step. A
 * creation goes through initdb, a certificate if the network is on, a first server, the kit, a
 * stop, a rename and a second server; an ordinary start joins at the certificate. It needs a loop
 * that waits on the descriptors from watched(), hands an ended one to processEnded() and calls
 * tick() as often as tickInterval() says. load() comes first, to fill the map and adopt running
 * servers. A database's step decides what the end of its process means.
 */
#include "ServerProcesses_p.h"

#include <platform/core/runtime/Log.h>
#include <platform/dbclient/launcherprotocol/DatabaseNames.h>
#include <platform/dbclient/launcherprotocol/PrivateFolder.h>
#include <platform/dbclient/translator/SQLTranslator.h>
#include <platform/dbclient/serverkit/ServerBootstrap.h>
#include <platform/dbclient/serverkit/ServerKit.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher {

namespace {

// Counts from the spawn or takeover of a server until it answers; initdb and openssl are not
// covered by it.
constexpr int StartTimeoutMs = 60000;
constexpr int EndTimeoutMs = 30000;
// Marks a folder whose creation has not finished. load() deletes such folders instead of reading
// them.
const QString NewPrefix = QStringLiteral(".new-");

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Empty when the process has ended or its link cannot be read. Callers compare the target with the
// program they expect, since a pid from an old file may by now belong to another process.
QString exeOf(pid_t pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

// Reads the first line, where PostgreSQL's postmaster.pid and socket lock files keep the pid. A
// missing file or a line that is not a number gives 0, which counts as no process.
pid_t pidInFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(f.readLine().trimmed().toLong());
}

// Waits until every process ends or the time is up; reaps the launcher's own children.
void waitForAll(std::vector<Process> processes, int timeoutMs)
{
    // One deadline for the whole set, not one for each process.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Built anew on each round, because processes that ended were closed below and must not be
        // polled again.
        std::vector<pollfd> fds;
        for (const Process &p : processes)
            if (p.fd >= 0)
                fds.push_back({p.fd, POLLIN, 0});
        if (fds.empty() || deadline.hasExpired())
            break;
        // A timeout or an interrupting signal leads back to the top, where the deadline decides.
        if (::poll(fds.data(), fds.size(), int(deadline.remainingTime())) <= 0)
            continue;
        for (const pollfd &f : fds) {
            if (!(f.revents & POLLIN))
                continue;
            for (Process &p : processes)
                if (p.fd == f.fd) {
                    // waitpid works for own children alone; for a server taken over, the readable
                    // descriptor is all there is.
                    if (p.child)
                        ::waitpid(p.pid, nullptr, 0);
                    closeProcess(p);
                }
        }
    }
    // Processes that outlast the deadline are no longer watched, but they are not killed here.
    for (Process &p : processes)
        closeProcess(p);
}

// Ends a process group (initdb and the server processes it runs) and waits for it.
void endGroup(pid_t group)
{
    // The minus sign addresses the whole group. spawn() puts each program in its own session, so
    // its pid is also its group's id. If the signal reached nobody, there is nothing to wait for.
    if (group <= 0 || ::kill(-group, SIGKILL) != 0)
        return;
    std::vector<Process> members;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toInt(&isPid));
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...: the fields after the last ')'.
        const QByteArray text = stat.readAll();
        // For "123 (a b) S 1 120 ..." the split begins at S, so index 2 is the group, 120. The
        // search runs from the end because the name may itself contain spaces and brackets.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toInt() == group)
            members.push_back(watchProcess(pid, false));
    }
    waitForAll(std::move(members), EndTimeoutMs);
}

} // namespace

// Holds the process by a pidfd, which goes on meaning this very process even if its number is used
// again, and which becomes readable when it ends. An invalid pid, a missing process or a failed
// call gives an empty Process.
Process watchProcess(pid_t pid, bool child)
{
    Process p;
    if (pid <= 0)
        return p;
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return p;
    // Readable at once means that it has ended already. Own children skip this test: one that
    // ended so soon must still pass through processEnded() to be reaped and have its exit status
    // read.
    if (!child) {
        // A process that has ended (a zombie nobody reaped) does not run.
        pollfd f{fd, POLLIN, 0};
        if (::poll(&f, 1, 0) > 0) {
            ::close(fd);
            return p;
        }
    }
    p.pid = pid;
    p.fd = fd;
    p.child = child;
    return p;
}

void closeProcess(Process &p)
{
    if (p.fd >= 0)
        ::close(p.fd);
    // The reset keeps a second call from closing a descriptor number that has since gone to
    // something else.
    p = Process{};
}

ServerProcesses::ServerProcesses(Config config, ServerEvents &events)
    : _c(std::move(config)), _events(events)
{
}

// Ends the watching, not the servers: unless shutdown() ran before, they are left alone and the
// next launcher can adopt them through takeOver().
ServerProcesses::~ServerProcesses()
{
    for (auto &[n, db] : _dbs) {
        closeProcess(db.server);
        closeProcess(db.helper);
    }
}

QString ServerProcesses::finalFolder(const QString &name) const
{
    return _c.dataFolder + QLatin1Char('/') + name;
}

QString ServerProcesses::newFolder(const QString &name) const
{
    return _c.dataFolder + QLatin1Char('/') + NewPrefix + name;
}

// The answer changes in the middle of a creation, when place() renames the folder and clears
// `creating`, so ask again instead of keeping the path.
QString ServerProcesses::folderOf(const Database &db) const
{
    return db.creating ? newFolder(db.name) : finalFolder(db.name);
}

// ---- reading the data folder

void ServerProcesses::load()
{
    const QDir dir(_c.dataFolder);
    // Hidden is needed to see the unfinished folders, whose names begin with a dot.
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.startsWith(NewPrefix)) {
            // A create that never finished: nothing of it is kept.
            endLeftovers(_c.dataFolder + QLatin1Char('/') + entry);
            // Removed after its processes have been ended, since they could otherwise go on
            // writing into the folder.
            removeTree(_c.dataFolder + QLatin1Char('/') + entry);
            core::Log::info(QStringLiteral("Removed the unfinished database %1")
                                .arg(entry.mid(NewPrefix.size())));
            continue;
        }
        if (!dbclient::DatabaseNames::isValid(entry))
            continue;
        // place() renames a folder only after saveState() has put this file in it, so a folder
        // without one is not a finished creation.
        QFile f(finalFolder(entry) + QStringLiteral("/fbexec.json"));
        if (!f.open(QIODevice::ReadOnly)) {
            core::Log::warning(
                QStringLiteral("Database folder %1 has no state: ignored").arg(entry));
            continue;
        }
        const QJsonObject j = QJsonDocument::fromJson(f.readAll()).object();
        Database db;
        db.name = entry;
        db.port = j.value(QStringLiteral("port")).toInt();
        db.options = j.value(QStringLiteral("options"))
                         .toString()
                         .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        db.rlpriv = db.options.contains(QStringLiteral("-rlpriv"));
        db.created = j.value(QStringLiteral("created")).toString();
        db.databasePassword = j.value(QStringLiteral("databasePassword")).toString();
        // takeOver() must work on the entry in the map, since the local one has been moved from.
        auto &placed = _dbs[entry] = std::move(db);
        takeOver(placed);
    }
}

// Ends what an earlier launcher left working in an unfinished database's folder.
void ServerProcesses::endLeftovers(const QString &folder) const
{
    // Either process may have been left: initdb.pid stays until initdb has succeeded, and after
    // that a server runs to receive the kit.
    const pid_t initdb = pidInFile(folder + QStringLiteral("/initdb.pid"));
    if (initdb > 0 &&
        exeOf(initdb) == QFileInfo(_c.binFolder + QStringLiteral("/initdb")).canonicalFilePath())
        endGroup(initdb);
    const pid_t server = pidInFile(folder + QStringLiteral("/pgdata/postmaster.pid"));
    if (server > 0 &&
        exeOf(server) ==
            QFileInfo(_c.binFolder + QStringLiteral("/postgres")).canonicalFilePath()) {
        Process p = watchProcess(server, false);
        if (p.running()) {
            ::kill(server, SIGQUIT); // immediate: its processes end with it
            waitForAll({p}, EndTimeoutMs);
        }
    }
}

// A server that an earlier launcher started is watched like one of this launcher's.
void ServerProcesses::takeOver(Database &db)
{
    const pid_t pid = pidInFile(pgData(db) + QStringLiteral("/postmaster.pid"));
    const bool isServer =
        pid > 0 &&
        exeOf(pid) == QFileInfo(_c.binFolder + QStringLiteral("/postgres")).canonicalFilePath();
    Process p = isServer ? watchProcess(pid, false) : Process{};
    if (!p.running()) {
        // Set without setStatus(), so that loading a stopped database announces no change.
        db.status = Stopped;
        return;
    }
    db.server = p;
    // Counts as starting even if the server has long been up, because serverReady() must still
    // upgrade it before it is Running. If it does not answer now, tick() asks again until the
    // deadline.
    db.status = Starting;
    db.step = Step::Starting;
    db.deadline = now() + StartTimeoutMs;
    if (dbclient::ServerBootstrap(_c.socketFolder, db.port).answers())
        serverReady(db);
}

// ---- status and answers

void ServerProcesses::setStatus(Database &db, Status s)
{
    // A repeated status is silent: beginStart() and spawnServer() both set Starting, and listeners
    // hear of it once.
    if (db.status == s)
        return;
    db.status = s;
    _events.statusChanged(db.name, s, db.port);
}

void ServerProcesses::finish(Database &db, const core::Result<QStringList> &result)
{
    // The list is emptied before the first answer, so each waiter is answered once even if
    // answering leads back to this database.
    std::vector<Waiter> waiters;
    waiters.swap(db.waiters);
    for (const Waiter &w : waiters)
        _events.answer(w, result);
}

// Kills the launcher at a named point with no clean-up, which leaves a half-made database for the
// next load() to deal with. Outside test mode it does nothing.
void ServerProcesses::crashHere(const char *point) const
{
    if (_c.testMode && _c.crashAt == QLatin1String(point))
        ::raise(SIGKILL);
}

// Unknown covers a name never seen as well as a database that was deleted or whose creation
// failed.
int ServerProcesses::status(const QString &name) const
{
    auto it = _dbs.find(name);
    return it == _dbs.end() ? Unknown : it->second.status;
}

QString ServerProcesses::failure(const QString &name) const
{
    auto it = _dbs.find(name);
    return it == _dbs.end() ? QString() : it->second.failure;
}

// A flat list of pairs: databases a and b give a, its status, b, its status.
QStringList ServerProcesses::list() const
{
    QStringList out;
    for (const auto &[n, db] : _dbs)
        out << n << QString::number(db.status);
    return out;
}

QString ServerProcesses::nameOnPort(int port) const
{
    // Port 0 means that none is assigned. A database being created is passed over, as its first
    // server runs only to receive the kit.
    for (const auto &[n, db] : _dbs)
        if (port > 0 && db.port == port && !db.creating)
            return n;
    return {};
}

int ServerProcesses::port(const QString &name) const
{
    auto it = _dbs.find(name);
    return it == _dbs.end() ? 0 : it->second.port;
}

QString ServerProcesses::databasePassword(const QString &name) const
{
    auto it = _dbs.find(name);
    return it == _dbs.end() ? QString() : it->second.databasePassword;
}

// ---- ports and configuration

// A lock of a server that no longer runs keeps nobody's port: it goes, so that the
// database comes back on its own port after a crash.
void ServerProcesses::removeStaleLock(int port) const
{
    // PostgreSQL keeps the lock beside the socket: for port 5432 these are .s.PGSQL.5432 and
    // .s.PGSQL.5432.lock.
    const QString socket = _c.socketFolder + QStringLiteral("/.s.PGSQL.%1").arg(port);
    const pid_t owner = pidInFile(socket + QStringLiteral(".lock"));
    if (!QFileInfo::exists(socket + QStringLiteral(".lock")))
        return;
    Process p = watchProcess(owner, false);
    // Any live process with this number keeps the lock, even if it is not a server; portFree()
    // then counts the port as taken.
    if (p.running()) {
        closeProcess(p);
        return;
    }
    ::unlink((socket + QStringLiteral(".lock")).toLocal8Bit().constData());
    ::unlink(socket.toLocal8Bit().constData());
}

bool ServerProcesses::portFree(int port, const QString &forName) const
{
    // A stopped database keeps its claim, so its port does not go to another one. `forName` is
    // passed over so that a database can test its own port.
    for (const auto &[n, db] : _dbs)
        if (n != forName && db.port == port)
            return false;
    removeStaleLock(port);
    if (QFileInfo::exists(_c.socketFolder + QStringLiteral("/.s.PGSQL.%1.lock").arg(port)))
        return false;
    if (_c.network) {
        // A trial bind finds other programs on the port. It is closed again at once, so this is a
        // check and not a reservation: the port may be taken before the server binds it, which
        // serverEnded() deals with.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(uint16_t(port));
        sin.sin_addr.s_addr = htonl(INADDR_ANY);
        ::inet_pton(AF_INET, _c.listenAddress.toLatin1().constData(), &sin.sin_addr);
        // Without this, connections of an earlier server lingering in TIME_WAIT would make its
        // port look taken.
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof(sin)) == 0;
        ::close(fd);
        return ok;
    }
    return true;
}

int ServerProcesses::allocatePort(const QString &forName) const
{
    // Tries at most 1000 ports and none above 65535: a base of 65000 leaves 536. The result 0
    // means that none was free.
    for (int port = _c.portBase; port < _c.portBase + 1000 && port < 65536; ++port)
        if (portFree(port, forName))
            return port;
    return 0;
}

// spawnServer() calls this before each start, so the files follow a new port or changed launcher
// settings.
bool ServerProcesses::writeServerConfig(const Database &db) const
{
    using dbclient::SQLTranslator;
    const QString data = pgData(db);
    QStringList conf;
    conf << QStringLiteral("port = %1").arg(db.port);
    // The servers are reached where the launcher is, and nowhere else.
    QString listen = QStringLiteral("''");
    // The empty value set above turns TCP off. PostgreSQL writes all interfaces as '*'; a single
    // address is quoted as a literal.
    if (_c.network)
        listen = _c.listenAddress == QLatin1String("0.0.0.0")
                     ? QStringLiteral("'*'")
                     : SQLTranslator::quoteLiteral(_c.listenAddress);
    conf << QStringLiteral("listen_addresses = %1").arg(listen);
    conf << QStringLiteral("unix_socket_directories = %1")
                .arg(SQLTranslator::quoteLiteral(_c.socketFolder));
    conf << QStringLiteral("unix_socket_permissions = 0700");
    conf << QStringLiteral("shared_buffers = 16MB");
    conf << QStringLiteral("max_connections = 100");
    conf << QStringLiteral("password_encryption = 'scram-sha-256'");
    // Statement texts (they may carry verifiers) never reach the server's log.
    conf << QStringLiteral("log_min_error_statement = panic");
    conf << QStringLiteral("log_statement = 'none'");
    if (_c.network)
        conf << QStringLiteral("ssl = on");
    if (_c.testMode)
        conf << QStringLiteral("fsync = off") << QStringLiteral("synchronous_commit = off")
             << QStringLiteral("full_page_writes = off");
    if (!writePrivateFile(data + QStringLiteral("/quillary.conf"),
                          conf.join(QLatin1Char('\n')).toUtf8() + '\n', 0600, _c.account.uid,
                          _c.account.gid))
        return false;
    QFile main(data + QStringLiteral("/postgresql.conf"));
    if (!main.open(QIODevice::ReadWrite))
        return false;
    // The line is added once. Reading to the end has left the position there, so the write
    // appends, and since PostgreSQL takes the last value of a repeated setting, the included file
    // wins over what initdb wrote.
    if (!main.readAll().contains("include 'quillary.conf'"))
        main.write("\ninclude 'quillary.conf'\n");
    main.close();

    // Network clients reach the server over TLS only; the local socket is the launcher's
    // account's and its clients'.
    QStringList hba;
    // PostgreSQL uses the first line that matches, so order counts: fbexec must meet its peer line
    // before the password line for all users.
    hba << QStringLiteral("local fbdata,postgres fbexec peer map=fbexec");
    hba << QStringLiteral("local fbdata all scram-sha-256");
    // Until "_SYSTEM" has a password, the users are not in fbremote and the network is
    // refused to all of them.
    if (_c.network)
        hba << QStringLiteral("hostssl fbdata +fbremote all scram-sha-256")
            << QStringLiteral("hostssl fbdata all all reject");
    if (!writePrivateFile(data + QStringLiteral("/pg_hba.conf"),
                          hba.join(QLatin1Char('\n')).toUtf8() + '\n', 0600, _c.account.uid,
                          _c.account.gid))
        return false;
    QStringList ident;
    // The first word names the map that pg_hba.conf refers to, the second is the system account
    // and the third the database user it may become.
    ident << QStringLiteral("fbexec %1 fbexec").arg(_c.account.name);
    // The launcher's own account checks stop proofs and installs kits.
    if (passwd *me = ::getpwuid(::geteuid());
        me && QString::fromLocal8Bit(me->pw_name) != _c.account.name)
        ident << QStringLiteral("fbexec %1 fbexec").arg(QString::fromLocal8Bit(me->pw_name));
    return writePrivateFile(data + QStringLiteral("/pg_ident.conf"),
                            ident.join(QLatin1Char('\n')).toUtf8() + '\n', 0600, _c.account.uid,
                            _c.account.gid);
}

// The state file makes a folder a database: written whole, then moved in place.
bool ServerProcesses::saveState(const Database &db, const QString &folder) const
{
    QJsonObject j;
    j.insert(QStringLiteral("name"), db.name);
    j.insert(QStringLiteral("port"), db.port);
    // load() splits this at spaces again, so an option must not contain one.
    j.insert(QStringLiteral("options"), db.options.join(QLatin1Char(' ')));
    j.insert(QStringLiteral("created"), db.created);
    if (!db.databasePassword.isEmpty())
        j.insert(QStringLiteral("databasePassword"), db.databasePassword);
    const QString file = folder + QStringLiteral("/fbexec.json");
    return writePrivateFile(file + QStringLiteral(".new"), QJsonDocument(j).toJson(), 0600) &&
           ::rename((file + QStringLiteral(".new")).toLocal8Bit().constData(),
                    file.toLocal8Bit().constData()) == 0;
}

// ---- processes

// Runs a server program as the servers' account, without a shell, in a session of its
// own; its output goes to the database's log.
Process ServerProcesses::spawn(const QString &program, const QStringList &args,
                               const QString &logFile) const
{
    std::vector<QByteArray> argBytes;
    // A bare name is looked up in binFolder; an absolute path, as for openssl, is used as it is.
    argBytes.push_back(
        (program.startsWith(QLatin1Char('/')) ? program : _c.binFolder + QLatin1Char('/') + program)
            .toLocal8Bit());
    for (const QString &a : args)
        argBytes.push_back(a.toLocal8Bit());
    // These pointers lead into argBytes, which must not change from here on.
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray log = logFile.toLocal8Bit();
    const QByteArray home = _c.dataFolder.toLocal8Bit();
    const QByteArray user = _c.account.name.toLocal8Bit();
    const bool root = ::geteuid() == 0;
    const uid_t uid = _c.account.uid;
    const gid_t gid = _c.account.gid;
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid > 0)
        return watchProcess(pid, true);
    ::setsid();
    // Blocked and ignored signals survive an exec. Without this reset a server could miss the
    // SIGINT that stops it or the SIGCHLD of its own processes.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGPIPE})
        ::signal(sig, SIG_DFL);
    if (root) {
        // The order matters: groups can be changed only while still root, so setuid comes last.
        // The test after it makes sure that root is really gone.
        if (::initgroups(user.constData(), gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
        if (::getuid() == 0 || ::geteuid() == 0)
            ::_exit(126);
    }
    ::umask(077);
    const int devnull = ::open("/dev/null", O_RDONLY);
    // Opened after the change of account, so a new log belongs to the servers' account. If it
    // cannot be opened, the output goes to /dev/null.
    const int logFd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
    ::dup2(devnull, 0);
    ::dup2(logFd >= 0 ? logFd : devnull, 1);
    ::dup2(logFd >= 0 ? logFd : devnull, 2);
    // A server can outlive the launcher and would otherwise hold inherited descriptors open after
    // it.
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    if (::chdir(home.constData()) != 0)
        ::_exit(126);
    // Nothing of the launcher's own environment is passed on. If the program cannot be run, the
    // child ends with 127, which helperEnded() sees as a failure.
    const char *env[] = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "LANG=C.UTF-8", nullptr};
    ::execve(argv[0], argv.data(), const_cast<char *const *>(env));
    ::_exit(127);
}

// Good for one wait: descriptors are closed and opened as the steps go on, so ask again each time.
std::vector<int> ServerProcesses::watched() const
{
    std::vector<int> out;
    for (const auto &[n, db] : _dbs) {
        if (db.server.fd >= 0)
            out.push_back(db.server.fd);
        if (db.helper.fd >= 0)
            out.push_back(db.helper.fd);
    }
    return out;
}

void ServerProcesses::processEnded(int fd)
{
    for (auto &[n, db] : _dbs) {
        for (Process *p : {&db.server, &db.helper}) {
            if (p->fd != fd)
                continue;
            // Stays -1 for a server that was taken over: it is no child, so its exit status cannot
            // be read.
            int status = -1;
            if (p->child)
                ::waitpid(p->pid, &status, 0);
            const bool server = p == &db.server;
            // Closed before the handlers run, because failOperation() asks whether the server
            // still runs to decide if it must be ended first.
            closeProcess(*p);
            // Either may remove the database from the map: nothing after this.
            if (server)
                serverEnded(db, status);
            else
                helperEnded(db, status);
            return;
        }
    }
}

// ---- create

core::Result<void> ServerProcesses::create(const QString &name, const QStringList &options,
                                           const Waiter &w)
{
    // Everything is built under the unfinished name, so that a crash before place() leaves nothing
    // that load() would take for a database.
    const QString folder = newFolder(name);
    if (QFileInfo::exists(folder))
        removeTree(folder);
    // A folder can exist though the map has no such database, for example one that load() passed
    // over for want of a state file.
    if (QFileInfo::exists(finalFolder(name)))
        return core::fail(QStringLiteral("Database folder %1 exists already").arg(name));
    auto made = dbclient::PrivateFolder::ensure(folder, _c.account.uid, _c.account.gid, true);
    if (!made)
        return made;
    Database db;
    db.name = name;
    db.options = options;
    db.rlpriv = options.contains(QStringLiteral("-rlpriv"));
    db.created = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    db.port = allocatePort(name);
    db.creating = true;
    if (db.port == 0) {
        removeTree(folder);
        return core::fail(QStringLiteral("No free port"));
    }
    QStringList args{QStringLiteral("-D"),
                     folder + QStringLiteral("/pgdata"),
                     QStringLiteral("-E"),
                     QStringLiteral("UTF8"),
                     QStringLiteral("--locale=C.UTF-8"),
                     QStringLiteral("-U"),
                     dbclient::ServerKit::bootstrapUser(),
                     QStringLiteral("--auth-local=peer"),
                     QStringLiteral("--auth-host=scram-sha-256"),
                     QStringLiteral("--no-instructions")};
    if (_c.testMode)
        args << QStringLiteral("--no-sync");
    db.logFrom = 0;
    db.helper = spawn(QStringLiteral("initdb"), args, folder + QStringLiteral("/server.log"));
    // Up to here the database is not in the map and the waiter is not stored, so an error needs no
    // more than the removal of the folder.
    if (!db.helper.running()) {
        removeTree(folder);
        return core::fail(QStringLiteral("Cannot run initdb"));
    }
    // A launcher that takes over after this one died ends an initdb left working.
    writePrivateFile(folder + QStringLiteral("/initdb.pid"),
                     QByteArray::number(db.helper.pid) + '\n', 0600);
    crashHere("initdb");
    db.step = Step::InitDb;
    db.status = Starting;
    db.waiters.push_back(w);
    const int port = db.port;
    _dbs[name] = std::move(db);
    // Sent once the entry is in the map, so that a listener can look the database up. The port was
    // copied because `db` has been moved from.
    _events.statusChanged(name, Starting, port);
    return {};
}

// Both helpers lead to beginStart(): after initdb it may run openssl, and after openssl it finds
// the certificate and goes on to the server. A helper killed by a signal counts as failed.
void ServerProcesses::helperEnded(Database &db, int waitStatus)
{
    const bool ok = WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
    const Step step = db.step;
    if (!ok) {
        failOperation(
            db,
            QStringLiteral("%1 failed")
                .arg(step == Step::InitDb ? QStringLiteral("initdb") : QStringLiteral("openssl")),
            true);
        return;
    }
    // The pid may pass to another process now, and the file would otherwise move along into the
    // finished database.
    if (step == Step::InitDb)
        ::unlink((folderOf(db) + QStringLiteral("/initdb.pid")).toLocal8Bit().constData());
    auto started = beginStart(db);
    if (!started)
        failOperation(db, started.error());
}

// The finished cluster's server has stopped: the cluster becomes the database.
void ServerProcesses::place(Database &db)
{
    // The state is saved first and the rename comes last, since from then on the folder counts as
    // a database. On failure `creating` is still set, so failOperation() removes what was made.
    if (!saveState(db, newFolder(db.name)) ||
        ::rename(newFolder(db.name).toLocal8Bit().constData(),
                 finalFolder(db.name).toLocal8Bit().constData()) != 0) {
        failOperation(db, QStringLiteral("Cannot put the new database in place"));
        return;
    }
    crashHere("placed");
    // From here a failure leaves a stopped database instead of removing it.
    db.creating = false;
    db.justMade = true;
    auto started = spawnServer(db);
    if (!started)
        failOperation(db, started.error());
}

// ---- start

core::Result<int> ServerProcesses::start(const QString &name, const Waiter &w, bool *answerLater)
{
    // The name must be known, as at() throws otherwise; Requests checks it before calling.
    Database &db = _dbs.at(name);
    *answerLater = false;
    if (db.creating) {
        db.waiters.push_back(w);
        *answerLater = true;
        return int(db.status);
    }
    if (db.status == Stopped) {
        db.failure.clear();
        auto r = beginStart(db);
        if (!r) {
            // This request was not stored as a waiter, so failOperation() does not answer it; the
            // returned error does.
            failOperation(db, r.error());
            return core::fail(db.failure);
        }
    }
    return int(db.status);
}

// Reports a failure without cleaning up: callers pass it to failOperation(), which resets the step
// and the status.
core::Result<void> ServerProcesses::beginStart(Database &db)
{
    setStatus(db, Starting);
    // Network clients get an encrypted connection: the server needs a certificate.
    if (_c.network && !QFileInfo::exists(pgData(db) + QStringLiteral("/server.crt"))) {
        const QString data = pgData(db);
        db.helper =
            spawn(QStringLiteral("/usr/bin/openssl"),
                  {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"),
                   QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-nodes"),
                   QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + _c.hostName, QStringLiteral("-keyout"),
                   data + QStringLiteral("/server.key"), QStringLiteral("-out"),
                   data + QStringLiteral("/server.crt")},
                  folderOf(db) + QStringLiteral("/server.log"));
        if (!db.helper.running())
            return core::fail(QStringLiteral("Cannot run openssl"));
        db.step = Step::Certificate;
        return {};
    }
    return spawnServer(db);
}

core::Result<void> ServerProcesses::spawnServer(Database &db)
{
    // A free port is kept, so that clients find the database where it was. A new one is saved at
    // once, except during a creation, when place() writes the state.
    if (db.port == 0 || !portFree(db.port, db.name)) {
        db.port = allocatePort(db.name);
        if (db.port == 0)
            return core::fail(QStringLiteral("No free port"));
        if (!db.creating)
            saveState(db, finalFolder(db.name));
    }
    if (!writeServerConfig(db))
        return core::fail(QStringLiteral("Cannot write the server's configuration"));
    // The log's present length, so that a failure report quotes this start and not earlier ones.
    db.logFrom = QFileInfo(folderOf(db) + QStringLiteral("/server.log")).size();
    db.server = spawn(QStringLiteral("postgres"), {QStringLiteral("-D"), pgData(db)},
                      folderOf(db) + QStringLiteral("/server.log"));
    if (!db.server.running())
        return core::fail(QStringLiteral("Cannot run the server"));
    db.step = Step::Starting;
    db.deadline = now() + StartTimeoutMs;
    setStatus(db, Starting);
    return {};
}

// The server answers: a new cluster gets its kit, an existing one is brought up to date.
void ServerProcesses::serverReady(Database &db)
{
    const dbclient::ServerBootstrap server(_c.socketFolder, db.port);
    if (db.creating) {
        crashHere("server");
        const int version =
            _c.testMode && _c.kitVersion > 0 ? _c.kitVersion : dbclient::ServerKit::Version;
        auto installed = server.install(db.rlpriv, version);
        if (!installed) {
            failOperation(db, installed.error());
            return;
        }
        // The server works in the folder given with -D, so it is stopped before that folder is
        // moved. Its end takes serverEnded() to place(), which starts it again under the final
        // name; the waiters are kept until then.
        db.step = Step::Placing;
        ::kill(db.server.pid, SIGINT);
        return;
    }
    // A cluster just made has its kit already. The exchange clears the flag, so later starts run
    // the upgrade.
    auto upgraded =
        std::exchange(db.justMade, false) ? core::Result<void>() : server.upgrade(db.name);
    if (!upgraded) {
        failOperation(db, upgraded.error());
        return;
    }
    // From now on the end of the server counts as unexpected, until beginStop() or failOperation()
    // sets another step.
    db.step = Step::None;
    db.portRetries = 0;
    db.failure.clear();
    setStatus(db, Running);
    finish(db, QStringList{QString::number(db.status)});
}

void ServerProcesses::serverEnded(Database &db, int waitStatus)
{
    Q_UNUSED(waitStatus);
    switch (db.step) {
    case Step::Placing:
        place(db);
        return;
    case Step::Stopping:
        // This end was asked for, by a stop or after a failure.
        db.step = Step::None;
        if (db.creating)
            dropUnfinished(db);
        else
            setStatus(db, Stopped);
        return;
    case Step::Starting:
        // A port that something else took in the meantime: another one.
        if (_c.network && db.portRetries < 5 && !portFree(db.port, db.name)) {
            // Port 0 makes spawnServer() choose a new one. Five retries at most, and serverReady()
            // sets the count back to 0.
            ++db.portRetries;
            db.port = 0;
            auto again = spawnServer(db);
            if (again)
                return;
        }
        failOperation(db, QStringLiteral("The server ended while starting"), true);
        return;
    case Step::None:
    case Step::InitDb:
    case Step::Certificate:
    case Step::Draining:
        break;
    }
    core::Log::warning(QStringLiteral("The server of %1 ended").arg(db.name));
    // Its processes may still hold its shared memory, and a new server would refuse to
    // start beside them: the database counts as stopped once they have gone.
    QFile pidFile(pgData(db) + QStringLiteral("/postmaster.pid"));
    const QList<QByteArray> lines =
        pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().split('\n') : QList<QByteArray>();
    // The seventh line holds the memory's key and id: "  5432001  32769" is simplified to two
    // words, of which the second gives 32769. A missing or shorter file gives -1, and then there
    // is nothing to wait for.
    db.shmId = lines.size() > 6 ? lines.at(6).simplified().split(' ').value(1).toInt() : -1;
    db.step = Step::Draining;
    db.deadline = now() + EndTimeoutMs;
    setStatus(db, Stopping);
    // Looks at once, so that a database whose memory is already free need not wait for the next
    // round.
    tick();
}

void ServerProcesses::drained(Database &db)
{
    struct shmid_ds ds
    {
    };
    // A segment that cannot be queried counts as gone, like one that no process is attached to.
    // Once the deadline has passed, the database is called stopped in either case.
    const bool gone = db.shmId < 0 || ::shmctl(db.shmId, IPC_STAT, &ds) != 0 || ds.shm_nattch == 0;
    if (!gone && now() < db.deadline)
        return;
    db.step = Step::None;
    db.shmId = -1;
    setStatus(db, Stopped);
}

// ---- failures

void ServerProcesses::failOperation(Database &db, const QString &why, bool withLog)
{
    QString reason = why;
    if (withLog) {
        QFile log(folderOf(db) + QStringLiteral("/server.log"));
        if (log.open(QIODevice::ReadOnly) && log.seek(db.logFrom)) {
            QList<QByteArray> lines = log.readAll().trimmed().split('\n');
            lines.removeAll(QByteArray());
            QStringList tail;
            // With 8 lines i starts at 3 and the last five are kept; with 2 lines it starts at 0.
            for (qsizetype i = std::max<qsizetype>(0, lines.size() - 5); i < lines.size(); ++i)
                tail << QString::fromUtf8(lines.at(i));
            if (!tail.isEmpty())
                reason += QStringLiteral(":\n") + tail.join(QLatin1Char('\n'));
        }
    }
    core::Log::error(QStringLiteral("Database %1: %2").arg(db.name, reason));
    // Stored before the waiters are answered, so that a STATUS sent after the answer finds the
    // reason.
    db.failure = reason;
    finish(db, core::fail(reason));
    endHelper(db);
    if (db.server.running()) {
        // The database is stopped (or, while it was being made, gone) once it has ended.
        db.step = Step::Stopping;
        setStatus(db, Stopping);
        ::kill(db.server.pid, SIGINT);
        return;
    }
    // With no server left the outcome is settled now. dropUnfinished() destroys `db`, so a caller
    // must not touch it after failing a creation.
    db.step = Step::None;
    if (db.creating)
        dropUnfinished(db);
    else
        setStatus(db, Stopped);
}

// Ends initdb or openssl with what they started.
void ServerProcesses::endHelper(Database &db)
{
    if (!db.helper.running())
        return;
    endGroup(db.helper.pid);
    // endGroup() waits for the group's members without reaping them, so the leader would stay a
    // zombie without this.
    if (db.helper.child)
        ::waitpid(db.helper.pid, nullptr, 0);
    closeProcess(db.helper);
}

// A database that never came to be leaves nothing behind.
void ServerProcesses::dropUnfinished(Database &db)
{
    // Copied because erase() destroys `db` and its name with it.
    const QString name = db.name;
    const int port = db.port;
    removeTree(newFolder(name));
    _dbs.erase(name);
    _events.statusChanged(name, Unknown, port);
}

// ---- stop, delete

core::Result<int> ServerProcesses::stop(const QString &name, quint32 key1, quint32 key2)
{
    Database &db = _dbs.at(name);
    auto proved = dbclient::ServerBootstrap(_c.socketFolder, db.port).checkStopProof(key1, key2);
    if (!proved)
        return core::fail(proved.error());
    // Normally leaves the status at Stopping; Stopped is announced when serverEnded() sees the
    // process end.
    beginStop(db);
    return int(db.status);
}

void ServerProcesses::beginStop(Database &db)
{
    if (!db.server.running()) {
        setStatus(db, Stopped);
        return;
    }
    // Tells serverEnded() that this end is wanted; otherwise it would be logged as unexpected and
    // go through draining.
    db.step = Step::Stopping;
    setStatus(db, Stopping);
    ::kill(db.server.pid, SIGINT); // fast shutdown
}

core::Result<void> ServerProcesses::remove(const QString &name)
{
    const int port = _dbs.at(name).port;
    // If this fails the entry stays, so that the deletion can be tried again. The caller must have
    // made sure that the database is stopped.
    if (!removeTree(finalFolder(name)))
        return core::fail(QStringLiteral("Cannot remove the database's folder"));
    _dbs.erase(name);
    _events.statusChanged(name, Unknown, port);
    return {};
}

// ---- the loop's work

void ServerProcesses::tick()
{
    const qint64 t = now();
    for (auto it = _dbs.begin(); it != _dbs.end();) {
        Database &db = it->second;
        ++it; // the database may leave the map
        if (db.step == Step::Starting && db.server.running()) {
            // Asked before the deadline is looked at, so a server that got ready late but answers
            // now is still accepted.
            if (dbclient::ServerBootstrap(_c.socketFolder, db.port).answers())
                serverReady(db);
            else if (t > db.deadline)
                failOperation(db, QStringLiteral("The server did not start in time"), true);
        } else if (db.step == Step::Draining) {
            drained(db);
        }
    }
}

int ServerProcesses::tickInterval() const
{
    // Neither a server getting ready nor memory being released makes a watched descriptor
    // readable, so both are polled every 50 milliseconds. -1 means that no polling is needed.
    for (const auto &[n, db] : _dbs)
        if ((db.step == Step::Starting && db.server.running()) || db.step == Step::Draining)
            return 50;
    return -1;
}

void ServerProcesses::forgetClient(int client)
{
    // The work itself goes on: a creation whose client has left is still finished, with one fewer
    // to answer.
    for (auto &[n, db] : _dbs) {
        auto &w = db.waiters;
        w.erase(
            std::remove_if(w.begin(), w.end(), [&](const Waiter &x) { return x.client == client; }),
            w.end());
    }
}

void ServerProcesses::shutdown()
{
    std::vector<Process> ending;
    for (auto &[n, db] : _dbs) {
        finish(db, core::fail(QStringLiteral("The launcher is shutting down")));
        endHelper(db);
        if (db.server.running()) {
            ::kill(db.server.pid, SIGINT);
            // Taken out of the map because waitForAll() closes the descriptor, and the destructor
            // must not close it again. All servers are signalled before the wait, so they share
            // one limit of 30 seconds.
            ending.push_back(std::exchange(db.server, Process{}));
        }
    }
    waitForAll(std::move(ending), EndTimeoutMs);
    // Done after the wait, since a server that is shutting down still writes to its folder.
    for (auto &[n, db] : _dbs)
        if (db.creating)
            removeTree(newFolder(n));
}

} // namespace launcher
