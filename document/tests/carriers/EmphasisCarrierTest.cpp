// Emphases: stored texts woken and stored back, their kinds, fonts and colours, their LaTeX and
// HTML, neighbours and nesting, and removal.
#include "CarrierTexts.h"

#include <document/carriers/EmphasisCarrier.h>
#include <document/model/Body.h>
#include <document/testing/DocumentFixture.h>
#include <document/testing/RecordingGenerator.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>

#include <platform/core/text/AttributedString.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>

using namespace documenttest;
using namespace carriertest;
using namespace tessaline;
using core::Range;

namespace {

// "[text]kind" for each emphasis run, plain text as it is.
QString emphasisRuns(const core::AttributedString &s)
{
    QString out;
    // The walk also visits stretches without the attribute; their value is null, the cast gives
    // null, and the text goes out without brackets. Runs are told apart by their carrier and not
    // by their kind, so two neighbours of kind 0 come out as "[a]0[b]0".
    s.enumerateAttributeInRange(
        QYEmphasisAttributeName, Range(0, s.length()), [&](const core::Id &value, Range r, bool *) {
            const QString text = s.string().mid(r.location, r.length);
            const auto *carrier = dynamic_cast<EmphasisCarrier *>(value.get());
            out += carrier ? QStringLiteral("[%1]%2").arg(text).arg(carrier->kind()) : text;
        });
    return out;
}

QString fontAt(const core::AttributedString &s, qsizetype index)
{
    // Describes one character as font name, size and, only where a foreground colour is set, its
    // colour. A text without a colour attribute therefore reads "Helvetica 12" with nothing after
    // it.
    const auto font = core::cast<ui::Font>(s.attributeAtIndex(ui::FontAttributeName, index));
    QString out = font ? QStringLiteral("%1 %2").arg(font->fontName()).arg(font->pointSize())
                       : QStringLiteral("none");
    // Components run from 0 to 1 and are rounded, not cut off: 74/255 is about 0.2902 and could
    // land just under 74 when multiplied back.
    if (const auto color =
            core::cast<ui::Color>(s.attributeAtIndex(ui::ForegroundColorAttributeName, index)))
        out += QStringLiteral(" rgb(%1,%2,%3)")
                   .arg(qRound(color->redComponent() * 255))
                   .arg(qRound(color->greenComponent() * 255))
                   .arg(qRound(color->blueComponent() * 255));
    return out;
}

class EmphasisCarriers : public LiveDocuments
{
};

} // namespace

TEST_F(EmphasisCarriers, StoredEmphasesWakeExportAndStoreBack)
{
    Context context(model);
    auto body = insertSection(*context, QStringLiteral("S"))->body();
    // Each row goes the whole way: stored text, woken runs, font of the first character, LaTeX,
    // HTML and stored text again. Kind 2 passes its text to LaTeX as it is, kinds 0 and 1 both
    // give \emph, and the unknown kind 7 keeps its number and the plain font but exports no LaTeX
    // at all.
    const struct
    {
        const char *stored, *runs, *font, *latex, *html;
        // Needed where the stored form is not the canonical one: a missing kind and the unreadable
        // "abc" both wake as 0, and saving then writes kind=0 out.
        const char *storedBack; // null: as stored
    } cases[] = {
        {"<emphasis kind=2>\\newpage</emphasis>", "[\\newpage]2", "Courier 12 rgb(0,74,6)",
         "\\newpage", "<em>\\newpage</em>", nullptr},
        {"<emphasis kind=1>bold</emphasis>", "[bold]1", "Times-Bold 13", "\\emph{bold}",
         "<em>bold</em>", nullptr},
        {"<emphasis kind=0>it</emphasis>", "[it]0", "Times-BoldItalic 13", "\\emph{it}",
         "<em>it</em>", nullptr},
        {"<emphasis kind=7>x</emphasis>", "[x]7", "Helvetica 12", "", "<em>x</em>", nullptr},
        {"<emphasis>x</emphasis>", "[x]0", "Times-BoldItalic 13", "\\emph{x}", "<em>x</em>",
         "<emphasis kind=0>x</emphasis>"},
        {"<emphasis kind=abc>x</emphasis>", "[x]0", "Times-BoldItalic 13", "\\emph{x}",
         "<em>x</em>", "<emphasis kind=0>x</emphasis>"},
        // Two neighbours of one kind stay two.
        {"<emphasis kind=0>a</emphasis><emphasis kind=0>b</emphasis>", "[a]0[b]0",
         "Times-BoldItalic 13", "\\emph{a}", "<em>a</em>", nullptr},
    };
    RecordingGenerator generator;
    for (const auto &c : cases) {
        body->setString(QString::fromUtf8(c.stored));
        const auto woken = body->attributedString();
        EXPECT_EQ(emphasisRuns(*woken), QString::fromUtf8(c.runs)) << c.stored;
        EXPECT_EQ(fontAt(*woken, 0), QString::fromUtf8(c.font)) << c.stored;
        // The run is that of the first carrier alone. In the row with two neighbours it covers
        // "a", which is why that row expects \emph{a} and not both letters.
        Range run;
        auto *carrier = dynamic_cast<EmphasisCarrier *>(
            woken->attributeAtIndex(QYEmphasisAttributeName, 0, &run).get());
        ASSERT_TRUE(carrier) << c.stored;
        EXPECT_EQ(carrier->isLatexEmphasis(), carrier->kind() == 2);
        // An emphasis has no property of its own in the model; its kind and its text are all that
        // is stored.
        EXPECT_FALSE(carrier->property());
        const auto text = woken->attributedSubstringFromRange(run);
        EXPECT_EQ(carrier->replacementForAttributedStringLatexGenerator(text, generator),
                  QString::fromUtf8(c.latex))
            << c.stored;
        EXPECT_EQ(carrier->replacementForAttributedStringHtmlGenerator(text, generator),
                  QString::fromUtf8(c.html))
            << c.stored;
        // Storing starts from the woken text, so the body's string is built anew from the carriers
        // and not just left as it was set.
        body->setAttributedString(*woken);
        EXPECT_EQ(body->string(), QString::fromUtf8(c.storedBack ? c.storedBack : c.stored));
    }
    // Checked once after all rows: an emphasis works out both replacements without a recorded call
    // to the generator.
    EXPECT_TRUE(generator.calls().isEmpty());
}

// Removing takes the attribute away; the next font fixing gives the plain font and colour back.
TEST_F(EmphasisCarriers, RemovalLeavesPlainTextForTheNextFontFixing)
{
    Context context(model);
    auto body = insertSection(*context, QStringLiteral("S"))->body();
    body->setString(QStringLiteral("a <emphasis kind=2>\\LaTeX</emphasis> b"));
    const auto woken = body->attributedString();
    Range run;
    auto *carrier = dynamic_cast<EmphasisCarrier *>(
        woken->attributeAtIndex(QYEmphasisAttributeName, 2, &run).get());
    ASSERT_TRUE(carrier);
    // "a " takes 2 characters and \LaTeX 6, the backslash included.
    EXPECT_EQ(run, Range(2, 6));
    // Without a view there is no delegate to ask, so the removal goes through.
    EXPECT_TRUE(carrier->removeInRangeAttributedStringTextView(run, *woken, nullptr));
    EXPECT_EQ(emphasisRuns(*woken), QStringLiteral("a \\LaTeX b"));
    // Still the raw LaTeX look, although the carrier is gone: removal leaves font and colour
    // alone. A caller that wants plain text at once has to run the font fixing over the range
    // itself.
    EXPECT_EQ(fontAt(*woken, 2), QStringLiteral("Courier 12 rgb(0,74,6)"));
    fixFontAttributesInRange(*woken, Range(0, woken->length()));
    EXPECT_EQ(fontAt(*woken, 2), QStringLiteral("Helvetica 12"));
    body->setAttributedString(*woken);
    EXPECT_EQ(body->string(), QStringLiteral("a \\LaTeX b"));
}

// An emphasis woken inside an emphasised stretch wins over its range; saving writes three
// elements.
TEST_F(EmphasisCarriers, AnInnerEmphasisWinsOverItsRange)
{
    Context context(model);
    auto body = insertSection(*context, QStringLiteral("S"))->body();
    body->setString(QStringLiteral("<emphasis kind=0>a b c</emphasis>"));
    const auto woken = body->attributedString();
    auto inner = core::make<EmphasisCarrier>();
    inner->initWithBody(body);
    // The kind is set before the wake, which then gives the character the Courier font and the
    // green of kind 2.
    inner->setKind(2);
    qsizetype length = -1;
    // Range(2, 1) is the "b" of "a b c". The length handed back is that of the inner stretch, not
    // of the whole emphasis around it.
    EXPECT_TRUE(
        inner->awakeInRangeAttributedStringTextViewLength(Range(2, 1), *woken, nullptr, &length));
    EXPECT_EQ(length, 1);
    // A character carries one emphasis at a time, so the new carrier replaces the outer one over
    // its range and leaves the outer one on both sides.
    EXPECT_EQ(emphasisRuns(*woken), QStringLiteral("[a ]0[b]2[ c]0"));
    EXPECT_EQ(fontAt(*woken, 2), QStringLiteral("Courier 12 rgb(0,74,6)"));
    // The stored form has no nesting: the outer emphasis is written as two elements with the inner
    // one between them.
    body->setAttributedString(*woken);
    EXPECT_EQ(body->string(), QStringLiteral("<emphasis kind=0>a </emphasis><emphasis "
                                             "kind=2>b</emphasis><emphasis kind=0> c</emphasis>"));
}
