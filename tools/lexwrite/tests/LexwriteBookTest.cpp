// Books written by the real tool: front matter, chapters, a part, the appendix and the back
// matter in their places, one section at a time as the log shows, and a linked document
// appended in one appendix block.
#include "LexwriteSupport.h"

#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/ChapterKind.h>
#include <document/model/Document.h>
#include <document/testing/ContentFixtures.h>

#include <platform/core/values/Array.h>

using namespace lexwritetest;
using namespace documenttest;

namespace {

// The chapter's sections in "sortIndex" order.
std::vector<core::Ref<tessaline::Section>> sectionsOf(tessaline::Chapter &chapter)
{
    // The order is kept in the rows that join a chapter to its sections, not in the sections, so
    // each section is paired with its row's index until the sorting is done.
    std::vector<std::pair<long long, core::Ref<tessaline::Section>>> rows;
    auto held = core::cast<core::Array>(chapter.valueForKey(QStringLiteral("chapter_sections")));
    for (const core::Id &each : *held) {
        auto row = core::cast<keelstone::FBObject>(each);
        rows.emplace_back(
            core::cast<core::Number>(row->valueForKey(QStringLiteral("sortIndex")))
                ->longLongValue(),
            core::cast<tessaline::Section>(row->valueForKey(QStringLiteral("section"))));
    }
    // Compares the indexes alone, since a plain comparison of pairs would go on to the references
    // when two indexes are equal.
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<core::Ref<tessaline::Section>> out;
    for (auto &row : rows)
        out.push_back(row.second);
    return out;
}

// The positions of the texts in the tree, in the order given; -1 where one is missing.
std::vector<qsizetype> positions(const QString &tex, const QStringList &texts)
{
    // Each text is searched from the start of the tree, so the answer is its first occurrence. A
    // text that can occur twice needs enough of its surroundings to be told apart.
    std::vector<qsizetype> out;
    for (const QString &text : texts)
        out.push_back(tex.indexOf(text));
    return out;
}

} // namespace

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class LexwriteBook : public LiveDocuments
{
};

// Builds one book with all kinds of chapter and a reference out of it, runs the tool once, and
// then checks the same order twice: in the transcript and in the written tree.
TEST_F(LexwriteBook, EveryKindOfChapterInItsPlaceAndALinkedDocumentAppended)
{
    // Declared outside the block because it outlives the editing context: the job is given the
    // book's key, not the objects.
    int key = 0;
    {
        Context context(model);
        auto other = documenttesting::makeFixtureDocument(*context, 2);
        other->titleBody()->setString(QStringLiteral("Linked document"));
        // The reference made further down points at this section, and that alone brings the other
        // document into the book's tree.
        auto target = core::cast<tessaline::Section>(other->sortedSubsections()->objectAtIndex(0));
        // Chapters: 1 front matter, 2 a part, 3 and 4 normal, 5 the appendix, 6 back matter.
        auto book = documenttesting::makeFixtureBook(*context, 6, 12);
        std::vector<core::Ref<tessaline::Chapter>> chapters;
        const core::Ref<core::Array> main = book->mainMatterChapters();
        // The main matter is the part and the two normal chapters, so index 0 is chapter 2, index
        // 1 is chapter 3 and index 2 is chapter 4.
        for (const core::Id &each : *main)
            chapters.push_back(core::cast<tessaline::Chapter>(each));
        ASSERT_EQ(chapters.size(), 3u);
        auto first = sectionsOf(*chapters[1]).front();
        auto abstract = core::cast<tessaline::Body>(first->valueForKey(QStringLiteral("abstract")));
        ASSERT_TRUE(abstract);
        abstract->setString(QStringLiteral("Abstract of the first chapter."));
        // The second normal chapter's last section refers to the other document's section.
        documenttesting::GeneratedContent content;
        ASSERT_TRUE(documenttesting::fillSectionContent(*context, *sectionsOf(*chapters[2]).back(),
                                                        0, target.get(), {}, content));
        // The tool reads what is stored, so the changes must be saved before it runs.
        context->saveChanges();
        key = keyOf(*book);
    }
    Tree tree;
    // The fixed locale keeps the output independent of the settings of the machine that runs the
    // test.
    const jobgate::JobOutcome outcome = run(
        lexwriteJob(QStringLiteral("Book"), key, tree.path(),
                    {QStringLiteral("createTableOfContents"), QStringLiteral("createTitlePage")}),
        {{QStringLiteral("LC_ALL"), QStringLiteral("C")}});
    ASSERT_EQ(outcome.status, 0);
    const QString tex = tree.tex();
    // The transcript: the sections one by one under their matter.
    const QString log = outcome.transcript;
    // Each text spans several lines so that it also proves what follows what. The appendix is
    // logged under "Backmatter:" as well, and only the section numbers tell its block from that of
    // the real back matter.
    const auto steps = positions(
        log, {QStringLiteral("GeneratingLaTeX"), QStringLiteral("Frontmatter:\n - Section 1\n"),
              QStringLiteral("Mainmatter:\nChapter 3\n - Section 3\n - Section 9\nChapter 4\n"),
              QStringLiteral("Backmatter:\n - Section 5\n - Section 11\n"),
              QStringLiteral("Backmatter:\n - Section 6\n - Section 12\n"),
              QStringLiteral("CreatingBibliography")});
    // The first check catches a missing text, whose position is -1, and the second a wrong order.
    // The first entry has no predecessor to compare with.
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_GE(steps[i], 0) << i << "\n" << log.left(800).toStdString();
        if (i > 0) {
            EXPECT_GT(steps[i], steps[i - 1]) << i;
        }
    }
    // The tree: title page, matter, table of contents, chapters, part, appendix, back matter,
    // then the linked document in its own appendix block.
    EXPECT_TRUE(tex.startsWith(QStringLiteral("\\begin{document}\n\\title{Fixture book}\n")))
        << tex.left(200).toStdString();
    // Front matter, appendix and back matter chapters are headed by the title of their section,
    // "Section 5" and not "Chapter 5", while normal chapters and the part use their own title.
    const auto order =
        positions(tex, {QStringLiteral("\\maketitle\n\n\\frontmatter\n\\chapter{Section 1}\n"),
                        QStringLiteral("\\tableofcontents\n\n\n\\mainmatter\n\\part{Chapter 2}\n\n"
                                       "\\chapter{Chapter 3}\n\nAbstract of the first chapter."),
                        QStringLiteral("\\chapter{Chapter 4}\n\n"),
                        QStringLiteral("\\begin{appendix}\n\\chapter{Section 5}\n"),
                        QStringLiteral("\\end{appendix}\n\\backmatter\n\\chapter{Section 6}\n"),
                        QStringLiteral("\\begin{appendix}\n\\chapter{Linked document}\n"),
                        QStringLiteral("\\end{appendix}\n\\end{document}\n\n")});
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_GE(order[i], 0) << i;
        if (i > 0) {
            EXPECT_GT(order[i], order[i - 1]) << i;
        }
    }
    // A part's sections are not written; the linked document's once.
    EXPECT_FALSE(tex.contains(QStringLiteral("Section 8}")));
    // Section 8 belongs to chapter 2, the part, by the dealing out in steps of six, so it must be
    // absent from the log as well as from the tree.
    EXPECT_FALSE(log.contains(QStringLiteral(" - Section 8\n")));
    EXPECT_EQ(tex.count(QStringLiteral("\\chapter{Linked document}")), 1);
    // One block is the book's own appendix and the other holds the linked document; they must not
    // be merged.
    EXPECT_EQ(tex.count(QStringLiteral("\\begin{appendix}")), 2);
}

// Changes nothing but the kind of the last chapter between two otherwise equal books, to show that
// a single back matter chapter is enough to bring in the commands for all matter.
TEST_F(LexwriteBook, BooksWithoutMatterAndWithBackMatterOnly)
{
    using tessaline::BACKMATTERCHAPTERKIND;
    using tessaline::NORMALCHAPTERKIND;
    struct Case
    {
        const char *what;
        int lastKind;     // the kind of the fourth chapter; the first three are normal
        QString start;    // the tree from "\begin{document}\n" on
        // Also chooses the checks at the end of the loop: when empty, no matter command may appear
        // in the tree at all.
        QString contains; // the back matter, or nothing
        QString log;      // the transcript from "GeneratingLaTeX\n" on
    };
    // In the second row the front matter is opened although no chapter belongs to it, and holds
    // just the table of contents. Its heading stands in the log with no section below it.
    const Case cases[] = {
        {"no matter",
         NORMALCHAPTERKIND,
         QStringLiteral("\\begin{document}\n\\tableofcontents\n\n\\chapter{Chapter 1}\n\n"),
         {},
         QStringLiteral("GeneratingLaTeX\nChapter 1\n - Section 1\n - Section 5\nChapter 2\n")},
        {"back matter only", BACKMATTERCHAPTERKIND,
         QStringLiteral("\\begin{document}\n\\frontmatter\n\\tableofcontents\n\n\n\\mainmatter\n"
                        "\\chapter{Chapter 1}\n\n"),
         QStringLiteral("\\backmatter\n\\chapter{Section 4}\n"),
         QStringLiteral("GeneratingLaTeX\nFrontmatter:\nMainmatter:\nChapter 1\n - Section 1\n"
                        " - Section 5\nChapter 2\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int key = 0;
        {
            Context context(model);
            // With 8 sections over 4 chapters the step is four, so chapter 1 holds sections 1 and
            // 5, as the expected logs say.
            auto book = documenttesting::makeFixtureBook(*context, 4, 8);
            std::vector<std::pair<long long, core::Ref<tessaline::Chapter>>> chapters;
            auto held = core::cast<core::Array>(book->valueForKey(QStringLiteral("chapters")));
            for (const core::Id &each : *held) {
                auto chapter = core::cast<tessaline::Chapter>(each);
                chapters.emplace_back(
                    core::cast<core::Number>(chapter->valueForKey(QStringLiteral("sortIndex")))
                        ->longLongValue(),
                    chapter);
            }
            // The relation is not taken to be in order, and the loop below relies on position 3
            // being the last chapter of the book.
            std::sort(chapters.begin(), chapters.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
            ASSERT_EQ(chapters.size(), 4u);
            // Titles after kinds: a front- or back-matter chapter takes none.
            for (size_t i = 0; i < 4; ++i) {
                // Sets the kind of all four, so the kinds that the fixture gave them play no part.
                chapters[i].second->takeValueForKey(
                    core::num(i == 3 ? c.lastKind : int(NORMALCHAPTERKIND)),
                    QStringLiteral("kind"));
                chapters[i].second->takeValueForKey(
                    core::str(QStringLiteral("Chapter %1").arg(i + 1)), QStringLiteral("title"));
            }
            context->saveChanges();
            key = keyOf(*book);
        }
        Tree tree;
        // No title page is asked for here, so the tree must go straight from its first line to the
        // matter or the table of contents.
        const jobgate::JobOutcome outcome = run(lexwriteJob(
            QStringLiteral("Book"), key, tree.path(), {QStringLiteral("createTableOfContents")}));
        ASSERT_EQ(outcome.status, 0);
        const QString tex = tree.tex();
        // Compares from the very start, so anything written ahead of the expected commands fails
        // too.
        EXPECT_TRUE(tex.startsWith(c.start)) << tex.left(300).toStdString();
        EXPECT_TRUE(outcome.transcript.startsWith(c.log))
            << outcome.transcript.left(300).toStdString();
        if (c.contains.isEmpty()) {
            for (const char *matter : {"\\frontmatter", "\\mainmatter", "\\backmatter"})
                EXPECT_FALSE(tex.contains(QLatin1String(matter))) << matter;
            // As a normal chapter the fourth keeps its own title; as back matter, in the other
            // branch, it is headed by its section and that title must be gone.
            EXPECT_TRUE(tex.contains(QStringLiteral("\\chapter{Chapter 4}\n\n")));
        } else {
            EXPECT_TRUE(tex.contains(c.contains)) << tex.toStdString();
            EXPECT_FALSE(tex.contains(QStringLiteral("\\chapter{Chapter 4}")));
            EXPECT_EQ(tex.count(QStringLiteral("\\frontmatter")), 1);
        }
    }
}
