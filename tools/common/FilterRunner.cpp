/*
 * Finds a named filter program in a settings list, runs it and passes its output on to the
 * controller as text. The lookup gives a path, which becomes the launch path of a task whose
 * standard output is a pipe. That pipe is read to its end before the task is waited for.
 */
#include "FilterRunner.h"

#include "JobDictionary.h"
#include "MainController.h"

#include <platform/core/text/Utf8Relay.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QFileInfo>

namespace jobtool {

QString filterProgramInFilters(const core::Id &filterList, const QString &filterName,
                               bool makeIndex)
{
    auto filters = core::cast<core::Array>(filterList);
    QString path;
    if (filters) {
        // Searches backwards so the last of several entries with the same name wins: of matches at
        // 0 and 2, the one at 2 is used.
        for (qsizetype i = filters->count() - 1; i >= 0; --i) {
            auto entry = core::cast<core::Dictionary>(filters->objectAtIndex(i));
            if (entry && stringForKey(entry, QStringLiteral("name")) == filterName) {
                path = stringForKey(entry, QStringLiteral("path"));
                // An entry without a path gives an empty string, which keeps null for the case
                // that no entry matched.
                if (path.isNull())
                    path = QStringLiteral("");
                break;
            }
        }
    }
    if (makeIndex && !path.isEmpty()) {
        // For "/f/run" this tries "/f/runWithIndex" and otherwise keeps "/f/run".
        const QString withIndex = path + QStringLiteral("WithIndex");
        if (QFileInfo::exists(withIndex))
            return withIndex;
    }
    return path;
}

void runFilterInFilters(MainController &controller, const core::Id &filters,
                        const QString &filterName, bool makeIndex, const QString &argument,
                        const QString &directory)
{
    const QString program = filterProgramInFilters(filters, filterName, makeIndex);
    controller.printLocalizedString(QStringLiteral("CompilingLaTeX"));
    auto task = core::make<core::Task>();
    task->setLaunchPath(program);
    task->setArguments({argument});
    task->setCurrentDirectoryPath(directory);
    auto pipe = core::Pipe::pipe();
    if (!pipe)
        core::Exception::raise(core::GenericException,
                               QStringLiteral("No pipe for the filter's output"));
    task->setStandardOutput(core::Id(pipe));
    task->launch();

    // One relay serves all chunks, because a read can end inside a character: "é" may arrive as C3
    // and then A9.
    core::Utf8Relay relay;
    const core::Ref<core::FileHandle> output = pipe->fileHandleForReading();
    for (;;) {
        const core::Ref<core::Data> chunk = output->availableData();
        // Empty data means the end of the output, not a pause; availableData waits while the pipe
        // is open and empty.
        if (!chunk || chunk->length() == 0)
            break;
        const QString text = relay.decode(chunk->bytes());
        if (!text.isEmpty())
            controller.printString(text);
    }
    // Gives out what the relay still holds once no more bytes can come.
    const QString rest = relay.finish();
    if (!rest.isEmpty())
        controller.printString(rest);
    // Waiting comes after reading: a filter that fills the pipe would block, and neither side
    // would go on.
    task->waitUntilExit();
}

} // namespace jobtool
