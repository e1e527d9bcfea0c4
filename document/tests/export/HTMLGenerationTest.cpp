// The HTML walk over woken stored texts, compared whole: escaping, formulas left out, image
// tables, headings, line breaks and the characters a page cannot hold.
#include "ExportTexts.h"

#include <document/export/NSAttributedStringTessalineHTML.h>
#include <document/settings/FactorySettings.h>
#include <document/testing/InstalledSettings.h>
#include <document/testing/RecordingGenerator.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>

using namespace exporttest;
using documenttesting::InstalledSettings;
using documenttesting::RecordingGenerator;

namespace {

// Adds page numbers and a caption to the shared rows. The base SetUp has to run first, as it
// creates the context and the table of names used here.
class HTMLGeneration : public ExportTexts
{
protected:
    void SetUp() override
    {
        ExportTexts::SetUp();
        // G1 and G2 are images 1 and 2 of the page; G2 has a caption.
        int number = 0;
        // These numbers name the anchors. They are fixed per figure, whatever order a text shows
        // the figures in.
        for (const char *name : {"G1", "G2", "G3"})
            keys.at(name)->takeValueForKey(core::Number::withInt(++number),
                                           QStringLiteral("attachmentId"));
        // The caption is a Body of its own. Its <flow> is no markup the texts know, so it stays as
        // words and must come out escaped.
        auto caption = insert<Body>(*context, QStringLiteral("Body"));
        caption->setString(QStringLiteral("The <flow>"));
        keys.at("G2")->takeValueForKey(caption, QStringLiteral("caption"));
        context->saveChanges();
    }
    // Built with the fixture object, thus before SetUp, and held until the test is over.
    InstalledSettings settings{htmlPageFactoryValues()};
};

QString figure(const char *key)
{
    // QString::arg() replaces only the %1 of "%%1" and leaves the first sign, so "G1" gives "%G1",
    // which withKeys() later turns into a key.
    return QStringLiteral("<figure propertyId=%%1 captionPosition=0 figureBoxed=0></figure>")
        .arg(QString::fromLatin1(key));
}

} // namespace

TEST_F(HTMLGeneration, EdgeCases)
{
    // The anchor follows the figure's attachmentId and the file name the order of writing. G2
    // alone on a page is therefore figure2 with the file figure0.png; after G1 it gets
    // figure1.png, which is why that case spells its image out.
    const QString image1 = QStringLiteral("<a name=\"figure1\"><img src=\"./figure0.png\">");
    const QString image2 = QStringLiteral("<a name=\"figure2\"><img src=\"./figure0.png\">");
    const struct
    {
        const char *name;
        // All three are compared for each case; an empty message means that the walk must report
        // nothing.
        QString stored, html, message;
    } cases[] = {
        {"empty", QString(), QString(), {}},
        {"formula between words",
         "a <formula propertyId=%F1 isNumbered=0><ci>x</ci></formula> b",
         "a  b",
         {}},
        {"markup characters", "a < b & c", "a &lt; b &amp; c", {}},
        {"figure alone on its line",
         "a\n" + figure("G1") + "\nb",
         "a<br>\n<p ALIGN=CENTER><table><tr align=center><td>" + image1 + "</td></tr></table></p>b",
         {}},
        {"figure in a sentence", "see " + figure("G1") + " here", "see " + image1 + " here", {}},
        {"captioned figure in a sentence",
         "see " + figure("G2") + " here",
         "see <table><tr><td>" + image2 +
             "</td></tr><tr><td><font size = \"1\">The &lt;flow&gt;</font></td></tr></table> here",
         {}},
        {"two figures, one captioned",
         figure("G1") + figure("G2") + "\nb",
         "<p ALIGN=CENTER><table><tr align=center><td>" + image1 +
             "</td><td><a name=\"figure2\"><img src=\"./figure1.png\"></td></tr>"
             "<tr align=center><td><font size = \"1\"></font></td><td><font size = \"1\">The "
             "&lt;flow&gt;</font></td></tr></table></p>b",
         {}},
        {"one line feed", "a\nb", "a<br>\nb", {}},
        {"three line feeds", "a\n\n\nb", "a<p>\nb", {}},
        {"text ending in line feeds", "a\n\n", "a<p>\n", {}},
        // The list's line feeds are its own.
        {"list",
         "a\n<enumerate>\u2022 one\n\u2022 two\n</enumerate>b",
         "a<br>\n<ul>\n <li> one\n <li> two\n</ul>\nb",
         {}},
        {"theorem and emphasis",
         "<theorem propertyId=%T1>Theorem (P) a < b</theorem>\n"
         "<emphasis kind=2>x & y</emphasis>",
         "<b>Theorem</b>  <i>%N.1 (P) a &lt; b</i><br>\n<em>x &amp; y</em>",
         {}},
        // Keelstone's table writes a tab as a blank and holds German letters, not every
        // accented one.
        {"Greek letter, tab, accented letters", "\u03b1\tb \u00e4t\u00e9 \u03b1", " b &auml;t ",
         "Some unkown characters ('\u03b1'<945>, '\u00e9'<233>) were encountered and ignored. "
         "Please report this problem to support@quillary.org."},
    };
    // The theorem's number begins with the document's number, known only at run time, so the
    // expected text holds %N for it.
    const QString documentNumber = QString::number(document->countCenter()->documentNumber());
    for (const auto &c : cases) {
        // Messages are kept between calls, so without this a case could fail for what an earlier
        // one reported.
        keelstone::FBErrorManager::clear();
        const auto text = woken(c.stored);
        // A new generator for each case makes the image files count from 0 again.
        RecordingGenerator generator;
        EXPECT_EQ(htmlRepresentationWithHTMLGenerator(*text, generator),
                  withKeys(c.html).replace(QStringLiteral("%N"), documentNumber))
            << c.name;
        // In the last case the Greek letter stands twice in the text but once in the message, and
        // the page holds nothing in its place.
        EXPECT_EQ(keelstone::FBErrorManager::errorMessage(), c.message) << c.name;
    }
}

// A section's title at level 2 below the anchor, with the line feed after it: one heading.
TEST_F(HTMLGeneration, Headings)
{
    auto top = insertSection(*context, QStringLiteral("Top"), QStringLiteral("top"));
    auto child = insertSection(*context, QStringLiteral("Child"), QStringLiteral("one"));
    auto grandchild = insertSection(*context, QStringLiteral("Grand & child"), QString());
    top->appendSubsections(core::Array::with({child}));
    child->appendSubsections(core::Array::with({grandchild}));
    // This text begins with a line feed and the child's "one" does not, yet exactly one is
    // expected after either heading.
    grandchild->body()->setString(QStringLiteral("\nlast"));
    context->saveChanges();
    RecordingGenerator generator;
    // The text starts at top with its title left out, so the child becomes h2 and the grandchild
    // h3.
    const auto text = top->attributedStringForLevelIncludeTitlePropertyObserver(0, false, nullptr);
    EXPECT_EQ(htmlRepresentationWithHTMLGenerator(*text, generator),
              core::format(QStringLiteral("top<h2><a name=\"section%@\">Child</h2>\none"
                                          "<h3><a name=\"section%@\">Grand &amp; child</h3>\nlast"),
                           child->valueForKey(QStringLiteral("sectionId")),
                           grandchild->valueForKey(QStringLiteral("sectionId"))));
    // Two headings are written and two ids are registered.
    EXPECT_EQ(generator.doneGlobalIDs()->count(), 2);
}

TEST_F(HTMLGeneration, EscapingInPlace)
{
    auto text = woken(QStringLiteral("a < <emphasis kind=2>&</emphasis> \""));
    // The attribute serves as a mark on the "<" at index 2, to show where its replacement begins
    // and ends.
    text->addAttribute(QYSectionTitleAttributeName, core::Number::withInt(1), core::Range(2, 1));
    replaceControlCharactersForHTML(*text);
    // The emphasised "&" of kind 2 is escaped here like the rest, whereas the LaTeX walk leaves
    // such text as typed.
    EXPECT_EQ(text->string(), QStringLiteral("a &lt; &amp; &quot;"));
    // "&lt;" fills indexes 2 to 5, so its last character still has the mark and the blank at 6
    // does not.
    EXPECT_TRUE(text->attributeAtIndex(QYSectionTitleAttributeName, 5, nullptr));
    EXPECT_FALSE(text->attributeAtIndex(QYSectionTitleAttributeName, 6, nullptr));
}
