#include "OutlineFixture.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/context/FBObjectID.h>
#include <persistence/foundation/FBSortOrdering.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Data.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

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
    Ref<FBEntity> entity(const QString &name) const { return model->entityNamed(name); }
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
    EXPECT_EQ(o.outline->numberOfRows(), 0);
}
