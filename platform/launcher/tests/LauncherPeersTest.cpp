// Peers that are not what they claim: a socket of another account where the launcher's
// would be, a listener that records what a stop sends, plain connections to a networked
// database.
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/launcherprotocol/ExecProtocol.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/client/FBPasswordDigest.h>
#include <platform/dbclient/launcherprotocol/StreamSocket.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include "LauncherTestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <csignal>
#include <pwd.h>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/un.h>
#include <sys/wait.h>

using namespace dbclient;
using namespace launchertest;
using dbclient::testing::TestLauncher;

namespace {

// A peer played by a child process on a listening socket; what it got comes back through
// a pipe once it is done.
struct Peer
{
    pid_t pid = -1;
    int out = -1;
};

template <class Serve> Peer serveInChild(StreamSocket &listener, Serve serve)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const QByteArray got = serve(listener);
        [[maybe_unused]] ssize_t n = ::write(pipe[1], got.constData(), size_t(got.size()));
        ::_exit(0);
    }
    ::close(pipe[1]);
    listener.close();
    return {child, pipe[0]};
}

QByteArray collect(const Peer &peer)
{
    QByteArray got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(peer.out, buf, sizeof(buf))) > 0)
        got.append(buf, n);
    ::close(peer.out);
    ::waitpid(peer.pid, nullptr, 0);
    return got;
}

// Everything a peer sends on its first connection, until it hangs up.
QByteArray everything(const StreamSocket &listener)
{
    listener.setNonBlocking(false);
    auto conn = listener.accept();
    if (!conn)
        return "no connection";
    conn->setNonBlocking(false);
    QByteArray got;
    for (;;) {
        auto n = conn->receive(&got);
        if (!n || *n == 0)
            return got;
    }
}

// Answers a client's requests as a launcher would, until it hangs up: `answer` gives the
// reply to each request line, as raw bytes that may carry broadcasts too. Answers all
// that the client sent.
template <class Answer> QByteArray scripted(const StreamSocket &listener, Answer answer)
{
    listener.setNonBlocking(false);
    auto c = listener.accept();
    if (!c)
        return "no connection";
    c->setNonBlocking(false);
    QByteArray all;
    QByteArray buffer;
    for (;;) {
        const qsizetype before = buffer.size();
        auto n = c->receive(&buffer);
        if (!n || *n == 0)
            return all;
        all.append(buffer.mid(before));
        auto lines = ExecProtocol::readLines(buffer);
        if (!lines)
            return all;
        buffer.remove(0, lines->consumed);
        for (const QStringList &f : lines->lines)
            (void)c->sendAll(answer(f));
    }
}

// A status change whose broadcast comes in the same read as the answer to a status
// question (the launcher wrote both at once) ends the wait: it is not lost among the
// broadcasts that came before the answer.
TEST(LauncherPeers, AChangeToldWithTheStatusAnswerEndsTheWait)
{
    TestLauncher l; // its private folder and socket path
    ASSERT_TRUE(l.ok());
    l.stop();
    auto listener = StreamSocket::listenLocal(l.socketPath);
    ASSERT_TRUE(listener.ok());
    int statusQuestions = 0;
    const Peer peer = serveInChild(*listener, [&](StreamSocket &s) {
        return scripted(s, [&](const QStringList &f) {
            QStringList answer{f.value(0), QStringLiteral("OK")};
            const QString verb = f.value(1);
            if (verb == QLatin1String("HELLO"))
                return ExecProtocol::encodeLine(answer << QStringLiteral("fake") << QString()
                                                       << QStringLiteral("n"));
            if (verb != QLatin1String("STATUS"))
                return ExecProtocol::encodeLine(answer);
            // Stopping, and at once the broadcast that it has stopped.
            if (statusQuestions++ == 0)
                return ExecProtocol::encodeLine(answer << QStringLiteral("3")) +
                       ExecProtocol::encodeLine({QStringLiteral("*"), QStringLiteral("BROADCAST"),
                                                 QStringLiteral("FBX$100$fake$Sturdy$0$54320")});
            return ExecProtocol::encodeLine(answer << QStringLiteral("0"));
        });
    });
    QStringList heard;
    core::NotificationCenter::defaultCenter()->addObserver(
        &heard, FBExecHandler::FBExecBroadcastNotification(), nullptr,
        [&](const core::Ref<core::Notification> &n) { heard << core::textOf(n->object()); });
    {
        auto h = localHandler();
        ASSERT_TRUE(h) << FBExecHandler::errorMessage().toStdString();
        auto s = h->waitForStatus(QStringLiteral("Sturdy"), {FBStopped}, 120000);
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        EXPECT_EQ(*s, FBStopped);
    }
    // The broadcast still reaches the observers (its delivery holds the handler, and with
    // it the connection).
    EXPECT_TRUE(core::RunLoop::currentRunLoop()->runUntil([&] { return !heard.isEmpty(); },
                                                          QDeadlineTimer(120000)));
    core::NotificationCenter::defaultCenter()->removeObserver(&heard);
    FBExecHandler::resetHandlers(); // the client hangs up
    const QByteArray asked = collect(peer);
    EXPECT_EQ(asked.count("\tSTATUS\t"), 2) << asked.toStdString();
}

// The client talks to a local launcher only in a private folder of its own account (or
// root's), and only to a peer of its own account or root: otherwise it sends nothing.
TEST(LauncherPeers, ClientTrustsOnlyItsOwnLauncher)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second account";
    passwd *pw = ::getpwnam("postgres");
    ASSERT_TRUE(pw);
    TestLauncher l; // its folder, and no launcher started in place of a missing one
    ASSERT_TRUE(l.ok());
    l.stop();

    // A folder of another account.
    const QString theirs = l.root + QStringLiteral("/theirs");
    ASSERT_EQ(::mkdir(theirs.toLocal8Bit().constData(), 0700), 0);
    ASSERT_EQ(::chown(theirs.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid), 0);
    auto listener = StreamSocket::listenLocal(theirs + QStringLiteral("/l.sock"));
    ASSERT_TRUE(listener.ok());
    ::setenv("QUILLARY_LAUNCHER_SOCKET", (theirs + QStringLiteral("/l.sock")).toLocal8Bit(), 1);
    FBExecHandler::resetHandlers();
    EXPECT_FALSE(localHandler());
    EXPECT_TRUE(FBExecHandler::errorMessage().contains(QLatin1String("has another owner")))
        << FBExecHandler::errorMessage().toStdString();
    listener->setNonBlocking(true);
    EXPECT_FALSE(listener->accept().ok()) << "nobody connected";

    // A private folder of this account, but the listener is another account's.
    const QString mine = l.root + QStringLiteral("/mine");
    ASSERT_EQ(::mkdir(mine.toLocal8Bit().constData(), 0700), 0);
    const QByteArray path = (mine + QStringLiteral("/l.sock")).toLocal8Bit();
    StreamSocket bound(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(bound.fd(), reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::setenv("QUILLARY_LAUNCHER_SOCKET", path.constData(), 1);
    FBExecHandler::resetHandlers();
    const QByteArray sent = [&] {
        int ready[2];
        if (::pipe(ready) != 0)
            return QByteArray("no pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            // The peer's credentials are those of whoever listens.
            if (::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0 || ::listen(bound.fd(), 1))
                ::_exit(3);
            [[maybe_unused]] ssize_t w = ::write(ready[1], "x", 1);
            const QByteArray got = everything(bound);
            ::_exit(got.isEmpty() ? 0 : 4);
        }
        char c;
        [[maybe_unused]] ssize_t r = ::read(ready[0], &c, 1);
        EXPECT_FALSE(localHandler());
        EXPECT_TRUE(FBExecHandler::errorMessage().contains(QLatin1String("another user")))
            << FBExecHandler::errorMessage().toStdString();
        int status = 0;
        ::waitpid(child, &status, 0);
        return QByteArray::number(WEXITSTATUS(status));
    }();
    EXPECT_EQ(sent, "0") << "the client sent something to a stranger";
    ::setenv("QUILLARY_LAUNCHER_SOCKET", l.socketPath.toLocal8Bit(), 1);
}

// Logs in as "_SYSTEM" straight at a server (the launcher bypassed), as a stranger would.
// The error of a plain TCP connect, 0 when something answers: libpq's own text for it is
// translated in the user's language.
int tcpConnectError(const char *host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host, &address.sin_addr);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

QByteArray rawLogin(const char *host, int port, const char *sslmode, const QString &password)
{
    const QByteArray info = "host=" + QByteArray(host) + " port=" + QByteArray::number(port) +
                            " dbname=fbdata user=_SYSTEM channel_binding=prefer connect_timeout=60"
                            " sslmode=" +
                            sslmode + " password=" + password.toUtf8();
    PGconn *c = PQconnectdb(info.constData());
    const QByteArray result = PQstatus(c) == CONNECTION_OK
                                  ? QByteArray(PQsslInUse(c) ? "tls" : "plain")
                                  : QByteArray(PQerrorMessage(c));
    PQfinish(c);
    return result;
}

// A database opened to the network listens on the launcher's address only, refuses every
// network login while "_SYSTEM" has no password and then takes TLS connections only; the
// client's own work, a stop included, goes through with channel binding, and what a
// launcher (or anybody in its place) receives for a stop holds neither the password nor
// its digest.
TEST(LauncherPeers, NetworkTrafficIsEncryptedAndStopsCarryNoSecret)
{
    const QString name = QStringLiteral("Net");
    const QString password = QStringLiteral("Geheim 1");
    const QString digest = FBPasswordDigest::digestPassword(password, QStringLiteral("_SYSTEM"));
    TestLauncher l({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(l.ok());
    ASSERT_TRUE(localHandler()->startDatabaseNamedWithOptions(name, QStringLiteral("-create")));
    const int port = localHandler()->locateDatabase(name, QString())->port;
    const QString remote = QStringLiteral("127.0.0.1:%1").arg(l.tcpPort);

    // Another address of this machine (all of 127/8 is on lo) reaches no server.
    const QString empty = FBPasswordDigest::emptyToken(QStringLiteral("_SYSTEM"));
    EXPECT_EQ(tcpConnectError("127.0.0.2", port), ECONNREFUSED);

    // Without a password of "_SYSTEM", no login over the network, of any user.
    EXPECT_TRUE(rawLogin("127.0.0.1", port, "require", empty).contains("rejects"));
    {
        auto conn = FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(name, remote, {});
        QString refused = FBDatabaseConnection::errorMessage();
        if (conn) {
            EXPECT_NE(conn->createSessionSessionUserPasswordSystemUser(QStringLiteral("t"),
                                                                       QStringLiteral("_SYSTEM"),
                                                                       {}, QStringLiteral("t"))
                          ->errorsFound(),
                      0);
            refused = conn->errorMetaData()->allErrorMessages();
        }
        EXPECT_TRUE(refused.contains(QLatin1String("set a password first")))
            << refused.toStdString();
    }
    ASSERT_EQ(setSystemPassword(name, digest), QString());

    // A plain connection is refused; one with TLS and channel binding is served.
    EXPECT_TRUE(rawLogin("127.0.0.1", port, "disable", digest).contains("no encryption"));
    EXPECT_EQ(rawLogin("127.0.0.1", port, "require", digest), QByteArray("tls"));
    auto conn = FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(name, remote, {});
    ASSERT_TRUE(conn) << FBDatabaseConnection::errorMessage().toStdString();
    ASSERT_EQ(conn->createSessionSessionUserPasswordSystemUser(
                      QStringLiteral("t"), QStringLiteral("_SYSTEM"), digest, QStringLiteral("t"))
                  ->errorsFound(),
              0)
        << conn->errorMetaData()->allErrorMessages().toStdString();
    conn->close();

    // That first connection kept the server's certificate, for this user alone.
    const QString pins =
        qEnvironmentVariable("QUILLARY_CONFIG_HOME") + QStringLiteral("/certificates");
    const QString pin = pins + QStringLiteral("/127.0.0.1-%1.pem").arg(port);
    EXPECT_EQ(modeOf(pin), mode_t(0600));
    EXPECT_EQ(modeOf(pins), mode_t(0700));

    // Another server on that port (the same one with a new certificate) is refused, by
    // the connection and by a stop alike, and named; forgetting the old one lets it in.
    const QString pgdata = l.dataFolder + QLatin1Char('/') + name + QStringLiteral("/pgdata");
    QProcess openssl;
    openssl.start(QStringLiteral("/usr/bin/openssl"),
                  QStringList{QStringLiteral("req"), QStringLiteral("-new"),
                              QStringLiteral("-x509"), QStringLiteral("-nodes"),
                              QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                              QStringLiteral("-subj"), QStringLiteral("/CN=other"),
                              QStringLiteral("-keyout"), pgdata + QStringLiteral("/server.key"),
                              QStringLiteral("-out"), pgdata + QStringLiteral("/server.crt")});
    ASSERT_TRUE(openssl.waitForFinished(120000));
    ASSERT_EQ(openssl.exitCode(), 0);
    for (const char *file : {"/server.key", "/server.crt"})
        ASSERT_EQ(::chown(QFile::encodeName(pgdata + QLatin1String(file)).constData(),
                          ownerOf(pgdata), uid_t(-1)),
                  0);
    ASSERT_EQ(::chmod(QFile::encodeName(pgdata + QStringLiteral("/server.key")).constData(), 0600),
              0);
    ASSERT_EQ(::kill(postmasterOf(l, name), SIGHUP), 0);
    auto remoteLogin = [&] {
        auto c = FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(name, remote, {});
        if (!c)
            return FBDatabaseConnection::errorMessage();
        const bool in = c->createSessionSessionUserPasswordSystemUser(QStringLiteral("t"),
                                                                      QStringLiteral("_SYSTEM"),
                                                                      digest, QStringLiteral("t"))
                            ->errorsFound() == 0;
        const QString errors = c->errorMetaData()->allErrorMessages();
        c->close();
        return in ? QString() : errors;
    };
    // The server takes the new certificate when it has read the signal.
    QString refused;
    for (QDeadlineTimer until(120000); !until.hasExpired();) {
        refused = remoteLogin();
        if (!refused.isEmpty())
            break;
    }
    EXPECT_TRUE(refused.contains(QStringLiteral("127.0.0.1:%1").arg(port)) && refused.contains(pin))
        << refused.toStdString();
    {
        auto h = FBExecHandler::handlerForHost(remote);
        ASSERT_TRUE(h);
        EXPECT_FALSE(h->stopDatabase(name, QStringLiteral("_SYSTEM"), digest).ok());
        EXPECT_TRUE(FBExecHandler::errorMessage().contains(pin))
            << FBExecHandler::errorMessage().toStdString();
    }
    ASSERT_TRUE(QFile::remove(pin));
    EXPECT_EQ(remoteLogin(), QString());

    // A listener in the launcher's place, which answers as a launcher would and points
    // the client at the real database.
    auto fake = StreamSocket::listenTcp(QStringLiteral("127.0.0.1"), 0);
    ASSERT_TRUE(fake.ok());
    const int fakePort = *fake->localPort();
    const Peer peer = serveInChild(*fake, [port](StreamSocket &listener) {
        return scripted(listener, [port](const QStringList &f) {
            const QString verb = f.value(1);
            QStringList answer{f.value(0), QStringLiteral("OK")};
            if (verb == QLatin1String("HELLO"))
                answer << QStringLiteral("fake") << QString() << QStringLiteral("n");
            else if (verb == QLatin1String("STOPKEY"))
                answer << QStringLiteral("12345") << QStringLiteral("678");
            else if (verb == QLatin1String("LOCATE"))
                answer << QStringLiteral("127.0.0.1") << QString::number(port)
                       << QStringLiteral("fbdata");
            else
                answer << QStringLiteral("3");
            return ExecProtocol::encodeLine(answer);
        });
    });
    {
        auto h = FBExecHandler::handlerForHost(QStringLiteral("127.0.0.1:%1").arg(fakePort));
        ASSERT_TRUE(h);
        EXPECT_TRUE(h->stopDatabase(name, QStringLiteral("_SYSTEM"), digest).ok())
            << FBExecHandler::errorMessage().toStdString();
    }
    FBExecHandler::resetHandlers(); // the client hangs up
    const QByteArray captured = collect(peer);
    EXPECT_TRUE(captured.contains("STOP\tNet")) << captured.toStdString();
    EXPECT_FALSE(captured.contains(digest.toUtf8()));
    EXPECT_FALSE(captured.contains(password.toUtf8()));

    // The real launcher, over the network, checks the proof and stops the database.
    auto stopper = FBExecHandler::handlerForHost(remote);
    ASSERT_TRUE(stopper);
    EXPECT_FALSE(stopper->stopDatabase(name, QStringLiteral("_SYSTEM"), QString()).ok());
    ASSERT_TRUE(stopper->stopDatabase(name, QStringLiteral("_SYSTEM"), digest).ok())
        << FBExecHandler::errorMessage().toStdString();
    auto stopped = localHandler()->waitForStatus(name, {FBStopped}, 120000);
    EXPECT_TRUE(stopped.ok());
}

} // namespace
