/*
 * Tests FBProxy on both ends of a connection. For the remote end, SilentServer exposes the
 * accepted socket, so a call refused by the client can be told from one that reaches the wire; as
 * it never answers, these tests make no call that would wait for a reply. For the local end, a
 * test server is opened in the process and its proxies are called directly. Refusals are compared
 * as text through raised.
 */
#include "MessagingTestSupport.h"

#include <tests/support/LogCapture.h>

#include <persistence/messaging/FBConnection.h>
#include <persistence/messaging/FBProxy.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

using namespace core;
using namespace keelstone;

namespace {

// A client connected to a socket that listens but never answers; the test reads what the
// client sends from the accepted end.
struct SilentServer
{
    SilentServer()
    {
        // Port 0 lets the system choose a free port, which is then read back from the listening
        // socket for the client to use.
        auto socket = Socket::listenOnLoopback(0);
        if (!socket)
            throw std::runtime_error(socket.error().toStdString());
        listening = *socket;
        port = Socket::localAddress(listening)->port;
        // The client waits for its connection to be accepted: accept through the run loop.
        NotificationCenter::defaultCenter()->addObserver(
            this, FileHandleConnectionAcceptedNotification, listening.get(),
            [this](const Ref<Notification> &n) {
                accepted = cast<FileHandle>(
                    n->userInfo()->objectForKey(FileHandleNotificationFileHandleItem));
            });
        // Started before the client exists, with the observer already in place, so the connection
        // can be taken while the client is still being set up.
        listening->acceptConnectionInBackgroundAndNotify();
        client = FBConnection::connectionWithPortHost(port, QStringLiteral("127.0.0.1"));
        const bool taken = client && waitUntil([&] { return bool(accepted); });
        // Removed before either throw: the callback captures this, and no destructor runs for an
        // object whose constructor throws.
        NotificationCenter::defaultCenter()->removeObserver(this);
        if (!client)
            throw std::runtime_error("no client connection");
        if (!taken)
            throw std::runtime_error("nothing to accept");
    }
    // What the client has sent so far (without waiting).
    QByteArray sent() const
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t n;
        // With MSG_DONTWAIT, recv gives -1 when nothing is waiting and 0 when the other end has
        // closed. Both end the loop, so an empty result can mean either.
        while ((n = ::recv(accepted->fileDescriptor(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            bytes.append(buffer, n);
        return bytes;
    }

    Ref<FileHandle> listening;
    Ref<FileHandle> accepted;
    Ref<FBConnection> client;
    quint16 port = 0;
};

// Turns the outcome into one text, "name | reason", or "nothing raised", so that a call which
// unexpectedly succeeds shows up as a plain mismatch.
QString raised(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.name() + QStringLiteral(" | ") + e.reason();
    }
    return QStringLiteral("nothing raised");
}

} // namespace

TEST(FBProxy, RemoteProxiesSendOnlyWhatTheirProtocolDeclares)
{
    SilentServer server;
    LogCapture log;
    EXPECT_TRUE(server.client->isClient());
    Ref<FBProxy> proxy = server.client->proxyForRemote(7);
    // Asking again for a handle whose proxy is still held gives that same proxy, not a second one.
    EXPECT_EQ(server.client->proxyForRemote(7), proxy);
    Ref<FBProxy> other = server.client->proxyForRemote(8);
    EXPECT_NE(other, proxy);
    EXPECT_TRUE(proxy->isRemoteProxy());
    EXPECT_EQ(proxy->identifier(), 7u);

    // Without a protocol every message fails as unrecognised.
    EXPECT_FALSE(proxy->respondsToSelector(Selector("add:to:")));
    EXPECT_EQ(raised([&] {
                  proxy->perform("add:to:", {Argument::fromInt(1), Argument::fromInt(2)});
              }),
              QStringLiteral("NSInvalidArgumentException | -[FBProxy add:to:]: unrecognized "
                             "selector sent to instance"));

    // The protocol is where the proxy gets its selectors and signatures, so the selector refused
    // above is known from here on.
    proxy->setProtocolForProxy(messagingTestServiceProtocol());
    EXPECT_TRUE(proxy->respondsToSelector(Selector("add:to:")));
    // The result code comes first, then one code for each argument: an int made from two ints.
    EXPECT_EQ(proxy->methodSignatureForSelector(Selector("add:to:")), QByteArray("iii"));
    EXPECT_EQ(raised([&] { proxy->perform("secret"); }),
              QStringLiteral("NSInvalidArgumentException | -[FBProxy secret]: unrecognized "
                             "selector sent to instance"));
    EXPECT_EQ(
        raised([&] { proxy->perform("echo:", {Id(make<MessagingTestUnserved>())}); }),
        QStringLiteral(
            "FBGeneralException | Non codable local objects as parameters are not supported!"));
    // The check also looks inside containers, so an object that cannot be coded is found within an
    // array too.
    EXPECT_EQ(
        raised(
            [&] { proxy->perform("echo:", {Id(Array::with({make<MessagingTestUnserved>()}))}); }),
        QStringLiteral(
            "FBGeneralException | Non codable local objects as parameters are not supported!"));
    EXPECT_EQ(raised([&] { proxy->perform("add:to:", {Argument::fromInt(1)}); }),
              QStringLiteral("NSInvalidArgumentException | add:to: takes 2 arguments, 1 given"));
    // All the refusals above were decided by the client itself: not one byte has reached the
    // socket.
    EXPECT_TRUE(server.sent().isEmpty());

    // Letting go of a remote proxy sends a release of its handle, without waiting.
    proxy = nullptr;
    FBFrameReader reader;
    QByteArray message;
    // The release may arrive in pieces, so each pass feeds the reader with what has come in until
    // it yields one whole message.
    ASSERT_TRUE(waitUntil([&] {
        if (message.isEmpty()) {
            reader.append(server.sent());
            (void)reader.next(&message);
        }
        return !message.isEmpty();
    }));
    // The proxy for handle 8 is still held by other, so the release read here has to be the one
    // for handle 7.
    ReadReply release = readReply(message);
    EXPECT_EQ(release.command, FBReleaseCommand);
    ASSERT_TRUE(release.parameter);
    EXPECT_EQ(cast<Data>(release.parameter->objectAtIndex(0))->bytes(),
              QByteArray::fromHex("00000007"));
}

TEST(FBProxy, ProxiesOfAConnectionThatWentAreCutOff)
{
    SilentServer server;
    Ref<FBProxy> proxy = server.client->proxyForRemote(9);
    proxy->setProtocolForProxy(messagingTestServiceProtocol());
    // The proxy does not keep its connection alive. Dropping this reference ends the connection
    // while the proxy lives on.
    server.client = nullptr;
    EXPECT_EQ(proxy->connectionForProxy(), nullptr);
    EXPECT_EQ(
        raised([&] { proxy->perform("nothing"); }),
        QStringLiteral("FBGeneralException | nothing cannot be sent: the connection is gone"));
    // Built from the handle alone, so it still works when nothing can be sent.
    EXPECT_EQ(proxy->description(), QStringLiteral("<FBProxy: handle 9>"));
    proxy = nullptr; // sends nothing
    // Data of length 0 marks the end of the stream, which shows that the client's socket was
    // closed along with its connection.
    ASSERT_TRUE(waitUntil([&] { return server.accepted->availableData()->length() == 0; }));
}

TEST(FBProxy, LocalProxiesStandForTheirObject)
{
    int port = 0;
    Ref<FBConnection> server = openMessagingTestServer(&port);
    ASSERT_TRUE(server);
    EXPECT_FALSE(server->rootProxy());
    auto service = make<MessagingTestService>();
    auto other = make<MessagingTestService>();
    Ref<FBProxy> proxy = server->proxyForLocal(service);
    EXPECT_EQ(server->proxyForLocal(service), proxy);
    Ref<FBProxy> second = server->proxyForLocal(other);
    EXPECT_NE(second->identifier(), proxy->identifier());
    EXPECT_NE(proxy->identifier(), 0u);
    EXPECT_FALSE(proxy->isRemoteProxy());
    EXPECT_EQ(proxy->realObject(), service);
    // No client is connected and no protocol was set on this proxy, yet the call works, because it
    // goes to the service in this process.
    EXPECT_EQ(
        proxy->perform("add:to:", {Argument::fromInt(40), Argument::fromInt(2)}).longLongValue(),
        42);
    EXPECT_EQ(proxy->description(), QStringLiteral("the test service"));
    EXPECT_EQ(server->localProxyForHandle(proxy->identifier()), proxy.get());
    // Copied out because the proxy cannot be asked once it is gone. The server holds no reference
    // that keeps it alive, so after the last one is dropped the handle is unknown.
    const quint32 handle = proxy->identifier();
    proxy = nullptr;
    EXPECT_EQ(server->localProxyForHandle(handle), nullptr);
}
