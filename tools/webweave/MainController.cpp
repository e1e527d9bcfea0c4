/*
 * Turns the object named by a job into one HTML page with numbered figure files beside it, then
 * opens the page. webweave() sets the order: writeObject() collects body text and, for a book, a
 * table of contents, then objects that were referred to are appended, page() wraps the result, and
 * writeFiles() puts it on disk. During generation this controller is itself passed as the HTML
 * generator, and its call-backs fill the figure queue and the two ID sets. The figures can
 * therefore be written only after all HTML has been generated.
 */
#include "MainController.h"

#include <tools/common/JobDictionary.h>
#include <tools/common/JobEditingContext.h>
#include <tools/common/JobWalk.h>

#include <document/export/NSAttributedStringTessalineHTML.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/Section.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/FBStringHTMLExtension.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/FBObjectID.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/files/Workspace.h>

namespace webweave {

CORE_DEFINE_CLASS(MainController, jobtool::MainController, "WebweaveMainController") {}

MainController::MainController() = default;

MainController::~MainController() = default;

// A job whose object can't be found still runs to the end: page() then gets null and gives an
// empty title and body, and the folder is written as usual.
void MainController::webweave()
{
    const core::Ref<core::Dictionary> job = userInfo();
    // The context is a reference obtained from this object, which therefore has to stay in scope
    // for as long as the context is used.
    jobtool::JobEditingContext editing(job);
    keelstone::FBEditingContext &context = editing.context();
    auto objectID =
        job ? core::cast<keelstone::FBObjectID>(job->objectForKey(QStringLiteral("objectID")))
            : nullptr;
    const core::Ref<keelstone::FBObject> object =
        objectID ? context.objectForObjectID(objectID) : nullptr;
    const QString htmlPath = jobtool::stringForKey(job, QStringLiteral("htmlPath"));

    jobtool::installJobSettings(job);
    printLocalizedString(QStringLiteral("GeneratingHTML"));
    // Cleared before generation, so that the message printed further down belongs to this job.
    // With no error that line of the transcript is blank.
    keelstone::FBErrorManager::clear();

    // Referred objects are appended only when the main object was written. The two sets are shared
    // with the call-backs, so writing an appended object can add further IDs while this call is
    // still running.
    if (object && writeObject(context, *object))
        jobtool::writeReferencedObjects(
            context, *_referencedGlobalIDs, *_doneGlobalIDs,
            [&](keelstone::FBObject &appended) { return writeObject(context, appended); });
    // Comes after the appended objects, because it copies the body as it stands, and before
    // writeFiles(), because a section's title also goes through the generator.
    const QString text = page(object.get());
    _body.clear();
    printString(keelstone::FBErrorManager::errorMessage() + u'\n');
    writeFiles(htmlPath, text);
}

// Marks the object as done before generating its text, so a reference back to it from its own text
// finds it already registered. An object of another kind is marked too, though it adds no text.
bool MainController::writeObject(keelstone::FBEditingContext &context, keelstone::FBObject &object)
{
    registerDoneGlobalID(object.globalID());
    if (auto *section = dynamic_cast<tessaline::Section *>(&object)) {
        // Level 0 without the title: an object written by itself gets no heading in the body. The
        // sections of a book are asked for at level 1 with their titles.
        auto text =
            section->attributedStringForLevelIncludeTitlePropertyObserver(0, false, nullptr);
        _body += tessaline::htmlRepresentationWithHTMLGenerator(*text, *this);
        return true;
    }
    if (auto *book = dynamic_cast<tessaline::Book *>(&object)) {
        writeBook(context, *book);
        return true;
    }
    return false;
}

// Builds the contents and the body in one pass, tied together by primary keys: a chapter with key
// 12 is listed with a link to index.html#chapter12 and its heading carries the anchor chapter12.
// Keys stay distinct where two chapters share a title.
void MainController::writeBook(keelstone::FBEditingContext &context, tessaline::Book &book)
{
    // Chapters of every kind in stored order: a part's sections are written like any other's.
    for (const auto &chapter : jobtool::sortedByIndex(book, QStringLiteral("chapters"))) {
        const QString title = core::textOf(chapter->valueForKey(QStringLiteral("title")));
        // The escaped form goes into the HTML; the transcript below gets the plain title.
        const QString escaped = keelstone::htmlRepresentation(title);
        const core::Id key = chapter->primaryKey();
        _tableOfContents += core::format(
            QStringLiteral("<h4><a href=\"index.html#chapter%@\">%@</a></h4>\n"), key, escaped);
        _body +=
            core::format(QStringLiteral("<h1>%@</h1>\n"),
                         core::format(QStringLiteral("<a name=\"chapter%@\">%@"), key, escaped));
        printString(title + u'\n');
        _tableOfContents += QStringLiteral("<ul>");
        jobtool::forEachChapterSection(context, *chapter, [&](tessaline::Section &section) {
            auto text =
                section.attributedStringForLevelIncludeTitlePropertyObserver(1, true, nullptr);
            // These sections don't pass through writeObject(), so they are registered here.
            // Without this a reference to a section of this book would look like one to an
            // unwritten object.
            registerDoneGlobalID(section.globalID());
            const QString sectionTitle = section.string();
            _tableOfContents +=
                core::format(QStringLiteral("<li><a href=\"index.html#section%@\">%@</a>"),
                             section.primaryKey(), keelstone::htmlRepresentation(sectionTitle));
            printString(QStringLiteral(" - ") + sectionTitle + u'\n');
            _body += tessaline::htmlRepresentationWithHTMLGenerator(*text, *this);
        });
        _tableOfContents += QStringLiteral("</ul>");
    }
}

// Not const, since a section's title is rendered with this controller as the generator. A book's
// title is plain text and only needs escaping. The contents heading appears only if writeBook()
// added entries.
QString MainController::page(keelstone::FBObject *object)
{
    QString title;
    if (auto *book = dynamic_cast<tessaline::Book *>(object)) {
        title = keelstone::htmlRepresentation(book->title());
    } else if (auto *section = dynamic_cast<tessaline::Section *>(object)) {
        if (auto body = section->titleBody())
            title =
                tessaline::htmlRepresentationWithHTMLGenerator(*body->attributedString(), *this);
    }
    QString text = QStringLiteral("<html>\n") +
                   core::format(QStringLiteral("<head><title>%@</title></head>\n"), title) +
                   QStringLiteral("<body bgcolor=\"#ffffff\">\n"
                                  "<font face = \"Helvetica, Arial, Sans Serif\" size = \"2\">\n");
    if (!_tableOfContents.isEmpty())
        text += QStringLiteral("<h1>Contents</h1>\n") + _tableOfContents;
    return text + _body + QStringLiteral("</font>\n</body>\n</html>\n\n");
}

// Works in the order folder, page, figures, opening, and returns at the first failure after
// printing it; the caller is not told.
void MainController::writeFiles(const QString &htmlPath, const QString &page)
{
    printLocalizedString(QStringLiteral("WritingFiles"));
    // The page is whole before the folder goes: a job that fails earlier leaves the old one.
    // Whatever is at the path goes, a link itself rather than its target.
    auto *files = core::FileManager::defaultManager();
    // The result is not checked, as there may be nothing at the path yet. Whether the folder can
    // be made is decided by the next call.
    files->removeFileAtPath(htmlPath);
    if (htmlPath.isEmpty() || !files->createDirectoryAtPath(htmlPath)) {
        printLocalizedStringArgument(QStringLiteral("FileCreationError"),
                                     core::Id(core::str(htmlPath)));
        return;
    }
    const QString pagePath = htmlPath + QStringLiteral("/index.html");
    if (!files->createFileAtPathContents(pagePath, core::Data::with(page.toUtf8()))) {
        printLocalizedStringArgument(QStringLiteral("FileSaveError"),
                                     core::Id(core::str(pagePath)));
        return;
    }
    printLocalizedString(QStringLiteral("WritingPics"));
    // Runs in queue order. A figure that fails ends the job before the page is opened, but the
    // page and the earlier figures stay on disk.
    for (const core::Id &each : *_figureDics)
        if (auto figure = core::cast<core::Dictionary>(each);
            !figure || !writeFigure(*figure, htmlPath))
            return;
    printString(core::format(QStringLiteral("Trying to open %@"), pagePath));
    ui::Workspace::sharedWorkspace()->openFile(pagePath);
}

// An entry's position in the queue is its figure number: with two entries queued,
// numberOfFigures() gives 2 and the next one is figure 2. Entries must not be dropped or
// reordered, or the image tags would name the wrong files.
void MainController::addFigureFileWrapperPathType(const core::Ref<ui::FileWrapper> &fileWrapper,
                                                  const QString &path, int type)
{
    auto entry = core::MutableDictionary::with();
    if (fileWrapper) {
        entry->setObjectForKey(core::Id(fileWrapper), QStringLiteral("fileWrapper"));
        entry->setObjectForKey(core::str(path), QStringLiteral("path"));
        entry->setObjectForKey(core::num(type), QStringLiteral("fileType"));
    }
    _figureDics->addObject(core::Id(entry));
}

void MainController::registerDoneGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID)
{
    if (globalID)
        _doneGlobalIDs->addObject(core::Id(globalID));
}

// A repeated reference adds nothing to the set, so the object keeps the place of its first
// mention.
void MainController::registerReferencedGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID)
{
    if (globalID)
        _referencedGlobalIDs->addObject(core::Id(globalID));
}

} // namespace webweave
