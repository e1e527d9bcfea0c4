/*
 * Runs FBConnection servers against hand-built byte streams and against peer processes, and
 * compares replies, disconnect notifications, log lines and collected errors. Server opens a
 * listening connection and gives it a root object. rootRequest() and invocation() build unframed
 * messages for a RawClient, and rootHandle() takes from the first reply the handle that later
 * invocations name as their target, so a client asks for the root before it calls it. Reads,
 * replies and closes arrive asynchronously, so checks on them follow a wait. FBErrorManager's
 * errors are shared by the whole process and are cleared before an attempt whose text is compared.
 */
#include "MessagingTestSupport.h"

#include <tests/support/LogCapture.h>

#include <persistence/archive/FBSerializer.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/messaging/FBConnection.h>
#include <persistence/messaging/FBInvocationCoding.h>
#include <persistence/messaging/FBPort.h>
#include <persistence/messaging/FBProxy.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QtEndian>

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

using namespace core;
using namespace keelstone;

namespace {

// A server of the test service in this process.
struct Server
{
    // The member initialisers below run before this body, so the port written here is not reset to
    // 0 and the service already exists. Destruction goes in reverse: this reference to the
    // connection is dropped before the one to the service.
    Server()
    {
        connection = openMessagingTestServer(&port);
        // An exception, because the ASSERT macros of GoogleTest return from the function and
        // cannot be used in a constructor. A test that cannot get a port ends here instead of
        // using a null connection.
        if (!connection)
            throw std::runtime_error("no free port from 7000 upward");
        // The protocol bounds what a client may call: a selector outside it, such as "secret" in
        // the tests below, is answered with NSInvalidArgumentException.
        connection->setRootObject(service, messagingTestServiceProtocol());
    }
    Ref<MessagingTestService> service = make<MessagingTestService>();
    Ref<FBConnection> connection;
    int port = 0;
};

// Gives the bare message without its length header. It has to pass through
// FBMessage::frameWithMessage() before RawClient::send(), which the reassembly test does.
QByteArray rootRequest()
{
    return FBMessage::messageWithCommandParameter(FBRootRequestCommand, nullptr);
}

// The first letter of the types is the result, the others are the arguments: "iii" is an int made
// from two ints, and "v" has neither result nor arguments. Nothing here compares the types with
// the selector or with the number of arguments, so tests can build calls that do not fit together.
QByteArray invocation(quint32 handle, const QString &selector, const QByteArray &types,
                      std::initializer_list<Argument> args)
{
    // The parameter is an array in fixed order: target handle, selector, encoded arguments. The
    // span only borrows the caller's initializer list, which lives until the end of the full
    // expression that calls invocation(); it must not be kept longer.
    return FBMessage::messageWithCommandParameter(
        FBInvocationCommand,
        Array::with({FBMessage::encodeProxy(handle), str(selector),
                     make<Data>(FBInvocationCoding::encodedArguments(
                         types, std::span<const Argument>(args.begin(), args.size())))}));
}

// The root handle of a reply to a root request.
quint32 rootHandle(const QByteArray &reply)
{
    // Uses EXPECT checks, since ASSERT would return without a value. A bad reply therefore marks
    // the test as failed but lets it run on, with 0 as the handle if there is no entry.
    ReadReply r = readReply(reply);
    // Replies carry the negated command: -1 answers a root request, and the invocations below,
    // sent as command 4, come back as -4.
    EXPECT_EQ(r.command, -1);
    EXPECT_TRUE(r.exception.isEmpty()) << r.reason.toStdString();
    auto entry = r.parameter ? cast<Data>(r.parameter->objectAtIndex(0)) : nullptr;
    EXPECT_TRUE(entry && entry->length() == 4);
    return entry ? FBMessage::decodeProxy(entry->bytes()) : 0;
}

// Waits until the server has read again.
bool waitForRead(const Server &server, const Ref<CalendarDate> &before)
{
    // The caller must fetch the earlier date before it sends. Fetched afterwards, it could already
    // be the date of the awaited read, and the wait would run out.
    return waitUntil([&] { return server.connection->lastMessageDate() != before; });
}

} // namespace

TEST(FBConnection, FailuresOfOpeningAreCollected)
{
    Server server;
    EXPECT_TRUE(server.connection->isServer());
    // Errors are collected, so text left by an earlier attempt would spoil the comparison below.
    FBErrorManager::clear();
    // The server still holds this port, so a second bind to it fails and the result is null.
    EXPECT_FALSE(FBConnection::connectionWithPort(server.port));
    EXPECT_EQ(FBErrorManager::errorMessage(), QStringLiteral("Socket could not be bound!"));
    // The way the application looks for a port goes on to the next one.
    Server next;
    EXPECT_NE(next.port, server.port);

    // The first entry has a null host, which is refused before any lookup. The second uses the
    // reserved top-level domain "invalid", which is guaranteed not to resolve.
    const std::vector<std::pair<QString, QString>> clients = {
        {QString(), QStringLiteral("Host needs to be specified")},
        {QStringLiteral("no-such-host.invalid"), QStringLiteral("Host could not be found")},
    };
    for (const auto &[host, text] : clients) {
        FBErrorManager::clear();
        EXPECT_FALSE(FBConnection::connectionWithPortHost(server.port, host));
        EXPECT_EQ(FBErrorManager::errorMessage(), text);
    }
    // A port where nothing listens.
    auto unused = Socket::listenOnLoopback(0);
    ASSERT_TRUE(unused);
    quint16 closedPort = Socket::localAddress(*unused)->port;
    (*unused)->closeFile();
    FBErrorManager::clear();
    {
        LogCapture quiet;
        EXPECT_FALSE(FBConnection::connectionWithPortHost(closedPort, QStringLiteral("127.0.0.1")));
    }
    EXPECT_EQ(FBErrorManager::errorMessage(),
              QStringLiteral("Connection could not be established"));
    FBErrorManager::clear();
}

TEST(FBConnection, FramesAreReassembledHoweverTheyAreCut)
{
    Server server;
    RawClient client(server.port);

    // One byte at a time, each read by the server on its own: a first chunk of one byte
    // is the start of a frame, not invalid data.
    const QByteArray frame = FBMessage::frameWithMessage(rootRequest());
    for (char byte : frame) {
        // Taken anew for each byte. Without the wait after the send, the kernel could merge
        // several bytes into one read, and the one-byte chunks would not be tested.
        Ref<CalendarDate> before = server.connection->lastMessageDate();
        ASSERT_TRUE(client.send(QByteArray(1, byte)));
        ASSERT_TRUE(waitForRead(server, before));
    }
    ASSERT_TRUE(client.waitForReplies(1));
    const quint32 root = rootHandle(client.replies[0]);
    EXPECT_NE(root, 0u);

    // Two frames in one chunk: both handled, in order.
    const QByteArray add = FBMessage::frameWithMessage(invocation(
        root, QStringLiteral("add:to:"), "iii", {Argument::fromInt(40), Argument::fromInt(2)}));
    ASSERT_TRUE(client.send(frame + add));
    // The count covers the whole life of the client: one reply from the bytewise frame plus two
    // from this chunk. Index 1 is therefore the second root reply and index 2 the sum.
    ASSERT_TRUE(client.waitForReplies(3));
    // Asking again yields the same handle; the root is not registered a second time for the same
    // client.
    EXPECT_EQ(rootHandle(client.replies[1]), root);
    ReadReply sum = readReply(client.replies[2]);
    EXPECT_EQ(sum.command, -4);
    ASSERT_TRUE(sum.parameter);
    // The result travels as encoded data in the first entry of the parameter and is decoded by its
    // type letter: 40 + 2 comes back as the int 42.
    EXPECT_EQ(FBInvocationCoding::deserializedScalar(
                  'i', cast<Data>(sum.parameter->objectAtIndex(0))->bytes())
                  .longLongValue(),
              42);

    // A bare header first, the message later.
    Ref<CalendarDate> before = server.connection->lastMessageDate();
    // The header is the four-byte length. Waiting for its read makes sure that the server has seen
    // it alone before the body follows.
    ASSERT_TRUE(client.send(add.left(4)));
    ASSERT_TRUE(waitForRead(server, before));
    ASSERT_TRUE(client.send(add.mid(4)));
    ASSERT_TRUE(client.waitForReplies(4));
    EXPECT_EQ(readReply(client.replies[3]).command, -4);
    EXPECT_FALSE(client.closed);
}

TEST(FBConnection, AFrameOverTheLimitClosesItsClient)
{
    Server server;
    DisconnectRecorder disconnects;
    LogCapture log;
    {
        RawClient client(server.port);
        // The server must have accepted the client and made its port first, because the test
        // expects a disconnect notification from both the port and the connection.
        ASSERT_TRUE(waitUntil([&] { return server.connection->ports().size() == 1; }));
        // One byte more than the largest length: 67108864 + 1 = 67108865, the number expected in
        // the log.
        const quint32 tooLong = FBFrameReader::MaxMessageLength + 1;
        QByteArray header(4, '\0');
        qToBigEndian(tooLong, header.data());
        // Only 1000 bytes follow the header, far fewer than announced. The close therefore has to
        // come from the length alone; a server that waited for the whole body would make
        // waitForClose() fail.
        ASSERT_TRUE(client.send(header + QByteArray(1000, 'x')));
        ASSERT_TRUE(client.waitForClose());
        EXPECT_TRUE(client.replies.empty());
    }
    EXPECT_EQ(disconnects.posted,
              (QStringList{QStringLiteral("FBPort"), QStringLiteral("FBConnection")}));
    EXPECT_TRUE(server.connection->ports().empty());
    EXPECT_EQ(
        log.count(QStringLiteral("A message of 67108865 bytes exceeds the limit of 67108864 bytes: "
                                 "the client is closed")),
        1);
    // Other clients are served as before.
    RawClient next(server.port);
    ASSERT_TRUE(next.sendMessage(rootRequest()));
    ASSERT_TRUE(next.waitForReplies(1));
}

TEST(FBConnection, TheClientsCloseIsAnnouncedByThePortThenTheConnection)
{
    Server server;
    DisconnectRecorder disconnects;
    // Declared outside the block, because the handle is looked up once more after the client has
    // gone.
    quint32 root = 0;
    {
        RawClient client(server.port);
        ASSERT_TRUE(client.sendMessage(rootRequest()));
        ASSERT_TRUE(client.waitForReplies(1));
        root = rootHandle(client.replies[0]);
        EXPECT_TRUE(server.connection->localProxyForHandle(root));
        ASSERT_EQ(server.connection->ports().size(), 1u);
        // Fetched after the reply has arrived, so the only read still to come is the one that
        // reports the end of the stream.
        Ref<CalendarDate> before = server.connection->lastMessageDate();
        client.handle->closeFile();
        ASSERT_TRUE(waitUntil([&] { return disconnects.posted.size() == 2; }));
        EXPECT_NE(server.connection->lastMessageDate(), before); // the final, empty read counts
    }
    EXPECT_EQ(disconnects.posted,
              (QStringList{QStringLiteral("FBPort"), QStringLiteral("FBConnection")}));
    EXPECT_TRUE(server.connection->ports().empty());
    // The root's local proxy went with the only port that held it.
    EXPECT_FALSE(server.connection->localProxyForHandle(root));
}

TEST(FBConnection, MalformedMessagesNeverBringTheServerDown)
{
    Server server;
    LogCapture log;
    auto archiveOf = [](const char *text) { return QByteArray(text); };
    // Writes the dictionary by hand, with the command as text under "c" and the parameter under
    // "p", so that unknown commands and misshapen parameters can be sent. A null parameter leaves
    // "p" out altogether.
    auto message = [](const char *command, const Id &parameter) {
        auto dictionary =
            MutableDictionary::with({{QStringLiteral("c"), str(QString::fromLatin1(command))}});
        if (parameter)
            dictionary->setObjectForKey(parameter, QStringLiteral("p"));
        return FBSerializer::serializePropertyList(dictionary);
    };
    auto handleData = [](quint32 h) { return Id(FBMessage::encodeProxy(h)); };
    // A chain of 600 arrays, each holding a reference to the next: "Object    1" contains "Object
    // 2", and so on until number 600, which is empty. The numbers are padded to five places, and
    // the root object of the case below must spell its reference with the same spaces.
    QString deep;
    for (int i = 1; i <= 600; ++i)
        deep += QStringLiteral("\"Object%1\" = { isa = NSMutableArray; elements = (%2); };")
                    .arg(i, 5)
                    .arg(i < 600 ? QStringLiteral("\"Object%1\"").arg(i + 1, 5) : QString());

    struct Case
    {
        // The message is built from the root handle by a function, because that handle is known
        // only once the case's own client has asked for it.
        const char *what;
        std::function<QByteArray(quint32 root)> message;
        QString outcome; // "closed", "ignored" or "exception <name>"
    };
    // The outcomes fall into three groups. Data that cannot be read as a request closes the
    // client. An unknown command or a pointless release is dropped without an answer. A faulty
    // invocation is answered with an exception, and the client stays connected.
    const std::vector<Case> cases = {
        {"empty message", [&](quint32) { return QByteArray(); }, QStringLiteral("closed")},
        {"no property list", [&](quint32) { return archiveOf("{ a = "); },
         QStringLiteral("closed")},
        {"not UTF-8", [&](quint32) { return archiveOf("{ a = \xff; }"); },
         QStringLiteral("closed")},
        {"no archive", [&](quint32) { return archiveOf("(a, b)"); }, QStringLiteral("closed")},
        {"root is a text",
         [&](quint32) { return FBSerializer::serializePropertyList(str(QStringLiteral("c"))); },
         QStringLiteral("closed")},
        {"a failure sent to the server",
         [&](quint32) {
             // This is the form in which a server reports a failed call. Received by the server it
             // is no request, so the client is closed.
             return FBMessage::messageWithCommandException(
                 4, Exception(QStringLiteral("X"), QStringLiteral("y")));
         },
         QStringLiteral("closed")},
        {"nested too deeply",
         [&](quint32) {
             return QStringLiteral(
                        "{ TopLevelObjects = (rootObject); Version = 1; rootObject = { isa = "
                        "NSMutableArray; elements = (\"Object    1\"); }; %1 }")
                 .arg(deep)
                 .toUtf8();
         },
         QStringLiteral("closed")},
        {"unknown command", [&](quint32) { return message("99", {}); }, QStringLiteral("ignored")},
        {"release of garbage",
         [&](quint32) { return message("5", Array::with({str(QStringLiteral("x"))})); },
         QStringLiteral("ignored")},
        {"release of an unknown handle",
         [&](quint32) { return message("5", Array::with({handleData(77)})); },
         QStringLiteral("ignored")},
        {"invocation without parameters", [&](quint32) { return message("4", {}); },
         QStringLiteral("exception NSInvalidArgumentException")},
        {"short handle entry",
         [&](quint32) {
             // The handle entry has one byte where an encoded handle has four. The call is
             // answered like one to an unknown handle.
             return message(
                 "4", Array::with({make<Data>(QByteArray("\x01", 1)),
                                   str(QStringLiteral("nothing")), make<Data>(QByteArray())}));
         },
         QStringLiteral("exception FBGeneralException")},
        {"handle never handed out",
         [&](quint32) { return invocation(77, QStringLiteral("nothing"), "v", {}); },
         QStringLiteral("exception FBGeneralException")},
        {"operation outside the protocol",
         [&](quint32 root) { return invocation(root, QStringLiteral("secret"), "@", {}); },
         QStringLiteral("exception NSInvalidArgumentException")},
        {"argument list that is no archive",
         [&](quint32 root) {
             // The outer message is intact and only the nested argument data is broken, so the
             // parse error goes back as the reply to this call instead of closing the client.
             return message("4", Array::with({handleData(root), str(QStringLiteral("add:to:")),
                                              make<Data>(QByteArray("{ broken"))}));
         },
         QStringLiteral("exception NSParseErrorException")},
        {"too few arguments",
         [&](quint32 root) {
             // The types agree with the single argument, but "add:to:" takes two. The mismatch
             // shows only against the operation itself.
             return invocation(root, QStringLiteral("add:to:"), "ii", {Argument::fromInt(1)});
         },
         QStringLiteral("exception NSInvalidArgumentException")},
        {"argument naming a handle never handed out",
         [&](quint32 root) {
             // The text "12345" stands where a handle is expected in the argument list. An unknown
             // handle there gets the same exception as an unknown target.
             return message("4",
                            Array::with({handleData(root), str(QStringLiteral("valueOfCounter:")),
                                         make<Data>(FBSerializer::serializePropertyList(
                                             Array::with({str(QStringLiteral("12345"))})))}));
         },
         QStringLiteral("exception FBGeneralException")},
        {"argument of the wrong class",
         [&](quint32 root) {
             return invocation(root, QStringLiteral("valueOfCounter:"), "i@",
                               {Id(str(QStringLiteral("x")))});
         },
         QStringLiteral("exception NSInvalidArgumentException")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new client for each case, since several cases end with the connection closed.
        RawClient client(server.port);
        ASSERT_TRUE(client.sendMessage(rootRequest()));
        ASSERT_TRUE(client.waitForReplies(1));
        quint32 root = rootHandle(client.replies[0]);
        // The results of these two sends are not checked: the server may close the connection
        // after the first one, and that is a valid outcome.
        client.sendMessage(c.message(root));
        // The second root request is a probe. If the message before it was dropped, the second
        // reply is the probe's, with command -1 and no exception. If the message was answered with
        // an exception, that reply comes first and takes its place.
        client.sendMessage(rootRequest());
        QString outcome;
        if (!client.waitForReplies(2)) {
            // A failed wait has two causes. Only a close is an expected outcome; "no answer"
            // matches no case and so fails the comparison.
            outcome = client.closed ? QStringLiteral("closed") : QStringLiteral("no answer");
        } else {
            ReadReply r = readReply(client.replies[1]);
            if (r.command == -1 && r.exception.isEmpty())
                outcome = QStringLiteral("ignored");
            else
                outcome = QStringLiteral("exception ") + r.exception;
        }
        EXPECT_EQ(outcome, c.outcome);
    }

    // A bounded run of damaged messages: the server answers, refuses or closes, and lives.
    std::mt19937 random(20240229);
    const QByteArray samples[] = {
        rootRequest(),
        invocation(1, QStringLiteral("add:to:"), "iii",
                   {Argument::fromInt(1), Argument::fromInt(2)}),
        invocation(1, QStringLiteral("echo:"), "@@",
                   {Id(Dictionary::with(
                       {{QStringLiteral("k"), Array::with({num(1), str(QStringLiteral("v"))})}}))}),
        FBMessage::messageWithCommandParameter(FBReleaseCommand,
                                               Array::with({FBMessage::encodeProxy(1)})),
    };
    auto client = std::make_unique<RawClient>(server.port);
    for (int i = 0; i < 400; ++i) {
        QByteArray bytes = samples[random() % std::size(samples)];
        const int edits = 1 + int(random() % 4);
        // Truncating at position 0 leaves nothing, and the remainder by the size would then divide
        // by zero, so the edits stop once the message is empty.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = qsizetype(random() % quint32(bytes.size()));
            switch (random() % 4) {
            case 0:
                bytes[at] = char(random());
                break;
            case 1:
                bytes.truncate(at);
                break;
            case 2:
                bytes.insert(at, char(random()));
                break;
            default:
                // Repeats up to 15 bytes in place; mid() returns fewer near the end of the
                // message.
                bytes.insert(at, bytes.mid(at, qsizetype(random() % 16)));
                break;
            }
        }
        const size_t before = client->replies.size();
        // One more reply is enough. Whether the damaged message itself is answered depends on the
        // damage, so an exact count cannot be expected.
        if (!client->sendMessage(bytes) || !client->sendMessage(rootRequest()) ||
            !client->waitForReplies(before + 1)) {
            // Silence is accepted only if the server closed the connection; a server that hangs
            // fails here. A new client then takes over for the remaining rounds.
            ASSERT_TRUE(client->closed) << "no answer to damaged message " << i;
            client = std::make_unique<RawClient>(server.port);
        }
    }
    client.reset();
    // A fresh connection shows that the server still accepts clients after the whole run, not just
    // that an old connection survived.
    RawClient last(server.port);
    ASSERT_TRUE(last.sendMessage(rootRequest()));
    ASSERT_TRUE(last.waitForReplies(1));
    EXPECT_NE(rootHandle(last.replies[0]), 0u);
}

TEST(FBConnection, AConversationWithAClientProcess)
{
    Server server;
    DisconnectRecorder disconnects;
    // The serving side stays in this process, so it has to keep answering while waitForExit()
    // waits; otherwise the client could not finish its calls.
    PeerProcess client(
        {QStringLiteral("call"), QString::number(server.port), QStringLiteral("basic")});
    ASSERT_EQ(client.waitForExit(), 0) << client.lines.join(u'\n').toStdString();
    // The lines are compared as one string, so their order and number count too. Some long lines
    // are split over two literals; a line ends only at "\n".
    EXPECT_EQ(client.lines.join(u'\n'),
              QStringLiteral(
                  "root-again YES\n"
                  "echo YES double\n"
                  "echo-nil (null)\n"
                  "add 42\n"
                  "isPositive YES\n"
                  "half 0\n"
                  "nothing v\n"
                  "nilResult (null)\n"
                  "fail TestFailure | went wrong | more\n"
                  "secret NSInvalidArgumentException | -[MessagingTestService secret]: not an "
                  "operation that the object serves remotely\n"
                  "undeclared NSInvalidArgumentException | -[FBProxy undeclared]: unrecognized "
                  "selector sent to instance\n"
                  "noncodable FBGeneralException | Non codable local objects as parameters are not "
                  "supported!\n"
                  "unserved FBGeneralException | Objects of class MessagingTestUnserved serve no "
                  "protocol remotely\n"
                  "description the test service\n"
                  "itself YES\n"
                  "counter FBProxy 2\n"
                  "counter-as-argument 2\n"
                  "shared YES\n"
                  "live 2 then 1"));
    // The exit of the client and the server's notice of the closed socket are separate events, so
    // the notifications may still be on their way here.
    ASSERT_TRUE(waitUntil([&] { return disconnects.posted.size() == 2; }));
    EXPECT_EQ(disconnects.posted,
              (QStringList{QStringLiteral("FBPort"), QStringLiteral("FBConnection")}));
    EXPECT_TRUE(server.connection->ports().empty());
    EXPECT_EQ(server.service->calls(), 1);
    EXPECT_EQ(MessagingTestCounter::liveCount(), 1); // the one the service keeps
}

TEST(FBConnection, AHandleIsAcceptedOnlyFromTheClientItWasHandedTo)
{
    Server server;
    PeerProcess client(
        {QStringLiteral("call"), QString::number(server.port), QStringLiteral("two-clients")});
    ASSERT_EQ(client.waitForExit(), 0) << client.lines.join(u'\n').toStdString();
    // Handle 2 is refused in both places where a handle can occur, as the target of a call and
    // inside its arguments. The last line shows that a permitted call still gets through.
    EXPECT_EQ(client.lines.join(u'\n'),
              QStringLiteral("foreign-target FBGeneralException | No object with handle 2 was "
                             "handed out to this client\n"
                             "foreign-argument FBGeneralException | No object with handle 2 was "
                             "handed out to this client\n"
                             "own 1"));
}

TEST(FBConnection, CallsWhoseServerHasGoneRaise)
{
    // Held by pointer, so that the server can be destroyed in the middle of the test while the
    // client process lives on.
    auto server = std::make_unique<Server>();
    PeerProcess client(
        {QStringLiteral("call"), QString::number(server->port), QStringLiteral("after-close")});
    // The handshake fixes the order: the client reports "ready", the server goes, and only then
    // does "go" release the calls. Without it a call could still be answered.
    ASSERT_TRUE(client.waitForLines(1));
    EXPECT_EQ(client.lines.value(0), QStringLiteral("ready"));
    server.reset();
    client.writeLine("go");
    ASSERT_EQ(client.waitForExit(), 0);
    // Both the first call after the loss and a later one raise, so a lost connection neither
    // blocks the client nor passes for an empty result.
    EXPECT_EQ(
        client.lines.join(u'\n'),
        QStringLiteral(
            "ready\n"
            "call FBGeneralException | add:to: got no reply: the serving process is gone\n"
            "again FBGeneralException | liveCounters got no reply: the serving process is gone"));
}

TEST(FBConnection, ClientsOfAnotherUserAreClosedAtOnce)
{
    // Only root can start a process under another user ID; elsewhere the test is skipped rather
    // than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to start a client as another user";
    Server server;
    DisconnectRecorder disconnects;
    LogCapture log;
    PeerProcess intruder({QStringLiteral("intrude"), QString::number(server.port)});
    ASSERT_EQ(intruder.waitForExit(), 0);
    EXPECT_EQ(intruder.lines, QStringList{QStringLiteral("closed")});
    EXPECT_EQ(log.count(QStringLiteral("A client is refused: it runs as user 65534")), 1);
    EXPECT_TRUE(server.connection->ports().empty());
    // In contrast to a client that closes or breaks the limit, a refused one leaves no
    // notification at all, so observers do not hear of a client they never had.
    EXPECT_TRUE(disconnects.posted.isEmpty());
}

// However the two processes are scheduled: until the server has accepted the connection
// the kernel reports its end as user 0's (our own, when the test runs as root), so the
// client waits for the accept; and the server, refusing a client of another user, may
// close the connection first. Either way the client refuses the server.
TEST(FBConnection, AServerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to start a server as another user";
    PeerProcess server({QStringLiteral("serve"), QStringLiteral("65534")});
    ASSERT_TRUE(server.waitForLines(1));
    ASSERT_TRUE(server.lines[0].startsWith(QStringLiteral("port ")))
        << server.lines[0].toStdString();
    // Drops the five characters of "port ": "port 7000" gives 7000.
    const int port = server.lines[0].mid(5).toInt();
    LogCapture log;
    FBErrorManager::clear();
    EXPECT_FALSE(FBConnection::connectionWithPortHost(port, QStringLiteral("127.0.0.1")));
    // The collected error is the same as for a port where nothing listens. The reason for the
    // refusal is found only in the log, which is why the log is examined next.
    EXPECT_EQ(FBErrorManager::errorMessage(),
              QStringLiteral("Connection could not be established"));
    const QString refused = QStringLiteral("The serving process on port %1 is refused: ").arg(port);
    // The text contains the port, so the filter keeps only lines about this server; exactly one is
    // expected.
    const QStringList lines = log.lines().filter(refused);
    ASSERT_EQ(lines.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("it runs as user 65534")) ||
                lines[0].endsWith(QStringLiteral("it closed the connection")))
        << lines[0].toStdString();
    FBErrorManager::clear();
}

TEST(FBConnection, AServerProcessAndAClientProcess)
{
    // Neither side runs in this process, which merely passes the port from the server's first line
    // to the client.
    PeerProcess server({QStringLiteral("serve")});
    ASSERT_TRUE(server.waitForLines(1)) << server.lines.join(u'\n').toStdString();
    ASSERT_TRUE(server.lines[0].startsWith(QStringLiteral("port ")))
        << server.lines[0].toStdString();
    const QString port = server.lines[0].mid(5);
    PeerProcess client({QStringLiteral("call"), port, QStringLiteral("basic")});
    ASSERT_EQ(client.waitForExit(), 0) << client.lines.join(u'\n').toStdString();
    // The same conversation as with the server in this process, checked by its length and three
    // samples: indexes 3, 8 and 18 are the fourth, ninth and last of 19 lines.
    EXPECT_EQ(client.lines.size(), 19);
    EXPECT_EQ(client.lines.value(3), QStringLiteral("add 42"));
    EXPECT_EQ(client.lines.value(8), QStringLiteral("fail TestFailure | went wrong | more"));
    EXPECT_EQ(client.lines.value(18), QStringLiteral("live 2 then 1"));
    // Nothing here tells the server to stop. It has to end by itself after the client has gone,
    // and its second line reports that no port was left.
    ASSERT_EQ(server.waitForExit(), 0);
    EXPECT_EQ(server.lines.value(1), QStringLiteral("disconnected ports=0"));
}
