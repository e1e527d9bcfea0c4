/*
 * Draws glyphs and paths into a recording canvas and compares the logged calls with expected text;
 * the frame holder is checked without drawing. A glyph's location or a path's offset is combined
 * with the frame passed at drawing time. The test faces have fixed sizes, so the coordinates can
 * be worked out by hand.
 */
#include <formula/parts/GlyphObject.h>
#include <formula/parts/PathObject.h>
#include <formula/parts/RectObject.h>

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

// Member order matters: the context refers to the canvas and the scope to the context, so each is
// destroyed before what it uses.
class DrawingTest : public ::testing::Test
{
protected:
    ui::TestFontScope testFaces;
    ui::RecordingCanvas canvas;
    ui::GraphicsContext context{canvas};
    ui::GraphicsContext::Scope current{context};
};

} // namespace

// The location is measured up from the frame's bottom edge; the glyph lands on whole units.
TEST_F(DrawingTest, AGlyphIsShownAtItsLocationUpFromTheFramesBottom)
{
    const auto font = ui::Font::fontWithNameSize(QStringLiteral("Helvetica"), 12);
    GlyphObject glyph(font, 'x');
    // With this frame x is 10 + 2 = 12 and y is 20 + 40 - 3 = 57. The later location gives 12.25
    // and 56.5, which go up to 13 and 57.
    glyph.setLocation({2, 3});
    glyph.drawWithFrameInView({10, 20, 30, 40});
    glyph.setLocation({2.25f, 3.5f});
    glyph.drawWithFrameInView({10, 20, 30, 40});
    EXPECT_EQ(canvas.dump(), "showGlyph Helvetica 12pt glyph 120 at {12, 57}\n"
                             "showGlyph Helvetica 12pt glyph 120 at {13, 57}\n");

    // The test face's "x" is 5 wide and 7 high from its origin.
    EXPECT_EQ(glyph.boundingRect(), (FloatRect{0, 0, 5, 7}));
    // Keeps the exact location; the rounding seen in the drawing does not reach this rectangle.
    EXPECT_EQ(glyph.placementRect(), (FloatRect{2.25f, 3.5f, 5, 7}));
    EXPECT_TRUE(glyph.description().endsWith(" {2.25, 3.5}"));
}

TEST_F(DrawingTest, AGlyphWithoutAFontDrawsNothing)
{
    GlyphObject glyph(nullptr, 'x');
    glyph.drawWithFrameInView({10, 20, 30, 40});
    EXPECT_EQ(canvas.count(), 0u);
    EXPECT_TRUE(glyph.boundingRect().isEmpty());
}

TEST_F(DrawingTest, APathIsDrawnMovedByTheFrameAndItsOffsetAndMovedBack)
{
    auto path = ui::BezierPath::bezierPath();
    path->moveToPoint({0, 5});
    path->lineToPoint({10, 5});
    PathObject rule(path);
    // The start {0, 5} is drawn at {0 + 10 + 1, 5 + 20 + 2} = {11, 27}. Setting action 1 then
    // fills the path instead of stroking it.
    rule.translateXByYBy(1, 2);
    rule.drawWithFrameInView({10, 20, 30, 40});
    rule.setAction(1);
    rule.drawWithFrameInView({0, 0, 30, 40});
    EXPECT_EQ(canvas.dump(), "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
                             "setStrokeColor NSCalibratedWhiteColorSpace 0 1\n"
                             "strokePath width 1 M 11 27 L 21 27\n"
                             "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
                             "setStrokeColor NSCalibratedWhiteColorSpace 0 1\n"
                             "fillPath width 1 M 1 7 L 11 7\n");
    EXPECT_EQ(path->description(), "width 1 M 0 5 L 10 5");
}

TEST(RectObject, HoldsOneFrame)
{
    RectObject frame({1, 2, 3, 4});
    frame.setXOrigin(5);
    frame.setYOrigin(6);
    EXPECT_EQ(frame.rect(), (FloatRect{5, 6, 3, 4}));
    EXPECT_TRUE(frame.enclosesPoint({5, 6}));
    // The right edge, 5 + 3 = 8, is outside, while the corner at the origin is inside.
    EXPECT_FALSE(frame.enclosesPoint({8, 6}));
    EXPECT_EQ(frame.description(), "{{5, 6}, {3, 4}}");
}
