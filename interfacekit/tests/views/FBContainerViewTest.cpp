/*
 * Exercises a container view from outside: items go into the fixture's source, the view turns them
 * into item views, and the tests read back frames, selection and recorded calls. Apart from the
 * pure layout test, which builds its own view, each test calls show before it touches view, window
 * or the item views. Items changed in source.items afterwards reach the view through reloadData or
 * through the reload that ends a drop. The fixture's delegate supplies the dragged types and
 * counts the selection changes it is told of.
 */
#include "ContainerFixture.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/extensions/FBImageExtension.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QFileInfo>
#include <QImage>

#include <tests/support/Printers.h>

using panelore::FBItemView;

namespace {

// Bears the name of the view under test, so the suite is named after it; in this file the plain
// name then means the fixture, and the view is written panelore::FBContainerView in full.
class FBContainerView : public ContainerFixture
{
};

// Boxes plain ints for setSelectionIndexes, which takes an array of number objects. An empty list
// gives an empty array rather than null, and that is what clears the selection in
// SelectionOperations.
core::Ref<core::Array> indexes(std::initializer_list<int> list)
{
    auto array = core::MutableArray::with();
    for (int i : list)
        array->addObject(core::Number::withInt(i));
    return array;
}

// The inverse of indexes, so that a selection can be compared with a plain vector. It dereferences
// the array and each cast element, so neither a null array nor an element that is not a number may
// be passed.
std::vector<int> ints(const core::Ref<core::Array> &numbers)
{
    std::vector<int> list;
    for (const core::Id &n : *numbers)
        list.push_back(core::cast<core::Number>(n)->intValue());
    return list;
}

} // namespace

// Cells as large as the largest item, items centred in them and aligned to the row's top,
// rows wrapping at the width; a view too short for its rows grows in height only.
TEST_F(FBContainerView, ArrangesItemsInWrappingRows)
{
    // The origins follow from gaps of 5 points and a cell the size of the largest item. In the
    // first case the cell is 60 by 40: the item 40 wide sits at 5 + (60 - 40) / 2 = 15 and the
    // next cell starts at 5 + 60 + 5 = 70. A third cell would start at 135 and end past 150, so
    // the item 50 wide wraps to y = 5 + 40 + 5 = 50, with x = 5 + (60 - 50) / 2 = 10.
    struct Case
    {
        std::vector<core::Size> sizes;
        double height;
        std::vector<core::Point> origins;
        // Two rows need 5 + 2 * 45 = 95 points and four need 5 + 4 * 45 = 185, so a height of 60
        // grows to these while 200 stays as it is.
        double heightAfter;
    } cases[] = {
        {{{40, 30}, {60, 40}, {50, 35}}, 200, {{15, 5}, {70, 5}, {10, 50}}, 200},
        {{{40, 30}, {60, 40}, {50, 35}}, 60, {{15, 5}, {70, 5}, {10, 50}}, 95},
        {{{60, 40}, {60, 40}, {60, 40}, {60, 40}, {60, 40}, {60, 40}, {60, 40}},
         60,
         {{5, 5}, {70, 5}, {5, 50}, {70, 50}, {5, 95}, {70, 95}, {5, 140}},
         185},
    };
    for (const Case &c : cases) {
        auto grid = panelore::FBContainerView::initWithFrame(core::Rect(0, 0, 150, c.height));
        std::vector<core::Ref<FBItemView>> views;
        for (core::Size size : c.sizes) {
            auto itemView = FBItemView::initWithItem(core::make<TestItem>(QStringLiteral("x")));
            grid->addSubview(itemView);
            // The size is forced once the view exists, because an item view takes its own size
            // from its title and background; fixed sizes keep the expected numbers independent of
            // fonts.
            itemView->setFrameSize(size);
            views.push_back(itemView);
        }
        grid->arrangeItemViews();
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i]->frame().origin, c.origins[i]) << c.height << " item " << i;
        EXPECT_EQ(grid->frame().size, core::Size(150, c.heightAfter)) << c.height;
    }
}

// The scroll view of scrollViewWithRect holds a container of its content size; relayout
// fits the container to the visible area and grows it for the rows it needs.
TEST_F(FBContainerView, ScrollViewAndRelayout)
{
    auto scrollView = panelore::FBContainerView::scrollViewWithRect(core::Rect(10, 20, 200, 150));
    auto *grid = dynamic_cast<panelore::FBContainerView *>(scrollView->documentView());
    ASSERT_TRUE(grid);
    // The content size counts here, not the 200 by 150 asked for, since the border and the
    // scrollers take their part of the frame.
    EXPECT_EQ(grid->frame(), core::Rect({0, 0}, scrollView->contentSize()));
    EXPECT_EQ(scrollView->borderType(), ui::BorderType::BezelBorder);
    EXPECT_TRUE(scrollView->hasVerticalScroller() && scrollView->hasHorizontalScroller());
    EXPECT_TRUE(scrollView->hasHorizontalRuler() && !scrollView->rulersVisible());
    EXPECT_EQ(scrollView->autoresizingMask(), ui::ViewWidthSizable | ui::ViewHeightSizable);
    // The second argument names the class of the document view, so a subclass can take the
    // container's place; DeletionAsksFirst makes the same choice through show.
    auto recording = panelore::FBContainerView::scrollViewWithRect(
        core::Rect(0, 0, 100, 100), RecordingContainerView::staticClass());
    EXPECT_TRUE(dynamic_cast<RecordingContainerView *>(recording->documentView()));

    // Eight items are too many for the visible part of a 160 by 120 window, so the container has
    // to become taller than that part while its width still matches it.
    show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
          QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")},
         core::Rect(100, 100, 160, 120));
    auto *scroll = dynamic_cast<ui::ScrollView *>(window->contentView());
    ASSERT_TRUE(scroll);
    const core::Size visible = scroll->documentVisibleRect().size;
    EXPECT_EQ(view->frame().width(), visible.width);
    EXPECT_GT(view->frame().height(), visible.height);
    const std::vector<FBItemView *> views = itemViewsOf(*view);
    ASSERT_EQ(views.size(), 8u);
    // Later rows lie at larger y, so the far edge of the last view tells whether the container
    // grew enough to hold the rows.
    EXPECT_LE(views.back()->frame().maxY(), view->frame().height());
}

// A reload asks the data source anew and selects the same positions, whatever is there.
TEST_F(FBContainerView, ReloadKeepsTheSelectedIndexes)
{
    show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    view->setSelectionIndexes(indexes({0, 2}));
    EXPECT_EQ(describeSelection(*view), QStringLiteral("a* b c*"));
    // The items are exchanged behind the view's back, and there is one more than before. What
    // survives the reload can therefore only be positions: 0 and 2 now mean w and y.
    source.items->removeAllObjects();
    for (const char *title : {"w", "x", "y", "z"})
        source.items->addObject(core::make<TestItem>(QString::fromLatin1(title)));
    view->reloadData();
    EXPECT_EQ(describeSelection(*view), QStringLiteral("w* x y* z"));
    EXPECT_EQ(ints(view->selectionIndexes()), (std::vector<int>{0, 2}));
    // With two items selected, selectedItem answers the one at the lower index.
    EXPECT_EQ(core::describe(view->selectedItem()), QStringLiteral("w"));
    EXPECT_EQ(view->numberOfSelectedItems(), 2);
}

// The selection operations, none of which announces a change but selectAll.
TEST_F(FBContainerView, SelectionOperations)
{
    show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Changes are counted from here, so whatever show announced while setting up the view does not
    // matter.
    const int before = delegate->selectionChanges;
    const core::Id b = source.items->objectAtIndex(1);
    view->selectItem(b);
    EXPECT_EQ(describeSelection(*view), QStringLiteral("a b* c"));
    // With true the item joins b in the selection; with false, in the next call, item 0 replaces
    // both.
    view->selectItemAtIndexByExtendingSelection(2, true);
    EXPECT_EQ(describeSelection(*view), QStringLiteral("a b* c*"));
    view->selectItemAtIndexByExtendingSelection(0, false);
    EXPECT_EQ(describeSelection(*view), QStringLiteral("a* b c"));
    view->setSelectionIndexes(indexes({}));
    EXPECT_EQ(describeSelection(*view), QStringLiteral("a b c"));
    EXPECT_EQ(view->selectedItem(), nullptr);
    // By now selectItem, both forms of the extending call and two uses of indexes-based or single
    // selection have run without moving the count.
    EXPECT_EQ(delegate->selectionChanges, before);
    view->selectAll(nullptr);
    EXPECT_EQ(describeSelection(*view), QStringLiteral("a* b* c*"));
    // One announcement covers the whole operation, not one for each of the three items.
    EXPECT_EQ(delegate->selectionChanges, before + 1);
    // A delegate that is replaced hears nothing more from the view.
    auto old = delegate;
    view->setDelegate(core::make<TestDelegate>());
    view->selectAll(nullptr);
    EXPECT_EQ(old->selectionChanges, before + 1);
}

// Deletion: not allowed beeps; a delegate without delete: is not asked; the question's
// default answer ("No") deletes nothing; "Yes" tells willDeleteItems, then the delegate.
TEST_F(FBContainerView, DeletionAsksFirst)
{
    show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         core::Rect(100, 100, 320, 240), RecordingContainerView::staticClass());
    auto *recording = static_cast<RecordingContainerView *>(view);
    auto deleting = core::make<DeletingDelegate>();
    // calls is a pointer, so the view and the delegate now write to one list; that is how the
    // comparison further down can check that willDeleteItems comes before delete:.
    deleting->calls = recording->calls;
    view->setSelectionIndexes(indexes({0, 2}));
    const core::Id sender = core::str(QStringLiteral("menu"));
    const QString warning = panelore::Panelore::localizedString(QStringLiteral("Warning"));
    const QString question = panelore::Panelore::messageForErrorCode(6);
    // Makes sure that a real text was found for the code; with the bare numbered message the alert
    // checks below would prove little.
    EXPECT_NE(question, QStringLiteral("Panelore Error: 6"));

    // Deletion not allowed: a beep, nothing asked.
    view->setDelegate(deleting);
    view->setAllowsDeletion(false);
    // The beep counter runs on, so the test compares the difference rather than a total.
    const int beeps = ui::testing::beepCount();
    view->delete_(sender);
    EXPECT_EQ(ui::testing::beepCount(), beeps + 1);
    view->setAllowsDeletion(true);

    // A delegate that cannot delete: no question, nothing told.
    view->setDelegate(delegate);
    view->delete_(sender);

    view->setDelegate(deleting);
    {
        // The script needs its expectation before delete_ is called, because the alert has been
        // answered by the time delete_ returns. The block ends this script so that the second
        // answer gets one of its own.
        ui::testing::AlertScript alerts;
        alerts.expect(warning, question, ui::AlertDefaultReturn,
                      QStringLiteral("panelore_delete_alert"));
        view->delete_(sender);
        ASSERT_EQ(alerts.alerts().size(), 1u);
        // "No" comes first and belongs to AlertDefaultReturn, "Yes" second and to
        // AlertAlternateReturn; swapping them would turn the default answer into a deletion.
        EXPECT_EQ(alerts.alerts()[0].buttons,
                  (QStringList{panelore::Panelore::localizedString(QStringLiteral("No")),
                               panelore::Panelore::localizedString(QStringLiteral("Yes"))}));
    }
    EXPECT_TRUE(recording->calls->isEmpty());
    EXPECT_TRUE(QFileInfo::exists(ui::testing::snapshotFolder() +
                                  QStringLiteral("/panelore_delete_alert.png")));
    {
        ui::testing::AlertScript alerts;
        alerts.expect(warning, question, ui::AlertAlternateReturn);
        view->delete_(sender);
    }
    // Indexes 0 and 2 were selected, hence a,c; the sender handed to delete_ comes through to the
    // delegate, hence menu.
    EXPECT_EQ(*recording->calls,
              (QStringList{QStringLiteral("willDeleteItems a,c"), QStringLiteral("delete: menu")}));
    // Without confirmation nothing is asked.
    recording->calls->clear();
    view->setConfirmDeletion(false);
    view->delete_(sender);
    EXPECT_EQ(recording->calls->size(), 2);
}

// Drops: every operation but move over the view; performed only when an accepted type is
// offered; concluded by the drop handler, then a reload.
TEST_F(FBContainerView, DropsGoToTheDropHandler)
{
    show({QStringLiteral("a"), QStringLiteral("b")});
    // The types are in place before the handler is set, since the view is expected to be
    // registered for them as soon as it has a handler.
    delegate->types = {QStringLiteral("TypeA")};
    TestDragHandler handler;
    view->setDropHandler(&handler);
    EXPECT_EQ(view->registeredDraggedTypes(), QStringList{QStringLiteral("TypeA")});

    ui::testing::FakeDraggingInfo info;
    info.pasteboard = ui::Pasteboard::pasteboardWithName(QStringLiteral("PaneloreDropTest"));
    info.pasteboard->declareTypesOwner({QStringLiteral("Other")}, nullptr);
    EXPECT_FALSE(view->performDragOperation(&info));
    EXPECT_EQ(ui::testing::dragOver(view, info), ui::DragOperationNone);

    info.pasteboard->declareTypesOwner({QStringLiteral("Other"), QStringLiteral("TypeA")}, nullptr);
    EXPECT_EQ(ui::testing::dragOver(view, info), 15u);
    EXPECT_EQ(ui::testing::dragMove(view, info), 15u);
    // Added to the source without a reload, so the view still has two items while the handler
    // concludes. The 2 recorded there and the 3 views found afterwards show that the reload
    // follows the handler.
    source.items->addObject(core::make<TestItem>(QStringLiteral("c")));
    const int asked = source.asked;
    EXPECT_TRUE(ui::testing::dropOnto(view, info));
    EXPECT_EQ(handler.concluded, &info);
    EXPECT_EQ(handler.itemsWhenConcluded, 2);
    EXPECT_GT(source.asked, asked);
    EXPECT_EQ(itemViewsOf(*view).size(), 3u);

    // Accepted types of their own; no handler unregisters every type.
    view->setAcceptedPboardTypes(QStringList{QStringLiteral("Other")});
    EXPECT_EQ(view->acceptedPboardTypes(), QStringList{QStringLiteral("Other")});
    // This also takes the local handler off the view, which was given its bare address, before the
    // handler goes out of scope.
    view->setDropHandler(nullptr);
    EXPECT_TRUE(view->registeredDraggedTypes().isEmpty());
}

// Twelve items with assorted titles and icons, three selected, in wrapped rows on the
// grid's own background.
TEST_F(FBContainerView, Snapshot)
{
    const QStringList titles = {
        QStringLiteral("Veritome"), QStringLiteral("Archive"),   QStringLiteral("Notes 2024"),
        QStringLiteral("Lectures"), QStringLiteral("Untitled?"), QStringLiteral("Thesis"),
        QStringLiteral("Papers"),   QStringLiteral("Figures"),   QStringLiteral("A long title"),
        QStringLiteral("Drafts"),   QStringLiteral("Old"),       QStringLiteral("References")};
    // Runs parallel to titles, one entry for each of the twelve; the null at index 4 leaves that
    // item without a picture of its own.
    const char *icons[] = {"DBRunning", "DBStopped",    "DBStarting",      "DBStopping",
                           nullptr,     "SingleObject", "MultipleObjects", "DBRunning",
                           "DBUnknown", "DBStoppedMin", "Password",        "DBRunningMin"};
    // The view starts empty and the items are added by hand, because they need pictures besides
    // titles. They become selectable by index once reloadData has run.
    show({}, core::Rect(100, 100, 380, 300));
    for (int i = 0; i < titles.size(); ++i)
        source.items->addObject(core::make<TestItem>(
            titles[i], icons[i] ? panelore::findImageNamed(QString::fromLatin1(icons[i]))
                                : core::Ref<ui::Image>()));
    view->reloadData();
    view->setSelectionIndexes(indexes({1, 4, 9}));
    EXPECT_EQ(
        view->backgroundColor()->description(),
        ui::Color::colorWithDeviceRedGreenBlueAlpha(115.0 / 255, 161.0 / 255, 1, 1)->description());
    const std::vector<FBItemView *> views = itemViewsOf(*view);
    ASSERT_EQ(views.size(), 12u);
    // A larger y for the last view than for the first proves that the items wrapped into more than
    // one row.
    EXPECT_GT(views.back()->frame().minY(), views.front()->frame().minY());
    const QImage picture =
        ui::testing::snapshot(window.get(), QStringLiteral("panelore_container"));
    EXPECT_FALSE(picture.isNull());
}
