// The formula carrier and its cell: what a woken formula puts into the text, what it writes
// back, how it follows its row's changes, how the cell sizes and draws the formula, and the
// stored formulas that must survive a save (those the reader refuses, those of another body).
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/FormulaCell.h>
#include <document/carriers/FormulaRelayoutProtocol.h>
#include <document/model/Body.h>
#include <document/model/Formula.h>
#include <document/model/Section.h>
#include <document/testing/CarrierTesting.h>
#include <document/testing/DocumentFixture.h>
#include <document/text/TextAttributeNames.h>

#include <formula/parts/ExpressionPart.h>
#include <formula/strokes/QYStroke.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/text/TextAttachment.h>

#include <tests/support/LogCapture.h>

#include <QDeadlineTimer>

using namespace documenttest;
using namespace tessaline;
using core::Range;

namespace {

Ref<core::Dictionary> tagAttributes(std::initializer_list<std::pair<QString, QString>> pairs)
{
    auto d = core::make<core::MutableDictionary>();
    for (const auto &[key, value] : pairs)
        d->setObjectForKey(core::str(value), key);
    return d;
}

// The ranges of the string where the attribute is set, as "location+length" texts.
QStringList rangesOf(const core::AttributedString &s, const QString &name)
{
    QStringList out;
    s.enumerateAttributeInRange(name, Range(0, s.length()), [&](const Id &value, Range r, bool *) {
        if (value)
            out << QStringLiteral("%1+%2").arg(r.location).arg(r.length);
    });
    return out;
}

class FormulaCarrierTest : public LiveDocuments
{
protected:
    ui::TestFontScope fonts;
};

} // namespace

TEST_F(FormulaCarrierTest, WakingShuttingDownAndFlags)
{
    Context context(model);
    const auto body = insertSection(*context, QStringLiteral("F"))->body();

    // A new formula at an empty selection: one character, six when numbered, an empty row;
    // its Formula joined the body's properties.
    for (const bool numbered : {false, true}) {
        auto s = core::MutableAttributedString::with(QStringLiteral("ab"));
        auto carrier = core::make<FormulaCarrier>();
        carrier->initWithBody(body);
        ASSERT_TRUE(carrier->formula());
        EXPECT_EQ(carrier->formula()->owningBody().get(), body.get());
        carrier->setNumbered(numbered);
        qsizetype length = -1;
        EXPECT_TRUE(
            carrier->awakeInRangeAttributedStringTextViewLength(Range(1, 0), *s, nullptr, &length));
        EXPECT_EQ(length, numbered ? 6 : 1);
        EXPECT_EQ(s->length(), 2 + length);
        EXPECT_EQ(carrier->part()->numberOfParts(), 0);
        EXPECT_EQ(rangesOf(*s, QYFormulaAttributeName),
                  QStringList{QStringLiteral("1+%1").arg(length)});
    }

    // A numbered formula ending the text: the attachment, two tabs and "( )"; the label on
    // the blank, the attachment on U+FFFC only.
    {
        auto s = core::MutableAttributedString::with(QStringLiteral("x"));
        s->addAttribute(QYBodyAttributeName, body, Range(0, 1));
        auto carrier = core::make<FormulaCarrier>();
        carrier->initWithBodyAttributesUnarchiver(body, tagAttributes({{"isNumbered", "1"}}),
                                                  nullptr);
        EXPECT_FALSE(carrier->formula()); // no "propertyId": no stored object
        carrier->initWithBody(body);
        carrier->setNumbered(true);
        ASSERT_TRUE(
            carrier->awakeInRangeAttributedStringTextViewLength(Range(1, 0), *s, nullptr, nullptr));
        EXPECT_EQ(s->string(), QStringLiteral("x\uFFFC\t\t( )"));
        EXPECT_EQ(rangesOf(*s, QYLabelAttributeName), QStringList{"5+1"});
        EXPECT_EQ(rangesOf(*s, QYLabelSpaceAttributeName), QStringList{"2+5"});
        EXPECT_EQ(rangesOf(*s, ui::AttachmentAttributeName), QStringList{"1+1"});
        EXPECT_EQ(rangesOf(*s, QYBodyAttributeName), QStringList{"0+7"});
    }

    // Shut down without ever waking: the head and the tail with nothing between.
    {
        auto s = core::MutableAttributedString::with(QStringLiteral("a\uFFFCb"));
        auto carrier = core::make<FormulaCarrier>();
        qsizetype length = 0;
        carrier->shutdownInRangeAttributedStringLengthPrimaryKey(Range(1, 1), *s, &length,
                                                                 core::Number::withLongLong(12));
        EXPECT_EQ(s->string(), QStringLiteral("a<formula propertyId=12 isNumbered=0></formula>b"));
        EXPECT_EQ(length, s->length() - 2);
        auto keyless = core::MutableAttributedString::with(QStringLiteral("\uFFFC"));
        carrier->shutdownInRangeAttributedStringLength(Range(0, 1), *keyless, nullptr);
        EXPECT_EQ(keyless->string(), QStringLiteral("<formula isNumbered=0></formula>"));
    }

    // "isNumbered": numbered only above 0.
    const struct
    {
        const char *value;
        bool numbered;
    } numbering[] = {{"0", false}, {"-1", false}, {nullptr, false}, {"1", true}, {"3", true}};
    for (const auto &c : numbering) {
        auto carrier = core::make<FormulaCarrier>();
        carrier->initWithBodyAttributesUnarchiver(
            body, c.value ? tagAttributes({{"isNumbered", c.value}}) : tagAttributes({}), nullptr);
        EXPECT_EQ(carrier->isNumbered(), c.numbered) << (c.value ? c.value : "absent");
    }
}

TEST_F(FormulaCarrierTest, CellNoticesAndDrawing)
{
    auto s = core::MutableAttributedString::with(
        QStringLiteral("<apply><eq/><ci>a</ci><ci>b</ci></apply>"));
    auto carrier = core::make<FormulaCarrier>();
    ASSERT_TRUE(carrier->awakeInRangeAttributedStringTextViewLength(Range(0, s->length()), *s,
                                                                    nullptr, nullptr));
    FormulaCell *cell = carrier->cell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->attachment(), carrier.get());
    const FloatSize natural = carrier->part()->size();
    EXPECT_EQ(cell->cellSize(), natural.toSize());
    EXPECT_EQ(cell->cellBaselineOffset(),
              core::Point(0, -double(carrier->part()->baselineOffset())));

    // Widening, and a width that is no wider taking it out of force.
    carrier->setBorderWidthMargin(natural.width + 20, 7);
    EXPECT_EQ(cell->cellSize(), core::Size(double(natural.width + 20), double(natural.height)));
    carrier->setBorderWidthMargin(natural.width, 3);
    EXPECT_FALSE(cell->isBorderValid());
    EXPECT_EQ(cell->cellSize(), natural.toSize());

    // No stroke: YES, the row is not asked (a carrier without row answers it too).
    EXPECT_TRUE(carrier->handleStroke(nullptr));
    EXPECT_TRUE(core::make<FormulaCarrier>()->handleStroke(nullptr));

    // The text flag reaches the row only when it changes.
    carrier->part()->setTextFormula(true);
    carrier->setTextFormula(false);
    EXPECT_TRUE(carrier->part()->isTextFormula());
    carrier->setTextFormula(true);
    carrier->setTextFormula(false);
    EXPECT_FALSE(carrier->part()->isTextFormula());
    drainRunLoop();

    // A notice that leaves the size valid: the observer hears NO, the cell is left alone.
    RelayoutObserver observer;
    carrier->setObserver(&observer);
    (void)carrier->part()->size();
    cell->setCellSize({1, 2});
    carrier->part()->partModified(false);
    drainRunLoop();
    ASSERT_EQ(observer.calls.size(), 1u);
    EXPECT_EQ(observer.calls[0], std::make_pair(carrier.get(), false));
    EXPECT_EQ(cell->cellSize(), core::Size(1, 2));

    // Drawing: half a point in, the row in the frame moved by the margin of a widened cell,
    // the state restored.
    cell->setCellSize(natural);
    carrier->setBorderWidthMargin(natural.width + 20, 7);
    ui::RecordingCanvas canvas;
    ui::GraphicsContext graphics(canvas);
    {
        ui::GraphicsContext::Scope current(graphics);
        cell->drawWithFrame(core::Rect(10, 20, natural.width + 20, natural.height), nullptr);
    }
    ui::RecordingCanvas expected;
    ui::GraphicsContext expectedGraphics(expected);
    {
        ui::GraphicsContext::Scope current(expectedGraphics);
        expected.save();
        expected.translate(0.5, 0.5);
        carrier->part()->drawWithFrameInView(FloatRect(17, 20, natural.width, natural.height));
        expected.restore();
    }
    EXPECT_EQ(canvas.dump(), expected.dump());
    EXPECT_TRUE(canvas.dump().startsWith(QStringLiteral("save\ntranslate 0.5 0.5\n")))
        << canvas.dump().toStdString();
    EXPECT_TRUE(canvas.dump().endsWith(QStringLiteral("restore\n")));
    EXPECT_GT(canvas.count(), 3u);
}
