/*
 * Checks file handles over pipes, files and loopback sockets, in blocking use and in background
 * operations that finish through notifications. A background read or accept is started on a
 * handle, the run loop waits on the descriptor, and the notification center then tells the
 * observers of that handle. Everything runs on one thread, so data must be written, or the other
 * end closed, before a blocking read, and notifications arrive only while the loop runs.
 */
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Number.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/Socket.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace core;

namespace {

// Digs the system error number out of the exception's user info, and gives 0 if there is no info
// or no number in it.
int errorNumberOf(const Exception &e)
{
    auto info = e.userInfo();
    auto n = info ? cast<Number>(info->objectForKey(FileHandleError)) : Ref<Number>();
    return n ? n->intValue() : 0;
}

// A missing object gives a marker text, so it cannot be mistaken for the empty data that means the
// end of the stream.
QByteArray bytesOf(const Ref<Data> &d)
{
    return d ? d->bytes() : QByteArray("<nil>");
}

struct PipeEnds
{
    Ref<FileHandle> reader, writer;
};

PipeEnds makePipe()
{
    int fds[2];
    // The flag keeps the descriptors out of programs started from this process. An inherited
    // writing end would hold the pipe open, and its reader would never see the end.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2");
    return {make<FileHandle>(fds[0], true), make<FileHandle>(fds[1], true)};
}

// Collects the notifications of one handle.
struct Collector
{
    explicit Collector(const QString &name, const Object *object)
    {
        // The center knows the observer by this object's address and the closure uses it too, so a
        // collector must stay where it was built until its destructor removes it.
        NotificationCenter::defaultCenter()->addObserver(this, name, object,
                                                         [this](const Ref<Notification> &n) {
                                                             // The notification is stored before the hook runs,
                                                             // so the hook may start further work and the count
                                                             // is already right.
                                                             received.push_back(n);
                                                             if (onReceive)
                                                                 onReceive(n);
                                                         });
    }
    ~Collector() { NotificationCenter::defaultCenter()->removeObserver(this); }
    bool waitFor(size_t n)
    {
        // Runs the loop until enough notifications are in, and gives up after five seconds so that
        // a lost one fails the test and does not hang it.
        return RunLoop::currentRunLoop()->runUntil([&] { return received.size() >= n; },
                                                   QDeadlineTimer(5000));
    }
    std::vector<Ref<Notification>> received;
    std::function<void(const Ref<Notification> &)> onReceive;
};

Ref<Data> dataItem(const Ref<Notification> &n)
{
    return cast<Data>(n->userInfo()->objectForKey(FileHandleNotificationDataItem));
}

// Port 0 lets the system choose a free port, which avoids clashes with other programs. The chosen
// number is read back from the socket for clients to connect to.
Ref<FileHandle> listening(quint16 *port)
{
    auto server = Socket::listenOnLoopback(0);
    if (!server)
        throw std::runtime_error(server.error().toStdString());
    *port = Socket::localAddress(*server)->port;
    return *server;
}

} // namespace

TEST(FileHandle, BlockingReadsOverAPipe)
{
    auto [reader, writer] = makePipe();
    writer->writeData(QByteArray("hello"));
    EXPECT_EQ(bytesOf(reader->availableData()), "hello");
    writer->writeData(QByteArray("abc"));
    writer->writeData(QByteArray("defg"));
    // The two writes put seven bytes in the pipe. The read takes five across the border between
    // them and leaves fg, which hij later completes to fghij.
    EXPECT_EQ(bytesOf(reader->readDataOfLength(5)), "abcde");
    writer->writeData(make<Data>(QByteArray("hij")));
    // Closing has to come before the next read: it asks for ten bytes, only five are there, and
    // with the writer open it would wait forever.
    writer->closeFile();
    EXPECT_EQ(bytesOf(reader->readDataOfLength(10)), "fghij"); // short at the end of the stream
    EXPECT_EQ(bytesOf(reader->availableData()), "");
    EXPECT_EQ(bytesOf(reader->readDataToEndOfFile()), "");
}

TEST(FileHandle, FilesAtPaths)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    EXPECT_FALSE(FileHandle::fileHandleForReadingAtPath(path));
    EXPECT_FALSE(FileHandle::fileHandleForWritingAtPath(path)); // does not create
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    auto w = FileHandle::fileHandleForWritingAtPath(path);
    ASSERT_TRUE(w);
    w->writeData(QByteArray("ab")); // overwrites in place, does not truncate
    // Dropping the last reference closes the file before it is opened again for reading.
    w = nullptr;
    auto r = FileHandle::fileHandleForReadingAtPath(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(bytesOf(r->availableData()), "ab23456789"); // a file is read to its end
    EXPECT_EQ(bytesOf(FileHandle::fileHandleWithNullDevice()->readDataToEndOfFile()), "");
    EXPECT_EQ(FileHandle::fileHandleWithStandardError()->fileDescriptor(), 2);
    EXPECT_EQ(FileHandle::fileHandleWithStandardInput(), FileHandle::fileHandleWithStandardInput());
}

TEST(FileHandle, FailuresRaiseTheOperationException)
{
    auto [reader, writer] = makePipe();
    reader = nullptr; // the reading end is gone: a write fails instead of ending the process
    try {
        writer->writeData(QByteArray("x"));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("NSFileHandleOperationException"));
        EXPECT_TRUE(e.reason().startsWith(QStringLiteral("writeData: ")))
            << e.reason().toStdString();
        // The error number tells a broken pipe apart from a closed handle, which gives EBADF
        // further down.
        EXPECT_EQ(errorNumberOf(e), EPIPE);
    }
    writer->closeFile();
    EXPECT_EQ(writer->fileDescriptor(), -1);
    // Reading, writing and background reading must all refuse a closed handle in the same way, so
    // they share one loop.
    for (auto op : std::vector<std::function<void()>>{
             [&] { (void)writer->availableData(); }, [&] { writer->writeData(QByteArray("x")); },
             [&] { writer->readInBackgroundAndNotify(); }}) {
        try {
            op();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), FileHandleOperationException);
            EXPECT_EQ(errorNumberOf(e), EBADF) << e.reason().toStdString();
        }
    }
}

// A full pipe takes nothing more and the call returns; what the reader took makes room again;
// a gone reader raises instead of ending the process.
TEST(FileHandle, WritingWithoutWaitingStopsAtAFullPipe)
{
    auto [reader, writer] = makePipe();
    // The chunk must be larger than the pipe can hold, so that the first write stops partway. A
    // Linux pipe holds 64 KiB by default, a quarter of this.
    const QByteArray chunk(256 * 1024, 'x');
    const qsizetype first = writer->writeDataWithoutWaiting(chunk);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, chunk.size());
    // Zero means that nothing fitted and is not an error, so a caller can try again with the same
    // data later.
    EXPECT_EQ(writer->writeDataWithoutWaiting(chunk), 0);
    EXPECT_EQ(writer->writeDataWithoutWaiting({}), 0);
    // Exactly as many bytes are read as were accepted, so the read cannot block, and it empties
    // the pipe for the next write.
    EXPECT_EQ(bytesOf(reader->readDataOfLength(first)), chunk.left(first));
    EXPECT_GT(writer->writeDataWithoutWaiting(QByteArray("y")), 0);
    reader = nullptr;
    EXPECT_TRUE(raised([&] {
                    (void)writer->writeDataWithoutWaiting(QByteArray("z"));
                }).startsWith(FileHandleOperationException + QStringLiteral(": ")));
}

TEST(FileHandle, WritingToASocketWhosePeerHasGoneRaises)
{
    quint16 port = 0;
    auto server = listening(&port);
    auto client = Socket::connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(client) << client.error().toStdString();
    server = nullptr; // the pending connection is reset
    bool raised = false;
    // The first writes may still succeed, because the system takes the data before the reset has
    // been noticed. The loop therefore tries again and stops at the first failure.
    for (int i = 0; i < 100 && !raised; ++i) {
        try {
            (*client)->writeData(QByteArray(1000, 'x'));
        } catch (const Exception &e) {
            raised = e.name() == FileHandleOperationException;
        }
    }
    EXPECT_TRUE(raised);
}

TEST(Socket, ListeningWithAndWithoutAddressReuse)
{
    quint16 port = 0;
    auto server = listening(&port);
    auto local = Socket::localAddress(server);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->address, QStringLiteral("127.0.0.1"));
    EXPECT_NE(port, 0);

    auto taken = Socket::listenOnLoopback(port);
    ASSERT_FALSE(taken);
    // The system's error number is kept beside the text, so callers can recognize a taken port
    // without reading the message.
    EXPECT_EQ(taken.errorCode(), EADDRINUSE);
    EXPECT_TRUE(taken.error().startsWith(QStringLiteral("bind 127.0.0.1:%1: ").arg(port)));
    // Address reuse does not take a port that a socket listens on either.
    EXPECT_FALSE(Socket::listenOnLoopback(port, true));

    // The steps one by one, as the messaging layer reports each failure itself.
    auto socket = Socket::createTcpSocket();
    ASSERT_TRUE(socket);
    EXPECT_FALSE(Socket::bindToLoopback(*socket, port));
}

TEST(Socket, ConnectingByNameAndAddress)
{
    quint16 port = 0;
    auto server = listening(&port);
    auto byName = Socket::connectToHost(QStringLiteral("localhost"), port);
    ASSERT_TRUE(byName) << byName.error().toStdString();
    auto peer = Socket::peerAddress(*byName);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(peer->port, port);

    // Names under .invalid are reserved and never resolve, so this fails on any network.
    EXPECT_FALSE(Socket::connectToHost(QStringLiteral("no-such-host.invalid"), port));
    EXPECT_FALSE(Socket::resolveHost(QString()));
    // Closing the listener leaves a port that was in use a moment ago and now has nobody
    // listening, which gives a refusal at once and not a timeout.
    server = nullptr;
    auto refused = Socket::connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.errorCode(), ECONNREFUSED);
    EXPECT_TRUE(refused.error().startsWith(QStringLiteral("connect 127.0.0.1:%1: ").arg(port)));
}

TEST(FileHandle, BackgroundAcceptAndReadThroughTheRunLoop)
{
    quint16 port = 0;
    auto server = listening(&port);
    Collector accepted(FileHandleConnectionAcceptedNotification, server.get());
    // The observer is registered before this call, so the notification cannot be missed.
    server->acceptConnectionInBackgroundAndNotify();
    auto client = Socket::connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(client);
    ASSERT_TRUE(accepted.waitFor(1));
    EXPECT_EQ(accepted.received[0]->object(), server);
    auto handle = cast<FileHandle>(
        accepted.received[0]->userInfo()->objectForKey(FileHandleNotificationFileHandleItem));
    ASSERT_TRUE(handle);
    // The client's own port is the peer's port as seen from the serving side, which proves that
    // the accepted handle belongs to this client.
    EXPECT_EQ(Socket::peerAddress(handle)->port, Socket::localAddress(*client)->port);

    Collector reads(FileHandleReadCompletionNotification, handle.get());
    // The observer starts the next read, as a port does after each chunk.
    reads.onReceive = [&](const Ref<Notification> &n) {
        // Empty data is the end of the stream. Reading on after it would complete with empty data
        // again and again.
        if (dataItem(n)->length() > 0)
            cast<FileHandle>(n->object())->readInBackgroundAndNotify();
    };
    handle->readInBackgroundAndNotify();
    EXPECT_TRUE(reads.received.empty()); // never during the call
    (*client)->writeData(QByteArray("ping"));
    ASSERT_TRUE(reads.waitFor(1));
    EXPECT_EQ(bytesOf(dataItem(reads.received[0])), "ping");
    (*client)->closeFile();
    // The second read was started by the observer, not by the test, and closing the client is what
    // completes it.
    ASSERT_TRUE(reads.waitFor(2));
    EXPECT_EQ(bytesOf(dataItem(reads.received[1])), ""); // the end of the stream
    // An orderly end carries no error entry, which is how an observer tells it from a failed read
    // that also has no data.
    EXPECT_FALSE(reads.received[1]->userInfo()->objectForKey(FileHandleError));

    // A blocking client reads the reply of the serving side.
    auto second = Socket::connectToHost(QStringLiteral("127.0.0.1"), port);
    server->acceptConnectionInBackgroundAndNotify();
    ASSERT_TRUE(accepted.waitFor(2));
    auto other = cast<FileHandle>(
        accepted.received[1]->userInfo()->objectForKey(FileHandleNotificationFileHandleItem));
    other->writeData(QByteArray("reply"));
    EXPECT_EQ(bytesOf((*second)->availableData()), "reply");
}

TEST(FileHandle, CompletionsWaitWhileTheLoopRunsInAnotherMode)
{
    auto [reader, writer] = makePipe();
    Collector reads(FileHandleReadCompletionNotification, reader.get());
    reader->readInBackgroundAndNotify();
    writer->writeData(QByteArray("data"));
    RunLoop *loop = RunLoop::currentRunLoop();
    // While a modal panel is up or events are being tracked, handlers of ordinary reads must not
    // run in between.
    for (const QString &mode : {ModalPanelRunLoopMode, EventTrackingRunLoopMode}) {
        // Each pass polls the descriptor and finds the data ready.
        for (int i = 0; i < 3; ++i)
            loop->runModeBeforeDate(mode, QDeadlineTimer(0));
        EXPECT_TRUE(reads.received.empty()) << mode.toStdString();
    }
    // The completion was only held back, so it arrives once the loop runs in a mode that allows
    // it.
    ASSERT_TRUE(reads.waitFor(1));
    EXPECT_EQ(bytesOf(dataItem(reads.received[0])), "data");
}

TEST(FileHandle, AnObserverMayLetGoOfTheHandleItIsToldAbout)
{
    auto [reader, writer] = makePipe();
    bool told = false;
    Ref<FileHandle> held = reader;
    // Leaves held as the test's only reference, so clearing it inside the observer lets go of the
    // handle in the middle of its own notification.
    reader = nullptr;
    NotificationCenter::defaultCenter()->addObserver(&told, FileHandleReadCompletionNotification,
                                                     held.get(), [&](const Ref<Notification> &) {
                                                         told = true;
                                                         held->closeFile();
                                                         held = nullptr;
                                                     });
    held->readInBackgroundAndNotify();
    // The end of the stream is enough to complete the pending read, so no data has to be written.
    writer->closeFile();
    EXPECT_TRUE(RunLoop::currentRunLoop()->runUntil([&] { return told; }, QDeadlineTimer(5000)));
    NotificationCenter::defaultCenter()->removeObserver(&told);
    EXPECT_FALSE(held);
    // The loop goes on after the handle and its notifier are gone.
    bool later = false;
    // Work queued afterwards must still run, which shows that nothing left in the loop refers to
    // the released handle.
    RunLoop::currentRunLoop()->performAfterDelay(nullptr, 0.0, [&] { later = true; });
    EXPECT_TRUE(RunLoop::currentRunLoop()->runUntil([&] { return later; }, QDeadlineTimer(5000)));
}

TEST(FileHandle, OnlyOneBackgroundOperationAtATime)
{
    auto [reader, writer] = makePipe();
    reader->readInBackgroundAndNotify();
    // The second request is refused at once and not queued, and the first one stays pending.
    EXPECT_EQ(raised([&] { reader->readInBackgroundAndNotify(); }),
              QStringLiteral("NSFileHandleOperationException: readInBackgroundAndNotify: a "
                             "background operation is already in progress"));
    reader->closeFile(); // ends the pending read without a notification
}
