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
#include <sys/socket.h>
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
