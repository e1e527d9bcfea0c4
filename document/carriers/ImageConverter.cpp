/*
 * Runs an outside program that turns an EPS file into a PDF, blocking the calling thread until it
 * ends or the time limit passes. Each run has a scratch folder as its working and temporary
 * directory, while the PDF goes into the folder above and so outlives the run. Failures come back
 * as an empty path.
 */
#include "ImageConverter.h"

#include <document/settings/FBUserDefaults.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <thread>

namespace tessaline {

namespace {

// The inherited environment with the temporary folder of the run in place of the shared one:
// Ghostscript writes there even with -dSAFER.
core::Ref<core::Dictionary> environmentWithTemporaryFolder(const QString &folder)
{
    auto environment = core::make<core::MutableDictionary>();
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const QString &key : inherited.keys())
        environment->setObjectForKey(core::str(inherited.value(key)), key);
    // Set after the inherited values are copied, so these win. Programs differ in which of the
    // three names they read.
    for (const char *key : {"TMPDIR", "TEMP", "TMP"})
        environment->setObjectForKey(core::str(folder), QString::fromLatin1(key));
    return environment;
}

// Waits for the task, ending its whole process group (the script and its converter) past the
// limit; NO then.
bool waitWithinLimit(core::Task &task)
{
    QElapsedTimer clock;
    clock.start();
    while (task.isRunning()) {
        // The limit is read anew on each round, about every 5 ms, so a run can overshoot it
        // slightly.
        if (clock.elapsed() > ImageConverter::timeLimit()) {
            // Not reaped yet, so the group still carries the task's number.
            ::kill(-task.processIdentifier(), SIGKILL);
            // Collects the killed process, so that the program has ended before the caller removes
            // the scratch folder.
            task.waitUntilExit();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

int &ImageConverter::timeLimit()
{
    // One value for the whole process, handed out by reference so that callers can assign to it.
    static int milliseconds = 30000;
    return milliseconds;
}

QString ImageConverter::convertEPSToPDF(const QString &path)
{
    core::Log::info(core::format(QStringLiteral("convertEPSToPDF %@"), core::str(path)));
    if (!path.toUpper().endsWith(QLatin1String(".EPS")))
        return {};
    const QString temporary = core::InstallPaths::temporaryFolder();
    if (temporary.isEmpty()) {
        core::Log::error(QStringLiteral("convertEPSToPDF: no private temporary folder"));
        return {};
    }
    const QFileInfo input(path);
    // Only the last suffix is replaced: "plot.v2.eps" becomes "plot.v2.pdf".
    const QString output =
        QDir(temporary).absoluteFilePath(input.completeBaseName() + QStringLiteral(".pdf"));
    // The folder is deleted with this object, on every way out of the function. It must therefore
    // be declared outside the try block and live until the task has ended.
    QTemporaryDir scratch(temporary + QStringLiteral("/eps-XXXXXX"));
    if (!scratch.isValid()) {
        core::Log::error(QStringLiteral("convertEPSToPDF: no folder for the run"));
        return {};
    }
    const QString program = core::textOf(FBUserDefaults::standardUserDefaults()->objectForKey(
        QStringLiteral("convertEPSScriptPath")));
    try {
        auto task = core::make<core::Task>();
        task->setLaunchPath(program);
        // Both paths are absolute because the program starts in the scratch folder, where a
        // relative one would point elsewhere.
        task->setArguments({input.absoluteFilePath(), output});
        task->setEnvironment(environmentWithTemporaryFolder(scratch.path()));
        task->setCurrentDirectoryPath(scratch.path());
        // A converter that asks for input reads end of file at once instead of waiting for the
        // time limit.
        task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
        // Makes the program the leader of a new process group numbered like the process itself.
        // The kill with a negative number in waitWithinLimit() depends on this to reach the
        // program's children as well.
        task->setStartsNewSession(true);
        task->launch();
        if (!waitWithinLimit(*task)) {
            core::Log::error(core::format(QStringLiteral("convertEPSToPDF: %@ ran too long"),
                                          core::str(program)));
            return {};
        }
        // The status is an exit code only after a normal exit, so the reason is tested first;
        // death by a signal counts as failure.
        if (task->terminationReason() != core::Task::TerminationReason::Exit ||
            task->terminationStatus() != 0)
            return {};
    } catch (const core::Exception &e) {
        core::Log::error(e.description());
        return {};
    }
    core::Log::info(core::format(QStringLiteral("convertEPSToPDF success %@"), core::str(output)));
    return output;
}

} // namespace tessaline
