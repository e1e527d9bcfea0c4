#include "OutlineFixture.h"

#include <interfacekit/associations/FBTableViewAssociation.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/fetching/FBSortOrdering.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Input.h>

#include <platform/dbclient/testing/LiveDatabase.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Data.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

using namespace associationtest;
using panelore::FBOutlineItem;
using panelore::FBOutlineView;
using panelore::FBOutlineViewAssociation;

namespace {

// A book held in memory: chapters F (front matter), A, B, C and Z (back matter) at 2 ... 10;
// A holds S1, S2 and S4 through join rows, S1 and S2 two subsections each; C holds S3.
struct MemoryBook
{
    MemoryBook()
    {
#ifdef __SANITIZE_ADDRESS__
        // Objects made outside an editing context hold each other; only a context breaks that.
        __lsan::ScopedDisabler disabler;
#endif
        book = makeObject(entity("Book"), {{"title", core::str("Book")}});
        int index = 2;
        for (const auto &[title, kind] : std::initializer_list<std::pair<const char *, int>>{
                 {"F", 1}, {"A", 0}, {"B", 0}, {"C", 0}, {"Z", 2}}) {
            auto chapter = makeObject(entity("Chapter"), {{"title", core::str(title)},
                                                          {"kind", core::num(kind)},
                                                          {"sortIndex", core::num(index)}});
            index += 2;
            EXPECT_TRUE(book->addObjectToBothSidesOfRelationshipWithKey(chapter, "chapters"));
            chapters[title] = chapter;
        }
        for (const char *title : {"S1", "S2", "S3", "S4"})
            sections[title] = section(title, 0);
        int sub = 2;
        for (const auto &[parent, title] :
             std::initializer_list<std::pair<const char *, const char *>>{
                 {"S1", "S1a"}, {"S1", "S1b"}, {"S2", "S2a"}, {"S2", "S2b"}}) {
            sections[title] = section(title, sub);
            sub += 2;
            sections[parent]->addObjectToBothSidesOfRelationshipWithKey(sections[title],
                                                                        "subsections");
        }
        link("A", "S1", 2);
        link("A", "S2", 4);
        link("A", "S4", 6);
        link("C", "S3", 2);
        group = memoryGroup({book});
        group->selectObjectAtIndex(0);
    }
    Ref<FBEntity> entity(const QString &name) const
    {
        return model->entityNamed(name);
    }
    Ref<FBObject> section(const QString &title, int index) const
    {
        return makeObject(entity("Section"),
                          {{"string", core::str(title)}, {"sortIndex", core::num(index)}});
    }
    void link(const QString &chapter, const QString &section, int index)
    {
        auto join = makeObject(entity("ChapterSection"),
                               {{"sortIndex", core::num(index)}, {"section", sections[section]}});
        EXPECT_TRUE(
            chapters[chapter]->addObjectToBothSidesOfRelationshipWithKey(join, "chapter_sections"));
    }
    // The titles of the object's children under the binding's level, in sort order, with
    // their sort indexes ("A 4").
    QStringList childrenOf(const Ref<FBObject> &parent, const QString &relationship,
                           const QString &title) const
    {
        QStringList out;
        const auto sorted = sortedArrayUsingSortOrderings(
            core::cast<core::Array>(parent->valueForKey(relationship)),
            core::Array::with({FBSortOrdering::sortOrderingWithKey("sortIndex", true)}));
        for (const Id &child : sorted->items())
            out << core::textOf(child->valueForKeyPath(title)) + u' ' +
                       core::textOf(child->valueForKey("sortIndex"));
        return out;
    }

    Ref<FBModel> model = booksModel();
    Ref<FBObject> book;
    std::map<QString, Ref<FBObject>> chapters, sections;
    Ref<FBDisplayGroup> group;
};

} // namespace

// Inserting at a place: room is made behind the child before it, the objects take the even
// indexes there, and the children are renumbered from 2. Indexes outside the children are
// clamped; objects of an entity the level does not hold are skipped.
TEST(FBOutlineViewAssociation, InsertionArithmetic)
{
    MemoryBook m;
    auto book = makeObject(m.entity("Book"), {{"title", core::str("Three")}});
    for (const auto &[title, index] :
         std::initializer_list<std::pair<const char *, int>>{{"c1", 2}, {"c2", 4}, {"c3", 6}})
        book->addObjectToBothSidesOfRelationshipWithKey(
            makeObject(m.entity("Chapter"),
                       {{"title", core::str(title)}, {"sortIndex", core::num(index)}}),
            "chapters");
    auto view = core::make<FBOutlineView>(core::Rect(0, 0, 200, 200));
    auto association = core::make<FBOutlineViewAssociation>(view);
    association->setBinding(bookBinding());
    association->bindAspectDisplayGroupKey("source", memoryGroup({book}), QString());
    association->establishConnection();

    association->makeRoomInObjectForNumberOfToBeInsertedItemsAfterItemWithSortIndex(book, 1,
                                                                                    core::num(2));
    EXPECT_EQ(m.childrenOf(book, "chapters", "title"), QStringList({"c1 2", "c2 6", "c3 8"}));
    association->refreshSortIndexesOfObject(book);
    auto x = makeObject(m.entity("Chapter"), {{"title", core::str("x")}});
    association->insertObjectsIntoObjectAtIndex(core::Array::with({x}), book, 1);
    EXPECT_EQ(m.childrenOf(book, "chapters", "title"),
              QStringList({"c1 2", "x 4", "c2 6", "c3 8"}));

    struct Case
    {
        long index;
        QStringList expected;
    };
    for (const Case &c : {Case{-5, {"y 2", "c1 4", "x 6", "c2 8", "c3 10"}},
                          Case{99, {"y 2", "c1 4", "x 6", "c2 8", "c3 10", "z 12"}}}) {
        auto made =
            makeObject(m.entity("Chapter"), {{"title", core::str(c.index < 0 ? "y" : "z")}});
        association->insertObjectsIntoObjectAtIndex(core::Array::with({made}), book, c.index);
        EXPECT_EQ(m.childrenOf(book, "chapters", "title"), c.expected) << c.index;
    }
    // A section is no chapter: skipped, the rest renumbered as they were.
    association->insertObjectsIntoObjectAtIndex(core::Array::with({m.sections["S1"]}), book, 0);
    EXPECT_EQ(m.childrenOf(book, "chapters", "title").size(), 6);
    EXPECT_FALSE(
        core::cast<core::Array>(book->valueForKey("chapters"))->containsObject(m.sections["S1"]));

    // Through join rows: a section already held moves, keeping its join row.
    const auto joins = [&] {
        return core::cast<core::Array>(m.chapters["A"]->valueForKey("chapter_sections"))->count();
    };
    association->insertObjectsIntoObjectAtIndex(core::Array::with({m.sections["S4"]}),
                                                m.chapters["A"], 0);
    EXPECT_EQ(m.childrenOf(m.chapters["A"], "chapter_sections", "section.string"),
              QStringList({"S4 2", "S1 4", "S2 6"}));
    EXPECT_EQ(joins(), 3);
    association->insertObjectsIntoObjectAtIndex(core::Array::with({m.sections["S3"]}),
                                                m.chapters["A"], 2);
    EXPECT_EQ(m.childrenOf(m.chapters["A"], "chapter_sections", "section.string"),
              QStringList({"S4 2", "S1 4", "S3 6", "S2 8"}));
    EXPECT_EQ(joins(), 4);
    EXPECT_EQ(m.childrenOf(m.chapters["C"], "chapter_sections", "section.string"),
              QStringList({"S3 2"}));
    association->breakConnection();
}

// The entity of each level; a description without "valueKey" ends the levels there.
TEST(FBOutlineViewAssociation, LevelEntities)
{
    MemoryBook m;
    const Ref<FBEntity> book = m.entity("Book");
    const auto name = [](const Ref<FBEntity> &e) { return e ? e->name() : QStringLiteral("nil"); };
    struct Case
    {
        long level;
        QString entity;
    };
    for (const Case &c :
         {Case{-1, "Book"}, Case{0, "Chapter"}, Case{1, "Section"}, Case{2, "Section"}})
        EXPECT_EQ(
            name(FBOutlineView::entityAtLevelRootEntityBindArray(c.level, book, bookBinding())),
            c.entity)
            << c.level;
    auto broken = core::Array::with(
        {level("chapters.sortIndex", "title", "1", "1"),
         core::Dictionary::with({{"sortKey", core::str("chapter_sections.sortIndex")}}),
         level("subsections.sortIndex", "string", "0", "0")});
    EXPECT_EQ(name(FBOutlineView::entityAtLevelRootEntityBindArray(0, book, broken)), "Chapter");
    EXPECT_EQ(name(FBOutlineView::entityAtLevelRootEntityBindArray(1, book, broken)), "nil");
    EXPECT_EQ(name(FBOutlineView::entityAtLevelRootEntityBindArray(2, book, broken)), "nil");

    LogCapture log;
    BookOutline o(m.group, broken);
    EXPECT_EQ(log.count("sortKey and valueKey must not be nil!"), 1);
    EXPECT_TRUE(o.association()->progressDicForEntity(book.get()));
    EXPECT_FALSE(o.association()->progressDicForEntity(m.entity("Section").get()));
    // Chapters show, but open to nothing.
    EXPECT_EQ(o.rows(), QStringList({"A", "B", "C"}));
    o.outline->expandItems(nullptr);
    EXPECT_EQ(o.rows(), QStringList({"A", "B", "C"}));
}

// The book window's outline: one column left, opened and closed a level at a time, titles
// edited in place, the cell manager's filter, and removal of two sections of one chapter.
TEST(FBOutlineViewAssociation, ExpandEditFilterAndDelete)
{
    MemoryBook m;
    BookOutline o(m.group);
    ASSERT_EQ(o.outline->numberOfColumns(), 1);
    EXPECT_EQ(core::textOf(o.outline->outlineTableColumn()->identifier()), "marker");
    EXPECT_EQ(o.rows(), QStringList({"A", "B", "C"}));

    const int beeps = ui::testing::beepCount();
    o.outline->expandItems(nullptr);
    EXPECT_EQ(o.rows(), QStringList({"A", " S1", " S2", " S4", "B", "C", " S3"}));
    o.outline->expandItems(nullptr);
    EXPECT_EQ(o.rows(), QStringList({"A", " S1", "  S1a", "  S1b", " S2", "  S2a", "  S2b", " S4",
                                     "B", "C", " S3"}));
    // The subsections open to nothing; then nothing is left to open.
    o.outline->expandItems(nullptr);
    EXPECT_EQ(o.outline->numberOfRows(), 11);
    EXPECT_EQ(ui::testing::beepCount(), beeps);
    o.outline->expandItems(nullptr);
    EXPECT_EQ(ui::testing::beepCount(), beeps + 1);
    ui::testing::snapshot(o.window.get(), "panelore_outline");
    o.outline->collapseItems(nullptr);
    EXPECT_EQ(o.rows(), QStringList({"A", " S1", " S2", " S4", "B", "C", " S3"}));
    o.outline->collapseItems(nullptr);
    EXPECT_EQ(o.rows(), QStringList({"A", "B", "C"}));
    o.outline->collapseItems(nullptr);
    EXPECT_EQ(ui::testing::beepCount(), beeps + 2);

    // Typing a chapter's title; sections are not editable.
    const core::Rect b = o.outline->frameOfCellAtColumnRow(0, o.row("B"));
    ui::testing::click(o.outline.get(), {b.midX(), b.midY()}, 0, 2);
    ASSERT_EQ(o.outline->editedRow(), o.row("B"));
    ui::testing::typeKey(o.window.get(), Qt::Key_A, ui::CommandKeyMask);
    ui::testing::typeText(o.window.get(), "Beta");
    ui::testing::typeKey(o.window.get(), Qt::Key_Return, 0, "\r");
    EXPECT_EQ(core::textOf(m.chapters["B"]->valueForKey("title")), "Beta");
    o.outline->expandItems(nullptr);
    const core::Rect s1 = o.outline->frameOfCellAtColumnRow(0, o.row("S1"));
    ui::testing::click(o.outline.get(), {s1.midX(), s1.midY()}, 0, 2);
    EXPECT_EQ(o.outline->editedRow(), -1);

    // The filter hides F and Z each time, the cache keeps them; letting them through and
    // asking again shows them.
    const auto cachedTitles = [&] {
        return textsOf(o.association()->rootItem()->children(), "objectValue");
    };
    EXPECT_EQ(cachedTitles(), QStringList({"F", "A", "Beta", "C", "Z"}));
    EXPECT_GT(o.manager->filters, 0);
    o.manager->showMatter = true;
    o.outline->reloadItemReloadChildren(nullptr, true);
    EXPECT_EQ(o.rows(), QStringList({"F", "A", "Beta", "C", "Z"}));
    EXPECT_EQ(cachedTitles(), QStringList({"F", "A", "Beta", "C", "Z"}));
    o.manager->showMatter = false;
    o.outline->reloadItemReloadChildren(nullptr, true);
    o.outline->expandItems(nullptr);

    // Removing S1 and S2 from A: both join rows go, the rest is renumbered, A reloads once.
    o.outline->selectRowByExtendingSelection(o.row("S1"), false);
    o.outline->selectRowByExtendingSelection(o.row("S2"), true);
    EXPECT_EQ(textsOf(o.outline->selectedObjects(), "string"), QStringList({"S1", "S2"}));
    o.association()->reloaded.clear();
    o.outline->delete_(nullptr);
    EXPECT_EQ(m.childrenOf(m.chapters["A"], "chapter_sections", "section.string"),
              QStringList({"S4 2"}));
    EXPECT_EQ(o.rows(), QStringList({"A", " S4", "B", "C", " S3"}).replaceInStrings("B", "Beta"));
    EXPECT_EQ(o.association()->reloaded, QStringList{"A"});
    EXPECT_EQ(core::textOf(m.sections["S1"]->valueForKey("string")), "S1");

    // No selected object: an empty outline.
    m.group->clearSelection();
    endOfEvent();
    EXPECT_EQ(o.outline->numberOfRows(), 0);
}

namespace {

// The book on the test's database: F (front matter), A, B, C, Z (back matter) at 2 ... 10,
// chapters X and Y in no book, a second book; A holds S1, S2, S4 through join rows, S1 and
// S2 two subsections each, C holds S3.
struct LiveBook
{
    LiveBook()
    {
        if (!livetest::live().created) {
            failure = "no database";
            return;
        }
        failure = createTables(model);
        if (!failure.empty())
            return;
        failure = contexttest::runAsSystem(
            {"INSERT INTO \"BOOK\" (\"PK\",\"TITLE\") VALUES (1,'Book'),(2,'Other');",
             "INSERT INTO \"CHAPTER\" (\"PK\",\"TITLE\",\"SORT_INDEX\",\"KIND\",\"BOOK_PK\") "
             "VALUES (1,'F',2,1,1),(2,'A',4,0,1),(3,'B',6,0,1),(4,'C',8,0,1),(5,'Z',10,2,1),"
             "(6,'X',NULL,0,NULL),(7,'Y',NULL,0,NULL);",
             "INSERT INTO \"SECTION\" (\"PK\",\"STRING\",\"SORT_INDEX\",\"PARENT_PK\") VALUES "
             "(1,'S1',0,NULL),(2,'S2',0,NULL),(3,'S3',0,NULL),(4,'S4',0,NULL),(5,'S1a',2,1),"
             "(6,'S1b',4,1),(7,'S2a',2,2),(8,'S2b',4,2);",
             "INSERT INTO \"CHAPTER_SECTION\" (\"PK\",\"SORT_INDEX\",\"CHAPTER_PK\","
             "\"SECTION_PK\") VALUES (1,2,2,1),(2,4,2,2),(3,6,2,4),(4,2,4,3);"});
    }
    [[nodiscard]] std::unique_ptr<contexttest::Context> context() const
    {
        auto made = std::make_unique<contexttest::Context>(model);
        if (*made) {
            for (const char *entity : {"Book", "Chapter", "ChapterSection", "Section"})
                (*made)->fixPrimaryKeyCounterForEntity(model->entityNamed(entity));
            (*made)->commit();
        }
        return made;
    }
    // The group of the books, the first selected.
    [[nodiscard]] static Ref<FBDisplayGroup> books(const contexttest::Context &context)
    {
        auto group =
            FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext("Book", context.ref());
        group->setSortOrderings(
            core::Array::with({FBSortOrdering::sortOrderingWithKey("pk", true)}));
        group->setAutoSelect(false);
        group->fetch();
        group->selectObjectAtIndex(0);
        return group;
    }
    // The archived IDs of the rows of the entity.
    [[nodiscard]] static Ref<core::Data> ids(const QString &entity, std::initializer_list<int> keys,
                                             const QString &database = livetest::DatabaseName)
    {
        std::vector<Id> out;
        for (int key : keys)
            out.push_back(FBObjectID::initWithEntityNamePrimaryKey1PrimaryKey2HostDatabase(
                entity, key, 0, "localhost", database));
        return core::Data::with(
            core::Archiver::archivedDataWithRootObject(core::Array::with(std::move(out))));
    }

    Ref<FBModel> model = booksModel();
    std::string failure;
};

QStringList chapters()
{
    return contexttest::column("SELECT \"TITLE\" || ' ' || \"SORT_INDEX\" FROM \"CHAPTER\" "
                               "WHERE \"BOOK_PK\" = 1 ORDER BY \"SORT_INDEX\"");
}

QStringList sectionsOf(int chapter)
{
    return contexttest::column(
        QStringLiteral("SELECT s.\"STRING\" || ' ' || j.\"SORT_INDEX\" FROM \"CHAPTER_SECTION\" j "
                       "JOIN \"SECTION\" s ON s.\"PK\" = j.\"SECTION_PK\" WHERE j.\"CHAPTER_PK\" = "
                       "%1 ORDER BY j.\"SORT_INDEX\"")
            .arg(chapter));
}

enum class Place
{
    Before, // the top of the row: between it and the row above
    Onto,
    After, // the bottom of the row
};

// Brings a drag of the data (of the type) over the row's place; the operation answered.
struct Drag
{
    Drag(BookOutline &o, const QString &title, Place place, const Ref<core::Data> &data,
         const QString &type = panelore::FBObjectIDPboardType)
        : outline(o.outline)
    {
        auto board = ui::Pasteboard::pasteboardWithName(ui::DragPboard);
        board->declareTypesOwner({type}, nullptr);
        board->setDataForType(data, type);
        const core::Rect r = o.outline->rectOfRow(o.row(title));
        const double y = place == Place::Before ? r.minY() + 2
                         : place == Place::Onto ? r.midY()
                                                : r.maxY() - 2;
        info.location = o.outline->convertPointToView({r.midX(), y}, nullptr);
    }
    bool drop() { return ui::testing::dropOnto(outline.get(), info); }

    Ref<FBOutlineView> outline;
    ui::testing::FakeDraggingInfo info;
};

} // namespace

// Drops of object IDs land where the user dropped them, counted among the chapters shown
// (front and back matter hidden) and among the sections shown (expanded rows above not
// counted); refused drops change nothing; a title typed in place is stored.
TEST(FBOutlineViewAssociation, DropsOnTheDatabase)
{
    LiveBook live;
    ASSERT_EQ(live.failure, "");
    auto context = live.context();
    ASSERT_TRUE(*context);
    auto group = LiveBook::books(*context);
    BookOutline o(group);
    ASSERT_EQ(o.rows(), QStringList({"A", "B", "C"}));

    // X between A and B.
    EXPECT_TRUE(Drag(o, "B", Place::Before, LiveBook::ids("Chapter", {6})).drop());
    (*context)->saveChanges();
    EXPECT_EQ(chapters(), QStringList({"F 2", "A 4", "X 6", "B 8", "C 10", "Z 12"}));
    // Y behind C, the last chapter shown: before the hidden Z.
    ASSERT_EQ(o.rows(), QStringList({"A", "X", "B", "C"}));
    EXPECT_TRUE(Drag(o, "C", Place::After, LiveBook::ids("Chapter", {7})).drop());
    (*context)->saveChanges();
    EXPECT_EQ(chapters(), QStringList({"F 2", "A 4", "X 6", "B 8", "C 10", "Y 12", "Z 14"}));

    // S3 between the subsections of S2, S1 open above: into A at S2's place.
    o.outline->expandItem(o.item("A"));
    o.outline->expandItem(o.item("S1"));
    o.outline->expandItem(o.item("S2"));
    ASSERT_EQ(o.rows(), QStringList({"A", " S1", "  S1a", "  S1b", " S2", "  S2a", "  S2b", " S4",
                                     "X", "B", "C", "Y"}));
    EXPECT_TRUE(Drag(o, "S2b", Place::Before, LiveBook::ids("Section", {3})).drop());
    ui::testing::snapshot(o.window.get(), "panelore_outline_dropped");
    (*context)->saveChanges();
    EXPECT_EQ(sectionsOf(2), QStringList({"S1 2", "S3 4", "S2 6", "S4 8"}));
    EXPECT_EQ(sectionsOf(4), QStringList({"S3 2"}));
    // S1 again into A, behind S2: its join row only moves.
    o.outline->expandItem(o.item("A"));
    EXPECT_TRUE(Drag(o, "S4", Place::Before, LiveBook::ids("Section", {1})).drop());
    (*context)->saveChanges();
    EXPECT_EQ(sectionsOf(2), QStringList({"S3 2", "S2 4", "S1 6", "S4 8"}));
    EXPECT_EQ(contexttest::column("SELECT COUNT(*) FROM \"CHAPTER_SECTION\""), QStringList{"5"});

    // A chapter among A's sections goes to the book, at A's place.
    o.outline->expandItem(o.item("A"));
    {
        Drag drag(o, "S2", Place::Before, LiveBook::ids("Chapter", {7}));
        EXPECT_EQ(ui::testing::dragOver(o.outline.get(), drag.info), ui::DragOperationMove);
        EXPECT_TRUE(drag.drop());
    }
    (*context)->saveChanges();
    EXPECT_EQ(chapters(), QStringList({"F 2", "Y 4", "A 6", "X 8", "B 10", "C 12", "Z 14"}));

    // Refused: onto a row, another type, a book, damaged data, another database.
    const QStringList before = chapters();
    struct Refused
    {
        const char *what;
        Place place;
        Ref<core::Data> data;
        QString type;
    };
    for (const Refused &r :
         {Refused{"onto", Place::Onto, LiveBook::ids("Chapter", {6}),
                  panelore::FBObjectIDPboardType},
          Refused{"type", Place::Before, LiveBook::ids("Chapter", {6}), "NSStringPboardType"},
          Refused{"book", Place::Before, LiveBook::ids("Book", {2}),
                  panelore::FBObjectIDPboardType},
          Refused{"garbage", Place::Before, core::Data::with("\x01garbage\xff"),
                  panelore::FBObjectIDPboardType},
          Refused{"database", Place::Before, LiveBook::ids("Chapter", {6}, "elsewhere"),
                  panelore::FBObjectIDPboardType}}) {
        Drag drag(o, "B", r.place, r.data, r.type);
        EXPECT_FALSE(drag.drop()) << r.what;
        EXPECT_FALSE((*context)->hasChanges()) << r.what;
    }
    EXPECT_EQ(chapters(), before);

    // A validated drop that leaves: rows open again.
    {
        Drag drag(o, "B", Place::Before, LiveBook::ids("Chapter", {6}));
        EXPECT_EQ(ui::testing::dragOver(o.outline.get(), drag.info), ui::DragOperationMove);
        EXPECT_TRUE(o.association()->isDragging());
        ui::testing::dragExit(o.outline.get(), drag.info);
        EXPECT_FALSE(o.association()->isDragging());
        o.outline->expandItem(o.item("C"));
        EXPECT_TRUE(o.outline->isItemExpanded(o.item("C")));
    }

    // Removing S1 and S2 from A deletes their join rows; the sections stay.
    o.outline->expandItem(o.item("A"));
    o.outline->selectRowByExtendingSelection(o.row("S1"), false);
    o.outline->selectRowByExtendingSelection(o.row("S2"), true);
    o.association()->reloaded.clear();
    o.outline->delete_(nullptr);
    EXPECT_EQ(o.association()->reloaded, QStringList{"A"});
    (*context)->saveChanges();
    EXPECT_EQ(sectionsOf(2), QStringList({"S3 2", "S4 4"}));
    EXPECT_EQ(contexttest::column("SELECT COUNT(*) FROM \"SECTION\""), QStringList{"8"});

    // A new title typed into B's row.
    const core::Rect b = o.outline->frameOfCellAtColumnRow(0, o.row("B"));
    ui::testing::click(o.outline.get(), {b.midX(), b.midY()}, 0, 2);
    ASSERT_EQ(o.outline->editedRow(), o.row("B"));
    ui::testing::typeKey(o.window.get(), Qt::Key_A, ui::CommandKeyMask);
    ui::testing::typeText(o.window.get(), "Beta");
    ui::testing::typeKey(o.window.get(), Qt::Key_Return, 0, "\r");
    (*context)->saveChanges();
    auto second = live.context();
    ASSERT_TRUE(*second);
    auto reread = LiveBook::books(*second);
    const auto titles =
        textsOf(core::cast<core::Array>(
                    core::cast<FBObject>(reread->selectedObject())->valueForKey("chapters")),
                "title");
    EXPECT_TRUE(titles.contains("Beta")) << titles.join(u',').toStdString();
}
