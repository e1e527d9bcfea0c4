#pragma once

#include <tools/common/MainController.h>

#include <document/export/LaTeXGeneratorProtocol.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Set.h>

#include <QStringList>

namespace keelstone {
class FBEditingContext;
class FBObject;
} // namespace keelstone
namespace tessaline {
class Book;
class Chapter;
class Section;
} // namespace tessaline

namespace lexwrite {

// Lexwrite: writes one stored document (or section) or book as a LaTeX tree ("output.tex",
// "output.bib", the figure files, the bibliography and document-class support files) and runs
// the chosen filter over it. The document library writes the body text and calls back here for
// whatever depends on the job. The sets keep insertion order, so the bibliography and the
// appended objects come in order of first citation or reference: trees are reproducible.
class MainController final : public jobtool::MainController,
                             public tessaline::LaTeXGeneratorProtocol
{
    CORE_OBJECT(MainController)
public:
    MainController();
    ~MainController() override;

    // The job.
    void lexwrite();
    void runJob() override { lexwrite(); }

    // The generator call-backs.
    bool createPostScript() override { return _createPostScript; }
    core::Ref<core::Array> figureFileWrappers() override { return _figureFileWrappers; }
    void addFigureFileWrapperFigure(const core::Ref<ui::FileWrapper> &fileWrapper,
                                    tessaline::Figure *figure) override;
    void addBibliographyId(const core::Id &bibliographyId) override;
    QString citeTagForForm(unsigned form) override;
    bool supportsMultipleCitationOptions() override { return _naturalStyle; }
    void registerReferencedGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) override;
    void registerDoneGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) override;
    QString structForTheoremKey(const QString &key) override;

    // The style flags as the job sets them from "bibliographyStyle" (for in-process use).
    void setBibliographyStyle(const QString &style);
    void setCreatePostScript(bool createPostScript) { _createPostScript = createPostScript; }
    void setLatexPath(const QString &path) { _latexPath = path; }

private:
    struct Job;

    bool writeJob(Job &job);
    void writeObject(Job &job, keelstone::FBObject &object);
    void writeBook(Job &job, tessaline::Book &book);
    void writeChapterSections(Job &job, tessaline::Chapter &chapter, bool includeTitle,
                              bool withHeading);
    void writeAppendedObjects(Job &job);
    [[nodiscard]] QString head(Job &job);
    [[nodiscard]] QString tail(const Job &job) const;
    [[nodiscard]] QString sectionTitle(tessaline::Section &section);
    void printLong(const QString &text);

    // Figures.
    [[nodiscard]] QString figurePath(qsizetype number, const QString &extension) const;
    [[nodiscard]] bool runConverter(const QString &settingKey, const QString &input,
                                    const QString &output);

    // Support files; NO after an error that ends the job (already printed).
    void writeRequiredBibFiles(const core::Ref<core::Dictionary> &files);
    bool copyDocumentClassFiles(const QString &documentClass);

    core::Ref<core::MutableSet> _bibliographySet = core::make<core::MutableSet>();
    core::Ref<core::MutableDictionary> _theoromDic;
    core::Ref<core::MutableArray> _figureFileWrappers = core::MutableArray::with();
    core::Ref<core::MutableSet> _doneGlobalIDs = core::make<core::MutableSet>();
    core::Ref<core::MutableSet> _referencedGlobalIDs = core::make<core::MutableSet>();
    QStringList _theoremKeys; // in order of first use
    bool _apaStyle = false;
    bool _naturalStyle = false;
    bool _createPostScript = false;
    QString _latexPath;
    QString _errorMessage;
};

} // namespace lexwrite
