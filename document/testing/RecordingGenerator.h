#pragma once

// A LaTeX and HTML generator for tests: it answers as the writing tools do and records every
// call, one line each, in order ("addBibliographyId: 12", "citeTagForForm: 0 -> \citet",
// "registerReferencedGlobalID: Document 3" ...).
// Nothing is written to disk. A figure registered without a file wrapper still takes its
// number (the tools' figure counts include it).
#include <document/export/HTMLGeneratorProtocol.h>
#include <document/export/LaTeXGeneratorProtocol.h>

#include <platform/core/values/Array.h>

#include <QStringList>

namespace documenttesting {

class RecordingGenerator : public tessaline::LaTeXGeneratorProtocol,
                           public tessaline::HTMLGeneratorProtocol
{
public:
    // The bibliography style of the job, without extension ("plain", "plainnat", "apacite").
    explicit RecordingGenerator(QString bibliographyStyle = QStringLiteral("plain"),
                                bool createPostScript = false);

    bool createPostScript() override;
    core::Ref<core::Array> figureFileWrappers() override;
    void addFigureFileWrapperFigure(const core::Ref<ui::FileWrapper> &fileWrapper,
                                    tessaline::Figure *figure) override;
    void addBibliographyId(const core::Id &bibliographyId) override;
    QString citeTagForForm(unsigned form) override;
    bool supportsMultipleCitationOptions() override;
    void registerReferencedGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) override;
    void registerDoneGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) override;
    QString structForTheoremKey(const QString &key) override;

    qsizetype numberOfFigures() override;
    void addFigureFileWrapperPathType(const core::Ref<ui::FileWrapper> &fileWrapper,
                                      const QString &path, int type) override;

    // Every call so far.
    [[nodiscard]] const QStringList &calls() const { return _calls; }
    // The cited keys, once each, in the order first cited.
    [[nodiscard]] const QStringList &bibliographyIds() const { return _bibliographyIds; }
    // The global IDs of the referenced objects (nil ones left out) and of the ones written.
    [[nodiscard]] const core::Ref<core::MutableArray> &referencedGlobalIDs() const
    {
        return _referenced;
    }
    [[nodiscard]] const core::Ref<core::MutableArray> &doneGlobalIDs() const { return _done; }
    // The names the figure files would have: "figure0.pdf" ...; one per registered figure.
    [[nodiscard]] const QStringList &figureFileNames() const { return _figureFileNames; }
    void clear();

private:
    QString _style;
    bool _createPostScript;
    QStringList _calls;
    QStringList _bibliographyIds;
    QStringList _theoremKeys;
    QStringList _figureFileNames;
    core::Ref<core::MutableArray> _figureFileWrappers = core::MutableArray::with();
    core::Ref<core::MutableArray> _referenced = core::MutableArray::with();
    core::Ref<core::MutableArray> _done = core::MutableArray::with();
};

} // namespace documenttesting
