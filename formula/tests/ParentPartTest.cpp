/*
 * Checks how a ParentPart manages its children: what it passes down to them, which notices it
 * takes from them, and how focus and keystrokes travel between them. Most tests start from the
 * fixture's parent with two leaves, which decline strokes so that the parent has to act itself.
 * Changes are announced by notices that wait for the run loop, so a test calls
 * postPendingNotices() before it looks at what was heard. The last tests cover range errors, the
 * merging of vector sublines, and notices that are still pending when their sender or its parent
 * goes away.
 */
#include "PartTesting.h"

#include <formula/parts/ParentPart.h>

#include <platform/core/values/Array.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

using namespace tessaline;

namespace {

// A part that lines up rows, as vectors and matrices do: it suggests its own lines and
// keeps what it is given.
class SublinePart : public Part
{
public:
    explicit SublinePart(VectorSublines own = {}) : _own(std::move(own)) {}
    VectorSublines suggestedVectorSublines() override { return _own; }
    // Records the set handed down, so a test can see that the parent passed it on.
    void useVectorSublines(const VectorSublines &sublines) override { used = sublines; }
    VectorSublines used;

private:
    VectorSublines _own;
};

// A child that declines the keystrokes handed to it, as a selected letter declines an arrow.
class Leaf : public Part
{
public:
    bool handleStroke(const core::Ref<QYStroke> &) override { return false; }
};

// The fixture holds its own references to both leaves, so a test can drop the parent or remove a
// child and still use the leaf afterwards.
class ParentPartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent->appendPart(a);
        parent->appendPart(b);
    }
    // The run loop outlives the test, so notices left in it would be posted during a later one.
    void TearDown() override { postPendingNotices(); }

    core::Ref<ParentPart> parent = core::make<ParentPart>();
    core::Ref<Part> a = core::make<Leaf>();
    core::Ref<Part> b = core::make<Leaf>();
};

} // namespace

TEST_F(ParentPartTest, AChildsStatusChangeKeepsTheParentsSizeAndALevelChangeDoesNot)
{
    Notices notices(parent.get());
    postPendingNotices(); // the notices of the insertion
    notices.sizeValid.clear();

    // Both sizes have to be valid first: the notice records the parent's validity on arrival, and
    // true means something only if it was true before the status change.
    parent->validateSize();
    a->validateSize();
    a->setStatus(LFOCUSED);
    postPendingNotices();
    EXPECT_EQ(notices.sizeValid, std::vector<bool>{true});

    // The level change makes the child's size invalid, and by the time the parent's own notice
    // arrives its size is invalid too. The list keeps growing, hence {true, false}.
    a->setLevel(2);
    postPendingNotices();
    EXPECT_EQ(notices.sizeValid, (std::vector<bool>{true, false}));
}

TEST_F(ParentPartTest, ChildrenGetTheLevelFontSizeAndFlagOfTheParent)
{
    parent->setLevel(2);
    EXPECT_EQ(a->level(), 2);
    // A new part starts at level 0, so the 2 seen below can only come from the insertion.
    auto c = core::make<Part>();
    parent->insertPartAtIndex(c, 1);
    EXPECT_EQ(c->level(), 2);
    EXPECT_EQ(parent->partAtIndex(1), c);
    parent->setFontSize(14.0f);
    parent->setTextFormula(true);
    EXPECT_EQ(b->fontSize(), 14.0f);
    EXPECT_TRUE(b->isTextFormula());
    // The default size follows from font size and level together; the numbers fit two points less
    // per level, here 14 - 2 * 2 = 10.
    EXPECT_EQ(b->defaultFontSize(), 10.0f);
}

TEST_F(ParentPartTest, TheRightArrowAChildDeclinesMovesToTheNextChildThenOut)
{
    // Entering from the left gives the child the left focus, while the parent is PACTIVATED, its
    // status for as long as a child is active.
    ASSERT_TRUE(parent->activatePartAtIndexFromLeftDeep(0, true, false));
    EXPECT_EQ(parent->status(), PACTIVATED);
    EXPECT_EQ(a->status(), LFOCUSED);

    // The leaf declines the arrow, so the parent deactivates it and enters the next child from
    // that child's left side.
    EXPECT_TRUE(parent->handleStroke(stroke(RightArrowKey)));
    EXPECT_EQ(a->status(), DEACTIVATED);
    EXPECT_EQ(b->status(), LFOCUSED);
    EXPECT_EQ(parent->activePart(), b);

    // There is no child after b, so the focus leaves the children and the parent itself is
    // selected on its right side.
    EXPECT_TRUE(parent->handleStroke(stroke(RightArrowKey)));
    EXPECT_EQ(parent->status(), RFOCUSED);
    EXPECT_EQ(b->status(), DEACTIVATED);
    EXPECT_FALSE(parent->activePart());

    // The left arrow goes the other way, and out on the left.
    ASSERT_TRUE(parent->activatePartAtIndexFromLeftDeep(1, false, false));
    EXPECT_TRUE(parent->handleStroke(stroke(LeftArrowKey)));
    EXPECT_EQ(a->status(), RFOCUSED);
    EXPECT_TRUE(parent->handleStroke(stroke(LeftArrowKey)));
    EXPECT_EQ(parent->status(), LFOCUSED);
    // Any stroke counts as handled while a child is active.
    ASSERT_TRUE(parent->activatePartAtIndexFromLeftDeep(0, true, false));
    // The leaf declines the letter and the parent still answers true. The up arrow then takes the
    // selection out to the parent, focused on the right.
    EXPECT_TRUE(parent->handleStroke(stroke(u'x')));
    EXPECT_TRUE(parent->handleStroke(stroke(UpArrowKey)));
    EXPECT_EQ(parent->status(), RFOCUSED);
}

TEST_F(ParentPartTest, TheDownArrowEntersASelectedParent)
{
    // A parent focused on the left is entered at its first child, one focused on the right at its
    // last, index 1 here. An active index of -1 means that no child is active.
    const struct
    {
        SELSTATUS from;
        char16_t key;
        bool handled;
        qsizetype active;
    } cases[] = {
        {LFOCUSED, DownArrowKey, true, 0},
        {RFOCUSED, DownArrowKey, true, 1},
        {LFOCUSED, u'x', false, -1},
        {RFOCUSED, RightArrowKey, false, -1},
        {DEACTIVATED, DownArrowKey, false, -1},
    };
    for (const auto &c : cases) {
        parent->setStatus(c.from);
        EXPECT_EQ(parent->handleStroke(stroke(c.key)), c.handled) << int(c.from);
        EXPECT_EQ(parent->currentIndex(), c.active) << int(c.from);
        if (c.handled) {
            EXPECT_EQ(parent->status(), PACTIVATED);
            // The child is focused on the side from which the parent was entered.
            EXPECT_EQ(parent->activePart()->status(), c.active == 0 ? LFOCUSED : RFOCUSED);
        }
        // Leaves the child entered by this case, so the next one starts with none active.
        parent->deactivate();
    }
}

TEST_F(ParentPartTest, DeepActivationOfAParentWithoutChildrenAnswersNo)
{
    auto empty = core::make<ParentPart>();
    // The answer is false because there is no child to descend into, yet the parent is left
    // PACTIVATED without an active part. A caller can't take false to mean that nothing changed.
    EXPECT_FALSE(empty->activateFromLeftDeep(true, true));
    EXPECT_EQ(empty->status(), PACTIVATED);
    EXPECT_FALSE(empty->activePart());

    // Deep activation from the right goes to the last child and focuses its right side.
    EXPECT_TRUE(parent->activateFromLeftDeep(false, true));
    EXPECT_EQ(parent->activePart(), b);
    EXPECT_EQ(b->status(), RFOCUSED);
    // Without the deep flag the parent itself is selected, and the child that was active has to
    // lose its focus.
    EXPECT_TRUE(parent->activateFromLeftDeep(true, false));
    EXPECT_EQ(parent->status(), LFOCUSED);
    EXPECT_EQ(b->status(), DEACTIVATED);
}

TEST_F(ParentPartTest, ActivatingAndDeactivatingAChild)
{
    parent->activatePart(b);
    EXPECT_EQ(parent->status(), PACTIVATED);
    EXPECT_EQ(b->status(), LFOCUSED);
    // Deactivating the active child also takes the parent out of PACTIVATED.
    parent->deactivatePart(b);
    EXPECT_EQ(b->status(), DEACTIVATED);
    EXPECT_EQ(parent->status(), DEACTIVATED);

    // A part that is not a child is ignored: neither it nor the parent changes status.
    const auto stranger = core::make<Part>();
    parent->activatePart(stranger);
    EXPECT_EQ(parent->status(), DEACTIVATED);
    EXPECT_EQ(stranger->status(), DEACTIVATED);
}

TEST_F(ParentPartTest, StructuralChangesKeepObservingExactlyTheChildren)
{
    Notices notices(parent.get());
    // Whether the parent hears of a status change of the part.
    const auto heard = [&](const core::Ref<Part> &part) {
        postPendingNotices(); // the level notices of the changes before
        const size_t before = notices.count();
        // Switches between the two focus sides, so the call is a real change whatever the status
        // was; a deactivated part becomes LFOCUSED.
        part->setStatus(part->status() == LFOCUSED ? RFOCUSED : LFOCUSED);
        postPendingNotices();
        return notices.count() > before;
    };
    const auto c = core::make<Part>();
    // The parent must stop observing the part that leaves and start observing the one that takes
    // its place.
    parent->replacePartWithPart(a, c);
    EXPECT_EQ(parent->partAtIndex(0), c);
    EXPECT_FALSE(heard(a));
    EXPECT_TRUE(heard(c));

    // A stranger changes nothing.
    parent->replacePartWithPart(a, core::make<Part>());
    EXPECT_EQ(parent->numberOfParts(), 2);
    EXPECT_EQ(parent->partAtIndex(0), c);

    const auto d = core::make<Part>();
    // The range covers both children, c and b, and one part replaces them, so the count drops from
    // 2 to 1.
    parent->replacePartsInRangeWithPart(core::Range(0, 2), d);
    EXPECT_EQ(parent->numberOfParts(), 1);
    EXPECT_FALSE(heard(b));
    EXPECT_FALSE(heard(c));
    EXPECT_TRUE(heard(d));

    // Both parts were children before and had been dropped, so this also shows that a removed part
    // is observed again once it returns.
    parent->setParts(core::Array::with({core::Id(a), core::Id(b)}));
    EXPECT_EQ(parent->numberOfParts(), 2);
    EXPECT_FALSE(heard(d));
    EXPECT_TRUE(heard(a));
    EXPECT_TRUE(heard(b));

    parent->removeLastPart();
    EXPECT_FALSE(heard(b));
    EXPECT_TRUE(heard(a));
    parent->removePartAtIndex(0);
    EXPECT_TRUE(parent->isEmpty());
    EXPECT_FALSE(heard(a));
}

TEST_F(ParentPartTest, AnIndexBeyondTheChildrenRaisesTheRangeException)
{
    // An insertion may name the position after the last child, so with two children its bound is
    // 2, while removing and replacing stop at 1.
    EXPECT_EQ(raised([&] { parent->insertPartAtIndex(core::make<Part>(), 3); }),
              "NSRangeException: index 3 beyond bounds [0 .. 2]");
    EXPECT_EQ(raised([&] { parent->removePartAtIndex(2); }),
              "NSRangeException: index 2 beyond bounds [0 .. 1]");
    EXPECT_EQ(raised([&] { parent->replacePartAtIndexWithPart(-1, core::make<Part>()); }),
              "NSRangeException: index -1 beyond bounds [0 .. 1]");
    // The range {1, 2} starts inside but would end at 3, past the two children.
    EXPECT_EQ(raised([&] { parent->replacePartsInRangeWithPart(core::Range(1, 2), a); }),
              "NSRangeException: range {1, 2} beyond bounds [0 .. 2]");
    // The refused calls have left the children as they were.
    EXPECT_EQ(parent->numberOfParts(), 2);
    // Reading by index doesn't raise; it answers null outside the children.
    EXPECT_FALSE(parent->partAtIndex(2));
    EXPECT_FALSE(parent->partAtIndex(-1));
}

TEST_F(ParentPartTest, VectorSublinesMergeToTheLargerLineAtEachPosition)
{
    EXPECT_TRUE(parent->suggestedVectorSublines().empty());

    auto row = core::make<ParentPart>();
    // Under key 3 the larger value wins at each position: max(1, 2) = 2, max(9, 5) = 9, max(4, 6)
    // = 6. Key 2 is suggested by the second part alone and is taken over unchanged.
    auto first = core::make<SublinePart>(VectorSublines{{3, {1.0f, 9.0f, 4.0f}}});
    auto second =
        core::make<SublinePart>(VectorSublines{{3, {2.0f, 5.0f, 6.0f}}, {2, {7.0f, 1.0f}}});
    row->appendPart(first);
    // A plain part between the two suggests nothing and must not disturb the merge.
    row->appendPart(core::make<Part>());
    row->appendPart(second);
    const VectorSublines merged = row->suggestedVectorSublines();
    EXPECT_EQ(merged, (VectorSublines{{2, {7.0f, 1.0f}}, {3, {2.0f, 9.0f, 6.0f}}}));

    row->validateSize();
    // An empty set leaves the valid size alone; a set with lines, as below, invalidates it and
    // goes to both subline parts.
    row->useVectorSublines({});
    EXPECT_TRUE(row->isSizeValid());
    EXPECT_TRUE(first->used.empty());
    row->useVectorSublines(merged);
    EXPECT_FALSE(row->isSizeValid());
    EXPECT_EQ(first->used, merged);
    EXPECT_EQ(second->used, merged);
}

// Children report to their parent without a registration of their own: a child that outlives
// its parent still posts, to the center only, and the notices of many parts come in the order
// they were scheduled, also when most of them went before their turn.
TEST_F(ParentPartTest, ChildrenOutliveTheirParentAndNoticesKeepTheirOrder)
{
    postPendingNotices();
    Notices heardA(a.get());
    a->setStatus(LFOCUSED);
    // The notice of a is still pending when the parent goes, and it must be posted all the same.
    parent = nullptr; // a and b are held here
    postPendingNotices();
    EXPECT_EQ(heardA.count(), 1u);

    std::vector<core::Ref<Part>> parts;
    for (int i = 0; i < 6000; ++i)
        parts.push_back(core::make<Part>());
    // The pointers serve for comparison only and are not dereferenced, since some of the parts are
    // freed along the way.
    std::vector<const Part *> order;
    // A null object subscribes to the notice from any sender; the address of the list is the key
    // for removing the observer later.
    core::NotificationCenter::defaultCenter()->addObserver(
        &order, PartModifiedNotification, nullptr, [&](const core::Ref<core::Notification> &n) {
            order.push_back(static_cast<const Part *>(n->object().get()));
        });
    std::vector<const Part *> expected;
    // Schedules from the last part to the first, so the expected order differs from the order of
    // creation.
    for (size_t i = parts.size(); i-- > 0;)
        parts[i]->setStatus(LFOCUSED);
    // Of the 6000 parts, 1500 with an index divisible by 4 keep their turn, the other 1500 even
    // ones are freed, and the 3000 odd ones post at once. What remains is 5996, 5992 and so on
    // down to 0.
    for (size_t i = parts.size(); i-- > 0;) {
        if (i % 4 == 0)
            expected.push_back(parts[i].get());
        else if (i % 2 == 0)
            parts[i] = nullptr; // freed with its notice pending
        else
            parts[i]->sendNotification(); // posted before its time
    }
    // Drops the notices that the odd parts posted early. Those parts must not post a second time
    // below, or the lists would differ.
    order.clear();
    postPendingNotices();
    core::NotificationCenter::defaultCenter()->removeObserver(&order);
    EXPECT_EQ(order, expected);
}
