/*
 * Exercises a container view bound to a display group through real clicks, deletions and drags.
 * Grid builds the window, view and association, fills the view with one pass of the run loop and
 * takes everything down in its destructor. A click reaches the group at once, while a change in
 * the group waits for endOfEvent, so the selection test checks the view on both sides of that
 * call. The deletion test runs on database rows, because it needs row privileges and a saved
 * result.
 */
#include "AssociationFixture.h"

#include <interfacekit/associations/FBContainerViewAssociation.h>
#include <interfacekit/associations/FBTableViewAssociation.h>
#include <interfacekit/base/Panelore.h>
#include <interfacekit/views/FBContainerView.h>
#include <interfacekit/views/FBItemView.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/observation/FBObserverCenter.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Data.h>

#include <tests/support/Printers.h>

using namespace associationtest;
using panelore::FBContainerView;
using panelore::FBContainerViewAssociation;

namespace {

// Shows each person by name, counting its refreshes.
class NamedPersons : public Counted<FBContainerViewAssociation>
{
public:
    using Counted::Counted;
    QString containerViewTitleForItem(FBContainerView *, const Id &item) override
    {
        return core::textOf(item->valueForKey("name"));
    }
};

// A container view in a window bound to the group through the named association.
struct Grid
{
    // The view's rule on empty selection is set before the association connects, so the first
    // refresh already meets it; with false, that refresh leaves index 0 selected in the group.
    explicit Grid(const Ref<FBDisplayGroup> &group, bool allowsEmptySelection = true)
    {
        view = core::make<FBContainerView>(core::Rect(10, 10, 380, 200));
        view->setAllowsEmptySelection(allowsEmptySelection);
        window = windowWith(view, {400, 220});
        auto made = core::make<NamedPersons>(core::Id(view));
        // The raw pointer stays valid after the local reference is gone, because
        // establishConnection has run by then and the view holds the association.
        association = made.get();
        made->bindAspectDisplayGroupKey("source", group, QString());
        made->establishConnection();
        // The announced change and the pass after it bring the group's objects into the view, so
        // items() is ready when the constructor returns.
        FBObserverCenter::notifyObserversObjectWillChange(group);
        endOfEvent();
    }
    ~Grid()
    {
        // Disconnects before the window closes; the association pointer must not be used after
        // this.
        panelore::destroyAssociations(*view);
        window->close();
        endOfEvent();
    }
    // A copy would take the same view and window down a second time.
    Grid(const Grid &) = delete;
    Grid &operator=(const Grid &) = delete;

    // Passes over subviews that are not item views. The pointers do not own the icons, so callers
    // ask again instead of keeping them across a refresh.
    [[nodiscard]] std::vector<panelore::FBItemView *> items() const
    {
        std::vector<panelore::FBItemView *> out;
        const Ref<core::Array> subviews = view->subviews();
        for (const Id &sub : subviews->items())
            if (auto *item = dynamic_cast<panelore::FBItemView *>(sub.get()))
                out.push_back(item);
        return out;
    }
    // Clicks the middle of the icon in the icon's own coordinates; an index past the last icon
    // makes at() throw.
    void click(size_t index, unsigned flags = 0) const
    {
        panelore::FBItemView *item = items().at(index);
        const core::Rect f = item->bounds();
        ui::testing::click(item, {f.midX(), f.midY()}, flags);
    }

    Ref<FBContainerView> view;
    Ref<ui::Window> window;
    NamedPersons *association = nullptr; // held by the view while connected
};

} // namespace

// Clicks select in the group without a refresh coming back; the group's selection shows in
// the view after one pass of the run loop; a view without empty selection selects the
// first object.
TEST(FBContainerViewAssociation, SelectionsInStep)
{
    People people;
    auto group = memoryGroup({people.ada, people.bob, people.cy});
    Grid g(group);
    ASSERT_EQ(g.items().size(), 3u);
    EXPECT_EQ(g.items()[1]->itemTitle(), "Bob");
    ui::testing::snapshot(g.window.get(), "panelore_container_bound");
    // Connecting has already caused refreshes, so the count is compared with this value and not
    // with 0.
    const int refreshes = g.association->refreshes;
    g.click(1);
    g.click(2, ui::ShiftKeyMask);
    EXPECT_EQ(intsOf(group->selectionIndexes()), QList<int>({1, 2}));
    endOfEvent();
    EXPECT_EQ(g.association->refreshes, refreshes);

    group->setSelectionIndexes(numbers({0}));
    // The view still has the clicked icons 1 and 2 here, since the group's change is not passed on
    // until the run loop turns.
    EXPECT_EQ(intsOf(g.view->selectionIndexes()), QList<int>({1, 2}));
    endOfEvent();
    EXPECT_EQ(intsOf(g.view->selectionIndexes()), QList<int>({0}));

    auto empty = memoryGroup({people.ada, people.bob});
    Grid strict(empty, false);
    EXPECT_EQ(intsOf(empty->selectionIndexes()), QList<int>({0}));
    EXPECT_EQ(intsOf(strict.view->selectionIndexes()), QList<int>({0}));
}

// Deletion asks first ("No" deletes nothing) and meets the row privileges; a drag of two
// icons provides their archived object IDs.
TEST(FBContainerViewAssociation, DeletionAndDrag)
{
    LivePersons live({"(1,'Ada',36,1,5,1)", "(2,'Bob',41,2,0,2)", "(3,'Cy',20,0,0,NULL)"});
    ASSERT_EQ(live.failure, "");
    // Bob's row is given to this user below, which leaves the test's own user with the privileges
    // of everybody.
    ASSERT_EQ(contexttest::runAsSystem({"CREATE USER \"CURATOR\";"}), "");
    auto context = live.context();
    ASSERT_TRUE(*context);
    {
        auto group = LivePersons::persons(*context);
        auto bob = core::cast<FBObject>(group->displayedObjectAtIndex(1));
        bob->setRLPOwner("CURATOR");
        bob->setRLPPrivileges(0x7 | 0x40 | 0x80); // everybody: SELECT and UPDATE
        (*context)->commit();
    }
    auto group = LivePersons::persons(*context);
    Grid g(group);

    // Two icons dragged: their IDs.
    g.click(0);
    // Shift adds this one icon and not the range between: Ada and Cy are selected, Bob is not,
    // hence the keys 1 and 3 below.
    g.click(2, ui::ShiftKeyMask);
    EXPECT_EQ(g.view->pboardTypes(), QStringList{panelore::FBObjectIDPboardType});
    auto board = ui::Pasteboard::pasteboardWithName("PaneloreContainerDrag");
    // No data is put on the pasteboard here; the view is declared as owner and is asked for it
    // when dataForType is called.
    board->declareTypesOwner({panelore::FBObjectIDPboardType}, g.view.get());
    const Ref<core::Data> data = board->dataForType(panelore::FBObjectIDPboardType);
    ASSERT_TRUE(data);
    auto ids = core::cast<core::Array>(core::Unarchiver::unarchiveObjectWithData(data->bytes()));
    ASSERT_TRUE(ids);
    QStringList keys;
    for (const Id &id : ids->items())
        keys << QString::number(core::cast<FBObjectID>(id)->primaryKey1());
    EXPECT_EQ(keys, QStringList({"1", "3"}));

    const QString warning = panelore::Panelore::localizedString("Warning");
    const QString question = panelore::Panelore::messageForErrorCode(6);
    {
        ui::testing::AlertScript alerts;
        // The default button is the "No" of this alert, so the three persons remain; the alternate
        // button used further down confirms the deletion.
        alerts.expect(warning, question, ui::AlertDefaultReturn);
        g.view->delete_(nullptr);
    }
    EXPECT_EQ(textsOf(group->displayedObjects(), "name"), QStringList({"Ada", "Bob", "Cy"}));

    // Bob's row refuses.
    g.click(1);
    // Collects the messages shown, so that the refusal can be compared as the single expected
    // text.
    contexttest::Shown shown;
    {
        ui::testing::AlertScript alerts;
        alerts.expect(warning, question, ui::AlertAlternateReturn);
        g.view->delete_(nullptr);
    }
    EXPECT_EQ(shown.texts, QStringList{FBErrorManager::messageForErrorCodeProject(1, "Keelstone")});
    EXPECT_EQ(textsOf(group->displayedObjects(), "name"), QStringList({"Ada", "Bob", "Cy"}));

    // Cy is still at index 2, because Bob's row was not removed.
    g.click(2);
    {
        ui::testing::AlertScript alerts;
        alerts.expect(warning, question, ui::AlertAlternateReturn);
        g.view->delete_(nullptr);
    }
    (*context)->saveChanges();
    // Read with SQL and not from the group, to show that the saved deletion took Cy's row out of
    // the table and left Bob's.
    EXPECT_EQ(contexttest::column("SELECT \"NAME\" FROM \"PERSON\" ORDER BY \"PK\""),
              QStringList({"Ada", "Bob"}));
}
