#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace keelstone {
class FBGlobalID;
}
namespace ui {
class FileWrapper;
}

namespace tessaline {

class Figure;

// What the LaTeX writing of the document model asks of the tool that writes a LaTeX tree:
// citations, figure files, the bibliography keys and the objects a document refers to. The
// tool passes itself as the generator for the length of one job.
class TESSALINE_EXPORT LaTeXGeneratorProtocol
{
public:
    virtual ~LaTeXGeneratorProtocol();

    // YES: figure files are written as EPS, NO: as PDF.
    [[nodiscard]] virtual bool createPostScript() = 0;
    // The figure file wrappers registered so far in this run; their count numbers the next
    // figure.
    [[nodiscard]] virtual core::Ref<core::Array> figureFileWrappers() = 0;
    // Writes the figure's file "figure<count>.eps" or ".pdf" into the output folder and
    // registers the wrapper. A nil wrapper writes nothing.
    virtual void addFigureFileWrapperFigure(const core::Ref<ui::FileWrapper> &fileWrapper,
                                            Figure *figure) = 0;
    // The key of a cited entry ("bibliographyId"), written to the bibliography file.
    virtual void addBibliographyId(const core::Id &bibliographyId) = 0;
    // The citation command for the form: "\cite" in general; by the job's bibliography
    // style "\fullciteA" or "\citet" for form 0 and "\cite" or "\citep" otherwise.
    [[nodiscard]] virtual QString citeTagForForm(unsigned form) = 0;
    // YES when a citation takes a text before and a text after it (natbib styles).
    [[nodiscard]] virtual bool supportsMultipleCitationOptions() = 0;
    // A link target the output must contain; nil is ignored.
    virtual void registerReferencedGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) = 0;
    // A section that has been written.
    virtual void registerDoneGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) = 0;
    // The LaTeX environment of a theorem key word: the name given to it earlier in the run,
    // else a new one, kept for the key word.
    [[nodiscard]] virtual QString structForTheoremKey(const QString &key) = 0;
};

} // namespace tessaline
