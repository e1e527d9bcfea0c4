#pragma once

#include <tools/common/MainController.h>

#include <document/export/HTMLGeneratorProtocol.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Set.h>

namespace core {
class Dictionary;
}
namespace keelstone {
class FBEditingContext;
class FBObject;
} // namespace keelstone
namespace tessaline {
class Book;
}

namespace webweave {

// Webweave: writes one stored document (or section) or book as one HTML page, "index.html",
// with one bitmap file per figure, in an output folder, and opens the page. The document
// library writes the body text and calls back here for figures and for the objects written
// and referred to. The sets keep insertion order, so appended objects come in order of first
// reference. The database is only read: the context is never saved.
class MainController final : public jobtool::MainController, public tessaline::HTMLGeneratorProtocol
{
    CORE_OBJECT(MainController)
public:
    MainController();
    ~MainController() override;

    // The job.
    void webweave();
    void runJob() override { webweave(); }

    // The generator call-backs. Every figure the walk reports takes its number, since the walk
    // has already written its image tag: one without a file queues an empty entry, which
    // writes nothing, so its tag names a missing file rather than the next figure's picture.
    qsizetype numberOfFigures() override { return _figureDics->count(); }
    void addFigureFileWrapperPathType(const core::Ref<ui::FileWrapper> &fileWrapper,
                                      const QString &path, int type) override;
    void registerDoneGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) override;
    void registerReferencedGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID) override;

private:
    // NO when the object is of a kind that ends the appended objects.
    bool writeObject(keelstone::FBEditingContext &context, keelstone::FBObject &object);
    void writeBook(keelstone::FBEditingContext &context, tessaline::Book &book);
    [[nodiscard]] QString page(keelstone::FBObject *object);
    // Writes the page and the figures into the output folder; reports the first failure.
    void writeFiles(const QString &htmlPath, const QString &page);
    // NO after printing why the figure could not be written.
    bool writeFigure(const core::Dictionary &figure, const QString &folder);
    // The figure's file data in its bitmap type; nil when none can be made.
    [[nodiscard]] core::Ref<core::Data> figureData(const core::Dictionary &figure);

    core::Ref<core::MutableArray> _figureDics = core::MutableArray::with();
    core::Ref<core::MutableSet> _doneGlobalIDs = core::make<core::MutableSet>();
    core::Ref<core::MutableSet> _referencedGlobalIDs = core::make<core::MutableSet>();
    QString _body;
    QString _tableOfContents;
};

} // namespace webweave
