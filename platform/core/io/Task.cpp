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
#include <grp.h>
#include <spawn.h>
#include <sys/prctl.h>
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

// What the child does with its descriptors and session before it runs the program.
struct ChildPlan
{
    std::vector<int> temporaries;           // this process's copies, closed when the plan goes
    std::vector<std::pair<int, int>> moves; // (copy, the child's number)
    int firstFree = 3;                      // the first number no move targets
    bool closeOthers = false;
    QByteArray directory;
    bool newSession = false;
    int parentDeathSignal = 0;
    std::optional<std::pair<uid_t, gid_t>> account;

    ChildPlan() = default;
    ChildPlan(const ChildPlan &) = delete;
    ChildPlan &operator=(const ChildPlan &) = delete;
    ~ChildPlan()
    {
        for (int fd : temporaries)
            ::close(fd);
    }
};

// Answers 0 or the error number, as posix_spawn does.
int spawn(const ChildPlan &plan, const char *path, char *const argv[], char *const envp[],
          pid_t *pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto &[copy, target] : plan.moves)
        posix_spawn_file_actions_adddup2(&actions, copy, target);
    if (plan.closeOthers)
        posix_spawn_file_actions_addclosefrom_np(&actions, plan.firstFree);
    if (!plan.directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, plan.directory.constData());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (plan.newSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    const int r = ::posix_spawn(pid, path, &actions, &attr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return r;
}

[[noreturn]] void childFailed(int reportFd, int err)
{
    [[maybe_unused]] ssize_t n = ::write(reportFd, &err, sizeof err);
    ::_exit(127);
}

// The same steps in a forked child, which may also take another account and a
// parent-death signal. Between fork and exec the child calls only async-signal-safe
// functions; a failing step sends its error number on a pipe that exec closes.
int forkAndExec(const ChildPlan &plan, const char *path, char *const argv[], char *const envp[],
                pid_t *pid)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    sigset_t all, none, old;
    sigfillset(&all);
    sigemptyset(&none);
    // No handler of this process may run in the child before its signals are reset.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        const auto failed = [fd = report[1]](int err) { childFailed(fd, err); };
        struct sigaction defaults = {};
        defaults.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s)
            ::sigaction(s, &defaults, nullptr);
        if (plan.newSession && ::setsid() < 0)
            failed(errno);
        if (plan.account) {
            const gid_t group = plan.account->second;
            if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 ||
                ::setuid(plan.account->first) != 0)
                failed(errno);
        }
        // After the change of account, which clears it.
        if (plan.parentDeathSignal) {
            if (::prctl(PR_SET_PDEATHSIG, plan.parentDeathSignal) != 0)
                failed(errno);
            if (::getppid() != parent)
                ::_exit(1);
        }
        for (const auto &[copy, target] : plan.moves)
            if (::dup2(copy, target) < 0)
                failed(errno);
        if (plan.closeOthers)
            ::close_range(unsigned(plan.firstFree), ~0U, 0);
        if (!plan.directory.isEmpty() && ::chdir(plan.directory.constData()) != 0)
            failed(errno);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::execve(path, argv, envp);
        failed(errno);
    }
    const int forkError = child < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(report[1]);
    if (forkError) {
        ::close(report[0]);
        return forkError;
    }
    int err = 0;
    ssize_t n;
    do
        n = ::read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == ssize_t(sizeof err)) {
        // It never ran the program: reap it here, as the spawn call does.
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return err;
    }
    *pid = child;
    return 0;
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

int Task::addInheritedFileHandle(const Ref<FileHandle> &handle)
{
    if (_launched)
        raiseTask(QStringLiteral("task already launched"));
    if (!handle)
        raiseTask(QStringLiteral("inherited file handle is nil"));
    _inherited.push_back(handle);
    return 2 + int(_inherited.size());
}

void Task::setUserAndGroup(uid_t user, gid_t group)
{
    _account = std::make_pair(user, group);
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

    // What the child's descriptors become: each source is first copied above every
    // target, so that no dup2 can overwrite a descriptor that a later one still needs.
    ChildPlan plan;
    plan.firstFree = 3 + int(_inherited.size());
    auto place = [&](int fd, int target, const QString &what) {
        if (fd < 0)
            raiseTask(QStringLiteral("%1 is closed").arg(what));
        int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, plan.firstFree);
        if (copy < 0)
            raiseTask(QStringLiteral("cannot pass %1: %2").arg(what, systemErrorText(errno)));
        plan.temporaries.push_back(copy);
        plan.moves.emplace_back(copy, target);
    };
    const Id *streams[3] = {&_standardInput, &_standardOutput, &_standardError};
    for (int target = 0; target < 3; ++target)
        if (*streams[target])
            place(childDescriptor(*streams[target], target == 0), target,
                  QStringLiteral("standard stream %1").arg(target));
    for (size_t i = 0; i < _inherited.size(); ++i)
        place(_inherited[i]->fileDescriptor(), 3 + int(i),
              QStringLiteral("inherited descriptor %1").arg(3 + int(i)));
    plan.closeOthers = !_inherited.empty();
    plan.directory = QFile::encodeName(_currentDirectoryPath);
    plan.newSession = _startsNewSession;
    plan.parentDeathSignal = _parentDeathSignal;
    plan.account = _account;

    pid_t pid = 0;
    // The spawn call has no parent-death signal and no change of account: those children
    // are forked.
    const int r =
        _parentDeathSignal || _account
            ? forkAndExec(plan, argStore.front().constData(), argv.data(), envPointer, &pid)
            : spawn(plan, argStore.front().constData(), argv.data(), envPointer, &pid);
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
