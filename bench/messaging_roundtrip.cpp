// Small calls per second through a proxy between two processes, beside a plain socket
// echo of frames of the same size in the same run. The program starts a copy of itself as
// the serving process ("--serve"), which serves both from its run loop.

#include <persistence/messaging/FBConnection.h>
#include <persistence/messaging/FBFrameReader.h>
#include <persistence/messaging/FBInvocationCoding.h>
#include <persistence/messaging/FBMessage.h>
#include <persistence/messaging/FBProxy.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/runtime/Protocol.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/Socket.h>
#include <platform/core/values/String.h>
#include <platform/core/io/Task.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

using namespace core;
using namespace keelstone;

// Measures what a remote call costs over a bare exchange of bytes. The parent launches its own
// binary again, reads two port numbers from the child's output, and connects once to the proxy
// connection and once to the echo socket. peer() holds these connections for all the benchmarks,
// each of which sends one request and waits for its answer before the next. startPeer must succeed
// before they run, and stopPeer must follow, because the child runs until its standard input is
// closed.
CORE_DEFINE_PROTOCOL(BenchEchoProtocol)
{
    p.method("echo:", "@@");
}

// Hands back the object it was given, so a call's time is spent on messaging and not on work in
// the service.
class BenchEchoService : public Object
{
    CORE_OBJECT(BenchEchoService)
public:
    Id echo(const Id &object) { return object; }
};

// The name registered here must match the one in the protocol and the selector used by proxyCall.
CORE_DEFINE_CLASS(BenchEchoService, Object, "BenchEchoService")
{
    c.method("echo:", &BenchEchoService::echo);
}

namespace {

const QString Payload = QStringLiteral("0123456789abcdef0123456789abcdef"); // 32 characters

// ---------------------------------------------------------------------------------
// The serving process

// Echoes every complete frame of one client back, through the run loop like a port.
struct EchoClient
{
    // This reference keeps the handle alive, and with it the raw pointer that serves as the key in
    // the map of clients.
    Ref<FileHandle> handle;
    // Holds the bytes of an unfinished frame until a later read completes it.
    FBFrameReader reader;
};

int serve()
{
    Log::setQuiet(true);
    auto service = make<BenchEchoService>();
    Ref<FBConnection> connection;
    int port = 7000;
    // The increment also runs after the round that succeeds, so port ends one past the port in
    // use. If 7000 is taken and 7001 works, port is 7002, hence the "port - 1" printed below.
    // Success on 7999 leaves 8000, so failure is told by the connection and not by the number.
    for (; port < 8000 && !connection; ++port)
        connection = FBConnection::connectionWithPort(port);
    if (!connection)
        return 2;
    connection->setRootObject(service, Protocol::named(QStringLiteral("BenchEchoProtocol")));

    // Port 0 lets the system pick a free port, which is read back with localAddress when the ports
    // are printed.
    auto listening = Socket::listenOnLoopback(0);
    if (!listening)
        return 2;
    std::map<FileHandle *, std::unique_ptr<EchoClient>> echoes;
    auto *center = NotificationCenter::defaultCenter();
    // Only the address of token matters: it identifies the accept and read observers, so one
    // removeObserver call takes them all away.
    int token = 0;
    center->addObserver(
        &token, FileHandleConnectionAcceptedNotification, listening->get(),
        [&](const Ref<Notification> &n) {
            auto handle =
                cast<FileHandle>(n->userInfo()->objectForKey(FileHandleNotificationFileHandleItem));
            if (handle) {
                auto client = std::make_unique<EchoClient>();
                client->handle = handle;
                center->addObserver(
                    &token, FileHandleReadCompletionNotification, handle.get(),
                    [&echoes, raw = handle.get()](const Ref<Notification> &r) {
                        EchoClient &c = *echoes.at(raw);
                        auto data =
                            cast<Data>(r->userInfo()->objectForKey(FileHandleNotificationDataItem));
                        // Empty data means the client has closed. Returning without asking for
                        // another read ends the work for this client, whose entry stays in the map
                        // until serve returns.
                        if (!data || data->length() == 0)
                            return;
                        c.reader.append(data->bytes());
                        QByteArray message;
                        // One read may bring several frames or just part of one, so complete
                        // messages are sent back until the reader has no more.
                        while (c.reader.next(&message) == FBFrameReader::Status::Message)
                            FBMessage::sendMessage(*c.handle, message);
                        // A background read reports once, so it must be requested again or the
                        // client would get no further echo.
                        c.handle->readInBackgroundAndNotify();
                    });
                handle->readInBackgroundAndNotify();
                // The entry must be in the map before a read completion is handled, because the
                // handler's at() throws for an unknown key.
                echoes.emplace(handle.get(), std::move(client));
            }
            (*listening)->acceptConnectionInBackgroundAndNotify();
        });
    (*listening)->acceptConnectionInBackgroundAndNotify();

    // The benchmark closes our standard input when it is done.
    bool done = false;
    auto input = FileHandle::fileHandleWithStandardInput();
    // The handler doesn't look at the data, so input of any kind would end the process as well as
    // the close does.
    center->addObserver(&done, FileHandleReadCompletionNotification, input.get(),
                        [&](const Ref<Notification> &) { done = true; });
    input->readInBackgroundAndNotify();

    std::printf("%d %d\n", port - 1, int(Socket::localAddress(*listening)->port));
    // Output to a pipe is buffered, and the parent waits for this line before it connects. Without
    // the flush both processes would wait for each other.
    std::fflush(stdout);
    RunLoop::currentRunLoop()->runUntil([&] { return done; },
                                        QDeadlineTimer(QDeadlineTimer::Forever));
    // The handlers refer to local variables of this function, so they must be gone before it
    // returns.
    center->removeObserver(&token);
    center->removeObserver(&done);
    return 0;
}

// ---------------------------------------------------------------------------------
// The benchmarks

struct Peer
{
    Ref<Task> task;
    // Its write end stays open during the run and acts as the child's stop signal.
    Ref<Pipe> input;
    Ref<FBConnection> connection;
    Ref<FBProxy> root;
    Ref<FileHandle> echo;
    FBFrameReader echoReader;
    QByteArray echoFrame;
};

// Created on first use and shared by startPeer, the benchmarks and stopPeer.
Peer &peer()
{
    static Peer p;
    return p;
}

// On failure the parts already set up stay in peer(), where stopPeer can release them.
bool startPeer()
{
    Peer &p = peer();
    p.task = make<Task>();
    p.task->setLaunchPath(QCoreApplication::applicationFilePath());
    p.task->setArguments({QStringLiteral("--serve")});
    auto output = Pipe::pipe();
    p.input = Pipe::pipe();
    p.task->setStandardOutput(output);
    p.task->setStandardInput(p.input);
    p.task->launch();
    QByteArray line;
    // A read may return only part of the line, so chunks are joined until the newline arrives. An
    // empty chunk means the child ended its output first, for example because it found no port.
    while (!line.contains('\n')) {
        Ref<Data> chunk = output->fileHandleForReading()->availableData();
        if (chunk->length() == 0)
            return false;
        line += chunk->bytes();
    }
    const QList<QByteArray> ports = line.trimmed().split(' ');
    if (ports.size() != 2)
        return false;
    p.connection =
        FBConnection::connectionWithPortHost(ports[0].toInt(), QStringLiteral("127.0.0.1"));
    p.root = p.connection ? p.connection->rootProxy() : nullptr;
    auto echo = Socket::connectToHost(QStringLiteral("127.0.0.1"), quint16(ports[1].toInt()));
    if (!p.root || !echo)
        return false;
    p.root->setProtocolForProxy(Protocol::named(QStringLiteral("BenchEchoProtocol")));
    p.echo = *echo;
    // The echo frames are as long as the proxy's request frames.
    const Argument argument(Id(str(Payload)));
    // Built like a real "echo:" request, with proxy identifier, selector and encoded arguments,
    // but only its size is used. A request of 200 bytes would give 200 filler bytes plus the
    // framing.
    QByteArray request = FBMessage::messageWithCommandParameter(
        FBInvocationCommand,
        Array::with({FBMessage::encodeProxy(p.root->identifier()), str(QStringLiteral("echo:")),
                     make<Data>(FBInvocationCoding::encodedArguments(
                         "@@", std::span<const Argument>(&argument, 1)))}));
    p.echoFrame = FBMessage::frameWithMessage(QByteArray(request.size(), 'x'));
    return true;
}

// Closing the child's input has to come before the wait, or waitUntilExit would never return. The
// null checks let it run after a startPeer that stopped halfway.
void stopPeer()
{
    Peer &p = peer();
    p.root = nullptr;
    p.connection = nullptr;
    p.echo = nullptr;
    if (p.input)
        p.input->fileHandleForWriting()->closeFile();
    if (p.task)
        p.task->waitUntilExit();
}

// One small call through the proxy, and one echo of a frame of the same size.
bool proxyCall(const Ref<FBProxy> &root, const Argument &argument)
{
    // The answer is compared with the payload on each call, so this check is part of the measured
    // time.
    Argument result = root->perform(Selector("echo:"), std::span<const Argument>(&argument, 1));
    return textOf(result.object()) == Payload;
}

bool echoRoundTrip()
{
    Peer &p = peer();
    p.echo->writeData(p.echoFrame);
    QByteArray message;
    // The reader is asked before the socket, since a reply can arrive in pieces and earlier bytes
    // may already complete it. False means the other side closed.
    while (p.echoReader.next(&message) != FBFrameReader::Status::Message) {
        Ref<Data> chunk = p.echo->availableData();
        if (chunk->length() == 0)
            return false;
        p.echoReader.append(chunk->bytes());
    }
    return true;
}

void BM_ProxyCall(benchmark::State &state)
{
    Ref<FBProxy> root = peer().root;
    // The argument is made once, outside the timed loop.
    const Argument argument(Id(str(Payload)));
    for (auto _ : state)
        if (!proxyCall(root, argument))
            state.SkipWithError("wrong answer");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProxyCall)->MinTime(1.0);

void BM_SocketEcho(benchmark::State &state)
{
    state.counters["frame bytes"] = double(peer().echoFrame.size());
    for (auto _ : state)
        if (!echoRoundTrip())
            state.SkipWithError("echo closed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SocketEcho)->MinTime(1.0);

// Both in turns of 50, so that they meet the same load of the machine; the rates and
// their ratio are counters.
double &proxyAgainstEcho()
{
    // Carries the result from the benchmark to main. It stays 0 when the benchmark was filtered
    // out, and a repeated run overwrites it.
    static double ratio = 0;
    return ratio;
}

void BM_ProxyAgainstEcho(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Ref<FBProxy> root = peer().root;
    const Argument argument(Id(str(Payload)));
    double proxySeconds = 0, echoSeconds = 0;
    long long turns = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < 50; ++i)
            if (!proxyCall(root, argument))
                state.SkipWithError("wrong answer");
        auto t1 = Clock::now();
        for (int i = 0; i < 50; ++i)
            if (!echoRoundTrip())
                state.SkipWithError("echo closed");
        auto t2 = Clock::now();
        // The steady clock measures elapsed time, so waiting for the serving process counts on
        // both sides.
        proxySeconds += std::chrono::duration<double>(t1 - t0).count();
        echoSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++turns;
    }
    // If 50 proxy calls take 4 ms and 50 echoes 2 ms, the rates are 12500 and 25000 per second and
    // the ratio is 2 / 4 = 0.5. A higher ratio is better for the proxy, and 1 would mean equal
    // speed.
    const double calls = double(turns) * 50;
    if (proxySeconds > 0 && echoSeconds > 0) {
        state.counters["proxy/s"] = calls / proxySeconds;
        state.counters["echo/s"] = calls / echoSeconds;
        state.counters["ratio"] = echoSeconds / proxySeconds;
        proxyAgainstEcho() = echoSeconds / proxySeconds;
    }
}
BENCHMARK(BM_ProxyAgainstEcho)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The child branches off before the benchmark library reads the arguments, as "--serve" is not
    // one of its options.
    if (argc >= 2 && std::strcmp(argv[1], "--serve") == 0)
        return serve();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!startPeer()) {
        std::fprintf(stderr, "the serving process could not be reached\n");
        stopPeer();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopPeer();
    // Nothing is printed without a measured ratio, and a ratio below the wanted one doesn't change
    // the exit status.
    if (proxyAgainstEcho() > 0)
        std::printf(
            "proxy calls against socket echo, taken in turns: ratio %.2f (at least 0.33 wanted)\n",
            proxyAgainstEcho());
    return 0;
}
