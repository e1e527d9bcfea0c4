/*
 * Turns an object into a PDF by way of a text template, or returns the filled template as text.
 * printWithSuffix builds the template name from the object and hands it to printObjectScriptName,
 * which reads the template, makes a fresh folder, writes output.tex, adds the support files and
 * the object's own wrappers, and runs the script last, because the script works on what lies in
 * that folder. A step that fails ends the print with a null path. Exporting shares the naming and
 * the filling of placeholders but needs neither folder nor script.
 */
#include "PrintManager.h"

#include "PrintableObjectExtension.h"

#include <interfacekit/base/Panelore.h>

#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/FBStringPlaceHolderExtension.h>

#include <platform/ui/files/FileWrapper.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QFileInfo>
#include <QUuid>

namespace panelore {

using keelstone::FBBundleExtension;
using keelstone::FBErrorManager;

namespace {

// The text of a resource found by name and type; null when there is none.
QString resourceText(const QString &name, const QString &type)
{
    const QString path = FBBundleExtension::pathForResourceOfType(name, type);
    if (path.isNull())
        return {};
    const core::Ref<core::Data> data = core::FileManager::defaultManager()->contentsAtPath(path);
    // A path that yields no data gives null as well, so callers cannot tell an unreadable resource
    // from an absent one.
    return data ? QString::fromUtf8(data->bytes()) : QString();
}

// The file names of a support list: its comma-separated entries, blanks around them and
// empty entries left out.
QStringList supportFiles(const QString &list)
{
    QStringList files;
    // "a.sty, ,logo.eps" gives "a.sty" and "logo.eps". A null list splits into one empty entry,
    // which is dropped, so a template without a support list needs no special case.
    for (const QString &entry : list.split(QLatin1Char(',')))
        if (const QString file = entry.trimmed(); !file.isEmpty())
            files.append(file);
    return files;
}

bool copySupportFile(const QString &file, const QString &folder)
{
    // The look-up wants name and type apart, and the split is at the last dot: "fonts.map.txt" is
    // looked up as "fonts.map" of type "txt".
    const QFileInfo info(file);
    const QString source =
        FBBundleExtension::pathForResourceOfType(info.completeBaseName(), info.suffix());
    // The name is checked because it is appended to the folder below to form the target path.
    if (source.isNull() || !ui::FileWrapper::isValidFilename(file))
        return false;
    core::FileManager *files = core::FileManager::defaultManager();
    const QString target = folder + QLatin1Char('/') + file;
    // A file of that name may already be there, for example when the list names it twice; it is
    // removed so that the copy finds the target free.
    if (files->fileExistsAtPath(target))
        files->removeFileAtPath(target);
    QString error;
    if (files->copyPath(source, target, &error))
        return true;
    // Called to log the error; the answer is not needed, since the copy has already ended.
    PrintManager::fileManagerShouldProceedAfterError(error);
    return false;
}

// The script's path: the named resource when it exists, else the kit's "generatePDF".
QString scriptPath(const QString &script)
{
    if (!script.isEmpty())
        if (QString path = FBBundleExtension::pathForResourceOfType(script, QString());
            !path.isNull())
            return path;
    // Reached also when a script was named but not found. A null result, from a missing bundle or
    // a missing default script, makes printObjectScriptName stop before running anything.
    const core::Ref<core::Bundle> bundle = Panelore::resourcesBundle();
    return bundle ? bundle->pathForResourceOfType(QStringLiteral("generatePDF"), QString())
                  : QString();
}

// Runs the script in the folder, no input, and answers why it failed; null on success.
QString runScript(const QString &path, const QString &folder)
{
    auto task = core::make<core::Task>();
    task->setLaunchPath(path);
    // The script is told nothing on its command line; it has to find output.tex in its working
    // directory, set next, and leave output.pdf there.
    task->setArguments({});
    task->setCurrentDirectoryPath(folder);
    // A script that asks for input meets the end of file at once instead of waiting while the
    // application is blocked.
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    try {
        task->launch();
    } catch (const core::Exception &e) {
        return e.reason();
    }
    task->waitUntilExit();
    // The reason is tested first because it decides what the status means: 9 after a signal is the
    // signal's number, 9 after a normal exit is the script's own exit code.
    if (task->terminationReason() != core::Task::TerminationReason::Exit)
        return QStringLiteral("%1 ended by signal %2").arg(path).arg(task->terminationStatus());
    if (task->terminationStatus() != 0)
        return QStringLiteral("%1 exited with status %2").arg(path).arg(task->terminationStatus());
    return {};
}

} // namespace

QString PrintManager::printObjectScriptName(const core::Id &object, const QString &script,
                                            const QString &name)
{
    const QString tpl = resourceText(name, QStringLiteral("tex"));
    // Tested before the folder is made, so a missing template leaves nothing behind on disk.
    if (tpl.isEmpty()) {
        FBErrorManager::addMessage(core::format(QStringLiteral("%@ not found or empty!"), name));
        return {};
    }
    const QStringList support = supportFiles(resourceText(name, QStringLiteral("ors")));
    auto *printable = dynamic_cast<PrintableObjectExtension *>(object.get());
    const core::Ref<core::Dictionary> wrappers =
        printable ? printable->printResourceKindWrapperDic() : nullptr;

    core::FileManager *files = core::FileManager::defaultManager();
    const QString temporary = core::InstallPaths::temporaryFolder();
    if (temporary.isEmpty())
        return {};
    // The UUID gives each print a folder of its own, so the fixed names output.tex and output.pdf
    // of two prints do not meet.
    const QString folder =
        temporary + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Mode 0700 admits the owner alone, as the filled document carries the object's data.
    if (QString error; !files->createDirectoryAtPath(folder, false, 0700, &error)) {
        core::Log::error(error);
        return {};
    }

    const QString output = folder + QStringLiteral("/output.tex");
    const QString filled = keelstone::stringAfterFillingPlaceHoldersFromObject(
        tpl, object, keelstone::FBLaTeXDocumentFormat);
    if (!files->createFileAtPathContents(output, core::Data::with(filled.toUtf8()))) {
        core::Log::error(core::format(QStringLiteral("%@ could not be written!"), output));
        return {};
    }
    // One support file that cannot be copied ends the print, so the script is not started on an
    // incomplete folder.
    for (const QString &file : support) {
        if (!copySupportFile(file, folder)) {
            core::Log::error(core::format(QStringLiteral("Could not copy resource %@"), file));
            return {};
        }
    }
    if (wrappers) {
        for (const auto &entry : *wrappers) {
            const QString file = core::textOf(entry.key);
            // Null for a value that is no file wrapper. The condition below tests the wrapper,
            // then the name, and writes last, so nothing is written under a refused name.
            const auto wrapper = core::cast<ui::FileWrapper>(entry.value);
            // Only a name of one path component may be written: the names come with the
            // object, which other users may have stored.
            if (!wrapper || !ui::FileWrapper::isValidFilename(file) ||
                !wrapper->writeToFileAtomicallyUpdateFilenames(folder + QLatin1Char('/') + file,
                                                               true, false)) {
                core::Log::error(core::format(QStringLiteral("Could not write wrapper %@"), file));
                return {};
            }
        }
    }

    const QString launchPath = scriptPath(script);
    if (launchPath.isNull()) {
        core::Log::error(QStringLiteral("No launchPath!"));
        return {};
    }
    const QString pdf = folder + QStringLiteral("/output.pdf");
    QString failure = runScript(launchPath, folder);
    // An exit status of 0 is not enough: the file must exist before its path is returned. The
    // first failure is kept, as this test is skipped when the script has already failed.
    if (failure.isNull() && !files->fileExistsAtPath(pdf))
        failure = QStringLiteral("%1 made no output.pdf in %2").arg(launchPath, folder);
    if (!failure.isNull()) {
        // The log gets the detailed cause, the error manager a short message with the template's
        // name.
        core::Log::error(failure);
        FBErrorManager::addMessage(core::format(QStringLiteral("%@ could not be printed!"), name));
        return {};
    }
    return pdf;
}

QString PrintManager::exportObjectNameExtension(const core::Id &object, const QString &name,
                                                const QString &extension)
{
    const QString tpl = resourceText(name, extension);
    // Tests for null where printing tests for empty, so a template whose text is empty but not
    // null is still filled.
    if (tpl.isNull())
        return {};
    return keelstone::stringAfterFillingPlaceHoldersFromObject(tpl, object,
                                                               keelstone::FBLaTeXDocumentFormat);
}

bool PrintManager::fileManagerShouldProceedAfterError(const QString &error)
{
    core::Log::error(error);
    return false;
}

// The object's side.

PrintableObjectExtension::~PrintableObjectExtension() = default;

QString PrintableObjectExtension::printResourceIdentifier()
{
    return {};
}

QString PrintableObjectExtension::printResourceKind()
{
    return {};
}

core::Ref<core::Dictionary> PrintableObjectExtension::printResourceKindWrapperDic()
{
    return {};
}

QString printTemplateName(const core::Id &object, const QString &suffix)
{
    // The name begins with the object's class name, so without an object there is none to build.
    if (!object)
        return {};
    auto *printable = dynamic_cast<PrintableObjectExtension *>(object.get());
    const QString identifier = printable ? printable->printResourceIdentifier() : QString();
    const QString kind = printable ? printable->printResourceKind() : QString();
    // Class "Invoice", identifier "A4", no kind and suffix "Short" give "Invoice_A4_German_Short".
    // With identifier and suffix empty too the result is "Invoice__German": the underscore around
    // the missing identifier stays, and template files have to be named accordingly.
    return core::format(QStringLiteral("%@_%@_%@%@"), object->className(), identifier,
                        kind.isEmpty() ? QStringLiteral("German") : kind,
                        suffix.isEmpty() ? QString() : QStringLiteral("_") + suffix);
}

QString printWithSuffix(const core::Id &object, const QString &suffix)
{
    const QString name = printTemplateName(object, suffix);
    const QString path = PrintManager::printObjectScriptName(object, QString(), name);
    if (path.isNull()) {
        core::Log::error(core::format(QStringLiteral("name %@"), name));
        // Template and script failures have been collected in the error manager; the other
        // failures were logged where they happened, so this text may then say nothing about them.
        core::Log::error(FBErrorManager::errorMessage());
    }
    return path;
}

QString exportWithSuffixExtension(const core::Id &object, const QString &suffix,
                                  const QString &extension)
{
    return PrintManager::exportObjectNameExtension(object, printTemplateName(object, suffix),
                                                   extension);
}

} // namespace panelore
