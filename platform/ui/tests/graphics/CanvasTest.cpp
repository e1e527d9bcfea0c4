/*
 * Draws text, images and paths into small bitmaps and compares the pixels with positions worked
 * out from the font's metrics or the coordinates given. The drawing functions take no target: they
 * use the current context, which an ImageContext is while it lives and which
 * GraphicsContext::Scope sets for a recording. The blocks therefore end one context before the
 * next begins. In a flipped context y grows downward from the top, in an unflipped one upward from
 * the bottom. Where the rasterizer may choose between two rows, a pixel of tolerance is left.
 */
#include "Pixels.h"

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GlyphGenerator.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/ImageContext.h>
#include <platform/ui/graphics/PainterCanvas.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>

#include <QPainter>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using core::Point;
using core::Rect;
using core::Ref;

namespace {

// OnePointIsOnePixel measures the drawn Helvetica against the tables of this file, so the font has
// to be installed here.
const QString NimbusSans =
    QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");

Ref<core::Dictionary> fontAttributes(const Ref<Font> &font)
{
    return core::Dictionary::with({{FontAttributeName, font}});
}

// A 10 x 10 image, red in its top half and blue in its bottom half.
Ref<Image> twoBands()
{
    QImage pixels(10, 10, QImage::Format_ARGB32);
    pixels.fill(Qt::blue);
    // QImage counts rows from the top, while the image's own points count from the bottom: the red
    // rows 0 to 4 are y 5 to 10 in image points.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            pixels.setPixelColor(x, y, Qt::red);
    auto image = core::make<Image>();
    image->addRepresentation(BitmapImageRep::initWithQImage(pixels));
    return image;
}

} // namespace

TEST(Canvas, OnePointIsOnePixel)
{
    Ref<Font> helvetica = Font::fontWithNameSize("Helvetica", 12);
    // The true makes the context flipped, so the text hangs down from y 5.
    ImageContext context({60, 30}, true, 1.0, Qt::white);
    drawAtPointWithAttributes(QStringLiteral("H"), {10, 5}, fontAttributes(helvetica));
    const QRect ink = inkOf(context.takeImage());
    // The face's own cap height at 12 pixels, not 4/3 of it (Qt's points at 96 dpi).
    const FaceTables tables(NimbusSans);
    // Turns font units into pixels: a cap height of 700 in 1000 units per em would give 8.4, and
    // 11.2 at 4/3 of the size, well outside the tolerance of 1.
    const double capHeight = tables.capHeight() * 12.0 / tables.unitsPerEm();
    EXPECT_NEAR(ink.height(), capHeight, 1.0);
    // Sizes of strings are the sums of their glyphs' advances.
    const QString text = QStringLiteral("Hamburg 12 AVA");
    // Each glyph names its own font, and the advance is asked of that one. Kerning would narrow
    // "AVA", so the exact equality below also shows that the width leaves it out.
    double sum = 0;
    for (const GeneratedGlyph &g : GlyphGenerator::glyphsForString(text, helvetica))
        sum += g.font->advancementForGlyph(g.glyph).width;
    const core::Size size = sizeWithAttributes(text, fontAttributes(helvetica));
    EXPECT_DOUBLE_EQ(size.width, sum);
    EXPECT_DOUBLE_EQ(size.height, helvetica->defaultLineHeightForFont());
    // An empty string is still one line high, and a line break adds a second line.
    EXPECT_DOUBLE_EQ(sizeWithAttributes(QString(), fontAttributes(helvetica)).height,
                     helvetica->defaultLineHeightForFont());
    EXPECT_DOUBLE_EQ(sizeWithAttributes(QStringLiteral("a\nb"), fontAttributes(helvetica)).height,
                     2 * helvetica->defaultLineHeightForFont());
}

TEST(Canvas, CompositedImagesStandUprightOnTheirBottomLeftCorner)
{
    const Ref<Image> image = twoBands();
    {
        ImageContext flipped({40, 40}, true, 1.0, Qt::white);
        image->compositeToPointOperation({5, 20});
        const QImage pixels = flipped.takeImage();
        // The point is the image's lower left corner even here: standing on y 20 and 10 high, it
        // covers rows 10 to 19.
        EXPECT_EQ(pixelsWhere(pixels, [](QColor c) { return c != Qt::white; }),
                  QRect(5, 10, 10, 10));
        EXPECT_EQ(pixels.pixelColor(5, 10), QColor(Qt::red)) << "the top row on top";
        EXPECT_EQ(pixels.pixelColor(14, 19), QColor(Qt::blue));
    }
    {
        // Unflipped, 50 high: y 20 to 30 upward are the pixel rows 20 to 29.
        ImageContext unflipped({40, 50}, false, 1.0, Qt::white);
        image->compositeToPointOperation({5, 20});
        const QImage pixels = unflipped.takeImage();
        EXPECT_EQ(pixelsWhere(pixels, [](QColor c) { return c != Qt::white; }),
                  QRect(5, 20, 10, 10));
        EXPECT_EQ(pixels.pixelColor(5, 20), QColor(Qt::red)) << "the top row on top";
        EXPECT_EQ(pixels.pixelColor(14, 29), QColor(Qt::blue));
    }
    {
        // Part of the image, in its own points (y upward): its top half.
        ImageContext flipped({40, 40}, true, 1.0, Qt::white);
        // The target, unlike a point, is filled as given, rows 20 to 29. The source is half as
        // high, so it is stretched to twice its height, and no blue may show.
        image->drawInRectFromRectOperationFraction({20, 20, 10, 10}, {0, 5, 10, 5},
                                                   CompositingOperation::SourceOver, 1.0);
        const QImage pixels = flipped.takeImage();
        EXPECT_EQ(pixelsWhere(pixels, [](QColor c) { return c == Qt::blue; }), QRect());
        EXPECT_EQ(pixelsWhere(pixels, [](QColor c) { return c == Qt::red; }),
                  QRect(20, 20, 10, 10));
    }
    {
        ImageContext half({20, 20}, true, 1.0, Qt::white);
        // An empty source rectangle stands for the whole image. Half of red over white leaves
        // green and blue at 255 * 0.5, about 128.
        image->drawInRectFromRectOperationFraction({0, 0, 10, 10}, {},
                                                   CompositingOperation::SourceOver, 0.5);
        EXPECT_TRUE(near(half.takeImage().pixelColor(2, 2), QColor(255, 128, 128), 3));
    }
}

TEST(Canvas, AStringAtAPointHangsFromItInFlippedAndStandsOnItInUnflippedContexts)
{
    Ref<Font> helvetica = Font::fontWithNameSize("Helvetica", 12);
    {
        ImageContext flipped({60, 60}, true, 1.0, Qt::white);
        drawAtPointWithAttributes(QStringLiteral("H"), {10, 10}, fontAttributes(helvetica));
        const QRect ink = inkOf(flipped.takeImage());
        // The line's top is at y 10 and its baseline one ascender lower; the H reaches up from
        // there by the cap height. With an ascender of 9 and a cap height of 8 its top would be at
        // 11.
        EXPECT_NEAR(ink.top(), 10 + helvetica->ascender() - helvetica->capHeight(), 1.0);
        EXPECT_GE(ink.left(), 10);
    }
    {
        ImageContext unflipped({60, 60}, false, 1.0, Qt::white);
        drawAtPointWithAttributes(QStringLiteral("H"), {10, 10}, fontAttributes(helvetica));
        const QRect ink = inkOf(unflipped.takeImage());
        // The line's box stands on the point: its baseline lies the descent and the line
        // gap above it, and the H stands on the baseline, upright.
        const double baseline = 10 + helvetica->defaultLineHeightForFont() - helvetica->ascender();
        // The baseline is measured from the bottom and pixel rows from the top, hence 60 -
        // baseline. bottom() is the last inked row, so 1 is added to get its lower edge.
        EXPECT_NEAR(ink.bottom() + 1, 60 - baseline, 1.0);
        EXPECT_NEAR(ink.height(), helvetica->capHeight(), 1.0);
        EXPECT_GE(ink.left(), 10);
    }
    {
        // In a rectangle: wrapped to its width, cut at its bottom edge.
        TestFontScope testFaces;
        // Fetched again because the font above was made before the test faces were in force.
        Ref<Font> test = Font::fontWithNameSize("Helvetica", 12);
        ImageContext flipped({100, 100}, true, 1.0, Qt::white);
        drawInRectWithAttributes(QStringLiteral("HH HH HH"), {10, 10, 27, 20},
                                 fontAttributes(test));
        const QImage pixels = flipped.takeImage();
        // Two words on the first line, the third on the second, cut at y 30.
        EXPECT_EQ(inkOf(pixels), QRect(10, 12, 25, 18));
        // One pixel of the second word on the first line, then one of the third word in the last
        // row before the cut.
        EXPECT_EQ(pixels.pixelColor(31, 14), QColor(Qt::black));
        EXPECT_EQ(pixels.pixelColor(11, 29), QColor(Qt::black));
    }
}

TEST(Canvas, TheRecordingDumpsItsOperationsAndReplaysThemOntoAPainter)
{
    TestFontScope testFaces;
    RecordingCanvas recording;
    {
        GraphicsContext context(recording);
        // Makes the recording the target of the calls below until the block ends.
        GraphicsContext::Scope current(context);
        auto frame = BezierPath::bezierPathWithRect({10, 10, 30, 20});
        const double dash[2] = {4.0, 2.0};
        frame->setLineDashCountPhase(dash, 2, 0);
        // set() changes both the fill and the stroke colour, and setFill() further down just the
        // fill; the dump shows two lines for the one and a single line for the other.
        Color::blackColor()->set();
        frame->stroke();
        // Light grey is two thirds white: 0.666667 in the dump and 170 of 255 in the replayed
        // pixels.
        Color::lightGrayColor()->set();
        RectFill({50, 10, 20, 20});
        Color::redColor()->set();
        BezierPath::strokeLineFromPointToPoint({10, 45}, {70, 45});
        Color::blackColor()->setFill();
        // The 'H' is passed as a glyph number, not as text, and appears as 72 in the dump.
        recording.showGlyph(Font::fontWithNameSize("Helvetica", 12), 'H', {80, 40});
    }
    // The dash belongs to the path it was set on: the red line, stroked later, is recorded without
    // one.
    EXPECT_EQ(recording.dump(),
              "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
              "setStrokeColor NSCalibratedWhiteColorSpace 0 1\n"
              "strokePath width 1 dash [4 2] phase 0 M 10 10 L 40 10 L 40 30 L 10 30 L 10 10\n"
              "setFillColor NSCalibratedWhiteColorSpace 0.666667 1\n"
              "setStrokeColor NSCalibratedWhiteColorSpace 0.666667 1\n"
              "fillRect {{50, 10}, {20, 20}}\n"
              "setFillColor NSCalibratedRGBColorSpace 1 0 0 1\n"
              "setStrokeColor NSCalibratedRGBColorSpace 1 0 0 1\n"
              "strokePath width 1 M 10 45 L 70 45\n"
              "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
              "showGlyph Helvetica 12pt glyph 72 at {80, 40}\n");

    QImage image(100, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Blended edges would have mixed colours, and the checks below look for exact ones.
        painter.setRenderHint(QPainter::Antialiasing, false);
        PainterCanvas canvas(painter);
        recording.replay(canvas);
    }
    // The light grey rectangle and the test glyph's box, where the dump puts them.
    EXPECT_EQ(pixelsWhere(image, [](QColor c) { return c == QColor(170, 170, 170); }),
              QRect(50, 10, 20, 20));
    // right() is the last column inside: the glyph starts at x 80 and is 5 pixels wide, so it ends
    // at 84. Its box stands on y 40, which makes 39 its lowest row.
    EXPECT_EQ(pixelsWhere(image, [](QColor c) { return c == Qt::black; }).right(), 84);
    EXPECT_EQ(image.pixelColor(80, 33), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(84, 39), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(85, 39), QColor(Qt::white));
    // The red line along y = 45.
    const QRect red = pixelsWhere(image, [](QColor c) { return c == Qt::red; });
    EXPECT_EQ(red.width(), 60);
    EXPECT_EQ(red.height(), 1);
    // A line one pixel wide centred on y 45 covers half of row 44 and half of row 45, so either
    // may be painted.
    EXPECT_NEAR(red.top(), 45, 1);
    // Along the top edge of the frame: dashes of 4 pixels and gaps of 2 (where the corners
    // begin and end them is the rasterizer's).
    int row = -1;
    // The frame's edge at y 10 likewise falls on row 9 or 10. Column 11 lies in the first dash, so
    // it tells which.
    for (int y : {9, 10})
        if (image.pixelColor(11, y) == Qt::black)
            row = y;
    ASSERT_NE(row, -1);
    QString edge;
    // Starts before the edge at x 10 and runs past its end at 40, so the gaps around the inner
    // dashes are in the text too.
    for (int x = 8; x < 42; ++x)
        edge += image.pixelColor(x, row) == Qt::black ? QLatin1Char('#') : QLatin1Char('.');
    EXPECT_TRUE(edge.contains(QStringLiteral("..####..####..####..####.."))) << edge.toStdString();
}

TEST(Canvas, GraphicsStateIsSavedAndRestoredInPairs)
{
    {
        ImageContext context({20, 10}, true, 1.0, Qt::white);
        Color::redColor()->set();
        GraphicsContext::saveGraphicsState();
        Color::blueColor()->set();
        context.canvas().translate(10, 0);
        RectFill({0, 0, 5, 5});
        GraphicsContext::restoreGraphicsState();
        GraphicsContext::restoreGraphicsState(); // unbalanced: nothing
        // The colour and the origin are both back: this fills x 0 to 4 in red, while the blue
        // square was shifted to x 10 to 14.
        RectFill({0, 0, 5, 5});
        const QImage pixels = context.takeImage();
        EXPECT_EQ(pixels.pixelColor(12, 2), QColor(Qt::blue));
        EXPECT_EQ(pixels.pixelColor(2, 2), QColor(Qt::red));
    }
    // Without a current context, drawing does nothing.
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    // There is no surface to look at, so the calls pass by returning.
    Color::redColor()->set();
    RectFill({0, 0, 5, 5});
    BezierPath::strokeLineFromPointToPoint({0, 0}, {5, 5});
}
