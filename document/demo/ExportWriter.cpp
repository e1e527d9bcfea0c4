/*
 * Turns a document or a book into LaTeX or HTML text, stores the figures and bibliography that go
 * with it, and runs the TeX tools on the result. latexOfRoot and htmlOfRoot share one walk over
 * the sections and differ in the two functions they hand to it. The body they return goes through
 * wrapInPreamble or wrapInPage to become a whole file. The TeX steps meet in one folder under
 * fixed names: output.tex and the figures must be there before compileLatex runs, and output.bib
 * too when there are citations.
 */
#include "ExportWriter.h"

#include <document/export/NSAttributedStringTessalineHTML.h>
#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/model/Bibliography.h>
#include <document/model/Book.h>
#include <document/model/Section.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBStringHTMLExtension.h>
#include <persistence/foundation/FBStringLatexExtension.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Task.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

namespace documentdemo {

using core::Ref;
using namespace tessaline;

namespace {

// A filled box 20 points wide and 10 high. The path drawn has the same corners as the BoundingBox,
// from which LaTeX takes the size of the picture, so change both together.
QByteArray epsBox()
{
    return QByteArrayLiteral("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n%%EndComments\n"
                             "newpath 0 0 moveto 20 0 lineto 20 10 lineto 0 10 lineto closepath "
                             "fill\nshowpage\n%%EOF\n");
}

// Reads the to-many value under `key` and returns its objects in ascending sortIndex. A value that
// is not an array gives an empty list.
std::vector<Ref<keelstone::FBObject>> sortedByIndex(keelstone::FBObject &owner, const QString &key)
{
    std::vector<Ref<keelstone::FBObject>> out;
    if (const auto held = core::cast<core::Array>(owner.valueForKey(key)))
        for (const core::Id &each : *held)
            out.push_back(core::cast<keelstone::FBObject>(each));
    // An object without a numeric sortIndex counts as 0, so it comes before those numbered from 1.
    const auto index = [](const Ref<keelstone::FBObject> &o) {
        const auto n = core::cast<core::Number>(o->valueForKey(QStringLiteral("sortIndex")));
        return n ? n->longLongValue() : 0;
    };
    // The stable sort keeps objects with equal indexes in the order the array gave them: indexes
    // 2, 0, 2 come out as 0, then the first 2, then the second.
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto &a, const auto &b) { return index(a) < index(b); });
    return out;
}

// Each top section of a document, or each chapter of a book with its sections, written by
// `write` from the section's text at level 1 with its title; `chapter` writes a chapter's head.
QString eachPart(keelstone::FBObject &root,
                 const std::function<QString(const core::AttributedString &)> &write,
                 const std::function<QString(const QString &)> &chapter)
{
    QString out;
    // Appends to `out`; an object that is not a Section, or a null one, adds nothing.
    const auto sectionText = [&](const Ref<keelstone::FBObject> &object) {
        if (const auto section = core::cast<Section>(object))
            out += write(
                *section->attributedStringForLevelIncludeTitlePropertyObserver(1, true, nullptr));
    };
    if (dynamic_cast<Book *>(&root)) {
        for (const auto &each : sortedByIndex(root, QStringLiteral("chapters"))) {
            out += chapter(core::textOf(each->valueForKey(QStringLiteral("title"))));
            // A chapter holds its sections through rows: the row carries the sortIndex, and the
            // section itself is one step further, under the row's "section" key.
            for (const auto &row : sortedByIndex(*each, QStringLiteral("chapter_sections")))
                sectionText(
                    core::cast<keelstone::FBObject>(row->valueForKey(QStringLiteral("section"))));
        }
    } else {
        for (const auto &each : sortedByIndex(root, QStringLiteral("subsections")))
            sectionText(each);
    }
    return out;
}

} // namespace

FileGenerator::FileGenerator(const QString &style, bool createPostScript, QString folder,
                             keelstone::FBEditingContext &context)
    : RecordingGenerator(style, createPostScript), _postScript(createPostScript),
      _folder(std::move(folder)), _context(context)
{
}

// Writes the figure into the folder and then passes it to the base class, which is told of it even
// when there is no wrapper and so no file.
void FileGenerator::addFigureFileWrapperFigure(const Ref<ui::FileWrapper> &fileWrapper,
                                               Figure *figure)
{
    if (fileWrapper) {
        // The number is the count before this figure is handed on, so the base call has to stay
        // last. With a count of 2 the name is figure2.eps for PostScript and figure2.pdf
        // otherwise.
        QFile file(QDir(_folder).filePath(
            QStringLiteral("figure%1.%2")
                .arg(figureFileWrappers()->count())
                .arg(_postScript ? QStringLiteral("eps") : QStringLiteral("pdf"))));
        // For PostScript the fixed box is written in place of the wrapper's own bytes; a PDF
        // figure without contents becomes an empty file.
        const auto contents = fileWrapper->regularFileContents();
        if (file.open(QIODevice::WriteOnly))
            file.write(_postScript ? epsBox() : contents ? contents->bytes() : QByteArray());
    }
    RecordingGenerator::addFigureFileWrapperFigure(fileWrapper, figure);
}

// The name output.bib has to match the \bibliography{output} line from wrapInPreamble. Returns
// false if the file can't be opened; an id with no matching Bibliography object is skipped and the
// result is still true.
bool FileGenerator::writeBibliography()
{
    QFile file(QDir(_folder).filePath(QStringLiteral("output.bib")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &key : bibliographyIds())
        if (const auto entry = core::cast<Bibliography>(_context.objectWithPrimaryKeyEntityName(
                core::Number::withLongLong(key.toLongLong()), QStringLiteral("Bibliography"))))
            file.write(entry->latexRepresentation().toUtf8() + "\n\n");
    return true;
}

PageGenerator::PageGenerator(QString folder) : _folder(std::move(folder)) {}

// Converts the picture to the bitmap format `type` by way of TIFF and saves it at `path` inside
// the folder. Each step passes a null on to the next, so an unreadable picture creates no file,
// yet the base class is still told of it.
void PageGenerator::addFigureFileWrapperPathType(const Ref<ui::FileWrapper> &fileWrapper,
                                                 const QString &path, int type)
{
    if (fileWrapper) {
        const auto image = ui::Image::initWithData(fileWrapper->regularFileContents());
        const auto tiff = image ? image->TIFFRepresentation() : nullptr;
        const auto rep = tiff ? ui::BitmapImageRep::imageRepWithData(tiff) : nullptr;
        const auto bytes = rep ? rep->representationUsingTypeProperties(type) : nullptr;
        QFile file(QDir(_folder).filePath(path));
        if (bytes && file.open(QIODevice::WriteOnly))
            file.write(bytes->bytes());
    }
    RecordingGenerator::addFigureFileWrapperPathType(fileWrapper, path, type);
}

QString latexOfRoot(keelstone::FBObject &root, LaTeXGeneratorProtocol &generator)
{
    return eachPart(
        root,
        [&](const core::AttributedString &text) {
            return latexRepresentationWithLaTeXGenerator(text, generator) + u'\n';
        },
        [](const QString &title) {
            // The title is plain text and is escaped here, while section text arrives already
            // converted by its own function.
            return QStringLiteral("\\chapter{%1}\n").arg(keelstone::latexRepresentation(title));
        });
}

QString htmlOfRoot(keelstone::FBObject &root, HTMLGeneratorProtocol &generator)
{
    return eachPart(
        root,
        [&](const core::AttributedString &text) {
            return htmlRepresentationWithHTMLGenerator(text, generator) + u'\n';
        },
        [](const QString &title) {
            return QStringLiteral("<h1>%1</h1>\n").arg(keelstone::htmlRepresentation(title));
        });
}

// `cited` should have the same value as in compileLatex: bibtex reads the style and database names
// that the two bibliography commands leave in output.aux.
QString wrapInPreamble(const QString &body, const QString &style, bool book, bool cited)
{
    QString out = QStringLiteral("\\documentclass{%1}\n\\usepackage{graphicx}\n"
                                 "\\usepackage{float}\n")
                      .arg(book ? QStringLiteral("book") : QStringLiteral("article"));
    // A style such as "plainnat" relies on commands that natbib defines.
    if (style.endsWith(QLatin1String("nat")))
        out += QStringLiteral("\\usepackage{natbib}\n");
    // The body is joined with + and not put in through arg(), so a "%1" within it stays as it is.
    out += QStringLiteral("\\begin{document}\n") + body;
    if (cited)
        out += QStringLiteral("\n\\bibliographystyle{%1}\n\\bibliography{output}").arg(style);
    return out + QStringLiteral("\n\\end{document}\n");
}

// The two-argument arg() fills both places in one pass, so a "%2" in the title is not replaced by
// the body.
QString wrapInPage(const QString &body, const QString &title)
{
    return QStringLiteral("<html>\n<head>\n<title>%1</title>\n</head>\n<body>\n%2\n</body>\n"
                          "</html>\n")
        .arg(keelstone::htmlRepresentation(title), body);
}

// Runs one tool in `folder` and blocks until it ends. A non-empty `failure` means it was not
// started, so look at that before `status`.
TeXRun runTeX(const QString &program, const QStringList &arguments, const QString &folder)
{
    TeXRun run;
    run.program = QStandardPaths::findExecutable(program);
    if (run.program.isEmpty()) {
        run.failure = QStringLiteral("%1 is missing: install the package %2")
                          .arg(program, program.contains(QLatin1String("latex"))
                                            ? QStringLiteral("texlive-latex-base")
                                            : QStringLiteral("texlive-binaries"));
        return run;
    }
    // The inherited variables are copied first, so that the four settings below replace any of the
    // same name.
    auto environment = core::MutableDictionary::with();
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const QString &name : inherited.keys())
        environment->setObjectForKey(core::str(inherited.value(name)), name);
    // A self-contained run: it reads and writes inside its folder only, and answering "E" at
    // a prompt would start no editor.
    environment->setObjectForKey(core::str(QStringLiteral("p")), QStringLiteral("openout_any"));
    environment->setObjectForKey(core::str(QStringLiteral("p")), QStringLiteral("openin_any"));
    environment->setObjectForKey(core::str(QStringLiteral("true")), QStringLiteral("TEXEDIT"));
    environment->setObjectForKey(core::str(QStringLiteral("true")), QStringLiteral("MFEDIT"));
    auto task = core::make<core::Task>();
    task->setLaunchPath(run.program);
    task->setArguments(arguments);
    task->setCurrentDirectoryPath(folder);
    task->setEnvironment(environment);
    // With no input to read, a prompt meets end of file and can't hang the run. Output is dropped,
    // so details of an error have to come from the log.
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardOutput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardError(core::FileHandle::fileHandleWithNullDevice());
    task->launch();
    task->waitUntilExit();
    run.status = task->terminationStatus();
    return run;
}

// Returns an empty string on success, otherwise a message about the first step that failed.
QString compileLatex(const QString &folder, bool postScript, bool cited)
{
    const QString latex = postScript ? QStringLiteral("latex") : QStringLiteral("pdflatex");
    const QStringList texArguments = {QStringLiteral("-no-shell-escape"),
                                      QStringLiteral("-interaction=nonstopmode"),
                                      QStringLiteral("output.tex")};
    // With citations and PostScript the order is latex, bibtex, latex, latex, dvips. The first
    // pass lists the citations in output.aux and bibtex makes output.bbl from them; the next pass
    // reads that in, and the last one settles the labels and references.
    std::vector<std::pair<QString, QStringList>> steps = {{latex, texArguments}};
    if (cited)
        steps.push_back({QStringLiteral("bibtex"), {QStringLiteral("output")}});
    steps.push_back({latex, texArguments});
    steps.push_back({latex, texArguments});
    if (postScript)
        steps.push_back(
            {QStringLiteral("dvips"),
             {QStringLiteral("-o"), QStringLiteral("output.ps"), QStringLiteral("output.dvi")}});
    // Each step reads files left by the one before, so the first failure ends the chain.
    for (const auto &[program, arguments] : steps) {
        const TeXRun run = runTeX(program, arguments, folder);
        if (!run.failure.isEmpty())
            return run.failure;
        if (run.status != 0)
            return QStringLiteral("%1 ended with status %2").arg(program).arg(run.status);
    }
    return QString();
}

// Finds what the exit status may not show: an undefined reference or citation is just a warning to
// LaTeX. Each pass overwrites its log, so the lines come from the latest one.
QStringList problemsInLog(const QString &logPath)
{
    QFile file(logPath);
    // A log that can't be opened is itself reported as a problem, so an empty list means that a
    // log was read and nothing matched.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("no log ") + logPath};
    QStringList problems;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("! ") || line.contains("undefined") || line.contains("Undefined"))
            problems << QString::fromLatin1(line);
    return problems;
}

} // namespace documentdemo
