#include "AssociationFixture.h"

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/associations/FBComboAssociation.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/testing/Input.h>

#include <tests/support/Printers.h>

#include <cstdlib>

using namespace associationtest;
using panelore::FBComboAssociation;

namespace {

// Opens the list with the keyboard, moves down (or up) the rows and takes the item.
void chooseDown(ui::Window *window, ui::ComboBox *box, int rows)
{
    window->makeFirstResponder(box);
    ui::testing::typeKey(window, Qt::Key_F4);
    for (int i = 0; i < std::abs(rows); ++i)
        ui::testing::typeKey(window, rows > 0 ? Qt::Key_Down : Qt::Key_Up);
    ui::testing::typeKey(window, Qt::Key_Return, 0, "\r");
    endOfEvent();
}

} // namespace

// Bound with "titles" only, the combo box lists the group's objects by the key and follows
// its selection. Choosing an item selects that object, announces the click and does not
// come back as a refresh.
TEST(FBComboAssociation, TitlesListAndChoose)
{
    People people;
    auto teams = memoryGroup({people.red, people.blue});
    auto box = core::make<ui::ComboBox>(core::Rect(10, 10, 160, 26));
    auto window = windowWith(box);
    panelore::bindToDisplayGroupKey(*box, teams, "name");
    EXPECT_EQ(box->numberOfItems(), 2);
    EXPECT_EQ(core::textOf(box->itemObjectValueAtIndex(1)), "Blue");
    EXPECT_EQ(box->indexOfSelectedItem(), -1);
    ASSERT_TRUE(teams->selectObjectAtIndex(1));
    endOfEvent();
    EXPECT_EQ(box->indexOfSelectedItem(), 1);
    EXPECT_EQ(box->stringValue(), "Blue");

    // Counting from here on: the association bound by hand.
    panelore::bindToDisplayGroupKey(*box, teams, "name");
    auto counted = core::make<Counted<FBComboAssociation>>(box);
    dynamic_cast<panelore::FBAssociation *>(box->delegate())->breakConnection();
    counted->bindAspectDisplayGroupKey("titles", teams, "name");
    counted->establishConnection();
    counted->subjectChanged();
    counted->refreshes = 0;
    contexttest::Posts clicked(panelore::FBComboClickedNotification, box.get());
    chooseDown(window.get(), box.get(), -1);
    EXPECT_EQ(box->indexOfSelectedItem(), 0);
    EXPECT_EQ(intsOf(teams->selectionIndexes()), QList<int>({0}));
    EXPECT_EQ(clicked.count, 1);
    endOfEvent();
    EXPECT_EQ(counted->refreshes, 0);
    counted->breakConnection();
    EXPECT_FALSE(box->usesDataSource());
    EXPECT_EQ(box->delegate(), nullptr);
    EXPECT_EQ(box->stringValue(), "");
    window->close();
    endOfEvent();
}

// With "selectedObject", the combo box shows the listed object that the selected person
// refers to and writes the chosen one; without a selected person it is disabled. A click
// with the Command and Control keys held clears the value.
TEST(FBComboAssociation, SelectedObjectWrittenAndCleared)
{
    People people;
    auto teams = memoryGroup({people.red, people.blue});
    auto persons = memoryGroup({people.ada, people.cy});
    auto box = core::make<ClearingComboBox>(core::Rect(10, 10, 160, 26));
    auto window = windowWith(box);
    auto association = core::make<FBComboAssociation>(box);
    association->bindAspectDisplayGroupKey("titles", teams, "name");
    association->bindAspectDisplayGroupKey("selectedObject", persons, "team");
    association->establishConnection();
    association->subjectChanged();
    EXPECT_FALSE(box->isEnabled());
    ASSERT_TRUE(persons->selectObjectAtIndex(0));
    endOfEvent();
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->indexOfSelectedItem(), 0);

    ASSERT_TRUE(persons->selectObjectAtIndex(1));
    endOfEvent();
    EXPECT_EQ(box->indexOfSelectedItem(), -1) << "Cy has no team";
    chooseDown(window.get(), box.get(), 2);
    EXPECT_EQ(people.cy->valueForKey("team"), people.blue);

    ui::testing::click(box.get(), {20, 13}, ui::CommandKeyMask | ui::ControlKeyMask);
    EXPECT_EQ(people.cy->valueForKey("team"), nullptr);
    EXPECT_EQ(teams->numberOfSelectedObjects(), 0);
    EXPECT_EQ(people.ada->valueForKey("team"), people.red);
    association->breakConnection();
    window->close();
    endOfEvent();
}
