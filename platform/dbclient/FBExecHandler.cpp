/*
 * Talks to the launcher that starts, stops and lists databases, through one cached handler per
 * host. A handler connects by local socket or TCP, introduces itself with HELLO, and then sends
 * one request at a time and blocks for the reply with the matching id. Locally, a missing launcher
 * is started on demand. Broadcasts may arrive between replies; they are queued and posted as
 * notifications from the run loop. Client type and broadcast preference are shared by the process
 * and read when a connection opens, so they must be set before the first handler is made.
 */
#include "FBExecHandler.h"

#include "ExecProtocol.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Number.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dbclient {

CORE_DEFINE_CLASS(FBExecHandler, core::Object, "FBExecHandler")
{
    c.classMethod("handlerForHost:",
                  [](const QString &h) { return FBExecHandler::handlerForHost(h); });
    c.classMethod("errorMessage", [] { return FBExecHandler::errorMessage(); });
    c.classMethod("compactDatabaseName:",
                  [](const QString &n) { return FBExecHandler::compactDatabaseName(n); });
    c.method("statusForDatabaseNamed:", &FBExecHandler::statusForDatabaseNamed);
}

namespace {

constexpr int RequestTimeoutMs = 30000;
constexpr int StartWaitMs = 5000;

// State shared by all handlers of the process, kept without a lock. The map holds a reference to
// each handler, so a handler lives at least until resetHandlers.
struct ClassState
{
    QString errorMessage;
    int clientType = 0;
    bool ignoreBroadcasts = true;
    QHash<QString, core::Ref<FBExecHandler>> handlers;
};

ClassState &state()
{
    static ClassState s;
    return s;
}

void setError(const QString &text)
{
    state().errorMessage = text;
}

QString errnoText()
{
    return core::systemErrorText(errno);
}

// Returns a connected descriptor, or -1 with errno telling why. The caller decides from errno
// whether to start a launcher, so errno must survive the cleanup.
int connectUnix(const QString &path)
{
    QByteArray p = path.toLocal8Bit();
    sockaddr_un addr{};
    // A path that fills the array exactly is refused too, as one byte must remain for the closing
    // zero that the cleared structure supplies.
    if (size_t(p.size()) >= sizeof(addr.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        // Closing may change errno, so the reason for the failed connection is saved around it.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Tries the host's addresses in turn and returns the first that connects. The timeout applies to
// each address separately: with 5000 ms, two silent addresses can take about 10 seconds.
int connectTcp(const QString &host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    QByteArray h = host.toUtf8();
    QByteArray p = QByteArray::number(port);
    if (::getaddrinfo(h.constData(), p.constData(), &hints, &res) != 0 || !res) {
        errno = EHOSTUNREACH;
        return -1;
    }
    int fd = -1;
    for (addrinfo *a = res; a; a = a->ai_next) {
        // Non-blocking mode lets the connection attempt be bounded by poll instead of the system's
        // much longer limit.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, timeoutMs) == 1) {
                // Writability only says that the attempt has ended; SO_ERROR tells whether it
                // succeeded.
                int err = 0;
                socklen_t len = sizeof(err);
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                r = err == 0 ? 0 : -1;
                errno = err;
            } else {
                errno = ETIMEDOUT;
            }
        }
        if (r == 0) {
            // Back to blocking mode, which the send loop in exchange relies on.
            int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            break;
        }
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(res);
    return fd;
}

// Gives the launcher program's path, or an empty string when there is none. A path from the
// environment is returned as it is, while the places around this executable are checked for an
// executable file.
QString findLauncherDaemon()
{
    QByteArray env = qgetenv("QUILLARY_LAUNCHERD");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QByteArray exe(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", exe.data(), size_t(exe.size() - 1));
    if (n <= 0)
        return {};
    // The link target is not zero-terminated, so only the bytes that readlink counted are used.
    QString dir = QFileInfo(QString::fromLocal8Bit(exe.left(n))).absolutePath();
    for (const QString &candidate :
         {dir + QStringLiteral("/quillary-launcherd"),
          dir + QStringLiteral("/../libexec/quillary/quillary-launcherd"),
          dir + QStringLiteral("/../bin/quillary-launcherd")}) {
        QFileInfo fi(candidate);
        if (fi.isFile() && fi.isExecutable())
            return fi.canonicalFilePath();
    }
    return {};
}

// Starts the daemon detached from this process (its own session, no shared streams).
bool spawnLauncherDaemon(const QString &program)
{
    // Converted before the fork, so that the child need not allocate memory: another thread might
    // have held the allocator's lock at that moment.
    QByteArray prog = program.toLocal8Bit();
    pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::setsid();
        // The second fork leaves the daemon without a living parent here, so the system adopts it.
        // The first child ends at once and is reaped below, which leaves no zombie.
        pid_t again = ::fork();
        if (again != 0)
            ::_exit(again < 0 ? 1 : 0);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        // Descriptors inherited from this process would otherwise stay open in the daemon for as
        // long as it runs.
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        // The exit must be the underscore form, which skips the exit handlers and stream buffers
        // copied from the parent.
        const char *argv[] = {prog.constData(), "--daemon", nullptr};
        ::execv(prog.constData(), const_cast<char *const *>(argv));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True means that the second fork succeeded, not that the program could be executed; open
    // finds that out by trying the socket.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// The connection behind a handler: the descriptor, the bytes not yet cut into lines, and the
// broadcasts waiting for delivery. A descriptor of -1 means not connected, and open may then be
// called again on the same object.
class FBExecHandler::Impl
{
public:
    explicit Impl(FBExecHandler *owner) : q(owner) {}
    ~Impl() { disconnect(); }

    FBExecHandler *q; // not owned: the handler owns this
    QString socketPath;
    QString tcpHost;
    int tcpPort = 0;
    int fd = -1;
    QByteArray buffer;
    // Not reset on reconnecting, so an id is not used twice by one handler.
    qint64 nextId = 1;
    QString nonce;
    QByteArray salt;
    QStringList pendingBroadcasts;
    std::unique_ptr<QSocketNotifier> notifier;
    // True while request runs; readIdle then leaves the socket alone, since the bytes belong to
    // the waiting exchange.
    bool inRequest = false;

    // May be called when already closed. Broadcasts already queued are kept for delivery.
    void disconnect()
    {
        // The notifier goes before the descriptor is closed, as it must not watch a closed or
        // reused number.
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        // Half a line from the old connection would corrupt the first line of the next one.
        buffer.clear();
    }

    // Does nothing when connected. Otherwise it connects, says HELLO and sets up the listening for
    // broadcasts; any failure leaves the object disconnected.
    core::Result<void> open(bool mayStart)
    {
        if (fd >= 0)
            return {};
        if (!tcpHost.isEmpty()) {
            fd = connectTcp(tcpHost, tcpPort, 5000);
            if (fd < 0)
                return core::fail(QStringLiteral("No FBExec on host %1").arg(q->_host));
        } else {
            fd = connectUnix(socketPath);
            // Only a missing socket file or one that nobody listens on means that no launcher is
            // running. Other errors, such as a denied permission, would not be cured by starting
            // one.
            if (fd < 0 && mayStart && (errno == ENOENT || errno == ECONNREFUSED)) {
                QString daemon = findLauncherDaemon();
                if (daemon.isEmpty() || !spawnLauncherDaemon(daemon))
                    return core::fail(QStringLiteral("No FBExec on host %1").arg(q->_host));
                QDeadlineTimer deadline(StartWaitMs);
                // The new daemon needs time to create its socket, so the connection is retried
                // every 50 ms for up to 5 seconds.
                while (fd < 0 && !deadline.hasExpired()) {
                    ::usleep(50 * 1000);
                    fd = connectUnix(socketPath);
                }
            }
            if (fd < 0)
                return core::fail(QStringLiteral("No FBExec on host %1").arg(q->_host));
        }
        auto hello =
            exchange(QStringLiteral("HELLO"),
                     {QString::number(state().clientType),
                      state().ignoreBroadcasts ? QStringLiteral("1") : QStringLiteral("0")});
        if (!hello) {
            disconnect();
            return core::fail(hello.error());
        }
        // HELLO answers the launcher's name, then salt and nonce for password proofs.
        if (hello->size() >= 3) {
            salt = QByteArray::fromHex(hello->at(1).toLatin1());
            nonce = hello->at(2);
        }
        // Without an application object there is no event loop to drive a notifier; broadcasts are
        // then picked up only while a reply is awaited.
        if (!state().ignoreBroadcasts && QCoreApplication::instance()) {
            notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { readIdle(); });
        }
        return {};
    }

    // Reads what arrived while nobody waits for a reply: broadcasts, or the launcher's end.
    void readIdle()
    {
        if (inRequest || fd < 0)
            return;
        char chunk[4096];
        // Must not block, as it runs from the event loop.
        ssize_t n = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        // Zero bytes mean that the launcher closed the connection. The three excepted errors only
        // mean that nothing could be read now.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            disconnect();
            return;
        }
        if (n > 0)
            buffer.append(chunk, n);
        QByteArray line;
        while (takeLine(&line)) {
            // Other lines, such as a reply whose request has already given up, are dropped, since
            // nobody waits for them. An unfinished line stays in the buffer.
            QStringList f = ExecProtocol::decodeLine(line);
            if (f.size() >= 3 && f[0] == QLatin1String("*") && f[1] == QLatin1String("BROADCAST"))
                pendingBroadcasts << f[2];
        }
        scheduleDelivery();
    }

    // Broadcasts reach their observers from the run loop, in every mode: a login panel
    // that waits for a database to run must hear of it.
    void scheduleDelivery()
    {
        if (pendingBroadcasts.isEmpty() || !QCoreApplication::instance())
            return;
        // The reference keeps the handler alive until the delayed call has run, even if
        // resetHandlers drops it meanwhile.
        core::Ref<FBExecHandler> self(q);
        core::RunLoop::currentRunLoop()->performAfterDelay(
            self, 0.0, [self] { self->d->deliverBroadcasts(); }, {core::RunLoopCommonModes});
    }

    // Cuts the first complete line off the buffer, without its newline. Returns false and leaves
    // the buffer alone when no newline has arrived yet.
    bool takeLine(QByteArray *line)
    {
        qsizetype nl = buffer.indexOf('\n');
        if (nl < 0)
            return false;
        *line = buffer.left(nl);
        buffer.remove(0, nl + 1);
        return true;
    }

    void deliverBroadcasts()
    {
        QStringList list;
        // The queue is emptied before any observer runs, so a broadcast that arrives during
        // delivery joins a fresh list and none is posted twice. If two deliveries were scheduled,
        // the second finds nothing.
        list.swap(pendingBroadcasts);
        for (QString text : list) {
            // Field 2 names the host as this process knows it, so that the handler for that
            // name is the one that received the broadcast.
            QStringList f = text.split(QLatin1Char('$'));
            // On a handler for "db1", "a$b$c$d" is posted as "a$b$db1$d". A text with fewer than
            // three parts is posted unchanged.
            if (f.size() > 2) {
                f[2] = q->_host;
                text = f.join(QLatin1Char('$'));
            }
            FBExecHandler::postBroadcast(text);
        }
    }

    // Sends one request and blocks until its reply, an error or the time limit. Request 7 for the
    // status of "sales" goes out as the fields 7, STATUS, sales; the reply 7, OK, 1 returns the
    // list holding just "1". It needs an open connection and does not close it on failure, which
    // is left to the callers.
    core::Result<QStringList> exchange(const QString &verb, const QStringList &args)
    {
        const QString id = QString::number(nextId++);
        QStringList fields;
        fields << id << verb << args;
        QByteArray line = ExecProtocol::encodeLine(fields);
        const char *p = line.constData();
        qsizetype left = line.size();
        while (left > 0) {
            // The flag turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the process. A send may take only part of the line, hence the loop.
            ssize_t n = ::send(fd, p, size_t(left), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // request recognises a lost connection by the first words of this text, so they
                // must stay the same here, below and there.
                return core::fail(QStringLiteral("Launcher connection lost: %1").arg(errnoText()));
            }
            p += n;
            left -= n;
        }
        // One limit for the whole wait; broadcasts that arrive meanwhile do not extend it.
        QDeadlineTimer deadline(RequestTimeoutMs);
        for (;;) {
            QByteArray got;
            // Buffered lines are looked at before waiting, because one read can bring several and
            // poll would not report those already taken from the socket.
            while (takeLine(&got)) {
                QStringList f = ExecProtocol::decodeLine(got);
                if (f.size() >= 3 && f[0] == QLatin1String("*")) {
                    if (f[1] == QLatin1String("BROADCAST"))
                        pendingBroadcasts << f[2];
                    continue;
                }
                // An answer with another id belongs to an earlier request and is skipped.
                if (f.size() < 2 || f[0] != id)
                    continue;
                if (f[1] == QLatin1String("OK"))
                    return f.mid(2);
                // An error reply has the fields id, ERR, code and text; the text becomes the error
                // and the code is not used.
                return core::fail(f.size() >= 4 ? f[3]
                                                : QStringLiteral("Launcher refused the request"));
            }
            if (deadline.hasExpired())
                return core::fail(
                    QStringLiteral("The launcher on host %1 did not answer in time").arg(q->_host));
            pollfd pfd{fd, POLLIN, 0};
            // At least 1 ms, so that the wait never becomes negative, which poll takes as endless.
            // On a timeout the loop returns to the deadline check.
            int r = ::poll(&pfd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                continue;
            char chunk[4096];
            ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return core::fail(QStringLiteral("Launcher connection lost"));
            buffer.append(chunk, n);
            // Complete lines have been taken out by now, so this bounds an unfinished line to 4
            // times 65536, or 262144 bytes.
            if (buffer.size() > ExecProtocol::MaxLineLength * 4)
                return core::fail(QStringLiteral("Launcher answer too long"));
        }
    }
};

// The text itself is the notification's object, so observers read it from there.
void FBExecHandler::postBroadcast(const QString &text)
{
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBExecBroadcastNotification(), core::str(text));
}

FBExecHandler::FBExecHandler() : d(std::make_unique<Impl>(this)) {}

FBExecHandler::~FBExecHandler() = default;

// An empty name counts as local. With the machine named "db1.example", both "db1" and
// "db1.example" match, in any letter case.
bool FBExecHandler::isLocalHostName(const QString &host)
{
    const QString h = host.trimmed().toLower();
    if (h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") ||
        h == QLatin1String("::1") || h == QLatin1String("localhost.localdomain"))
        return true;
    // The array is cleared and one byte is held back, so the name ends in a zero even if it was
    // cut short.
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) == 0) {
        const QString own = QString::fromLocal8Bit(name).toLower();
        if (h == own || h == own.section(QLatin1Char('.'), 0, 0) ||
            own == h.section(QLatin1Char('.'), 0, 0))
            return true;
    }
    return false;
}

// Returns the cached handler for the host or connects a new one; on failure it returns nil and
// errorMessage tells why. A cached handler may have lost its connection, which its next request
// reopens.
core::Ref<FBExecHandler> FBExecHandler::handlerForHost(const QString &hostIn)
{
    QString host = hostIn.trimmed();
    QString base = host;
    int port = 0;
    // "host:port" (not an IPv6 address) reaches a launcher by TCP on that port.
    if (host.count(QLatin1Char(':')) == 1) {
        // "db1:20050" gives the base "db1" and port 20050. "::1" has two colons and is left whole,
        // and "db1:" is refused because its port is empty.
        bool ok = false;
        port = host.section(QLatin1Char(':'), 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535) {
            setError(QStringLiteral("No FBExec on host %1").arg(host));
            return {};
        }
        base = host.section(QLatin1Char(':'), 0, 0);
    }
    // An explicit port means TCP even for this machine, so "localhost:20021" and "localhost" are
    // two handlers.
    const bool local = port == 0 && isLocalHostName(base);
    // All local names share one key and so one connection. Remote keys include the port.
    const QString key = local ? QStringLiteral("localhost") : host.toLower();
    auto &handlers = state().handlers;
    auto it = handlers.find(key);
    if (it != handlers.end())
        return it.value();
    core::Ref<FBExecHandler> h(new FBExecHandler());
    h->_host = host.isEmpty() ? QStringLiteral("localhost") : host;
    h->_local = local;
    if (local) {
        h->d->socketPath = ExecProtocol::defaultSocketPath();
    } else {
        h->d->tcpHost = base;
        h->d->tcpPort = port ? port : ExecProtocol::DefaultTcpPort;
    }
    // Only a local launcher may be started from here. A handler that fails to open is not cached,
    // so the next call tries afresh.
    auto opened = h->d->open(local);
    if (!opened) {
        setError(opened.error());
        return {};
    }
    handlers.insert(key, h);
    return h;
}

// Drops only the map's references; a handler still held elsewhere goes on working. The next
// handlerForHost opens a new connection with the current client type and broadcast preference.
void FBExecHandler::resetHandlers()
{
    state().handlers.clear();
}

QString FBExecHandler::errorMessage()
{
    return state().errorMessage;
}

QString FBExecHandler::compactDatabaseName(const QString &name)
{
    return ExecProtocol::compactDatabaseName(name);
}

QString FBExecHandler::FBExecBroadcastNotification()
{
    return QStringLiteral("FBExecBroadcastNotification");
}

void FBExecHandler::setClientType(int type)
{
    state().clientType = type;
}

void FBExecHandler::setIgnoreBroadcasts(bool ignore)
{
    state().ignoreBroadcasts = ignore;
}

// The common path of all verbs: connects if needed, exchanges, retries once after a lost
// connection and records the error text. A success leaves the earlier errorMessage in place.
core::Result<QStringList> FBExecHandler::request(const QString &verb, const QStringList &args)
{
    struct Guard
    {
        Impl *d;
        ~Guard()
        {
            d->inRequest = false;
            // Delivered after the caller's blocking wait.
            d->scheduleDelivery();
        }
    };
    d->inRequest = true;
    // Runs on every way out, so the flag is cleared and broadcasts queued during the wait are
    // scheduled even after a failure.
    Guard guard{d.get()};
    auto opened = d->open(_local);
    if (!opened) {
        setError(opened.error());
        return core::fail(opened.error());
    }
    auto r = d->exchange(verb, args);
    if (!r && d->fd >= 0 && r.error().startsWith(QLatin1String("Launcher connection lost"))) {
        // The launcher went away (restarted): one more try on a new connection.
        d->disconnect();
        // If reconnecting fails, the result keeps the first exchange's error.
        opened = d->open(_local);
        if (opened)
            r = d->exchange(verb, args);
    }
    if (!r) {
        // After a lost connection or a timeout the socket is dropped, so the next request begins
        // with a new HELLO instead of a stream in an unknown state.
        if (r.error().startsWith(QLatin1String("Launcher connection lost")) ||
            r.error().contains(QLatin1String("in time")))
            d->disconnect();
        setError(r.error());
    }
    return r;
}

int FBExecHandler::statusForDatabaseNamed(const QString &name)
{
    auto r = request(QStringLiteral("STATUS"), {compactDatabaseName(name)});
    // A failed request and an empty answer both count as unknown; errorMessage is set only for the
    // former.
    if (!r || r->isEmpty())
        return FBUnknownStatus;
    return r->first().toInt();
}

bool FBExecHandler::startDatabaseNamed(const QString &name)
{
    return startDatabaseNamedWithOptionsFbexecPassword(name, QString(), QString());
}

bool FBExecHandler::startDatabaseNamedWithOptions(const QString &name, const QString &options)
{
    return startDatabaseNamedWithOptionsFbexecPassword(name, options, QString());
}

bool FBExecHandler::startDatabaseNamedFbexecPassword(const QString &name, const QString &password)
{
    return startDatabaseNamedWithOptionsFbexecPassword(name, QString(), password);
}

bool FBExecHandler::startDatabaseNamedWithOptionsFbexecPassword(const QString &name,
                                                                const QString &options,
                                                                const QString &password)
{
    const QString n = compactDatabaseName(name);
    // The options are sent even when empty, so that a proof keeps its place as the third argument.
    // White space around them is removed and inner runs shrink to one space.
    QStringList args{n, options.simplified()};
    // A null password means none was given, while an empty one still makes a proof. The local
    // socket gets no proof. The proof covers the same compacted name that is sent.
    if (!password.isNull() && !_local)
        args << ExecProtocol::proof(ExecProtocol::deriveKey(password, d->salt), d->nonce,
                                    QStringLiteral("START"), n);
    return request(QStringLiteral("START"), args).ok();
}

bool FBExecHandler::deleteDatabaseNamed(const QString &name)
{
    return deleteDatabaseNamedFbexecPassword(name, QString());
}

bool FBExecHandler::deleteDatabaseNamedFbexecPassword(const QString &name, const QString &password)
{
    const QString n = compactDatabaseName(name);
    QStringList args{n};
    if (!password.isNull() && !_local)
        args << ExecProtocol::proof(ExecProtocol::deriveKey(password, d->salt), d->nonce,
                                    QStringLiteral("DELETE"), n);
    return request(QStringLiteral("DELETE"), args).ok();
}

// A failed request gives an empty dictionary, just like a launcher without databases; errorMessage
// holds the reason for a failure.
core::Ref<core::Dictionary> FBExecHandler::availableDatabases()
{
    auto dict = core::MutableDictionary::with();
    auto r = request(QStringLiteral("LIST"), {});
    if (!r)
        return dict;
    // The answer alternates names and states: "sales", "1", "test", "0" gives two entries keyed by
    // name. A last name without a state is ignored.
    for (qsizetype i = 0; i + 1 < r->size(); i += 2)
        dict->setObjectForKey(core::num(r->at(i + 1).toInt()), core::str(r->at(i)));
    return dict;
}

core::Result<FBExecHandler::Location> FBExecHandler::locateDatabase(const QString &name,
                                                                    const QString &digest)
{
    auto r = request(QStringLiteral("LOCATE"), {compactDatabaseName(name), digest});
    if (!r)
        return core::fail(r.error());
    if (r->size() < 3)
        return core::fail(QStringLiteral("Invalid launcher answer"));
    Location loc;
    // A dash stands for the launcher's own host, so the name used to reach it is filled in; for a
    // local handler that is the empty string.
    loc.host = r->at(0) == QLatin1String("-") ? d->tcpHost : r->at(0);
    loc.port = r->at(1).toInt();
    loc.database = r->at(2);
    return loc;
}

// Only the name is compacted; user and digest are passed on as given. The launcher's error text is
// returned as well as stored in errorMessage.
core::Result<void> FBExecHandler::stopDatabase(const QString &name, const QString &user,
                                               const QString &digest)
{
    auto r = request(QStringLiteral("STOP"), {compactDatabaseName(name), user, digest});
    if (!r)
        return core::fail(r.error());
    return {};
}

core::Result<void> FBExecHandler::stopDatabaseOnPort(int port, const QString &user,
                                                     const QString &digest)
{
    auto r = request(QStringLiteral("STOPPORT"), {QString::number(port), user, digest});
    if (!r)
        return core::fail(r.error());
    return {};
}

core::Result<void> FBExecHandler::setLauncherPassword(const QString &password)
{
    auto r = request(QStringLiteral("SETPASSWORD"), {password});
    if (!r)
        return core::fail(r.error());
    return {};
}

} // namespace dbclient
