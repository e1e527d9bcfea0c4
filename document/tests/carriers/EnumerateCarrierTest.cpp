// Lists: marked lines woken into nested itemize and enumerate lists and stored back byte for
// byte, the shown markers and paragraph styles, nested counters, removal, refusals, and the
// LaTeX and HTML of a nested list against golden files.
#include "CarrierTexts.h"

#include <document/carriers/EnumerateCarrier.h>
#include <document/carriers/ItemizeNode.h>
#include <document/model/Body.h>
#include <document/testing/DocumentFixture.h>
#include <document/testing/RecordingGenerator.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/ui/text/ParagraphStyle.h>

#include <tests/support/Scaling.h>

#include <QFile>

using namespace documenttest;
using namespace carriertest;
using namespace tessaline;
using core::Range;

namespace {

// An absolute path put together at compile time from the source directory, so the golden files are
// found whatever folder the tests are started from.
const QString GoldenFolder = QStringLiteral(QUILLARY_SOURCE_DIR "/document/tests/data/carriers/");

QString golden(const QString &name)
{
    // A file that cannot be opened gives an empty string, so a missing golden file shows as a
    // failed comparison with the carrier's output.
    QFile file(GoldenFolder + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One leading blank per level: the bullets are at level 0, " - " at level 1. There is no line feed
// at the end, so the closing tag follows "Plums" directly.
const QString Apples =
    QStringLiteral("\u2022 Apples\n\u2022 Pears\n - ripe\n - green\n\u2022 Plums");

// One line per paragraph: its text, the kind and level of the marker at its start (when it has
// one), and its style: first-line indent, indent, spacing and tab stops.
QStringList paragraphs(const core::AttributedString &s)
{
    QStringList out;
    const QString &text = s.string();
    // The step is at the end of the body, to one past the line feed. It therefore moves at least
    // one character each time, and a text that ends in a line feed gives no empty last line.
    for (qsizetype p = 0; p < text.size();) {
        const qsizetype lineFeed = text.indexOf(u'\n', p);
        const qsizetype stop = lineFeed < 0 ? text.size() : lineFeed + 1;
        // Tabs become a visible backslash and t, so the expected lines can tell them from blanks.
        QString line = text.mid(p, stop - p).replace(u'\t', QStringLiteral("\\t"));
        line.remove(u'\n');
        Range marker;
        // Looked up at the paragraph's first character only. The length of the marker's run is
        // printed too: 2 for a bullet and its tab, 3 for "1." and its tab.
        if (const auto dic = core::cast<core::Dictionary>(
                s.attributeAtIndex(QYEnumerateMarkerAttributeName, p, &marker)))
            line += QStringLiteral(" | marker %1/%2 over %3")
                        .arg(core::textOf(dic->objectForKey(QStringLiteral("kind"))),
                             core::textOf(dic->objectForKey(QStringLiteral("level"))))
                        .arg(marker.length);
        const auto style =
            core::cast<ui::ParagraphStyle>(s.attributeAtIndex(ui::ParagraphStyleAttributeName, p));
        // A second lookup for the extent of the style, which the check below needs.
        Range styled;
        (void)s.attributeAtIndex(ui::ParagraphStyleAttributeName, p, &styled);
        if (style) {
            line += QStringLiteral(" | %1 %2 %3")
                        .arg(style->firstLineHeadIndent())
                        .arg(style->headIndent())
                        .arg(style->paragraphSpacing());
            for (const ui::TextTab &tab : style->tabStops())
                line += QStringLiteral(" tab %1%2")
                            .arg(tab.type == ui::TextTabType::LeftTab ? QStringLiteral("L")
                                                                      : QStringLiteral("?"))
                            .arg(tab.location);
            // The style has to reach the line feed, or the end of the text on the last line. The
            // line feed itself may lie outside it, so only a style that stops within the visible
            // line is reported.
            if (styled.max() < (lineFeed < 0 ? stop : lineFeed))
                line += QStringLiteral(" (style ends early)");
        }
        out << line;
        p = stop;
    }
    return out;
}

// The typed text as a plain string woken by a list carrier over all of it.
struct Woken
{
    Ref<core::MutableAttributedString> text;
    // Kept together with the text because the same carrier is used again later to store and to
    // remove the list.
    Ref<EnumerateCarrier> carrier = core::make<EnumerateCarrier>();
    bool woken = false;
    // A value no wake can give, so a length that was never written cannot pass for a real one.
    qsizetype length = -1;
};

// Needs neither a body nor a view, so the plain tests can use it without a document, and no
// delegate can refuse. The caller has to look at the woken flag, since a text that is not a list
// comes back unchanged.
Woken wakeList(const QString &typed)
{
    Woken w;
    w.text = core::MutableAttributedString::with(typed);
    w.carrier->initWithBody(nullptr);
    w.woken = w.carrier->awakeInRangeAttributedStringTextViewLength(Range(0, typed.size()), *w.text,
                                                                    nullptr, &w.length);
    return w;
}

// For the tests that need a model. The others use the separate suite EnumerateCarrier, since a
// test suite cannot mix tests with and without a fixture class.
class EnumerateCarriers : public LiveDocuments
{
};

} // namespace

TEST_F(EnumerateCarriers, MarkedLinesWakeAsNestedListsAndStoreBackByteForByte)
{
    Context context(model);
    auto section = insertSection(*context, QStringLiteral("S"));
    auto body = section->body();
    const QString stored =
        QStringLiteral("Fruit:\n<enumerate>") + Apples + QStringLiteral("</enumerate>\nEnd");
    body->setString(stored);
    const auto woken = body->attributedString();
    // The indents grow by 40 from level 0 to level 1, from 20 and 40 to 60 and 80. The tab stop
    // equals the indent of the following lines, so the text after the marker lines up with its
    // wrapped lines.
    EXPECT_EQ(paragraphs(*woken),
              QStringList({"Fruit:", "\u2022\\tApples | marker 0/0 over 2 | 20 40 20 tab L40",
                           "\u2022\\tPears | marker 0/0 over 2 | 20 40 20 tab L40",
                           "1.\\tripe | marker 1/1 over 3 | 60 80 20 tab L80",
                           "2.\\tgreen | marker 1/1 over 3 | 60 80 20 tab L80",
                           "\u2022\\tPlums | marker 0/0 over 2 | 20 40 20 tab L40", "End"}));
    Range run;
    auto *carrier = dynamic_cast<EnumerateCarrier *>(
        woken->attributeAtIndex(QYEnumerateAttributeName, 7, &run).get());
    ASSERT_TRUE(carrier);
    // "Fruit:" and its line feed take 7 characters. The run ends before the line feed in front of
    // "End", so that line feed belongs to the plain text and not to the list.
    EXPECT_EQ(run, Range(7, woken->string().indexOf(QLatin1String("\nEnd")) - 7));
    EXPECT_FALSE(carrier->property());
    // The wake also marks the list with the body it belongs to.
    EXPECT_EQ(woken->attributeAtIndex(QYBodyAttributeName, run.location).get(), body.get());

    RecordingGenerator generator;
    // The exports get only the list's own stretch, with its shown markers and not the typed ones.
    const auto list = woken->attributedSubstringFromRange(run);
    EXPECT_EQ(carrier->replacementForAttributedStringLatexGenerator(list, generator),
              golden(QStringLiteral("apples.tex")));
    EXPECT_EQ(carrier->replacementForAttributedStringHtmlGenerator(list, generator),
              golden(QStringLiteral("apples.html")));
    EXPECT_TRUE(generator.calls().isEmpty());

    body->setAttributedString(*woken);
    EXPECT_EQ(body->string(), stored);
    // Saving must not alter the string either, so it is compared once more afterwards.
    context->saveChanges();
    EXPECT_EQ(body->string(), stored);
}

// The shown form of typed lists, each stored back and removed again to its typed lines.
TEST(EnumerateCarrier, NestedListsShowTheirCountersAndComeBackAsTyped)
{
    const struct
    {
        const char *name;
        QString typed, shown; // shown empty: refused
    } cases[] = {
        {"itemize in itemize in itemize", u"\u2022 a\n \u2022 b\n  \u2022 c\n   \u2022 d"_qs,
         u"\u2022\ta\n-\tb\n+\tc\n\u2022\td"_qs},
        {"enumerate in enumerate", "- a\n - b\n - c\n  - d\n   - e",
         u"1.\ta\n(a)\tb\n(b)\tc\nA.\td\n1.\te"_qs},
        {"lists of the other kind count apart", u"- a\n \u2022 b\n  - c"_qs,
         u"1.\ta\n\u2022\tb\n(a)\tc"_qs},
        {"the other kind's marker at the same depth is item text", u"\u2022 a\n- b\n\u2022 c"_qs,
         u"\u2022\ta\n- b\n\u2022\tc"_qs},
        {"a deeper marker without list above it is item text", u"\u2022 a\n  \u2022 b"_qs,
         u"\u2022\ta\n  \u2022 b"_qs},
        {"text after a nested list belongs to its last item", u"\u2022 a\n - b\nmore\n\u2022 c"_qs,
         u"\u2022\ta\n1.\tb\nmore\n\u2022\tc"_qs},
        {"an empty item", u"\u2022 \n\u2022 x"_qs, u"\u2022\t\n\u2022\tx"_qs},
        {"a blank before the first marker", u" \u2022 a\n\u2022 b"_qs, {}},
        {"text before the first marker", u"x\n\u2022 a"_qs, {}},
        {"nothing", "", {}},
    };
    for (const auto &c : cases) {
        Woken w = wakeList(c.typed);
        // A refused text has to stay exactly as typed, without the list attribute. The length is
        // tested before index 0 is read because one of these texts is empty.
        if (c.shown.isEmpty()) {
            EXPECT_FALSE(w.woken) << c.name;
            EXPECT_EQ(w.text->string(), c.typed) << c.name;
            EXPECT_FALSE(w.text->length() && w.text->attributeAtIndex(QYEnumerateAttributeName, 0))
                << c.name;
            continue;
        }
        ASSERT_TRUE(w.woken) << c.name;
        EXPECT_EQ(w.text->string(), c.shown) << c.name;
        // The shown text can be longer than the typed one: "- a" has 3 characters, "1.", a tab and
        // "a" have 4.
        EXPECT_EQ(w.length, c.shown.size()) << c.name;

        // Storing rewrites the text it is given, so it works on a copy; the removal below still
        // needs the woken text with its markers.
        auto stored = core::cast<core::MutableAttributedString>(w.text->mutableCopy());
        qsizetype length = -1;
        w.carrier->shutdownInRangeAttributedStringLength(Range(0, stored->length()), *stored,
                                                         &length);
        EXPECT_EQ(stored->string(), "<enumerate>" + c.typed + "</enumerate>") << c.name;
        // After storing, the length counts the tags as well and not only the items between them.
        EXPECT_EQ(length, stored->length()) << c.name;

        EXPECT_TRUE(w.carrier->removeInRangeAttributedStringTextView(Range(0, w.text->length()),
                                                                     *w.text, nullptr));
        EXPECT_EQ(w.text->string(), c.typed) << c.name;
        // The same string is not enough: a list, marker or paragraph style attribute left behind
        // would still treat plain text as a list.
        for (qsizetype i = 0; i < w.text->length(); ++i)
            for (const QString &name : {QYEnumerateAttributeName, QYEnumerateMarkerAttributeName,
                                        ui::ParagraphStyleAttributeName})
                EXPECT_FALSE(w.text->attributeAtIndex(name, i))
                    << c.name << ": " << name.toStdString() << " at " << i;
    }
}

TEST(EnumerateCarrier, TheTreeOfANestedList)
{
    // The line "after" has no marker and so becomes part of the last item, 'Plums\nafter'.
    const auto text = core::AttributedString::with(Apples + QStringLiteral("\nafter"));
    const auto nodes = EnumerateCarrier::nodesForAttributedStringLevel(*text, 0);
    ASSERT_TRUE(nodes);
    // The lambda takes itself as its first argument because it has no name to call itself by. Each
    // node prints as kind/level/counter and its text, with its children in braces.
    const auto describe = [](const auto &self, const core::Array &list) -> QString {
        QStringList out;
        for (const core::Id &n : list) {
            const auto node = core::cast<ItemizeNode>(n);
            QString line = QStringLiteral("%1/%2/%3 '%4'")
                               .arg(node->kind())
                               .arg(node->level())
                               .arg(node->counter())
                               .arg(node->attributedString()->string());
            if (node->children())
                line += QStringLiteral(" {%1}").arg(self(self, *node->children()));
            out << line;
        }
        return out.join(QStringLiteral(", "));
    };
    // The item texts have lost their markers but keep their line feeds. The nested items have
    // level 1 but counter 0, since they are the first enumerate inside an itemize.
    EXPECT_EQ(describe(describe, *nodes),
              QStringLiteral("0/0/0 'Apples\n', 0/0/0 'Pears\n' {1/1/0 'ripe\n', 1/1/0 'green\n'}, "
                             "0/0/0 'Plums\nafter'"));
    // A typed marker starts with the line feed before it, then one blank per level, the sign and a
    // blank: two blanks for level 2.
    EXPECT_EQ(EnumerateCarrier::itemizeMarkerForLevel(2), QStringLiteral("\n  \u2022 "));
    EXPECT_EQ(EnumerateCarrier::enumerateMarkerForLevel(1), QStringLiteral("\n - "));
    // A kind other than 0 and 1 has no marker and gives an empty string.
    EXPECT_EQ(EnumerateCarrier::markerForDic(*core::Dictionary::with(
                  {{"kind", core::Number::withInt(2)}, {"level", core::Number::withInt(0)}})),
              QString());

    // Letters go on past "z" and "Z" as the next character code.
    auto node = core::make<ItemizeNode>();
    node->setKind(1);
    node->setCounter(1);
    // The index counts from zero, so 26 is the 27th item: "a" is 97, and 97 + 26 is 123, the
    // brace. In the same way "A", 65, leads to 91, the square bracket, while counter 3 is back at
    // numbers and gives 27.
    EXPECT_EQ(node->displayMarkerForIndex(26), QStringLiteral("({)\t"));
    node->setCounter(2);
    EXPECT_EQ(node->displayMarkerForIndex(26), QStringLiteral("[.\t"));
    node->setCounter(3);
    EXPECT_EQ(node->displayMarkerForIndex(26), QStringLiteral("27.\t"));
}

// A long list wakes, is stored and removed in time proportional to its length: eight times the
// items cost about eight times as much, not sixty-four.
TEST(EnumerateCarrier, LongListsTakeTimeInProportion)
{
    const auto typedList = [](int items) {
        QString typed;
        for (int i = 0; i < items; ++i)
            typed += QStringLiteral("\u2022 item %1\n - part\n - part\n").arg(i);
        // Drops the last line feed, so the text ends with an item, as the typed lists above do.
        typed.chop(1);
        return typed;
    };
    const auto perItem = [&](int items) {
        const QString typed = typedList(items);
        // The block builds a new list on each call, so it can be repeated. Its checks leave only
        // the block when they fail, not the whole test.
        return bestNanosecondsPerUnit(items, [&] {
            Woken w = wakeList(typed);
            ASSERT_TRUE(w.woken);
            auto stored = core::cast<core::MutableAttributedString>(w.text->mutableCopy());
            w.carrier->shutdownInRangeAttributedStringLength(Range(0, stored->length()), *stored,
                                                             nullptr);
            ASSERT_TRUE(w.carrier->removeInRangeAttributedStringTextView(Range(0, w.text->length()),
                                                                         *w.text, nullptr));
            // Comparing with the typed text keeps the measurement honest: a run that did less than
            // the full round trip would fail and not just look fast.
            ASSERT_EQ(w.text->string(), typed);
        });
    };
    const double small = perItem(300);
    const double large = perItem(2400);
    // The times are per item, so work in proportion gives a ratio near 1 and quadratic work one
    // near 8, as 2400 is 8 times 300. The limit of 4 leaves room for noise and still catches the
    // second.
    EXPECT_LT(large / small, 4.0) << small << " ns per item at 300, " << large << " at 2400";
}

// Many screens of body text, each paragraph with a theorem, two emphases and a list, wake and
// store back whole; four times the text costs about four times as much (a walk over the text
// for each stretch would make it sixteen).
TEST_F(EnumerateCarriers, ManyScreensOfCarriersWakeAndStoreInProportion)
{
    Context context(model);
    const Paper paper = paperWithTheorem(*context);
    // All paragraphs refer to the same saved theorem by its key, so only the text grows with the
    // count and not the number of objects in the model.
    const auto textOf = [&](int paragraphs) {
        QString stored;
        for (int i = 0; i < paragraphs; ++i)
            stored += QStringLiteral("<theorem propertyId=%1>Lemma (%2) Every chain <emphasis "
                                     "kind=0>has</emphasis> a bound <emphasis "
                                     "kind=2>\\ref{x}</emphasis>.</theorem>\nText %2:\n<enumerate>"
                                     "\u2022 a\n - b\n - c\n\u2022 d</enumerate>\n")
                          .arg(paper.key)
                          .arg(i);
        return stored;
    };
    const auto roundTrip = [&](const QString &stored) {
        // The stored text is copied into the block because the argument is a temporary that is
        // gone by the time the block runs. The paper is held by reference and has to outlive the
        // block, as it does here.
        return [&paper, stored] {
            paper.body->setString(stored);
            const auto woken = paper.body->attributedStringWithCountCenterPropertyObserver(
                paper.document->countCenter().get(), nullptr);
            paper.body->setAttributedString(*woken);
            // The check is part of the timed work in both sizes, so it weighs on each in
            // proportion to its text.
            ASSERT_EQ(paper.body->string(), stored);
        };
    };
    // Again a ratio per paragraph: near 1 when the cost is in proportion, near 4 when it is
    // quadratic, as 200 is 4 times 50. The limit of 3 lies between the two.
    const double ratio = perUnitRatio(50, roundTrip(textOf(50)), 200, roundTrip(textOf(200)));
    EXPECT_LT(ratio, 3.0) << "a paragraph at 200 costs " << ratio << " times one at 50";
}
