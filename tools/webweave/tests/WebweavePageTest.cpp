// Pages written by the real tool: a document alone, a book's table of contents and chapters,
// a part's sections, a linked document appended, the transcript and the opened page, and a
// job that changes nothing on the database.
#include "WebweaveSupport.h"

#include <tools/common/JobWalk.h>
#include <tools/testing/TableRows.h>

#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/ChapterKind.h>
#include <document/model/Document.h>
#include <document/signature/Author.h>
#include <document/testing/ContentFixtures.h>

#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/values/Array.h>
#include <platform/dbclient/testing/LiveDatabase.h>

#include <QMap>

using namespace webweavetest;
using namespace documenttest;

namespace {

// The golden page of the case, its "{name}" places filled.
QString golden(const QString &name, const QHash<QString, QString> &places)
{
    // A missing golden file reads as empty text, so the comparison with a written page fails.
    QString text =
        textFile(QStringLiteral(WEBWEAVE_TEST_DATA "/") + name + QStringLiteral(".expected"));
    // The values are keys in digits and contain no braces, so the order in which places are filled
    // doesn't matter.
    for (auto it = places.begin(); it != places.end(); ++it)
        text.replace(u'{' + it.key() + u'}', it.value());
    return text;
}

// Keys come from the database and can differ between runs, which is why the golden pages hold
// places for them.
QString keyText(keelstone::FBObject &object)
{
    return QString::number(keyOf(object));
}

// Every table's rows as the system user reads them.
QMap<QString, QStringList> tableContents(const keelstone::FBModel &model)
{
    auto connection = livetest::connectAs();
    return connection ? jobgate::tableRows(*connection, model)
                      : QMap<QString, QStringList>{{QStringLiteral("<no database>"), {}}};
}

} // namespace

class WebweavePage : public LiveDocuments
{
protected:
    // "Two chapters": chapters "Chapter A" and "Chapter B" (inserted in the other order) of
    // two sections each; their keys for the golden page.
    int saveTwoChapterBook(QHash<QString, QString> &places)
    {
        Context context(model);
        auto book = documenttesting::insert<tessaline::Book>(*context, QStringLiteral("Book"));
        // The ampersand checks that the title is escaped when it goes into the page.
        book->setTitle(QStringLiteral("Two chapters & more"));
        book->createSignatureWithAuthor(documenttesting::fixtureAuthor());
        int n = 0;
        // B is inserted first but gets sort index 4, and A gets 2. A walk in insertion order would
        // put B first and fail against the golden page.
        for (const QString &letter : {QStringLiteral("B"), QStringLiteral("A")}) {
            auto chapter =
                documenttesting::insert<tessaline::Chapter>(*context, QStringLiteral("Chapter"));
            chapter->takeValueForKey(core::str(QStringLiteral("Chapter ") + letter),
                                     QStringLiteral("title"));
            chapter->takeValueForKey(core::num(letter == u'A' ? 2 : 4),
                                     QStringLiteral("sortIndex"));
            book->addObjectToBothSidesOfRelationshipWithKey(chapter, QStringLiteral("chapters"));
            // Counts down for the same reason: B2 is added with index 4 before B1 with index 2,
            // yet B1 must be read first.
            for (int i = 2; i >= 1; --i) {
                const QString name = letter + QString::number(i);
                auto section = documenttesting::insertSection(
                    *context, QStringLiteral("Section ") + name,
                    QStringLiteral("The text of section %1.").arg(name));
                // The second first: the rows' order is not the sections' order.
                documenttesting::addSectionToChapter(*context, *chapter, *section, 2 * i);
                // Kept in the fixture's maps until the save, so that the keys can be looked up by
                // short names afterwards.
                sections.insert(name, section);
            }
            chapters.insert(letter, chapter);
            ++n;
        }
        book->registerModificationByUser(documenttesting::fixtureAuthor());
        context->saveChanges();
        // Fills places such as chapterA and sectionA1 from the saved objects.
        for (auto it = chapters.begin(); it != chapters.end(); ++it)
            places.insert(QStringLiteral("chapter") + it.key(), keyText(*it.value()));
        for (auto it = sections.begin(); it != sections.end(); ++it)
            places.insert(QStringLiteral("section") + it.key(), keyText(*it.value()));
        const int key = keyOf(*book);
        // The maps belong to the fixture and outlive this method's context, so the objects are let
        // go while the context still exists.
        chapters.clear();
        sections.clear();
        return key;
    }

    QHash<QString, core::Ref<tessaline::Chapter>> chapters;
    QHash<QString, core::Ref<tessaline::Section>> sections;
};

TEST_F(WebweavePage, ADocumentHasNoTableOfContents)
{
    QHash<QString, QString> places;
    int key = 0;
    {
        Context context(model);
        auto document = documenttesting::makeFixtureDocument(*context, 3);
        context->saveChanges();
        key = keyOf(*document);
        // The place name is the section's title without spaces, so a section titled Section 1
        // fills the place Section1.
        for (const auto &section : documenttesting::sectionsInReadingOrder(*document))
            places.insert(section->string().remove(u' '), keyText(*section));
    }
    Site site;
    const jobgate::JobOutcome outcome = run(htmlJob(QStringLiteral("Document"), key, site.path()));
    ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
    EXPECT_EQ(site.page(), golden(QStringLiteral("document"), places));
    // Only a book adds contents entries, and without entries page() leaves the heading out.
    EXPECT_FALSE(site.page().contains(QStringLiteral("Contents")));
    EXPECT_EQ(site.files(), QStringList{QStringLiteral("index.html")});
}

TEST_F(WebweavePage, ABookListsItsChaptersAndIsOpened)
{
    QHash<QString, QString> places;
    const int key = saveTwoChapterBook(places);
    Site site;
    Desktop desktop;
    const jobgate::JobOutcome outcome =
        run(htmlJob(QStringLiteral("Book"), key, site.path()), desktop.environment());
    ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
    EXPECT_EQ(site.page(), golden(QStringLiteral("book"), places));
    // The whole transcript is compared. The blank line after Section B2 is the empty error message
    // with its line break, and A precedes B although it was stored later.
    EXPECT_EQ(outcome.transcript,
              QStringLiteral("GeneratingHTML\nChapter A\n - Section A1\n - Section A2\n"
                             "Chapter B\n - Section B1\n - Section B2\n\nWritingFiles\n"
                             "WritingPics\nTrying to open %1\nDone")
                  .arg(site.file(QStringLiteral("index.html"))));
    // The opener was started with exactly one argument, the path of the page.
    EXPECT_EQ(desktop.opened(), QStringLiteral("1|") + site.file(QStringLiteral("index.html")));
}

TEST_F(WebweavePage, APartsSectionsAndALinkedDocumentAreWrittenOnce)
{
    int key = 0;
    {
        Context context(model);
        auto other = documenttesting::makeFixtureDocument(*context, 2);
        other->titleBody()->setString(QStringLiteral("Linked document"));
        other->body()->setString(QStringLiteral("The linked document's own text."));
        // The link leads to a section inside the other document, but the text looked for below is
        // the document's own: a reference to a part brings in the whole.
        auto target = core::cast<tessaline::Section>(other->sortedSubsections()->objectAtIndex(0));
        // Chapters: 1 front matter, 2 a part, 3 and 4 normal, 5 the appendix, 6 back matter;
        // the last normal chapter's last section (content of a generated section 2: a figure)
        // refers to the other document's section.
        auto book = documenttesting::makeFixtureBook(*context, 6, 12);
        // Chapters 2, 3 and 4 are the main matter, so index 2 is chapter 4. Its sections are 4 and
        // 10, and the last row below gives section 10.
        const core::Ref<core::Array> main = book->mainMatterChapters();
        auto last = core::cast<tessaline::Chapter>(main->objectAtIndex(2));
        auto rows = jobtool::sortedByIndex(*last, QStringLiteral("chapter_sections"));
        auto section =
            core::cast<tessaline::Section>(rows.back()->valueForKey(QStringLiteral("section")));
        documenttesting::GeneratedContent content;
        // Puts the link and a figure into section 10. If this failed, the checks on the appended
        // text and the images would have nothing to find.
        ASSERT_TRUE(
            documenttesting::fillSectionContent(*context, *section, 2, target.get(), {}, content));
        context->saveChanges();
        key = keyOf(*book);
    }
    Site site;
    const jobgate::JobOutcome outcome = run(htmlJob(QStringLiteral("Book"), key, site.path()));
    ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
    const QString page = site.page();
    // Every chapter in stored order, the part's sections (2 and 8) among them.
    EXPECT_TRUE(outcome.transcript.startsWith(QStringLiteral(
        "GeneratingHTML\nFrontmatter\n - Section 1\n - Section 7\nChapter 2\n - Section 2\n"
        " - Section 8\nChapter 3\n - Section 3\n - Section 9\nChapter 4\n - Section 4\n"
        " - Section 10\nAppendix\n - Section 5\n - Section 11\nBackmatter\n - Section 6\n"
        " - Section 12\n\nWritingFiles\n")))
        << outcome.transcript.toStdString();
    // One contents entry for each chapter, the part included. The appended document adds none, as
    // writeObject() gives a section no entry.
    EXPECT_EQ(page.count(QStringLiteral("<h4>")), 6);
    EXPECT_EQ(page.count(QStringLiteral("<h1>")), 7) << "the contents and six chapters";
    EXPECT_TRUE(page.contains(QStringLiteral("Section 8</a>")));
    // The linked document follows the book, once, under no heading of its own.
    const qsizetype linked = page.indexOf(QStringLiteral("The linked document's own text."));
    // Appended text must come after the last section of the book. A missing text would give -1
    // here, and the count below rules out a second copy.
    EXPECT_GT(linked, page.indexOf(QStringLiteral("The text of section 12.")));
    EXPECT_EQ(page.count(QStringLiteral("The linked document's own text.")), 1);
    // The search is case-sensitive, so it finds the title and not the words in the document's
    // text. The title is absent because appended objects are written without it.
    EXPECT_FALSE(page.contains(QStringLiteral("Linked document")));
    EXPECT_EQ(page.indexOf(QStringLiteral("<h1>"), linked), -1);
    // Every image of the page is a written file.
    const QStringList sources = site.imageSources();
    // Without this check a page with no images would pass the loop unnoticed.
    EXPECT_FALSE(sources.isEmpty());
    for (const QString &source : sources)
        EXPECT_TRUE(QFile::exists(site.file(source))) << source.toStdString();
}

// The same book is used twice: once for a full run between two readings of the tables, and once
// for a run whose folder can't be made.
TEST_F(WebweavePage, AJobChangesNothingAndAnUncreatableFolderWritesNothing)
{
    QHash<QString, QString> places;
    int key = 0;
    {
        Context context(model);
        // A book with generated content, so that the run also reads and writes figures.
        auto book = documenttesting::makeContentBook(*context, 6, 12);
        context->saveChanges();
        key = keyOf(*book);
    }
    const auto before = tableContents(*model);
    ASSERT_FALSE(before.isEmpty());
    {
        Site site;
        const jobgate::JobOutcome outcome = run(htmlJob(QStringLiteral("Book"), key, site.path()));
        ASSERT_EQ(outcome.status, 0) << outcome.transcript.toStdString();
        // More than the page alone was written, so the comparison of the tables covers the figure
        // work too.
        EXPECT_GT(site.files().size(), 1);
    }
    EXPECT_EQ(tableContents(*model), before);

    // Under a regular file no folder can be made: the error with the path, and no file.
    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("plain"));
    // An empty regular file takes the place where a parent folder would be needed, so creating
    // plain/site must fail.
    QFile(file).open(QIODevice::WriteOnly);
    const QString path = file + QStringLiteral("/site");
    const jobgate::JobOutcome outcome = run(htmlJob(QStringLiteral("Book"), key, path));
    // A folder that can't be made is reported in the transcript and not in the exit status, since
    // writeFiles() prints the error and returns.
    EXPECT_EQ(outcome.status, 0);
    // The error is the last thing before Done, so neither figures nor the opening of a page came
    // after it.
    EXPECT_TRUE(outcome.transcript.endsWith(
        QStringLiteral("\nWritingFiles\nFileCreationError %1\n\nDone").arg(path)))
        << outcome.transcript.right(300).toStdString();
    EXPECT_FALSE(outcome.transcript.contains(QStringLiteral("WritingPics")));
    // The tool removes whatever is at its output path before creating the folder; this shows that
    // the parent file survived and nothing was put beside it.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("plain")});
    // An unreadable file would also read as empty, so this check counts only together with the
    // listing above.
    EXPECT_EQ(readFile(file), QByteArray());
}
