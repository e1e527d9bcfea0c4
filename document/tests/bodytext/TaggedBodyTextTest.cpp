// Tagged body texts on a real server: stored texts woken and stored again, links found, left
// out or dropped, labels numbered by the document's count centre, the relationships kept in
// step with the text, and a link of another body that stays where it belongs.
#include <document/bodytext/NSAttributedStringBodyExtension.h>
#include <document/bodytext/NSMutableAttributedStringBodyExtension.h>
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Footnote.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/numbering/CountCenter.h>
#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/testing/DocumentFixture.h>
#include <document/testing/RecordingGenerator.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/AttributedString.h>
#include <platform/ui/graphics/TextAttributes.h>

using namespace documenttest;
using namespace tessaline;
using core::Range;
using documenttesting::RecordingGenerator;

namespace {

// A document "Paper" with the section "Intro & <Basics>" whose body holds a reference to the
// section itself, one to a formula of the document's body, one whose target is gone, a
// footnote and a citation of a bibliography entry.
struct World
{
    Id document, section, text, formula, entry;
    Id toSection, toFormula, toNothing, footnote, citation;
};

QString keyText(const Id &key)
{
    return core::textOf(key);
}

} // namespace

class TaggedBodyText : public LiveDocuments
{
protected:
    World makeWorld()
    {
        World w;
        Context context(model);
        auto document = insert<Document>(*context, QStringLiteral("Document"));
        document->setTitle(QStringLiteral("Paper"));
        auto section = insertSection(*context, QStringLiteral("Intro & <Basics>"));
        document->appendSubsections(core::Array::with({section}));
        auto formula = insert<Formula>(*context, QStringLiteral("Formula"));
        document->body()->addObjectToBothSidesOfRelationshipWithKey(formula,
                                                                    QStringLiteral("properties"));
        auto entry = insert<Bibliography>(*context, QStringLiteral("Bibliography"));
        entry->takeValueForKey(core::str(QStringLiteral("misc")), QStringLiteral("note"));
        entry->takeValueForKey(core::Number::withInt(8), QStringLiteral("inputType"));
        const auto text = section->body();
        const auto link = [&](const char *entity, FBObject *target) {
            auto l = insert<Link>(*context, QString::fromLatin1(entity));
            text->addObjectToBothSidesOfRelationshipWithKey(l, QStringLiteral("links"));
            if (target)
                target->addObjectToBothSidesOfRelationshipWithKey(l, QStringLiteral("references"));
            return l;
        };
        auto toSection = link("Reference", section.get());
        auto toFormula = link("Reference", formula.get());
        auto toNothing = link("Reference", nullptr);
        auto footnote = link("Footnote", nullptr);
        auto citation = link("Reference", entry.get());
        context->saveChanges();
        w = {document->primaryKey(),  section->primaryKey(),   text->primaryKey(),
             formula->primaryKey(),   entry->primaryKey(),     toSection->primaryKey(),
             toFormula->primaryKey(), toNothing->primaryKey(), footnote->primaryKey(),
             citation->primaryKey()};
        return w;
    }

    // The stored text with its keys: %S the reference to the section, %F to the formula, %N
    // the one without target, %O the footnote, %C the citation.
    static QString withKeys(const World &w, QString text)
    {
        return text.replace(QStringLiteral("%S"), keyText(w.toSection))
            .replace(QStringLiteral("%F"), keyText(w.toFormula))
            .replace(QStringLiteral("%N"), keyText(w.toNothing))
            .replace(QStringLiteral("%O"), keyText(w.footnote))
            .replace(QStringLiteral("%C"), keyText(w.citation));
    }

    static QStringList linkKeys(Body &body)
    {
        QStringList keys;
        const auto links = core::cast<core::Array>(body.valueForKey(QStringLiteral("links")));
        for (const Id &l : *links)
            keys << keyText(core::cast<FBObject>(l)->primaryKey());
        keys.sort();
        return keys;
    }
};

TEST_F(TaggedBodyText, StoredTextsWakeAndStoreAgain)
{
    const World w = makeWorld();
    const struct
    {
        const char *stored, *woken, *storedAgain; // storedAgain null: as stored
        int closingTagMissing;
    } cases[] = {
        {"", "", nullptr, 0},
        {"a < b, <b>x</b>, <link, <linkage>x</linkage>, <formulas> and </link>",
         "a < b, <b>x</b>, <link, <linkage>x</linkage>, <formulas> and </link>", nullptr, 0},
        // Emphases and lists wake and come back byte for byte; a theorem element without key
        // stays its text.
        {"<theorem>Theorem  A</theorem> <emphasis kind=2>\\LaTeX</emphasis> "
         "<enumerate>\u2022 a</enumerate>",
         "Theorem  A \\LaTeX \u2022\ta",
         "Theorem  A <emphasis kind=2>\\LaTeX</emphasis> "
         "<enumerate>\u2022 a</enumerate>",
         0},
        {"See <link linkId=%S form=1></link>.", "See Intro & <Basics>.", nullptr, 0},
        // Without "form" a link takes form 0; its element is written with it.
        {"See <link linkId=%S></link>.", "See Intro & <Basics>.",
         "See <link linkId=%S form=0></link>.", 0},
        {"Eq <link linkId=%F form=0></link> holds",
         "Eq Eq. ?"
         "?? holds",
         "Eq <link linkId=%F form=0></link> holds", 0},
        {"gone <link linkId=%N form=0></link>", "gone <target not found>", nullptr, 0},
        {"cite <link linkId=%C form=0></link>", "cite  [XXXX]", nullptr, 0},
        // A footnote wakes to its mark and is written again in its place; what its element
        // held stays as text behind the mark and is read again.
        {"note<link linkId=%O form=0></link>.", "noteFo.", nullptr, 0},
        {"<link linkId=%O form=0></link>", "Fo", nullptr, 0},
        {"note<link linkId=%O form=0>a <link linkId=%S form=1></link></link>.",
         "noteFoa Intro & <Basics>.",
         "note<link linkId=%O form=0></link>a <link linkId=%S form=1></link>.", 0},
        // No such row, or no key: the element goes, or stays text.
        {"x<link linkId=999999 form=0></link>y", "xy", "xy", 0},
        {"x<link form=0></link>y", "x<link form=0></link>y", nullptr, 0},
        // An unclosed element stays as it is; the rest of the text still wakes.
        {"<link linkId=%S form=0></link> then <link linkId=3 form=0> on",
         "Intro & <Basics> then <link linkId=3 form=0> on", nullptr, 1},
    };
    for (const auto &c : cases) {
        const QString stored = withKeys(w, QString::fromUtf8(c.stored));
        Context context(model);
        auto body = fetch<Body>(*context, QStringLiteral("Body"), w.text);
        ASSERT_TRUE(body);
        body->setString(stored);
        LogCapture log;
        const auto woken = body->attributedString();
        EXPECT_EQ(woken->string(), QString::fromUtf8(c.woken)) << c.stored;
        EXPECT_EQ(log.count(QStringLiteral("closing tag missing")), c.closingTagMissing)
            << c.stored;
        for (qsizetype i = 0; i < woken->length(); ++i)
            ASSERT_EQ(bodyAtIndex(*woken, i).get(), body.get()) << c.stored << " at " << i;
        body->setAttributedString(*woken);
        EXPECT_EQ(body->string(),
                  c.storedAgain ? withKeys(w, QString::fromUtf8(c.storedAgain)) : stored)
            << c.stored;
    }
}

TEST_F(TaggedBodyText, ABodyWithoutTextWakesEmptyAndAnEmptyTextStoresEmpty)
{
    Context context(model);
    auto body = insert<Body>(*context, QStringLiteral("Body"));
    body->setString(QString());
    EXPECT_TRUE(body->string().isNull());
    EXPECT_EQ(body->attributedString()->length(), 0);
    body->setAttributedString(*core::MutableAttributedString::with());
    EXPECT_EQ(body->string(), QStringLiteral(""));
    EXPECT_FALSE(body->string().isNull());
}

TEST_F(TaggedBodyText, LinksJoinTheBodyAndTakeTheirForm)
{
    const World w = makeWorld();
    Context context(model);
    auto body = fetch<Body>(*context, QStringLiteral("Body"), w.text);
    auto toSection = fetch<Reference>(*context, QStringLiteral("Link"), w.toSection);
    auto footnote = fetch<Footnote>(*context, QStringLiteral("Link"), w.footnote);
    ASSERT_TRUE(toSection && footnote);
    // A row named by no element stays in "links": waking adds, it never removes.
    body->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(
        toSection, QStringLiteral("links"), true);
    body->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(
        footnote, QStringLiteral("links"), true);
    toSection->setForm(3);
    body->setString(withKeys(w, QStringLiteral("<link linkId=%S></link> and "
                                               "<link linkId=%O form=2></link>|")));
    const auto woken = body->attributedString();
    EXPECT_EQ(woken->string(), QStringLiteral("Intro & <Basics> and Fo|"));
    EXPECT_EQ(toSection->form(), 0u);
    EXPECT_EQ(footnote->form(), 2u);
    QStringList expected = {keyText(w.toSection), keyText(w.toFormula), keyText(w.toNothing),
                            keyText(w.footnote), keyText(w.citation)};
    expected.sort();
    EXPECT_EQ(linkKeys(*body), expected);
    // The link's text carries the link and the attributes of the text it stands in.
    Range run;
    EXPECT_EQ(linkAtIndexLongestEffectiveRange(*woken, 0, &run).get(), toSection.get());
    EXPECT_EQ(run, Range(0, 16));
    EXPECT_EQ(woken->attributeAtIndex(QYBodyAttributeName, 0).get(), body.get());
    EXPECT_TRUE(woken->attributeAtIndex(ui::FontAttributeName, 0));
}

TEST_F(TaggedBodyText, AReferenceAtTheEndOfTheTextWakes)
{
    const World w = makeWorld();
    Context context(model);
    auto body = fetch<Body>(*context, QStringLiteral("Body"), w.text);
    // The reference takes the attributes of the character before it.
    body->setString(withKeys(w, QStringLiteral("x<link linkId=%S form=0></link>")));
    auto woken = body->attributedString();
    ASSERT_EQ(woken->string(), QStringLiteral("xIntro & <Basics>"));
    EXPECT_EQ(woken->attributeAtIndex(QYBodyAttributeName, 16).get(), body.get());
    EXPECT_TRUE(woken->attributeAtIndex(ui::FontAttributeName, 16));
    EXPECT_TRUE(linkAtIndex(*woken, 16));
    // In a text of nothing else it takes the text's own.
    body->setString(withKeys(w, QStringLiteral("<link linkId=%S form=0></link>")));
    woken = body->attributedString();
    ASSERT_EQ(woken->string(), QStringLiteral("Intro & <Basics>"));
    EXPECT_TRUE(linkAtIndex(*woken, 15));
    EXPECT_EQ(woken->attributeAtIndex(QYBodyAttributeName, 15).get(), body.get());
    EXPECT_TRUE(woken->attributeAtIndex(ui::FontAttributeName, 0));
    body->setAttributedString(*woken);
    EXPECT_EQ(body->string(), withKeys(w, QStringLiteral("<link linkId=%S form=0></link>")));
}

// A reference shows its target's text, which may look like the very element that made it: it
// is shown once and never read again as an element.
TEST_F(TaggedBodyText, ATargetTextHoldingItsOwnElementIsShownOnce)
{
    const World w = makeWorld();
    Context context(model);
    auto section = fetch<Section>(*context, QStringLiteral("Section"), w.section);
    const QString element = withKeys(w, QStringLiteral("<link linkId=%S form=0></link>"));
    section->titleBody()->setString(element);
    auto body = section->body();
    body->setString(QStringLiteral("see ") + element);
    const auto woken = body->attributedString();
    EXPECT_EQ(woken->string(), QStringLiteral("see ") + element);
    body->setAttributedString(*woken);
    EXPECT_EQ(body->string(), QStringLiteral("see ") + element);
}

TEST_F(TaggedBodyText, AFormulaReferenceIsNumberedByTheDocument)
{
    const World w = makeWorld();
    Context context(model);
    auto document = fetch<Document>(*context, QStringLiteral("Section"), w.document);
    auto body = fetch<Body>(*context, QStringLiteral("Body"), w.text);
    body->setString(withKeys(w, QStringLiteral("(<link linkId=%F form=0></link>)")));
    EXPECT_EQ(body->attributedStringWithCountCenterPropertyObserver(document->countCenter().get(),
                                                                    nullptr)
                  ->string(),
              QStringLiteral("(Eq. 1)"));
    const auto woken = body->attributedString();
    EXPECT_EQ(woken->string(), QStringLiteral("(Eq. ?\?\?)"));
    // The label is its own characters: stripping it leaves the rest of the link's text.
    EXPECT_EQ(attributedStringAfterRemovingLabels(*woken)->string(), QStringLiteral("(Eq. )"));
    // A label already filled is not filled again.
    fillLabelsInRangeCountCenter(*woken, Range(0, woken->length()), document->countCenter().get());
    EXPECT_EQ(woken->string(), QStringLiteral("(Eq. ?\?\?)"));
    qsizetype removed = -1;
    removeLabelSpacesInRangeCharactersRemoved(*woken, Range(0, woken->length()), &removed);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(woken->string(), QStringLiteral("(Eq. )"));
    removeLabelSpacesInRangeCharactersRemoved(*woken, Range(0, woken->length()), &removed);
    EXPECT_EQ(removed, 0);
}

TEST_F(TaggedBodyText, RelationshipsFollowTheText)
{
    const World w = makeWorld();
    Context context(model);
    auto body = fetch<Body>(*context, QStringLiteral("Body"), w.text);
    auto formula = fetch<Formula>(*context, QStringLiteral("Property"), w.formula);
    auto toSection = fetch<Link>(*context, QStringLiteral("Link"), w.toSection);
    auto citation = fetch<Link>(*context, QStringLiteral("Link"), w.citation);
    ASSERT_TRUE(formula && toSection && citation);
    // A formula set directly as the attribute's value, two links.
    auto text = core::MutableAttributedString::with(QStringLiteral("f = ab; see cd"));
    text->addAttribute(QYFormulaAttributeName, formula, Range(0, 1));
    text->addAttribute(QYLinkAttributeName, toSection, Range(8, 2));
    text->addAttribute(QYLinkAttributeName, citation, Range(12, 2));
    const auto properties = [&] {
        return core::cast<core::Array>(body->valueForKey(QStringLiteral("properties")))->count();
    };
    EXPECT_EQ(properties(), 0);
    body->removeObjectsInAttributedStringRangePreventDeletion(*text, Range(0, text->length()),
                                                              true);
    EXPECT_EQ(linkKeys(*body).size(), 3);
    body->addObjectsInAttributedString(*text);
    EXPECT_EQ(properties(), 1);
    EXPECT_EQ(formula->owningBody().get(), body.get());
    EXPECT_EQ(linkKeys(*body).size(), 5);

    // A range that holds only part of a link's text leaves the link; whole runs go.
    body->removeObjectsInAttributedStringRangePreventDeletion(*text, Range(9, 5), true);
    EXPECT_TRUE(linkKeys(*body).contains(keyText(w.toSection)));
    EXPECT_FALSE(linkKeys(*body).contains(keyText(w.citation)));
    body->removeObjectsInAttributedStringRangePreventDeletion(*text, Range(0, 9), true);
    EXPECT_EQ(properties(), 0);
    EXPECT_FALSE(formula->owningBody());
    EXPECT_TRUE(linkKeys(*body).contains(keyText(w.toSection)));
    body->removeObjectsInAttributedStringRangePreventDeletion(*text, Range(0, 10), true);
    EXPECT_FALSE(linkKeys(*body).contains(keyText(w.toSection)));
}

// The text of body B holds an element naming a link of body A, typed or pasted: waking B
// leaves the link in A, and saving B's context touches no row of A's.
TEST_F(TaggedBodyText, ALinkOfAnotherBodyStaysWhereItBelongs)
{
    const World w = makeWorld();
    Id other;
    {
        Context context(model);
        auto section = insertSection(*context, QStringLiteral("Other"));
        context->saveChanges();
        other = section->body()->primaryKey();
    }
    const QString element = withKeys(w, QStringLiteral("<link linkId=%S form=0></link>"));
    StatementLog statements;
    {
        Context context(model);
        auto b = fetch<Body>(*context, QStringLiteral("Body"), other);
        b->setString(QStringLiteral("typed ") + element + QStringLiteral(" here"));
        LogCapture log;
        const auto woken = b->attributedString();
        EXPECT_EQ(woken->string(), QStringLiteral("typed  here"));
        EXPECT_EQ(log.count(QStringLiteral("Link ") + keyText(w.toSection) +
                            QStringLiteral(" belongs to another body; left out")),
                  1)
            << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(linkKeys(*b).isEmpty());
        auto link = fetch<Link>(*context, QStringLiteral("Link"), w.toSection);
        EXPECT_EQ(
            keyText(core::cast<FBObject>(link->valueForKey(QStringLiteral("backTo_Body_links")))
                        ->primaryKey()),
            keyText(w.text));
        statements.mark();
        context->saveChanges();
        for (const QString &line : statements.starting({QStringLiteral("UPDATE")}))
            EXPECT_FALSE(line.contains(QStringLiteral("\"LINK\""))) << line.toStdString();
    }
    Context context(model);
    auto a = fetch<Body>(*context, QStringLiteral("Body"), w.text);
    EXPECT_TRUE(linkKeys(*a).contains(keyText(w.toSection)));
    a->setString(element);
    EXPECT_EQ(a->attributedString()->string(), QStringLiteral("Intro & <Basics>"));
}

// A link made and stored in the text, woken again before the save, keeps its text.
TEST_F(TaggedBodyText, ANewLinkIsFoundBeforeItIsSaved)
{
    const World w = makeWorld();
    Context context(model);
    auto body = fetch<Body>(*context, QStringLiteral("Body"), w.text);
    auto section = fetch<Section>(*context, QStringLiteral("Section"), w.section);
    auto link = insert<Reference>(*context, QStringLiteral("Reference"));
    body->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("links"));
    section->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
    auto text = core::MutableAttributedString::with(QStringLiteral("see x"));
    link->setForm(1);
    link->addAttributesInRangeAttributedString(Range(4, 1), *text);
    body->setAttributedString(*text);
    EXPECT_EQ(body->string(), QStringLiteral("see <link linkId=") + keyText(link->primaryKey()) +
                                  QStringLiteral(" form=1></link>"));
    const auto woken = body->attributedString();
    EXPECT_EQ(woken->string(), QStringLiteral("see Intro & <Basics>"));
    EXPECT_EQ(linkAtIndex(*woken, 4).get(), link.get());
}

// A footnote is only its element in the stored text, its own text in its "body". Waking and
// storing its body again must keep the element in its place (it was dropped, and the note
// with it), byte for byte, also in front of a formula whose run could take in the mark.
TEST_F(TaggedBodyText, AFootnoteSurvivesWakingAndStoring)
{
    const World w = makeWorld();
    QString stored;
    {
        Context context(model);
        auto body = fetch<Body>(*context, QStringLiteral("Body"), w.text);
        auto footnote = fetch<Footnote>(*context, QStringLiteral("Link"), w.footnote);
        ASSERT_TRUE(body && footnote);
        auto note = insert<Body>(*context, QStringLiteral("Body"));
        note->setString(QStringLiteral("A note & more"));
        footnote->takeValueForKey(note, QStringLiteral("body"));
        auto formula = insert<Formula>(*context, QStringLiteral("Formula"));
        body->addObjectToBothSidesOfRelationshipWithKey(formula, QStringLiteral("properties"));
        context->saveChanges();
        stored = withKeys(w, QStringLiteral("see<link linkId=%O form=0></link> it, then "
                                            "<link linkId=%O form=0></link>"
                                            "<formula propertyId=%1 isNumbered=0>"
                                            "<apply><plus/><ci>u</ci><ci>v</ci></apply>"
                                            "</formula>."))
                     .arg(keyText(formula->primaryKey()));
        body->setString(stored);
        context->saveChanges();
    }
    for (int round = 0; round < 2; ++round) {
        Context context(model);
        auto body = fetch<Body>(*context, QStringLiteral("Body"), w.text);
        ASSERT_EQ(body->string(), stored) << "round " << round;
        LogCapture log;
        const auto woken = body->attributedString();
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
        ASSERT_EQ(woken->string(), QStringLiteral("seeFo it, then Fo\uFFFC."));
        for (const qsizetype at : {3, 15}) {
            Range run;
            const auto footnote =
                core::cast<Footnote>(linkAtIndexLongestEffectiveRange(*woken, at, &run));
            ASSERT_TRUE(footnote) << at;
            EXPECT_EQ(run, Range(at, 2));
            EXPECT_EQ(footnote->body()->string(), QStringLiteral("A note & more"));
            EXPECT_EQ(woken->attributeAtIndex(QYBodyAttributeName, at).get(), body.get());
            EXPECT_FALSE(woken->attributeAtIndex(QYFormulaAttributeName, at + 1)) << at;
        }
        EXPECT_TRUE(woken->attributeAtIndex(QYFormulaAttributeName, 17));
        RecordingGenerator generator;
        EXPECT_TRUE(latexRepresentationWithLaTeXGenerator(*woken, generator)
                        .startsWith(QStringLiteral("see\\footnote{A note \\& more} it, then "
                                                   "\\footnote{A note \\& more}")))
            << latexRepresentationWithLaTeXGenerator(*woken, generator).toStdString();
        body->setAttributedString(*woken);
        EXPECT_EQ(body->string(), stored) << "round " << round;
        EXPECT_TRUE(linkKeys(*body).contains(keyText(w.footnote)));
        context->saveChanges();
    }
}
