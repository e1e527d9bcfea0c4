/*
 * Pins down how text parts answer keystrokes, take focus, measure themselves, choose fonts, draw,
 * and write themselves as MathML and LaTeX. Most tests run a table of cases: textPart() builds a
 * fresh part, prepare() or a setter brings it into the wanted state, and the answers are compared
 * afterwards. Size checks lean on a cycle: size() makes the size valid, and a change of contents,
 * level or font size makes it invalid again. Fixture tests use the test faces with fixed character
 * measures, while the font name and snapshot tests use the installed ones and post their pending
 * notices themselves.
 */
#include "PartTesting.h"
#include "Snapshot.h"

#include <formula/parts/ParentPart.h>
#include <formula/parts/TextPart.h>
#include <formula/parts/TextPartExtension.h>
#include <formula/tables/Operator.h>

#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/text/AttributedString.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <vector>

using namespace tessaline;

namespace {

// Goes through the setters, so a fresh part can already have a change notice waiting; tests that
// look at notices post it before they start.
core::Ref<TextPart> textPart(PARTKIND kind, const QString &contents = {})
{
    auto part = core::make<TextPart>();
    part->setKind(kind);
    part->setContents(contents);
    return part;
}

// CACTIVATED with the cursor, or the status.
void prepare(TextPart &part, SELSTATUS status, qsizetype cursor)
{
    // Placing the cursor activates the part by itself, so the status needs no separate call; with
    // another status the cursor argument is not used.
    if (status == CACTIVATED)
        part.setCursorToIndex(cursor);
    else
        part.setStatus(status);
}

class TextPartTest : public ::testing::Test
{
protected:
    void TearDown() override { postPendingNotices(); }
    ui::TestFontScope testFaces;
};

} // namespace

// Keystroke scripts: a part of a kind, with contents and a cursor (CACTIVATED) or selected
// (cursor -1 and a status), given strokes in turn; the answers (Y or N), then the contents,
// status and cursor after them. Strokes: < left, > right, v down, b backspace, d delete.
TEST_F(TextPartTest, KeystrokesByKindAndStatus)
{
    // The five script characters stand for keys, so a script cannot type them as text; anything
    // else is sent as itself.
    const auto code = [](QChar c) -> char16_t {
        switch (c.unicode()) {
        case u'<':
            return LeftArrowKey;
        case u'>':
            return RightArrowKey;
        case u'v':
            return DownArrowKey;
        case u'b':
            return BACKSPACE;
        case u'd':
            return DELETE;
        default:
            return c.unicode();
        }
    };
    const struct
    {
        PARTKIND kind;
        QString contents;
        SELSTATUS status;
        qsizetype cursor;
        QString strokes;
        // One letter per stroke. It does not tell whether the text changed: d on the single 7
        // empties the part and answers N, while b at index 0 answers Y and leaves 12 as it was.
        QString answers;
        QString after;
        SELSTATUS statusAfter;
        // -1 stands for no cursor; it is what setStatus() leaves behind, and what a stroke leaves
        // that moves the focus to an edge of the part.
        qsizetype cursorAfter;
    } cases[] = {
        // An identifier takes one letter, no second one and no digit.
        {PKIDENTIFIER, "", CACTIVATED, 0, "x", "Y", "x", RFOCUSED, -1},
        {PKIDENTIFIER, "x", CACTIVATED, 1, "y", "N", "x", CACTIVATED, 1},
        {PKIDENTIFIER, "", CACTIVATED, 0, "3", "N", "", CACTIVATED, 0},
        {PKOPERATOR, "+", CACTIVATED, 1, "-", "N", "+", CACTIVATED, 1},
        // A number takes digits and points.
        {PKNUMBER, "", CACTIVATED, 0, "3.1a", "YYYN", "3.1", CACTIVATED, 3},
        // Deleting.
        {PKNUMBER, "12", CACTIVATED, 0, "b", "Y", "12", CACTIVATED, 0},
        {PKNUMBER, "123", CACTIVATED, 2, "b", "Y", "13", CACTIVATED, 1},
        {PKNUMBER, "7", CACTIVATED, 0, "d", "N", "", CACTIVATED, 0},
        {PKNAME, "ab", CACTIVATED, 2, "d", "Y", "ab", CACTIVATED, 2},
        // The arrows: a function name keeps the cursor off its ends, a number is left.
        {PKFUNCTION, "sin", CACTIVATED, 1, "<", "N", "sin", CACTIVATED, 1},
        {PKFUNCTION, "sin", CACTIVATED, 1, ">>", "YN", "sin", CACTIVATED, 2},
        {PKNUMBER, "12", CACTIVATED, 0, "<", "Y", "12", LFOCUSED, -1},
        {PKNUMBER, "12", CACTIVATED, 1, ">>", "YY", "12", RFOCUSED, -1},
        {PKNUMBER, "12", CACTIVATED, 1, "<", "Y", "12", CACTIVATED, 0},
        // Selected whole: typing replaces, cursor down enters, anything else passes.
        {PKIDENTIFIER, "x", LFOCUSED, -1, "y", "Y", "y", RFOCUSED, -1},
        {PKNUMBER, "12", LFOCUSED, -1, "v", "Y", "12", CACTIVATED, 0},
        {PKNAME, "abc", RFOCUSED, -1, "v", "Y", "abc", CACTIVATED, 3},
        {PKNUMBER, "12", RFOCUSED, -1, ">b", "NN", "12", RFOCUSED, -1},
        {PKNUMBER, "12", DEACTIVATED, -1, "3", "N", "12", DEACTIVATED, -1},
    };
    for (const auto &c : cases) {
        const auto part = textPart(c.kind, c.contents);
        prepare(*part, c.status, c.cursor);
        QString answers;
        // The strokes go to one part in turn, each starting from the state the last one left: ">>"
        // on 12 with the cursor at 1 first moves it to 2 and then leaves the part focused on the
        // right.
        for (QChar key : c.strokes)
            answers += part->handleStroke(stroke(code(key))) ? u'Y' : u'N';
        const std::string name = (c.contents + u' ' + c.strokes).toStdString();
        EXPECT_EQ(answers, c.answers) << name;
        EXPECT_EQ(part->contents(), c.after) << name;
        EXPECT_EQ(part->status(), c.statusAfter) << name;
        EXPECT_EQ(part->cursorIndex(), c.cursorAfter) << name;
    }
}

TEST_F(TextPartTest, TypingChangesTheSizeAndMovingTheCursorOnlyRedraws)
{
    const auto number = textPart(PKNUMBER, "12");
    number->setCursorToIndex(1);
    // The waiting notice is posted and the size brought up to date first, so that what is seen
    // below comes from the strokes alone.
    postPendingNotices();
    number->size();
    number->handleStroke(stroke(LeftArrowKey));
    EXPECT_TRUE(number->isSizeValid());
    EXPECT_TRUE(number->isNotificationPending());
    number->handleStroke(stroke(u'5'));
    EXPECT_FALSE(number->isSizeValid());
    EXPECT_EQ(number->contents(), "512");
    // With three characters the cursor can stand at 0 to 3, the last being behind the text; 4 is
    // the first index refused.
    EXPECT_EQ(raised([&] { number->handleStrokeAtIndex(stroke(u'1'), 4); }),
              "NSRangeException: index 4 beyond bounds [0 .. 3]");
}

TEST_F(TextPartTest, ActivatingAndEntering)
{
    const struct
    {
        PARTKIND kind;
        QString contents;
        bool fromLeft;
        // In these cases a one-letter identifier and a function name are not entered, and an empty
        // number is focused on the side it is entered from. The longer number and name take the
        // cursor one character in, at 1 from the left or 3 - 1 = 2 from the right.
        bool entered;
        SELSTATUS status;
        qsizetype cursor;
    } entering[] = {
        {PKNUMBER, "", true, true, LFOCUSED, -1},
        {PKNUMBER, "", false, true, RFOCUSED, -1},
        {PKIDENTIFIER, "x", true, false, DEACTIVATED, -1},
        {PKFUNCTION, "sin", true, false, DEACTIVATED, -1},
        {PKNUMBER, "123", true, true, CACTIVATED, 1},
        {PKNAME, "abc", false, true, CACTIVATED, 2},
    };
    for (const auto &c : entering) {
        const auto part = textPart(c.kind, c.contents);
        EXPECT_EQ(part->enterFromLeftDeep(c.fromLeft, true), c.entered) << c.contents.toStdString();
        EXPECT_EQ(part->status(), c.status) << c.contents.toStdString();
        // A part not entered keeps the cursor it was made with.
        const qsizetype cursor = c.status == CACTIVATED ? c.cursor : c.entered ? -1 : 0;
        EXPECT_EQ(part->cursorIndex(), cursor) << c.contents.toStdString();
    }

    // Activating differs from entering: from the right the cursor goes to the very end, 3, not one
    // character in. With the second argument false the whole part is focused instead and its
    // cursor dropped.
    const auto part = textPart(PKNAME, "abc");
    EXPECT_TRUE(part->activateFromLeftDeep(false, true));
    EXPECT_EQ(part->status(), CACTIVATED);
    EXPECT_EQ(part->cursorIndex(), 3);
    EXPECT_TRUE(part->activateFromLeftDeep(true, false));
    EXPECT_EQ(part->status(), LFOCUSED);
    EXPECT_EQ(part->cursorIndex(), -1);
}

// With the test faces: ink 5 wide and 7 high per character, "g" down to -3, advance 5.
TEST_F(TextPartTest, TheBoxIsTheInkBoxOfTheGlyphs)
{
    const struct
    {
        PARTKIND kind;
        QString contents;
        // Level 1 scales the font from 12 to 10 points, so lengths shrink by 10 / 12: the empty
        // box of 8 by 12 becomes 6.67 by 10.
        int16_t level;
        FloatSize size;
        // Height of the ink above the baseline. For g the box is 7 + 3 = 10 high but the ascender
        // stays 7.
        float ascender;
        // Glyph origins counted from the box's bottom edge, which lies at the lowest ink: g
        // reaches 3 below the baseline, so its origin is at 3, and in log at level 1 it is at 3 *
        // 10 / 12 = 2.5.
        std::vector<FloatPoint> locations;
    } cases[] = {
        {PKIDENTIFIER, "", 0, {8, 12}, 0, {}},
        {PKIDENTIFIER, "", 1, {20.0f / 3.0f, 10}, 0, {}},
        {PKIDENTIFIER, "x", 0, {5, 7}, 7, {{0, 0}}},
        {PKIDENTIFIER, "g", 0, {5, 10}, 7, {{0, 3}}},
        {PKNUMBER, "12", 0, {10, 7}, 7, {{0, 0}, {5, 0}}},
        {PKFUNCTION,
         "log",
         1,
         {15.0f * 10 / 12, 10 * 10.0f / 12},
         70.0f / 12,
         {{0, 2.5f}, {25.0f / 6, 2.5f}, {50.0f / 6, 2.5f}}},
        {PKOPERATOR, " ", 0, {0, 0}, 0, {{0, 0}}},
    };
    for (const auto &c : cases) {
        const auto part = textPart(c.kind, c.contents);
        part->setLevel(c.level);
        const std::string name = c.contents.toStdString();
        EXPECT_FLOAT_EQ(part->size().width, c.size.width) << name;
        EXPECT_FLOAT_EQ(part->size().height, c.size.height) << name;
        EXPECT_TRUE(part->isSizeValid()) << name;
        EXPECT_FLOAT_EQ(part->ascender(), c.ascender) << name;
        EXPECT_FLOAT_EQ(part->middleline(), c.size.height / 2) << name;
        std::vector<FloatPoint> locations;
        for (const auto &glyph : part->glyphObjects())
            locations.push_back(glyph->location());
        ASSERT_EQ(locations.size(), c.locations.size()) << name;
        for (size_t i = 0; i < locations.size(); ++i) {
            EXPECT_FLOAT_EQ(locations[i].x, c.locations[i].x) << name << " " << i;
            EXPECT_FLOAT_EQ(locations[i].y, c.locations[i].y) << name << " " << i;
        }
    }
}

TEST_F(TextPartTest, AFontSizeChangeOfAThousandthOrLessIsNone)
{
    const auto part = textPart(PKNUMBER, "1");
    // Posted before the observer is set up, so the notice left over from building is not in the
    // count.
    postPendingNotices();
    Notices notices(part.get());
    part->size();
    // A difference of 0.0005 lies within the limit: the size stays valid, no notice is queued and
    // the old 12 is kept.
    part->setFontSize(12.0005f);
    EXPECT_TRUE(part->isSizeValid());
    EXPECT_FALSE(part->isNotificationPending());
    EXPECT_EQ(part->fontSize(), 12.0f);
    part->setFontSize(13.0f);
    EXPECT_FALSE(part->isSizeValid());
    EXPECT_EQ(part->size(), (FloatSize{5.0f * 13 / 12, 7.0f * 13 / 12}));
    postPendingNotices();
    EXPECT_EQ(notices.count(), 1u);
}

TEST_F(TextPartTest, ContentsAndLevelInvalidateTheSize)
{
    const auto part = textPart(PKIDENTIFIER, "x");
    part->size();
    part->setContents("g");
    EXPECT_FALSE(part->isSizeValid());
    EXPECT_EQ(part->size().height, 10.0f);
    part->setLevel(1);
    EXPECT_FALSE(part->isSizeValid());
    // An emptied part keeps the ascender of its last characters.
    part->setContents({});
    EXPECT_EQ(part->size(), (FloatSize{20.0f / 3.0f, 10}));
    // The g was last measured at level 0, where its ascender is 7; the change to level 1 was never
    // followed by a measurement of it, so 7 has not shrunk to 5.83.
    EXPECT_FLOAT_EQ(part->ascender(), 7.0f);
    part->setTextFormula(true);
    EXPECT_TRUE(part->isTextFormula());

    // Made with its characters, a part has nothing to announce until a parent takes it.
    const auto made = core::make<TextPart>(PKNUMBER, "42", true);
    EXPECT_FALSE(made->isNotificationPending());
    // The true passed at construction selects the presentation form; a number without it writes
    // cn.
    EXPECT_EQ(made->mathml(), "<mn>42</mn>");
    EXPECT_EQ(made->size(), (FloatSize{10, 7}));
}

TEST_F(TextPartTest, MathMLByKindAndForm)
{
    const struct
    {
        PARTKIND kind;
        QString contents;
        // Shows only as the type attribute of a ci; the presentation form writes a plain mi for a
        // vector too.
        bool vector;
        // Turns ci into mi and cn into mn. The other kinds write mi even without it.
        bool presentation;
        QString mathml;
    } cases[] = {
        {PKIDENTIFIER, "x", false, false, "<ci>x</ci>"},
        {PKIDENTIFIER, "v", true, false, "<ci type=\"vector\">v</ci>"},
        {PKIDENTIFIER, "v", true, true, "<mi>v</mi>"},
        {PKNUMBER, "3.1", false, false, "<cn>3.1</cn>"},
        {PKNUMBER, "3.1", false, true, "<mn>3.1</mn>"},
        {PKFUNCTION, "sin", false, false, "<mi>sin</mi>"},
        {PKOPERATOR, "+", false, false, "<mi>+</mi>"},
        {PKNAME, "ij", false, false, "<mi>ij</mi>"},
        {PKUNKNOWN, "d", false, false, "<mi>d</mi>"},
        // Texts stand as they are.
        {PKIDENTIFIER, "%1<", false, false, "<ci>%1<</ci>"},
    };
    for (const auto &c : cases) {
        const auto part = textPart(c.kind, c.contents);
        part->setVector(c.vector);
        part->setPresentation(c.presentation);
        EXPECT_EQ(part->mathml(), c.mathml);
    }
}

// Every sign of the operator table has its mathematics-mode form; a command at the end of a
// text keeps apart from what follows.
TEST_F(TextPartTest, LatexIsForMathematicsMode)
{
    const struct
    {
        PARTKIND kind;
        QString contents;
        // The kind matters as well as the sign: < stays bare as an operator but is wrapped in
        // \texttt as a name.
        QString latex;
    } cases[] = {
        {PKIDENTIFIER, u"\u03B1"_qs, "\\alpha "},
        {PKNAME, "#", "\\#"},
        {PKNUMBER, "3.1", "3.1"},
        {PKOPERATOR, "+", "+"},
        {PKOPERATOR, "-", "-"},
        {PKOPERATOR, "=", "="},
        {PKOPERATOR, "<", "<"},
        {PKOPERATOR, ">", ">"},
        {PKOPERATOR, u"\u00D7"_qs, "\\times "},
        {PKOPERATOR, u"\u22C5"_qs, "\\cdot "},
        {PKNAME, "<", "\\texttt{<}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textPart(c.kind, c.contents)->latexRepresentation(), c.latex)
            << c.contents.toStdString();
    auto row = core::make<ParentPart>();
    row->appendPart(textPart(PKIDENTIFIER, "x"));
    row->appendPart(textPart(PKOPERATOR, "+"));
    row->appendPart(textPart(PKNAME, "_"));
    row->appendPart(textPart(PKIDENTIFIER, u"\u03C0"_qs));
    row->appendPart(textPart(PKIDENTIFIER, "x"));
    // Only \pi ends in a letter and needs the space before x; \_ ends by itself, so no space
    // follows it.
    EXPECT_EQ(row->latexRepresentation(), "x+\\_\\pi x");
}

TEST_F(TextPartTest, TheOperatorOfTheTableEntryShowingTheSign)
{
    const core::Ref<Operator> minus = textPart(PKOPERATOR, "-")->operator_();
    ASSERT_TRUE(minus);
    EXPECT_EQ(minus->mathml(), "minus");
    EXPECT_EQ(minus->arity(), OPUNARY);
    EXPECT_EQ(textPart(PKOPERATOR, "=")->operator_()->mathml(), "eq");
    // Null comes back for a sign the table does not show, and for a minus whose part is no
    // operator.
    EXPECT_FALSE(textPart(PKOPERATOR, "*")->operator_());
    EXPECT_FALSE(textPart(PKIDENTIFIER, "-")->operator_());
}

// The installed faces, where the font's name is what counts.
TEST(TextPartFonts, FontsByKind)
{
    const struct
    {
        PARTKIND kind;
        // Has an effect on identifiers and names, which turn bold; the operator case keeps its
        // plain Helvetica.
        bool vector;
        const char *font;
    } cases[] = {
        {PKNUMBER, false, "Helvetica"},
        {PKFUNCTION, false, "Helvetica"},
        {PKOPERATOR, true, "Helvetica"},
        {PKIDENTIFIER, false, "Georgia-Italic"},
        {PKUNKNOWN, false, "Georgia-Italic"},
        {PKNAME, false, "Georgia-Italic"},
        {PKIDENTIFIER, true, "Georgia-BoldItalic"},
        {PKNAME, true, "Georgia-BoldItalic"},
    };
    for (const auto &c : cases) {
        const auto part = textPart(c.kind, "a");
        part->setVector(c.vector);
        part->setLevel(1);
        // Until the attributes hold a font, the system font stands in.
        EXPECT_EQ(part->font()->fontName(), "Helvetica");
        part->updateAttributes();
        EXPECT_EQ(part->font()->fontName(), c.font) << int(c.kind);
        EXPECT_EQ(part->font()->pointSize(), 10.0);
        // size() lays out the glyphs that the next line reads; they have to carry the same font as
        // the attributes.
        part->size();
        EXPECT_EQ(part->glyphObjects().front()->font()->fontName(), c.font) << int(c.kind);
        EXPECT_GT(part->capHeight(), 0.0f);
    }
    postPendingNotices();
}

TEST_F(TextPartTest, AMissingFaceFallsBackToHelveticaAndCharactersAreRepaired)
{
    ui::TestFontScope withoutGeorgia({QStringLiteral("Georgia")});
    const auto part = textPart(PKIDENTIFIER, u"\u03B1"_qs);
    EXPECT_EQ(part->fontOfKind()->fontName(), "Helvetica");
    // The test text face has no Greek: the repair face draws it, 7 wide and 7 high.
    EXPECT_EQ(part->size(), (FloatSize{7, 7}));
    EXPECT_NE(part->glyphObjects().front()->font()->fontName(), "Helvetica");
    // After this the part's own font is the repair face that its glyph was drawn with.
    part->updateAttributes();
    EXPECT_EQ(part->font(), part->glyphObjects().front()->font());

    auto text = core::MutableAttributedString::with(u"x\u03B1"_qs);
    updateAttributesForPart(*text, *part);
    // Fonts are set character by character: x keeps Helvetica, and only the alpha at index 1 gets
    // the repair face.
    EXPECT_EQ(core::cast<ui::Font>(text->attributeAtIndex(ui::FontAttributeName, 0))->fontName(),
              "Helvetica");
    EXPECT_EQ(text->attributeAtIndex(ui::FontAttributeName, 1), core::Id(part->font()));
    auto empty = core::MutableAttributedString::with();
    updateAttributesForPart(*empty, *part);
    EXPECT_EQ(empty->length(), 0);
}

TEST_F(TextPartTest, DrawingByStatus)
{
    const struct
    {
        const char *name;
        PARTKIND kind;
        QString contents;
        SELSTATUS status;
        qsizetype cursor;
        // The frame starts at {10, 20} with y downward, so the baseline of digits 7 high is at 27.
        // The cursor at 1 stands one advance of 5 in, at x 15, and runs 12 down to 32, past the
        // ink.
        QString dump;
    } cases[] = {
        {"empty, not focused: a dashed frame", PKIDENTIFIER, "", DEACTIVATED, 0,
         "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
         "setStrokeColor NSCalibratedWhiteColorSpace 0 1\n"
         "strokePath width 1 dash [4 2] phase 0 M 10 20 L 18 20 L 18 32 L 10 32 L 10 20\n"
         "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
         "setStrokeColor NSCalibratedWhiteColorSpace 0 1\n"},
        {"focused: the background", PKNUMBER, "12", LFOCUSED, 0,
         "setFillColor NSCalibratedWhiteColorSpace 0.666667 1\n"
         "setStrokeColor NSCalibratedWhiteColorSpace 0.666667 1\n"
         "fillRect {{10, 20}, {10, 7}}\n"
         "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
         "setStrokeColor NSCalibratedWhiteColorSpace 0 1\n"
         "showGlyph Helvetica 12pt glyph 49 at {10, 27}\n"
         "showGlyph Helvetica 12pt glyph 50 at {15, 27}\n"},
        {"with the cursor: a red line", PKNUMBER, "12", CACTIVATED, 1,
         "setFillColor NSCalibratedWhiteColorSpace 0 1\n"
         "setStrokeColor NSCalibratedWhiteColorSpace 0 1\n"
         "showGlyph Helvetica 12pt glyph 49 at {10, 27}\n"
         "showGlyph Helvetica 12pt glyph 50 at {15, 27}\n"
         "setFillColor NSCalibratedRGBColorSpace 1 0 0 1\n"
         "setStrokeColor NSCalibratedRGBColorSpace 1 0 0 1\n"
         "strokePath width 1 M 15 20 L 15 32\n"},
    };
    for (const auto &c : cases) {
        const auto part = textPart(c.kind, c.contents);
        prepare(*part, c.status, c.cursor);
        ui::RecordingCanvas canvas;
        ui::GraphicsContext context(canvas);
        ui::GraphicsContext::Scope current(context);
        const FloatSize size = part->size();
        part->drawWithFrameInView({{10, 20}, size});
        EXPECT_EQ(canvas.dump(), c.dump) << c.name;
    }
}

// A picture a reviewer can open: each kind and status, in the installed faces.
TEST(TextPartSnapshot, KindsAndStatuses)
{
    std::vector<core::Ref<Part>> parts;
    // The returned part is the one in the list, so a cursor or status set on it shows in the
    // picture.
    const auto add = [&](PARTKIND kind, const QString &contents, bool vector = false) {
        auto part = textPart(kind, contents);
        part->setVector(vector);
        part->updateAttributes();
        parts.push_back(part);
        return part;
    };
    add(PKIDENTIFIER, "x");
    add(PKIDENTIFIER, "g");
    add(PKIDENTIFIER, "v", true);
    add(PKNUMBER, "3.14")->setCursorToIndex(2);
    add(PKFUNCTION, "sin");
    add(PKOPERATOR, "+");
    add(PKNAME, "ij")->setStatus(LFOCUSED);
    add(PKIDENTIFIER, u"\u03B1"_qs);
    add(PKIDENTIFIER, "");
    const QImage image = drawSideBySide(parts, 6.0f, 4.0);
    saveSnapshot(image, QStringLiteral("TextParts"));
    EXPECT_GT(image.width(), 0);
    postPendingNotices();
}
