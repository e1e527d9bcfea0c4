// The expression row building the scheme parts from keystrokes, and laying them out among
// its other children.
#include "RowTesting.h"
#include "SchemeTesting.h"

#include <formula/parts/FractionPart.h>
#include <formula/parts/IntegralPart.h>
#include <formula/parts/MatrixPart.h>
#include <formula/parts/PowerPart.h>
#include <formula/parts/RootPart.h>
#include <formula/parts/SubPart.h>
#include <formula/parts/VectorPart.h>

#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/testing/Harness.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

// Each test starts with a fresh active row. The font scope is declared before the row, so it is in
// force when the row is made and is released after the row is gone. TearDown posts the notices
// still pending, so that none is left waiting for the next test.
class SchemeBuildingTest : public ::testing::Test
{
protected:
    void TearDown() override { postPendingNotices(); }
    ui::TestFontScope testFaces;
    core::Ref<ExpressionPart> row = activeRow();
};

// With none set, the stroke carries a null parameter array instead of an empty one; the two are
// different inputs for the code that reads the counts.
core::Ref<QYStroke> withParameters(char16_t code, std::vector<QString> texts, bool none = false)
{
    std::vector<core::Id> items;
    for (const QString &t : texts)
        items.push_back(core::str(t));
    return QYStroke::strokeWithUnicodeParameters(code, none ? nullptr : core::Array::with(items));
}

// Both the part and its child must be parent parts. The reference stays valid only as long as the
// part keeps that child, so it is used at once and not stored.
ParentPart &slotOf(const core::Ref<Part> &part, qsizetype index)
{
    return *core::cast<ParentPart>(core::cast<ParentPart>(part)->partAtIndex(index));
}

} // namespace

TEST_F(SchemeBuildingTest, APowerOfTheNumberBeforeTheCursorSelectsItsExponent)
{
    typeText(*row, "12");
    EXPECT_TRUE(row->handleStroke(stroke(superscriptStroke)));
    // The power takes the number's place instead of following it: "12" was one part, moved into
    // slot 0 of the power, so the row still has one part.
    ASSERT_EQ(row->numberOfParts(), 1);
    const auto power = core::cast<PowerPart>(row->partAtIndex(0));
    ASSERT_TRUE(power);
    EXPECT_EQ(shapeOfChildren(slotOf(power, 0)), "12#");
    EXPECT_TRUE(power->superscript().isFocused());
    // The next printable keystroke replaces the empty exponent.
    typeText(*row, "3");
    EXPECT_EQ(shapeOfChildren(slotOf(power, 1)), "3#");
    EXPECT_EQ(row->mathml(), "<apply><power/><cn>12</cn><cn>3</cn></apply>");

    // From a selected part: the part becomes the base.
    auto other = activeRow();
    typeText(*other, "x");
    // No part is selected here, so the fraction is inserted after the x, at index 1, and does not
    // absorb it.
    other->handleStroke(stroke(fractionStroke));
    ASSERT_TRUE(core::cast<FractionPart>(other->partAtIndex(1)));
    // Selecting the fraction as a whole makes the next stroke act on it rather than on its empty
    // numerator; the power then stands at the same index 1.
    other->activatePart(other->partAtIndex(1));
    EXPECT_TRUE(other->handleStroke(stroke(superscriptStroke)));
    const auto raised = core::cast<PowerPart>(other->partAtIndex(1));
    ASSERT_TRUE(raised);
    EXPECT_TRUE(core::cast<FractionPart>(slotOf(raised, 0).partAtIndex(0)));
}

TEST_F(SchemeBuildingTest, ASubscriptSelectsItsEmptyName)
{
    typeText(*row, "a");
    EXPECT_TRUE(row->handleStroke(stroke(subscriptStroke)));
    const auto sub = core::cast<SubPart>(row->partAtIndex(0));
    ASSERT_TRUE(sub);
    // The letter becomes the base by its name alone: base() holds contents, not a row of parts as
    // the base of a power does.
    EXPECT_EQ(sub->base().contents(), "a");
    EXPECT_TRUE(sub->subscript().isFocused());
    EXPECT_TRUE(sub->subscript().isEmpty());

    // Beside a letter it is spaced as an identifier: 0.2 fs.
    auto spaced = rowOf({sub, letter("b")});
    // The rectangles exist only after size() has laid out the row, so it must come before rects().
    // At font size 12 the expected gap is 2.4.
    spaced->size();
    const auto &rects = spaced->rects();
    EXPECT_FLOAT_EQ(rects[1]->rect().minX() - rects[0]->rect().maxX(), 0.2f * 12);
}

// Counts arrive as text and are raised to 1 when they are zero, negative or absent: {"2", "-1"}
// gives two rows and one column, and a null parameter array gives a single row.
TEST_F(SchemeBuildingTest, VectorsAndMatricesHaveAtLeastOneRowAndColumn)
{
    const struct
    {
        core::Ref<QYStroke> stroke;
        int rows;
        int columns;
    } cases[] = {
        {withParameters(vectorStroke, {"0"}), 1, 1},
        {withParameters(vectorStroke, {"-4"}), 1, 1},
        {withParameters(vectorStroke, {}, true), 1, 1},
        {withParameters(vectorStroke, {"3"}), 3, 1},
        {withParameters(matrixStroke, {"0", "0"}), 1, 1},
        {withParameters(matrixStroke, {"2", "-1"}), 2, 1},
        {withParameters(matrixStroke, {"2", "3"}), 2, 3},
    };
    for (const auto &c : cases) {
        row = activeRow();
        EXPECT_TRUE(row->handleStroke(c.stroke));
        ASSERT_EQ(row->numberOfParts(), 1);
        const core::Ref<Part> made = row->partAtIndex(0);
        // A vector has one child per row, so its number of parts is its row count; a matrix has
        // one child per cell and is asked for rows and columns separately.
        if (const auto vector = core::cast<VectorPart>(made)) {
            EXPECT_EQ(vector->numberOfParts(), c.rows);
        } else {
            const auto matrix = core::cast<MatrixPart>(made);
            ASSERT_TRUE(matrix);
            EXPECT_EQ(matrix->numberOfRows(), c.rows);
            EXPECT_EQ(matrix->numberOfColumns(), c.columns);
        }
        // Entered: the first row or cell is selected, and typing fills it.
        EXPECT_EQ(core::cast<ParentPart>(made)->currentIndex(), 0);
        EXPECT_TRUE(slotOf(made, 0).isFocused());
        // The text is typed into the outer row and must reach the focused slot inside the new
        // part.
        typeText(*row, "z");
        EXPECT_EQ(shapeOfChildren(slotOf(made, 0)), "z");
    }
}

// Sizes beyond 1,000 rows, 1,000 columns or 100,000 cells beep and build nothing, whatever
// their digits (a count once overflowed an int and crashed or exhausted memory).
TEST_F(SchemeBuildingTest, VectorsAndMatricesBeyondTheLargestBeepAndBuildNothing)
{
    // 1000 by 100 is exactly 100,000 cells and passes, while 1000 by 101 is 101,000 and does not.
    // 65536 * 65537 is 2^32 + 65536, which wraps to a harmless looking 65536 in 32 bits, and the
    // largest int squared wraps to 1. The twenty-digit count does not fit 64 bits either.
    const struct
    {
        core::Ref<QYStroke> stroke;
        bool built;
    } cases[] = {
        {withParameters(vectorStroke, {"1000"}), true},
        {withParameters(vectorStroke, {"1001"}), false},
        {withParameters(vectorStroke, {"2147483647"}), false},
        {withParameters(vectorStroke, {"99999999999999999999"}), false},
        {withParameters(matrixStroke, {"1000", "100"}), true},
        {withParameters(matrixStroke, {"100", "1000"}), true},
        {withParameters(matrixStroke, {"1000", "101"}), false},
        {withParameters(matrixStroke, {"1", "1001"}), false},
        {withParameters(matrixStroke, {"65536", "65537"}), false},
        {withParameters(matrixStroke, {"2147483647", "2147483647"}), false},
    };
    for (const auto &c : cases) {
        row = activeRow();
        // The beep count runs on from case to case, so each case compares with the value taken
        // just before its stroke.
        const int beeps = ui::testing::beepCount();
        // A refused size still counts as handled: the stroke is consumed with a beep, and the row
        // stays empty and active.
        EXPECT_TRUE(row->handleStroke(c.stroke));
        EXPECT_EQ(row->numberOfParts(), c.built ? 1 : 0);
        EXPECT_EQ(ui::testing::beepCount(), beeps + (c.built ? 0 : 1));
        if (c.built)
            EXPECT_GT(row->size().height, 0);
        else
            EXPECT_EQ(row->status(), CACTIVATED);
    }
}

TEST_F(SchemeBuildingTest, BoundPartsAreBuiltEmptyAndEntered)
{
    typeText(*row, "x=");
    EXPECT_TRUE(row->handleStroke(stroke(fractionStroke)));
    typeText(*row, "1");
    // The x and the equals sign are parts 0 and 1, so the fraction is part 2. The "1" went into
    // its numerator, and the empty denominator after it writes nothing.
    const auto quotient = core::cast<FractionPart>(row->partAtIndex(2));
    ASSERT_TRUE(quotient);
    EXPECT_EQ(row->mathml(), "<apply><eq/><ci>x</ci><apply><divide/><cn>1</cn></apply></apply>");
    row = activeRow();
    row->handleStroke(stroke(integralStroke));
    EXPECT_TRUE(core::cast<IntegralPart>(row->partAtIndex(0)));
    row = activeRow();
    row->handleStroke(stroke(rootStroke));
    EXPECT_TRUE(core::cast<RootPart>(row->partAtIndex(0)));
}

TEST_F(SchemeBuildingTest, UpgradeAndDowngradeASelectedPart)
{
    auto integral = core::make<IntegralPart>();
    auto root = core::make<RootPart>();
    row->setParts(partsOf({integral, root, number("12")}));

    // The row passes upgrade and downgrade to its selected part: an integral gains and loses its
    // limits, a root its degree. Each pair leaves the part as it was before.
    row->activatePart(integral);
    EXPECT_TRUE(row->handleStroke(stroke(upgradeStroke)));
    EXPECT_TRUE(integral->hasLimits());
    EXPECT_TRUE(row->handleStroke(stroke(downgradeStroke)));
    EXPECT_FALSE(integral->hasLimits());

    row->activatePart(root);
    EXPECT_TRUE(row->handleStroke(stroke(upgradeStroke)));
    EXPECT_TRUE(root->hasDegree());
    EXPECT_TRUE(row->handleStroke(stroke(downgradeStroke)));
    EXPECT_FALSE(root->hasDegree());

    // Not selected: the number being edited refuses, and so does the row.
    ASSERT_TRUE(row->activatePartAtIndexFromLeftDeep(2, true, true));
    EXPECT_FALSE(row->handleStroke(stroke(upgradeStroke)));
    EXPECT_FALSE(row->handleStroke(stroke(downgradeStroke)));
}

// Letters beside a fraction whose middle line lies deeper than their axis: the two line up,
// the letters move down, and the row centres on the fraction's middle line.
TEST_F(SchemeBuildingTest, LettersLineUpWithADeepFraction)
{
    auto quotient = core::make<FractionPart>();
    auto formula = rowOf({letter("a"), quotient});
    formula->size();
    // The axis of the letters lies 7 - 2.4 = 4.6 below their top at font size 12.
    const float axis = 7 - 0.2f * 12;
    EXPECT_GT(quotient->middleline(), axis);
    EXPECT_FALSE(formula->hasAscender());
    EXPECT_FLOAT_EQ(formula->middleline(), quotient->middleline());
    const auto &rects = formula->rects();
    // The fraction reaches higher above the common line, so it keeps the top of the row and the
    // letters are shifted by its middle line less 4.6.
    EXPECT_EQ(rects[1]->rect().minY(), 0);
    EXPECT_FLOAT_EQ(rects[0]->rect().minY() + axis, quotient->middleline());
}
