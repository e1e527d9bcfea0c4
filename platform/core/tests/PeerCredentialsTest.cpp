#include <platform/core/values/Dictionary.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/PeerCredentials.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/Socket.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace core;

namespace {

// A loopback connection inside this process: both ends are ours.
struct Connection
{
    Ref<FileHandle> server, client, accepted;
};

Connection connectLoopback(bool clientOverIPv6 = false)
{
    Connection c;
    auto server = Socket::listenOnLoopback(0);
    if (!server)
        throw std::runtime_error(server.error().toStdString());
    c.server = *server;
    quint16 port = Socket::localAddress(c.server)->port;
    int token = 0;
    NotificationCenter::defaultCenter()->addObserver(
        &token, FileHandleConnectionAcceptedNotification, c.server.get(),
        [&](const Ref<Notification> &n) {
            c.accepted =
                cast<FileHandle>(n->userInfo()->objectForKey(FileHandleNotificationFileHandleItem));
        });
    c.server->acceptConnectionInBackgroundAndNotify();
    if (clientOverIPv6) {
        int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        c.client = make<FileHandle>(fd, true);
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(port);
        ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &sa.sin6_addr);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
            throw std::runtime_error("connect over IPv6");
    } else {
        c.client = *Socket::connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    RunLoop::currentRunLoop()->runUntil([&] { return bool(c.accepted); }, QDeadlineTimer(5000));
    NotificationCenter::defaultCenter()->removeObserver(&token);
    if (!c.accepted)
        throw std::runtime_error("no connection accepted");
    return c;
}

} // namespace

TEST(PeerCredentials, TheUserOfALoopbackPeerFromEachSource)
{
    Connection c = connectLoopback();
    using Source = Result<uid_t> (*)(int);
    for (Source source : {&PeerCredentials::peerUserId, &PeerCredentials::peerUserIdOfTcpConnection,
                          &PeerCredentials::peerUserIdFromSocketDiagnostics,
                          &PeerCredentials::peerUserIdFromProcNet}) {
        for (const auto &end : {c.accepted, c.client}) {
            auto uid = source(end->fileDescriptor());
            ASSERT_TRUE(uid) << uid.error().toStdString();
            EXPECT_EQ(*uid, ::getuid());
        }
    }
}

TEST(PeerCredentials, APeerOnAnIPv6SocketWithAMappedAddress)
{
    Connection c = connectLoopback(true);
    for (auto source : {&PeerCredentials::peerUserIdFromSocketDiagnostics,
                        &PeerCredentials::peerUserIdFromProcNet}) {
        auto uid = source(c.accepted->fileDescriptor());
        ASSERT_TRUE(uid) << uid.error().toStdString();
        EXPECT_EQ(*uid, ::getuid());
    }
}

// Until the server side has taken the handshake's last step (with a deferred accept, until
// the client sends data) its end is a connection request, which the socket diagnostics
// report with user 0. The answer is still the listening socket's owner, another user's
// when the test runs as root, and never user 0.
TEST(PeerCredentials, AConnectionTheServerHasNotSetUpYet)
{
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::geteuid();
    int portPipe[2], holdPipe[2];
    ASSERT_EQ(::pipe2(portPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(holdPipe, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(portPipe[0]);
        ::close(holdPipe[1]);
        if (root && ::setuid(owner) != 0)
            ::_exit(1);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        int wait = 60;
        if (fd < 0 || ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &wait, sizeof wait) != 0 ||
            ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
            ::_exit(2);
        const quint16 port = ntohs(sa.sin_port);
        if (::write(portPipe[1], &port, sizeof port) != sizeof port)
            ::_exit(3);
        char c;
        (void)::read(holdPipe[0], &c, 1); // until the test closes its end
        ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(holdPipe[0]);
    quint16 port = 0;
    const bool started = ::read(portPipe[0], &port, sizeof port) == sizeof port;
    ::close(portPipe[0]);
    if (started) {
        auto client = Socket::connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(client) << client.error().toStdString();
        auto diagnostics =
            PeerCredentials::peerUserIdFromSocketDiagnostics((*client)->fileDescriptor());
        EXPECT_TRUE(!diagnostics || *diagnostics == owner);
        auto uid = PeerCredentials::peerUserId((*client)->fileDescriptor());
        ASSERT_TRUE(uid) << uid.error().toStdString();
        EXPECT_EQ(*uid, owner);
    }
    ::close(holdPipe[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(started) << "the listening process failed: " << WEXITSTATUS(status);
}

TEST(PeerCredentials, UnixSocketsAndWhatIsNoConnection)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    auto a = make<FileHandle>(pair[0], true);
    auto b = make<FileHandle>(pair[1], true);
    auto uid = PeerCredentials::peerUserId(a->fileDescriptor());
    ASSERT_TRUE(uid) << uid.error().toStdString();
    EXPECT_EQ(*uid, ::getuid());

    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    EXPECT_FALSE(PeerCredentials::peerUserId(fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
    // A listening socket has no peer.
    auto server = Socket::listenOnLoopback(0);
    ASSERT_TRUE(server);
    EXPECT_FALSE(PeerCredentials::peerUserIdOfTcpConnection((*server)->fileDescriptor()));
}
