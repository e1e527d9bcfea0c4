/*
 * Checks a radio matrix bound to a display group in both directions: what the matrix shows for the
 * selected person, and what a click writes back. The first test builds a new group, matrix and
 * association for each row of a table and compares a small snapshot of the matrix with the
 * expected one. The second sends a real click through a window and reads the person's values. In
 * both, aspects are bound before the connection is established, and the connection is broken at
 * the end.
 */
#include "AssociationFixture.h"

#include <interfacekit/associations/FBRadioMatrixAssociation.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/testing/Input.h>

#include <tests/support/Printers.h>

using namespace associationtest;
using panelore::FBRadioMatrixAssociation;

namespace {

struct Shown
{
    bool enabled;
    ui::MatrixMode mode;
    long row;
};

// Looks cells up by tag, so the tags must run from 0 to the number of rows less one. One disabled
// cell makes the whole result false; a matrix without rows counts as enabled.
Shown shownBy(const ui::Matrix &matrix)
{
    bool enabled = true;
    for (long tag = 0; tag < matrix.numberOfRows(); ++tag)
        enabled = enabled && matrix.cellWithTag(tag)->isEnabled();
    return {enabled, matrix.mode(), matrix.selectedRow()};
}

} // namespace

// The cell of the number at "selectedTag", else the cell titled as "selectedTitle" says;
// a value that is no number selects no cell; without either value the matrix tracks and
// shows none. Cells are enabled only while a person is selected.
TEST(FBRadioMatrixAssociation, ShowsTheValue)
{
    People people;
    // Dot's title matches row 2, yet her case expects -1: a "selectedTag" value that is no number
    // must not fall back to the title.
    auto dot = people.person("Dot", {{"kind", core::str("two")}, {"title", core::str("Two")}});
    auto eve = people.person("Eve", {{"title", core::str("One")}});
    struct Case
    {
        const char *name;
        bool tag, title;
        int person; // -1: nothing selected
        Shown shown;
    } cases[] = {
        {"nothing selected", true, true, -1, {false, ui::MatrixMode::Track, -1}},
        {"tag", true, false, 1, {true, ui::MatrixMode::Radio, 2}},
        {"tag before title", true, true, 0, {true, ui::MatrixMode::Radio, 1}},
        {"no number", true, true, 3, {true, ui::MatrixMode::Radio, -1}},
        {"title", false, true, 4, {true, ui::MatrixMode::Radio, 1}},
        {"neither gives a value", true, true, 2, {true, ui::MatrixMode::Track, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto group = memoryGroup({people.ada, people.bob, people.cy, dot, eve});
        auto matrix = radioMatrix({"None", "One", "Two"});
        // Starts from a selected cell, so that an expected row of -1 proves the refresh cleared
        // it.
        matrix->selectCellAtRowColumn(0, 0);
        auto association = core::make<FBRadioMatrixAssociation>(matrix);
        if (c.tag)
            association->bindAspectDisplayGroupKey("selectedTag", group, "kind");
        if (c.title)
            association->bindAspectDisplayGroupKey("selectedTitle", group, "title");
        association->establishConnection();
        if (c.person >= 0) {
            ASSERT_TRUE(group->selectObjectAtIndex(c.person));
        }
        // Refreshes directly, so the checks below need no end of event.
        association->subjectChanged();
        const Shown shown = shownBy(*matrix);
        EXPECT_EQ(shown.enabled, c.shown.enabled);
        EXPECT_EQ(int(shown.mode), int(c.shown.mode));
        EXPECT_EQ(shown.row, c.shown.row);
        association->breakConnection();
    }
    endOfEvent();
}

// A click on a cell writes its tag and its title where bound; the write does not come back
// as a refresh.
TEST(FBRadioMatrixAssociation, ChoosingACellWritesItsTag)
{
    People people;
    auto group = memoryGroup({people.ada, people.bob});
    ASSERT_TRUE(group->selectObjectAtIndex(0));
    auto matrix = radioMatrix({"None", "One", "Two"});
    auto window = windowWith(matrix);
    auto association = core::make<Counted<FBRadioMatrixAssociation>>(matrix);
    association->bindAspectDisplayGroupKey("selectedTag", group, "kind");
    association->bindAspectDisplayGroupKey("selectedTitle", group, "title");
    association->establishConnection();
    association->subjectChanged();
    ASSERT_EQ(matrix->selectedRow(), 1);

    const core::Size cell = matrix->cellSize();
    const double gap = matrix->intercellSpacing().height;
    // The middle of the third row: two full rows with their gaps, then half a cell. Row 1 was
    // shown before, so the click is a real change.
    ui::testing::click(matrix.get(), {8, (cell.height + gap) * 2 + cell.height / 2});
    EXPECT_EQ(core::textOf(people.ada->valueForKey("kind")), "2");
    EXPECT_EQ(core::textOf(people.ada->valueForKey("title")), "Two");
    EXPECT_EQ(int(matrix->mode()), int(ui::MatrixMode::Radio));
    // Drops the refresh asked for above; only one that arrives with the end of the event would now
    // be counted.
    association->refreshes = 0;
    endOfEvent();
    EXPECT_EQ(association->refreshes, 0);
    EXPECT_EQ(matrix->selectedRow(), 2);
    association->breakConnection();
    window->close();
    endOfEvent();
}
