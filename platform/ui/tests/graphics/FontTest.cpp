/*
 * Checks font lookup, metrics, glyph repair and glyph drawing, mostly on the faces installed on
 * the machine. Expected metrics come from the font files themselves, read through FaceTables, so a
 * lookup that lands on another face shows up as wrong numbers. The drawing tests paint black
 * glyphs on white through an ImageContext and compare the ink found in the pixels with the boxes
 * the font reports. The last two tests put a TestFontScope in force, which swaps in faces of fixed
 * metrics while it lives, so they can compare with whole numbers.
 */
#include "Pixels.h"

#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GlyphGenerator.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/ImageContext.h>
#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>

#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <cmath>

using namespace ui;
using core::Rect;
using core::Ref;

namespace {

// The font-name table as a machine set up by the README has it.
struct TableFace
{
    // The name asked of Font, which need not be the name of the face that draws it.
    const char *name;
    // The family the found face must report. It shows the substitution: "Helvetica" is drawn by
    // "Nimbus Sans".
    const char *family;
    // Read directly by FaceTables, past the font lookup, so the expected numbers do not depend on
    // the code under test.
    const char *file;
    // Used just in the failure messages, to tell which package to install.
    const char *package;
};

// Two names may lead to one file: "Symbol" and "DejaVuMathTeXGyre" both expect
// DejaVuMathTeXGyre.ttf.
const TableFace tableFaces[] = {
    {"Helvetica", "Nimbus Sans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
     "fonts-urw-base35"},
    {"Helvetica-Bold", "Nimbus Sans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
     "fonts-urw-base35"},
    {"Times-Roman", "Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
     "fonts-urw-base35"},
    {"Times-Bold", "Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Bold.otf",
     "fonts-urw-base35"},
    {"Times-Italic", "Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf",
     "fonts-urw-base35"},
    {"Times-BoldItalic", "Nimbus Roman",
     "/usr/share/fonts/opentype/urw-base35/NimbusRoman-BoldItalic.otf", "fonts-urw-base35"},
    {"Courier", "Nimbus Mono PS", "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf",
     "fonts-urw-base35"},
    {"Georgia-Italic", "DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
     "fonts-dejavu-extra"},
    {"Georgia-BoldItalic", "DejaVu Serif",
     "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf", "fonts-dejavu-extra"},
    {"Symbol", "DejaVu Math TeX Gyre", "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
     "fonts-dejavu-extra"},
    {"DejaVuSans", "DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "fonts-dejavu-core"},
    {"DejaVuSerif", "DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
     "fonts-dejavu-core"},
    {"DejaVuMathTeXGyre", "DejaVu Math TeX Gyre",
     "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf", "fonts-dejavu-extra"},
};

} // namespace

TEST(Font, EveryNameOfTheTableResolvesToItsFaceWithTheTableMetrics)
{
    // The ASSERTs in the loop end the whole test, so a missing package is reported for the first
    // name that needs it and later rows are not tried.
    for (const TableFace &t : tableFaces) {
        SCOPED_TRACE(t.name);
        // Must come before FaceTables is built, because that reads at fixed offsets and needs the
        // tables of a file that is there.
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(t.file)))
            << t.file << " is missing: install the Debian package " << t.package;
        Ref<Font> font = Font::fontWithNameSize(QString::fromLatin1(t.name), 12);
        ASSERT_TRUE(font) << t.name << " found no face: install " << t.package;
        EXPECT_EQ(font->familyName(), QString::fromLatin1(t.family));
        // Ascender, descender and cap height are the face's own table values, scaled.
        const FaceTables tables{QString::fromLatin1(t.file)};
        // Turns the face's design units into points at size 12. With 1000 units to the em the
        // scale is 0.012, and an ascender of 750 units becomes 9 points.
        const double scale = 12.0 / tables.unitsPerEm();
        EXPECT_DOUBLE_EQ(font->ascender(), tables.ascender() * scale);
        EXPECT_DOUBLE_EQ(font->descender(), tables.descender() * scale);
        // The table's descender is negative, so subtracting it adds the depth below the baseline:
        // 750 - (-250) + 0 gives 1000 units, or 12 points for an em of 1000.
        EXPECT_DOUBLE_EQ(font->defaultLineHeightForFont(),
                         (tables.ascender() - tables.descender() + tables.lineGap()) * scale);
        // The OS/2 table has a cap height from version 2 on. In an older table the offset that
        // capHeight() reads lies beyond the defined fields.
        if (tables.os2Version() >= 2)
            EXPECT_DOUBLE_EQ(font->capHeight(), tables.capHeight() * scale);
        else // no cap height in the table: the ink top of "H"
            EXPECT_DOUBLE_EQ(font->capHeight(),
                             font->boundingRectForGlyph(font->glyphForCharacter(U'H')).maxY());
    }
}

// A font reports the name it was asked for, not that of the face drawing it, while weight and
// slant must fit that name. "Helvetica-Oblique" has no row in tableFaces and still has to come
// back italic.
TEST(Font, NamesOfTheSystemKeepTheirNameAndSizeWithTheirWeightAndSlant)
{
    struct Case
    {
        Ref<Font> font;
        const char *name;
        double size;
        int weight;
        bool italic;
    };
    // The last four rows ask by role instead of by name, and so pin down which named font stands
    // behind the system, bold system and user fonts.
    const Case cases[] = {
        {Font::fontWithNameSize("Times-Bold", 13), "Times-Bold", 13, 700, false},
        {Font::fontWithNameSize("Times-Italic", 13), "Times-Italic", 13, 400, true},
        {Font::fontWithNameSize("Times-BoldItalic", 13), "Times-BoldItalic", 13, 700, true},
        {Font::fontWithNameSize("Courier", 12), "Courier", 12, 400, false},
        {Font::fontWithNameSize("Helvetica", 12), "Helvetica", 12, 400, false},
        {Font::fontWithNameSize("Helvetica-Bold", 15), "Helvetica-Bold", 15, 700, false},
        {Font::fontWithNameSize("Helvetica-Oblique", 12), "Helvetica-Oblique", 12, 400, true},
        {Font::fontWithNameSize("Georgia-Italic", 12), "Georgia-Italic", 12, 400, true},
        {Font::fontWithNameSize("Georgia-BoldItalic", 12), "Georgia-BoldItalic", 12, 700, true},
        {Font::systemFontOfSize(10), "Helvetica", 10, 400, false},
        {Font::systemFontOfSize(12), "Helvetica", 12, 400, false},
        {Font::boldSystemFontOfSize(12), "Helvetica-Bold", 12, 700, false},
        {Font::userFontOfSize(12), "Helvetica", 12, 400, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below follow the reference, so a font that was not found has to end the test
        // here.
        ASSERT_TRUE(c.font);
        EXPECT_EQ(c.font->fontName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.font->pointSize(), c.size);
        EXPECT_EQ(c.font->weight(), c.weight);
        EXPECT_EQ(c.font->isItalic(), c.italic);
    }
}

// Name and size together make a font's identity. The sizes tried for the default include a NaN
// because it compares false with everything: a check written as size <= 0 would let it through.
TEST(Font, FontsAreSharedValuesAndUnknownNamesAnswerNil)
{
    Ref<Font> a = Font::fontWithNameSize("Times-Bold", 13);
    EXPECT_EQ(a, Font::fontWithNameSize("Times-Bold", 13));
    EXPECT_TRUE(a->isEqual(Font::fontWithNameSize("Times-Bold", 13).get()));
    // Same name, other size: 13 and 14 points must not count as equal.
    EXPECT_FALSE(a->isEqual(Font::fontWithNameSize("Times-Bold", 14).get()));
    EXPECT_EQ(a->description(), "Times-Bold 13pt");
    // A size of 0 or less is the user font size.
    for (double size : {0.0, -2.0, std::nan("")})
        EXPECT_EQ(Font::fontWithNameSize("Helvetica", size)->pointSize(), 12.0);
    // The names below fail in different ways: an unknown family with and without a style, a known
    // name with a style it does not have, an empty name, and a style without a family.
    // "Symbol-Bold" must not fall back to the plain "Symbol".
    LogCapture log;
    for (const char *name : {"NoSuchFamily", "NoSuchFamily-Bold", "Symbol-Bold", "", "-Bold"})
        EXPECT_FALSE(Font::fontWithNameSize(name, 12)) << name;
    // Outside the table, installed faces are found by PostScript name or family.
    EXPECT_EQ(Font::fontWithNameSize("DejaVuSansMono", 12)->familyName(), "DejaVu Sans Mono");
    // The part after the hyphen picks the style within a family whose own name contains spaces.
    EXPECT_EQ(Font::fontWithNameSize("DejaVu Sans Mono-Bold", 12)->faceName(),
              "DejaVu Sans Mono Bold");
}

TEST(Font, FontsAreMadeAndMeasuredWithoutAWindow)
{
    Ref<Font> font = Font::fontWithNameSize("Times-Roman", 11);
    EXPECT_GT(font->advancementForGlyph(font->glyphForCharacter(U'W')).width, 0);
    // Qt's window list covers the whole process, so this also needs earlier tests in the same run
    // to have left no window behind.
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty());
}

TEST(Font, InkBoxesAreUnroundedOutlineBoxes)
{
    Ref<Font> georgia = Font::fontWithNameSize("Georgia-Italic", 12);
    const Glyph g = georgia->glyphForCharacter(U'g');
    // Glyph 0 means the face lacks the character. Its box would say nothing about "g", so the test
    // stops.
    ASSERT_NE(g, 0u);
    const Rect ink = georgia->boundingRectForGlyph(g);
    EXPECT_LT(ink.minY(), 0) << "a descender reaches below the baseline";
    // A value that equals its own rounding is a whole number, which is what hinted or
    // pixel-aligned boxes would give. These three checks therefore fail if the outline is snapped
    // to the pixel grid.
    EXPECT_NE(ink.minY(), std::round(ink.minY()));
    EXPECT_NE(ink.height(), std::round(ink.height()));
    EXPECT_NE(ink.minX(), std::round(ink.minX()));
    // Italic ink may lean past the advance, but by less than one point: ink ending at 6.5 needs an
    // advance above 5.5.
    EXPECT_GT(georgia->advancementForGlyph(g).width, ink.maxX() - 1);
    // Sizes scale the outline exactly.
    Ref<Font> large = Font::fontWithNameSize("Georgia-Italic", 48);
    // The glyph id found at 12 points is used again at 48, as both sizes come from the same face.
    // The factor is 48 / 12 = 4, and the tolerance covers floating-point error alone.
    const Rect big = large->boundingRectForGlyph(g);
    EXPECT_NEAR(big.height(), ink.height() * 4, 1e-9);
    EXPECT_NEAR(big.minY(), ink.minY() * 4, 1e-9);
    // Blanks and glyphs the face does not have measure empty.
    for (Glyph blankOrUnknown : {georgia->glyphForCharacter(U' '), Glyph(60000), NullGlyph})
        EXPECT_TRUE(georgia->boundingRectForGlyph(blankOrUnknown).isEmpty());
    EXPECT_EQ(georgia->advancementForGlyph(NullGlyph).width, 0);
    // A Chinese character this face lacks. The font answers 0 and looks no further; finding
    // another face is left to GlyphGenerator.
    EXPECT_EQ(georgia->glyphForCharacter(U'\u4E2D'), 0u);
}

// "A" next to "V" is a classic kerning pair, so a layout that kerned would come out narrower than
// the plain sum.
TEST(Font, WidthOfStringIsTheSumOfTheFontsOwnAdvances)
{
    Ref<Font> font = Font::fontWithNameSize("Helvetica", 12);
    double sum = 0;
    for (char32_t c : {U'A', U'V', U'A'})
        sum += font->advancementForGlyph(font->glyphForCharacter(c)).width;
    EXPECT_DOUBLE_EQ(font->widthOfString(u"AVA"), sum) << "no kerning";
}

// Checks the glyphs from which a tall shape is stacked out of an upper, a repeatable middle and a
// lower piece. They have to reach the line's edges and line up with one another.
TEST(Font, SymbolPiecesHangFromTheAscenderAndStandOnTheDescender)
{
    Ref<Font> symbol = Font::fontWithNameSize("Symbol", 12);
    ASSERT_TRUE(symbol);
    struct Side
    {
        Glyph upper, extension, lower;
    };
    // The last row uses 171 in all three places. It has no separate ends, so the loop leaves it
    // out of the ascender and descender checks but still wants ink and overlap.
    const Side sides[] = {{71, 147, 72},   {163, 178, 164}, {165, 180, 166},
                          {149, 179, 150}, {151, 181, 152}, {171, 171, 171}};
    for (const Side &s : sides) {
        SCOPED_TRACE(s.upper);
        const Rect upper = symbol->boundingRectForGlyph(s.upper);
        const Rect extension = symbol->boundingRectForGlyph(s.extension);
        const Rect lower = symbol->boundingRectForGlyph(s.lower);
        // The edges of an empty box would make the comparisons below meaningless, so each piece
        // must have ink first.
        ASSERT_FALSE(upper.isEmpty());
        ASSERT_FALSE(extension.isEmpty());
        ASSERT_FALSE(lower.isEmpty());
        if (s.upper != 171) {
            // The upper piece ends at the ascender and the lower one at the descender, so a stack
            // fills its first and last lines to the edge.
            EXPECT_NEAR(upper.maxY(), symbol->ascender(), 1e-9);
            EXPECT_NEAR(lower.minY(), symbol->descender(), 1e-9);
        }
        // Stacked, the pieces of one side overlap horizontally.
        const double left = std::max({upper.minX(), extension.minX(), lower.minX()});
        // The three boxes share a strip when the rightmost left edge lies left of the leftmost
        // right edge. Boxes 1 to 3, 2 to 4 and 1.5 to 3.5 share 2 to 3.
        const double right = std::min({upper.maxX(), extension.maxX(), lower.maxX()});
        EXPECT_LT(left, right);
        EXPECT_GT(symbol->advancementForGlyph(s.upper).width, 0);
    }
    // Identifiers without a piece measure empty and draw nothing.
    for (Glyph none : {Glyph(168), Glyph(170), Glyph(172), Glyph(174), Glyph(0), Glyph(500)}) {
        EXPECT_TRUE(symbol->boundingRectForGlyph(none).isEmpty()) << none;
        EXPECT_EQ(symbol->advancementForGlyph(none).width, 0) << none;
    }
    // White ground and black colour make a stray mark count as ink, and inkOf gives a null
    // rectangle when no pixel is dark enough.
    ImageContext context({40, 40}, true, 1.0, Qt::white);
    Color::blackColor()->set();
    context.canvas().showGlyph(symbol, 168, {10, 30});
    EXPECT_TRUE(inkOf(context.takeImage()).isNull());
}

TEST(Font, PiecesDrawWhereTheyMeasure)
{
    // At this size the piece covers many pixels, so the tolerance of one pixel below is small
    // beside it.
    Ref<Font> symbol = Font::fontWithNameSize("Symbol", 48);
    ImageContext context({60, 120}, true, 1.0, Qt::white);
    Color::blackColor()->set();
    // Leaves 70 rows above the baseline and 50 below, so the piece is not cut off by the image
    // edge.
    const core::Point origin{10, 70};
    context.canvas().showGlyph(symbol, 163, origin);
    // inkOf passes over faint pixels at antialiased edges, so the drawn box may be slightly
    // smaller than the outline.
    const QRect drawn = inkOf(context.takeImage());
    const Rect ink = symbol->boundingRectForGlyph(163);
    // Flipped: the ink's top lies ink.maxY() above the origin.
    EXPECT_NEAR(drawn.top(), origin.y - ink.maxY(), 1.0);
    // QRect's bottom() is the last covered row, not the edge below it. Ink on rows 13 to 22 has
    // bottom() 22 and its edge at 23.
    EXPECT_NEAR(drawn.bottom() + 1, origin.y - ink.minY(), 1.0);
    EXPECT_NEAR(drawn.left(), origin.x + ink.minX(), 1.0);
}

TEST(Font, RepairTakesTheFirstRepairFaceThatHasTheCharacter)
{
    // DejaVu Serif Italic draws Georgia-Italic and has the Greek letters itself.
    Ref<Font> georgia = Font::fontWithNameSize("Georgia-Italic", 12);
    std::vector<GeneratedGlyph> glyphs = GlyphGenerator::glyphsForString(u"x\u03B1", georgia);
    ASSERT_EQ(glyphs.size(), 2u);
    // Both characters must stay with the requested font, because repair starts only where that
    // font has no glyph.
    for (const GeneratedGlyph &g : glyphs) {
        EXPECT_EQ(g.font, georgia);
        EXPECT_EQ(g.font->faceName(), "DejaVu Serif Italic");
        EXPECT_NE(g.glyph, 0u);
    }
    // A character outside the face comes from the repair list; a surrogate pair gives a
    // glyph and a null glyph.
    Ref<Font> helvetica = Font::fontWithNameSize("Helvetica", 12);
    // The string has three UTF-16 units, "a" and the two halves of the pair, and the result has
    // one entry for each. A glyph's index is therefore also its character's index in the string.
    glyphs = GlyphGenerator::glyphsForString(u"a\U0001F600", helvetica);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].font, helvetica);
    EXPECT_EQ(glyphs[1].font->fontName(), "DejaVuSans");
    // The repair font takes over the size of the font it stands in for.
    EXPECT_EQ(glyphs[1].font->pointSize(), 12);
    EXPECT_NE(glyphs[1].glyph, 0u);
    EXPECT_EQ(glyphs[2].glyph, NullGlyph);
    // The entry for the second half is there for the count and must add no ink when the glyphs are
    // measured.
    EXPECT_TRUE(glyphs[2].font->boundingRectForGlyph(glyphs[2].glyph).isEmpty());
    // A character no face has keeps glyph 0 of its own font.
    glyphs = GlyphGenerator::glyphsForString(u"\U000F0001", helvetica);
    // When the repair list has nothing either, the original font stays, not the last one tried.
    EXPECT_EQ(glyphs[0].font, helvetica);
    EXPECT_EQ(glyphs[0].glyph, 0u);
}

TEST(Font, FixFontAttributeSetsTheRepairFontOnTheCharactersTheFontLacks)
{
    Ref<Font> helvetica = Font::fontWithNameSize("Helvetica", 14);
    auto text = core::MutableAttributedString::with(
        QString::fromUtf8("ab\U0001F600c\n"),
        core::Dictionary::with({{FontAttributeName, helvetica}}));
    // The units are "a" 0, "b" 1, the pair 2 and 3, "c" 4 and the newline 5, so the length is 6.
    fixFontAttributeInRange(*text, core::Range(0, text->length()));
    auto fontAt = [&](qsizetype i) {
        return core::cast<Font>(text->attributeAtIndex(FontAttributeName, i));
    };
    EXPECT_EQ(fontAt(1), helvetica);
    // Both halves must get the same font, or a font run would end in the middle of one character.
    EXPECT_EQ(fontAt(2), Font::fontWithNameSize("DejaVuSans", 14));
    EXPECT_EQ(fontAt(3), Font::fontWithNameSize("DejaVuSans", 14));
    EXPECT_EQ(fontAt(4), helvetica);
    EXPECT_EQ(fontAt(5), helvetica) << "control characters keep their font";
    // The text has 6 units, so this range runs past its end and must raise instead of being cut
    // short.
    EXPECT_EQ(raised([&] { fixFontAttributeInRange(*text, core::Range(3, 10)); }),
              "NSRangeException: fixFontAttributeInRange: range {3, 10} beyond the text");
}

TEST(Font, TestFacesHaveTheFixedMetrics)
{
    // Has to outlive the lookups below, since the fixed faces are in force only while it exists.
    TestFontScope testFaces;
    Ref<Font> font = Font::fontWithNameSize("Helvetica", 12);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->fontName(), "Helvetica");
    // The base figures at 12 points. The line height is 9 + 3 with no gap.
    EXPECT_EQ(font->ascender(), 9);
    EXPECT_EQ(font->descender(), -3);
    EXPECT_EQ(font->capHeight(), 7);
    EXPECT_EQ(font->defaultLineHeightForFont(), 12);
    EXPECT_EQ(font->glyphForCharacter(U'g'), Glyph('g'));
    // Boxes are x, y, width, height with y upward from the baseline: "g" runs from -3 to 7, the
    // cap height, while "H" stands on 0.
    EXPECT_EQ(font->boundingRectForGlyph('g'), Rect(0, -3, 5, 10));
    EXPECT_EQ(font->boundingRectForGlyph('H'), Rect(0, 0, 5, 7));
    EXPECT_TRUE(font->boundingRectForGlyph(' ').isEmpty());
    EXPECT_EQ(font->advancementForGlyph('g').width, 5);
    // u = size / 12.
    Ref<Font> large = Font::fontWithNameSize("Georgia-Italic", 24);
    // At 24 points u is 2, so the 5 by 10 box from -3 becomes 10 by 20 from -6.
    EXPECT_EQ(large->boundingRectForGlyph('y'), Rect(0, -6, 10, 20));
    EXPECT_EQ(large->advancementForGlyph('y').width, 10);
    // Greek comes from the second face.
    std::vector<GeneratedGlyph> glyphs = GlyphGenerator::glyphsForString(u"x\u03B1", large);
    EXPECT_EQ(glyphs[0].font, large);
    EXPECT_NE(glyphs[1].font, large);
    // The width tells the faces apart: at u = 2 the second face advances 14, the first 10.
    EXPECT_EQ(glyphs[1].font->advancementForGlyph(glyphs[1].glyph).width, 14);
    // The pieces.
    Ref<Font> symbol = Font::fontWithNameSize("Symbol", 12);
    // From the descender at -3 up to the ascender at 9, the full line height. The extension below
    // covers 6 of these 12.
    EXPECT_EQ(symbol->boundingRectForGlyph(71), Rect(0, -3, 2, 12));
    EXPECT_EQ(symbol->boundingRectForGlyph(147), Rect(0, 0, 2, 6));
    EXPECT_EQ(symbol->advancementForGlyph(72).width, 4);
    EXPECT_TRUE(symbol->boundingRectForGlyph(168).isEmpty());
    // Only the table's names exist, and a left-out family is missing.
    EXPECT_FALSE(Font::fontWithNameSize("DejaVuSansMono", 12));
    {
        // Scopes nest: the inner one hides a family until its block ends, then the outer one
        // applies again.
        TestFontScope withoutGeorgia({QStringLiteral("Georgia")});
        EXPECT_FALSE(Font::fontWithNameSize("Georgia-Italic", 12));
        EXPECT_TRUE(Font::fontWithNameSize("Helvetica", 12));
    }
    // The same name and size failed a moment ago, so a failed lookup must not be remembered beyond
    // its scope.
    EXPECT_TRUE(Font::fontWithNameSize("Georgia-Italic", 12));
}

TEST(Font, TestGlyphsDrawAsTheirInkBoxes)
{
    TestFontScope testFaces;
    Ref<Font> font = Font::fontWithNameSize("Times-Roman", 12);
    ImageContext context({40, 30}, true, 1.0, Qt::white);
    Color::blackColor()->set();
    context.canvas().showGlyph(font, 'g', {10, 20});
    // The box of "g" is 5 wide and reaches from 7 above to 3 below the baseline. At y = 20 the top
    // is 20 - 7 = 13 and the height 10. The edges fall on whole pixels, so no tolerance is needed.
    EXPECT_EQ(inkOf(context.takeImage()), QRect(10, 13, 5, 10));
}
