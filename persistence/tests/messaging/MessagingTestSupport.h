/*
 * Lets a test act as a client, or drive a second process, while the current run loop goes on
 * delivering events. RawClient, PeerProcess and DisconnectRecorder register callbacks that capture
 * this, store what arrives in their public fields, and unregister when destroyed, which is why
 * they cannot be copied. The wait methods run the loop through waitUntil until those fields meet a
 * condition. A background read delivers one chunk, and its callback asks for the next until the
 * stream ends.
 */
#pragma once

// Raw clients, peer processes and waiting on events for the messaging tests.

#include <tests/support/Printers.h>
#include "peer/MessagingTestService.h"

#include <persistence/messaging/FBFrameReader.h>
#include <persistence/messaging/FBMessage.h>

#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/Socket.h>
#include <platform/core/io/Task.h>

#include <QDeadlineTimer>

#include <functional>
#include <stdexcept>
#include <vector>

// The limit for a single wait, 20 seconds. A wait ends as soon as its condition holds, so only a
// failing one takes this long.
inline constexpr int WaitMilliseconds = 20000;

// Runs the current run loop while waiting, so callbacks can change what done looks at. Answers
// whether done came true within the limit.
inline bool waitUntil(const std::function<bool()> &done)
{
    return core::RunLoop::currentRunLoop()->runUntil(done, QDeadlineTimer(WaitMilliseconds));
}

// A client that speaks frames over a plain socket and collects the replies through the
// run loop, so that a server in the same process can answer it.
class RawClient
{
public:
    // Throws when the connection cannot be made. No observer is registered at that point, so there
    // is nothing to undo.
    explicit RawClient(int port)
    {
        auto socket = core::Socket::connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (!socket)
            throw std::runtime_error(socket.error().toStdString());
        handle = *socket;
        core::NotificationCenter::defaultCenter()->addObserver(
            this, core::FileHandleReadCompletionNotification, handle.get(),
            [this](const core::Ref<core::Notification> &n) {
                auto data = core::cast<core::Data>(
                    n->userInfo()->objectForKey(core::FileHandleNotificationDataItem));
                // Empty data means that the server has closed. No further read is asked for, so
                // this branch is the last to run.
                if (!data || data->length() == 0) {
                    closed = true;
                    return;
                }
                reader.append(data->bytes());
                QByteArray message;
                while (reader.next(&message) == keelstone::FBFrameReader::Status::Message)
                    replies.push_back(message);
                // Each request delivers only once. Without this one the client would never see
                // anything after the first chunk.
                handle->readInBackgroundAndNotify();
            });
        handle->readInBackgroundAndNotify();
    }
    // The callback holds a bare this and must not outlive the client.
    ~RawClient() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    // False when the server has already closed the connection.
    bool send(const QByteArray &bytes)
    {
        try {
            handle->writeData(bytes);
            return true;
        } catch (const core::Exception &) {
            return false;
        }
    }
    bool sendMessage(const QByteArray &message)
    {
        return send(keelstone::FBMessage::frameWithMessage(message));
    }
    // The wait also stops when the server closes, so the count is checked again: waiting for two
    // replies and getting one before the close gives false, without using up the whole limit.
    bool waitForReplies(size_t n)
    {
        waitUntil([&] { return replies.size() >= n || closed; });
        return replies.size() >= n;
    }
    bool waitForClose()
    {
        return waitUntil([&] { return closed; });
    }

    core::Ref<core::FileHandle> handle;
    keelstone::FBFrameReader reader;
    std::vector<QByteArray> replies;
    bool closed = false;
};

// The command and parameters of a reply, or the name of the exception it carries.
struct ReadReply
{
    int command = 0;
    core::Ref<core::Array> parameter;
    QString exception;
    QString reason;
};

// Keeps a failure as text instead of letting it out. When the message carries one,
// extractCommandParameter stores nothing, so command stays 0 and parameter stays null; check
// exception before using either.
inline ReadReply readReply(const QByteArray &message)
{
    ReadReply r;
    try {
        keelstone::FBMessage::extractCommandParameter(message, &r.command, &r.parameter);
    } catch (const core::Exception &e) {
        r.exception = e.name();
        r.reason = e.reason();
    }
    return r;
}

// The other process: keelstone_messaging_peer with arguments; its standard output is
// collected line by line through the run loop.
class PeerProcess
{
public:
    explicit PeerProcess(const QStringList &arguments)
    {
        task = core::make<core::Task>();
        // QUILLARY_BINARY_DIR has to be a string literal set by the build, because it is joined to
        // the rest of the path at compile time.
        task->setLaunchPath(QStringLiteral(QUILLARY_BINARY_DIR "/bin/keelstone_messaging_peer"));
        task->setArguments(arguments);
        output = core::Pipe::pipe();
        input = core::Pipe::pipe();
        task->setStandardOutput(output);
        task->setStandardInput(input);
        // Both observers are in place before the launch, so a process that ends at once is still
        // noticed.
        auto *center = core::NotificationCenter::defaultCenter();
        center->addObserver(this, core::TaskDidTerminateNotification, task.get(),
                            [this](const core::Ref<core::Notification> &) { exited = true; });
        center->addObserver(this, core::FileHandleReadCompletionNotification,
                            output->fileHandleForReading().get(),
                            [this](const core::Ref<core::Notification> &n) {
                                auto data = core::cast<core::Data>(n->userInfo()->objectForKey(
                                    core::FileHandleNotificationDataItem));
                                if (!data || data->length() == 0) {
                                    // A last line without a newline stays in pending and never
                                    // reaches lines.
                                    outputEnded = true;
                                    return;
                                }
                                pending.append(data->bytes());
                                qsizetype nl;
                                // Only complete lines are taken: "port 7000\ndis" adds "port 7000"
                                // and leaves "dis" for the next chunk. Decoding whole lines also
                                // keeps a multi-byte character from being split between two
                                // chunks.
                                while ((nl = pending.indexOf('\n')) >= 0) {
                                    lines.append(QString::fromUtf8(pending.left(nl)));
                                    pending.remove(0, nl + 1);
                                }
                                output->fileHandleForReading()->readInBackgroundAndNotify();
                            });
        task->launch();
        output->fileHandleForReading()->readInBackgroundAndNotify();
    }
    ~PeerProcess()
    {
        // The exited flag changes only when the run loop delivers the notification, so the task is
        // asked as well. A process still running is stopped and waited for, so that a test which
        // gives up early leaves none behind.
        if (!exited && task->isRunning()) {
            task->terminate();
            task->waitUntilExit();
        }
        core::NotificationCenter::defaultCenter()->removeObserver(this);
    }
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // The end of the output also stops the wait, hence the second look at the count.
    bool waitForLines(qsizetype n)
    {
        return waitUntil([&] { return lines.size() >= n || outputEnded; }) && lines.size() >= n;
    }
    // Until the process has ended and its output is read; answers its exit status (-1 when
    // it did not end in time).
    int waitForExit()
    {
        // The exit and the end of the output are separate events and may come in either order.
        // Waiting for both means that lines is complete when this returns.
        if (!waitUntil([&] { return exited && outputEnded; }))
            return -1;
        return task->terminationStatus();
    }
    void writeLine(const QByteArray &line)
    {
        input->fileHandleForWriting()->writeData(line + '\n');
    }

    core::Ref<core::Task> task;
    core::Ref<core::Pipe> output;
    core::Ref<core::Pipe> input;
    QStringList lines;
    QByteArray pending;
    bool exited = false;
    bool outputEnded = false;
};

// Records the posts of FBClientDidDisconnectNotification: the class of each object.
class DisconnectRecorder
{
public:
    DisconnectRecorder()
    {
        // The null object asks for the posts of every sender, not those of one connection.
        core::NotificationCenter::defaultCenter()->addObserver(
            this, keelstone::FBClientDidDisconnectNotification, nullptr,
            [this](const core::Ref<core::Notification> &n) {
                // Keeps the class name and no reference, so that recording does not lengthen the
                // life of the object.
                posted.append(n->object()->className());
            });
    }
    ~DisconnectRecorder() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    DisconnectRecorder(const DisconnectRecorder &) = delete;
    DisconnectRecorder &operator=(const DisconnectRecorder &) = delete;
    QStringList posted;
};
