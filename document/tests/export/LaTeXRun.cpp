/*
 * Gives the export tests the disk side of a LaTeX run: it saves figures and a bibliography, wraps
 * a body into a complete article, runs a TeX program in a folder and picks the complaints out of
 * its log. Figures are written as they are handed to the generator, while the bibliography uses
 * the ids recorded so far, so it belongs after the last citation. The name output.bib and the
 * \bibliography{output} line of the wrapper must agree, or BibTeX finds no entries. A program that
 * is not installed is reported in the returned TeXRun.
 */
#include "LaTeXRun.h"

#include "ExportDocument.h"

#include <document/model/Bibliography.h>

#include <persistence/context/FBEditingContext.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Task.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace exporttest {

FileGenerator::FileGenerator(const QString &style, bool createPostScript, QString folder,
                             keelstone::FBEditingContext &context)
    : RecordingGenerator(style, createPostScript), _postScript(createPostScript),
      _folder(std::move(folder)), _context(context)
{
}

void FileGenerator::addFigureFileWrapperFigure(const core::Ref<ui::FileWrapper> &fileWrapper,
                                               tessaline::Figure *figure)
{
    if (fileWrapper) {
        // The number is read before the base class gets the wrapper. With two wrappers recorded
        // the name is figure2.pdf, or figure2.eps for PostScript.
        QFile file(QStringLiteral("%1/figure%2.%3")
                       .arg(_folder)
                       .arg(figureFileWrappers()->count())
                       .arg(_postScript ? QStringLiteral("eps") : QStringLiteral("pdf")));
        if (file.open(QIODevice::WriteOnly))
            file.write(_postScript ? epsFigureFile() : fileWrapper->regularFileContents()->bytes());
    }
    // A null wrapper writes no file but is still passed on to the base class.
    RecordingGenerator::addFigureFileWrapperFigure(fileWrapper, figure);
}

void FileGenerator::writeBibliography()
{
    QFile file(_folder + QStringLiteral("/output.bib"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The ids are text while primary keys are numbers, hence the conversion. An id whose object is
    // null or no Bibliography adds nothing.
    for (const QString &key : bibliographyIds()) {
        auto entry = core::cast<tessaline::Bibliography>(_context.objectWithPrimaryKeyEntityName(
            core::Number::withLongLong(key.toLongLong()), QStringLiteral("Bibliography")));
        if (entry)
            file.write(entry->latexRepresentation().toUtf8() + "\n\n");
    }
}

QString wrapInPreamble(const QString &body, const QString &style)
{
    QString out = QStringLiteral("\\documentclass{article}\n\\usepackage{graphicx}\n"
                                 "\\usepackage{float}\n");
    // Only the end of the name counts: "plainnat" loads natbib, "plain" does not.
    if (style.endsWith(QLatin1String("nat")))
        out += QStringLiteral("\\usepackage{natbib}\n");
    // The arg call binds to the last literal alone, so a "%1" inside the body is left as it is.
    out += QStringLiteral("\\begin{document}\n") + body +
           QStringLiteral("\n\\bibliographystyle{%1}\n\\bibliography{output}\n\\end{document}\n")
               .arg(style);
    return out;
}

TeXRun runTeX(const QString &program, const QStringList &arguments, const QString &folder)
{
    TeXRun run;
    run.program = QStandardPaths::findExecutable(program);
    // The status keeps its initial -1 here, and the failure text says why.
    if (run.program.isEmpty()) {
        run.failure = QStringLiteral("%1 is missing: install the package %2")
                          .arg(program, program.contains(QLatin1String("latex"))
                                            ? QStringLiteral("texlive-latex-base")
                                            : QStringLiteral("texlive-binaries"));
        return run;
    }
    auto environment = core::MutableDictionary::with();
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    // The inherited variables go in first, so the settings below replace any of the same name.
    for (const QString &name : inherited.keys())
        environment->setObjectForKey(core::str(inherited.value(name)), name);
    // The run reads and writes inside its folder only and never starts an editor.
    environment->setObjectForKey(core::str(QStringLiteral("p")), QStringLiteral("openout_any"));
    environment->setObjectForKey(core::str(QStringLiteral("p")), QStringLiteral("openin_any"));
    environment->setObjectForKey(core::str(QStringLiteral("true")), QStringLiteral("TEXEDIT"));
    environment->setObjectForKey(core::str(QStringLiteral("true")), QStringLiteral("MFEDIT"));
    auto task = core::make<core::Task>();
    task->setLaunchPath(run.program);
    task->setArguments(arguments);
    task->setCurrentDirectoryPath(folder);
    task->setEnvironment(environment);
    // At a prompt TeX reads end of file instead of waiting for a terminal.
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardOutput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardError(core::FileHandle::fileHandleWithNullDevice());
    task->launch();
    task->waitUntilExit();
    run.status = task->terminationStatus();
    return run;
}

QStringList problemsInLog(const QString &logPath)
{
    QFile file(logPath);
    // An unreadable log counts as a problem, so an empty list means that the log was read and
    // nothing matched.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("no log ") + logPath};
    QStringList problems;
    // The search is case-sensitive, so both spellings are needed.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("! ") || line.contains("undefined") || line.contains("Undefined"))
            problems << QString::fromLatin1(line);
    return problems;
}

} // namespace exporttest
