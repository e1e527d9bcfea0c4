#pragma once

// What the LaTeX and HTML tools do around the walks, for quillary-document and the tests: a
// document or book written through generators that put the figure files, "output.bib" and the
// page's images into a folder, a small preamble, and the TeX programs run there.
#include <document/testing/RecordingGenerator.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace keelstone {
class FBEditingContext;
class FBObject;
} // namespace keelstone

namespace documentdemo {

// The LaTeX tool's generator: each registered figure's file "figure<n>.pdf" written from its
// wrapper, or for PostScript "figure<n>.eps", a box of the fixtures' figure size (no image
// converter runs here); "output.bib" from the cited entries of the context.
class FileGenerator : public documenttesting::RecordingGenerator
{
public:
    FileGenerator(const QString &style, bool createPostScript, QString folder,
                  keelstone::FBEditingContext &context);
    void addFigureFileWrapperFigure(const core::Ref<ui::FileWrapper> &fileWrapper,
                                    tessaline::Figure *figure) override;
    // "output.bib" with the BibTeX text of every cited entry; NO when it cannot be written.
    bool writeBibliography();

private:
    bool _postScript;
    QString _folder;
    keelstone::FBEditingContext &_context;
};

// The HTML tool's generator: each image written as a file of its type under its path.
class PageGenerator : public documenttesting::RecordingGenerator
{
public:
    explicit PageGenerator(QString folder);
    void addFigureFileWrapperPathType(const core::Ref<ui::FileWrapper> &fileWrapper,
                                      const QString &path, int type) override;

private:
    QString _folder;
};

// The text of a document (each top section with its title and subsections) or of a book
// (chapter by chapter, each chapter's sections in "sortIndex" order with their titles).
[[nodiscard]] QString latexOfRoot(keelstone::FBObject &root,
                                  tessaline::LaTeXGeneratorProtocol &generator);
[[nodiscard]] QString htmlOfRoot(keelstone::FBObject &root,
                                 tessaline::HTMLGeneratorProtocol &generator);

// The whole file around the text: article (book for a book) class, graphicx, float, natbib for
// a natbib style, and when entries are cited the bibliography in the style.
[[nodiscard]] QString wrapInPreamble(const QString &body, const QString &style, bool book,
                                     bool cited);
[[nodiscard]] QString wrapInPage(const QString &body, const QString &title);

struct TeXRun
{
    QString program;
    int status = -1;
    QString failure; // the program missing, with the package to install
};

// Runs the program ("pdflatex", "latex", "bibtex", "dvips") by its full path in the folder,
// with shell escape off, reading and writing inside the folder only, no editor command and
// standard input at /dev/null.
TeXRun runTeX(const QString &program, const QStringList &arguments, const QString &folder);
// latex or pdflatex, bibtex (when entries are cited), and twice more (and dvips for
// PostScript) on "output.tex": an empty text, or what failed.
[[nodiscard]] QString compileLatex(const QString &folder, bool postScript, bool cited);
// The lines of the log that report errors ("! ..."), undefined references or citations.
[[nodiscard]] QStringList problemsInLog(const QString &logPath);

} // namespace documentdemo
