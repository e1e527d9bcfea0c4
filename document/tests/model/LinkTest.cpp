// Links in LaTeX and HTML output through a recording generator: citations with their notes
// and the options a style takes, references to sections, properties and nothing, footnotes
// and plain links; the colours and the typing attributes at the end of a link.
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Figure.h>
#include <document/model/Footnote.h>
#include <document/model/Formula.h>
#include <document/model/Reference.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>
#include <document/testing/DocumentFixtures.h>
#include <document/testing/InstalledSettings.h>
#include <document/testing/RecordingGenerator.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <persistence/objects/FBGlobalID.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <functional>

using namespace tessaline;
using core::Id;
using core::Range;
using core::Ref;
using documenttesting::detached;
using documenttesting::InstalledSettings;
using documenttesting::RecordingGenerator;

namespace {

// A title or a body is an object of its own here, reached through a relationship, so the tests
// cannot simply set a string on the section.
Ref<Body> bodyWith(long long key, const QString &text)
{
    auto body = detached<Body>(QStringLiteral("Body"), key);
    body->setString(text);
    return body;
}

// The document "Paper" (key 1) with its subsection "A & <B>" (key 7), a formula (key 5) and
// a figure (key 6, "attachmentId" 3) of the subsection's body, the entry 42 of "Knuth, Donald
// E." of 1984.
struct Targets
{
    // The objects declared below have default initialisers and so exist before this body runs; it
    // only fills them and joins them.
    Targets()
    {
        document->takeValueForKey(bodyWith(100, QStringLiteral("Paper")), QStringLiteral("title"));
        section->takeValueForKey(bodyWith(101, QStringLiteral("A & <B>")), QStringLiteral("title"));
        section->takeValueForKey(bodyWith(102, QString()), QStringLiteral("body"));
        // Setting both sides lets the section find its document, which a reference to the section
        // needs in order to register "Document 1" as the referenced root.
        document->addObjectToBothSidesOfRelationshipWithKey(section, QStringLiteral("subsections"));
        // Differs from the figure's key 6 on purpose of the checks: LaTeX labels use the key,
        // "figure6", while the HTML anchor uses this number, "figure3".
        figure->takeValueForKey(core::Number::withInt(3), QStringLiteral("attachmentId"));
        // An HTML citation shows only the part before the comma, so this entry appears as "Knuth
        // [1984, ...]".
        entry->takeValueForKey(core::str(QStringLiteral("Knuth, Donald E.")),
                               QStringLiteral("author"));
        entry->takeValueForKey(core::str(QStringLiteral("1984")), QStringLiteral("year"));
    }
    // The keys show up in the expected labels, as in "section7" and "formula5". The document's
    // label is "section1", because it is labelled as a section.
    Ref<Document> document = detached<Document>(QStringLiteral("Document"), 1);
    Ref<Section> section = detached<Section>(QStringLiteral("Section"), 7);
    Ref<Formula> formula = detached<Formula>(QStringLiteral("Formula"), 5);
    Ref<Figure> figure = detached<Figure>(QStringLiteral("Figure"), 6);
    Ref<Bibliography> entry = detached<Bibliography>(QStringLiteral("Bibliography"), 42);

    // Makes a new reference on each call and joins it to the target's "references", so references
    // to one target add up within a test. A null target leaves the reference pointing at nothing.
    Ref<Link> reference(keelstone::FBObject *target, const QString &note = QString(),
                        unsigned form = 0)
    {
        // The counter is raised first, so the keys run 901, 902 and on; the links made directly in
        // the tests take 950 and above.
        auto link = detached<Reference>(QStringLiteral("Reference"), 900 + ++made);
        if (target)
            target->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
        // Tests for null and not for empty: a null note leaves "string" unset, while "" is stored
        // as an empty note. The citation table has a row for each.
        if (!note.isNull())
            link->takeValueForKey(core::str(note), QStringLiteral("string"));
        link->setForm(form);
        return link;
    }
    int made = 0;
};

} // namespace

TEST(Link, CitationsInLaTeX)
{
    Targets t;
    // An ampersand splits the note into a part before and a part after the citation. Under
    // plainnat "see&p. 3" gives "[see][p. 3]", whereas plain takes one option and drops "see".
    // With "see&" plainnat must keep the empty second pair, since natbib reads a lone option as
    // the text after. "&p. 3" needs only one pair, and "&" gives none.
    const struct
    {
        const char *note; // null: none
        // Chooses between the commands of a style: 0 and 1 give \citet and \citep under plainnat,
        // and \fullciteA and \cite under apacite. With plain both give \cite.
        unsigned form;
        const char *style, *latex;
    } cases[] = {
        {"p. 3", 0, "plain", "\\cite[p. 3]{42}"},
        {"p. 3", 1, "plainnat", "\\citep[p. 3]{42}"},
        {"see&p. 3", 0, "plainnat", "\\citet[see][p. 3]{42}"},
        {"see&p. 3", 0, "plain", "\\cite[p. 3]{42}"},
        {"see&", 0, "plainnat", "\\citet[see][]{42}"},
        {"see&", 0, "plain", "\\cite[]{42}"},
        {"&p. 3", 1, "plainnat", "\\citep[p. 3]{42}"},
        {"&", 0, "plain", "\\cite{42}"},
        {nullptr, 0, "plain", "\\cite{42}"},
        {"", 1, "plainnat", "\\citep{42}"},
        {nullptr, 0, "apacite", "\\fullciteA{42}"},
        {nullptr, 1, "apacite", "\\cite{42}"},
    };
    for (const auto &c : cases) {
        // A new generator for each row, so the recorded entry IDs belong to this citation alone.
        RecordingGenerator generator(QString::fromLatin1(c.style));
        const auto link =
            t.reference(t.entry.get(), c.note ? QString::fromUtf8(c.note) : QString(), c.form);
        EXPECT_TRUE(link->isBibliographyLink());
        EXPECT_EQ(link->replacementWithLatexGenerator(generator), QString::fromUtf8(c.latex))
            << c.note << " " << c.style;
        // The entry is recorded as a side effect of making the replacement, so this check has to
        // follow it.
        EXPECT_EQ(generator.bibliographyIds(), QStringList({"42"})) << c.note;
    }
}

TEST(Link, ReferencesInLaTeXAndHTML)
{
    InstalledSettings settings(latexPageFactoryValues());
    Targets t;
    const QString documentID = QStringLiteral("Document 1");
    // HTML output escapes what it shows: the title "A & <B>" becomes "A &amp; &lt;B&gt;" and the
    // note "a<b" becomes "a&lt;b". In LaTeX a section is cited by its label alone, and the note
    // goes in as written.
    const struct
    {
        const char *what;
        // A function and not a finished link, so each reference is made and joined to its target
        // only when its row runs.
        std::function<Ref<Link>()> make;
        const char *latex, *html;
        QString referenced; // the global ID the generator is told, "(nil)" for none
    } cases[] = {
        {"subsection", [&] { return t.reference(t.section.get()); }, "Section \\ref{section7}",
         "<a href=\"index.html#section7\">A &amp; &lt;B&gt;</a>", documentID},
        {"document", [&] { return t.reference(t.document.get()); }, "Section \\ref{section1}",
         "<a href=\"index.html#index.html\">Paper</a>", documentID},
        // A property outside any document: its reference text, no root to register.
        {"formula", [&] { return t.reference(t.formula.get()); }, "Eq. \\ref{formula5}", "",
         QStringLiteral("(nil)")},
        {"figure", [&] { return t.reference(t.figure.get()); },
         "Figure \\ref{figure6}{ on page \\pageref{figure6}}",
         "<a href=\"index.html#figure3\"></a>", QStringLiteral("(nil)")},
        {"entry", [&] { return t.reference(t.entry.get(), QStringLiteral("a<b")); },
         "\\cite[a<b]{42}", "Knuth [1984, a&lt;b]", QStringLiteral("(nil)")},
        {"nothing", [&] { return t.reference(nullptr); }, "\\texttt{<}unsupported link\\texttt{>}",
         "", QStringLiteral("(nil)")},
        {"plain link", [&] { return detached<Link>(QStringLiteral("Link"), 950); },
         "<implement replacementWithLatexGenerator: for Link>",
         "<implement replacementWithHTMLGenerator: for Link>", QString()},
    };
    for (const auto &c : cases) {
        // The same link goes to two generators, so the calls examined below come from the HTML
        // output only.
        const Ref<Link> link = c.make();
        RecordingGenerator latex;
        EXPECT_EQ(link->replacementWithLatexGenerator(latex), QString::fromUtf8(c.latex)) << c.what;
        RecordingGenerator html;
        EXPECT_EQ(link->replacementWithHTMLGenerator(html), QString::fromUtf8(c.html)) << c.what;
        // The null QString of the plain link means that nothing is expected of the calls. "(nil)"
        // is different: it demands a registration that carries no ID.
        if (!c.referenced.isNull()) {
            EXPECT_TRUE(html.calls().contains(QStringLiteral("registerReferencedGlobalID: ") +
                                              c.referenced))
                << c.what << ": " << html.calls().join(u'|').toStdString();
        }
    }
    // A footnote is left out of HTML pages.
    RecordingGenerator html;
    EXPECT_EQ(
        detached<Footnote>(QStringLiteral("Footnote"), 960)->replacementWithHTMLGenerator(html),
        QStringLiteral(""));
}

TEST(Link, ShownTextColoursAndTyping)
{
    Targets t;
    const auto gone = t.reference(nullptr);
    EXPECT_EQ(gone->attributedRepresentation()->string(), QStringLiteral("<target not found>"));
    EXPECT_EQ(t.reference(t.section.get())->attributedRepresentation()->string(),
              QStringLiteral("A & <B>"));

    const auto citation = t.reference(t.entry.get());
    const auto footnote = detached<Footnote>(QStringLiteral("Footnote"), 961);
    // Red needs a target in the bibliography: a reference without a target and a footnote are both
    // blue.
    EXPECT_TRUE(citation->color()->isEqual(ui::Color::redColor().get()));
    EXPECT_TRUE(gone->color()->isEqual(ui::Color::blueColor().get()));
    EXPECT_TRUE(footnote->color()->isEqual(ui::Color::blueColor().get()));
    auto description = core::MutableDictionary::with();
    citation->setFontAttributesAttributeSize(description, QYLinkAttributeName, 12);
    EXPECT_TRUE(description->objectForKey(QYFontAttributeForegroundColor)
                    ->isEqual(ui::Color::redColor().get()));
    // Writes into the dictionary that still holds the citation's red, so the colour must be
    // replaced. A footnote's font attribute is gray although its color() is blue.
    footnote->setFontAttributesAttributeSize(description, QYLinkAttributeName, 12);
    EXPECT_TRUE(description->objectForKey(QYFontAttributeForegroundColor)
                    ->isEqual(ui::Color::grayColor().get()));
    // A footnote leads to nothing else, so it is its own target.
    EXPECT_EQ(footnote->target().get(), footnote.get());
    EXPECT_EQ(footnote->linkRepresentationWithLink(nullptr), QStringLiteral("Fo"));

    // "see " + link text "A & <B>" + " now": typing at the end of the link leaves it.
    auto storage = core::MutableAttributedString::with(QStringLiteral("see A & <B> now"));
    const auto link = t.reference(t.section.get());
    auto marked = core::Dictionary::with({{QYMarkAttributeName, core::str(QStringLiteral("m"))}});
    // The text has 15 characters: "see " takes 0 to 3, the link text 4 to 10, and " now" 11 to 14.
    // The mark is set first, over exactly the range the link will take.
    storage->addAttributes(marked, Range(4, 7));
    link->addAttributesInRangeAttributedString(Range(4, 7), *storage);
    // Adding the link's attributes clears the mark that was there; they are not merged with it.
    EXPECT_FALSE(storage->attributeAtIndex(QYMarkAttributeName, 5));
    EXPECT_EQ(linkAtIndex(*storage, 10).get(), link.get());
    link->addAttributesInRangeAttributedString(Range(10, 9), *storage); // outside: nothing
    // The range 10 to 18 runs past the end at 15. Index 12 would carry the link if the range were
    // clipped to the text, so its absence shows that the call was ignored as a whole.
    EXPECT_FALSE(linkAtIndex(*storage, 12));

    // What the insertion point would have inside the link: the link and its colour, which have to
    // go when typing leaves it, and the body, which has to stay. There is no font here.
    const auto typing =
        core::Dictionary::with({{QYLinkAttributeName, link},
                                {ui::ForegroundColorAttributeName, link->color()},
                                {QYBodyAttributeName, core::str(QStringLiteral("b"))}});
    // The link ends at 4 + 7 = 11, so 11 is the first index at which typing is plain, and 15 is
    // the end of the text. Index 6 lies inside, and 4, the link's first character, still counts as
    // inside.
    const struct
    {
        qsizetype index;
        bool plain;
    } cases[] = {{11, true}, {15, true}, {6, false}, {4, false}};
    for (const auto &c : cases) {
        const auto answer = link->typingAttributesAtIndexTextStorageRangeTypingAttributes(
            c.index, *storage, Range(4, 7), typing);
        EXPECT_EQ(!answer->objectForKey(QYLinkAttributeName), c.plain) << c.index;
        EXPECT_EQ(!answer->objectForKey(ui::ForegroundColorAttributeName), c.plain) << c.index;
        // The typing attributes passed in have no font, so one found here was supplied by the
        // method, and only when it left the link.
        EXPECT_EQ(bool(answer->objectForKey(ui::FontAttributeName)), c.plain) << c.index;
        EXPECT_TRUE(answer->objectForKey(QYBodyAttributeName)) << c.index;
    }
}
