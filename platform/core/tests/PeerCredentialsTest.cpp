/*
 * Asks for the user at the other end of a socket and compares the answer with a user the test
 * knows. Connections come from connectLoopback, which plays both ends in this process, from a
 * forked child that listens under a known user, or from a socket pair. The lookup methods are
 * called through function pointers, so the same checks run against each source. The child is led
 * step by step over two pipes, because the answer depends on whether it has accepted yet.
 */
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
    // server is the listening socket, client the connecting end and accepted the end that the
    // server got for that client.
    Ref<FileHandle> server, client, accepted;
};

// Connects a client to a fresh listener and runs the loop until the accept is reported, or throws
// after five seconds. With clientOverIPv6 the client uses an IPv6 socket and a mapped IPv4
// address.
Connection connectLoopback(bool clientOverIPv6 = false)
{
    Connection c;
    // Port 0 lets the kernel pick a free one, which is read back below.
    auto server = Socket::listenOnLoopback(0);
    if (!server)
        throw std::runtime_error(server.error().toStdString());
    c.server = *server;
    quint16 port = Socket::localAddress(c.server)->port;
    int token = 0;
    // Filtered by this listener, since the center is shared and other handles may post the same
    // notification.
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
    // Removed before the check that may throw: the callback refers to c, which is gone once this
    // function is left.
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
        // Both ends are asked, as each is the peer of the other; both belong to this process and
        // so to its user.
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
        // The peer of the accepted end is the client, so the lookup has to match an IPv4 address
        // with its mapped form.
        auto uid = source(c.accepted->fileDescriptor());
        ASSERT_TRUE(uid) << uid.error().toStdString();
        EXPECT_EQ(*uid, ::getuid());
    }
}

// Until the serving process accepts the connection its end belongs to no process (a
// request while the handshake is unfinished or the accept deferred, then a socket in the
// queue), and the kernel reports user 0 for it: the answer says so, and once the accept is
// done it is the accepting process's user (another user's when the test runs as root).
TEST(PeerCredentials, AConnectionTheServerHasNotAcceptedYet)
{
    const bool root = ::geteuid() == 0;
    // Root has user id 0, which is also what the kernel reports before the accept. Running the
    // child as another user keeps the two answers apart; without root it can't change its user.
    const uid_t owner = root ? 65534 : ::geteuid();
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred accept" : "plain accept");
        // toChild carries the parent's commands, fromChild the port and the word that the accept
        // is done.
        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            // The user changes before the socket is made, so that the socket belongs to the new
            // user. The child leaves through _exit, which skips the test framework's cleanup, and
            // its exit code tells which stage failed.
            if (root && ::setuid(owner) != 0)
                ::_exit(1);
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof sa;
            int wait = 60;
            // The terms run in order and stop at the first failure. The port in sa is still 0 at
            // bind, and getsockname then fills in the one the kernel chose.
            if (fd < 0 ||
                (deferred &&
                 ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &wait, sizeof wait) != 0) ||
                ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
                ::listen(fd, 4) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
                ::_exit(2);
            const quint16 port = ntohs(sa.sin_port);
            char c = 0;
            // The port; then accept when told to, say so, and hold on until the end.
            if (::write(fromChild[1], &port, sizeof port) != sizeof port ||
                ::read(toChild[0], &c, 1) != 1 || ::accept(fd, nullptr, nullptr) < 0 ||
                ::write(fromChild[1], &c, 1) != 1)
                ::_exit(3);
            (void)::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        quint16 port = 0;
        // If the child fails early, this read meets the end of the pipe, because the parent has
        // closed its own writing end. The body is then skipped and the exit status below gives the
        // reason.
        if (::read(fromChild[0], &port, sizeof port) == sizeof port) {
            auto client = Socket::connectToHost(QStringLiteral("127.0.0.1"), port);
            ASSERT_TRUE(client) << client.error().toStdString();
            const int fd = (*client)->fileDescriptor();
            // The client's connect can finish without an accept, so the connection exists here
            // although no process holds its other end.
            for (auto source :
                 {&PeerCredentials::peerUserId, &PeerCredentials::peerUserIdFromSocketDiagnostics,
                  &PeerCredentials::peerUserIdFromProcNet})
                EXPECT_TRUE(PeerCredentials::isNotAcceptedYet(source(fd)));
            // A deferred accept waits for data.
            char c = 'x';
            if (deferred) {
                ASSERT_EQ(::write(fd, &c, 1), 1);
            }
            // The child sends this byte back after accept has returned, and waiting for it makes
            // sure that the next lookup comes after the accept.
            ASSERT_EQ(::write(toChild[1], &c, 1), 1);
            ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
            auto uid = PeerCredentials::peerUserId(fd);
            ASSERT_TRUE(uid) << uid.error().toStdString();
            EXPECT_EQ(*uid, owner);
        }
        ::close(toChild[1]);
        ::close(fromChild[0]);
        // Closing toChild above ends the child's last read, so it exits and waitpid doesn't hang.
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the listening process failed: " << WEXITSTATUS(status);
    }
}

TEST(PeerCredentials, UnixSocketsAndWhatIsNoConnection)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    auto a = make<FileHandle>(pair[0], true);
    auto b = make<FileHandle>(pair[1], true);
    // For a socket pair the peer is the process that made it, which is this one.
    auto uid = PeerCredentials::peerUserId(a->fileDescriptor());
    ASSERT_TRUE(uid) << uid.error().toStdString();
    EXPECT_EQ(*uid, ::getuid());

    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // A pipe isn't a socket, so the answer is an error and not a user.
    EXPECT_FALSE(PeerCredentials::peerUserId(fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
    // A listening socket has no peer.
    auto server = Socket::listenOnLoopback(0);
    ASSERT_TRUE(server);
    EXPECT_FALSE(PeerCredentials::peerUserIdOfTcpConnection((*server)->fileDescriptor()));
}
