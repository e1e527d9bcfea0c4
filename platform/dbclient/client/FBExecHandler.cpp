/*
 * Talks to one host's launcher over a line-based connection that is opened when first needed and
 * reopened after a loss. A call passes through request(), which opens and greets the connection,
 * sends a numbered line and blocks until the line with the same number comes back. Broadcasts read
 * on the way are queued and posted later from the run loop. Stopping a database also needs a
 * server session that holds a lock while the launcher is asked. Client type, broadcast setting,
 * last error and the handler table are shared by the process; set the first two before a
 * connection opens, since its greeting carries them.
 */
#include "FBExecHandler.h"

#include "FBPasswordDigest.h"
#include "PgHandles_p.h"

#include <platform/dbclient/launcherprotocol/DatabaseNames.h>
#include <platform/dbclient/launcherprotocol/ExecProtocol.h>
#include <platform/dbclient/launcherprotocol/LauncherKey.h>
#include <platform/dbclient/launcherprotocol/LauncherPaths.h>
#include <platform/dbclient/launcherprotocol/LauncherProcess.h>
#include <platform/dbclient/launcherprotocol/PrivateFolder.h>
#include <platform/dbclient/launcherprotocol/StreamSocket.h>
#include <platform/dbclient/serverkit/ServerKit.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/syscall.h>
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
// Serves two waits: for a daemon just started to listen, and for request() to find a launcher
// again after losing one.
constexpr int StartWaitMs = 30000;
// request() compares error texts with this string to tell a lost connection, which it retries,
// from a refusal, so code that detects a loss must fail with exactly this text.
const QString ConnectionLost = QStringLiteral("Launcher connection lost");

// Process-wide state behind the static methods. The table holds a reference to each handler, so a
// handler lives at least until resetHandlers().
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

QString findLauncherDaemon()
{
    const QByteArray env = qgetenv("QUILLARY_LAUNCHERD");
    // A non-empty value wins over the search around the executable.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QByteArray exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), size_t(exe.size() - 1));
    if (n <= 0)
        return {};
    // readlink() writes no terminating zero, so the path is cut to the n bytes it reported.
    const QString dir = QFileInfo(QString::fromLocal8Bit(exe.left(n))).absolutePath();
    // Tried in this order, relative to the executable's folder. For an executable in /opt/q/bin
    // these are /opt/q/bin itself, /opt/q/libexec/quillary and /opt/q/bin once more by way of its
    // parent.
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

// Starts the daemon detached from this process and waits until it listens or gave up.
void spawnLauncherDaemon(const QString &program)
{
    LauncherProcess::Options options;
    options.detached = true;
    options.waitMs = StartWaitMs;
    (void)LauncherProcess::start(program, {QStringLiteral("--daemon")}, options);
}

// The launcher's peer must be this process's own account or root: anybody else could have
// put a socket where the launcher's would be and would learn what is sent to it.
core::Result<StreamSocket> connectTrusted(const QString &socketPath)
{
    auto folder = PrivateFolder::checkTrusted(QFileInfo(socketPath).absolutePath());
    // The error code steers open(): EACCES, also used when the check gave no code, makes it pass
    // this text on, while ENOENT lets it start a launcher.
    if (!folder)
        return core::Error{
            QStringLiteral("The launcher's folder cannot be trusted: %1").arg(folder.error()),
            folder.errorCode() ? folder.errorCode() : EACCES};
    auto s = StreamSocket::connectLocal(socketPath);
    if (!s)
        return s;
    auto peer = s->peerUid();
    // A peer whose user id cannot be read is refused like a foreign one.
    if (!peer || (*peer != ::geteuid() && *peer != 0))
        return core::Error{
            QStringLiteral("The launcher at %1 belongs to another user").arg(socketPath), EACCES};
    return s;
}

// Whether a process runs (one that has ended but was not reaped yet does not).
bool isRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    // The descriptor becomes readable once the process has ended, even while it is a zombie, for
    // which kill(pid, 0) would still succeed. A failed call, as for a process id that no longer
    // exists, counts as not running.
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, 0) > 0;
    ::close(fd);
    return !ended;
}

} // namespace

// Holds the connection and what belongs to it. The blocking paths set inRequest so that readIdle()
// keeps off the socket they are reading.
class FBExecHandler::Impl
{
public:
    explicit Impl(FBExecHandler *owner) : q(owner) {}
    ~Impl() { disconnect(); }

    FBExecHandler *q; // not owned: the handler owns this
    QString socketPath;
    QString tcpHost;
    int tcpPort = 0;
    StreamSocket socket;
    pid_t launcherPid = 0; // of the last local connection
    QByteArray buffer;
    // Goes on counting across reconnects, so a reply cannot be mistaken for that of an earlier
    // request.
    qint64 nextId = 1;
    QString nonce;
    QByteArray salt;
    // Survives disconnect(): broadcasts read before a loss are still posted.
    QStringList pendingBroadcasts;
    quint64 broadcastsReceived = 0; // every broadcast read on this handler, delivered or not
    std::unique_ptr<QSocketNotifier> notifier;
    bool inRequest = false;
    bool listening = false; // the launcher sends this connection its broadcasts

    void disconnect()
    {
        // The notifier goes first because it watches the socket's descriptor, whose number the
        // system may hand out again after the close.
        notifier.reset();
        socket.close();
        // The rest of a line from the old connection must not be joined to the first bytes of the
        // next one.
        buffer.clear();
    }

    // Leaves a greeted connection behind or none at all; an open socket is taken as ready.
    // mayStart matters for the local socket only, as a launcher reached by TCP is not started from
    // here.
    core::Result<void> open(bool mayStart)
    {
        if (socket.isOpen())
            return {};
        if (!tcpHost.isEmpty()) {
            auto s = StreamSocket::connectTcp(tcpHost, tcpPort, 5000);
            if (!s)
                return core::fail(QStringLiteral("No FBExec on host %1").arg(q->_host));
            socket = std::move(*s);
        } else {
            auto s = connectTrusted(socketPath);
            // ENOENT means that there is no socket, ECONNREFUSED that nobody listens on it.
            // Another failure, such as a socket owned by somebody else, would not be cured by
            // starting a daemon.
            if (!s && mayStart && (s.errorCode() == ENOENT || s.errorCode() == ECONNREFUSED)) {
                const QString daemon = findLauncherDaemon();
                if (daemon.isEmpty())
                    return core::fail(QStringLiteral("No FBExec on host %1").arg(q->_host));
                spawnLauncherDaemon(daemon);
                s = connectTrusted(socketPath);
            }
            if (!s) {
                // A refusal for lack of trust keeps its own text; other causes get the general
                // message.
                if (s.errorCode() == EACCES)
                    return core::fail(s.error());
                return core::fail(QStringLiteral("No FBExec on host %1").arg(q->_host));
            }
            socket = std::move(*s);
            // Kept after disconnect(), so that request() can see whether the launcher it lost is
            // still shutting down.
            if (auto pid = socket.peerPid())
                launcherPid = *pid;
        }
        // Must be set before hello(), which sends it. Each new connection takes it afresh from the
        // process-wide setting.
        listening = !state().ignoreBroadcasts;
        // A socket left open after a failed greeting would pass for a ready connection in the next
        // open().
        if (auto greeted = hello(); !greeted) {
            disconnect();
            return greeted;
        }
        // Without an application object there is no event loop to drive a notifier; broadcasts are
        // then read only during requests and waits.
        if (listening && QCoreApplication::instance()) {
            notifier = std::make_unique<QSocketNotifier>(socket.fd(), QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { readIdle(); });
        }
        return {};
    }

    // HELLO answers the launcher's name, then salt and nonce for password proofs.
    core::Result<void> hello()
    {
        // The second argument tells the launcher whether to hold back broadcasts: "0" asks for
        // them, "1" declines.
        auto hello = exchange(QStringLiteral("HELLO"),
                              {QString::number(state().clientType),
                               listening ? QStringLiteral("0") : QStringLiteral("1")});
        if (!hello)
            return core::fail(hello.error());
        // exchange() has already cut off the number and "OK", so index 0 is the launcher's name, 1
        // the salt in hex and 2 the nonce.
        if (hello->size() >= 3) {
            salt = QByteArray::fromHex(hello->at(1).toLatin1());
            nonce = hello->at(2);
        }
        return {};
    }

    // The salt changes when the launcher's password is set again after this connection
    // greeted it: a proof is made from what the launcher answers now.
    core::Result<void> openForProof()
    {
        // A connection opened here is greeted twice, which costs one more round trip; one that was
        // already open gets its current salt and nonce from the second greeting.
        if (auto opened = open(false); !opened)
            return opened;
        return hello();
    }

    // Keeps the broadcasts of the lines read; answers the other lines.
    std::vector<QStringList> takeLines()
    {
        std::vector<QStringList> out;
        auto lines = ExecProtocol::readLines(buffer);
        // Input that cannot be parsed is dropped whole; otherwise each later call would stumble
        // over the same bytes.
        if (!lines) {
            buffer.clear();
            return out;
        }
        // Bytes not consumed, such as the start of a line still under way, wait for the next read.
        buffer.remove(0, lines->consumed);
        for (QStringList &f : lines->lines) {
            // Requests are numbered, so "*" in the first field cannot be a reply. Such a line with
            // three fields or more is queued if it is a BROADCAST and dropped otherwise.
            if (f.size() >= 3 && f[0] == QLatin1String("*")) {
                if (f[1] == QLatin1String("BROADCAST")) {
                    pendingBroadcasts << f[2];
                    ++broadcastsReceived;
                }
                continue;
            }
            out.push_back(std::move(f));
        }
        return out;
    }

    // Reads what arrived while nobody waits for a reply: broadcasts, or the launcher's end.
    void readIdle()
    {
        // A waiting request reads the socket itself and would miss its reply if the bytes were
        // taken here.
        if (inRequest || !socket.isOpen())
            return;
        // Non-blocking for this one read, so that a wake-up with nothing to read cannot hang the
        // event loop.
        socket.setNonBlocking(true);
        auto n = socket.receive(&buffer);
        socket.setNonBlocking(false);
        // EAGAIN only means that nothing was there. Another error or zero bytes is the launcher's
        // end; the next request then opens a new connection.
        if (!n ? (n.errorCode() != EAGAIN && n.errorCode() != EWOULDBLOCK) : *n == 0) {
            disconnect();
            return;
        }
        // Nobody waits for a reply here, so the lines handed back are dropped and only the queued
        // broadcasts count.
        takeLines();
        scheduleDelivery();
    }

    // Broadcasts reach their observers from the run loop, in every mode: a login panel
    // that waits for a database to run must hear of it.
    void scheduleDelivery()
    {
        if (pendingBroadcasts.isEmpty() || !QCoreApplication::instance())
            return;
        // The reference held by the delayed call keeps the handler, and this object with it, alive
        // until delivery, even if resetHandlers() runs before that.
        core::Ref<FBExecHandler> self(q);
        core::RunLoop::currentRunLoop()->performAfterDelay(
            self, 0.0, [self] { self->d->deliverBroadcasts(); }, {core::RunLoopCommonModes});
    }

    void deliverBroadcasts()
    {
        QStringList list;
        // Observers may send requests, which can queue further broadcasts; the loop therefore runs
        // over a list of its own. A second delivery scheduled for the same texts finds the queue
        // empty.
        list.swap(pendingBroadcasts);
        for (QString text : list) {
            // Field 2 names the host as this process knows it, so that the handler for that
            // name is the one that received the broadcast.
            QStringList f = text.split(QLatin1Char('$'));
            // Counted from 0: on the handler for "db1", "x$y$srv$2" is posted as "x$y$db1$2". A
            // text with fewer than three fields goes out unchanged.
            if (f.size() > 2) {
                f[2] = q->_host;
                text = f.join(QLatin1Char('$'));
            }
            FBExecHandler::postBroadcast(text);
        }
    }

    // Reads until the deadline; false when the launcher went away.
    core::Result<void> readMore(const QDeadlineTimer &deadline)
    {
        // At least 1 ms is passed on, so data that is already there is still noticed when the
        // deadline has just passed. request() searches the message for "in time", so those words
        // must stay in it.
        if (!socket.waitReadable(int(std::max<qint64>(1, deadline.remainingTime()))))
            return core::fail(
                QStringLiteral("The launcher on host %1 did not answer in time").arg(q->_host));
        auto n = socket.receive(&buffer);
        if (!n || *n == 0)
            return core::fail(ConnectionLost);
        // Callers run takeLines() before each read, so the buffer holds an unfinished line plus
        // what just came in; this caps a line that never ends.
        if (buffer.size() > ExecProtocol::MaxLineLength * 4)
            return core::fail(QStringLiteral("Launcher answer too long"));
        return {};
    }

    // Sends one numbered line and returns the fields after "OK": the reply "7", "OK", "2" to
    // request 7 yields a list with just "2".
    core::Result<QStringList> exchange(const QString &verb, const QStringList &args)
    {
        const QString id = QString::number(nextId++);
        QStringList fields;
        fields << id << verb << args;
        if (!socket.sendAll(ExecProtocol::encodeLine(fields)))
            return core::fail(ConnectionLost);
        // One deadline covers the whole exchange, so a stream of broadcasts cannot prolong it.
        QDeadlineTimer deadline(RequestTimeoutMs);
        for (;;) {
            for (const QStringList &f : takeLines()) {
                // A line with another number, such as a late reply to an earlier request, is
                // skipped.
                if (f.size() < 2 || f[0] != id)
                    continue;
                if (f[1] == QLatin1String("OK"))
                    return f.mid(2);
                // The reason stands in field 3 of a refusal; a shorter one gets the general text.
                return core::fail(f.size() >= 4 ? f[3]
                                                : QStringLiteral("Launcher refused the request"));
            }
            auto more = readMore(deadline);
            if (!more)
                return core::fail(more.error());
        }
    }
};

void FBExecHandler::postBroadcast(const QString &text)
{
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBExecBroadcastNotification(), core::str(text));
}

FBExecHandler::FBExecHandler() : d(std::make_unique<Impl>(this)) {}

FBExecHandler::~FBExecHandler() = default;

bool FBExecHandler::isLocalHostName(const QString &host)
{
    const QString h = host.trimmed().toLower();
    if (h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") ||
        h == QLatin1String("::1") || h == QLatin1String("localhost.localdomain"))
        return true;
    // Zero-filled, with the last byte kept out of the call, so a name that was cut off still ends
    // in a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) == 0) {
        const QString own = QString::fromLocal8Bit(name).toLower();
        // Short and full names match in both directions: on "db1.lan" the name "db1" is local, and
        // on "db1" so is "db1.lan". Two different full names, "db1.lan" and "db1.home", do not
        // match.
        if (h == own || h == own.section(QLatin1Char('.'), 0, 0) ||
            own == h.section(QLatin1Char('.'), 0, 0))
            return true;
    }
    return false;
}

core::Ref<FBExecHandler> FBExecHandler::handlerForHost(const QString &hostIn)
{
    const QString host = hostIn.trimmed();
    QString base = host;
    int port = 0;
    // "host:port" (not an IPv6 address) reaches a launcher by TCP on that port.
    if (host.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        // "db1:9000" splits into port 9000 and base "db1". "::1" has two colons, so it never comes
        // here and stays a plain name.
        port = host.section(QLatin1Char(':'), 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535) {
            setError(QStringLiteral("No FBExec on host %1").arg(host));
            return {};
        }
        base = host.section(QLatin1Char(':'), 0, 0);
    }
    const bool local = port == 0 && isLocalHostName(base);
    const QString key = local ? QStringLiteral("localhost") : host.toLower();
    auto &handlers = state().handlers;
    auto it = handlers.find(key);
    if (it != handlers.end())
        return it.value();
    core::Ref<FBExecHandler> h(new FBExecHandler());
    h->_host = host.isEmpty() ? QStringLiteral("localhost") : host;
    h->_local = local;
    if (local) {
        h->d->socketPath = LauncherPaths::defaultSocketPath();
    } else {
        h->d->tcpHost = base;
        h->d->tcpPort = port ? port : ExecProtocol::DefaultTcpPort;
    }
    auto opened = h->d->open(local);
    if (!opened) {
        setError(opened.error());
        return {};
    }
    // Entered only once it is connected, so a host that failed is tried afresh on the next call.
    handlers.insert(key, h);
    return h;
}

void FBExecHandler::resetHandlers()
{
    // A handler that somebody still references lives on with its connection but is no longer found
    // here.
    state().handlers.clear();
}

QString FBExecHandler::errorMessage()
{
    return state().errorMessage;
}

QString FBExecHandler::compactDatabaseName(const QString &name)
{
    return DatabaseNames::compact(name);
}

QString FBExecHandler::FBExecBroadcastNotification()
{
    return QStringLiteral("FBExecBroadcastNotification");
}

void FBExecHandler::setClientType(int type)
{
    // Goes out with the next HELLO; a connection already greeted keeps what it sent.
    state().clientType = type;
}

void FBExecHandler::setIgnoreBroadcasts(bool ignore)
{
    state().ignoreBroadcasts = ignore;
}

core::Result<QStringList> FBExecHandler::request(const QString &verb, const QStringList &args)
{
    // Runs on each way out, early returns included: idle reading is allowed again, then the
    // broadcasts read meanwhile are scheduled.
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
    Guard guard{d.get()};
    auto opened = d->open(_local);
    if (!opened) {
        setError(opened.error());
        return core::fail(opened.error());
    }
    auto r = d->exchange(verb, args);
    // The launcher went away (restarted, or died and a new one is on its way): try again
    // on new connections until one answers or the time a start may take is over. A local
    // launcher that is still going away keeps its data folder locked from the next one:
    // short pauses until it has gone.
    for (QDeadlineTimer until(StartWaitMs);
         !r && r.error() == ConnectionLost && !until.hasExpired();) {
        // The same request goes out again under a new number. If the old launcher had acted on it
        // before it went away, it is carried out twice, so keep this in mind when adding verbs.
        d->disconnect();
        opened = d->open(_local);
        if (opened)
            r = d->exchange(verb, args);
        else if (_local && isRunning(d->launcherPid))
            QThread::msleep(20);
        else
            break;
    }
    // If no new connection could be opened, r still holds the loss of the old one, and that is
    // what the caller gets.
    if (!r) {
        // After a timeout the reply may still be on its way; closing keeps it out of later
        // exchanges. A refusal leaves the connection open.
        if (r.error() == ConnectionLost || r.error().contains(QLatin1String("in time")))
            d->disconnect();
        setError(r.error());
    }
    return r;
}

int FBExecHandler::statusForDatabaseNamed(const QString &name)
{
    auto r = request(QStringLiteral("STATUS"), {compactDatabaseName(name)});
    // When the request failed, errorMessage() holds the reason.
    if (!r || r->isEmpty())
        return FBUnknownStatus;
    return r->first().toInt();
}

bool FBExecHandler::startDatabaseNamed(const QString &name)
{
    // QString() is null and not merely empty, which means no launcher password in the method
    // called.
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
    QStringList args{n, options.simplified()};
    // A null password means that none was given; an empty one still makes a proof. A local handler
    // sends no proof.
    if (!password.isNull() && !_local) {
        if (!d->openForProof())
            return false;
        // Made from the compact name and the simplified options, exactly as they are sent, so both
        // must be normalised first. The password itself is not among the arguments.
        args << LauncherKey::proof(LauncherKey::derive(password, d->salt), d->nonce,
                                   QStringLiteral("START"), n, args.at(1));
    }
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
    if (!password.isNull() && !_local) {
        if (!d->openForProof())
            return false;
        args << LauncherKey::proof(LauncherKey::derive(password, d->salt), d->nonce,
                                   QStringLiteral("DELETE"), n);
    }
    return request(QStringLiteral("DELETE"), args).ok();
}

core::Ref<core::Dictionary> FBExecHandler::availableDatabases()
{
    auto dict = core::MutableDictionary::with();
    auto r = request(QStringLiteral("LIST"), {});
    // A failed request gives an empty dictionary, not nil; errorMessage() tells the two cases
    // apart only if read right after the failure.
    if (!r)
        return dict;
    // Names and statuses alternate: "a", "2", "b", "0" gives a the status 2 and b the status 0. A
    // last name without a status is left out.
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
    // "-" is replaced by the host this handler reaches by TCP; another value is used as it stands.
    loc.host = r->at(0) == QLatin1String("-") ? d->tcpHost : r->at(0);
    loc.port = r->at(1).toInt();
    loc.database = r->at(2);
    return loc;
}

core::Result<void> FBExecHandler::stopDatabase(const QString &name, const QString &user,
                                               const QString &digest)
{
    // The digest is deliberately not passed on: it serves only to log in to the server.
    auto loc = locateDatabase(name, QString());
    if (!loc)
        return core::fail(loc.error());
    return stopDatabaseAt(compactDatabaseName(name), *loc, user, digest);
}

core::Result<void> FBExecHandler::stopDatabaseOnPort(int port, const QString &user,
                                                     const QString &digest)
{
    Location loc;
    loc.host = _local ? LauncherPaths::serverSocketFolder(d->socketPath) : d->tcpHost;
    loc.port = port;
    loc.database = ServerKit::databaseName();
    // The empty name makes stopDatabaseAt() send STOPPORT with the port in place of STOP with a
    // name.
    return stopDatabaseAt(QString(), loc, user, digest);
}

// The order matters: get the lock's key from the launcher, log in to the server, take the lock,
// then ask for the stop.
core::Result<void> FBExecHandler::stopDatabaseAt(const QString &name, const Location &where,
                                                 const QString &user, const QString &digest)
{
    const QString login = user.toUpper();
    if (login != QLatin1String("_SYSTEM")) {
        setError(QStringLiteral("Only the system user may stop the database"));
        return core::fail(errorMessage());
    }
    auto keys = request(QStringLiteral("STOPKEY"), {});
    if (!keys || keys->size() < 2) {
        const QString why = keys ? QStringLiteral("Invalid launcher answer") : keys.error();
        setError(why);
        return core::fail(why);
    }
    // Must stay open until the launcher has answered the stop request: a session-level advisory
    // lock ends with its session.
    detail::PgConnection session = detail::connectToServer(
        where.host, where.port,
        where.database.isEmpty() ? ServerKit::databaseName() : where.database, login,
        FBPasswordDigest::effectivePassword(digest, login), QStringLiteral("stop"));
    if (!detail::connected(session)) {
        // A server that is not trusted, or takes no network login yet, says so.
        const QString why = detail::connectionError(session);
        setError(why.contains(QLatin1String("password authentication failed"))
                     ? QStringLiteral("The credentials of the system user were refused")
                     : why);
        return core::fail(errorMessage());
    }
    // The two numbers of the STOPKEY answer form the key. pg_advisory_lock() blocks while another
    // session holds the same pair.
    detail::Query lock(session.get(), "SELECT pg_advisory_lock($1::integer, $2::integer)",
                       {keys->at(0).toUtf8(), keys->at(1).toUtf8()});
    if (!lock.ok()) {
        setError(lock.error());
        return core::fail(lock.error());
    }
    auto r = name.isEmpty() ? request(QStringLiteral("STOPPORT"), {QString::number(where.port)})
                            : request(QStringLiteral("STOP"), {name});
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

core::Result<int> FBExecHandler::waitForStatus(const QString &name,
                                               std::initializer_list<int> statuses, int timeoutMs)
{
    const QString n = compactDatabaseName(name);
    const bool wasListening = d->listening;
    // The launcher sends this connection its broadcasts while we wait.
    if (!wasListening) {
        auto on = request(QStringLiteral("HELLO"),
                          {QString::number(state().clientType), QStringLiteral("0")});
        if (!on)
            return core::fail(on.error());
        d->listening = true;
    }
    // Puts the connection back into its earlier mode on each return. With the socket closed there
    // is nothing to switch, as the next open() sets the mode anew.
    struct Restore
    {
        FBExecHandler *h;
        bool listen;
        ~Restore()
        {
            if (!listen && h->d->socket.isOpen()) {
                (void)h->request(QStringLiteral("HELLO"),
                                 {QString::number(state().clientType), QStringLiteral("1")});
                h->d->listening = false;
            }
        }
    } restore{this, wasListening};
    // Bounds the sleeping over all rounds together; each STATUS request has its own timeout.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A broadcast read from here on may tell of a change the answer does not show yet:
        // one that came in the same read as the answer counts too.
        const quint64 seen = d->broadcastsReceived;
        // A status asked after the broadcasts were switched on misses no change.
        auto s = request(QStringLiteral("STATUS"), {n});
        if (!s || s->isEmpty())
            return core::fail(s ? QStringLiteral("Invalid launcher answer") : s.error());
        const int status = s->first().toInt();
        for (int wanted : statuses)
            if (status == wanted)
                return status;
        // Sleep until the next broadcast (or anything else) arrives.
        d->inRequest = true;
        // With seen at 4, a STATUS answer of 1 (FBStarting) and a broadcast read along with it,
        // the count is 5 and the status is asked again without sleeping. A broadcast about another
        // database wakes the loop too, which costs one more question.
        while (d->broadcastsReceived == seen) {
            // Complete lines may already be in the buffer; blocking before they are parsed could
            // wait for bytes that never come.
            d->takeLines();
            if (d->broadcastsReceived != seen)
                break;
            auto more = d->readMore(deadline);
            if (!more) {
                // No guard clears the flag in this loop, so each way out must do it, or readIdle()
                // would stay switched off.
                d->inRequest = false;
                const QString why =
                    deadline.hasExpired()
                        ? QStringLiteral("The database %1 did not reach the awaited status in time")
                              .arg(n)
                        : more.error();
                setError(why);
                return core::fail(why);
            }
        }
        d->inRequest = false;
        d->scheduleDelivery();
    }
}

} // namespace dbclient
