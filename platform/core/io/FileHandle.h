#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QSocketNotifier;

namespace core {

// Notifications of background operations and their user-information keys.
inline const QString FileHandleConnectionAcceptedNotification =
    QStringLiteral("NSFileHandleConnectionAcceptedNotification");
inline const QString FileHandleReadCompletionNotification =
    QStringLiteral("NSFileHandleReadCompletionNotification");
inline const QString FileHandleNotificationFileHandleItem =
    QStringLiteral("NSFileHandleNotificationFileHandleItem");
inline const QString FileHandleNotificationDataItem =
    QStringLiteral("NSFileHandleNotificationDataItem");
inline const QString FileHandleError = QStringLiteral("NSFileHandleError");

// A handle over a file descriptor: a file, a pipe or a socket. Reads and writes block
// (also over a descriptor set non-blocking); failures raise FileHandleOperationException
// ("NSFileHandleOperationException") with the operation and the system's text, and the
// error number under FileHandleError in its userInfo. Writing to
// a peer that has gone raises instead of ending the process (no SIGPIPE).
//
// Background operations (one at a time) complete through the run loop in its default
// mode: they wait while the loop runs in another mode. Each posts its notification on
// the default center with the handle as object, once; the observer starts the next.
// The handle is kept alive while it posts. A handle owns its descriptor when made with
// closeOnDealloc (every handle this layer opens or accepts does): it closes it when
// freed. Handles are always owned through Ref.
class CORE_EXPORT FileHandle : public Object
{
    CORE_OBJECT(FileHandle)
public:
    explicit FileHandle(int fd, bool closeOnDealloc = false);
    ~FileHandle() override;

    static Ref<FileHandle> fileHandleWithFileDescriptor(int fd, bool closeOnDealloc = false);
    // Shared handles of the process's standard streams; never closed when freed.
    static Ref<FileHandle> fileHandleWithStandardInput();
    static Ref<FileHandle> fileHandleWithStandardOutput();
    static Ref<FileHandle> fileHandleWithStandardError();
    // Reads nothing, swallows what is written.
    static Ref<FileHandle> fileHandleWithNullDevice();
    // An existing file opened for reading, writing (not truncated) or both; nil when it
    // cannot be opened.
    static Ref<FileHandle> fileHandleForReadingAtPath(const QString &path);
    static Ref<FileHandle> fileHandleForWritingAtPath(const QString &path);
    static Ref<FileHandle> fileHandleForUpdatingAtPath(const QString &path);

    // The descriptor; -1 once closed.
    [[nodiscard]] int fileDescriptor() const { return _fd; }
    [[nodiscard]] bool isSocket() const;

    // Blocks until some data is there and answers it; empty data at the end of the
    // stream. A regular file is read to its end.
    [[nodiscard]] Ref<Data> availableData();
    [[nodiscard]] Ref<Data> readDataToEndOfFile();
    // Blocks until `length` bytes are read or the stream ends.
    [[nodiscard]] Ref<Data> readDataOfLength(qsizetype length);
    // Writes every byte before it returns.
    void writeData(const Ref<Data> &data);
    void writeData(const QByteArray &bytes);
    // Writes what the descriptor takes now, without waiting (it is made non-blocking first),
    // and answers how many bytes that was: 0 while a pipe is full. Raises as writeData does.
    qsizetype writeDataWithoutWaiting(QByteArrayView bytes);
    // Closes the descriptor and ends a background operation; later reads and writes raise.
    void closeFile();

    // Accepts one connection on a listening socket, then posts
    // FileHandleConnectionAcceptedNotification with the new handle under
    // FileHandleNotificationFileHandleItem (or the error number under FileHandleError).
    void acceptConnectionInBackgroundAndNotify();
    // Reads what is there, then posts FileHandleReadCompletionNotification with the data
    // under FileHandleNotificationDataItem (empty at the end of the stream; empty with
    // the error number under FileHandleError after a failure).
    void readInBackgroundAndNotify();

private:
    enum class Background
    {
        None,
        Read,
        Accept
    };
    void checkOpen(const char *operation) const;
    void startBackground(Background kind, const char *operation);
    void backgroundReady();
    void completeRead();
    void completeAccept();
    void stopBackground();
    void waitFor(short events, const char *operation) const;

    int _fd = -1;
    bool _closeOnDealloc = false;
    mutable int _isSocket = -1; // unknown until asked
    Background _background = Background::None;
    QSocketNotifier *_notifier = nullptr; // owned; deleted later, as it may be signalling
};

} // namespace core
