/*
 * Starts a launcher program and learns through a pipe whether it serves. The child inherits the
 * writing end and this process drops its own copy, so the reader sees either a ready line, the end
 * of the pipe or the deadline. Those three outcomes decide whether start returns an object,
 * reports how the child ended or stops it.
 */
#include "LauncherProcess.h"

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/runtime/Exception.h>

#include <QDeadlineTimer>
#include <QFileInfo>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace dbclient {

namespace {

// What the pipe gave; with neither a full line nor `ended`, the time ran out.
struct Said
{
    QByteArray line;
    bool ended = false; // the launcher closed its end
};

// The first line on the ready pipe, or what came before it ended or the time ran out.
Said readyLine(int fd, QDeadlineTimer deadline)
{
    Said said;
    while (!said.line.contains('\n') && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll only leads back to the loop condition, where the
        // deadline decides.
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            said.ended = true;
            break;
        }
        said.line.append(buf, n);
    }
    return said;
}

// Signals the child if it still runs, then reaps it. The wait has no time limit, so a child that
// ignores the signal blocks the caller.
void stopTask(core::Task &task, int signal)
{
    // Not reaped while it runs, so the number is still this child's.
    if (task.isRunning())
        ::kill(task.processIdentifier(), signal);
    task.waitUntilExit();
}

QString endOf(core::Task &task)
{
    return task.terminationReason() == core::Task::TerminationReason::UncaughtSignal
               ? QStringLiteral("signal %1").arg(task.terminationStatus())
               : QStringLiteral("exit status %1").arg(task.terminationStatus());
}

} // namespace

LauncherProcess::LauncherProcess(core::Ref<core::Task> task, int tcpPort)
    : _task(std::move(task)), _tcpPort(tcpPort)
{
}

core::Result<LauncherProcess>
LauncherProcess::start(const QString &program, const QStringList &arguments, const Options &options)
{
    auto ready = core::Pipe::pipe();
    if (!ready)
        return core::systemError(QStringLiteral("No pipe for the launcher"), errno);
    auto task = core::make<core::Task>();
    task->setLaunchPath(program);
    // The number is the one the child will see, which is why it goes into the arguments.
    const int readyFd = task->addInheritedFileHandle(ready->fileHandleForWriting());
    task->setArguments(QStringList(arguments)
                       << QStringLiteral("--ready-fd") << QString::number(readyFd));
    if (options.environment)
        task->setEnvironment(options.environment);
    if (options.account)
        task->setUserAndGroup(options.account->first, options.account->second);
    if (options.detached) {
        task->setStartsNewSession(true);
        const auto nothing = core::FileHandle::fileHandleWithNullDevice();
        task->setStandardInput(nothing);
        task->setStandardOutput(nothing);
        task->setStandardError(nothing);
    } else {
        // A child that is not detached must not outlive this process.
        task->setParentDeathSignal(SIGTERM);
    }
    try {
        task->launch();
    } catch (const core::Exception &e) {
        return core::fail(e.reason());
    }
    // The launcher holds the only writing end now: the pipe ends when the launcher closes it.
    ready->fileHandleForWriting()->closeFile();
    const Said said =
        readyLine(ready->fileHandleForReading()->fileDescriptor(), QDeadlineTimer(options.waitMs));
    // "ready 20021" gives port 20021; text that is no number gives 0.
    if (said.line.startsWith("ready "))
        return LauncherProcess(std::move(task), said.line.mid(6).trimmed().toInt());
    const QString name = QFileInfo(program).fileName();
    // A detached launcher is neither signalled nor waited for here, even when only the time ran
    // out.
    if (options.detached)
        return core::fail(QStringLiteral("%1 did not start").arg(name));
    // The pipe is still open, so the child is probably alive but late: it is ended and reaped
    // before the failure is returned.
    if (!said.ended) {
        stopTask(*task, SIGTERM);
        return core::fail(
            QStringLiteral("%1 did not serve within %2 ms").arg(name).arg(options.waitMs));
    }
    // The child closed the pipe without the ready line; its exit is awaited so that the text can
    // say how it ended.
    task->waitUntilExit();
    return core::fail(QStringLiteral("%1 gave up (%2)").arg(name, endOf(*task)));
}

pid_t LauncherProcess::pid() const
{
    return _task->processIdentifier();
}

void LauncherProcess::stop(int signal)
{
    stopTask(*_task, signal);
}

} // namespace dbclient
