// Theorems on the real server: stored texts woken with the document's count centre and stored
// back whole, their layout, numbering, fonts, links, LaTeX and HTML, removal, and the rows a
// text must leave alone.
#include "CarrierTexts.h"

#include <document/bodytext/ObjectUnarchiverProtocol.h>
#include <document/carriers/EmphasisCarrier.h>
#include <document/carriers/TheoremCarrier.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Reference.h>
#include <document/model/Theorem.h>
#include <document/numbering/CountCenter.h>
#include <document/testing/DocumentFixture.h>
#include <document/testing/RecordingGenerator.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <tests/support/LogCapture.h>

using namespace documenttest;
using namespace carriertest;
using namespace tessaline;
using core::Range;

namespace {

// Each test builds its objects in an editing context, wakes a stored text through wake() and
// checks the string, its attributes and the rows behind it. The expected labels are built from the
// number the count centre reports, so no test depends on how many documents were numbered before
// it in this process.
class TheoremCarriers : public LiveDocuments
{
protected:
    // Puts the stored text into the body first and then asks that body for its attributed string,
    // so the test takes the same way as text read from a row. The count centre is the one of the
    // paper's own document, which is why labels start with that document's number. The observer is
    // null, as no test here listens for properties.
    static Ref<core::MutableAttributedString> wake(Paper &p, const QString &stored)
    {
        // QString::replace works in place, so it is done on a copy and the caller can wake the
        // same text again. A text without %K passes through unchanged.
        p.body->setString(QString(stored).replace(QStringLiteral("%K"), p.key));
        return p.body->attributedStringWithCountCenterPropertyObserver(
            p.document->countCenter().get(), nullptr);
    }

    // Reads the relationship through its key, so the count is that of the objects in the context
    // and takes in theorems that waking has made but no save has written yet.
    static qsizetype propertyCount(Body &body)
    {
        return core::cast<core::Array>(body.valueForKey(QStringLiteral("properties")))->count();
    }
};

} // namespace

TEST_F(TheoremCarriers, StoredTheoremsWakeLaidOutAndStoreBackWhole)
{
    // The cases share one paper and one theorem row, so each pass of the loop wakes a new text
    // onto the theorem the previous pass left behind.
    Context context(model);
    Paper p = paperWithTheorem(*context);
    const QString n = QString::number(p.document->countCenter()->documentNumber());
    const struct
    {
        // Here %K stands for the key of the paper's theorem. It appears in the element and again
        // in the LaTeX label, so both must name the same row.
        const char *stored;
        const char *woken;                // %N: the document number
        // A run is written as its text, a bar and the letters of the flags below. Waking puts the
        // label and one blank behind the key word, and S covers those two pieces: with document
        // number 5, "Theorem (Pythagoras) In" becomes "Theorem 5.1 (Pythagoras) In". The blank
        // after the label belongs to the head (THS) when an addition follows, and not (TS) when
        // the statement comes next.
        std::vector<const char *> layout; // runs of the theorem's stretch; empty: no theorem
        // The key word picks the LaTeX environment, theorem_0 for Theorem and theorem_1 for Lemma.
        // Neither export repeats the label as LaTeX text: LaTeX gets a \label instead, while HTML
        // prints the number.
        const char *latex, *html;
    } cases[] = {
        {"<theorem propertyId=%K>Theorem (Pythagoras) In a right triangle ...</theorem>",
         "Theorem %N.1 (Pythagoras) In a right triangle ...",
         {"Theorem |TH", "%N.1|THLS", " |THS", "(Pythagoras)|TH", " |T",
          "In a right triangle ...|TB"},
         "\\begin{theorem_0}[Pythagoras]\\label{theorem%K}In a right triangle ...\\end{theorem_0}",
         "<b>Theorem</b>  <i>%N.1 (Pythagoras) In a right triangle ...</i>"},
        // "(of" does not end with ")": no addition, the rest is the statement.
        {"<theorem propertyId=%K>Theorem (of Pythagoras) ...</theorem>",
         "Theorem %N.1 (of Pythagoras) ...",
         {"Theorem |TH", "%N.1|THLS", " |TS", "(of Pythagoras) ...|TB"},
         "\\begin{theorem_0}\\label{theorem%K}(of Pythagoras) ...\\end{theorem_0}",
         "<b>Theorem</b>  <i>%N.1 (of Pythagoras) ...</i>"},
        // Two blanks make an empty second word.
        {"<theorem propertyId=%K>Lemma  x</theorem>",
         "Lemma %N.1  x",
         {"Lemma |TH", "%N.1|THLS", " |TS", " x|TB"},
         "\\begin{theorem_1}\\label{theorem%K} x\\end{theorem_1}",
         "<b>Lemma</b>  <i>%N.1  x</i>"},
        {"<theorem propertyId=%K>Remark: none</theorem>", "Remark: none", {}, nullptr, nullptr},
    };
    RecordingGenerator generator;
    for (const auto &c : cases) {
        // Fills in both the document number and the key, as the expected LaTeX needs the one and
        // the expected strings the other.
        const auto fill = [&](const char *text) {
            return QString::fromUtf8(text)
                .replace(QStringLiteral("%N"), n)
                .replace(QStringLiteral("%K"), p.key);
        };
        const auto woken = wake(p, QString::fromUtf8(c.stored));
        EXPECT_EQ(woken->string(), fill(c.woken)) << c.stored;
        // The carrier is a plain pointer to an object held as an attribute value of the string, so
        // it is used only while woken lives.
        auto *carrier = carrierAt<TheoremCarrier>(*woken, QYTheoremAttributeName, 0);
        // "Remark:" is not taken as a key word, so no carrier is made. Storing such a text gives
        // plain text without an element, and the remaining checks would have no carrier to work
        // on.
        if (c.layout.empty()) {
            EXPECT_FALSE(carrier) << c.stored;
            p.body->setAttributedString(*woken);
            EXPECT_EQ(p.body->string(), fill(c.woken)) << c.stored;
            continue;
        }
        ASSERT_TRUE(carrier) << c.stored;
        EXPECT_EQ(carrier->theorem().get(), p.theorem.get());
        // The theorem's key is the first word of the text. The same object goes from "Theorem" to
        // "Lemma" in the third case, so waking writes the key anew and does not keep the old one.
        EXPECT_EQ(p.theorem->key(), fill(c.woken).section(u' ', 0, 0));
        QStringList expected;
        for (const char *run : c.layout)
            expected << fill(run);
        // The letters are paired with the objects the attributes must hold: the theorem, head and
        // body attributes hold the carrier, the two label attributes hold the theorem row itself.
        const std::vector<Flag> flags = {
            {QYTheoremAttributeName, 'T', static_cast<core::Object *>(carrier)},
            {QYTheoremHeadAttributeName, 'H', static_cast<core::Object *>(carrier)},
            {QYLabelAttributeName, 'L', static_cast<core::Object *>(p.theorem.get())},
            {QYLabelSpaceAttributeName, 'S', static_cast<core::Object *>(p.theorem.get())},
            {QYTheoremBodyAttributeName, 'B', static_cast<core::Object *>(carrier)}};
        EXPECT_EQ(layout(*woken, Range(0, woken->length()), flags), expected) << c.stored;
        // Both generators get the whole woken string here, which works because the theorem fills
        // it from end to end.
        EXPECT_EQ(carrier->replacementForAttributedStringLatexGenerator(woken, generator),
                  fill(c.latex));
        EXPECT_EQ(carrier->replacementForAttributedStringHtmlGenerator(woken, generator),
                  fill(c.html));
        // Storing has to take the label and its blank out again. Otherwise "5.1" would become part
        // of the saved text and the next wake-up would add a second label.
        p.body->setAttributedString(*woken);
        EXPECT_EQ(p.body->string(), fill(c.stored));
    }
    // All the cases named the same key, so no wake-up made a further row. The last case stored a
    // text without any theorem element, and the row is still attached: rewriting the text alone
    // does not remove a theorem.
    EXPECT_EQ(propertyCount(*p.body), 1);
}

// The label is numbered within the document and the key word; a document keeps its number.
TEST_F(TheoremCarriers, LabelsCountPerDocumentAndKeyWord)
{
    // Two papers in one context keep the two count centres apart while everything else is shared.
    Context context(model);
    Paper first = paperWithTheorem(*context);
    Paper second = paperWithTheorem(*context);
    // The lemma is added before the second theorem but stands last in the text, and it starts with
    // the key "Theorem". The expected labels thus come from the order and the key words of the
    // text, not from the order of creation or the key given here.
    auto lemma = addProperty<Theorem>(*context, *first.body, QStringLiteral("Theorem"));
    auto again = addProperty<Theorem>(*context, *first.body, QStringLiteral("Theorem"));
    context->saveChanges();
    // arg() fills %1 and %2 but leaves %K, which wake() replaces later. The first two elements
    // share the key word and count 1, 2, while the lemma starts its own count at 1.
    const QString stored = QStringLiteral("<theorem propertyId=%K>Theorem A b</theorem>\n"
                                          "<theorem propertyId=%1>Theorem C d</theorem>\n"
                                          "<theorem propertyId=%2>Lemma E f</theorem>")
                               .arg(keyOf(again), keyOf(lemma));
    // The first paper is both created and woken before the second, which is what the consecutive
    // document numbers below rest on.
    const auto a = wake(first, stored);
    const auto b = wake(second, QStringLiteral("<theorem propertyId=%K>Theorem A b</theorem>"));
    const std::uint32_t n1 = first.document->countCenter()->documentNumber();
    const std::uint32_t n2 = second.document->countCenter()->documentNumber();
    // With n1 = 5 the second document is 6, so its only theorem is "Theorem 6.1" although the
    // first document already has a 5.1 and a 5.2.
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_EQ(a->string(),
              QStringLiteral("Theorem %1.1 A b\nTheorem %1.2 C d\nLemma %1.1 E f").arg(n1));
    EXPECT_EQ(b->string(), QStringLiteral("Theorem %1.1 A b").arg(n2));
    // Asked again, and woken again in the same process: the same labels.
    EXPECT_EQ(first.document->countCenter()->labelForTheorem(*first.theorem),
              QStringLiteral("%1.1").arg(n1));
    EXPECT_EQ(wake(first, stored)->string(), a->string());
    // A second context makes its own object for the same document row. It still gets n1, so the
    // number is not tied to one context's copy of the document.
    Context other(model);
    auto reopened =
        fetch<Document>(*other, QStringLiteral("Document"), first.document->primaryKey());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->countCenter()->documentNumber(), n1);
}

// Head in bold, statement in italics, one point above the base size; an emphasis inside a
// theorem shows the theorem's fonts; in a title the base is the title's size.
TEST_F(TheoremCarriers, FontsFollowHeadAndStatement)
{
    Context context(model);
    Paper p = paperWithTheorem(*context);
    // The text has a piece for each font case: the head with its addition, the statement, an
    // emphasis inside it, and plain text behind the theorem that shows the base font.
    const auto woken = wake(
        p, QStringLiteral("<theorem propertyId=%K>Theorem (X) one <emphasis kind=2>two</emphasis> "
                          "three</theorem> plain"));
    // Gives name and size as one string, so a mismatch in either shows in the failure message. A
    // character without a font yields "none" instead of a null access.
    const auto fontAt = [&](qsizetype i) {
        const auto font = core::cast<ui::Font>(woken->attributeAtIndex(ui::FontAttributeName, i));
        return font ? QStringLiteral("%1 %2").arg(font->fontName()).arg(font->pointSize())
                    : QStringLiteral("none");
    };
    const QString &text = woken->string();
    EXPECT_EQ(fontAt(0), QStringLiteral("Times-Bold 13"));
    // The addition in brackets is part of the head and is bold, while the label in between is not
    // checked here.
    EXPECT_EQ(fontAt(text.indexOf(QLatin1String("(X)"))), QStringLiteral("Times-Bold 13"));
    EXPECT_EQ(fontAt(text.indexOf(QLatin1String("one"))), QStringLiteral("Times-Italic 13"));
    const qsizetype emphasis = text.indexOf(QLatin1String("two"));
    // The emphasis must really have been woken, or the font check that follows would only prove
    // that ordinary statement text is italic.
    ASSERT_TRUE(carrierAt<EmphasisCarrier>(*woken, QYEmphasisAttributeName, emphasis));
    EXPECT_EQ(fontAt(emphasis), QStringLiteral("Times-Italic 13"));
    // The raw-LaTeX colour stays: the theorem names no colour.
    EXPECT_TRUE(woken->attributeAtIndex(ui::ForegroundColorAttributeName, emphasis));
    // The base is 12 points, which is where the 13 of the theorem's fonts comes from. It also
    // shows that the theorem's fonts end with its element.
    EXPECT_EQ(fontAt(text.indexOf(QLatin1String("plain"))), QStringLiteral("Helvetica 12"));

    // In a title of level 1 the base size is the title's.
    const auto title = core::cast<core::MutableAttributedString>(woken->mutableCopy());
    title->addAttribute(QYSectionTitleAttributeName, core::Number::withInt(1),
                        Range(0, title->length()));
    // Adding the title attribute does not set fonts by itself. This step works them out again from
    // the attributes, so it has to come after the attribute and before the fonts are read.
    fixFontAttributesInRange(*title, Range(0, title->length()));
    const auto titleFont = core::cast<ui::Font>(title->attributeAtIndex(ui::FontAttributeName, 0));
    // The last character lies in " plain", outside the theorem, so it carries the bare title size.
    // The comparison is relative, so the test needs no title size written down.
    const auto plainFont =
        core::cast<ui::Font>(title->attributeAtIndex(ui::FontAttributeName, title->length() - 1));
    ASSERT_TRUE(titleFont && plainFont);
    EXPECT_EQ(titleFont->fontName(), QStringLiteral("Times-Bold"));
    EXPECT_EQ(titleFont->pointSize(), plainFont->pointSize() + 1);

    // The fonts the carrier names for its key, addition and text.
    auto *carrier = carrierAt<TheoremCarrier>(*woken, QYTheoremAttributeName, 0);
    ASSERT_TRUE(carrier);
    // Returns an empty string when the dictionary has no font. That differs from the name of the
    // bold system font, so a missing entry fails the comparison.
    const auto named = [](const Ref<core::Dictionary> &attributes) {
        const auto font = core::cast<ui::Font>(attributes->objectForKey(ui::FontAttributeName));
        return font ? QStringLiteral("%1 %2").arg(font->fontName()).arg(font->pointSize())
                    : QString();
    };
    // These are the fonts the carrier reports, which are not the ones in the woken text: the key
    // is named with the bold system font at 12 points, while the text shows Times-Bold 13. For the
    // statement the two agree.
    EXPECT_EQ(named(carrier->keyFontAttributes()),
              named(core::Dictionary::with(
                  {{ui::FontAttributeName, ui::Font::boldSystemFontOfSize(12)}})));
    EXPECT_EQ(named(carrier->additionFontAttributes()), named(carrier->keyFontAttributes()));
    EXPECT_EQ(named(carrier->textFontAttributes()), QStringLiteral("Times-Italic 13"));
}

// A link shows the key word and the label, and refers to the theorem's label in LaTeX; a
// theorem edited down to two words is its plain text in LaTeX.
TEST_F(TheoremCarriers, LinksAndEditedTheoremsExport)
{
    Context context(model);
    Paper p = paperWithTheorem(*context);
    // The link needs both relations: the body finds it among its links by the key in the text, and
    // through the theorem's references it gets the key word and label to show.
    auto link = insert<Reference>(*context, QStringLiteral("Reference"));
    p.body->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("links"));
    p.theorem->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
    context->saveChanges();
    const QString n = QString::number(p.document->countCenter()->documentNumber());
    // %1 takes the link's key and %K is left for wake(). The link element is empty in the stored
    // text, so the words it shows come from the theorem at wake-up.
    const auto woken =
        wake(p, QStringLiteral("<theorem propertyId=%K>Theorem A b</theorem> see <link linkId=%1 "
                               "form=0></link>.")
                    .arg(keyOf(link)));
    EXPECT_EQ(woken->string(), QStringLiteral("Theorem %1.1 A b see Theorem %1.1.").arg(n));
    RecordingGenerator generator;
    // The reference names "theorem" plus the row's key, the same name the theorem's own LaTeX puts
    // into \label. The two must stay equal for LaTeX to resolve the link.
    EXPECT_EQ(link->replacementWithLatexGenerator(generator),
              QStringLiteral("Theorem \\ref{theorem%1}").arg(p.key));

    auto *carrier = carrierAt<TheoremCarrier>(*woken, QYTheoremAttributeName, 0);
    ASSERT_TRUE(carrier);
    // attributeAtIndex fills in the stretch of the theorem around index 0. For "Theorem 5.1 A b"
    // that is 15 characters, so the deletion takes 13 and 14 and leaves "Theorem 5.1 A".
    Range run;
    (void)woken->attributeAtIndex(QYTheoremAttributeName, 0, &run);
    woken->deleteCharactersInRange(Range(run.max() - 2, 2)); // " b"
    // The range is a plain value that does not follow the deletion. Left at its old length it
    // would reach two characters into the text behind the theorem.
    run.length -= 2;
    // The stored form would have just a key word and one more word, so no environment and no
    // \label are written. The label is left out of the plain text as well.
    EXPECT_EQ(carrier->replacementForAttributedStringLatexGenerator(
                  woken->attributedSubstringFromRange(run), generator),
              QStringLiteral("Theorem A"));
}

// The rows behind theorem elements: a deleted theorem's element gets a new row, an element
// without key makes none, and removing a theorem deletes its row.
TEST_F(TheoremCarriers, RowsFollowTheElements)
{
    Context context(model);
    Paper p = paperWithTheorem(*context);
    // Saved first and then removed, so its key once belonged to a real row and is not just an
    // invented number.
    auto gone = addProperty<Theorem>(*context, *p.body, QStringLiteral("Theorem"));
    context->saveChanges();
    const QString goneKey = keyOf(gone);
    // With false as the last argument the removal is not kept from deleting the object. The count
    // below confirms that just the paper's own theorem remains.
    p.body->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(
        gone, QStringLiteral("properties"), false);
    context->saveChanges();
    ASSERT_EQ(propertyCount(*p.body), 1);

    // A deleted theorem: a new row, with a key of its own once saved.
    auto woken =
        wake(p, QStringLiteral("<theorem propertyId=%1>Theorem A b</theorem>").arg(goneKey));
    auto *carrier = carrierAt<TheoremCarrier>(*woken, QYTheoremAttributeName, 0);
    ASSERT_TRUE(carrier && carrier->theorem());
    // The replacement exists in the context but not yet in the database, so the save further down
    // is what writes it.
    EXPECT_TRUE(carrier->theorem()->isInsertedObject());
    // The text is stored before the save and read after it. The element must then name the new
    // row's key, as the old one would lead to yet another new theorem at the next wake-up.
    p.body->setAttributedString(*woken);
    context->saveChanges();
    const QString newKey = keyOf(carrier->theorem());
    EXPECT_NE(newKey, goneKey);
    EXPECT_EQ(p.body->string(),
              QStringLiteral("<theorem propertyId=%1>Theorem A b</theorem>").arg(newKey));
    // The two are the paper's own theorem, which this text does not mention, and the replacement.
    EXPECT_EQ(propertyCount(*p.body), 2);

    // No key: the text stays plain and nothing is made.
    woken = wake(p, QStringLiteral("<theorem>Theorem A b</theorem>"));
    EXPECT_EQ(woken->string(), QStringLiteral("Theorem A b"));
    EXPECT_FALSE(woken->attributeAtIndex(QYTheoremAttributeName, 0));
    // Unchanged from above, so the element without a key neither adds a theorem nor drops one.
    EXPECT_EQ(propertyCount(*p.body), 2);

    // Removing: no label characters left, the row gone after the save.
    woken = wake(p, QStringLiteral("x <theorem propertyId=%K>Theorem (Y) b c</theorem>"));
    carrier = carrierAt<TheoremCarrier>(*woken, QYTheoremAttributeName, 2);
    ASSERT_TRUE(carrier);
    // The range must cover the whole theorem, as removal works on the stretch it is given.
    Range run;
    (void)woken->attributeAtIndex(QYTheoremAttributeName, 2, &run);
    // Takes the label with its blank out of the string and the five attributes off the rest: with
    // number 5, "x Theorem 5.1 (Y) b c" becomes "x Theorem (Y) b c". There is no text view here,
    // so null is passed.
    EXPECT_TRUE(carrier->removeInRangeAttributedStringTextView(run, *woken, nullptr));
    EXPECT_EQ(woken->string(), QStringLiteral("x Theorem (Y) b c"));
    for (const QString &name :
         {QYTheoremAttributeName, QYTheoremHeadAttributeName, QYTheoremBodyAttributeName,
          QYLabelAttributeName, QYLabelSpaceAttributeName})
        for (qsizetype i = 0; i < woken->length(); ++i)
            EXPECT_FALSE(woken->attributeAtIndex(name, i)) << name.toStdString() << " at " << i;
    // The string was edited on its own, so it has to go back into the body before the save.
    p.body->setAttributedString(*woken);
    context->saveChanges();
    EXPECT_EQ(p.body->string(), QStringLiteral("x Theorem (Y) b c"));
    // A fresh context has none of the objects used above, so the fetches show what the database
    // holds. The replacement row is still there although the text no longer names it, which shows
    // that just the removed theorem was deleted.
    Context other(model);
    EXPECT_FALSE(fetch<Theorem>(*other, QStringLiteral("Theorem"), keyNumber(p.key)));
    EXPECT_TRUE(fetch<Theorem>(*other, QStringLiteral("Theorem"), keyNumber(newKey)));
}

// Typed text in body B that names body A's theorem: B gets a new theorem, A keeps its own and
// its row is not written.
TEST_F(TheoremCarriers, AnotherBodysTheoremStaysWhereItBelongs)
{
    // The keys are kept as strings because the objects go away with the context of the first
    // block.
    QString theoremKey, ownBody, otherBody;
    {
        Context context(model);
        Paper a = paperWithTheorem(*context);
        a.body->setString(QStringLiteral("<theorem propertyId=%1>Lemma A b</theorem>").arg(a.key));
        // Body A is never woken here, so nothing sets the key from its text. It is set by hand,
        // which lets the last check notice if waking body B had changed it to "Theorem".
        a.theorem->setKey(QStringLiteral("Lemma"));
        auto b = insertSection(*context, QStringLiteral("B"))->body();
        context->saveChanges();
        theoremKey = a.key;
        ownBody = keyOf(a.body);
        otherBody = keyOf(b);
    }
    StatementLog statements;
    {
        // A new context makes body B come from the database, without A's objects already loaded.
        Context context(model);
        auto b = fetch<Body>(*context, QStringLiteral("Body"), keyNumber(otherBody));
        ASSERT_TRUE(b);
        b->setString(
            QStringLiteral("<theorem propertyId=%1>Theorem C d</theorem>").arg(theoremKey));
        Ref<core::MutableAttributedString> woken;
        {
            // The capture covers the wake-up alone, and the message must appear exactly once.
            LogCapture log;
            woken = b->attributedString();
            EXPECT_EQ(log.count(QStringLiteral("Property %1 belongs to body %2, not to body %3; a "
                                               "new one is made")
                                    .arg(theoremKey, ownBody, otherBody)),
                      1)
                << log.lines().join(u'\n').toStdString();
        }
        auto *carrier = carrierAt<TheoremCarrier>(*woken, QYTheoremAttributeName, 0);
        ASSERT_TRUE(carrier && carrier->theorem());
        // The element in B named A's theorem, yet the carrier holds another one, so no row is
        // shared between the two bodies.
        EXPECT_NE(keyOf(carrier->theorem()), theoremKey);
        b->setAttributedString(*woken);
        // Marked right before the save, so the statements examined are those of the save and not
        // the earlier fetches.
        statements.mark();
        context->saveChanges();
        // Both ways of writing the condition are looked for, with and without a blank after the
        // equals sign.
        for (const QString &line : statements.starting({QStringLiteral("UPDATE")}))
            EXPECT_FALSE(line.contains(QStringLiteral("= ") + theoremKey) ||
                         line.contains(QStringLiteral("=") + theoremKey))
                << line.toStdString();
    }
    // Read back in a third context, so the owner and the key checked are the saved ones.
    Context context(model);
    auto theorem = fetch<Theorem>(*context, QStringLiteral("Theorem"), keyNumber(theoremKey));
    ASSERT_TRUE(theorem);
    EXPECT_EQ(keyOf(theorem->owningBody()), ownBody);
    EXPECT_EQ(theorem->key(), QStringLiteral("Lemma"));
}

namespace {

// Answers the properties of an archive from a table, as the archive reader does.
class TableUnarchiver : public ObjectUnarchiverProtocol
{
public:
    // The texts woken with this unarchiver hold no links, so an empty answer is enough.
    Ref<Link> linkForLinkIndex(const core::Id &) override { return {}; }
    Ref<FBObject> propertyForPropertyIndexEditingContext(const core::Id &index,
                                                         const Ref<FBEditingContext> &) override
    {
        // The index is noted before the answer is chosen, so indexes that get a null answer are
        // recorded too.
        asked << core::textOf(index);
        return core::textOf(index) == QLatin1String("7") ? theorem : nullptr;
    }
    Ref<Theorem> theorem;
    QStringList asked;
};

} // namespace

// With an unarchiver the element's key is an archive index: the unarchiver's theorem is taken
// and joins the body; an index it does not know gives a new theorem.
TEST_F(TheoremCarriers, AnArchivedTheoremComesFromTheUnarchiver)
{
    Context context(model);
    Paper p = paperWithTheorem(*context);
    TableUnarchiver unarchiver;
    // The theorem is inserted without a body. Waking has to attach it, which the owner check below
    // relies on.
    unarchiver.theorem = insert<Theorem>(*context, QStringLiteral("Theorem"));
    // 7 is in the table and 8 is not, so one text covers both outcomes.
    p.body->setString(QStringLiteral("<theorem propertyId=7>Theorem A b</theorem>\n<theorem "
                                     "propertyId=8>Lemma C d</theorem>"));
    const auto woken = p.body->attributedStringWithCountCenterUnarchiverPropertyObserver(
        p.document->countCenter().get(), &unarchiver, nullptr);
    // Each index is asked for once, in the order of the text.
    EXPECT_EQ(unarchiver.asked, QStringList({"7", "8"}));
    auto *first = carrierAt<TheoremCarrier>(*woken, QYTheoremAttributeName, 0);
    // The text ends with the second theorem, so its last character is a certain place to find that
    // carrier whatever the length of the labels.
    auto *second = carrierAt<TheoremCarrier>(*woken, QYTheoremAttributeName, woken->length() - 1);
    ASSERT_TRUE(first && second && second->theorem());
    EXPECT_EQ(first->theorem().get(), unarchiver.theorem.get());
    EXPECT_EQ(unarchiver.theorem->owningBody().get(), p.body.get());
    EXPECT_NE(second->theorem().get(), unarchiver.theorem.get());
    EXPECT_EQ(second->theorem()->owningBody().get(), p.body.get());
    EXPECT_EQ(second->theorem()->key(), QStringLiteral("Lemma"));
    // The paper's own theorem, the one from the unarchiver and the new one for index 8. Nothing
    // has been saved, so two of them exist in the context alone.
    EXPECT_EQ(propertyCount(*p.body), 3);
}
