/*
 * Sends keystrokes to an active row and checks the outcome: whether the stroke was taken, the
 * row's children, its status and its current index. In the expected shapes "#" marks a number, "'"
 * a sign and "()" a function name, while letters stand bare. With CACTIVATED the index is a gap
 * between children, from 0 to their number; with PACTIVATED it names the active child. Tests that
 * need other part makers or chooser answers swap them in, and the makers are put back before the
 * test ends, because they are shared state.
 */
#include "RowTesting.h"

#include <formula/parts/PartFactory.h>

#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/testing/Harness.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

// The order of the members matters: the test fonts and the chooser double are in place before the
// row is made and, as members are destroyed in reverse, outlive it. The chooser reference must
// follow the scope it is taken from.
class RowEditingTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so pending notices go out while the row and the fonts
    // still exist.
    void TearDown() override { postPendingNotices(); }
    ui::TestFontScope testFaces;
    ChooserScope chooserScope;
    ChooserDouble &chooser = *chooserScope.chooser;
    core::Ref<ExpressionPart> row = activeRow();
};

} // namespace

TEST_F(RowEditingTest, DigitsCollectLettersStandAlone)
{
    EXPECT_EQ(typeText(*row, "12"), "YY");
    EXPECT_EQ(shapeOfChildren(*row), "12#");
    EXPECT_EQ(row->status(), PACTIVATED); // the cursor stays in the number
    // There is one child and the index is 0, not 1: it names the active number, not the gap behind
    // it.
    EXPECT_EQ(row->currentIndex(), 0);
    EXPECT_EQ(row->activePart()->status(), CACTIVATED);

    row = activeRow();
    EXPECT_EQ(typeText(*row, "xy"), "YY");
    EXPECT_EQ(shapeOfChildren(*row), "x y");
    EXPECT_EQ(row->status(), CACTIVATED);
    EXPECT_EQ(row->currentIndex(), 2);
    // Lays the row out; the rects read next depend on it.
    row->size();
    // The gap between two identifiers is 0.2 of the font size: 0.2 * 12 = 2.4.
    EXPECT_FLOAT_EQ(row->rects()[1]->rect().minX() - row->rects()[0]->rect().maxX(), 2.4f);
    EXPECT_EQ(row->mathml(), "<apply><times/><ci>x</ci><ci>y</ci></apply>");

    row = activeRow();
    EXPECT_EQ(typeText(*row, "2x+1=-a"), "YYYYYYY");
    EXPECT_EQ(shapeOfChildren(*row), "2# x +' 1# =' -' a");
}

TEST_F(RowEditingTest, EmptyRowAndDeactivatedRow)
{
    EXPECT_FALSE(row->handleStroke(stroke(BACKSPACE)));
    EXPECT_FALSE(row->handleStroke(stroke(DELETE)));
    EXPECT_EQ(row->status(), CACTIVATED);
    // Made directly, not by activeRow, so it was never activated and refuses whatever it is sent.
    auto idle = core::make<ExpressionPart>();
    for (const char16_t code : {char16_t(u'x'), DownArrowKey, LeftArrowKey, BACKSPACE})
        EXPECT_FALSE(idle->handleStroke(stroke(code)));
    EXPECT_TRUE(idle->isEmpty());
}

TEST_F(RowEditingTest, FunctionNamesAreRecognisedAsTyped)
{
    EXPECT_EQ(typeText(*row, "sin"), "YYY");
    EXPECT_EQ(shapeOfChildren(*row), "sin()");
    EXPECT_EQ(row->status(), CACTIVATED);
    EXPECT_EQ(row->currentIndex(), 1);
    // "sinh" does not end with "sin", so one name matches and the chooser is not asked.
    typeText(*row, "h");
    EXPECT_EQ(shapeOfChildren(*row), "sinh()");
    EXPECT_TRUE(chooser.offered.empty());

    row = activeRow();
    typeText(*row, "xsin");
    EXPECT_EQ(shapeOfChildren(*row), "x sin()");
    EXPECT_EQ(row->currentIndex(), 2);
}

TEST_F(RowEditingTest, TheChooserDecidesBetweenSeveralNames)
{
    // The answer picks how many letters the name takes up: "sin" leaves a, r and c standing,
    // "arcsin" takes all six, and no answer leaves the letters as typed.
    struct Case
    {
        std::optional<QString> answer;
        QString children;
    } cases[] = {
        {QStringLiteral("sin"), "a r c sin()"},
        {QStringLiteral("arcsin"), "arcsin()"},
        {std::nullopt, "a r c s i n"},
    };
    for (const Case &c : cases) {
        row = activeRow();
        // The double lives through all passes, so the record of the last one has to go before the
        // count is checked.
        chooser.offered.clear();
        chooser.answer = c.answer;
        EXPECT_EQ(typeText(*row, "arcsin"), "YYYYYY");
        // One question for six strokes: the text matches no name until the final "n", which
        // completes both at once.
        ASSERT_EQ(chooser.offered.size(), 1u);
        EXPECT_EQ(chooser.offered[0], (QStringList{"sin", "arcsin"}));
        EXPECT_EQ(shapeOfChildren(*row), c.children);
        EXPECT_EQ(row->status(), CACTIVATED);
        EXPECT_EQ(row->currentIndex(), row->numberOfParts());
    }
    // A name that begins inside a function part: its leading letters stay.
    row = activeRow();
    chooser.answer = QStringLiteral("arcsin");
    typeText(*row, "arcsin");
    // With the "h" the text reads "arcsinh", which ends with both "sinh" and "arcsinh", so the
    // chooser is needed again. Choosing the shorter name breaks the arcsin part up into three
    // letters and a function, hence index 4.
    chooser.answer = QStringLiteral("sinh");
    typeText(*row, "h");
    EXPECT_EQ(shapeOfChildren(*row), "a r c sinh()");
    EXPECT_EQ(row->currentIndex(), 4);
}

TEST_F(RowEditingTest, FocusedRowEntersOrIsReplaced)
{
    typeText(*row, "ab");
    EXPECT_TRUE(row->handleStroke(stroke(LeftArrowKey)));
    EXPECT_TRUE(row->handleStroke(stroke(LeftArrowKey)));
    EXPECT_EQ(row->currentIndex(), 0);
    // At index 0 there is nothing left to step over, so the row itself becomes selected and has no
    // current index, shown as -1. A further step left is refused.
    EXPECT_TRUE(row->handleStroke(stroke(LeftArrowKey)));
    EXPECT_EQ(row->status(), LFOCUSED);
    EXPECT_EQ(row->currentIndex(), -1);
    EXPECT_FALSE(row->handleStroke(stroke(LeftArrowKey)));
    EXPECT_FALSE(row->handleStroke(stroke(BACKSPACE)));
    EXPECT_TRUE(row->handleStroke(stroke(DownArrowKey)));
    EXPECT_EQ(row->status(), CACTIVATED);
    EXPECT_EQ(row->currentIndex(), 0);

    // The side of the focus decides where the cursor enters: at 0 from the left, as above, and at
    // the end, 2 for "ab", from the right.
    row->setStatus(RFOCUSED);
    EXPECT_TRUE(row->handleStroke(stroke(DownArrowKey)));
    EXPECT_EQ(row->currentIndex(), 2);

    // Typing into a selected row replaces its whole contents: "ab" gives way to the 7.
    row->setStatus(LFOCUSED);
    EXPECT_TRUE(row->handleStroke(stroke(u'7')));
    EXPECT_EQ(shapeOfChildren(*row), "7#");
    // A character no text part takes leaves the selection as it was.
    row->setStatus(RFOCUSED);
    EXPECT_FALSE(row->handleStroke(stroke(u'*')));
    EXPECT_EQ(shapeOfChildren(*row), "7#");
    EXPECT_EQ(row->status(), RFOCUSED);
}

TEST_F(RowEditingTest, ArrowsStepOverLettersAndSelectNumbers)
{
    typeText(*row, "a12");
    // The children are a and 12. A letter takes one stroke to pass, the number two: one to select
    // it and one to leave it.
    row->setCursorToIndex(0);
    EXPECT_TRUE(row->handleStroke(stroke(RightArrowKey))); // over a
    EXPECT_EQ(row->status(), CACTIVATED);
    EXPECT_EQ(row->currentIndex(), 1);
    EXPECT_TRUE(row->handleStroke(stroke(RightArrowKey))); // selects the number
    EXPECT_EQ(row->status(), PACTIVATED);
    EXPECT_EQ(row->activePart()->status(), LFOCUSED);
    EXPECT_TRUE(row->handleStroke(stroke(RightArrowKey))); // behind it
    EXPECT_EQ(row->status(), CACTIVATED);
    EXPECT_EQ(row->currentIndex(), 2);
    EXPECT_TRUE(row->handleStroke(stroke(RightArrowKey)));
    EXPECT_EQ(row->status(), RFOCUSED);

    // Setting the cursor ends the focus left by the steps above. Up then selects the whole row
    // from the gap in its middle and leaves the children alone.
    row->setCursorToIndex(1);
    EXPECT_TRUE(row->handleStroke(stroke(UpArrowKey)));
    EXPECT_EQ(row->status(), RFOCUSED);
    EXPECT_EQ(shapeOfChildren(*row), "a 12#");
}

TEST_F(RowEditingTest, BackspaceSelectsANumberFirstAndDeletesALetterAtOnce)
{
    typeText(*row, "x12");
    // Gap 2 lies behind the number, so the first backspace meets the number and not the letter.
    row->setCursorToIndex(2);
    EXPECT_TRUE(row->handleStroke(stroke(BACKSPACE)));
    EXPECT_EQ(shapeOfChildren(*row), "x 12#");
    EXPECT_EQ(row->status(), PACTIVATED);
    EXPECT_TRUE(row->activePart()->isFocused());
    EXPECT_TRUE(row->handleStroke(stroke(BACKSPACE)));
    EXPECT_EQ(shapeOfChildren(*row), "x");
    EXPECT_EQ(row->status(), CACTIVATED);
    EXPECT_EQ(row->currentIndex(), 1);
    // Removing a child must drop the cached layout, or the row would keep the width it had with
    // the number.
    EXPECT_FALSE(row->isSizeValid());
    EXPECT_TRUE(row->handleStroke(stroke(BACKSPACE)));
    EXPECT_TRUE(row->isEmpty());
    EXPECT_EQ(row->currentIndex(), 0);

    typeText(*row, "ab");
    EXPECT_FALSE(row->handleStroke(stroke(DELETE))); // at the end
    // DELETE takes the child behind the cursor, so the index stays 0, whereas backspace lowers it.
    row->setCursorToIndex(0);
    EXPECT_TRUE(row->handleStroke(stroke(DELETE)));
    EXPECT_EQ(shapeOfChildren(*row), "b");
    EXPECT_EQ(row->currentIndex(), 0);
}

TEST_F(RowEditingTest, TypingOverASelectedNumberReplacesIt)
{
    typeText(*row, "12");
    // Gap 1 lies behind the single number; the left arrow selects it from there.
    row->setCursorToIndex(1);
    row->handleStroke(stroke(LeftArrowKey)); // selects the number
    ASSERT_TRUE(row->activePart()->isFocused());
    EXPECT_TRUE(row->handleStroke(stroke(u'x')));
    EXPECT_EQ(shapeOfChildren(*row), "x");
    EXPECT_EQ(row->currentIndex(), 1);
}

TEST_F(RowEditingTest, CompareSymbolMarginFollowsEditing)
{
    typeText(*row, "x=y=1");
    // The margin is compared with the laid-out rects, so layout comes first. The children are x =
    // y = 1, and the last equal sign is child 3.
    row->size();
    ASSERT_TRUE(row->leftMarginToCompareSymbol());
    EXPECT_FLOAT_EQ(*row->leftMarginToCompareSymbol(), row->rects()[3]->rect().minX());
    // Backspace at gap 4 removes child 3, at gap 2 child 1. Taking the later sign first keeps the
    // earlier one's index valid.
    row->setCursorToIndex(4);
    row->handleStroke(stroke(BACKSPACE));
    row->setCursorToIndex(2);
    row->handleStroke(stroke(BACKSPACE));
    EXPECT_EQ(shapeOfChildren(*row), "x y 1#");
    EXPECT_FALSE(row->leftMarginToCompareSymbol());
}

// Without the parts of the factory the building keystrokes change nothing (the bound classes
// come from the class registry instead); at 0 the power beeps.
TEST_F(RowEditingTest, BuildingKeystrokesWithoutTheirParts)
{
    // The counter runs on across tests, so only the difference from here counts.
    const int beeps = ui::testing::beepCount();
    // Both strokes count as handled although nothing is built: the row answers true and beeps once
    // for each.
    EXPECT_TRUE(row->handleStroke(stroke(superscriptStroke)));
    EXPECT_TRUE(row->handleStroke(stroke(subscriptStroke)));
    EXPECT_EQ(ui::testing::beepCount(), beeps + 2);
    EXPECT_TRUE(row->isEmpty());
    EXPECT_EQ(row->status(), CACTIVATED);

    // setMakers returns the set that was in force, so "empty" holds the former makers, and passing
    // it back below restores them.
    const PartFactory::Makers empty = PartFactory::setMakers({});
    typeText(*row, "x");
    for (const char16_t code :
         std::vector<char16_t>{superscriptStroke, subscriptStroke, vectorStroke, matrixStroke,
                               subsupStroke, upgradeStroke, downgradeStroke, DownArrowKey})
        EXPECT_TRUE(row->handleStroke(stroke(code))) << int(code);
    PartFactory::setMakers(empty);
    EXPECT_EQ(shapeOfChildren(*row), "x");
    EXPECT_EQ(ui::testing::beepCount(), beeps + 2);

    // The accent needs no maker: it changes the x that is already there, and the type attribute
    // carries it into the MathML.
    EXPECT_TRUE(row->handleStroke(stroke(vectorAccentStroke)));
    EXPECT_TRUE(core::cast<TextPart>(row->partAtIndex(0))->isVector());
    EXPECT_EQ(row->mathml(), "<ci type=\"vector\">x</ci>");
}

// The counts of a vector or matrix keystroke: the integer value of each parameter, at
// least 1.
TEST_F(RowEditingTest, VectorAndMatrixCountsAreAtLeastOne)
{
    // Pairs of rows and columns in the order of the calls; a vector is recorded with 0 columns to
    // tell it from a matrix.
    std::vector<std::pair<int, int>> made;
    PartFactory::Makers makers = PartFactory::makers();
    // A nil part is enough, as the test looks at the counts alone. The lambda refers to the local
    // list, so it must be out of the factory before the test returns.
    makers.vectorPartWithNumberOfRows = [&](int rows) {
        made.emplace_back(rows, 0);
        return core::Ref<ParentPart>();
    };
    makers.matrixPartWithNumberOfRowsColumns = [&](int rows, int columns) {
        made.emplace_back(rows, columns);
        return core::Ref<ParentPart>();
    };
    const PartFactory::Makers before = PartFactory::setMakers(makers);
    const auto params = [](std::vector<QString> texts) {
        std::vector<core::Id> items;
        for (const QString &t : texts)
            items.push_back(core::str(t));
        return core::Array::with(items);
    };
    // " 3" counts as 3 despite the blank; "0" and "-2" are raised to 1, and missing parameters
    // give 1. For the matrix, "x" is no number and gives 1 column, as does the absent second text
    // after "4".
    row->handleStroke(QYStroke::strokeWithUnicodeParameters(vectorStroke, params({" 3"})));
    row->handleStroke(QYStroke::strokeWithUnicodeParameters(vectorStroke, params({"0"})));
    row->handleStroke(QYStroke::strokeWithUnicodeParameters(vectorStroke, params({"-2"})));
    row->handleStroke(QYStroke::strokeWithUnicodeParameters(vectorStroke, nullptr));
    row->handleStroke(QYStroke::strokeWithUnicodeParameters(matrixStroke, params({"2", "x"})));
    row->handleStroke(QYStroke::strokeWithUnicodeParameters(matrixStroke, params({"4"})));
    PartFactory::setMakers(before);
    EXPECT_EQ(made,
              (std::vector<std::pair<int, int>>{{3, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 1}, {4, 1}}));
}

TEST_F(RowEditingTest, ScriptsReadBackAsTheSameParts)
{
    for (const QString script : {"x=-1", "2ab", "a+bc", "-2a", "--a", "a=--b"}) {
        row = activeRow();
        typeText(*row, script);
        auto read = core::make<ExpressionPart>();
        // Reading has to flatten the nesting again: "-2a" is written as a minus around a product
        // and must come back as the three children -, 2 and a.
        read->setMathml(row->mathml());
        EXPECT_EQ(shapeOfChildren(*read), shapeOfChildren(*row)) << script.toStdString();
    }
}

// The building paths with stand-ins for the scheme parts: a power of two rows, a subscript
// of two text parts.
TEST_F(RowEditingTest, PowerAndSubscriptFromTheCursor)
{
    // Starts from a copy of the current makers, so those not replaced below stay in force.
    PartFactory::Makers makers = PartFactory::makers();
    makers.powerPart = [] {
        auto power = core::make<ParentPart>();
        power->appendPart(core::make<ExpressionPart>());
        power->appendPart(core::make<ExpressionPart>());
        return power;
    };
    makers.subPart = [] {
        auto sub = core::make<ParentPart>();
        sub->appendPart(core::make<TextPart>());
        sub->appendPart(core::make<TextPart>(PKNAME, QString()));
        return sub;
    };
    const PartFactory::Makers before = PartFactory::setMakers(makers);

    typeText(*row, "12");
    row->setCursorToIndex(1);
    EXPECT_TRUE(row->handleStroke(stroke(superscriptStroke)));
    // The number left of the cursor has moved into the first row of the power, which takes its
    // place as child 0.
    const auto power = core::cast<ParentPart>(row->partAtIndex(0));
    ASSERT_TRUE(power);
    EXPECT_EQ(row->status(), PACTIVATED);
    EXPECT_EQ(row->activePart(), power);
    EXPECT_EQ(shapeOfChildren(*core::cast<ParentPart>(power->partAtIndex(0))), "12#");
    const auto exponent = core::cast<ExpressionPart>(power->partAtIndex(1));
    EXPECT_EQ(exponent->status(), LFOCUSED); // typing replaces the empty exponent
    // The stroke is sent to the outer row and reaches the exponent by way of the active power.
    EXPECT_TRUE(row->handleStroke(stroke(u'3')));
    EXPECT_EQ(shapeOfChildren(*exponent), "3#");

    row = activeRow();
    typeText(*row, "ai");
    EXPECT_TRUE(row->handleStroke(stroke(subscriptStroke)));
    // Only the letter next to the cursor becomes the base: "a" stays child 0 and the subscript
    // part follows it, with "i" and an empty name inside.
    const auto sub = core::cast<ParentPart>(row->partAtIndex(1));
    ASSERT_TRUE(sub);
    EXPECT_EQ(shapeOfChildren(*sub), "i ''~");
    EXPECT_EQ(row->activePart(), sub);
    EXPECT_EQ(sub->partAtIndex(1)->status(), LFOCUSED);
    PartFactory::setMakers(before);
}
