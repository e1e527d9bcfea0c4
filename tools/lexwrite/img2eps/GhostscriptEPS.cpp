/*
 * Turns the bytes of a document into EPS by running Ghostscript on a copy of them in a scratch
 * folder and reading back the file it leaves there. The steps depend on each other in order: find
 * the program, make the folder, write the copy, launch, wait under an alarm, judge how the child
 * ended, then check the output. A step that fails ends the conversion with a reason in the result.
 * The alarm's handler and the waiting function talk through two file-level flags, one naming the
 * child and one telling that it was killed.
 */
#include "GhostscriptEPS.h"

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

#include <unistd.h>

namespace img2eps {

namespace {

constexpr unsigned TimeLimitSeconds = 30;

// The running converter, for the alarm that stops it.
volatile sig_atomic_t runningChild = 0;
// Set once the handler has sent the kill, so that the waiting function can tell the time limit
// from a child that died by itself.
volatile sig_atomic_t stopped = 0;

void stopChild(int)
{
    // Zero means that no child is running. The test also matters because kill() with process 0
    // would signal the whole process group.
    if (runningChild > 0) {
        ::kill(pid_t(runningChild), SIGKILL);
        stopped = 1;
    }
}

QString ghostscript()
{
    // The fixed path wins over a search of PATH. When neither finds a program the answer is empty,
    // which the caller tests.
    const QString installed = QStringLiteral("/usr/bin/gs");
    return QFileInfo(installed).isExecutable()
               ? installed
               : QStandardPaths::findExecutable(QStringLiteral("gs"));
}

// An EPS file that Ghostscript finished: the header, a bounding box and the end comment.
bool isComplete(const QByteArray &eps)
{
    // The end comment must lie in the last 64 bytes, so a file cut off in the middle fails even if
    // an earlier part holds "%%EOF". An empty array fails at the header.
    return eps.startsWith("%!PS-Adobe") && eps.contains("%%BoundingBox:") &&
           eps.right(64).contains("%%EOF");
}

} // namespace

core::Result<QByteArray> ghostscriptEPS(QByteArrayView document, bool postScript)
{
    const QString program = ghostscript();
    if (program.isEmpty())
        return core::fail(QStringLiteral("Ghostscript is not installed"));
    const QString temporary = core::InstallPaths::temporaryFolder();
    if (temporary.isEmpty())
        return core::fail(QStringLiteral("no private temporary folder"));
    // The folder and all it holds are removed when this object goes out of scope, whichever return
    // is taken.
    QTemporaryDir scratch(temporary + QStringLiteral("/img2eps-XXXXXX"));
    if (!scratch.isValid())
        return core::fail(QStringLiteral("no private temporary folder"));
    // The copy's name says what the content is; the caller's name for it never reaches the
    // command line.
    const QString input =
        scratch.filePath(postScript ? QStringLiteral("in.eps") : QStringLiteral("in.pdf"));
    const QString output = scratch.filePath(QStringLiteral("out.eps"));
    {
        // The block ends before the launch so that the file is flushed and closed by the time
        // Ghostscript opens it.
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(document.data(), document.size()) != document.size())
            return core::fail(QStringLiteral("cannot write %1").arg(input));
    }
    // With -dNOPAUSE and -dBATCH Ghostscript neither waits between pages nor stays at its prompt
    // after the input.
    QStringList arguments{QStringLiteral("-dSAFER"),
                          QStringLiteral("-dBATCH"),
                          QStringLiteral("-dNOPAUSE"),
                          QStringLiteral("-dQUIET"),
                          QStringLiteral("-sDEVICE=eps2write"),
                          QStringLiteral("-dFirstPage=1"),
                          QStringLiteral("-dLastPage=1")};
    // Crops the page to the bounding box of an EPS input instead of using the default paper size.
    if (postScript)
        arguments << QStringLiteral("-dEPSCrop");
    arguments << QStringLiteral("-sOutputFile=") + output << QStringLiteral("-f") << input;

    // Ghostscript writes into its temporary folder even under -dSAFER: the scratch folder.
    auto environment = core::MutableDictionary::with();
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    // The inherited variables go in first, so that the three temporary folder names set below
    // replace their inherited values.
    for (const QString &name : inherited.keys())
        environment->setObjectForKey(core::str(inherited.value(name)), name);
    for (const char *name : {"TMPDIR", "TEMP", "TMP"})
        environment->setObjectForKey(core::str(scratch.path()), QString::fromLatin1(name));

    auto task = core::make<core::Task>();
    task->setLaunchPath(program);
    task->setArguments(arguments);
    task->setEnvironment(environment);
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardOutput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardError(core::FileHandle::fileHandleWithNullDevice());
    // The alarm lives in this process and is gone if this process dies, so the child is then
    // killed by this setting instead.
    task->setParentDeathSignal(SIGKILL);
    try {
        task->launch();
    } catch (const core::Exception &e) {
        return core::fail(QStringLiteral("Ghostscript could not start: %1").arg(e.reason()));
    }
    // Stored before the alarm is armed, since the handler does nothing while this is zero.
    runningChild = sig_atomic_t(task->processIdentifier());
    std::signal(SIGALRM, stopChild);
    ::alarm(TimeLimitSeconds);
    task->waitUntilExit();
    ::alarm(0);
    // From here on a late alarm finds no child to kill, and the process number may already belong
    // to another process.
    runningChild = 0;
    // Comes before the check of the exit, which a killed child would fail too, with a less helpful
    // message.
    if (stopped)
        return core::fail(QStringLiteral("Ghostscript ran too long and was stopped"));
    if (task->terminationReason() != core::Task::TerminationReason::Exit ||
        task->terminationStatus() != 0)
        return core::fail(QStringLiteral("Ghostscript could not read the document (status %1)")
                              .arg(task->terminationStatus()));
    QFile file(output);
    // An output file that cannot be opened becomes an empty array, which isComplete refuses.
    const QByteArray eps = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!isComplete(eps))
        return core::fail(QStringLiteral("Ghostscript made no complete EPS file"));
    return eps;
}

} // namespace img2eps
