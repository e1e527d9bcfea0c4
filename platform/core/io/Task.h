#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace core {

class FileHandle;

// Posted on the default center, with the task as object, through the run loop in its
// default mode after the task's process has ended.
inline const QString TaskDidTerminateNotification =
    QStringLiteral("NSTaskDidTerminateNotification");

// An external program run with an argument list, never through a shell and never looked
// up on PATH: the launch path is the program. Unset parts are inherited from this
// process (environment, working directory, standard streams). A standard stream is a
// Pipe (the child gets the pipe's end for that direction; this process's copy of that
// end is closed at launch, so reading the other end ends when the child does) or a
// FileHandle. Misuse (launching twice, asking for the status of a running task) and a
// program that cannot be started raise InvalidArgumentException.
// A task may hand the child further descriptors (numbered 3, 4 ... in the order given),
// and then hands it no other; start it in a session of its own; have it signalled when
// this process ends; or run it as another account.
class CORE_EXPORT Task : public Object
{
    CORE_OBJECT(Task)
public:
    enum class TerminationReason
    {
        Exit = 1,
        UncaughtSignal = 2
    };

    Task();
    ~Task() override;

    static Ref<Task> launchedTaskWithLaunchPathArguments(const QString &path,
                                                         const QStringList &arguments);

    void setLaunchPath(const QString &path) { _launchPath = path; }
    [[nodiscard]] const QString &launchPath() const { return _launchPath; }
    void setArguments(const QStringList &arguments) { _arguments = arguments; }
    [[nodiscard]] const QStringList &arguments() const { return _arguments; }
    // Texts to texts; nil inherits this process's environment.
    void setEnvironment(const Ref<Dictionary> &environment);
    [[nodiscard]] Ref<Dictionary> environment() const;
    void setCurrentDirectoryPath(const QString &path) { _currentDirectoryPath = path; }
    [[nodiscard]] const QString &currentDirectoryPath() const { return _currentDirectoryPath; }
    // A Pipe, a FileHandle, or nil to inherit.
    void setStandardInput(const Id &pipeOrHandle);
    void setStandardOutput(const Id &pipeOrHandle);
    void setStandardError(const Id &pipeOrHandle);
    [[nodiscard]] const Id &standardInput() const { return _standardInput; }
    [[nodiscard]] const Id &standardOutput() const { return _standardOutput; }
    [[nodiscard]] const Id &standardError() const { return _standardError; }
    // The child gets the handle's descriptor under the number answered (3 for the first);
    // this process keeps its own copy. With any such handle the child keeps no other
    // descriptor of this process besides its standard streams.
    int addInheritedFileHandle(const Ref<FileHandle> &handle);
    // The child leads a new session: no controlling terminal, out of this process group.
    void setStartsNewSession(bool startsNewSession) { _startsNewSession = startsNewSession; }
    // The signal the child gets when this process ends (0: none, the default). A child
    // whose parent has already ended by the time it starts exits at once.
    void setParentDeathSignal(int signal) { _parentDeathSignal = signal; }
    // The account the child runs as, with that group alone (this process needs the right
    // to change it).
    void setUserAndGroup(uid_t user, gid_t group);

    void launch();
    // Blocks until the process has ended (without running the loop); the notification
    // still comes through the run loop later.
    void waitUntilExit();
    [[nodiscard]] bool isRunning();
    // Sends SIGTERM while the process runs.
    void terminate();
    // The exit status, or the number of the signal that ended the process.
    [[nodiscard]] int terminationStatus();
    [[nodiscard]] TerminationReason terminationReason();
    // 0 before launch.
    [[nodiscard]] pid_t processIdentifier() const { return _pid; }

private:
    bool reap(bool block);
    void stopWatching();
    void checkExited(const char *operation);

    QString _launchPath;
    QStringList _arguments;
    Ref<Dictionary> _environment;
    QString _currentDirectoryPath;
    Id _standardInput;
    Id _standardOutput;
    Id _standardError;
    std::vector<Ref<FileHandle>> _inherited;
    bool _startsNewSession = false;
    int _parentDeathSignal = 0;
    std::optional<std::pair<uid_t, gid_t>> _account;
    pid_t _pid = 0;
    bool _launched = false;
    bool _exited = false;
    int _status = 0;
    TerminationReason _reason = TerminationReason::Exit;
    int _pidfd = -1;
    QObject *_watcher = nullptr; // owned: a notifier on the process descriptor, or a poll timer
};

} // namespace core
