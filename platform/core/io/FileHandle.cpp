/*
 * Blocking and run-loop driven input and output over a POSIX descriptor. The blocking calls check
 * that the descriptor is open, retry when a signal interrupts them and sit in poll when it is
 * non-blocking, so callers see either a result or an exception. Background work is a small state
 * machine: a start call sets `_background` and enables the notifier, the notifier leads to
 * `backgroundReady`, and a completion method resets the state before it posts. `stopBackground`
 * takes that machinery apart and has to run before the descriptor is closed or the handle goes.
 */
#include "FileHandle.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/values/Data.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/runtime/Exception.h"
#include "platform/core/runtime/Result.h"
#include "platform/core/events/NotificationCenter.h"
#include "platform/core/values/Number.h"
#include "platform/core/events/RunLoop.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

CORE_DEFINE_CLASS(FileHandle, Object, "FileHandle")
{
    c.alias(QStringLiteral("NSFileHandle"));
}

namespace {

// The most a single read asks for. Reading 100000 bytes therefore asks for 65536 first and, if
// those all arrive, for 34464 next.
constexpr qsizetype ChunkSize = 64 * 1024;

// The error number comes in by value, so building the message cannot disturb it. As this never
// returns, callers need no code after it.
[[noreturn]] void raiseOperation(const char *operation, int err)
{
    Exception::raise(FileHandleOperationException,
                     systemError(QString::fromLatin1(operation), err).message,
                     Dictionary::with({{FileHandleError, Number::withInt(err)}}));
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the process.
// The signal is blocked for the call and a SIGPIPE it caused is taken back before the
// mask is restored; the write then fails with EPIPE like any other error.
ssize_t writeWithoutSigpipe(int fd, const char *bytes, size_t length)
{
    sigset_t pipeSet, previous, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    // Looks before blocking whether a SIGPIPE was already waiting. Such a signal came from
    // elsewhere and must stay pending, so it is not consumed below.
    sigemptyset(&pending);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    ssize_t n = ::write(fd, bytes, length);
    int err = errno;
    // Only EPIPE means this write raised the signal. The zero timeout makes sigtimedwait take a
    // pending signal or return at once, and the loop repeats only when another signal interrupts
    // it.
    if (n < 0 && err == EPIPE && !wasPending) {
        const timespec zero{};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Restoring the mask and taking the signal may change errno, and callers decide on it whether
    // to retry, wait or raise.
    errno = err;
    return n;
}

// Opens without O_CREAT, so a missing file gives nil instead of a new one. O_CLOEXEC keeps the
// descriptor out of programs started with exec, and the handle owns what was opened.
Ref<FileHandle> openAt(const QString &path, int flags)
{
    QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return {};
    int fd;
    do
        fd = ::open(native.constData(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {};
    return make<FileHandle>(fd, true);
}

} // namespace

FileHandle::FileHandle(int fd, bool closeOnDealloc) : _fd(fd), _closeOnDealloc(closeOnDealloc) {}

// After `closeFile` the descriptor is -1, so it is not closed a second time here. A handle made
// without closeOnDealloc leaves its descriptor open.
FileHandle::~FileHandle()
{
    stopBackground();
    if (_closeOnDealloc && _fd >= 0)
        ::close(_fd);
}

Ref<FileHandle> FileHandle::fileHandleWithFileDescriptor(int fd, bool closeOnDealloc)
{
    return make<FileHandle>(fd, closeOnDealloc);
}

// The static reference is made at the first call and keeps this one handle alive, so all callers
// share its state, including a `closeFile` by one of them.
Ref<FileHandle> FileHandle::fileHandleWithStandardInput()
{
    static Ref<FileHandle> handle = make<FileHandle>(STDIN_FILENO, false);
    return handle;
}

Ref<FileHandle> FileHandle::fileHandleWithStandardOutput()
{
    static Ref<FileHandle> handle = make<FileHandle>(STDOUT_FILENO, false);
    return handle;
}

Ref<FileHandle> FileHandle::fileHandleWithStandardError()
{
    static Ref<FileHandle> handle = make<FileHandle>(STDERR_FILENO, false);
    return handle;
}

Ref<FileHandle> FileHandle::fileHandleWithNullDevice()
{
    return openAt(QStringLiteral("/dev/null"), O_RDWR);
}

Ref<FileHandle> FileHandle::fileHandleForReadingAtPath(const QString &path)
{
    return openAt(path, O_RDONLY);
}

Ref<FileHandle> FileHandle::fileHandleForWritingAtPath(const QString &path)
{
    return openAt(path, O_WRONLY);
}

Ref<FileHandle> FileHandle::fileHandleForUpdatingAtPath(const QString &path)
{
    return openAt(path, O_RDWR);
}

bool FileHandle::isSocket() const
{
    // Asked of the system once and then kept: -1 is unknown, 0 no, 1 yes. The field is mutable so
    // that this const method can fill it.
    if (_isSocket < 0) {
        struct stat st
        {
        };
        _isSocket = (_fd >= 0 && ::fstat(_fd, &st) == 0 && S_ISSOCK(st.st_mode)) ? 1 : 0;
    }
    return _isSocket == 1;
}

void FileHandle::checkOpen(const char *operation) const
{
    if (_fd < 0)
        raiseOperation(operation, EBADF);
}

// Waits without a time limit and ignores which event ended the wait. A hang-up or error also wakes
// poll, and the caller's repeated read or write then finds out what happened.
void FileHandle::waitFor(short events, const char *operation) const
{
    pollfd p{_fd, events, 0};
    while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR)
            raiseOperation(operation, errno);
    }
}

Ref<Data> FileHandle::availableData()
{
    checkOpen("availableData");
    struct stat st
    {
    };
    // For a regular file the whole rest from the current offset is available at once. Everything
    // else gets a single read below, which answers with whatever has arrived.
    if (::fstat(_fd, &st) == 0 && S_ISREG(st.st_mode))
        return readDataToEndOfFile();
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    for (;;) {
        ssize_t n = ::read(_fd, buffer.data(), size_t(buffer.size()));
        // Zero bytes is the end of the stream and becomes empty data, not nil.
        if (n >= 0) {
            buffer.truncate(n);
            return make<Data>(std::move(buffer));
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(POLLIN, "availableData");
            continue;
        }
        raiseOperation("availableData", errno);
    }
}

Ref<Data> FileHandle::readDataToEndOfFile()
{
    return readDataOfLength(-1);
}

// A negative length means up to the end of the stream, and 0 gives empty data without reading.
// Fewer bytes than asked come back only when the stream ends first.
Ref<Data> FileHandle::readDataOfLength(qsizetype length)
{
    const char *operation = length < 0 ? "readDataToEndOfFile" : "readDataOfLength";
    checkOpen(operation);
    QByteArray result;
    while (length < 0 || result.size() < length) {
        qsizetype want = length < 0 ? ChunkSize : std::min(ChunkSize, length - result.size());
        qsizetype at = result.size();
        // Grows the result by the wanted amount, reads straight into the new tail and then cuts it
        // to what arrived. With 10 bytes held and 5 read, the size ends at 15, so the buffer holds
        // no unread filler at the next turn.
        result.resize(at + want);
        ssize_t n = ::read(_fd, result.data() + at, size_t(want));
        if (n < 0) {
            result.truncate(at);
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitFor(POLLIN, operation);
                continue;
            }
            raiseOperation(operation, errno);
        }
        result.truncate(at + n);
        if (n == 0)
            break;
    }
    return make<Data>(std::move(result));
}

void FileHandle::writeData(const Ref<Data> &data)
{
    writeData(data ? data->bytes() : QByteArray());
}

void FileHandle::writeData(const QByteArray &bytes)
{
    checkOpen("writeData");
    const char *p = bytes.constData();
    size_t left = size_t(bytes.size());
    // A socket can suppress SIGPIPE per call with MSG_NOSIGNAL. Other descriptors have no such
    // flag and take the costlier route through the signal mask.
    const bool socket = isSocket();
    while (left > 0) {
        ssize_t n = socket ? ::send(_fd, p, left, MSG_NOSIGNAL) : writeWithoutSigpipe(_fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitFor(POLLOUT, "writeData");
                continue;
            }
            raiseOperation("writeData", errno);
        }
        // The system may take only part of the bytes, so the loop goes on with the rest. If a
        // later turn raises, the earlier parts have already been written.
        p += n;
        left -= size_t(n);
    }
}

qsizetype FileHandle::writeDataWithoutWaiting(QByteArrayView bytes)
{
    checkOpen("writeDataWithoutWaiting");
    // The O_NONBLOCK flag stays set afterwards, and duplicates of the descriptor share it. The
    // blocking methods cope by waiting in `waitFor` on EAGAIN.
    const int flags = ::fcntl(_fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(_fd, F_SETFL, flags | O_NONBLOCK);
    const bool socket = isSocket();
    for (;;) {
        const ssize_t n =
            bytes.isEmpty()
                ? 0
                : (socket ? ::send(_fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL)
                          : writeWithoutSigpipe(_fd, bytes.data(), size_t(bytes.size())));
        // May be less than offered: if 60 of 100 bytes are taken, the answer is 60 and the caller
        // must offer the other 40 again.
        if (n >= 0)
            return qsizetype(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        raiseOperation("writeDataWithoutWaiting", errno);
    }
}

// Closes the descriptor even when the handle was made without closeOnDealloc. A second call does
// nothing.
void FileHandle::closeFile()
{
    if (_fd < 0)
        return;
    // The notifier must stop watching first, as the system can give the same descriptor number to
    // the next file opened.
    stopBackground();
    ::close(_fd);
    _fd = -1;
}

void FileHandle::acceptConnectionInBackgroundAndNotify()
{
    startBackground(Background::Accept, "acceptConnectionInBackgroundAndNotify");
}

void FileHandle::readInBackgroundAndNotify()
{
    startBackground(Background::Read, "readInBackgroundAndNotify");
}

void FileHandle::startBackground(Background kind, const char *operation)
{
    checkOpen(operation);
    // The notifier and the state serve one operation at a time, so a second start raises and
    // leaves the running one untouched.
    if (_background != Background::None)
        Exception::raise(FileHandleOperationException,
                         QStringLiteral("%1: a background operation is already in progress")
                             .arg(QString::fromLatin1(operation)));
    _background = kind;
    // One notifier serves both kinds, since a listening socket becomes readable when a connection
    // waits. It is kept between operations and merely switched on again.
    if (!_notifier) {
        _notifier = new QSocketNotifier(qintptr(_fd), QSocketNotifier::Read);
        QObject::connect(_notifier, &QSocketNotifier::activated, [this] { backgroundReady(); });
    }
    _notifier->setEnabled(true);
}

void FileHandle::backgroundReady()
{
    RunLoop *loop = RunLoop::currentRunLoop();
    // Readiness lasts until the data or connection is taken, so a notifier left on would fire
    // again and again while the operation is put off.
    _notifier->setEnabled(false);
    if (loop->currentMode() != DefaultRunLoopMode) {
        // Completions belong to the default mode: look again once the loop is back there.
        loop->performAfterDelay(
            Id(this), 0.0,
            [this] {
                // The operation may have ended between scheduling and now, so both the state and
                // the notifier are checked again.
                if (_background != Background::None && _notifier)
                    _notifier->setEnabled(true);
            },
            {DefaultRunLoopMode}, Selector("_resumeBackgroundOperation"));
        return;
    }
    Ref<FileHandle> self(this); // an observer may let go of the handle while it is told
    loop->callProtected([this] {
        switch (_background) {
        case Background::Read:
            completeRead();
            break;
        case Background::Accept:
            completeAccept();
            break;
        case Background::None:
            break;
        }
    });
}

void FileHandle::completeRead()
{
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    ssize_t n;
    do
        n = ::read(_fd, buffer.data(), size_t(buffer.size()));
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        _notifier->setEnabled(true); // nothing there after all: keep waiting
        return;
    }
    // Reset before posting, so an observer can start the next operation from inside the
    // notification; otherwise `startBackground` would raise.
    _background = Background::None;
    auto info = make<MutableDictionary>();
    if (n < 0) {
        info->setObjectForKey(Number::withInt(errno), FileHandleError);
        // A failure is delivered as empty data plus the error number, so the truncation below
        // needs a length of 0 rather than -1.
        n = 0;
    }
    buffer.truncate(n);
    info->setObjectForKey(make<Data>(std::move(buffer)), FileHandleNotificationDataItem);
    NotificationCenter::defaultCenter()->postNotificationNameObjectUserInfo(
        FileHandleReadCompletionNotification, Id(this), info);
}

void FileHandle::completeAccept()
{
    int fd;
    do
        fd = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)) {
        _notifier->setEnabled(true); // the connection went before it was taken: keep waiting
        return;
    }
    // As with reading, the state is cleared first so the observer may ask for the next connection
    // at once. The accepted descriptor belongs to the handle posted with it.
    _background = Background::None;
    auto info = make<MutableDictionary>();
    if (fd < 0)
        info->setObjectForKey(Number::withInt(errno), FileHandleError);
    else
        info->setObjectForKey(make<FileHandle>(fd, true), FileHandleNotificationFileHandleItem);
    NotificationCenter::defaultCenter()->postNotificationNameObjectUserInfo(
        FileHandleConnectionAcceptedNotification, Id(this), info);
}

void FileHandle::stopBackground()
{
    _background = Background::None;
    // Without a notifier there is no postponed resumption to cancel either, since only
    // `backgroundReady` schedules one.
    if (!_notifier)
        return;
    _notifier->setEnabled(false);
    QObject::disconnect(_notifier, nullptr, nullptr, nullptr);
    // Later: the notifier may be delivering the signal that brought us here. Without
    // an application object (a handle freed at exit) nothing delivers anything any more.
    if (QCoreApplication::instance())
        _notifier->deleteLater();
    else
        delete _notifier;
    _notifier = nullptr;
    // A postponed resumption holds a plain pointer to this handle, so it must not outlive the
    // stop.
    RunLoop::currentRunLoop()->cancelPerformsWithTargetSelectorArgument(
        this, Selector("_resumeBackgroundOperation"), nullptr);
}

} // namespace core
