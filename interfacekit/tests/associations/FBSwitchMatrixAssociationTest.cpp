#include "AssociationFixture.h"

#include <interfacekit/associations/FBSwitchMatrixAssociation.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/testing/Input.h>

#include <tests/support/Printers.h>

using namespace associationtest;
using panelore::FBSwitchMatrixAssociation;

namespace {

// The states of the rows as "101", and whether every cell is enabled.
QString statesOf(const ui::Matrix &matrix)
{
    QString states;
    for (long tag = 0; tag < matrix.numberOfRows(); ++tag)
        states += matrix.cellWithTag(tag)->state() ? u'1' : u'0';
    return states;
}

bool allEnabled(const ui::Matrix &matrix)
{
    for (long tag = 0; tag < matrix.numberOfRows(); ++tag)
        if (!matrix.cellWithTag(tag)->isEnabled())
            return false;
    return true;
}

} // namespace

// Row i is on exactly when bit i of the value is set; a value that is no number shows all
// off; without a selected object the cells are disabled. A click on row 1 of 5 writes 7,
// and the write does not come back as a refresh.
TEST(FBSwitchMatrixAssociation, BitsOfTheValue)
{
    People people;
    auto dot = people.person("Dot", {{"flags", core::str("5")}});
    auto group = memoryGroup({people.ada, people.bob, people.cy, dot});
    auto matrix = switchMatrix(3);
    auto window = windowWith(matrix);
    auto association = core::make<Counted<FBSwitchMatrixAssociation>>(matrix);
    association->bindAspectDisplayGroupKey("value", group, "flags");
    association->establishConnection();
    association->subjectChanged();
    EXPECT_EQ(statesOf(*matrix), "000");
    EXPECT_FALSE(allEnabled(*matrix));
    struct Case
    {
        int person;
        const char *states;
    } cases[] = {{0, "101"}, {1, "000"}, {2, "000"}, {3, "000"}};
    for (const Case &c : cases) {
        ASSERT_TRUE(group->selectObjectAtIndex(c.person));
        endOfEvent();
        EXPECT_EQ(statesOf(*matrix), c.states) << c.person;
        EXPECT_TRUE(allEnabled(*matrix)) << c.person;
    }

    ASSERT_TRUE(group->selectObjectAtIndex(0));
    endOfEvent();
    association->refreshes = 0;
    const core::Size cell = matrix->cellSize();
    const double gap = matrix->intercellSpacing().height;
    ui::testing::click(matrix.get(), {8, (cell.height + gap) * 1 + cell.height / 2});
    EXPECT_EQ(core::textOf(people.ada->valueForKey("flags")), "7");
    endOfEvent();
    EXPECT_EQ(association->refreshes, 0);
    EXPECT_EQ(statesOf(*matrix), "111");
    association->breakConnection();
    window->close();
    endOfEvent();
}
