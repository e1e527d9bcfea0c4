/*
 * Tests a one-column matrix of button cells, once as switches and once as radio buttons. A helper
 * builds the matrix from a prototype cell and a list of titles; the tests then change it by code
 * and by clicks. A Recorder as target writes the states of the cells into its action line, first
 * row first, so "act 101" gives both the fact of the action and the state at that moment. Changes
 * by code come before the first click, while the record must still be empty.
 */
#include "Recorder.h"

#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/testing/Input.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Makes one row per title. The type is set on the prototype before the matrix is built from it,
// and the titles are set afterwards on the matrix's own cells.
core::Ref<Matrix> matrixOf(ButtonType type, MatrixMode mode, const QStringList &titles)
{
    auto prototype = core::make<ButtonCell>();
    prototype->setButtonType(type);
    auto matrix =
        core::make<Matrix>(core::Rect(10, 10, 140, 80), mode, prototype, long(titles.size()));
    for (qsizetype row = 0; row < titles.size(); ++row)
        matrix->cellAtRowColumn(long(row), 0)->setTitle(titles[row]);
    return matrix;
}

} // namespace

// A switch matrix set to the bits of 5 shows rows 0 and 2 on; a click on row 1 sends the
// action with all three on. Setting states by code sent nothing.
TEST(Matrix, SwitchMatrixFromBits)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 160, 100), TitledWindowMask);
    auto matrix =
        matrixOf(ButtonType::Switch, MatrixMode::Highlight,
                 {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Small caps")});
    auto recorder = core::make<Recorder>();
    matrix->setTarget(recorder.get());
    matrix->setAction(core::Selector("act:"));
    panel->contentView()->addSubview(matrix);
    panel->makeKeyAndOrderFront(nullptr);

    const int bits = 5;
    // Tags equal row numbers here without being set. For 5, tag 0 gives 5 & 1 = 1, tag 1 gives 2 &
    // 1 = 0 and tag 2 gives 1 & 1 = 1.
    for (long tag = 0; tag < 3; ++tag)
        matrix->cellWithTag(tag)->setState((bits >> tag) & 1 ? OnState : OffState);
    EXPECT_EQ(matrix->cellAtRowColumn(0, 0)->state(), OnState);
    EXPECT_EQ(matrix->cellAtRowColumn(1, 0)->state(), OffState);
    EXPECT_EQ(matrix->cellAtRowColumn(2, 0)->state(), OnState);
    snapshot(panel.get(), QStringLiteral("matrix-switches-5"));
    EXPECT_TRUE(recorder->heard.isEmpty());

    const core::Size cell = matrix->cellSize();
    const double gap = matrix->intercellSpacing().height;
    // One cell plus one gap leads to the top of row 1, and half a cell more to its middle.
    click(matrix.get(), {8, (cell.height + gap) * 1 + cell.height / 2});
    EXPECT_EQ(recorder->heard, QStringList{QStringLiteral("act 111")});
    EXPECT_EQ(matrix->selectedRow(), 1);

    // Taller cells move the rows: low in the second row, where the third stood before.
    matrix->setCellSize({120, 30});
    EXPECT_EQ(matrix->cellSize(), core::Size(120, 30));
    // Row 1 now spans 30 + gap to 60 + gap, so 55 + gap lies inside it.
    const double y = (30 + gap) + 25;
    // Guards the test itself: with the old cell height this point would be past the start of row
    // 2, so a matrix that kept the old layout could not pass. The click turns row 1 off again,
    // hence "act 101".
    ASSERT_GT(y, (cell.height + gap) * 2);
    click(matrix.get(), {8, y});
    EXPECT_EQ(matrix->selectedRow(), 1);
    EXPECT_EQ(recorder->heard.last(), QStringLiteral("act 101"));
    panel->close();
}

// Radio mode: exactly one cell on, found by tag; -1 or an unknown tag selects none; a click
// selects and sends. Track mode has no selected cell.
TEST(Matrix, RadioSelection)
{
    auto panel = core::make<Panel>(core::Rect(100, 100, 160, 100), TitledWindowMask);
    auto matrix =
        matrixOf(ButtonType::Radio, MatrixMode::Radio,
                 {QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
    auto recorder = core::make<Recorder>();
    matrix->setTarget(recorder.get());
    matrix->setAction(core::Selector("act:"));
    panel->contentView()->addSubview(matrix);
    panel->makeKeyAndOrderFront(nullptr);

    EXPECT_EQ(matrix->selectedRow(), 0);
    EXPECT_TRUE(matrix->selectCellWithTag(2));
    EXPECT_EQ(matrix->selectedCell(), matrix->cellWithTag(2));
    EXPECT_EQ(matrix->cellWithTag(0)->state(), OffState);
    EXPECT_FALSE(matrix->selectCellWithTag(-1));
    EXPECT_EQ(matrix->selectedCell(), nullptr);
    // Nothing is selected at this point, so this checks that a failed search leaves it so; row 1
    // is selected afterwards to give the click something to replace.
    EXPECT_FALSE(matrix->selectCellWithTag(42));
    EXPECT_EQ(matrix->selectedRow(), -1);
    matrix->selectCellAtRowColumn(1, 0);
    EXPECT_EQ(matrix->selectedCell()->title(), QStringLiteral("Middle"));
    EXPECT_TRUE(recorder->heard.isEmpty());

    // The middle of row 0. "act 100" shows that Middle was already off when the action was sent.
    click(matrix.get(), {8, matrix->cellSize().height / 2});
    EXPECT_EQ(recorder->heard, QStringList{QStringLiteral("act 100")});
    EXPECT_EQ(matrix->selectedRow(), 0);
    snapshot(panel.get(), QStringLiteral("matrix-radio"));

    // Changing the mode drops the selection made by the click but keeps the rows.
    matrix->setMode(MatrixMode::Track);
    EXPECT_EQ(matrix->selectedCell(), nullptr);
    EXPECT_EQ(matrix->selectedRow(), -1);
    EXPECT_EQ(matrix->numberOfRows(), 3);
    panel->close();
}
