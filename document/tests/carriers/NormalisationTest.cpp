// The normalisation of woken and edited body texts: display and inline formulas, equation
// arrays aligned and numbered together, formula labels, line types, fonts and title
// highlights. Texts are written with "F" for a formula and "N" for a numbered one.
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/FormulaCell.h>
#include <document/model/Body.h>
#include <document/model/Link.h>
#include <document/model/Section.h>
#include <document/settings/InfoCenter.h>
#include <document/testing/DocumentFixture.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>
#include <document/text/TextAttributeNames.h>

#include <formula/parts/ExpressionPart.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>

using namespace documenttest;
using namespace tessaline;
using core::Range;

namespace {

// Gives each test a live editing context and a body in it. The text builder adds to the shared
// list of carriers, so a test that builds a second text must clear the list first if it wants to
// index or count the carriers of that text alone.
class Normalisation : public LiveDocuments
{
protected:
    void SetUp() override
    {
        // Must come first, since the context below is created for the model of the base fixture.
        LiveDocuments::SetUp();
        context = FBEditingContext::createEditingContextForModel(model);
        body = insertSection(*context, QStringLiteral("N"))->body();
    }
    void TearDown() override { context->shutdown(); }

    // The pattern with each "F" or "N" woken into a formula of the MathML (numbered for "N",
    // without its label: the normalisation puts that in).
    Ref<core::MutableAttributedString> text(const QString &pattern, const QStringList &mathml = {})
    {
        auto s = core::MutableAttributedString::with(pattern);
        s->addAttribute(QYBodyAttributeName, body, Range(0, s->length()));
        // Counts down along with the backward walk, so the MathML list is still matched in reading
        // order: in "F\nF\nF\n" the formula at index 4 is met first and takes entry 2.
        int n = int(pattern.count(u'F') + pattern.count(u'N'));
        // Backwards, because replacing a letter by its MathML and waking it changes the length
        // only from that place on; the pattern's indices before it stay valid for the string.
        for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
            if (pattern[i] != u'F' && pattern[i] != u'N')
                continue;
            --n;
            // A formula without an entry in the list becomes a=b, which has a compare symbol to
            // align on.
            const QString formula =
                mathml.value(n, QStringLiteral("<apply><eq/><ci>a</ci><ci>b</ci></apply>"));
            s->replaceCharactersInRange(Range(i, 1), formula);
            auto carrier = core::make<FormulaCarrier>();
            carrier->initWithBody(body);
            EXPECT_TRUE(carrier->awakeInRangeAttributedStringTextViewLength(
                Range(i, formula.size()), *s, nullptr, nullptr));
            // Set only after waking, as a carrier that is already numbered would bring its tabs
            // and brackets into the text when it wakes.
            carrier->setNumbered(pattern[i] == u'N');
            // Inserting at the front undoes the backward order, so index 0 is the first formula of
            // the text.
            carriers.insert(carriers.begin(), carrier);
        }
        return s;
    }

    static bool centred(const core::AttributedString &s, qsizetype i)
    {
        const auto style = core::cast<ui::ParagraphStyle>(
            s.attributeAtIndex(ui::ParagraphStyleAttributeName, i, nullptr));
        return style && style->alignment() == ui::TextAlignment::Center;
    }
    // "c" for each centred character, "." for the others; "m" where the array mark is.
    static QString shape(const core::AttributedString &s)
    {
        // The array mark is looked at first, so an "m" says nothing about whether that character
        // is centred as well.
        QString out;
        for (qsizetype i = 0; i < s.length(); ++i)
            out += s.attributeAtIndex(QYEquationArrayAttributeName, i, nullptr) ? u'm'
                   : centred(s, i)                                              ? u'c'
                                                                                : u'.';
        return out;
    }
    // Makes the expected texts readable: the attachment character shows as "F", numbered or not, a
    // tab as "T" and a line feed as "/".
    static QString visible(const core::AttributedString &s)
    {
        QString out = s.string();
        return out.replace(ui::AttachmentCharacter, u'F').replace(u'\t', u'T').replace(u'\n', u'/');
    }

    Ref<FBEditingContext> context;
    Ref<Body> body;
    std::vector<Ref<FormulaCarrier>> carriers;
    ui::TestFontScope fonts;
};

} // namespace

TEST_F(Normalisation, DisplayInlineAndArrays)
{
    const struct
    {
        const char *pattern;
        const char *inlineFlags; // per formula: 1 inline, 0 display
        // One letter per character, line feeds included. In "x\n\tF\twords\nz" the nine "c" run
        // from the tab at 2 to the line feed at 10, so the whole paragraph is centred and its
        // neighbours are not.
        const char *shape;
    } cases[] = {
        {"a F b", "1", "....."},         {"F\nb", "0", "mm."},
        {"a\nF\nF\nb", "00", "..mmmm."}, {"x\n\tF\twords\nz", "0", "..ccccccccc."},
        {"\tF\n", "0", "ccc"}, // the tab is no formula: centred, no array
    };
    for (const auto &c : cases) {
        // Without this the carriers of the previous pattern would stay in the list and add their
        // flags to the string compared below.
        carriers.clear();
        auto s = text(QString::fromUtf8(c.pattern));
        fixPropertyAttributesInRangeCountCenter(*s, Range(0, s->length()), nullptr);
        QString flags;
        for (const auto &carrier : carriers)
            flags += carrier->isTextFormula() ? u'1' : u'0';
        EXPECT_EQ(flags, QString::fromUtf8(c.inlineFlags)) << c.pattern;
        EXPECT_EQ(shape(*s), QString::fromUtf8(c.shape)) << c.pattern;
    }
}

TEST_F(Normalisation, NumberingLabelsAndAlignment)
{
    // The constructive flag: one numbered numbers all; one unnumbered un-numbers all.
    for (const bool constructive : {true, false}) {
        carriers.clear();
        // Each text mixes both kinds, so the flag alone decides: with it the single numbered
        // formula wins, without it the single unnumbered one does.
        auto s = text(constructive ? "N\nF\nF\n" : "N\nN\nF\n");
        InfoCenter::sharedCenter()->setConstructive(constructive);
        fixPropertyAttributesInRangeCountCenter(*s, Range(0, s->length()), nullptr);
        for (const auto &carrier : carriers)
            EXPECT_EQ(carrier->isNumbered(), constructive);
        // The backslashes only keep two question marks and a bracket from being read as a
        // trigraph; the label text is three plain question marks in brackets.
        EXPECT_EQ(visible(*s), constructive ? "FTT(?\?\?)/FTT(?\?\?)/FTT(?\?\?)/" : "F/F/F/");
    }
    InfoCenter::sharedCenter()->setConstructive(false);

    // Numbering a lone formula inserts its label; un-numbering takes it away with its number.
    carriers.clear();
    auto lone = text("a\nF\nb");
    // This changes the carrier only; the label enters the text when the labels are fixed.
    carriers[0]->setNumbered(true);
    Range edited;
    fixFormulaLabelsInRangeEditedRange(*lone, Range(0, lone->length()), &edited);
    EXPECT_EQ(visible(*lone), "a/FTT( )/b");
    // The label is five characters, two tabs, a bracket, a blank and a bracket, inserted right
    // after the formula at 2, hence location 3 and length 5.
    EXPECT_EQ(edited, Range(3, 5));
    EXPECT_EQ(lineTypeAtIndex(*lone, 2), 2);
    // Index 6 is the blank between the brackets. With "12" in its place the label is six
    // characters long, so its removal cannot rely on the length it was inserted with.
    lone->replaceCharactersInRange(Range(6, 1), QStringLiteral("12"));
    carriers[0]->setNumbered(false);
    fixFormulaLabelsInRangeEditedRange(*lone, Range(0, lone->length()), &edited);
    EXPECT_EQ(visible(*lone), "a/F/b");
    // A removal alone reports no edited range, so callers must check for NotFound before using the
    // location.
    EXPECT_EQ(edited.location, Range::NotFound);

    // Among words: no label, and one it had goes.
    carriers.clear();
    auto among = text("x N y\n");
    fixFormulaLabelsInRangeEditedRange(*among, Range(0, among->length()), &edited);
    EXPECT_EQ(visible(*among), "x F y/");
    carriers.clear();
    auto labelled = text("N\n");
    fixFormulaLabelsInRangeEditedRange(*labelled, Range(0, labelled->length()), &edited);
    // The first pass gave the formula a label, as it stood alone on its line. The words put before
    // it turn it into one among words, and the second pass must take the label out again.
    labelled->replaceCharactersInRange(Range(0, 0), QStringLiteral("words "));
    fixFormulaLabelsInRangeEditedRange(*labelled, Range(0, labelled->length()), &edited);
    EXPECT_EQ(visible(*labelled), "words F/");

    // Line types.
    carriers.clear();
    auto lines = text("N\nF\twords\nend");
    fixFormulaLabelsInRangeEditedRange(*lines, Range(0, lines->length()), &edited);
    EXPECT_EQ(lineTypeAtIndex(*lines, 0), 2);
    // The label has made the first line seven characters long with its line feed, so index 7 is
    // the second formula, the one followed by a tab and words.
    EXPECT_EQ(lineTypeAtIndex(*lines, 7), 4);
    EXPECT_EQ(lineTypeAtIndex(*lines, lines->length() - 1), 0);

    // The array "a=b", "cc=d", "e": one width L + W, margins L - m, in float.
    carriers.clear();
    auto array = text("F\nF\nF\n", {QStringLiteral("<apply><eq/><ci>a</ci><ci>b</ci></apply>"),
                                    QStringLiteral("<apply><eq/><ci>cc</ci><ci>d</ci></apply>"),
                                    QStringLiteral("<ci>e</ci>")});
    fixPropertyAttributesInRangeCountCenter(*array, Range(0, array->length()), nullptr);
    float left = 0, right = 0;
    for (const auto &carrier : carriers) {
        // A formula without a compare symbol, here "e", has no margin: it adds nothing to the left
        // side and its whole width counts for the right.
        const std::optional<float> m = carrier->leftMarginToCompareSymbol();
        left = std::max(left, m.value_or(0.0f));
        right = std::max(right, m ? carrier->size().width - *m : carrier->size().width);
    }
    ASSERT_TRUE(carriers[1]->leftMarginToCompareSymbol());
    ASSERT_FALSE(carriers[2]->leftMarginToCompareSymbol());
    // The second formula therefore sets the left side, and the first must be moved to bring its
    // symbol under the same position.
    EXPECT_GT(*carriers[1]->leftMarginToCompareSymbol(), *carriers[0]->leftMarginToCompareSymbol());
    for (const auto &carrier : carriers) {
        // A border is in force only when it is wider than the formula itself. One that already
        // fills the common width keeps its natural size, which is compared in float because that
        // is how the sum was made.
        if (carrier->cell()->isBorderValid())
            EXPECT_EQ(carrier->cell()->cellSize().width, double(left + right));
        else
            EXPECT_EQ(float(carrier->cell()->cellSize().width), left + right);
    }
    // Makes sure the loop above really met a widened cell and did not pass on natural sizes alone.
    EXPECT_TRUE(carriers[0]->cell()->isBorderValid());
}

TEST_F(Normalisation, FontsHighlightsAndLineFeeds)
{
    auto link = insert<Link>(*context, QStringLiteral("Link"));
    auto s = core::MutableAttributedString::with(QStringLiteral("plain link plain"));
    s->addAttribute(QYLinkAttributeName, link, Range(6, 4));
    fixFontAttributesInRange(*s, Range(0, s->length()));
    // One index in each run: 6 is the first letter of the link, 11 the first letter after the
    // blank that follows it. All get the same font, but only the link gets a colour.
    for (const qsizetype i : {0, 6, 11}) {
        const auto font =
            core::cast<ui::Font>(s->attributeAtIndex(ui::FontAttributeName, i, nullptr));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->fontName(), QStringLiteral("Helvetica"));
        EXPECT_EQ(font->pointSize(), 12.0);
        EXPECT_EQ(bool(s->attributeAtIndex(ui::ForegroundColorAttributeName, i, nullptr)), i == 6);
    }

    auto titled = core::MutableAttributedString::with(QStringLiteral("Title\nbody"));
    titled->addAttribute(QYSectionTitleAttributeName, core::Number::withInt(1), Range(0, 6));
    // The highlight has to be seen before the fonts are fixed, because that step sets the bold
    // title font and takes the background away again.
    highlightSectionTitles(*titled);
    EXPECT_TRUE(titled->attributeAtIndex(ui::BackgroundColorAttributeName, 2, nullptr));
    fixFontAttributesInRange(*titled, Range(0, titled->length()));
    const auto bold =
        core::cast<ui::Font>(titled->attributeAtIndex(ui::FontAttributeName, 2, nullptr));
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->fontName(), QStringLiteral("Helvetica-Bold"));
    EXPECT_EQ(bold->pointSize(), 18.0);
    EXPECT_FALSE(titled->attributeAtIndex(ui::BackgroundColorAttributeName, 2, nullptr));

    // A line feed typed after a formula, and an empty line.
    auto typed = text("F\n\n");
    // Stretches the formula's attribute over the first line feed, the state in which a character
    // typed right behind the formula would have taken it over.
    typed->addAttribute(QYFormulaAttributeName, carriers.back(), Range(0, 2));
    typed->addAttribute(ui::ParagraphStyleAttributeName, ui::MutableParagraphStyle::with(),
                        Range(0, 3));
    // The range holds both line feeds. The one at 1 ends the formula's line: it loses the formula
    // but keeps its paragraph style. The one at 2 is an empty line and loses the style.
    fixLinefeedAttributesInRange(*typed, Range(1, 2));
    EXPECT_FALSE(typed->attributeAtIndex(QYFormulaAttributeName, 1, nullptr));
    EXPECT_TRUE(typed->attributeAtIndex(ui::ParagraphStyleAttributeName, 1, nullptr));
    EXPECT_FALSE(typed->attributeAtIndex(ui::ParagraphStyleAttributeName, 2, nullptr));
}
