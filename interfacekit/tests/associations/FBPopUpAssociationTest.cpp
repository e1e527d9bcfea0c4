#include "AssociationFixture.h"

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/associations/FBPopUpAssociation.h>

#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/testing/Input.h>

#include <tests/support/Printers.h>

using namespace associationtest;
using panelore::FBPopUpAssociation;

namespace {

// The association of a pop-up bound by hand, counting its refreshes.
using CountedPopUp = Counted<FBPopUpAssociation>;

Ref<CountedPopUp>
bindPopUp(const Ref<ui::PopUpButton> &popUp,
          std::initializer_list<std::tuple<QString, Ref<FBDisplayGroup>, QString>> aspects)
{
    auto association = core::make<CountedPopUp>(popUp);
    for (const auto &[aspect, group, key] : aspects)
        association->bindAspectDisplayGroupKey(aspect, group, key);
    association->establishConnection();
    return association;
}

} // namespace

// Bound through "titles", the pop-up lists the displayed objects at once: a title that is
// missing or taken already gives the object's description. A selection change moves only
// the selected item (the items stay); a change of values rebuilds them.
TEST(FBPopUpAssociation, TitlesListTheObjects)
{
    People people;
    auto twin = people.person("Ada");
    auto nameless = people.person("Zed");
    nameless->takeValueForKey(nullptr, "name");
    auto group = memoryGroup({people.ada, twin, people.bob, nameless});
    auto popUp = core::make<ui::PopUpButton>();
    panelore::bindToDisplayGroupKey(*popUp, group, "name");
    EXPECT_EQ(popUp->itemTitles(),
              QStringList({"Ada", twin->description(), "Bob", nameless->description()}));
    EXPECT_EQ(popUp->itemAtIndex(2)->representedObject(), people.bob);
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1);

    const ui::MenuItem *bobItem = popUp->itemAtIndex(2);
    ASSERT_TRUE(group->selectObjectAtIndex(2));
    endOfEvent();
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
    EXPECT_EQ(popUp->itemAtIndex(2), bobItem) << "a selection change keeps the items";

    ASSERT_TRUE(group->setSelectedObjectValueForKey(core::str("Bea"), "name"));
    endOfEvent();
    EXPECT_EQ(popUp->itemTitleAtIndex(2), "Bea");
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Bea");
    core::cast<panelore::FBAssociation>(core::Id(popUp->target()))->breakConnection();
    endOfEvent();
}

// With "titles" and "selectedTitle" bound, choosing an item moves the titles group's
// selection and writes the title into the other group's selected object; neither write
// comes back as a refresh, and the pop-up is announced as clicked. Choosing the item shown
// already changes nothing, and the next change of a group is heard all the same.
TEST(FBPopUpAssociation, ChoiceWritesWithoutEcho)
{
    People people;
    auto teams = memoryGroup({people.red, people.blue});
    auto persons = memoryGroup({people.ada, people.bob});
    ASSERT_TRUE(persons->selectObjectAtIndex(0));
    auto popUp = core::make<ui::PopUpButton>(core::Rect(10, 10, 160, 26));
    auto window = windowWith(popUp);
    auto association =
        bindPopUp(popUp, {{"titles", teams, "name"}, {"selectedTitle", persons, "title"}});
    association->subjectChanged();
    EXPECT_EQ(popUp->itemTitles(), QStringList({"Red", "Blue"}));
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1) << "Ada has no title yet";
    EXPECT_TRUE(popUp->isEnabled());
    ASSERT_TRUE(persons->setSelectedObjectValueForKey(core::str("Red"), "title"));
    endOfEvent();
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Red");
    EXPECT_TRUE(popUp->isEnabled());
    association->refreshes = 0;

    contexttest::Posts clicked(panelore::FBPopUpClickedNotification, popUp.get());
    window->makeFirstResponder(popUp.get());
    ui::testing::typeKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Blue");
    EXPECT_EQ(intsOf(teams->selectionIndexes()), QList<int>({1}));
    EXPECT_EQ(core::textOf(people.ada->valueForKey("title")), "Blue");
    EXPECT_EQ(clicked.count, 1);
    endOfEvent();
    EXPECT_EQ(association->refreshes, 0);

    popUp->sendActionTo(popUp->action(), popUp->target()); // the shown item once more
    endOfEvent();
    EXPECT_EQ(association->refreshes, 0);
    EXPECT_EQ(clicked.count, 2);
    ASSERT_TRUE(persons->selectObjectAtIndex(1));
    ASSERT_TRUE(teams->selectObjectAtIndex(0));
    endOfEvent();
    EXPECT_EQ(association->refreshes, 1);
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1) << "Bob has no title";
    association->breakConnection();
    window->close();
    endOfEvent();
}

// "selectedObject" selects the item that represents the selected object's value and writes
// the chosen item's object; without a selected object no item is selected and the pop-up
// is disabled.
TEST(FBPopUpAssociation, SelectedObjectFollowsTheValue)
{
    People people;
    auto teams = memoryGroup({people.red, people.blue});
    auto persons = memoryGroup({people.ada, people.bob, people.cy});
    auto popUp = core::make<ui::PopUpButton>();
    auto association =
        bindPopUp(popUp, {{"titles", teams, "name"}, {"selectedObject", persons, "team"}});
    association->subjectChanged();
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
    EXPECT_FALSE(popUp->isEnabled());
    struct Case
    {
        int person;
        long item;
    } cases[] = {{1, 1}, {0, 0}, {2, -1}};
    for (const Case &c : cases) {
        ASSERT_TRUE(persons->selectObjectAtIndex(c.person));
        endOfEvent();
        EXPECT_EQ(popUp->indexOfSelectedItem(), c.item) << c.person;
        EXPECT_TRUE(popUp->isEnabled()) << c.person;
    }
    popUp->selectItemAtIndex(1);
    popUp->sendActionTo(popUp->action(), popUp->target());
    EXPECT_EQ(people.cy->valueForKey("team"), people.blue);
    association->breakConnection();
    endOfEvent();
}
