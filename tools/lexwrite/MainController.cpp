/*
 * Turns the job's object into LaTeX text, writes it with its bibliography and support files into a
 * fresh output folder, and can then run a filter over the result. The body is generated first:
 * while the document library writes it, its call-backs collect citations, references, theorem
 * names and figures in the members. The preamble, the appended objects and the bibliography are
 * built from those collections, so they must come after the text that fills them. The state of a
 * single run travels in Job, and stored changes are saved only if the whole run succeeds.
 */
#include "MainController.h"

#include <tools/common/FilterRunner.h>
#include <tools/common/JobDictionary.h>
#include <tools/common/JobEditingContext.h>
#include <tools/common/JobWalk.h>

#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/ChapterKind.h>
#include <document/model/Document.h>
#include <document/model/Section.h>
#include <document/settings/FBUserDefaults.h>
#include <document/signature/Signature.h>
#include <document/signature/SignedRoot.h>
#include <document/text/NSStringBibliographyExtension.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/FBStringLatexExtension.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/FBObjectID.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Date.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/Workspace.h>

#include <QSaveFile>

#include <algorithm>
#include <ctime>

namespace lexwrite {

CORE_DEFINE_CLASS(MainController, jobtool::MainController, "LexwriteMainController") {}

namespace {

// The book sections written between two collections of the context's garbage.
constexpr size_t SectionsPerCollection = 10;

// The largest text one printString carries; longer texts go in consecutive pieces.
constexpr qsizetype PrintPiece = 16 * 1024 * 1024;

// The target is replaced at commit, so when the open or the write fails, false comes back and no
// partial file appears under the final name.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Null when the section's abstract is missing or isn't a Body. A present abstract can still be
// empty, so callers also check its length.
core::Ref<core::AttributedString> abstractOf(tessaline::Section &section)
{
    auto body = core::cast<tessaline::Body>(section.valueForKey(QStringLiteral("abstract")));
    return body ? core::Ref<core::AttributedString>(body->attributedString()) : nullptr;
}

// The date as the C library's "%x" writes it in the process's time locale.
QString localeDate(const core::Id &value)
{
    auto date = core::cast<core::Date>(value);
    if (!date)
        return {};
    // The cast drops fractions of a second, and localtime_r applies the process's time zone. In
    // the "C" locale 5 March 2024 comes out as "03/05/24".
    const std::time_t seconds = std::time_t(date->timeIntervalSince1970());
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[128];
    // strftime returns 0 when the text doesn't fit the buffer, which makes the date an empty
    // string.
    const size_t length = std::strftime(text, sizeof text, "%x", &parts);
    return QString::fromLocal8Bit(text, qsizetype(length));
}

} // namespace

// What one run needs, handed from writer to writer. Results that arrive through the generator's
// call-backs can't be kept here, as those calls don't carry the job; they go to the controller's
// members.
struct MainController::Job
{
    core::Ref<core::Dictionary> dictionary;
    // Not owned: it points into the JobEditingContext on lexwrite's stack and is valid only during
    // that call.
    keelstone::FBEditingContext *context = nullptr;
    core::Ref<keelstone::FBObject> object;
    bool createTitlePage = false;
    bool createTableOfContents = false;
    bool typerun = false;
    bool createBibliography = false;
    bool includeListOfFigures = false;
    bool includeListOfTables = false;
    bool makeIndex = false;
    bool isBook = false;
    // Set by writeAppendedObjects when it opens the environment for a book's referenced objects,
    // and read by writeJob to close it after the last one. The book's own appendix doesn't use it.
    bool appendixOpened = false;
    QString body;
    QString bibliography;
};

MainController::MainController() : _theoromDic(core::MutableDictionary::with()) {}

MainController::~MainController() = default;

// Must run before any text is generated, because citeTagForForm and
// supportsMultipleCitationOptions answer from these flags while the body is being written.
void MainController::setBibliographyStyle(const QString &style)
{
    _apaStyle = tessaline::isApaciteStyle(style);
    _naturalStyle = tessaline::isNaturalStyle(style);
}

// Without a usable "objectID" the object stays null, and writeJob still produces a LaTeX file,
// just with no body text. Saving is what keeps the figure conversions cached during the run, and a
// run that fails skips it.
void MainController::lexwrite()
{
    Job job;
    job.dictionary = userInfo();
    jobtool::JobEditingContext context(job.dictionary);
    job.context = &context.context();
    auto objectID = job.dictionary ? core::cast<keelstone::FBObjectID>(
                                         job.dictionary->objectForKey(QStringLiteral("objectID")))
                                   : nullptr;
    job.object = objectID ? job.context->objectForObjectID(objectID) : nullptr;
    if (writeJob(job))
        job.context->saveChanges();
}

// The order matters: settings and filter kind first, since figures depend on them, then the body,
// then everything derived from it, and the filter last, when its input files are on disk. False
// means the run stopped early; the cause has been printed by then.
bool MainController::writeJob(Job &job)
{
    const auto &d = job.dictionary;
    job.createTitlePage = jobtool::isSwitchSet(d, QStringLiteral("createTitlePage"));
    job.createTableOfContents = jobtool::isSwitchSet(d, QStringLiteral("createTableOfContents"));
    job.typerun = jobtool::isSwitchSet(d, QStringLiteral("typerun"));
    job.createBibliography = jobtool::isSwitchSet(d, QStringLiteral("createBibliography"));
    job.includeListOfFigures = jobtool::isSwitchSet(d, QStringLiteral("includeListOfFigures"));
    job.includeListOfTables = jobtool::isSwitchSet(d, QStringLiteral("includeListOfTables"));
    job.makeIndex = jobtool::isSwitchSet(d, QStringLiteral("makeIndex"));

    // The output folder: whatever is there goes, links included (never their targets).
    auto *files = core::FileManager::defaultManager();
    _latexPath = jobtool::stringForKey(d, QStringLiteral("latexPath"));
    files->removeFileAtPath(_latexPath);
    if (_latexPath.isEmpty() || !files->createDirectoryAtPath(_latexPath)) {
        printLocalizedStringArgument(QStringLiteral("FileCreationError"),
                                     core::Id(core::str(_latexPath)));
        return false;
    }

    // Comes before the reads of the user defaults below and in the figure and document-class code,
    // so that they see the job's settings.
    jobtool::installJobSettings(d);
    const QString filterName = jobtool::stringForKey(d, QStringLiteral("filter"));
    // A kind above 0 selects PostScript output, which decides both the figure format and the name
    // of the file shown at the end. If several entries share the name, the last one wins; if none
    // matches, the flag keeps its value.
    if (auto filters =
            core::cast<core::Array>(tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(
                QStringLiteral("filters"))))
        for (const core::Id &each : *filters)
            if (auto entry = core::cast<core::Dictionary>(each);
                entry && jobtool::stringForKey(entry, QStringLiteral("name")) == filterName)
                _createPostScript = tessaline::integerValueOfSetting(
                                        entry->objectForKey(QStringLiteral("kind"))) > 0;

    printLocalizedString(QStringLiteral("GeneratingLaTeX"));
    // Clears older messages so that the text printed after the body covers this run alone.
    keelstone::FBErrorManager::clear();
    setBibliographyStyle(jobtool::stringForKey(d, QStringLiteral("bibliographyStyle")));

    if (job.object) {
        job.isBook = bool(core::cast<tessaline::Book>(job.object));
        writeObject(job, *job.object);
        if (core::cast<tessaline::Section>(job.object) || job.isBook)
            writeAppendedObjects(job);
    }
    // Closed here and not in writeAppendedObjects, whose handler runs once per object and can't
    // tell which is the last.
    if (job.appendixOpened)
        job.body += QStringLiteral("\\end{appendix}\n");
    printString(keelstone::FBErrorManager::errorMessage() + u'\n');

    printLocalizedString(QStringLiteral("CreatingBibliography"));
    // Read after the body and the appended objects, as both can add citations. A key that finds no
    // entry is skipped.
    const core::Ref<core::Array> cited = _bibliographySet->allObjects();
    for (const core::Id &key : *cited)
        if (auto entry =
                job.context->objectWithPrimaryKeyEntityName(key, QStringLiteral("Bibliography")))
            job.bibliography +=
                core::cast<tessaline::Bibliography>(entry)
                    ? core::cast<tessaline::Bibliography>(entry)->latexRepresentation()
                    : QString();

    printLocalizedString(QStringLiteral("WritingFiles"));
    // head must run after the body, because the theorem names it defines are collected while the
    // body is written.
    const QString tex = head(job) + job.body + tail(job);
    // The text now lives in tex, so the second copy of a possibly very large body is released.
    job.body.clear();
    const QString texPath = _latexPath + QStringLiteral("/output.tex");
    if (!writeAtomically(texPath, tex.toUtf8())) {
        printLocalizedStringArgument(QStringLiteral("FileSaveError"), core::Id(core::str(texPath)));
        return false;
    }
    printLong(tex);

    writeRequiredBibFiles(
        core::cast<core::Dictionary>(d->objectForKey(QStringLiteral("requiredBibFiles"))));
    if (!copyDocumentClassFiles(jobtool::stringForKey(d, QStringLiteral("documentClass"))))
        return false;

    // The tail refers to this file as "output", so it has to exist before the filter runs.
    const QString bibPath = _latexPath + QStringLiteral("/output.bib");
    if (!writeAtomically(bibPath, job.bibliography.toUtf8())) {
        printLocalizedStringArgument(QStringLiteral("FileSaveError"), core::Id(core::str(bibPath)));
        return false;
    }

    if (job.typerun) {
        // A filter that throws ends the run with false, so the stored changes are not saved,
        // although the written files stay in the folder.
        try {
            jobtool::runFilter(*this, filterName, job.makeIndex, QStringLiteral("output"),
                               _latexPath);
        } catch (const core::Exception &e) {
            printString(e.description() + u'\n');
            return false;
        }
        ui::Workspace *workspace = ui::Workspace::sharedWorkspace();
        workspace->noteFileSystemChanged(_latexPath);
        workspace->selectFileInFileViewerRootedAtPath(
            _latexPath +
                (_createPostScript ? QStringLiteral("/output.ps") : QStringLiteral("/output.pdf")),
            QString());
    }
    return true;
}

// The title goes through the same generator as the body, so a citation or reference inside it is
// registered as well. A section without a title gives an empty string.
QString MainController::sectionTitle(tessaline::Section &section)
{
    auto title = section.titleBody();
    return title
               ? tessaline::latexRepresentationWithLaTeXGenerator(*title->attributedString(), *this)
               : QString();
}

// The object is marked done before its text is generated, so a reference back to it, from itself
// or from an appended object, finds it already registered. An object that is neither a section nor
// a book adds no text.
void MainController::writeObject(Job &job, keelstone::FBObject &object)
{
    registerDoneGlobalID(object.globalID());
    if (auto *section = dynamic_cast<tessaline::Section *>(&object)) {
        if (auto abstract = abstractOf(*section); abstract && abstract->length() > 0)
            job.body += QStringLiteral("\\begin{abstract}") +
                        tessaline::latexRepresentationWithLaTeXGenerator(*abstract, *this) +
                        QStringLiteral("\\end{abstract}");
        // Only the object the job was started for gets a table of contents, placed after its
        // abstract; sections appended later through this method get none.
        if (job.createTableOfContents && &object == job.object.get())
            job.body += QStringLiteral("\\tableofcontents\n\n");
        job.body += tessaline::latexRepresentationWithLaTeXGenerator(*section, *this);
    } else if (auto *book = dynamic_cast<tessaline::Book *>(&object)) {
        writeBook(job, *book);
    }
}

// The two flags place the section's title. Main chapters pass true and false: the title is part of
// the generated text. Front matter, back matter and appendix pass false and true: each section
// becomes a chapter of its own with the title as heading.
void MainController::writeChapterSections(Job &job, tessaline::Chapter &chapter, bool includeTitle,
                                          bool withHeading)
{
    // Each section's text and carriers live in a scope of their own and are gone before the
    // next section. The stored objects its writing woke are let go a few sections at a time:
    // neighbouring sections refer to each other and cite the same entries, which would
    // otherwise be fetched again for every section, while a batch holds no more than a few
    // sections' rows.
    const auto rows = jobtool::sortedByIndex(chapter, QStringLiteral("chapter_sections"));
    // Only the IDs are kept across the loop. Each section is fetched again when its turn comes, so
    // the list holds no stored objects in memory while batches are let go.
    std::vector<core::Id> keys;
    for (const auto &row : rows)
        if (auto section =
                core::cast<tessaline::Section>(row->valueForKey(QStringLiteral("section"))))
            keys.push_back(core::Id(section->globalID()));
    std::vector<core::Ref<tessaline::Section>> batch;
    // Sections are invalidated before the collection, and the batch drops its references in
    // between, so that nothing here still holds them when the context collects.
    const auto letGo = [&] {
        for (const auto &section : batch)
            section->invalidate();
        batch.clear();
        job.context->collectGarbageAndInvalidate(false);
    };
    for (const core::Id &key : keys) {
        auto section = core::cast<tessaline::Section>(
            job.context->objectForGlobalID(core::cast<keelstone::FBGlobalID>(key)));
        if (!section)
            continue;
        {
            auto text = section->attributedStringForLevelIncludeTitlePropertyObserver(
                1, includeTitle, nullptr);
            // Sections written as part of a book count as done too, so that they are not appended
            // again when another section refers to them.
            registerDoneGlobalID(section->globalID());
            printString(QStringLiteral(" - %1\n").arg(section->string()));
            if (withHeading)
                job.body += QStringLiteral("\\chapter{%1}\n").arg(sectionTitle(*section));
            job.body += tessaline::latexRepresentationWithLaTeXGenerator(*text, *this);
        }
        batch.push_back(std::move(section));
        // With 23 sections this fires after the 10th and the 20th, and the call after the loop
        // handles the remaining 3.
        if (batch.size() >= SectionsPerCollection)
            letGo();
    }
    letGo();
}

// Writes the parts in the order of a LaTeX book: front matter, contents, main chapters, appendix,
// back matter. The appendix environment opened here is also closed here, so objects appended later
// open another one.
void MainController::writeBook(Job &job, tessaline::Book &book)
{
    auto front = book.frontmatter();
    auto back = book.backmatter();
    // Either part is enough to turn on all three matter commands. A book with back matter alone
    // still gets \frontmatter, with nothing but the table of contents, if any, before \mainmatter.
    const bool matter = front || back;
    if (matter) {
        job.body += QStringLiteral("\\frontmatter\n");
        printString(QStringLiteral("Frontmatter:\n"));
        if (front)
            writeChapterSections(job, *front, false, true);
    }
    if (job.createTableOfContents)
        job.body += QStringLiteral("\\tableofcontents\n\n");
    if (matter) {
        job.body += QStringLiteral("\n\\mainmatter\n");
        printString(QStringLiteral("Mainmatter:\n"));
    }
    if (auto chapters = book.mainMatterChapters())
        for (const core::Id &each : *chapters) {
            auto chapter = core::cast<tessaline::Chapter>(each);
            if (!chapter)
                continue;
            auto titleValue =
                core::cast<core::String>(chapter->valueForKey(QStringLiteral("title")));
            const QString title = titleValue ? titleValue->string() : QString();
            // A part gives just its heading; any sections attached to it are not written.
            if (chapter->kind() == tessaline::PARTCHAPTERKIND) {
                job.body +=
                    QStringLiteral("\\part{%1}\n\n").arg(keelstone::latexRepresentation(title));
                continue;
            }
            job.body +=
                QStringLiteral("\\chapter{%1}\n\n").arg(keelstone::latexRepresentation(title));
            printString(title + u'\n');
            // Only the first section's abstract is used, as an introduction right below the
            // chapter heading and without an abstract environment. Abstracts of later sections are
            // left out.
            const auto rows = jobtool::sortedByIndex(*chapter, QStringLiteral("chapter_sections"));
            if (!rows.empty())
                if (auto first = core::cast<tessaline::Section>(
                        rows.front()->valueForKey(QStringLiteral("section"))))
                    if (auto abstract = abstractOf(*first); abstract && abstract->length() > 0)
                        job.body +=
                            tessaline::latexRepresentationWithLaTeXGenerator(*abstract, *this);
            writeChapterSections(job, *chapter, true, false);
        }
    // An appendix without sections is skipped entirely, so no empty environment is written.
    if (auto appendix = book.appendix();
        appendix &&
        !jobtool::sortedByIndex(*appendix, QStringLiteral("chapter_sections")).empty()) {
        job.body += QStringLiteral("\\begin{appendix}\n");
        printString(QStringLiteral("Backmatter:\n"));
        writeChapterSections(job, *appendix, false, true);
        job.body += QStringLiteral("\\end{appendix}\n");
    }
    if (matter) {
        job.body += QStringLiteral("\\backmatter\n");
        printString(QStringLiteral("Backmatter:\n"));
        if (back)
            writeChapterSections(job, *back, false, true);
    }
}

// Takes the objects that were referenced but not yet written. Writing one can register further
// references, because the handler goes through writeObject and the same generator.
void MainController::writeAppendedObjects(Job &job)
{
    jobtool::writeReferencedObjects(
        *job.context, *_referencedGlobalIDs, *_doneGlobalIDs, [&](keelstone::FBObject &object) {
            // In a book each appended object becomes a chapter of an appendix that the first one
            // opens. For a single section the objects simply follow the body, with no heading
            // added here.
            if (job.isBook) {
                QString title;
                if (auto *section = dynamic_cast<tessaline::Section *>(&object))
                    title = sectionTitle(*section);
                else if (auto value =
                             core::cast<core::String>(object.valueForKey(QStringLiteral("title"))))
                    title = keelstone::latexRepresentation(value->string());
                if (!job.appendixOpened)
                    job.body += QStringLiteral("\\begin{appendix}\n");
                job.appendixOpened = true;
                job.body += QStringLiteral("\\chapter{%1}\n").arg(title);
            }
            if (!dynamic_cast<tessaline::Section *>(&object) &&
                !dynamic_cast<tessaline::Book *>(&object))
                return false;
            writeObject(job, object);
            return true;
        });
}

// Builds everything before the body. It isn't const because generating a section's title can
// register citations and theorems through the call-backs.
QString MainController::head(Job &job)
{
    const auto &d = job.dictionary;
    QString text;
    const QString preamble = jobtool::stringForKey(d, QStringLiteral("preamble"));
    // Only a null preamble is skipped; an empty one still adds a line break.
    if (!preamble.isNull())
        text += preamble + u'\n';
    const QString package = jobtool::stringForKey(d, QStringLiteral("bibliographyPackage"));
    if (job.createBibliography && !package.isEmpty() && package != QLatin1String("standard")) {
        const QString options = jobtool::stringForKey(d, QStringLiteral("bibliographyOptions"));
        text += QStringLiteral("\\usepackage%1{%2}\n")
                    .arg(options.isEmpty() ? QString() : u'[' + options + u']', package);
    }
    if (job.makeIndex)
        text += QStringLiteral("\\makeindex\n");
    text += QStringLiteral("\\begin{document}\n");
    if (job.createTitlePage && job.object) {
        QString title;
        QString author;
        if (auto section = core::cast<tessaline::Section>(job.object))
            title = sectionTitle(*section);
        else if (auto book = core::cast<tessaline::Book>(job.object))
            title = keelstone::latexRepresentation(book->title());
        if (auto *signedRoot = dynamic_cast<tessaline::SignedRoot *>(job.object.get()))
            if (auto signature = signedRoot->signatureObject())
                author = signature->authorStringForTitlePage();
        // Other objects get an empty \date{}, which keeps LaTeX from printing the current day.
        const bool dated =
            core::cast<tessaline::Document>(job.object) || core::cast<tessaline::Book>(job.object);
        const QString date = dated ? keelstone::latexRepresentation(localeDate(
                                         job.object->valueForKey(QStringLiteral("modified"))))
                                   : QString();
        text += QStringLiteral("\\title{%1}\n\\author{%2}\n\\date{%3}\n\\maketitle\n\n")
                    .arg(title, author, date);
    }
    // Placed after the title so that a theorem first met there is defined too. The generated name
    // is the environment and the key is the printed heading: key "Lemma" as first theorem gives
    // \newtheorem{theorem_0}{Lemma}[section], numbered within sections.
    for (const QString &key : std::as_const(_theoremKeys))
        text += QStringLiteral("\\newtheorem{%1}{%2}[section]\n")
                    .arg(core::cast<core::String>(_theoromDic->objectForKey(key))->string(), key);
    return text;
}

QString MainController::tail(const Job &job) const
{
    QString text;
    if (job.includeListOfFigures)
        text += QStringLiteral("\\listoffigures\n");
    if (job.includeListOfTables)
        text += QStringLiteral("\\listoftables\n");
    // Without a citation the commands are left out, since LaTeX reports an error for a
    // bibliography with no items.
    if (job.createBibliography && _bibliographySet->count() > 0)
        text +=
            QStringLiteral("\\bibliographystyle{%1}\n\\bibliography{output}\n")
                .arg(jobtool::stringForKey(job.dictionary, QStringLiteral("bibliographyStyle")));
    if (job.makeIndex)
        text += QStringLiteral("\\printindex\n");
    return text + QStringLiteral("\\end{document}\n\n");
}

// Pieces are counted in UTF-16 units: a text of 40 Mi units goes out as 16, 16 and 8 Mi. An empty
// text prints nothing.
void MainController::printLong(const QString &text)
{
    for (qsizetype at = 0; at < text.size(); at += PrintPiece)
        printString(text.mid(at, PrintPiece));
}

// The set keeps one copy of each ID, so an entry cited many times appears once in "output.bib".
// Null IDs are ignored.
void MainController::addBibliographyId(const core::Id &bibliographyId)
{
    if (bibliographyId && !core::Null::isNull(bibliographyId.get()))
        _bibliographySet->addObject(bibliographyId);
}

// Form 0 has a command of its own in the apacite and natural styles, and other forms share the
// second one: with a natural style 0 gives \citet and 1 gives \citep. The apacite flag is tested
// first and wins if both are set.
QString MainController::citeTagForForm(unsigned form)
{
    if (_apaStyle)
        return form == 0 ? QStringLiteral("\\fullciteA") : QStringLiteral("\\cite");
    if (_naturalStyle)
        return form == 0 ? QStringLiteral("\\citet") : QStringLiteral("\\citep");
    return QStringLiteral("\\cite");
}

// Together with registerDoneGlobalID this fills the two sets from which writeAppendedObjects works
// out what is still to be written. Null IDs are ignored in both.
void MainController::registerReferencedGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID)
{
    if (globalID)
        _referencedGlobalIDs->addObject(core::Id(globalID));
}

void MainController::registerDoneGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID)
{
    if (globalID)
        _doneGlobalIDs->addObject(core::Id(globalID));
}

// The same key gets the same name throughout a run. New names take the list's size before the
// append, so the first key gets "theorem_0" and the next "theorem_1". Dictionary and list must
// grow together, because head looks up every listed key and uses the result unchecked.
QString MainController::structForTheoremKey(const QString &key)
{
    if (auto known = core::cast<core::String>(_theoromDic->objectForKey(key)))
        return known->string();
    const QString name = QStringLiteral("theorem_%1").arg(_theoremKeys.size());
    _theoromDic->setObjectForKey(core::Id(core::str(name)), key);
    _theoremKeys.append(key);
    return name;
}

} // namespace lexwrite
