// Figure files: each figure the body meets is written as "figure<N>" with the extension of its
// file's preferred name, and converted to EPS and PDF as the filter needs; conversions made
// here are cached in the figure for later jobs.
#include "MainController.h"

#include <document/model/Figure.h>
#include <document/settings/FBUserDefaults.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QTemporaryDir>

namespace lexwrite {

namespace {

// QSaveFile writes to a temporary file and puts it in place at commit, so a failed open or a short
// write returns false and leaves no half-written figure at the path. Empty bytes still succeed and
// give an empty file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The contents of a cached conversion; empty when there is none.
QByteArray cachedContents(tessaline::Figure &figure, const QString &key)
{
    // The cached value is a serialized file wrapper, not the raw EPS or PDF, so it must be
    // unwrapped before its bytes can be written out.
    auto data = core::cast<core::Data>(figure.valueForKey(key));
    if (!data || data->bytes().isEmpty())
        return {};
    auto wrapper = ui::FileWrapper::initWithSerializedRepresentation(data);
    auto contents = wrapper ? wrapper->regularFileContents() : nullptr;
    return contents ? contents->bytes() : QByteArray();
}

// Counterpart of cachedContents: the converted file is wrapped under its own name, such as
// "figure3.eps", and serialized into the figure. When the file can't be read, the key keeps its
// old value.
void storeConversion(tessaline::Figure &figure, const QString &key, const QString &path)
{
    auto contents = core::FileManager::defaultManager()->contentsAtPath(path);
    if (!contents)
        return;
    auto wrapper = ui::FileWrapper::initRegularFileWithContents(contents);
    wrapper->setPreferredFilename(QFileInfo(path).fileName());
    figure.takeValueForKey(core::Id(wrapper->serializedRepresentation()), key);
}

} // namespace

// Number 3 with "eps" gives "/figure3.eps" below the output folder; an empty extension gives
// "/figure3" without a dot.
QString MainController::figurePath(qsizetype number, const QString &extension) const
{
    return _latexPath + QStringLiteral("/figure%1").arg(number) +
           (extension.isEmpty() ? QString() : u'.' + extension);
}

// Runs the program named by the setting with input and output as its two arguments and blocks
// until it ends. Exceptions from the launch are logged and turned into false, so one failed
// conversion doesn't end the job.
bool MainController::runConverter(const QString &settingKey, const QString &input,
                                  const QString &output)
{
    auto program = core::cast<core::String>(
        tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(settingKey));
    // Ghostscript writes scratch files even under -dSAFER: a folder of the converter's own.
    QTemporaryDir scratch(core::InstallPaths::temporaryFolder() +
                          QStringLiteral("/lexwrite-XXXXXX"));
    auto environment = core::MutableDictionary::with();
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &name : system.keys())
        environment->setObjectForKey(core::Id(core::str(system.value(name))),
                                     core::Id(core::str(name)));
    // These come after the copied environment so that they override inherited values. The scratch
    // folder is deleted when this method returns, which is why the wait for the converter has to
    // stay inside it.
    for (const char *name : {"TMPDIR", "TEMP", "TMP"})
        environment->setObjectForKey(core::Id(core::str(scratch.path())),
                                     core::Id(core::str(QString::fromLatin1(name))));
    try {
        auto task = core::make<core::Task>();
        task->setLaunchPath(program ? program->string() : QString());
        task->setArguments({input, output});
        task->setEnvironment(environment);
        // With the null device as input, a converter that tries to read gets end of file at once
        // instead of waiting.
        task->setStandardInput(core::Id(core::FileHandle::fileHandleWithNullDevice()));
        task->launch();
        task->waitUntilExit();
        // A process ended by a signal counts as failed, whatever its status number says.
        return task->terminationReason() == core::Task::TerminationReason::Exit &&
               task->terminationStatus() == 0;
    } catch (const core::Exception &e) {
        core::Log::warning(QStringLiteral("Lexwrite: the converter %1 could not run: %2")
                               .arg(program ? program->string() : settingKey, e.description()));
        return false;
    }
}

// Each path through this method adds exactly one entry to the list, the wrapper or a null. The
// list's count is therefore the next figure's number, starting at 0, and a path that added none or
// two would shift the later files away from their includes.
void MainController::addFigureFileWrapperFigure(const core::Ref<ui::FileWrapper> &fileWrapper,
                                                tessaline::Figure *figure)
{
    // Every figure the body reports takes its number, since the body has already written its
    // include: a figure with no file leaves an empty place, so LaTeX names the one missing file
    // rather than showing the next figure's picture.
    const qsizetype number = _figureFileWrappers->count();
    if (!fileWrapper || !figure) {
        core::Log::warning(QStringLiteral("Lexwrite: figure %1 has no file").arg(number));
        _figureFileWrappers->addObject(core::Id(core::Null::null()));
        return;
    }
    const QString name = fileWrapper->preferredFilename();
    // The suffix is what follows the last dot: "plot.v2.PNG" gives "PNG", kept as written for the
    // file name and lowered for the comparisons. An invalid name gives no extension, and the
    // figure then counts as needing conversion.
    const QString extension =
        ui::FileWrapper::isValidFilename(name) ? QFileInfo(name).suffix() : QString();
    const QString kind = extension.toLower();
    // For PostScript output a PNG needs EPS only. For PDF output it needs both, going from PNG to
    // EPS to PDF, while an EPS needs just the second step and a PDF neither.
    bool needsEPS = _createPostScript
                        ? kind != QLatin1String("eps")
                        : kind != QLatin1String("pdf") && kind != QLatin1String("eps");
    const bool needsPDF = !_createPostScript && kind != QLatin1String("pdf");

    // Caches from the last step back.
    QString written;
    QByteArray bytes;
    // A cached PDF is the final form, so neither the original nor an EPS is written and no
    // converter runs.
    if (needsPDF && !(bytes = cachedContents(*figure, QStringLiteral("pdf"))).isEmpty()) {
        written = figurePath(number, QStringLiteral("pdf"));
        if (!writeFile(written, bytes)) {
            printLocalizedStringArgument(QStringLiteral("FileSaveError"),
                                         core::Id(core::str(written)));
            _figureFileWrappers->addObject(core::Id(core::Null::null()));
            return;
        }
        _figureFileWrappers->addObject(core::Id(fileWrapper));
        return;
    }
    // A cached EPS stands in for the original and saves the first conversion. needsPDF is left
    // alone, so for PDF output the second step below still runs on it.
    if (needsEPS && !(bytes = cachedContents(*figure, QStringLiteral("eps"))).isEmpty()) {
        written = figurePath(number, QStringLiteral("eps"));
        needsEPS = false;
    } else {
        auto contents = fileWrapper->regularFileContents();
        bytes = contents ? contents->bytes() : QByteArray();
        written = figurePath(number, extension);
    }
    if (!writeFile(written, bytes)) {
        printLocalizedStringArgument(QStringLiteral("FileSaveError"), core::Id(core::str(written)));
        _figureFileWrappers->addObject(core::Id(core::Null::null()));
        return;
    }
    // written moves on to the EPS only when the conversion succeeds; otherwise it still names the
    // original file.
    if (needsEPS) {
        const QString eps = figurePath(number, QStringLiteral("eps"));
        if (runConverter(QStringLiteral("convertImageToolPath"), written, eps)) {
            storeConversion(*figure, QStringLiteral("eps"), eps);
            written = eps;
        }
    }
    // The PDF is made from an EPS. After a failed first step written is still something like
    // "figure2.png", and this step is skipped.
    if (needsPDF && written.endsWith(QLatin1String(".eps"))) {
        const QString pdf = figurePath(number, QStringLiteral("pdf"));
        if (runConverter(QStringLiteral("convertEPSScriptPath"), written, pdf))
            storeConversion(*figure, QStringLiteral("pdf"), pdf);
    }
    // The wrapper is listed even when a conversion failed, since the original or the EPS is in the
    // folder by then.
    _figureFileWrappers->addObject(core::Id(fileWrapper));
}

} // namespace lexwrite
