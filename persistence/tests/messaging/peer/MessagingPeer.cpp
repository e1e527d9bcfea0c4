// The other process of the messaging tests.
//
//   keelstone_messaging_peer serve [<uid>]
//       serves a MessagingTestService on the first free port from 7000 upward (as that
//       user, when run as root), prints "port <n>", and ends when its client has gone
//       ("disconnected ports=<n>").
//   keelstone_messaging_peer call <port> <scenario>
//       a client that runs a scenario against that port and prints one line per step.
//   keelstone_messaging_peer intrude <port>
//       (as root) becomes another user, sends a root request over a plain socket and
//       prints whether the server answered or closed the connection.

#include "MessagingTestService.h"

#include <persistence/messaging/FBConnection.h>
#include <persistence/messaging/FBFrameReader.h>
#include <persistence/messaging/FBMessage.h>
#include <persistence/messaging/FBProxy.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Number.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/Socket.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace core;
using namespace keelstone;

namespace {

// Flushes after each line. Standard output going into a pipe is buffered in blocks, so without
// this a test waiting for "port <n>" would see nothing until much later.
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString failureText(const Exception &e)
{
    return e.name() + QStringLiteral(" | ") + e.reason();
}

// Runs a step and prints its outcome, or the exception it raised.
void step(const char *name, const std::function<QString()> &fn)
{
    QString outcome;
    try {
        outcome = fn();
    } catch (const Exception &e) {
        outcome = failureText(e);
    }
    // Prints one line whether the step succeeded or raised, and the scenario goes on to its next
    // step either way. The add step, for example, prints "add 42" for a result of 42.
    say(QString::fromLatin1(name) + u' ' + outcome);
}

QString yesNo(bool b)
{
    return b ? QStringLiteral("YES") : QStringLiteral("NO");
}

int serve(int uid)
{
    // A negative uid means staying the current user. The change comes before the port is opened,
    // so that everything after it belongs to the new user, and a failed change ends the process
    // instead of serving as the wrong one.
    if (uid >= 0 && ::setuid(uid_t(uid)) != 0) {
        say(QStringLiteral("cannot change user"));
        return 1;
    }
    int port = 0;
    auto service = make<MessagingTestService>();
    Ref<FBConnection> connection = openMessagingTestServer(&port);
    // The exit status tells the test how far the server got: 1 for a failed change of user, 2 for
    // no port, 3 for no disconnect in time, 0 for a normal end.
    if (!connection) {
        say(QStringLiteral("no port: ") + FBErrorManager::errorMessage());
        return 2;
    }
    connection->setRootObject(service, messagingTestServiceProtocol());
    bool gone = false;
    // The address of the flag serves as the observer's identity. The callback refers to a local
    // variable, so it has to be removed before this function returns.
    NotificationCenter::defaultCenter()->addObserver(
        &gone, FBClientDidDisconnectNotification, connection.get(),
        [&](const Ref<Notification> &) { gone = true; });
    // Printed only when the root object and the observer are in place, because the test may
    // connect as soon as it reads this line.
    say(QStringLiteral("port %1").arg(port));
    // A server whose test has gone does not linger.
    bool done = RunLoop::currentRunLoop()->runUntil([&] { return gone; }, QDeadlineTimer(60000));
    NotificationCenter::defaultCenter()->removeObserver(&gone);
    // Printed after a timeout as well; there the exit status is what tells the two endings apart.
    say(QStringLiteral("disconnected ports=%1").arg(connection->ports().size()));
    return done ? 0 : 3;
}

// Gives null when the connection has no root to offer, which callers check before their first
// call. The protocol has to be set here, since a remote proxy without one refuses every message.
Ref<FBProxy> rootOf(const Ref<FBConnection> &connection, const Protocol *protocol)
{
    Ref<FBProxy> root = connection->rootProxy();
    if (root)
        root->setProtocolForProxy(protocol);
    return root;
}

int basic(const Ref<FBConnection> &connection)
{
    // The server was given messagingTestServiceProtocol(), while this client uses
    // messagingTestWideProtocol(). The two ends can thus disagree on a selector, and the secret
    // and undeclared steps print what comes of such calls.
    Ref<FBProxy> root = rootOf(connection, messagingTestWideProtocol());
    if (!root) {
        say(QStringLiteral("no root"));
        return 1;
    }
    step("root-again", [&] { return yesNo(connection->rootProxy() == root); });
    // Sends nested containers with a number, raw bytes and text outside ASCII. It prints whether
    // the whole came back equal and, apart from that, whether the 1 in the list is now a double or
    // an integer, so that a change of number kind is visible.
    step("echo", [&] {
        auto sent = Dictionary::with(
            {{QStringLiteral("list"), Array::with({num(1), str(QStringLiteral("x")),
                                                   make<Data>(QByteArray("\x01\x02", 2))})},
             {QStringLiteral("text"), str(QStringLiteral("caf\u00e9"))}});
        Id back = root->perform("echo:", {Id(sent)}).object();
        auto n = cast<Number>(
            cast<Array>(cast<Dictionary>(back)->objectForKey("list"))->objectAtIndex(0));
        return yesNo(isEqual(back, sent)) + (n->kind() == Number::Kind::Double
                                                 ? QStringLiteral(" double")
                                                 : QStringLiteral(" integer"));
    });
    // Sends a null object and describes what comes back, so nil is tried both as an argument and
    // as a result.
    step("echo-nil", [&] { return describe(root->perform("echo:", {nullptr}).object()); });
    step("add", [&] {
        return QString::number(
            root->perform("add:to:", {Argument::fromInt(2), Argument::fromInt(40)})
                .longLongValue());
    });
    step("isPositive",
         [&] { return yesNo(root->perform("isPositive:", {Argument::fromInt(3)}).boolValue()); });
    step("half", [&] {
        return QString::number(root->perform("half:", {Argument::fromDouble(5)}).doubleValue());
    });
    // There is no value to show, so the type code of the result is printed.
    step("nothing", [&] { return QString(QChar::fromLatin1(root->perform("nothing").type())); });
    step("nilResult", [&] { return describe(root->perform("nilResult").object()); });
    // Catches the exception itself instead of leaving it to step, because failureText leaves out
    // the user info and the detail entry has to be shown too.
    step("fail", [&]() -> QString {
        try {
            root->perform("fail:", {Id(str(QStringLiteral("went wrong")))});
            return QStringLiteral("no exception");
        } catch (const Exception &e) {
            return failureText(e) + QStringLiteral(" | ") +
                   textOf(e.userInfo()->objectForKey("detail"));
        }
    });
    step("secret", [&] { return textOf(root->perform("secret").object()); });
    step("undeclared", [&] { return textOf(root->perform("undeclared").object()); });
    // The client refuses this argument before sending anything, so the line shows a local
    // exception and not an answer from the server.
    step("noncodable", [&] {
        return textOf(root->perform("echo:", {Id(make<MessagingTestUnserved>())}).object());
    });
    step("unserved", [&] { return describe(root->perform("makeUnserved").object()); });
    step("description", [&] { return root->description(); });
    // The root handed out again as a result: the same handle, so the same proxy.
    step("itself", [&] { return yesNo(root->perform("itself").object() == root); });

    // Declared outside the block because it is read while the counter's proxy is alive and printed
    // after that proxy is gone. The live step sets the two counts side by side.
    int live = 0;
    {
        auto counter = cast<FBProxy>(root->perform("makeCounter").object());
        // The cast gives null for a nil result as well as for an object that is no proxy.
        if (!counter) {
            say(QStringLiteral("no counter"));
            return 1;
        }
        counter->setProtocolForProxy(messagingTestCounterProtocol());
        // The first result is dropped and the second printed, which shows that both calls reached
        // the same object and that it kept its state in between.
        step("counter", [&] {
            counter->perform("increment");
            return counter->className() + u' ' +
                   QString::number(counter->perform("increment").longLongValue());
        });
        // A proxy received from the server can be passed back as an argument, unlike the local
        // object in the noncodable step.
        step("counter-as-argument", [&] {
            return QString::number(root->perform("valueOfCounter:", {Id(counter)}).longLongValue());
        });
        // Also checks that a is not null, since two nil results would compare equal and print YES.
        step("shared", [&] {
            Id a = root->perform("sharedCounter").object();
            Id b = root->perform("sharedCounter").object();
            return yesNo(a && a == b);
        });
        live = int(root->perform("liveCounters").longLongValue());
    }
    // The counter's proxy is gone: its release has travelled before the next request.
    step("live", [&] {
        return QStringLiteral("%1 then %2")
            .arg(live)
            .arg(root->perform("liveCounters").longLongValue());
    });
    return 0;
}

// A handle is good only on the connection that received it.
int twoClients(const Ref<FBConnection> &first, int port)
{
    Ref<FBConnection> second =
        FBConnection::connectionWithPortHost(port, QStringLiteral("127.0.0.1"));
    Ref<FBProxy> rootA = rootOf(first, messagingTestServiceProtocol());
    Ref<FBProxy> rootB = second ? rootOf(second, messagingTestServiceProtocol()) : nullptr;
    // This covers a failed second connection too: rootB is null then, so second is not used below
    // without having been made.
    if (!rootA || !rootB) {
        say(QStringLiteral("no roots"));
        return 1;
    }
    auto counter = cast<FBProxy>(rootA->perform("makeCounter").object());
    counter->setProtocolForProxy(messagingTestCounterProtocol());
    counter->perform("increment");
    // Makes a proxy on the second connection from a handle number that was handed out on the
    // first. The object exists in the server, so only the connection the number arrives on can
    // make the difference.
    step("foreign-target", [&] {
        Ref<FBProxy> foreign = second->proxyForRemote(counter->identifier());
        foreign->setProtocolForProxy(messagingTestCounterProtocol());
        return QString::number(foreign->perform("value").longLongValue());
    });
    // Here the target is valid on the second connection, and only the argument comes from the
    // other one.
    step("foreign-argument", [&] {
        return QString::number(rootB->perform("valueOfCounter:", {Id(counter)}).longLongValue());
    });
    // Runs last to show that the counter still answers on its own connection after both foreign
    // attempts.
    step("own", [&] { return QString::number(counter->perform("value").longLongValue()); });
    return 0;
}

// Waits for a line on the standard input (the test frees the server meanwhile), then calls.
int afterClose(const Ref<FBConnection> &connection)
{
    // The root is fetched while the server is still there, so that only the calls further down
    // meet its absence.
    Ref<FBProxy> root = rootOf(connection, messagingTestServiceProtocol());
    if (!root) {
        say(QStringLiteral("no root"));
        return 1;
    }
    // Tells the test that the root is in hand. The read that follows blocks until the test writes
    // a line or closes the input; what it brings is not looked at.
    say(QStringLiteral("ready"));
    (void)FileHandle::fileHandleWithStandardInput()->availableData();
    step("call", [&] {
        return QString::number(
            root->perform("add:to:", {Argument::fromInt(1), Argument::fromInt(1)}).longLongValue());
    });
    // A second call, because the first may be the one that discovers the closed connection, while
    // this one starts from a connection where that has already happened.
    step("again", [&] { return QString::number(root->perform("liveCounters").longLongValue()); });
    return 0;
}

int call(int port, const QString &scenario)
{
    // Connects by host name, while twoClients uses the numeric address, so both ways of naming the
    // host are used.
    Ref<FBConnection> connection =
        FBConnection::connectionWithPortHost(port, QStringLiteral("localhost"));
    if (!connection) {
        say(QStringLiteral("no connection: ") + FBErrorManager::errorMessage());
        return 1;
    }
    if (scenario == u"basic")
        return basic(connection);
    if (scenario == u"two-clients")
        return twoClients(connection, port);
    if (scenario == u"after-close")
        return afterClose(connection);
    say(QStringLiteral("unknown scenario"));
    return 1;
}

int intrude(int port)
{
    // Without root rights the change is skipped and the request goes out as the current user. If
    // root cannot change, the function stops, because a request sent as root would not show how
    // another user is treated.
    if (::geteuid() == 0 && ::setuid(65534) != 0) {
        say(QStringLiteral("cannot change user"));
        return 1;
    }
    // Uses a plain socket instead of FBConnection, so that the raw reaction of the server can be
    // seen.
    auto socket = Socket::connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket) {
        say(QStringLiteral("no connection"));
        return 1;
    }
    try {
        FBMessage::sendMessage(
            **socket, FBMessage::messageWithCommandParameter(FBRootRequestCommand, nullptr));
        // Waits for the first bytes or the end of the stream. Length 0 is the end; anything else
        // counts as an answer, and its content is not read.
        Ref<Data> reply = (*socket)->availableData();
        say(reply->length() == 0 ? QStringLiteral("closed") : QStringLiteral("answered"));
    } catch (const Exception &) {
        // Writing to or reading from a connection the server has dropped can raise instead of
        // giving empty data, so an exception counts as closed too.
        say(QStringLiteral("closed"));
    }
    // Both outcomes end with 0. The printed word is the result, and only a failed set-up gives 1.
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Log::setQuiet(true);
    const QStringList args = app.arguments();
    // Without a uid, -1 is passed on, which serve takes as no change of user. 0 could not stand
    // for that, as it is the uid of root.
    if (args.size() >= 2 && args[1] == u"serve")
        return serve(args.size() >= 3 ? args[2].toInt() : -1);
    if (args.size() >= 4 && args[1] == u"call")
        return call(args[2].toInt(), args[3]);
    if (args.size() >= 3 && args[1] == u"intrude")
        return intrude(args[2].toInt());
    std::fputs("usage: keelstone_messaging_peer serve | call <port> <scenario> | intrude <port>\n",
               stderr);
    // Differs from the 0 to 3 that the modes return, so a wrong command line cannot be mistaken
    // for the result of a run.
    return 64;
}
