/*
 * Checks how vectors and matrices lay out their rows, place fence pieces and write themselves as
 * MathML and LaTeX. A test builds parts from small arrays of letters and numbers, asks for size(),
 * which lays the part out, and then reads rects, glyph objects or sublines. Fence drawing is
 * checked through a recording canvas whose text log is parsed back into glyph numbers. Expected
 * numbers rest on the test faces, where a letter is 5 wide and 7 high. A last test, outside the
 * fixture, compares the time per part for building and freeing at two sizes.
 */
#include "SchemeTesting.h"
#include "Snapshot.h"

#include <formula/parts/ExpressionPart.h>
#include <formula/parts/Fencer.h>
#include <formula/parts/FractionPart.h>
#include <formula/parts/MatrixPart.h>
#include <formula/parts/VectorPart.h>

#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>
#include <tests/support/Scaling.h>

using namespace tessaline;

namespace {

class StackPartTest : public ::testing::Test
{
protected:
    void TearDown() override { postPendingNotices(); }
    ui::TestFontScope testFaces;
};

core::Ref<VectorPart> vectorOf(std::initializer_list<core::Ref<core::Array>> rows)
{
    return core::make<VectorPart>(slotsOf(rows), nullptr);
}

// The middle line of each laid-out child, measured from the part's top.
std::vector<float> middleLines(SchemePart &part)
{
    // Asked for its effect, not its value: the rects read below come out of the layout.
    part.size();
    std::vector<float> lines;
    const auto &rects = part.rects();
    for (size_t i = 0; i < rects.size(); ++i)
        lines.push_back(rects[i]->rect().origin.y +
                        core::cast<Part>(part.parts()->objectAtIndex(qsizetype(i)))->middleline());
    return lines;
}

// The fence pieces of the part by side: for each x, the glyph identifiers from top to
// bottom as drawn.
std::map<double, std::vector<std::pair<double, int>>> drawnFences(Part &part)
{
    ui::RecordingCanvas canvas;
    ui::GraphicsContext context(canvas);
    ui::GraphicsContext::Scope current(context);
    part.drawWithFrameInView({{2, 2}, part.size()});
    std::map<double, std::vector<std::pair<double, int>>> sides;
    // Only glyphs set in Symbol match, so letters inside the part drop out; the captures are glyph
    // number, x and y.
    const QRegularExpression shown(
        QStringLiteral("showGlyph Symbol \\S+ glyph (\\d+) at \\{([-0-9.]+), ([-0-9.]+)\\}"));
    for (const QString &operation : canvas.operations()) {
        const QRegularExpressionMatch m = shown.match(operation);
        if (m.hasMatch())
            sides[m.captured(2).toDouble()].push_back(
                {m.captured(3).toDouble(), m.captured(1).toInt()});
    }
    // Pairs sort by y first, and y grows downward in the log, so the front of each list is the top
    // piece.
    for (auto &[x, pieces] : sides)
        std::sort(pieces.begin(), pieces.end());
    return sides;
}

} // namespace

TEST_F(StackPartTest, AOneRowVector)
{
    // The one slot is empty and measures 8 by 12, so the width is 8 + 2 * 6 = 20 with a fence
    // margin on either side, and the middle line lies at 12 / 2 = 6.
    auto vector = core::make<VectorPart>(1);
    const FloatSize size = vector->size();
    EXPECT_EQ(vector->suggestedVectorSublines(), (VectorSublines{{1, {6, 6}}}));
    EXPECT_EQ(size, (FloatSize{8 + 2 * 6, 12}));
    EXPECT_EQ(vector->middleline(), 6);
    EXPECT_FALSE(vector->hasAscender());
    EXPECT_EQ(rectOf(*vector, 0).origin, (FloatPoint{6, 0}));
    // A short vector's pieces already meet: no extension pieces.
    EXPECT_EQ(vector->glyphObjects().size(), 4u);
    EXPECT_EQ(vector->mathml(), "<vector></vector>");
}

TEST_F(StackPartTest, ATallVectorFillsItsFencesWithAbuttingPieces)
{
    auto vector = vectorOf({partsOf({letter("a")}), partsOf({letter("b")}), partsOf({letter("c")}),
                            partsOf({letter("d")})});
    // Four letters of 7 and three gaps of 2.4 between them make 35.2.
    const FloatSize size = vector->size();
    EXPECT_FLOAT_EQ(size.height, 4 * 7 + 3 * 2.4f);
    // Per side: upper, lower, then the extension pieces from the top down.
    const std::vector<core::Ref<GlyphObject>> &glyphs = vector->glyphObjects();
    ASSERT_EQ(glyphs.size(), 8u);
    for (size_t side = 0; side < 2; ++side) {
        // The left fence stands at 0, the right one past the margin of 6 and the letter of 5, at
        // 11; both are whole numbers, so the exact comparison below holds.
        const float x = side == 0 ? 0 : std::ceil(6 + 5.0f);
        std::vector<FloatRect> pieces;
        for (const core::Ref<GlyphObject> &glyph : glyphs)
            if (glyph->location().x == x)
                pieces.push_back(glyph->placementRect());
        ASSERT_EQ(pieces.size(), 4u);
        std::sort(pieces.begin(), pieces.end(),
                  [](const FloatRect &a, const FloatRect &b) { return a.maxY() > b.maxY(); });
        // Upward from the bottom edge: upper piece at the top, lower piece at the bottom.
        EXPECT_FLOAT_EQ(pieces[0].maxY(), size.height);
        EXPECT_FLOAT_EQ(pieces[1].maxY(), pieces[0].minY());
        // The last extension piece is pulled up to end at the lower piece.
        EXPECT_GE(pieces[2].maxY(), pieces[1].minY());
        EXPECT_FLOAT_EQ(pieces[2].minY(), pieces[3].maxY());
        EXPECT_NEAR(pieces[3].minY(), 0, 1e-4);
    }
    // Drawn: every fence has its upper piece on top.
    const auto sides = drawnFences(*vector);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides.begin()->second.front().second, 163);
    EXPECT_EQ(sides.begin()->second.back().second, 164);
    EXPECT_EQ(sides.rbegin()->second.front().second, 165);
    EXPECT_EQ(sides.rbegin()->second.back().second, 166);
    EXPECT_EQ(vector->latexRepresentation(), "abcd");
    saveSnapshot(
        drawSideBySide({vector, core::make<VectorPart>(1), core::make<MatrixPart>(2, 3)}, 4, 4),
        QStringLiteral("vectors-and-matrices"));
}

TEST_F(StackPartTest, RowsLineUpAcrossAFormula)
{
    // A lambda rather than one shared value, so that each matrix row gets a fraction part of its
    // own.
    auto high = [] {
        return partsOf({core::make<FractionPart>(
            slotsOf({partsOf({letter("a")}), partsOf({letter("b")})}), nullptr)});
    };
    auto vector3 =
        vectorOf({partsOf({letter("a")}), partsOf({letter("b")}), partsOf({letter("c")})});
    auto matrix = MatrixPart::matrixWithMatrixRows(core::Array::with(
        {slotsOf({high(), partsOf({letter("x")})}), slotsOf({high(), partsOf({letter("y")})}),
         slotsOf({high(), partsOf({letter("z")})})}));
    ASSERT_TRUE(matrix);
    auto vector2 = vectorOf({partsOf({letter("a")}), partsOf({letter("b")})});
    // Taken before the formula hands out shared lines, as the measure for vector2 further down.
    const VectorSublines own2 = vector2->suggestedVectorSublines();

    auto formula = rowOf({vector3, matrix, vector2});
    // The suggestions are keyed by number of rows: the three-row vector and matrix get a common
    // list, and vector2, the only stack of two rows, gets its own back.
    formula->useVectorSublines(formula->suggestedVectorSublines());
    const std::vector<float> vectorLines = middleLines(*vector3);
    const std::vector<float> matrixLines = middleLines(*matrix);
    ASSERT_EQ(vectorLines.size(), 3u);
    // Cells are stored row by row, two to a row, so rect k * 2 is the first cell of row k: the
    // middle row's fraction is rect 2.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(vectorLines[k], matrixLines[k * 2]) << k;
    EXPECT_EQ(vector3->size().height, matrix->size().height);
    EXPECT_EQ(vector2->sublines(), own2.at(2));
    // A list of the wrong length is not taken.
    vector3->useVectorSublines({{3, {1, 2}}});
    // The refused list also clears the lines taken before, and the next size() fills in the
    // vector's own suggestion for three rows.
    EXPECT_FALSE(vector3->sublines());
    vector3->size();
    EXPECT_EQ(vector3->sublines(), vector3->suggestedVectorSublines().at(3));
}

TEST_F(StackPartTest, MatrixColumnsCentreTheirCells)
{
    auto matrix = MatrixPart::matrixWithMatrixRows(
        core::Array::with({slotsOf({partsOf({number("123456")}), partsOf({letter("a")})}),
                           slotsOf({partsOf({number("12")}), partsOf({letter("b")})})}));
    ASSERT_TRUE(matrix);
    const FloatSize size = matrix->size();
    EXPECT_EQ(matrix->numberOfRows(), 2);
    EXPECT_EQ(matrix->numberOfColumns(), 2);
    // Moved right by the fence margin of 6.
    EXPECT_EQ(rectOf(*matrix, 0).origin.x, 6);
    // The wide number takes 6 * 5 = 30 and the short one 2 * 5 = 10, so the latter is set in by
    // (30 - 10) / 2 = 10 from its column's left edge.
    EXPECT_EQ(rectOf(*matrix, 2).origin.x, 6 + 10);
    EXPECT_FLOAT_EQ(rectOf(*matrix, 1).origin.x, 6 + 30 + 0.8f * 12);
    EXPECT_FLOAT_EQ(size.width, 30 + 0.8f * 12 + 5 + 12);
    EXPECT_EQ(matrix->mathml(), "<matrix><matrixrow><cn>123456</cn><ci>a</ci></matrixrow>"
                                "<matrixrow><cn>12</cn><ci>b</ci></matrixrow></matrix>");
    EXPECT_EQ(matrix->latexRepresentation(), "123456a12b");
    // Every cell of a new matrix keeps its place.
    EXPECT_EQ(core::make<MatrixPart>(1, 2)->mathml(),
              "<matrix><matrixrow><ci></ci><ci></ci></matrixrow></matrix>");
}

TEST_F(StackPartTest, MatricesOfNoOrUnequalRowsAreRefused)
{
    // A null result is the refusal; the cases are no rows, one row without cells, and a row of two
    // above a row of one.
    EXPECT_FALSE(MatrixPart::matrixWithMatrixRows(core::Array::with({})));
    EXPECT_FALSE(MatrixPart::matrixWithMatrixRows(core::Array::with({slotsOf({})})));
    EXPECT_FALSE(MatrixPart::matrixWithMatrixRows(
        core::Array::with({slotsOf({partsOf({letter("a")}), partsOf({letter("b")})}),
                           slotsOf({partsOf({letter("c")})})})));
}

TEST_F(StackPartTest, StacksWithoutRowsAreNeverNegative)
{
    auto vector = vectorOf({});
    // Only the two margins of 6 remain. One gap fewer than rows would make -2.4 here, so the
    // height has to stop at 0.
    EXPECT_EQ(vector->size(), (FloatSize{12, 0}));
    EXPECT_EQ(vector->mathml(), "<vector></vector>");
    auto block = core::make<BlockPart>();
    EXPECT_EQ(block->size(), (FloatSize{0, 0}));
    vector->drawWithFrameInView({0, 0, 12, 0});
}

TEST_F(StackPartTest, FencerStyles)
{
    Fencer fencer;
    const auto glyphs = [&] {
        return std::vector<ui::Glyph>{fencer.leftTopGlyph(),     fencer.leftMiddleGlyph(),
                                      fencer.leftBottomGlyph(),  fencer.rightTopGlyph(),
                                      fencer.rightMiddleGlyph(), fencer.rightBottomGlyph()};
    };
    EXPECT_EQ(glyphs(), (std::vector<ui::Glyph>{168, 171, 170, 172, 171, 174}));
    fencer.setStyle(2);
    EXPECT_EQ(glyphs(), (std::vector<ui::Glyph>{149, 179, 150, 151, 181, 152}));
    fencer.setStyle(3);
    EXPECT_EQ(glyphs(), (std::vector<ui::Glyph>(6, 171)));
    fencer.setStyle(7);
    EXPECT_EQ(glyphs(), (std::vector<ui::Glyph>(6, 0)));
    // A style of empty pieces adds its margins and pieces without ink, and ends.
    auto vector = vectorOf({partsOf({letter("a")}), partsOf({letter("b")}), partsOf({letter("c")}),
                            partsOf({letter("d")})});
    vector->fencer().setStyle(7);
    EXPECT_EQ(vector->size().width, 5 + 12);
    // The same four rows take eight pieces in the default style; empty pieces cannot fill the
    // space between, so none are added for it.
    EXPECT_EQ(vector->glyphObjects().size(), 4u);
}

// Building and freeing a matrix costs the same per part at 32 times the parts, with the
// change notices still pending when it goes: each part once searched the run loop's whole
// list to cancel its notice, each parent its observers, and a scheme part its slots.
TEST(StackPartScaling, BuildingAndFreeingTimePerPartDoesNotGrow)
{
    // Each row has fifty cells and counts as a hundred units, so the two runs stand for 500 and
    // 16000 units.
    auto perPart = [](int rows) {
        const QString row = QStringLiteral("<matrixrow>") +
                            QStringLiteral("<ci>a</ci>").repeated(50) +
                            QStringLiteral("</matrixrow>");
        const QString text =
            QStringLiteral("<matrix>") + row.repeated(rows) + QStringLiteral("</matrix>");
        return bestNanosecondsPerUnit(100 * rows, [&] {
            auto root = core::make<ExpressionPart>();
            root->setMathml(text);
            ASSERT_EQ(root->numberOfParts(), 1);
            // Released inside the timed body, so the cost of freeing counts while the change
            // notices are still waiting.
            root = nullptr;
        });
    };
    const double small = perPart(5);
    const double large = perPart(160);
    // Per-part work that grew with the number of parts would come out near 32 times as slow; a
    // bound of 8 tells that apart from timing noise.
    EXPECT_LT(large, 8 * small) << small << " ns against " << large << " ns";
    postPendingNotices();
}
