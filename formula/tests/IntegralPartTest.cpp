#include "SchemeTesting.h"

#include <formula/parts/FractionPart.h>
#include <formula/parts/IntegralPart.h>
#include <formula/parts/RootPart.h>

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <platform/core/values/Dictionary.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace tessaline;

namespace {

class IntegralPartTest : public ::testing::Test
{
protected:
    void TearDown() override { postPendingNotices(); }
};

// The sign's pieces: its ink reaches from the bottom edge to the top edge, the extension
// pieces abut from the lower piece up, and the last one meets the upper piece.
void expectClosedSign(IntegralPart &integral)
{
    const FloatSize size = integral.size();
    const std::vector<FloatRect> ink = inkOf(integral);
    ASSERT_GE(ink.size(), 2u);
    const FloatRect top = ink[0], bottom = ink[1];
    EXPECT_FLOAT_EQ(top.maxY(), size.height);
    EXPECT_NEAR(bottom.minY(), 0, 1e-4);
    std::vector<FloatRect> pieces(ink.begin() + 2, ink.end());
    float reached = bottom.maxY();
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size()) {
            EXPECT_FLOAT_EQ(pieces[i].minY(), reached) << i;
        }
        reached = pieces[i].maxY();
    }
    EXPECT_FLOAT_EQ(std::max(reached, top.minY()), top.minY());
    if (!pieces.empty()) {
        EXPECT_FLOAT_EQ(pieces.back().maxY(), top.minY());
    } else {
        EXPECT_GE(bottom.maxY(), top.minY());
    }
}

} // namespace

TEST_F(IntegralPartTest, ANewIntegralAndItsLimits)
{
    ui::TestFontScope testFaces;
    auto integral = core::make<IntegralPart>();
    ASSERT_EQ(integral->numberOfParts(), 2);
    EXPECT_EQ(integral->integrand().size(), (FloatSize{8, 12}));
    EXPECT_EQ(integral->integrand().ascender(), 9);
    EXPECT_EQ(integral->size(), (FloatSize{46, 36}));
    EXPECT_TRUE(integral->hasAscender());
    EXPECT_EQ(integral->ascender(), 18);
    EXPECT_EQ(integral->middleline(), 18);
    EXPECT_FALSE(integral->hasLimits());
    EXPECT_EQ(integral->lowlimit(), nullptr);
    expectClosedSign(*integral);

    integral->upgrade();
    ASSERT_EQ(integral->numberOfParts(), 4);
    EXPECT_EQ(integral->lowlimit()->level(), 1);
    EXPECT_EQ(integral->uplimit()->size(), (FloatSize{20.0f / 3, 10}));
    EXPECT_EQ(integral->size().height, 68);
    EXPECT_EQ(integral->ascender(), 34);
    expectClosedSign(*integral);
    integral->upgrade();
    EXPECT_EQ(integral->numberOfParts(), 4);

    core::cast<ParentPart>(integral->parts()->objectAtIndex(2))->setParts(partsOf({number("0")}));
    integral->downgrade();
    EXPECT_EQ(integral->numberOfParts(), 2);
    EXPECT_EQ(integral->size().height, 36);
    integral->downgrade();
    EXPECT_EQ(integral->numberOfParts(), 2);
    integral->upgrade();
    EXPECT_TRUE(core::cast<ParentPart>(integral->parts()->objectAtIndex(2))->isEmpty());
}

TEST_F(IntegralPartTest, TheSignClosesWithTheTestFaceAndTheRealPieces)
{
    for (const bool testFace : {true, false}) {
        SCOPED_TRACE(testFace);
        std::optional<ui::TestFontScope> faces;
        if (testFace)
            faces.emplace();
        // Short, with limits, and tall (a tower of fractions as integrand).
        core::Ref<Part> tower = letter("x");
        for (int i = 0; i < 4; ++i)
            tower = core::make<FractionPart>(slotsOf({partsOf({tower}), partsOf({letter("y")})}),
                                             nullptr);
        auto tall = core::make<IntegralPart>(slotsOf({partsOf({tower})}), nullptr);
        auto limited = core::make<IntegralPart>();
        limited->upgrade();
        for (const auto &integral : {core::make<IntegralPart>(), limited, tall}) {
            integral->setFontSize(14);
            expectClosedSign(*integral);
        }
        EXPECT_GT(tall->glyphObjects().size(), 3u);

        // Drawn: each piece lands on whole units, within one unit of where it lies.
        ui::RecordingCanvas canvas;
        ui::GraphicsContext context(canvas);
        ui::GraphicsContext::Scope current(context);
        const FloatRect frame{{3, 5}, tall->size()};
        tall->drawWithFrameInView(frame);
        const QStringList shown = canvas.operations().filter(QStringLiteral("showGlyph Symbol"));
        ASSERT_EQ(size_t(shown.size()), tall->glyphObjects().size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QRegularExpressionMatch at =
                QRegularExpression(QStringLiteral("at \\{([-0-9.]+), ([-0-9.]+)\\}"))
                    .match(shown[i]);
            ASSERT_TRUE(at.hasMatch()) << shown[i].toStdString();
            const FloatPoint location = tall->glyphObjects()[size_t(i)]->location();
            EXPECT_NEAR(at.captured(2).toDouble(), frame.maxY() - location.y, 1.0);
        }
    }
}

TEST_F(IntegralPartTest, WithoutTheSymbolFaceTheLayoutEnds)
{
    ui::TestFontScope noSymbol({QStringLiteral("Symbol")});
    auto integral = core::make<IntegralPart>();
    EXPECT_EQ(integral->size(), (FloatSize{46, 36}));
    EXPECT_EQ(integral->glyphObjects().size(), 2u);
}

TEST_F(IntegralPartTest, IntegralLaTeXAndMathML)
{
    ui::TestFontScope testFaces;
    auto integral =
        core::make<IntegralPart>(slotsOf({partsOf({letter("x")})}),
                                 core::Dictionary::with({{"bvar", partsOf({letter("x")})},
                                                         {"lowlimit", partsOf({number("0")})},
                                                         {"uplimit", partsOf({number("1")})}}));
    EXPECT_EQ(integral->latexRepresentation(), "\\int\\limits_{0}^{1} x\\,\\,dx");
    EXPECT_EQ(integral->mathml(), "<apply><int/><bvar><ci>x</ci></bvar><lowlimit><cn>0</cn>"
                                  "</lowlimit><uplimit><cn>1</cn></uplimit><ci>x</ci></apply>");
    integral->downgrade();
    EXPECT_EQ(integral->latexRepresentation(), "\\int x\\,\\,dx");
    EXPECT_EQ(integral->mathml(), "<apply><int/><bvar><ci>x</ci></bvar><ci>x</ci></apply>");

    // Each qualifier keeps its own slot: a limit read alone stays that limit.
    auto upper = core::make<IntegralPart>(
        nullptr, core::Dictionary::with({{"uplimit", partsOf({number("1")})}}));
    ASSERT_EQ(upper->numberOfParts(), 4);
    EXPECT_EQ(upper->uplimit()->mathml(), "<cn>1</cn>");
    EXPECT_TRUE(core::cast<ParentPart>(upper->parts()->objectAtIndex(2))->isEmpty());
    auto bound = core::make<IntegralPart>(
        nullptr, core::Dictionary::with({{"bvar", partsOf({letter("t")})}}));
    ASSERT_EQ(bound->numberOfParts(), 2);
    EXPECT_EQ(bound->bvar().mathml(), "<ci>t</ci>");
    EXPECT_TRUE(core::cast<ParentPart>(bound->parts()->objectAtIndex(0))->isEmpty());
}

TEST_F(IntegralPartTest, RootsAndTheirDegrees)
{
    ui::TestFontScope testFaces;
    auto root = core::make<RootPart>();
    const FloatSize size = root->size();
    EXPECT_FLOAT_EQ(size.width, 16.4f);
    EXPECT_FLOAT_EQ(size.height, 14.4f);
    EXPECT_FLOAT_EQ(rectOf(*root, 0).origin.x, 8.4f);
    EXPECT_FLOAT_EQ(rectOf(*root, 0).origin.y, 2.4f);
    ASSERT_EQ(root->pathObjects().size(), 1u);
    const core::Rect sign = root->pathObjects()[0]->bezierPath()->bounds();
    EXPECT_NEAR(sign.origin.y + sign.size.height, 14.4 - 1.0, 1e-4);
    EXPECT_TRUE(root->hasAscender());
    EXPECT_FLOAT_EQ(root->ascender(), 2.4f + 9);
    EXPECT_EQ(root->latexRepresentation(), "\\sqrt{}");

    // An empty degree (10 high) is taller than half the argument plus t: the argument moves
    // down.
    root->upgrade();
    ASSERT_TRUE(root->hasDegree());
    EXPECT_EQ(root->degree()->level(), 1);
    root->size();
    EXPECT_EQ(rectOf(*root, 1).origin.y, 0);
    EXPECT_FLOAT_EQ(rectOf(*root, 0).origin.y, 10 - 6);
    root->upgrade();
    EXPECT_EQ(root->numberOfParts(), 2);

    // Over a tall argument the degree moves down, its bottom at half the argument plus t.
    auto tall = core::make<RootPart>(slotsOf({partsOf({core::make<FractionPart>()})}),
                                     core::Dictionary::with({{"degree", partsOf({number("3")})}}));
    tall->size();
    const float argumentHeight = tall->argument().size().height;
    EXPECT_FLOAT_EQ(rectOf(*tall, 1).maxY(), 0.5f * argumentHeight + 2.4f);
    EXPECT_FLOAT_EQ(rectOf(*tall, 0).origin.y, 2.4f);
    EXPECT_FALSE(tall->hasAscender());
    EXPECT_EQ(tall->latexRepresentation(), "\\sqrt[3]{\\frac{}{}}");
    EXPECT_EQ(tall->mathml(), "<apply><root/><degree><cn>3</cn></degree><apply><divide/></apply>"
                              "</apply>");

    tall->downgrade();
    EXPECT_FALSE(tall->hasDegree());
    EXPECT_EQ(tall->degree(), nullptr);
    tall->downgrade();
    EXPECT_EQ(tall->numberOfParts(), 1);
}
