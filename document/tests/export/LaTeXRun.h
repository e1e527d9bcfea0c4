#pragma once

// What the LaTeX tool does around the walks, for tests: a generator that writes the figure
// files and "output.bib" into a folder, a small preamble, and the TeX programs run there by
// their full paths with shell escape off, writing and reading inside the folder only, no
// editor command, and standard input at /dev/null.
#include <document/testing/RecordingGenerator.h>

#include <QString>
#include <QStringList>

namespace keelstone {
class FBEditingContext;
}

namespace exporttest {

class FileGenerator : public documenttesting::RecordingGenerator
{
public:
    FileGenerator(const QString &style, bool createPostScript, QString folder,
                  keelstone::FBEditingContext &context);
    void addFigureFileWrapperFigure(const core::Ref<ui::FileWrapper> &fileWrapper,
                                    tessaline::Figure *figure) override;
    // "output.bib" with the BibTeX text of every cited entry.
    void writeBibliography();

private:
    bool _postScript;
    QString _folder;
    keelstone::FBEditingContext &_context;
};

// The document around the body: article class, graphicx, float, natbib for a natbib style,
// the bibliography in the style.
[[nodiscard]] QString wrapInPreamble(const QString &body, const QString &style);

struct TeXRun
{
    QString program;
    int status = -1;
    QString failure; // the program missing, with the package to install
};

// Runs the program ("pdflatex", "latex", "bibtex", "dvips") by its full path in the folder on
// the file; answers its status.
TeXRun runTeX(const QString &program, const QStringList &arguments, const QString &folder);
// The lines of the log that report errors ("! ..."), undefined references or citations.
[[nodiscard]] QStringList problemsInLog(const QString &logPath);

} // namespace exporttest
