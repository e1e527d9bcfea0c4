#include "RowTesting.h"
#include "Snapshot.h"

#include <formula/mathml/ApplyCarrier.h>
#include <formula/mathml/MathMLParser.h>
#include <formula/tables/Operator.h>
#include <formula/tables/OperatorCarrier.h>
#include <formula/tables/OperatorManager.h>

#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

core::Ref<TextPart> text(PARTKIND kind, const QString &contents)
{
    return core::make<TextPart>(kind, contents);
}

// A row of text parts from a compact script: digits collect in one number, a letter is an
// identifier, "+-=<>" are signs, and a word in braces is a function name.
core::Ref<ExpressionPart> rowOf(const QString &script)
{
    auto row = core::make<ExpressionPart>();
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c == u' ')
            continue;
        if (c == u'{') {
            const qsizetype end = script.indexOf(u'}', i);
            row->appendPart(text(PKFUNCTION, script.mid(i + 1, end - i - 1)));
            i = end;
        } else if (c.isDigit()) {
            qsizetype end = i;
            while (end < script.size() && script[end].isDigit())
                ++end;
            row->appendPart(text(PKNUMBER, script.mid(i, end - i)));
            i = end - 1;
        } else if (QStringLiteral("+-=<>").contains(c)) {
            row->appendPart(text(PKOPERATOR, c));
        } else {
            row->appendPart(text(PKIDENTIFIER, c));
        }
    }
    return row;
}

// A part with the metrics the test gives it, as a two-dimensional part would have.
class BoxPart : public Part
{
public:
    BoxPart(FloatSize size, float middle) : _middle(middle) { setSize(size); }
    FloatSize size() override { return Part::size(); }
    float middleline() override { return _middle; }

private:
    float _middle;
};

class ExpressionPartTest : public ::testing::Test
{
protected:
    void TearDown() override { postPendingNotices(); }
    ui::TestFontScope testFaces;
};

} // namespace

TEST_F(ExpressionPartTest, AnEmptyRowIsTheDashedSlot)
{
    auto row = core::make<ExpressionPart>();
    row->setFontSize(15.0f);
    EXPECT_EQ(row->size(), (FloatSize{10.0f, 15.0f}));
    EXPECT_FLOAT_EQ(row->ascender(), 12.0f);
    EXPECT_FLOAT_EQ(row->middleline(), 7.5f);
    EXPECT_TRUE(row->hasAscender());
    EXPECT_TRUE(row->isTextPart());
    EXPECT_FALSE(row->isSubPart());
    EXPECT_TRUE(row->mathml().isNull());
    EXPECT_FALSE(row->leftMarginToCompareSymbol());
    row->setLevel(1); // 2 points less per level
    EXPECT_EQ(row->size(), (FloatSize{26.0f / 3.0f, 13.0f}));
}

// Gaps by the kinds of the neighbours, at fs 12 and at a level that makes fs 10.
TEST_F(ExpressionPartTest, SpacingByKinds)
{
    struct Case
    {
        const char *script;
        float factor;
    } cases[] = {
        {"xy", 0.2f}, {"x=", 1.2f},  {"=y", 1.2f},     {"x+", 0.4f},    {"+1", 0.4f},
        {"x<", 1.2f}, {">x", 1.2f},  {"x1", 0.4f},     {"1x", 0.4f},    {"++", 0.4f},
        {"=-", 0.4f}, {"12+", 0.4f}, {"{sin}x", 0.4f}, {"x{ln}", 0.4f}, {"-{sin}", 0.4f},
    };
    for (const int16_t level : {0, 1}) {
        for (const Case &c : cases) {
            const auto row = rowOf(QString::fromLatin1(c.script));
            row->setLevel(level);
            const float fs = 12.0f - 2.0f * level;
            EXPECT_FLOAT_EQ(
                row->displacementBetweenAnd(row->partAtIndex(0).get(), row->partAtIndex(1).get()),
                c.factor * fs)
                << c.script << " level " << level;
            row->size();
            EXPECT_FLOAT_EQ(row->rects()[1]->rect().minX(),
                            row->rects()[0]->rect().maxX() + c.factor * fs)
                << c.script;
        }
    }
    auto part = core::make<Part>(); // a two-dimensional part counts as PKUNKNOWN
    const auto row = rowOf("x=");
    EXPECT_FLOAT_EQ(row->displacementBetweenAnd(row->partAtIndex(1).get(), part.get()), 14.4f);
    EXPECT_FLOAT_EQ(row->displacementBetweenAnd(row->partAtIndex(0).get(), part.get()), 4.8f);
}

TEST_F(ExpressionPartTest, TextSharesOneBaseline)
{
    // Test faces at 12 points: "x" and "1" are 5 x 7 with the baseline at their bottom,
    // "g" reaches 3 below it.
    const auto row = rowOf("xg1");
    const FloatSize size = row->size();
    for (const auto &rect : row->rects())
        EXPECT_FLOAT_EQ(rect->rect().minY(), 0.0f);
    EXPECT_TRUE(row->hasAscender());
    EXPECT_FLOAT_EQ(row->ascender(), 7.0f);
    EXPECT_FLOAT_EQ(size.height, 10.0f);
    EXPECT_FLOAT_EQ(row->middleline(), 5.0f);
    EXPECT_FLOAT_EQ(size.width, 5 + 2.4f + 5 + 4.8f + 5);
    EXPECT_FLOAT_EQ(row->capHeight(), 0.0f);
    EXPECT_FALSE(row->hasCapHeight());
    const auto one = rowOf("x");
    EXPECT_TRUE(one->hasCapHeight());
    EXPECT_FLOAT_EQ(one->capHeight(), 7.0f);
    EXPECT_TRUE(one->isTextPart());
    EXPECT_FALSE(row->isTextPart());
}

TEST_F(ExpressionPartTest, VerticalPassAlignsMiddleLines)
{
    // Letters: ascender 7, so their axis lies at 7 - 2.4 = 4.6 below their top.
    // A box whose middle line lies deeper (8) moves them down by 3.4.
    auto row = rowOf("x");
    row->appendPart(core::make<BoxPart>(FloatSize{6.0f, 16.0f}, 8.0f));
    row->appendPart(text(PKIDENTIFIER, "g"));
    row->size();
    EXPECT_FALSE(row->hasAscender());
    EXPECT_FLOAT_EQ(row->middleline(), 8.0f);
    EXPECT_FLOAT_EQ(row->rects()[0]->rect().minY(), 8.0f - 4.6f);
    EXPECT_FLOAT_EQ(row->rects()[1]->rect().minY(), 0.0f);
    EXPECT_FLOAT_EQ(row->rects()[2]->rect().minY(), 8.0f - 4.6f);
    EXPECT_FLOAT_EQ(row->size().height, 16.0f);

    // A shallow box (middle line 2) centres on the letters' axis instead: y = 4.6 - 2, and
    // the union (2.6 + 5 = 7.6 high... the letters' 10) is rounded up.
    auto flat = rowOf("g");
    flat->appendPart(core::make<BoxPart>(FloatSize{6.0f, 8.5f}, 2.0f));
    flat->size();
    EXPECT_TRUE(flat->hasAscender());
    EXPECT_FLOAT_EQ(flat->ascender(), 7.0f);
    EXPECT_FLOAT_EQ(flat->rects()[1]->rect().minY(), 2.6f);
    // The union's height 11.1 is rounded up to 12; the middle line is taken before that.
    EXPECT_FLOAT_EQ(flat->size().height, 12.0f);
    EXPECT_FLOAT_EQ(flat->middleline(), (2.6f + 8.5f) * 0.5f);
}

TEST_F(ExpressionPartTest, CompareSymbolMarginIsTheLastEqualSign)
{
    const auto row = rowOf("x=y=1");
    ASSERT_TRUE(row->leftMarginToCompareSymbol());
    row->size();
    EXPECT_FLOAT_EQ(*row->leftMarginToCompareSymbol(), row->rects()[3]->rect().minX());
    row->removePartAtIndex(3);
    row->removePartAtIndex(1);
    row->invalidateSize();
    EXPECT_FALSE(row->leftMarginToCompareSymbol());
}

// The row's MathML: the Part's examples, the incomplete rows as they stand, and runs of
// unary signs, each read back into the same parts.
TEST_F(ExpressionPartTest, MathMLByPrecedence)
{
    struct Case
    {
        const char *script;
        const char *mathml; // nullptr: none
        bool readsBack;
    } cases[] = {
        {"x=-1", "<apply><eq/><ci>x</ci><apply><minus/><cn>1</cn></apply></apply>", true},
        {"2ab", "<apply><times/><cn>2</cn><ci>a</ci><ci>b</ci></apply>", true},
        {"a+bc", "<apply><plus/><ci>a</ci><apply><times/><ci>b</ci><ci>c</ci></apply></apply>",
         true},
        {"-2a", "<apply><minus/><apply><times/><cn>2</cn><ci>a</ci></apply></apply>", true},
        {"a+b+c", "<apply><plus/><ci>a</ci><ci>b</ci><ci>c</ci></apply>", true},
        {"a-b-c", "<apply><minus/><apply><minus/><ci>a</ci><ci>b</ci></apply><ci>c</ci></apply>",
         true},
        {"x", "<ci>x</ci>", true},
        {"{sin}x", "<apply><sin/><ci>x</ci></apply>", true},
        {"2{sin}x", "<apply><times/><cn>2</cn><apply><sin/><ci>x</ci></apply></apply>", true},
        {"--a", "<apply><minus/><apply><minus/><ci>a</ci></apply></apply>", true},
        {"a=--b",
         "<apply><eq/><ci>a</ci><apply><minus/><apply><minus/><ci>b</ci></apply></apply>"
         "</apply>",
         true},
        {"---ab",
         "<apply><minus/><apply><minus/><apply><minus/><apply><times/><ci>a</ci><ci>b</ci>"
         "</apply></apply></apply></apply>",
         true},
        // A function name without an argument of its own stands as an identifier.
        {"{sin}", "<ci>sin</ci>", true},
        {"x+{sin}", "<apply><plus/><ci>x</ci><ci>sin</ci></apply>", true},
        {"{sin}{cos}x", "<apply><times/><ci>sin</ci><apply><cos/><ci>x</ci></apply></apply>", true},
        // Incomplete rows: an operator without its operands takes the neighbour it has along.
        {"x=", nullptr, false},
        {"a+b=", nullptr, false},
        {"-", nullptr, false},
        {"", nullptr, false},
        {"{sin}+", nullptr, false},
        {"{sin}+x", "<apply><plus/><ci>sin</ci><ci>x</ci></apply>", true},
        {"=x", nullptr, false},
    };
    for (const Case &c : cases) {
        const auto row = rowOf(QString::fromLatin1(c.script));
        const QString written = row->mathml();
        if (!c.mathml) {
            EXPECT_TRUE(written.isNull()) << c.script << ": " << written.toStdString();
            continue;
        }
        EXPECT_EQ(written, QString::fromLatin1(c.mathml)) << c.script;
        if (!c.readsBack)
            continue;
        auto read = core::make<ExpressionPart>();
        read->setMathml(written);
        EXPECT_EQ(shapeOfChildren(*read), shapeOfChildren(*row)) << c.script;
        EXPECT_EQ(read->mathml(), written) << c.script;
    }
}

// A chain of two-operand minus signs nests one application per sign: 900 read back, 1100
// are refused by the reader, and neither breaks the writer.
TEST_F(ExpressionPartTest, DeeplyNestedChains)
{
    for (const int signs : {900, 1100}) {
        auto row = core::make<ExpressionPart>();
        row->appendPart(text(PKIDENTIFIER, "a"));
        for (int i = 0; i < signs; ++i) {
            row->appendPart(text(PKOPERATOR, "-"));
            row->appendPart(text(PKIDENTIFIER, "b"));
        }
        const QString written = row->mathml();
        EXPECT_EQ(written.count(QStringLiteral("<apply>")), signs);
        auto read = core::make<ExpressionPart>();
        LogCapture log;
        read->setMathml(written);
        if (signs == 900) {
            EXPECT_EQ(read->numberOfParts(), row->numberOfParts());
            EXPECT_EQ(read->mathml(), written);
        } else {
            EXPECT_TRUE(read->isEmpty());
        }
    }
    // And a run of unary signs.
    auto unary = core::make<ExpressionPart>();
    for (int i = 0; i < 950; ++i)
        unary->appendPart(text(PKOPERATOR, "-"));
    unary->appendPart(text(PKIDENTIFIER, "a"));
    const QString written = unary->mathml();
    EXPECT_EQ(written.count(QStringLiteral("<minus/>")), 950);
    auto read = core::make<ExpressionPart>();
    read->setMathml(written);
    EXPECT_EQ(read->numberOfParts(), 951);
}

TEST_F(ExpressionPartTest, ApplyCarrierWritesItsOperands)
{
    const auto plus = OperatorManager::operatorForOperatorId(3);
    const auto minus = OperatorManager::operatorForOperatorId(1);
    const auto inner = core::make<ApplyCarrier>(minus, core::Array::with({text(PKNUMBER, "1")}));
    const auto outer = core::make<ApplyCarrier>(
        plus,
        core::Array::with({text(PKIDENTIFIER, "x"), inner, core::make<OperatorCarrier>(minus, 1)}));
    EXPECT_EQ(outer->mathml(), "<apply><plus/><ci>x</ci><apply><minus/><cn>1</cn></apply></apply>");
}

TEST_F(ExpressionPartTest, LaTeXIsTheChildrensInOrder)
{
    EXPECT_EQ(rowOf("x=-1")->latexRepresentation(), "x=-1");
    EXPECT_EQ(core::make<ExpressionPart>()->latexRepresentation(), "");
}

// Recorded drawing: the focused background first, the empty slot's dashed frame, the cursor
// a third into the gap after the child before it, from the frame's top to its bottom; each
// text where its layout put it (a text's ink fills its frame, so its origin is not rounded).
TEST_F(ExpressionPartTest, Drawing)
{
    struct Case
    {
        const char *name;
        const char *script;
        SELSTATUS status;
        qsizetype cursor;
    } cases[] = {
        {"empty", "", DEACTIVATED, -1},         {"empty-cursor", "", CACTIVATED, 0},
        {"focused", "x", LFOCUSED, -1},         {"cursor-between", "xy", CACTIVATED, 1},
        {"cursor-end", "xy", CACTIVATED, 2},    {"cursor-start", "x+1", CACTIVATED, 0},
        {"number-active", "12", PACTIVATED, 0}, // the number draws its own cursor
    };
    QStringList dumps;
    for (const Case &c : cases) {
        const auto row = rowOf(QString::fromLatin1(c.script));
        if (c.status == CACTIVATED)
            row->setCursorToIndex(c.cursor);
        else if (c.status == PACTIVATED)
            row->activatePartAtIndexFromLeftDeep(c.cursor, true, true);
        else
            row->setStatus(c.status);
        ui::RecordingCanvas canvas;
        ui::GraphicsContext context(canvas);
        ui::GraphicsContext::Scope current(context);
        row->drawWithFrameInView({{10, 20}, row->size()});
        dumps << QStringLiteral("== %1\n").arg(QString::fromLatin1(c.name)) + canvas.dump();
    }
    EXPECT_EQ(dumps.join(QString()).toStdString(), R"(== empty
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
strokePath width 1 dash [4 2] phase 0 M 10 20 L 18 20 L 18 32 L 10 32 L 10 20
== empty-cursor
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
strokePath width 1 dash [4 2] phase 0 M 10 20 L 18 20 L 18 32 L 10 32 L 10 20
setFillColor NSCalibratedRGBColorSpace 1 0 0 1
setStrokeColor NSCalibratedRGBColorSpace 1 0 0 1
strokePath width 1 M 10 20 L 10 32
== focused
setFillColor NSCalibratedWhiteColorSpace 0.666667 1
setStrokeColor NSCalibratedWhiteColorSpace 0.666667 1
fillRect {{10, 20}, {5, 7}}
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Georgia-Italic 12pt glyph 120 at {10, 27}
== cursor-between
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Georgia-Italic 12pt glyph 120 at {10, 27}
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Georgia-Italic 12pt glyph 121 at {17.4, 27}
setFillColor NSCalibratedRGBColorSpace 1 0 0 1
setStrokeColor NSCalibratedRGBColorSpace 1 0 0 1
strokePath width 1 M 15.8 20 L 15.8 30
== cursor-end
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Georgia-Italic 12pt glyph 120 at {10, 27}
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Georgia-Italic 12pt glyph 121 at {17.4, 27}
setFillColor NSCalibratedRGBColorSpace 1 0 0 1
setStrokeColor NSCalibratedRGBColorSpace 1 0 0 1
strokePath width 1 M 22.4 20 L 22.4 30
== cursor-start
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Georgia-Italic 12pt glyph 120 at {10, 27}
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Helvetica 12pt glyph 43 at {19.8, 27}
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Helvetica 12pt glyph 49 at {29.6, 27}
setFillColor NSCalibratedRGBColorSpace 1 0 0 1
setStrokeColor NSCalibratedRGBColorSpace 1 0 0 1
strokePath width 1 M 10 20 L 10 27
== number-active
setFillColor NSCalibratedWhiteColorSpace 0 1
setStrokeColor NSCalibratedWhiteColorSpace 0 1
showGlyph Helvetica 12pt glyph 49 at {10, 27}
showGlyph Helvetica 12pt glyph 50 at {15, 27}
setFillColor NSCalibratedRGBColorSpace 1 0 0 1
setStrokeColor NSCalibratedRGBColorSpace 1 0 0 1
strokePath width 1 M 10 20 L 10 32
)");
}

// A picture a reviewer can open: rows being edited, in the installed faces.
TEST(ExpressionPartSnapshot, Rows)
{
    std::vector<core::Ref<Part>> rows;
    const auto add = [&](const char *script) {
        auto row = rowOf(QString::fromLatin1(script));
        rows.push_back(row);
        return row;
    };
    add("");
    add("x=-1")->setCursorToIndex(2);
    add("2ab+c{sin}x");
    add("a<b")->setStatus(RFOCUSED);
    add("xy")->setCursorToIndex(1);
    const QImage image = drawSideBySide(rows, 8.0f, 4.0);
    saveSnapshot(image, QStringLiteral("ExpressionRows"));
    EXPECT_GT(image.width(), 0);
    postPendingNotices();
}
