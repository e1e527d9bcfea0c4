// Books, chapters, bookmarks and records on a real server.
#include <document/model/Book.h>
#include <document/model/Bookmark.h>
#include <document/model/Chapter.h>
#include <document/model/ChapterKind.h>
#include <document/model/Document.h>
#include <document/model/Record.h>
#include <document/testing/DocumentFixture.h>

#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/TextAttributes.h>

using namespace documenttest;
using namespace tessaline;

// Builds books, chapters, bookmarks and records in an editing context on the live database and
// checks what they answer. The chapter and bookmark tests save their objects; two of them then
// read the rows back through a second context, so that the answers come from stored data and not
// from the objects that were just set up. The helper hangs a chapter into a book on both sides of
// the relationship but does not save, which is left to the test. It sets the title before the
// kind, because front and back matter no longer take a new title.
class Books : public LiveDocuments
{
protected:
    Ref<Chapter> addChapter(FBEditingContext &context, Book &book, int kind, int sortIndex,
                            const QString &title)
    {
        auto chapter = insert<Chapter>(context, QStringLiteral("Chapter"));
        chapter->takeValueForKey(core::str(title), QStringLiteral("title"));
        chapter->takeValueForKey(core::Number::withInt(kind), QStringLiteral("kind"));
        chapter->takeValueForKey(core::Number::withInt(sortIndex), QStringLiteral("sortIndex"));
        book.addObjectToBothSidesOfRelationshipWithKey(chapter, QStringLiteral("chapters"));
        return chapter;
    }
};

namespace {

// The kinds are turned into strings so that a failed comparison prints both lists in readable
// form.
QStringList kindsOf(const Ref<core::Array> &chapters)
{
    QStringList out;
    for (const Id &c : *chapters)
        out << QString::number(core::cast<Chapter>(c)->kind());
    return out;
}

} // namespace

TEST_F(Books, ChapterGroupsFollowKindAndSortIndex)
{
    // Only the key leaves the block below. The first context is gone by the time the book is
    // fetched again.
    Id key;
    {
        Context context(model);
        auto book = insert<Book>(*context, QStringLiteral("Book"));
        EXPECT_FALSE(book->lastChapter());
        EXPECT_FALSE(book->frontmatter());
        EXPECT_EQ(book->string(), "Untitled");
        // Without a title the link text differs from the book's own text: "Untitled Book" against
        // "Untitled". Once a title is set, the link shows just that.
        EXPECT_EQ(book->linkRepresentationWithLink(nullptr), "Untitled Book");
        EXPECT_EQ(book->presentableRootObject(), Ref<FBObject>(book));
        book->setTitle(QStringLiteral("Groups"));
        EXPECT_EQ(book->linkRepresentationWithLink(nullptr), "Groups");
        // Kinds 1, 0, 3, 4, 2 in "sortIndex" order, added in another order.
        for (const auto &[kind, index] : {std::pair{3, 6}, {1, 2}, {2, 10}, {0, 4}, {4, 8}})
            addChapter(*context, *book, kind, index, QStringLiteral("Chapter %1").arg(index));
        addChapter(*context, *book, NORMALCHAPTERKIND, 5, QStringLiteral("Odd one"));
        ASSERT_NO_THROW(context->saveChanges());
        key = book->primaryKey();
    }
    Context context(model);
    auto book = fetch<Book>(*context, QStringLiteral("Book"), key);
    ASSERT_TRUE(book);
    // The main matter holds normal chapters and parts, here those with the indexes 4, 5 and 6.
    // Front matter, appendix and back matter have accessors of their own.
    EXPECT_EQ(kindsOf(book->mainMatterChapters()), (QStringList{"0", "0", "3"}));
    QStringList titles;
    const auto main = book->mainMatterChapters();
    for (const Id &c : *main)
        titles << core::textOf(c->valueForKey(QStringLiteral("title")));
    EXPECT_EQ(titles, (QStringList{"Chapter 4", "Odd one", "Chapter 6"}));
    EXPECT_EQ(book->frontmatter()->kind(), FRONTMATTERCHAPTERKIND);
    EXPECT_EQ(book->backmatter()->kind(), BACKMATTERCHAPTERKIND);
    EXPECT_EQ(book->appendix()->kind(), APPENDIXCHAPTERKIND);
    // The back matter has the highest sort index, 10, although it was not added last.
    EXPECT_EQ(book->lastChapter(), book->backmatter());
}

TEST_F(Books, FixedTitlesAndLooksPerKind)
{
    struct Case
    {
        int kind;
        const char *reads, *stored;
        bool editable, expandable;
        // Null stands for a chapter that has no display attributes at all, not for one with a
        // default colour.
        core::Ref<ui::Color> colour;
    };
    const Case cases[] = {
        {NORMALCHAPTERKIND, "New", "New", true, true, nullptr},
        {FRONTMATTERCHAPTERKIND, "Frontmatter", "Stored", false, true, ui::Color::grayColor()},
        {BACKMATTERCHAPTERKIND, "Backmatter", "Stored", false, true, ui::Color::grayColor()},
        {PARTCHAPTERKIND, "New", "New", true, false, ui::Color::blackColor()},
        {APPENDIXCHAPTERKIND, "Appendix", "New", true, true, ui::Color::grayColor()},
    };
    std::vector<Id> keys;
    {
        Context context(model);
        auto book = insert<Book>(*context, QStringLiteral("Book"));
        for (const Case &c : cases) {
            // The sort index follows from the kind, from 2 for kind 0 up to 10 for kind 4, so no
            // two chapters share one.
            auto chapter =
                addChapter(*context, *book, c.kind, 2 * c.kind + 2, QStringLiteral("Stored"));
            // Tries to change the title of each kind. Front and back matter ignore it and keep
            // "Stored" in the row. The appendix does store "New" but goes on showing its fixed
            // title, so reading the title back does not tell what the row holds.
            chapter->takeValueForKey(core::str(QStringLiteral("New")), QStringLiteral("title"));
            EXPECT_EQ(core::textOf(chapter->valueForKey(QStringLiteral("title"))), c.reads)
                << c.kind;
            EXPECT_EQ(chapter->editable(), c.editable) << c.kind;
            EXPECT_EQ(chapter->isExpandable(), c.expandable) << c.kind;
            const auto look = chapter->fontAttributesForDisplay();
            if (!c.colour) {
                EXPECT_FALSE(look) << c.kind;
                // Without attributes there is no font or colour to check.
                continue;
            }
            ASSERT_TRUE(look) << c.kind;
            const auto font = core::cast<ui::Font>(look->objectForKey(ui::FontAttributeName));
            ASSERT_TRUE(font) << c.kind;
            EXPECT_TRUE(font->isEqual(ui::Font::boldSystemFontOfSize(12.0).get())) << c.kind;
            EXPECT_TRUE(
                core::isEqual(look->objectForKey(ui::ForegroundColorAttributeName), c.colour))
                << c.kind;
        }
        ASSERT_NO_THROW(context->saveChanges());
    }
    // The rows hold what was stored, not what the chapters show.
    EXPECT_EQ(column(QStringLiteral("SELECT \"TITLE\" FROM \"CHAPTER\" ORDER BY \"KIND\"")),
              (QStringList{"New", "Stored", "Stored", "New", "New"}));
    EXPECT_FALSE(Chapter::smallImage());
}

TEST_F(Books, BookmarksFollowTheirOwners)
{
    Id documentKey;
    {
        Context context(model);
        auto document = insert<Document>(*context, QStringLiteral("Document"));
        document->setTitle(QStringLiteral("Marked"));
        auto book = insert<Book>(*context, QStringLiteral("Book"));
        // Document and book both have a "bookmarks" relationship, so the same code works for
        // either owner through the common base type.
        for (const Ref<FBObject> &owner : {Ref<FBObject>(document), Ref<FBObject>(book)}) {
            auto mark = insert<Bookmark>(*context, QStringLiteral("Bookmark"));
            mark->takeValueForKey(core::str(QStringLiteral("ALICE")), QStringLiteral("user"));
            owner->addObjectToBothSidesOfRelationshipWithKey(mark, QStringLiteral("bookmarks"));
        }
        ASSERT_NO_THROW(context->saveChanges());
        documentKey = document->primaryKey();
    }
    Context context(model);
    const auto marks = context->objectsWithFetchSpecification(query(QStringLiteral("Bookmark")));
    ASSERT_EQ(marks->count(), 2);
    Ref<Bookmark> ofDocument, ofBook;
    for (const Id &m : *marks) {
        // The fetch asks for no order, so the marks are told apart by their destination: the cast
        // gives null when it is not a document.
        auto mark = core::cast<Bookmark>(m);
        (core::cast<Document>(mark->destination()) ? ofDocument : ofBook) = mark;
    }
    ASSERT_TRUE(ofDocument && ofBook);
    EXPECT_EQ(core::textOf(ofDocument->itemTitle()), "Marked");
    EXPECT_EQ(core::textOf(ofBook->itemTitle()), "Untitled");
    // Checked first, since two null images would also compare equal on the next line.
    ASSERT_TRUE(Document::bigImage());
    EXPECT_EQ(ofDocument->itemImage(), Document::bigImage());
    EXPECT_EQ(ofBook->itemImage(), Book::bigImage());
    for (const auto &image : {Document::smallImage(), Book::smallImage()}) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size().width, 16);
    }

    // The owner goes; the bookmark it held answers nothing.
    ASSERT_TRUE(
        context->deleteObject(fetch<Document>(*context, QStringLiteral("Document"), documentKey)));
    // The first pass looks at the state after the delete but before the save, and its last
    // statement saves. The second pass therefore sees the state after the save, and its own save
    // has no further change to write.
    for (const char *when : {"deleted", "saved"}) {
        EXPECT_FALSE(ofDocument->destination()) << when;
        EXPECT_FALSE(ofDocument->itemTitle()) << when;
        EXPECT_FALSE(ofDocument->itemImage()) << when;
        // The book's bookmark is the control: deleting the document must not affect it.
        EXPECT_EQ(ofBook->itemImage(), Book::bigImage()) << when;
        ASSERT_NO_THROW(context->saveChanges());
    }
}

TEST_F(Books, RecordPropertyList)
{
    // Nothing is saved here; the records only have to exist in the context to be asked for their
    // property lists.
    Context context(model);
    auto both = insert<Record>(*context, QStringLiteral("Record"));
    both->takeValueForKey(core::str(QStringLiteral("db-1")), QStringLiteral("databaseIdent"));
    both->takeValueForKey(core::Number::withInt(42), QStringLiteral("primKey"));
    auto identOnly = insert<Record>(*context, QStringLiteral("Record"));
    identOnly->takeValueForKey(core::str(QStringLiteral("db-1")), QStringLiteral("databaseIdent"));
    auto keyOnly = insert<Record>(*context, QStringLiteral("Record"));
    keyOnly->takeValueForKey(core::Number::withInt(42), QStringLiteral("primKey"));

    const auto plist = both->propertyList();
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->stringForKey(u"databaseIdent"), "db-1");
    EXPECT_EQ(core::cast<core::Number>(plist->objectForKey(QStringLiteral("primKey")))->intValue(),
              42);
    // A list needs both the database identifier and the key. With either one missing the answer is
    // null, not a partial list.
    EXPECT_FALSE(identOnly->propertyList());
    EXPECT_FALSE(keyOnly->propertyList());
}
