/*
 * Drives an outline view in a window with clicks, keys and drags, over a small tree of strings
 * that acts as both its data source and its delegate. The Outlines fixture puts the view, its one
 * column and the tree together before each test. A test then changes the tree's lists to steer its
 * answers, acts on the view, and compares the visible rows, the selection or the calls the tree
 * has noted. Items are built from their text on each request, so the tests name an item by its
 * text and keep no references.
 */
#include <platform/ui/app/Window.h>
#include <platform/ui/lists/OutlineView.h>
#include <platform/ui/lists/OutlineViewDataSource.h>
#include <platform/ui/lists/OutlineViewDelegate.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

#include <map>

using namespace ui;
using namespace ui::testing;

namespace {

core::Id str(const QString &s)
{
    return core::String::with(s);
}

// A null item stands for the root and is noted as "nil".
QString name(const core::Id &item)
{
    return item ? core::describe(item) : QStringLiteral("nil");
}

// A tree of names: "A" with "A1" (with "A1x", "A1y") and "A2"; "B" with "B1"; "C".
class Tree : public OutlineViewDataSource, public OutlineViewDelegate
{
public:
    // The empty key holds the top level. A name without a key is a leaf.
    std::map<QString, QStringList> children{
        {"", {"A", "B", "C"}}, {"A", {"A1", "A2"}}, {"A1", {"A1x", "A1y"}}, {"B", {"B1"}}};
    // Notes each request for a child count in order, so a test can see which items the view asked
    // about.
    QStringList askedChildrenOf;
    QStringList refuse;   // items that may not expand
    QStringList unchosen; // items that may not be selected
    // The drop callbacks in order, as "validate item index" or "accept item index".
    QStringList calls;
    // Retargets every drop onto this item, at this index.
    std::optional<std::pair<QString, long>> retarget;

    long outlineViewNumberOfChildrenOfItem(OutlineView *, const core::Id &item) override
    {
        askedChildrenOf << name(item);
        // The root's children are under the empty key and not under "nil", so a null item is
        // mapped here by itself.
        return children[item ? name(item) : QString()].size();
    }
    bool outlineViewIsItemExpandable(OutlineView *, const core::Id &item) override
    {
        // Having a key decides, so an item with an empty list still counts as expandable.
        return children.count(name(item)) > 0;
    }
    core::Id outlineViewChildOfItem(OutlineView *, long index, const core::Id &item) override
    {
        return str(children[item ? name(item) : QString()].at(index));
    }
    core::Id outlineViewObjectValueForTableColumnByItem(OutlineView *, TableColumn *,
                                                        const core::Id &item) override
    {
        return item;
    }
    bool outlineViewShouldExpandItem(OutlineView *, const core::Id &item) override
    {
        return !refuse.contains(name(item));
    }
    bool outlineViewShouldSelectItem(OutlineView *, const core::Id &item) override
    {
        return !unchosen.contains(name(item));
    }
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(OutlineView *outline,
                                                                   DraggingInfo *,
                                                                   const core::Id &item,
                                                                   long index) override
    {
        // Noted before any retargeting, so the list shows the place the view proposed.
        calls << QStringLiteral("validate %1 %2").arg(name(item)).arg(index);
        // The new target is set on the view from inside the validation call, and the drop later
        // goes by it.
        if (retarget)
            outline->setDropItemDropChildIndex(str(retarget->first), retarget->second);
        return DragOperationMove;
    }
    bool outlineViewAcceptDropItemChildIndex(OutlineView *, DraggingInfo *, const core::Id &item,
                                             long index) override
    {
        calls << QStringLiteral("accept %1 %2").arg(name(item)).arg(index);
        return true;
    }
};

} // namespace

class Outlines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        outline = core::make<OutlineView>(core::Rect(0, 0, 300, 220));
        auto column = TableColumn::initWithIdentifier(str("name"));
        column->setTitle(QStringLiteral("Name"));
        column->setWidth(260);
        outline->addTableColumn(column);
        window->contentView()->addSubview(outline);
        outline->setDataSource(&tree);
        outline->setDelegate(&tree);
        window->makeKeyAndOrderFront(nullptr);
    }
    // Runs before the fixture's members are destroyed, so the window goes off screen while the
    // tree that answers the outline is still alive.
    void TearDown() override { window->orderOut(nullptr); }

    // Writes each visible row as its item's name behind one space per level, so "  A1x" is an item
    // at level 2. One comparison then covers order, nesting and row count.
    QStringList shownRows() const
    {
        QStringList list;
        for (long row = 0; row < outline->numberOfRows(); ++row)
            list << QStringLiteral("%1%2")
                        .arg(QString(int(outline->levelForRow(row)), u' '))
                        .arg(name(outline->itemAtRow(row)));
        return list;
    }

    core::Ref<Window> window = core::make<Window>(core::Rect(50, 50, 320, 260), StandardWindowMask);
    core::Ref<OutlineView> outline;
    Tree tree;
};

// Rows, items and levels agree as items open and close.
TEST_F(Outlines, RowsItemsAndLevelsAgree)
{
    EXPECT_EQ(shownRows(), (QStringList{"A", "B", "C"}));
    outline->expandItem(str("A"));
    outline->expandItem(str("A1"));
    EXPECT_EQ(shownRows(), (QStringList{"A", " A1", "  A1x", "  A1y", " A2", "B", "C"}));
    snapshot(outline.get(), QStringLiteral("ui.lists.outline-open"));
    // The rows are A 0, A1 1, A1x 2, A1y 3 and A2 4.
    EXPECT_EQ(outline->rowForItem(str("A2")), 4);
    EXPECT_EQ(outline->levelForItem(str("A1y")), 2);
    EXPECT_TRUE(outline->isItemExpanded(str("A1")));
    // B is on row 5 here. Closing A takes away four rows, so the selection has to move with the
    // item to row 1.
    outline->selectRowByExtendingSelection(outline->rowForItem(str("B")), false);
    outline->collapseItem(str("A"));
    EXPECT_EQ(shownRows(), (QStringList{"A", "B", "C"}));
    // An item hidden in a closed parent has no row, and neither the level nor the item of row 3,
    // just past the end, exists.
    EXPECT_EQ(outline->rowForItem(str("A1x")), -1);
    EXPECT_EQ(outline->selectedRow(), 1); // B stays selected where it now is
    EXPECT_EQ(outline->levelForRow(3), -1);
    EXPECT_FALSE(outline->itemAtRow(3));
    // Open again, A1 is still open inside.
    outline->expandItem(str("A"));
    EXPECT_EQ(outline->rowForItem(str("A1y")), 3);
    outline->collapseItem(str("A"));
    outline->expandItemExpandChildren(str("B"), true);
    EXPECT_EQ(shownRows(), (QStringList{"A", "B", " B1", "C"}));

    // A click on the disclosure mark opens the item.
    const core::Rect row = outline->frameOfCellAtColumnRow(0, 0);
    click(outline.get(), {row.minX() + 7, row.midY()});
    EXPECT_TRUE(outline->isItemExpanded(str("A")));
}

TEST_F(Outlines, ReloadItemWithChildrenAsksOnlyThatItem)
{
    outline->expandItem(str("A"));
    outline->expandItem(str("B"));
    // Drops the requests made while opening, so that just those of the reload are compared.
    tree.askedChildrenOf.clear();
    tree.children["A"] = QStringList{"A0", "A1", "A2"};
    outline->reloadItemReloadChildren(str("A"), true);
    // B is open too, but neither it nor the root may be asked again.
    EXPECT_EQ(tree.askedChildrenOf, QStringList{"A"});
    EXPECT_EQ(outline->rowForItem(str("A0")), 1);
    // The new A0 moves the rest down: A 0, A0 1, A1 2, A2 3, B 4, B1 5.
    EXPECT_EQ(outline->rowForItem(str("B1")), 5);
    // Without its children only the item is drawn again: no child is asked for.
    tree.askedChildrenOf.clear();
    outline->reloadItem(str("B"));
    EXPECT_TRUE(tree.askedChildrenOf.isEmpty());
    EXPECT_EQ(outline->rowForItem(str("B1")), 5);
}

// A selected child of the reloaded item stays selected when it is still there.
TEST_F(Outlines, ReloadItemKeepsTheSelectedChildren)
{
    // Needed for the second selection below, which adds C to A2 instead of replacing it.
    outline->setAllowsMultipleSelection(true);
    outline->expandItem(str("A"));
    outline->selectRowByExtendingSelection(outline->rowForItem(str("A2")), false);
    outline->selectRowByExtendingSelection(outline->rowForItem(str("C")), true);
    // A0 takes the place of A1, so the selected A2 is found at row 2 and C at row 4.
    tree.children["A"] = QStringList{"A0", "A2"};
    outline->reloadItemReloadChildren(str("A"), true);
    EXPECT_EQ(outline->selectedRows(),
              (std::vector<long>{outline->rowForItem(str("A2")), outline->rowForItem(str("C"))}));
}

TEST_F(Outlines, ShouldExpandNoKeepsTheRowClosed)
{
    tree.refuse << QStringLiteral("B");
    outline->expandItem(str("B"));
    EXPECT_FALSE(outline->isItemExpanded(str("B")));
    EXPECT_EQ(outline->numberOfRows(), 3);
    // A null item means the whole tree. The delegate is still asked on the way down, so A and A1
    // open while B stays closed.
    outline->expandItemExpandChildren(nullptr, true);
    EXPECT_EQ(shownRows(), (QStringList{"A", " A1", "  A1x", "  A1y", " A2", "B", "C"}));
}

// The keys walk the visible items; an item the delegate keeps from the selection is passed.
TEST_F(Outlines, KeysWalkTheItemsTheDelegateLetsSelect)
{
    outline->expandItemExpandChildren(nullptr, true);
    tree.unchosen << QStringLiteral("A1x");
    window->makeFirstResponder(outline.get());
    const core::Rect a1 = outline->frameOfCellAtColumnRow(0, 1);
    // Clicks near the right end of the cell, away from the disclosure mark, so the click selects
    // A1 and does not close it.
    click(outline.get(), {a1.maxX() - 20, a1.midY()});
    EXPECT_EQ(name(outline->itemAtRow(outline->selectedRow())), QStringLiteral("A1"));
    // A1x is next but may not be selected, so one key press has to move two rows, from 1 to 3.
    typeKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(name(outline->itemAtRow(outline->selectedRow())), QStringLiteral("A1y"));
    typeKey(window.get(), Qt::Key_End);
    EXPECT_EQ(name(outline->itemAtRow(outline->selectedRow())), QStringLiteral("C"));
    typeKey(window.get(), Qt::Key_Home);
    EXPECT_EQ(name(outline->itemAtRow(outline->selectedRow())), QStringLiteral("A"));
}

// The data source retargets the drop: the drop comes to it at the retargeted place.
TEST_F(Outlines, DropGoesWhereTheDataSourceRetargetedIt)
{
    // The view has to be registered for the type on the drag pasteboard before it can take the
    // drop.
    outline->registerForDraggedTypes({QStringLiteral("FBObjectIDPboardType")});
    outline->expandItem(str("A"));
    auto board = Pasteboard::pasteboardWithName(DragPboard);
    board->declareTypesOwner({QStringLiteral("FBObjectIDPboardType")}, nullptr);
    board->setDataForType(core::Data::with("ids"), QStringLiteral("FBObjectIDPboardType"));

    // Onto the middle of "A1", then between "A1" and "A2" (the top quarter of "A2").
    const core::Rect a1 = outline->rectOfRow(outline->rowForItem(str("A1")));
    const core::Rect a2 = outline->rectOfRow(outline->rowForItem(str("A2")));
    FakeDraggingInfo info;
    info.location = outline->convertPointToView({a1.midX(), a1.midY()}, nullptr);
    EXPECT_EQ(dragOver(outline.get(), info), DragOperationMove);
    info.location = outline->convertPointToView({a2.midX(), a2.minY() + 2}, nullptr);
    // Set after the first drag step, so the proposal onto A1 is still accepted as it is.
    tree.retarget = std::pair<QString, long>{"B", 0};
    EXPECT_EQ(dragMove(outline.get(), info), DragOperationMove);
    snapshot(outline.get(), QStringLiteral("ui.lists.outline-drop-indicator"));
    EXPECT_TRUE(dropOnto(outline.get(), info));
    // Index -1 is a drop onto the item itself. "A 1" is the gap before A's child 1, which is A2.
    // The view goes on proposing "A 1" from the pointer, yet the accept call names the retargeted
    // B at 0.
    EXPECT_EQ(tree.calls, (QStringList{"validate A1 -1", "validate A1 -1", "validate A 1",
                                       "validate A 1", "validate A 1", "accept B 0"}));
}

// Items opened during a drag close again after the drop.
TEST_F(Outlines, ItemsOpenedDuringADragCloseAfterIt)
{
    outline->registerForDraggedTypes({QStringLiteral("FBObjectIDPboardType")});
    auto board = Pasteboard::pasteboardWithName(DragPboard);
    board->declareTypesOwner({QStringLiteral("FBObjectIDPboardType")}, nullptr);
    board->setDataForType(core::Data::with("ids"), QStringLiteral("FBObjectIDPboardType"));
    const core::Rect b = outline->rectOfRow(outline->rowForItem(str("B")));
    FakeDraggingInfo info;
    info.location = outline->convertPointToView({b.midX(), b.midY()}, nullptr);
    // Made before the drag enters the view, so the delay that starts there is already shortened.
    DelayScale now(1e-9); // the second under the pointer passes at once
    EXPECT_EQ(dragOver(outline.get(), info), DragOperationMove);
    // Even a delay close to zero must wait for the run loop, so B is still closed here.
    EXPECT_FALSE(outline->isItemExpanded(str("B")));
    // The pointer rests on "B": it opens.
    drainRunLoop();
    // Stops the test if B did not open, because the last check would then pass without showing
    // anything.
    ASSERT_TRUE(outline->isItemExpanded(str("B")));
    EXPECT_TRUE(dropOnto(outline.get(), info));
    EXPECT_FALSE(outline->isItemExpanded(str("B")));
}
