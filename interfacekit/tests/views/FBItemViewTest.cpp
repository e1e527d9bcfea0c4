/*
 * Checks single item views inside a container: their layout, the title and icon they show, and how
 * clicks, deletions and drags on them act on the container, its delegate and its handlers. Input
 * goes to an item view as real mouse events or a delete_ call, and the outcome is read from the
 * container's selection, posted notices, recorded calls or the drag pasteboard. show has to run
 * before itemView or select, since both work on the views the container has built. Deletion is
 * passed on by the run loop, so that test drains it before looking for the result.
 */
#include "ContainerFixture.h"

#include <interfacekit/extensions/FBImageExtension.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/controls/Cell.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

using panelore::ContainerViewSelectionDidChangeNotification;

namespace {

// The fixture hides the view class of the same name, which is why the view is written
// panelore::FBItemView throughout.
class FBItemView : public ContainerFixture
{
protected:
    // Looks the view up anew at each call, so it finds the current one after a reload. An index
    // out of range throws from at() instead of reading past the end.
    panelore::FBItemView *itemView(int index) { return itemViewsOf(*view).at(size_t(index)); }
    // A point in the item view's own coordinates, which is what the mouse helpers are given
    // together with that view.
    static core::Point middle(const panelore::FBItemView *v)
    {
        return {v->bounds().midX(), v->bounds().midY()};
    }
    // Puts the container into a known state by setting the flag on the item views themselves, so
    // no click and no modifier rule is involved. An empty list leaves nothing selected.
    void select(std::initializer_list<int> list)
    {
        view->clearSelection();
        for (int i : list)
            itemView(i)->setSelected(true);
    }
};

// Counts the view's selection notices.
struct Notices
{
    // Registers for notices from this one object, so changes in other container views are not
    // counted.
    explicit Notices(const core::Object *object)
    {
        // The callback keeps the address of this counter and the registration is keyed by it, so
        // the counter has to stay where it is until the destructor removes it.
        core::NotificationCenter::defaultCenter()->addObserver(
            this, ContainerViewSelectionDidChangeNotification, object,
            [this](const core::Ref<core::Notification> &) { ++count; });
    }
    ~Notices() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    int count = 0;
};

// Reading may make the pasteboard ask its owner for data that was only promised;
// DragsDeclareTheContainersTypes uses this to see when the delegate is called.
QString dataString(const core::Ref<ui::Pasteboard> &pasteboard, const QString &type)
{
    return core::textOf(pasteboard->stringForType(type));
}

} // namespace

// The title cell is 4 points wider than the title needs, the view 2 points taller than
// background and title together; title, background and icon are centred by whole halves.
TEST_F(FBItemView, LaysOutTitleIconAndBackground)
{
    show({QStringLiteral("A database with a long name"), QStringLiteral("x")});
    // The two titles take the two branches of the width: the long one makes the title the wider
    // part, the short one the background. The wider part then starts at x 0 and the other is
    // centred.
    for (int i = 0; i < 2; ++i) {
        const panelore::FBItemView *v = itemView(i);
        const core::Size title = v->txtCell()->cellSize();
        const core::Rect txt = v->txtFrame(), bck = v->bckFrame(), img = v->imgFrame();
        const core::Rect frame = v->frame();
        EXPECT_EQ(txt.size, core::Size(title.width + 4.0, title.height)) << i;
        EXPECT_EQ(frame.height(), bck.height() + txt.height() + 2.0) << i;
        EXPECT_EQ(frame.width(), std::max(bck.width(), txt.width())) << i;
        // The difference is cut to an integer before it is halved, and the half is cut again: 25.6
        // points of slack become 25, then 12. Halving as a double would give 12.8 and put the
        // title between pixels.
        EXPECT_EQ(txt.origin, core::Point(double(int(frame.width() - txt.width()) / 2), 0)) << i;
        EXPECT_EQ(bck.origin,
                  core::Point(double(int(frame.width() - bck.width()) / 2), txt.height() + 2))
            << i;
        // The icon is centred within the background's height, so its offset starts from the
        // background's lower edge, which is the title's height plus the gap of 2.
        EXPECT_EQ(img.minY(), txt.height() + 2 + double(int(bck.height() - img.height()) / 2)) << i;
        // With y growing upwards, the title at y 0 is at the bottom and the background above it.
        EXPECT_FALSE(v->isFlipped());
    }
    // The long title is wider than the background, the short one narrower.
    EXPECT_GT(itemView(0)->txtFrame().width(), itemView(0)->bckFrame().width());
    EXPECT_EQ(itemView(1)->frame().width(), itemView(1)->bckFrame().width());
}

// Titles and icons: the delegate's first, then the item's, then "Untitled" and "DBUnknown".
TEST_F(FBItemView, TitlesAndIconsStandIn)
{
    // The two pictures differ in size and colour, so one cannot pass for the other.
    const core::Ref<ui::Image> own = squareImage(20, Qt::red);
    const core::Ref<ui::Image> delegated = squareImage(24, Qt::blue);
    // Item 0 has its own title and icon, item 1 has both from the delegate as well, and item 2 has
    // neither, which gives one item for each step of the order.
    source.items->addObject(core::make<TestItem>(QStringLiteral("item's"), own));
    source.items->addObject(core::make<TestItem>(QStringLiteral("item's too"), own));
    source.items->addObject(core::make<TestItem>());
    show({});
    // The delegate's answers are keyed by the item's address, so they are entered for the very
    // object in the source; the reload then makes the view ask for them.
    delegate->titles.insert(source.items->objectAtIndex(1).get(), QStringLiteral("delegate's"));
    delegate->images.insert(source.items->objectAtIndex(1).get(), delegated);
    view->reloadData();
    EXPECT_EQ(itemView(0)->itemTitle(), QStringLiteral("item's"));
    EXPECT_EQ(itemView(0)->itemImage(), own);
    EXPECT_EQ(itemView(1)->itemTitle(), QStringLiteral("delegate's"));
    EXPECT_EQ(itemView(1)->itemImage(), delegated);
    EXPECT_EQ(itemView(2)->itemTitle(), QStringLiteral("Untitled"));
    const core::Ref<ui::Image> unknown = panelore::findImageNamed(QStringLiteral("DBUnknown"));
    ASSERT_TRUE(unknown && itemView(2)->itemImage());
    EXPECT_EQ(itemView(2)->itemImage()->size(), unknown->size());
    EXPECT_EQ(itemView(2)->itemImage()->TIFFRepresentation()->bytes(),
              unknown->TIFFRepresentation()->bytes());
}

// Real clicks: a press selects (Shift extends when the view allows several), announces the
// change once, and the release reduces a multiple selection to the item unless Shift was
// held.
TEST_F(FBItemView, ClicksSelect)
{
    // afterPress and afterRelease differ in one case, the plain click on one of three: the press
    // leaves a, b and c selected and the release reduces them to b. In the first case Shift would
    // empty the selection, which is not allowed, so b stays; with empty selections allowed the
    // same click clears it.
    struct Case
    {
        const char *name;
        std::initializer_list<int> selected;
        int clicked;
        bool shift;
        bool allowsEmpty;
        bool allowsMultiple;
        const char *afterPress;
        const char *afterRelease;
    } cases[] = {
        {"shift on the only one, no empty selection",
         {1},
         1,
         true,
         false,
         true,
         "a b* c",
         "a b* c"},
        {"shift on the only one", {1}, 1, true, true, true, "a b c", "a b c"},
        {"shift on one of two", {0, 1}, 1, true, false, true, "a* b c", "a* b c"},
        {"plain on one of three", {0, 1, 2}, 1, false, true, true, "a* b* c*", "a b* c"},
        {"shift on an unselected one", {0}, 2, true, true, true, "a* b c*", "a* b c*"},
        {"plain on an unselected one", {0}, 2, false, true, true, "a b c*", "a b c*"},
        {"shift, single selection only", {0}, 2, true, true, false, "a b c*", "a b c*"},
        {"plain, nothing selected", {}, 0, false, true, true, "a* b c", "a* b c"},
    };
    show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Made after show, since it needs the view to listen to.
    Notices notices(view);
    for (const Case &c : cases) {
        view->setAllowsEmptySelection(c.allowsEmpty);
        view->setAllowsMultipleSelection(c.allowsMultiple);
        select(c.selected);
        // Both counters are read after select, so anything announced while the starting selection
        // was set up is left out.
        const int before = notices.count;
        const int delegateBefore = delegate->selectionChanges;
        panelore::FBItemView *clicked = itemView(c.clicked);
        const unsigned flags = c.shift ? ui::ShiftKeyMask : 0u;
        ui::testing::mouseDown(clicked, middle(clicked), flags);
        EXPECT_EQ(describeSelection(*view), QString::fromLatin1(c.afterPress)) << c.name;
        // Exactly one notice comes from each press, even where the selection stays as it was, as
        // in the first case.
        EXPECT_EQ(notices.count, before + 1) << c.name;
        EXPECT_EQ(delegate->selectionChanges, delegateBefore + 1) << c.name;
        ui::testing::mouseUp(clicked, middle(clicked), flags);
        EXPECT_EQ(describeSelection(*view), QString::fromLatin1(c.afterRelease)) << c.name;
        // The release adds no notice, not even when it reduces three selected items to one.
        EXPECT_EQ(notices.count, before + 1) << c.name;
    }
}

// A double click sends the double action to the target (with the item when the action
// takes an argument) and tells the item.
TEST_F(FBItemView, DoubleClickSendsTheDoubleAction)
{
    show({QStringLiteral("a"), QStringLiteral("b")});
    auto target = core::make<TestTarget>();
    view->setTarget(target);
    auto *item = static_cast<TestItem *>(source.items->objectAtIndex(1).get());
    // "open" takes no argument, "open:" receives the item and so is heard with its title, and
    // without an action the target hears nothing while the item is still told.
    struct Case
    {
        const char *action;
        const char *heard;
    } cases[] = {{"open", "open"}, {"open:", "open: b"}, {nullptr, nullptr}};
    for (const Case &c : cases) {
        target->heard.clear();
        view->setDoubleAction(c.action ? core::Selector(c.action) : core::Selector());
        const int before = item->doubleClicks;
        ui::testing::click(itemView(1), middle(itemView(1)), 0, 2);
        EXPECT_EQ(target->heard,
                  c.heard ? QStringList{QString::fromLatin1(c.heard)} : QStringList())
            << (c.action ? c.action : "none");
        EXPECT_EQ(item->doubleClicks, before + 1);
    }
    // The clicks also select, so the item that was double-clicked is the one selected at the end.
    EXPECT_EQ(describeSelection(*view), QStringLiteral("a b*"));
}

// An item view passes a deletion to the container after the current event, when the
// container's delegate allows deleting; otherwise it beeps.
TEST_F(FBItemView, DeleteReachesTheContainerAfterTheEvent)
{
    show({QStringLiteral("a"), QStringLiteral("b")});
    auto deleting = core::make<DeletingDelegate>();
    view->setDelegate(deleting);
    // Without confirmation no alert comes between the item view and the delegate.
    view->setConfirmDeletion(false);
    view->selectItem(source.items->objectAtIndex(0));
    const int beeps = ui::testing::beepCount();
    // The refusal is immediate: the beep sounds before the run loop turns, and draining it brings
    // no late deletion.
    itemView(0)->delete_(nullptr);
    EXPECT_EQ(ui::testing::beepCount(), beeps + 1);
    ui::testing::drainRunLoop();
    EXPECT_TRUE(deleting->calls->isEmpty());

    deleting->deleteEnabled = true;
    itemView(0)->delete_(core::str(QStringLiteral("key")));
    // Nothing has reached the delegate yet, because the deletion waits for the run loop. The
    // container is already first responder at this point.
    EXPECT_TRUE(deleting->calls->isEmpty());
    EXPECT_EQ(window->firstResponder(), view);
    ui::testing::drainRunLoop();
    EXPECT_EQ(*deleting->calls, QStringList{QStringLiteral("delete: key")});
    EXPECT_EQ(ui::testing::beepCount(), beeps + 1);
}

// A real drag over an item: the container's types go on the drag pasteboard with the
// container as owner, the drag handler writes its data at once and the rest is asked of
// the delegate when read. No types, or a handler that refuses, start nothing.
TEST_F(FBItemView, DragsDeclareTheContainersTypes)
{
    show({QStringLiteral("a"), QStringLiteral("b")});
    view->setDraggingEnabled(true);
    TestDragHandler handler;
    view->setDragHandler(&handler);
    const core::Ref<ui::Pasteboard> drag = ui::Pasteboard::pasteboardWithName(ui::DragPboard);
    panelore::FBItemView *dragged = itemView(1);
    // Press, move by 12 and -9, which is 15 points away, and release, all sent to the same item
    // view.
    auto dragOnce = [&] {
        const core::Point from = middle(dragged);
        ui::testing::mouseDown(dragged, from);
        ui::testing::mouseDragged(dragged, {from.x + 12, from.y - 9});
        ui::testing::mouseUp(dragged, {from.x + 12, from.y - 9});
    };

    long changes = drag->changeCount();
    // Without types the handler is not even asked, so begun stays at 0.
    dragOnce(); // no types
    EXPECT_EQ(drag->changeCount(), changes);
    EXPECT_EQ(handler.begun, 0);

    delegate->types = {QStringLiteral("TypeA"), QStringLiteral("TypeB")};
    handler.allow = false;
    dragOnce();
    // The handler was asked and refused while the change count stood still, so its answer comes
    // before anything is declared.
    EXPECT_EQ(handler.begun, 1);
    EXPECT_EQ(drag->changeCount(), changes);

    handler.allow = true;
    dragOnce();
    EXPECT_EQ(handler.begun, 2);
    EXPECT_GT(drag->changeCount(), changes);
    EXPECT_EQ(drag->types(), delegate->types);
    // The handler is offered both types at once, while the delegate has not been called at all.
    EXPECT_EQ(handler.providedFor, delegate->types);
    EXPECT_TRUE(delegate->calls->isEmpty());
    // The handler wrote TypeA during the drag, so reading it does not involve the delegate. TypeB
    // was only promised, and reading it causes the single call checked below.
    EXPECT_EQ(dataString(drag, QStringLiteral("TypeA")), QStringLiteral("handler's data"));
    EXPECT_EQ(dataString(drag, QStringLiteral("TypeB")), QStringLiteral("delegate's TypeB"));
    EXPECT_EQ(*delegate->calls, QStringList{QStringLiteral("provide TypeB")});
    EXPECT_EQ(dragged->draggingSourceOperationMaskForLocal(true), ui::DragOperationCopy);
    EXPECT_EQ(dragged->draggingSourceOperationMaskForLocal(false), ui::DragOperationCopy);

    // Dragging off: the press waits for its release only.
    view->setDraggingEnabled(false);
    // The earlier drag raised the count, so a new starting value is needed.
    changes = drag->changeCount();
    dragOnce();
    EXPECT_EQ(drag->changeCount(), changes);
}
