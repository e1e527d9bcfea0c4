#pragma once

// The application's side of a job, played for tests, benchmarks and quillary-jobgate: a
// listening connection on the first port from 7000 upward that binds, a gate served on it
// under ProcessGateProtocol alone, and the tool started with the port as its only argument
// and a pipe as its standard input. The transcript reads as the job window's log does.
#include <platform/core/runtime/Ref.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class Dictionary;
class FileHandle;
} // namespace core

namespace jobgate {

// What the harness does wrong on purpose.
enum class Fault
{
    None,
    // Closes the connection right after answering userInfo: the application gone.
    CloseAfterUserInfo,
    // Answers userInfo with an exception.
    RaiseOnUserInfo
};

struct JobRun
{
    // The tool's program.
    QString tool;
    // Given after the port.
    QStringList extraArguments;
    // What userInfo answers; nil answers nil.
    core::Ref<core::Dictionary> job;
    // The application's string table; a key it lacks shows as itself.
    QHash<QString, QString> strings;
    // Written to the tool's standard input once it has connected; the pipe is then closed
    // (a TeX question ends at once) unless kept open, as the application keeps it.
    QByteArray typed;
    bool keepStandardInput = false;
    // After it the tool's process group is killed.
    int timeoutMilliseconds = 300000;
    Fault fault = Fault::None;
    // Called with the transcript so far after each print, while the tool waits for the answer.
    std::function<void(const QString &)> onPrint;
    // On top of this process's environment, which loses DISPLAY and WAYLAND_DISPLAY so that
    // no tool opens a viewer on a desktop (a test fakes a session by setting them here).
    QHash<QString, QString> environment;
    // The tool's standard output and error; nil inherits this process's.
    core::Ref<core::FileHandle> standardOutput;
    core::Ref<core::FileHandle> standardError;
};

struct JobOutcome
{
    // The exit status (128 + the signal for a killed tool); -1 when it could not start.
    int status = -1;
    bool timedOut = false;
    QString transcript;
    // The images the tool had rendered (TIFFRepresentationForImage:).
    int imageRenderings = 0;
};

[[nodiscard]] JobOutcome runJob(const JobRun &run);

// The application's strings as a string-table file ("key" = "value";) has them; empty when
// the file cannot be read.
[[nodiscard]] QHash<QString, QString> readStringTable(const QString &path);

} // namespace jobgate
