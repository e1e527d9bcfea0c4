/*
 * Checks the layout, drawing and text output of integral and root parts. Parts are built from
 * slots or from a dictionary of qualifiers and then measured, and the numbers are compared with
 * slot rectangles, glyph ink and path bounds. Slot rectangles run downward from the part's top
 * while glyph positions run upward from its bottom edge, so a comparison between the two goes
 * through the part's height. Font scopes swap the faces for as long as they exist, so they are set
 * up before the parts are built and measured.
 */
#include "SchemeTesting.h"
#include "Snapshot.h"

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

// The sign's pieces: its ink spans the sign's own height (the whole part without limits,
// between the limits with them, 0.5 fs from each), the extension pieces abut from the lower
// piece up, the last one meets the upper piece, and no limit touches the sign's ink.
void expectClosedSign(IntegralPart &integral)
{
    const FloatSize size = integral.size();
    const float fs = integral.defaultFontSize();
    const bool limits = integral.hasLimits();
    // The sign's top and bottom, y upward from the part's bottom edge.
    const float signTop =
        limits ? size.height - rectOf(integral, 3).maxY() - 0.5f * fs : size.height;
    // Slot 3 is the upper limit and slot 2 the lower one. In a part 68 high whose lower limit
    // starts 58 from the top, at a font size of 12, the sign's bottom is 68 - 58 + 6 = 16 above
    // the part's bottom edge.
    const float signBottom = limits ? size.height - rectOf(integral, 2).minY() + 0.5f * fs : 0;
    const std::vector<FloatRect> ink = inkOf(integral);
    // The order of the list matters: upper piece, lower piece, then the extension pieces from the
    // bottom up. A failed ASSERT leaves this helper only, not the test that called it.
    ASSERT_GE(ink.size(), 2u);
    const FloatRect top = ink[0], bottom = ink[1];
    EXPECT_NEAR(top.maxY(), signTop, 1e-4);
    EXPECT_NEAR(bottom.minY(), signBottom, 1e-4);
    std::vector<FloatRect> pieces(ink.begin() + 2, ink.end());
    float reached = bottom.maxY();
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The last extension piece is left out here because it is held to its upper end instead:
        // it has to meet the upper piece, and may overlap the piece below it. With 10 to fill and
        // pieces of 4, the tops would be at 4, 8 and 10.
        if (i + 1 < pieces.size()) {
            EXPECT_FLOAT_EQ(pieces[i].minY(), reached) << i;
        }
        reached = pieces[i].maxY();
    }
    // Says that the stack ends no higher than the upper piece's lower edge, but with the rounding
    // that EXPECT_FLOAT_EQ grants and a plain comparison would not.
    EXPECT_FLOAT_EQ(std::max(reached, top.minY()), top.minY());
    if (!pieces.empty()) {
        EXPECT_FLOAT_EQ(pieces.back().maxY(), top.minY());
    } else {
        // Without extension pieces the two ends must reach each other by themselves; together with
        // the bound above, this leaves them touching, up to rounding.
        EXPECT_GE(bottom.maxY(), top.minY());
    }
    if (!limits)
        return;
    // The sign's ink box in the part's own coordinates (y downward).
    FloatRect sign = top.unionRect(bottom);
    sign = {sign.origin.x, size.height - sign.maxY(), sign.size.width, sign.size.height};
    // Just the vertical spans are compared: a limit may be wider than the sign, but has to lie
    // wholly above or wholly below it.
    for (size_t slot : {2u, 3u}) {
        const FloatRect limit = rectOf(integral, slot);
        EXPECT_TRUE(limit.maxY() <= sign.minY() || limit.minY() >= sign.maxY())
            << "slot " << slot << " " << limit.toString().toStdString() << " against "
            << sign.toString().toStdString();
    }
}

} // namespace

// Takes one integral through its two states, two slots without limits and four with them, and
// shows that upgrade and downgrade change nothing when the part is already in the state they lead
// to.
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

    // The lower limit gets contents so that the last check can tell a fresh slot from a kept one:
    // downgrade discards the 0, and the next upgrade brings an empty limit.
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
        // Optional, because the scope acts while it exists: it is made in the first round and ends
        // with it, which leaves the installed faces to the second.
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
        // Two ends and at least two extension pieces: with fewer, the abutting check in
        // expectClosedSign would have had no joint to look at.
        EXPECT_GT(tall->glyphObjects().size(), 3u);

        // Drawn: every piece from one origin, so that the pieces join as they were placed.
        ui::RecordingCanvas canvas;
        ui::GraphicsContext context(canvas);
        ui::GraphicsContext::Scope current(context);
        // Neither coordinate is whole, so pieces that were rounded one by one could land apart
        // from each other.
        const FloatRect frame{{3.3f, 5.6f}, tall->size()};
        tall->drawWithFrameInView(frame);
        const QStringList shown = canvas.operations().filter(QStringLiteral("showGlyph Symbol"));
        ASSERT_EQ(size_t(shown.size()), tall->glyphObjects().size());
        std::optional<QPointF> origin;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QRegularExpressionMatch at =
                QRegularExpression(QStringLiteral("at \\{([-0-9.e]+), ([-0-9.e]+)\\}"))
                    .match(shown[i]);
            ASSERT_TRUE(at.hasMatch()) << shown[i].toStdString();
            const FloatPoint location = tall->glyphObjects()[size_t(i)]->location();
            // Takes each glyph's own location off again to find the origin it was drawn from.
            // Locations run upward and the canvas downward, so y is added: a glyph at height 10
            // drawn at y 90 gives 100, the part's bottom edge.
            const QPointF from(at.captured(1).toDouble() - location.x,
                               at.captured(2).toDouble() + location.y);
            if (!origin)
                origin = from;
            EXPECT_NEAR(from.x(), origin->x(), 1e-3) << i;
            EXPECT_NEAR(from.y(), origin->y(), 1e-3) << i;
        }
        // The sign fills the part's height, so only its left edge is rounded.
        EXPECT_NEAR(origin->x(), 3.0, 1e-4);
        EXPECT_NEAR(origin->y(), frame.maxY(), 1e-3);
    }
}

// Drawn in the installed faces at 100% and 300%: no ink outside the part's box, and the
// sign's stem without a gap (each piece was once rounded on its own).
TEST_F(IntegralPartTest, TheSignIsDrawnWholeInsideItsBox)
{
    // Every slot filled: an empty slot's dashed frame is no part of the sign.
    auto integral = [](core::Ref<Part> integrand, std::vector<core::Ref<Part>> upper = {}) {
        auto made = core::make<IntegralPart>(
            slotsOf({partsOf({std::move(integrand)}), partsOf({letter("x")})}), nullptr);
        // An empty list means no limits. Otherwise the lower limit is filled too, since upgrade
        // adds both slots and an empty one would draw its frame.
        if (!upper.empty()) {
            made->upgrade();
            core::cast<ParentPart>(made->partAtIndex(2))->setParts(partsOf({number("0")}));
            core::cast<ParentPart>(made->partAtIndex(3))
                ->setParts(core::Array::with(std::vector<core::Id>(upper.begin(), upper.end())));
        }
        return made;
    };
    core::Ref<Part> tower = letter("x");
    for (int i = 0; i < 3; ++i)
        tower =
            core::make<FractionPart>(slotsOf({partsOf({tower}), partsOf({letter("y")})}), nullptr);
    const auto plus = [] { return text(PKOPERATOR, "+"); };
    const struct
    {
        const char *name;
        core::Ref<IntegralPart> integral;
    } cases[] = {
        {"plain", integral(letter("x"))},
        {"limits", integral(letter("x"), {letter(u"\u03C0"_qs)})},
        {"tall", integral(tower)},
        // An upper limit wider than the room left of its centre.
        {"wide-limit", integral(letter("x"), {letter("a"), plus(), letter("b"), plus(), letter("c"),
                                              plus(), letter("d")})},
    };
    for (const auto &c : cases) {
        for (const double scale : {1.0, 3.0}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.name).arg(scale).toStdString());
            const std::vector<core::Ref<Part>> parts{c.integral};
            const QImage image = drawSideBySide(parts, 4, scale);
            saveSnapshot(image, QStringLiteral("IntegralSign-%1-%2").arg(c.name).arg(scale * 100));
            // The same parts and the same 4 as in the drawing, so this is where the part was
            // drawn, in unscaled units. The edges are rounded outward, so a pixel the box covers
            // in part counts as inside: 10.4 at 300% is 31.2, and column 31 is still allowed.
            const FloatRect frame = sheetFrames(parts, 4)[0];
            const int x0 = int(std::floor(frame.minX() * scale));
            const int x1 = int(std::ceil(frame.maxX() * scale));
            const int y0 = int(std::floor(frame.minY() * scale));
            const int y1 = int(std::ceil(frame.maxY() * scale));
            auto gray = [&](int x, int y) { return qGray(image.pixel(x, y)); };
            int outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (gray(x, y) < 160 && (x < x0 || x >= x1 || y < y0 || y >= y1))
                        ++outside;
            EXPECT_EQ(outside, 0);
            // The sign: some ink in every row from its first ink to its last.
            const FloatRect sign = c.integral->glyphObjects()[0]->placementRect().unionRect(
                c.integral->glyphObjects()[1]->placementRect());
            // The columns are limited to the width of the upper and lower pieces, because ink of
            // the integrand in the same row would hide a gap.
            const int s0 = int(std::floor((frame.minX() + sign.minX()) * scale));
            const int s1 = int(std::ceil((frame.minX() + sign.maxX()) * scale));
            auto darkest = [&](int y) {
                int least = 255;
                for (int x = s0; x < s1; ++x)
                    least = std::min(least, gray(x, y));
                return least;
            };
            // Between the sign's top and bottom, less a pixel at each end.
            const float height = c.integral->size().height;
            // A sign from pixel 12.0 to 48.0 covers rows 12 to 47, and the rows looked at are 13
            // to 46. An end row may be covered only in part and could pass for a gap.
            const int first = int(std::ceil((frame.minY() + height - sign.maxY()) * scale)) + 1;
            const int last = int(std::floor((frame.minY() + height - sign.minY()) * scale)) - 2;
            int gaps = 0;
            // A row is a gap when even its darkest pixel is lighter than 200. Gray from 160 to 200
            // thus counts neither as a gap here nor as ink outside the box above.
            for (int y = first; y <= last; ++y)
                gaps += darkest(y) > 200;
            EXPECT_EQ(gaps, 0);
        }
    }
}

// The size equals that of the first test and no extension piece is added, so the layout settles
// without that face. That size() returns at all is part of the check.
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
    // The integrand comes last in the MathML although it is slot 0; the bound variable and the
    // limits go before it as qualifiers.
    EXPECT_EQ(integral->mathml(), "<apply><int/><bvar><ci>x</ci></bvar><lowlimit><cn>0</cn>"
                                  "</lowlimit><uplimit><cn>1</cn></uplimit><ci>x</ci></apply>");
    integral->downgrade();
    EXPECT_EQ(integral->latexRepresentation(), "\\int x\\,\\,dx");
    EXPECT_EQ(integral->mathml(), "<apply><int/><bvar><ci>x</ci></bvar><ci>x</ci></apply>");

    // Each qualifier keeps its own slot: a limit read alone stays that limit.
    auto upper = core::make<IntegralPart>(
        nullptr, core::Dictionary::with({{"uplimit", partsOf({number("1")})}}));
    // One limit is enough to give the part all four slots, so the limit that was not given exists
    // and is empty.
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
    // The empty argument is 8 by 12 and sits at (8.4, 2.4), which gives 8.4 + 8 = 16.4 and 2.4 +
    // 12 = 14.4.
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
    // The result is dropped: the call stands here so that the rectangles are read after the size
    // was worked out with the new degree.
    root->size();
    EXPECT_EQ(rectOf(*root, 1).origin.y, 0);
    // The degree's bottom meets the middle of the argument: the degree ends at 10, and an argument
    // 12 high that starts at 4 has its middle at 4 + 6 = 10. Left at 2.4, its middle would be at
    // 8.4, too high for the degree.
    EXPECT_FLOAT_EQ(rectOf(*root, 0).origin.y, 10 - 6);
    root->upgrade();
    EXPECT_EQ(root->numberOfParts(), 2);

    // Over a tall argument the degree moves down, its bottom at half the argument plus t.
    auto tall = core::make<RootPart>(slotsOf({partsOf({core::make<FractionPart>()})}),
                                     core::Dictionary::with({{"degree", partsOf({number("3")})}}));
    tall->size();
    const float argumentHeight = tall->argument().size().height;
    // The same rule from the other side: the argument stays at 2.4, so its middle is 2.4 plus half
    // its height, and it is the degree that moves.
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
