#include "Task.h"

#include "platform/core/runtime/Result.h"
#include "platform/core/runtime/Class.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/runtime/Exception.h"
#include "FileHandle.h"
#include "platform/core/runtime/Log.h"
#include "platform/core/events/NotificationCenter.h"
#include "Pipe.h"
#include "platform/core/events/RunLoop.h"
#include "platform/core/values/String.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <unordered_map>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace core {

CORE_DEFINE_CLASS(Task, Object, "Task")
{
    c.alias(QStringLiteral("NSTask"));
}

namespace {

constexpr int PollInterval = 100; // ms, only where the kernel has no process descriptors

void checkStream(const Id &stream)
{
    if (stream && !cast<Pipe>(stream) && !cast<FileHandle>(stream))
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("standard stream must be a Pipe or a FileHandle, not %1")
                             .arg(stream->className()));
}

// The descriptor the child gets for a stream: a pipe gives the end for that direction.
int childDescriptor(const Id &stream, bool input)
{
    if (auto pipe = cast<Pipe>(stream))
        return (input ? pipe->fileHandleForReading() : pipe->fileHandleForWriting())
            ->fileDescriptor();
    if (auto handle = cast<FileHandle>(stream))
        return handle->fileDescriptor();
    return -1;
}

// A QObject that calls back when the process with this descriptor (or pid) may have
// ended: a notifier on the process descriptor, else a poll timer.
QObject *watchProcess(int pidfd, std::function<void()> check)
{
    if (pidfd >= 0) {
        auto *n = new QSocketNotifier(qintptr(pidfd), QSocketNotifier::Read);
        QObject::connect(n, &QSocketNotifier::activated, std::move(check));
        return n;
    }
    auto *t = new QTimer();
    QObject::connect(t, &QTimer::timeout, std::move(check));
    t->start(PollInterval);
    return t;
}

void dropWatcher(QObject *watcher)
{
    if (!watcher)
        return;
    if (auto *n = qobject_cast<QSocketNotifier *>(watcher))
        n->setEnabled(false);
    else if (auto *t = qobject_cast<QTimer *>(watcher))
        t->stop();
    QObject::disconnect(watcher, nullptr, nullptr, nullptr);
    // Later: it may be delivering the call that brought us here (not so after exit).
    if (QCoreApplication::instance())
        watcher->deleteLater();
    else
        delete watcher;
}

// Watchers of processes whose task was freed while they ran, by pid; they stay
// reachable until the process has been reaped.
std::unordered_map<pid_t, QObject *> &orphans()
{
    // Never destroyed: at exit, watchers of processes still running stay reachable.
    static auto *watchers = new std::unordered_map<pid_t, QObject *>();
    return *watchers;
}

// A task freed while its process runs leaves the process running; this reaps it
// when it ends, so that no zombie stays behind.
void adoptOrphan(pid_t pid, int pidfd)
{
    orphans()[pid] = watchProcess(pidfd, [pid, pidfd] {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR))
            return;
        auto it = orphans().find(pid);
        if (it != orphans().end()) {
            dropWatcher(it->second);
            orphans().erase(it);
        }
        if (pidfd >= 0)
            ::close(pidfd);
    });
}

// Called through syscall(): the C library's header of these lacks C linkage for C++.
int openProcessDescriptor(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int signalProcessDescriptor(int pidfd, int signal)
{
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

[[noreturn]] void raiseTask(const QString &reason)
{
    Exception::raise(InvalidArgumentException, reason);
}

} // namespace

Task::Task() = default;

Task::~Task()
{
    if (_launched && !_exited) {
        dropWatcher(_watcher);
        _watcher = nullptr;
        adoptOrphan(_pid, _pidfd);
        _pidfd = -1;
    }
    stopWatching();
}

Ref<Task> Task::launchedTaskWithLaunchPathArguments(const QString &path,
                                                    const QStringList &arguments)
{
    auto task = make<Task>();
    task->setLaunchPath(path);
    task->setArguments(arguments);
    task->launch();
    return task;
}

void Task::setEnvironment(const Ref<Dictionary> &environment)
{
    _environment = environment ? cast<Dictionary>(environment->copy()) : Ref<Dictionary>();
}

Ref<Dictionary> Task::environment() const
{
    return _environment;
}

void Task::setStandardInput(const Id &pipeOrHandle)
{
    checkStream(pipeOrHandle);
    _standardInput = pipeOrHandle;
}

void Task::setStandardOutput(const Id &pipeOrHandle)
{
    checkStream(pipeOrHandle);
    _standardOutput = pipeOrHandle;
}

void Task::setStandardError(const Id &pipeOrHandle)
{
    checkStream(pipeOrHandle);
    _standardError = pipeOrHandle;
}

void Task::launch()
{
    if (_launched)
        raiseTask(QStringLiteral("task already launched"));
    if (_launchPath.isEmpty())
        raiseTask(QStringLiteral("launch path not set"));
    if (!_currentDirectoryPath.isEmpty() && !QFileInfo(_currentDirectoryPath).isDir())
        raiseTask(QStringLiteral("working directory doesn't exist: %1").arg(_currentDirectoryPath));

    std::vector<QByteArray> argStore;
    argStore.push_back(QFile::encodeName(_launchPath));
    for (const QString &a : _arguments)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    std::vector<char *> envp;
    char **envPointer = environ;
    if (_environment) {
        for (const auto &e : *_environment)
            envStore.push_back((textOf(e.key) + u'=' + textOf(e.value)).toLocal8Bit());
        for (QByteArray &e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        envPointer = envp.data();
    }

    // The child's streams are first copied above 2, so that no dup2 can overwrite a
    // descriptor that a later one still needs.
    std::vector<int> temporaries;
    struct Cleanup
    {
        std::vector<int> &fds;
        posix_spawn_file_actions_t *actions = nullptr;
        posix_spawnattr_t *attr = nullptr;
        ~Cleanup()
        {
            for (int fd : fds)
                ::close(fd);
            if (actions)
                posix_spawn_file_actions_destroy(actions);
            if (attr)
                posix_spawnattr_destroy(attr);
        }
    } cleanup{temporaries};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    cleanup.actions = &actions;
    const Id *streams[3] = {&_standardInput, &_standardOutput, &_standardError};
    for (int target = 0; target < 3; ++target) {
        if (!*streams[target])
            continue;
        int fd = childDescriptor(*streams[target], target == 0);
        if (fd < 0)
            raiseTask(QStringLiteral("standard stream %1 is closed").arg(target));
        int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (copy < 0)
            raiseTask(QStringLiteral("cannot pass standard stream %1: %2")
                          .arg(target)
                          .arg(systemErrorText(errno)));
        temporaries.push_back(copy);
        posix_spawn_file_actions_adddup2(&actions, copy, target);
    }
    QByteArray directory = QFile::encodeName(_currentDirectoryPath);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    cleanup.attr = &attr;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int r =
        ::posix_spawn(&pid, argStore.front().constData(), &actions, &attr, argv.data(), envPointer);
    if (r != 0) {
        if (r == ENOENT || r == EACCES || r == ENOEXEC || r == ENOTDIR)
            raiseTask(QStringLiteral("launch path not accessible: %1").arg(_launchPath));
        raiseTask(QStringLiteral("cannot launch %1: %2").arg(_launchPath, systemErrorText(r)));
    }
    _pid = pid;
    _launched = true;

    // The child has its ends now; keeping ours open would hide the end of the stream.
    if (auto pipe = cast<Pipe>(_standardInput))
        pipe->fileHandleForReading()->closeFile();
    for (const Id *s : {&_standardOutput, &_standardError})
        if (auto pipe = cast<Pipe>(*s))
            pipe->fileHandleForWriting()->closeFile();

    _pidfd = openProcessDescriptor(pid);
    if (_pidfd < 0)
        Log::warning(QStringLiteral("no process descriptor (%1); polling for the end of %2")
                         .arg(systemErrorText(errno), _launchPath));
    _watcher = watchProcess(_pidfd, [this] { reap(false); });
}

bool Task::reap(bool block)
{
    if (!_launched || _exited)
        return _exited;
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(_pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    _exited = true;
    if (r < 0) {
        // Reaped elsewhere (a handler of this process that waits for every child).
        Log::warning(QStringLiteral("the status of %1 is lost: %2")
                         .arg(_launchPath, systemErrorText(errno)));
        _status = -1;
    } else if (WIFSIGNALED(status)) {
        _reason = TerminationReason::UncaughtSignal;
        _status = WTERMSIG(status);
    } else {
        _status = WEXITSTATUS(status);
    }
    stopWatching();
    RunLoop::currentRunLoop()->performAfterDelay(
        Id(this), 0.0,
        [this] {
            NotificationCenter::defaultCenter()->postNotificationNameObject(
                TaskDidTerminateNotification, Id(this));
        },
        {DefaultRunLoopMode}, Selector("_postTerminationNotification"));
    return true;
}

void Task::stopWatching()
{
    dropWatcher(_watcher);
    _watcher = nullptr;
    if (_pidfd >= 0) {
        ::close(_pidfd);
        _pidfd = -1;
    }
}

void Task::waitUntilExit()
{
    reap(true);
}

bool Task::isRunning()
{
    return _launched && !reap(false);
}

void Task::terminate()
{
    if (!_launched)
        raiseTask(QStringLiteral("task not launched"));
    if (_exited)
        return;
    if (_pidfd >= 0)
        signalProcessDescriptor(_pidfd, SIGTERM);
    else
        ::kill(_pid, SIGTERM); // not reaped yet, so the pid is still this child's
}

void Task::checkExited(const char *operation)
{
    if (!_launched)
        raiseTask(QStringLiteral("%1: task not launched").arg(QString::fromLatin1(operation)));
    if (!reap(false))
        raiseTask(QStringLiteral("%1: task still running").arg(QString::fromLatin1(operation)));
}

int Task::terminationStatus()
{
    checkExited("terminationStatus");
    return _status;
}

Task::TerminationReason Task::terminationReason()
{
    checkExited("terminationReason");
    return _reason;
}

} // namespace core
