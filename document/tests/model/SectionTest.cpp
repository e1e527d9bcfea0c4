// The outline of sections on a real server: appending, raising, lowering and making room,
// with relationships that hold their sections in no particular order; levels and documents;
// the woken text of a subtree and its citations.
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/testing/DocumentFixture.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/AttributedString.h>

#include <QHash>

#include <functional>

using namespace documenttest;
using namespace tessaline;
using core::Range;

namespace {

// A tree written as "R[a:2[x:2] b:4]": a title, ":" and the "sortIndex" (the root has none),
// then its subsections in brackets.
class Tree
{
public:
    // The context is kept by reference and has to outlive the tree. Parsing inserts the sections
    // into it straight away.
    Tree(FBEditingContext &context, const QString &text) : _context(context)
    {
        qsizetype at = 0;
        root = parse(text, at);
    }

    // Sections are found by title, so the titles within one tree have to be distinct. An unknown
    // title gives a null reference.
    Ref<Section> operator[](const QString &title) const { return _sections.value(title); }
    // The new section has neither an owner nor a "sortIndex" yet. The append cases rely on this,
    // as they leave both to the method under test.
    Ref<Section> add(const QString &title)
    {
        auto section = insertSection(_context, title);
        _sections.insert(title, section);
        return section;
    }

    Ref<Section> root;

private:
    // Reads one section and, by recursion, its subsections. The position is shared by all levels
    // and on return stands just behind what was read: for "a:2[x:2] b:4" the first call stops at
    // the space before "b".
    Ref<Section> parse(const QString &text, qsizetype &at)
    {
        QString title;
        while (at < text.size() && text[at].isLetterOrNumber())
            title += text[at++];
        auto section = add(title);
        // The index is optional. A section without ":" keeps whatever "sortIndex" it was inserted
        // with.
        if (at < text.size() && text[at] == u':') {
            QString digits;
            for (++at; at < text.size() && text[at].isDigit(); ++at)
                digits += text[at];
            section->takeValueForKey(core::Number::withLongLong(digits.toLongLong()),
                                     QStringLiteral("sortIndex"));
        }
        if (at < text.size() && text[at] == u'[') {
            std::vector<Ref<Section>> children;
            // Each bracket in the text has to be closed, since only "]" ends this loop.
            for (++at; text[at] != u']';) {
                children.push_back(parse(text, at));
                while (text[at] == u' ')
                    ++at;
            }
            // Steps over the "]", so that the caller goes on behind the whole subtree.
            ++at;
            // Held in the reverse of their order: only "sortIndex" may decide.
            for (auto c = children.rbegin(); c != children.rend(); ++c)
                section->addObjectToBothSidesOfRelationshipWithKey(*c,
                                                                   QStringLiteral("subsections"));
        }
        return section;
    }

    FBEditingContext &_context;
    QHash<QString, Ref<Section>> _sections;
};

// Writes a subtree in the notation that Tree reads, so a result can be compared with a plain
// string. Subsections appear in the order of sortedSubsections(), not of the relationship: "R[a:6
// b:2]" comes back as "R[b:2 a:6]".
QString describe(Section &section, bool withIndex = false)
{
    QString out = section.string();
    if (withIndex)
        out += u':' + core::textOf(section.valueForKey(QStringLiteral("sortIndex")));
    const auto children = section.sortedSubsections();
    if (children->isEmpty())
        return out;
    QStringList parts;
    // Only the section the call starts from goes without its index; all those below it show
    // theirs.
    for (const Id &child : *children)
        parts << describe(*core::cast<Section>(child), true);
    return out + u'[' + parts.join(u' ') + u']';
}

} // namespace

class Outline : public LiveDocuments
{
};

// Each case builds its tree in a fresh context, makes the move and compares the result twice: in
// memory, and after saving as a second context reads it. A move that changed only the objects in
// memory would pass the first comparison and fail the second.
TEST_F(Outline, MovesKeepTheIndexesEvenAndTheTreeWhole)
{
    struct Case
    {
        const char *name;
        const char *before;
        std::function<bool(Tree &)> move;
        // What the move itself is expected to return. A refused move answers false and must leave
        // the tree as it was.
        bool answer;
        const char *after;
    };
    // New sections go behind the highest index in steps of 2: with 6 as the highest they get 8 and
    // 10, and in an empty section 2 and 4. The lambda returns true only to fit the signature of a
    // move.
    const auto append = [](Tree &t) {
        t.root->appendSubsections(core::Array::with({t.add("n1"), t.add("n2")}));
        return true;
    };
    // Raising "b" puts it directly behind its former owner "P" at 4, which pushes "Q" to 6; the
    // sibling that followed it, "c", becomes its last subsection behind "x". Lowering "b" makes it
    // the last subsection of the sibling before it, "a", with 6 behind "y:4", and "c" and "d"
    // close the gap with 4 and 6. A first child has no sibling before it to go into, and a child
    // of a top section has no level above to move to, so both are refused.
    const Case cases[] = {
        {"append to a section without subsections", "R", append, true, "R[n1:2 n2:4]"},
        {"append behind 6", "R[a:6 b:2]", append, true, "R[b:2 a:6 n1:8 n2:10]"},
        {"raise the second of three", "G[P:2[a:2 b:4[x:2] c:6] Q:4]",
         [](Tree &t) { return t["b"]->raise(); }, true, "G[P:2[a:2] b:4[x:2 c:4] Q:6]"},
        {"raise a child of a top section", "T[a:2 b:4]", [](Tree &t) { return t["a"]->raise(); },
         false, "T[a:2 b:4]"},
        {"lower the first child", "R[a:2 b:4]", [](Tree &t) { return t["a"]->lower(); }, false,
         "R[a:2 b:4]"},
        {"lower the second child", "R[a:2[x:2 y:4] b:4 c:6 d:8]",
         [](Tree &t) { return t["b"]->lower(); }, true, "R[a:2[x:2 y:4 b:6] c:4 d:6]"},
        {"make room for two behind 4", "R[a:2 b:4 c:6 d:8]",
         [](Tree &t) {
             // Two items need a gap of 2 * 2 = 4, so "c" goes from 6 to 10 and "d" from 8 to 12,
             // while "a" and "b" stay. The indexes 6 and 8 are then free.
             t.root->makeRoomForNumberOfToBeInsertedItemsAfterItemWithSortIndex(
                 2, core::Number::withInt(4));
             return true;
         },
         true, "R[a:2 b:4 c:10 d:12]"},
        {"make room for one at the front", "R[a:2 b:4]",
         [](Tree &t) {
             // A null index stands for the front: all the subsections move up by 2, which frees
             // index 2.
             t.root->makeRoomForNumberOfToBeInsertedItemsAfterItemWithSortIndex(1, {});
             return true;
         },
         true, "R[a:4 b:6]"},
        {"renumber", "R[a:3 b:10 c:7]",
         [](Tree &t) {
             // The old indexes 3, 7 and 10 decide the order a, c, b, and the sections then get 2,
             // 4 and 6 in that order.
             t.root->refreshSortIndexes();
             return true;
         },
         true, "R[a:2 c:4 b:6]"},
    };
    for (const Case &c : cases) {
        // Only the key leaves the block below, so no object of the first context can reach the
        // second comparison.
        Id rootKey;
        {
            Context context(model);
            Tree tree(*context, QString::fromLatin1(c.before));
            EXPECT_EQ(c.move(tree), c.answer) << c.name;
            EXPECT_EQ(describe(*tree.root), QString::fromLatin1(c.after)) << c.name;
            ASSERT_NO_THROW(context->saveChanges()) << c.name;
            rootKey = tree.root->primaryKey();
        }
        // What the server now holds, read by a context of its own.
        Context again(model);
        // Goes through the key alone, so the tree is built anew from the stored rows and their
        // indexes.
        const auto root = fetch<Section>(*again, QStringLiteral("Section"), rootKey);
        ASSERT_TRUE(root) << c.name;
        EXPECT_EQ(describe(*root), QString::fromLatin1(c.after)) << c.name << " (stored)";
    }
}

TEST_F(Outline, PredecessorLevelsAndDocument)
{
    Context context(model);
    auto document = insert<Document>(*context, QStringLiteral("Document"));
    // The indexes differ from the written order on purpose: sorted, the subsections of "P" are b,
    // a, c.
    Tree tree(*context, QStringLiteral("P[a:4[x:2[y:2]] b:2 c:8]"));
    // Puts "P" below the document, so that "a" lies two levels under it.
    document->appendSubsections(core::Array::with({tree.root}));
    // This tree is never attached to the document and serves as the counterexample in the checks
    // below.
    Tree outside(*context, QStringLiteral("O[o:2]"));

    // The predecessor is the sibling with the next lower index: from "c" at 8 to "a" at 4, then to
    // "b" at 2, which has none before it.
    EXPECT_EQ(tree["c"]->predecessor(), tree["a"]);
    EXPECT_EQ(tree["a"]->predecessor(), tree["b"]);
    EXPECT_FALSE(tree["b"]->predecessor());
    EXPECT_FALSE(document->predecessor());

    // The level counts the steps from the section up to the owner: y, x, a gives 2, and going on
    // over "P" to the document gives 4. If the owner is not met on the way, the count runs past
    // the topmost section: "o" and "O" give 2, and "a", "P" and the document give 3.
    const struct
    {
        Ref<Section> section, owner;
        qsizetype level;
    } levels[] = {
        {tree["a"], tree["a"], 0},    {tree["y"], tree["a"], 2},    {tree["y"], document, 4},
        {outside["o"], tree["a"], 2}, {tree["a"], outside["o"], 3},
    };
    for (const auto &l : levels)
        EXPECT_EQ(l.section->levelWithRespectToOwner(l.owner.get()), l.level)
            << l.section->string().toStdString() << " in " << l.owner->string().toStdString();

    EXPECT_EQ(tree["y"]->document(), document);
    EXPECT_EQ(tree["y"]->presentableRootObject(), Ref<FBObject>(document));
    EXPECT_EQ(document->document(), document);
    // The topmost section here is a plain one, so the way up ends without a document.
    EXPECT_FALSE(outside["o"]->document());
    EXPECT_FALSE(outside.root->presentableRootObject());
    // Window classes are the application's: none while it is not loaded.
    EXPECT_FALSE(document->controllerClass());
    EXPECT_FALSE(tree["a"]->controllerClass());
    // Link texts fall back for a missing or empty title, the title alone for a missing one.
    tree["x"]->titleBody()->setString(QStringLiteral(""));
    // Here the text is missing, while that of "x" is empty. The link text is the same for both,
    // but string() tells them apart: "Untitled" for "y" and an empty string for "x".
    tree["y"]->titleBody()->takeValueForKey({}, QStringLiteral("text"));
    EXPECT_EQ(tree["a"]->linkRepresentationWithLink(nullptr), "a");
    EXPECT_EQ(tree["x"]->linkRepresentationWithLink(nullptr), "Untitled section");
    EXPECT_EQ(tree["y"]->attributedLinkRepresentationWithLink(nullptr)->string(),
              "Untitled section");
    EXPECT_EQ(tree["x"]->string(), "");
    EXPECT_EQ(tree["y"]->string(), "Untitled");
    // Copies keep the identity of sections and bodies.
    EXPECT_EQ(tree["a"]->copy().get(), tree["a"].get());
    EXPECT_EQ(tree["a"]->body()->copy().get(), tree["a"]->body().get());
}

namespace {

// The runs of a subtree's text as "section/level:text", the level "-" outside titles; one run
// per change of section or title.
QString runsOf(const core::AttributedString &text)
{
    QStringList runs;
    qsizetype i = 0;
    // Each round handles the run that starts at i and then jumps to its end, so the runs cover the
    // text without gaps or overlaps.
    while (i < text.length()) {
        Range section, title;
        const auto owner = sectionAtIndexLongestEffectiveRange(text, i, &section);
        const Id level = text.attributeAtIndex(QYSectionTitleAttributeName, i, &title);
        // The section and its title attribute have ranges of their own, and the run ends where the
        // first of them does. "Paper" and "Top." have the same section but differ in the title
        // attribute, so they give two runs.
        const Range run = section.intersection(title);
        // A missing section is written as "?" so that it shows up in the comparison instead of
        // stopping the test.
        runs << QStringLiteral("%1/%2:%3")
                    .arg(owner ? owner->string() : QStringLiteral("?"),
                         level ? core::textOf(level) : QStringLiteral("-"),
                         text.string().mid(run.location, run.length));
        i = run.max();
    }
    return runs.join(QStringLiteral(" | "));
}

} // namespace

// Paper[B:2[C:2] A:4], its subsections held in the reverse of their order; A's body refers to
// a formula of the document's body, C's body cites an entry.
TEST_F(Outline, TheTextOfASubtree)
{
    // Carries the document over to the second context, in which the text is then woken from the
    // stored rows.
    Id key;
    {
        Context context(model);
        auto paper = insert<Document>(*context, QStringLiteral("Document"));
        paper->setTitle(QStringLiteral("Paper"));
        paper->body()->setString(QStringLiteral("Top."));
        // "X" is only scaffolding for building the sections; its two subsections are moved to the
        // document below.
        Tree tree(*context, QStringLiteral("X[A:4 B:2[C:2]]"));
        // "A" with index 4 is added before "B" with index 2, so the expected text, where "B" comes
        // first, can only result from sorting.
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
            // Leaving an owner must not delete the section here, as it gets a new one in the next
            // statement; the last argument sees to that.
            tree.root->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(
                tree[name], QStringLiteral("subsections"), true);
            paper->addObjectToBothSidesOfRelationshipWithKey(tree[name],
                                                             QStringLiteral("subsections"));
        }
        auto formula = insert<Formula>(*context, QStringLiteral("Formula"));
        paper->body()->addObjectToBothSidesOfRelationshipWithKey(formula,
                                                                 QStringLiteral("properties"));
        // The reference joins both ends: it is one of the formula's "references" and one of the
        // "links" of A's body.
        auto equation = insert<Reference>(*context, QStringLiteral("Reference"));
        formula->addObjectToBothSidesOfRelationshipWithKey(equation, QStringLiteral("references"));
        tree["A"]->body()->addObjectToBothSidesOfRelationshipWithKey(equation,
                                                                     QStringLiteral("links"));
        // The text names its link by primary key, which is therefore already needed before saving.
        // When the text is woken, the tag is replaced by the formula's link text, here "Eq. 1".
        tree["A"]->body()->setString(QStringLiteral("By <link linkId=%1 form=0></link>.")
                                         .arg(core::textOf(equation->primaryKey())));
        auto entry = insert<Bibliography>(*context, QStringLiteral("Bibliography"));
        entry->takeValueForKey(core::Number::withInt(8), QStringLiteral("inputType"));
        entry->takeValueForKey(core::str(QStringLiteral("Knuth")), QStringLiteral("author"));
        // The citation is built like the reference to the formula, with the bibliography entry at
        // the other end. Its tag in C's body comes out as "[Knuth XXXX]".
        auto citation = insert<Reference>(*context, QStringLiteral("Reference"));
        entry->addObjectToBothSidesOfRelationshipWithKey(citation, QStringLiteral("references"));
        tree["C"]->body()->addObjectToBothSidesOfRelationshipWithKey(citation,
                                                                     QStringLiteral("links"));
        tree["C"]->body()->setString(QStringLiteral("See <link linkId=%1 form=1></link>.")
                                         .arg(core::textOf(citation->primaryKey())));
        context->saveChanges();
        key = paper->primaryKey();
    }
    Context context(model);
    // The row was inserted as a "Document" but is looked up by the "Section" entity, and still has
    // to come back as a Document.
    auto paper = fetch<Document>(*context, QStringLiteral("Section"), key);
    ASSERT_TRUE(paper);
    // The document's title has the level passed in, 0, and each nesting adds one: "B" and "A" have
    // 1, "C" has 2. Text outside titles has no level and shows "-".
    EXPECT_EQ(
        runsOf(*paper->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr)),
        QStringLiteral("Paper/0:Paper | Paper/-:Top. | B/1:B | C/2:C | C/-:See [Knuth XXXX]. "
                       "| A/1:A | A/-:By Eq. 1."));
    // Without the title only the document's own heading is missing. The subsections keep their
    // titles and their levels.
    const auto untitled =
        paper->attributedStringForLevelIncludeTitlePropertyObserver(0, false, nullptr);
    EXPECT_EQ(runsOf(*untitled),
              QStringLiteral("Paper/-:Top. | B/1:B | C/2:C | C/-:See [Knuth XXXX]. "
                             "| A/1:A | A/-:By Eq. 1."));
    // Every character carries the body it comes from.
    for (qsizetype i = 0; i < untitled->length(); ++i)
        ASSERT_TRUE(bodyAtIndex(*untitled, i)) << i;

    // Sorted by index, so "B" comes first and "A" second.
    const auto children = paper->sortedSubsections();
    auto b = core::cast<Section>(children->objectAtIndex(0));
    auto a = core::cast<Section>(children->objectAtIndex(1));
    // A citation counts for all the sections above it: the one in "C" makes both "B" and the
    // document answer true. "A" has a link as well, but to a formula, so it answers false.
    EXPECT_TRUE(paper->hasBibliographyReferences());
    EXPECT_TRUE(b->hasBibliographyReferences());
    EXPECT_FALSE(a->hasBibliographyReferences());
    // A subtree starts its levels where it is asked to.
    EXPECT_EQ(runsOf(*b->attributedStringForLevelIncludeTitlePropertyObserver(3, true, nullptr)),
              QStringLiteral("B/3:B | C/4:C | C/-:See [Knuth XXXX]."));
}
