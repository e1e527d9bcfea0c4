// The LaTeX walk over woken stored texts, compared whole: escaping, formulas and equation
// arrays, display lines, figure floats and groups, citations, section levels, line breaks and
// the characters that cannot be written.
#include "ExportTexts.h"

#include <document/carriers/FormulaCarrier.h>
#include <document/export/NSAttributedStringTessalineLaTeX.h>
#include <document/model/Footnote.h>
#include <document/model/Wrapper.h>
#include <document/testing/RecordingGenerator.h>
#include <document/text/TextAttributeNames.h>

#include <tests/support/LogCapture.h>

#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>

#include <functional>

using namespace exporttest;
using documenttesting::RecordingGenerator;

namespace {

// Adds nothing to the base; it gives these tests a suite of their own.
class LaTeXGeneration : public ExportTexts
{
};

// The formula carriers of a woken text, in order.
std::vector<FormulaCarrier *> formulasOf(const core::AttributedString &s)
{
    // An attribute can cover several characters, so a carrier equal to the last one taken is
    // skipped and a run counts once. The pointers are not owned: they hold only while the text
    // keeps its attributes.
    std::vector<FormulaCarrier *> carriers;
    for (qsizetype i = 0; i < s.length(); ++i)
        if (auto *c = dynamic_cast<FormulaCarrier *>(
                s.attributeAtIndex(QYFormulaAttributeName, i, nullptr).get());
            c && (carriers.empty() || carriers.back() != c))
            carriers.push_back(c);
    return carriers;
}

// An equation a = b. In an equation array its relation sign gets the middle column, "a & = & b",
// while a formula without one leaves the first two columns empty.
const QString eq = QStringLiteral("<apply><eq/><ci>a</ci><ci>b</ci></apply>");

} // namespace

TEST_F(LaTeXGeneration, EdgeCases)
{
    // The key goes in as "%F1", which the later arg() calls pass over because no digit follows the
    // sign. The formula's markup goes in last, so nothing in it is taken for a place to fill.
    const auto formula = [](const char *key, bool numbered, const QString &mathml) {
        return QStringLiteral("<formula propertyId=%%1 isNumbered=%2>%3</formula>")
            .arg(QString::fromLatin1(key))
            .arg(numbered ? 1 : 0)
            .arg(mathml);
    };
    const auto figure = [](const char *key, int position = 0) {
        return QStringLiteral("<figure propertyId=%%1 captionPosition=%2 figureBoxed=0></figure>")
            .arg(QString::fromLatin1(key))
            .arg(position);
    };
    // The key is that of a reference, R1 or R2, not of the bibliography entry.
    const auto cite = [](const char *key) {
        return QStringLiteral("<link linkId=%%1 form=1></link>").arg(QString::fromLatin1(key));
    };
    const QString x = QStringLiteral("<ci>x</ci>");
    // The last cases show how line feeds become space: one gives a plain break, and each further
    // one adds 1.4ex. Two give 1.4ex, and the four of "\n \n\n\n" give 3 x 1.4 = 4.2ex, the blank
    // among them not counting. Two figures alone on a line get 0.475 of its width each, 0.95
    // together, with \hfill between them.
    const struct
    {
        const char *name;
        QString stored;
        // Labels hold the keys of the rows themselves, so the names in here go through withKeys()
        // as those of the stored text do.
        QString latex;
        // Runs on the woken text before the walk and may be empty. It sets what a carrier holds
        // without going back to the stored text.
        std::function<void(const core::AttributedString &)> adjust;
    } cases[] = {
        {"empty", QString(), QString(), {}},
        {"ampersand", "a & b", "a \\& b", {}},
        {"inline numbered formula", "x " + formula("F1", true, x) + " y",
         "x $\\label{formula%F1}x$ y",
         [](const core::AttributedString &s) { formulasOf(s).at(0)->setNumbered(true); }},
        {"equation array, one numbered",
         "a\n" + formula("F1", true, eq) + "\n" + formula("F2", false, x) + "\nb",
         "a\n\\begin{eqnarray}\n\\label{formula%F1}a & = & b \\\\ \n &  & x\n"
         "\\end{eqnarray}\nb",
         [](const core::AttributedString &s) {
             // The carriers come in text order, so 0 is F1 and 1 is F2. at() throws when fewer
             // were found, instead of reading past the end.
             formulasOf(s).at(0)->setNumbered(true);
             formulasOf(s).at(1)->setNumbered(false);
         }},
        {"lone formula",
         "a\n" + formula("F1", false, x) + "\nb",
         "a\n\\begin{displaymath}\nx\n\\end{displaymath}\nb",
         {}},
        {"lone numbered formula",
         "a\n" + formula("F1", true, x) + "\nb",
         "a\n\\begin{equation}\n\\label{formula%F1}x\n\\end{equation}\nb",
         {}},
        {"words, tab, display formula",
         "a\nsee\t" + formula("F1", false, x) + "\nb",
         // The new text takes the attributes of the words: its line feeds are the body's.
         "a\\\\\n\\begin{displaymath}\\\\\n\\mbox{see}\\qquad x \\\\\n\\end{displaymath}\\\\\nb",
         {}},
        {"last line: tab, formula, tab, words",
         "a\n\t" + formula("F1", false, x) + "\tas said",
         "a\\\\\n\\begin{displaymath}\\\\\n x \\qquad\\mbox{as said}\\\\\n\\end{displaymath}\n",
         {}},
        // The line is rebuilt from its start, the inline formula's LaTeX boxed with the words.
        {"inline formula on a display formula's line",
         "a\nsee " + formula("F1", false, x) + " by\t" + formula("F2", false, x) + "\n",
         "a\\\\\n\\begin{displaymath}\\\\\n\\mbox{see $x$ by}\\qquad x \\\\\n"
         "\\end{displaymath}\n",
         {}},
        {"two figures alone on their line",
         "a\n" + figure("G1") + figure("G2") + "\nb",
         "a\n \\begin{figure}\n   \\begin{minipage}[t]{0.475000 \\linewidth}\n"
         "      \\centering \\includegraphics[width=\\textwidth]{figure0.pdf}\n"
         "      \\label{figure%G1}\n   \\end{minipage}\n      \\hfill\n"
         "   \\begin{minipage}[t]{0.475000 \\linewidth}\n"
         "      \\centering \\includegraphics[width=\\textwidth]{figure1.pdf}\n"
         "      \\label{figure%G2}\n   \\end{minipage}\n\\end{figure}\nb",
         {}},
        {"two figures among words",
         "see " + figure("G1") + figure("G2") + " here",
         "see  \\begin{figure}\n   \\centering\n   \\includegraphics{figure0.pdf}\n"
         "   \\label{figure%G1}\n\\end{figure}\n \\begin{figure}\n   \\centering\n"
         "   \\includegraphics{figure1.pdf}\n   \\label{figure%G2}\n\\end{figure}\n here",
         {}},
        {"figure with caption above, no caption, nobody refers to it",
         "x " + figure("G1", 1),
         "x  \\begin{figure}\n   \\centering\n   \\includegraphics{figure0.pdf}\n"
         "   \\label{figure%G1}\n\\end{figure}\n",
         {}},
        {"adjacent citations", "by " + cite("R1") + cite("R2") + ".", "by \\cite{%B1,%B2}.", {}},
        {"citation, blank, citation",
         "by " + cite("R1") + " " + cite("R2") + ".",
         "by \\cite{%B1} \\cite{%B2}.",
         {}},
        {"raw LaTeX",
         "a & <emphasis kind=2>x & \\newline</emphasis> b",
         "a \\& x & \\newline b",
         {}},
        {"line feed before a theorem",
         "a\n<theorem propertyId=%T1>Theorem (P) holds</theorem>",
         "a\n\\begin{theorem_0}[P]\\label{theorem%T1}holds\\end{theorem_0}",
         {}},
        {"list",
         "a\n<enumerate>\u2022 one\n\u2022 two\n</enumerate>b",
         "a\n\\begin{itemize}\n \\item one\n \\item two\n\\end{itemize}\nb",
         {}},
        {"one line feed", "a\nb", "a\\\\\nb", {}},
        {"two line feeds", "a\n\nb", "a\\\\[1.400000ex]\nb", {}},
        {"blanks between line feeds", "a\n \n\n\nb", "a\\\\[4.200000ex]\nb", {}},
    };
    for (const auto &c : cases) {
        keelstone::FBErrorManager::clear();
        const auto text = woken(c.stored);
        if (c.adjust)
            c.adjust(*text);
        // Figure names count from figure0 in each case because no generator is used twice.
        RecordingGenerator generator;
        EXPECT_EQ(latexRepresentationWithLaTeXGenerator(*text, generator), withKeys(c.latex))
            << c.name;
        // None of these cases may report a character that could not be written.
        EXPECT_EQ(keelstone::FBErrorManager::errorMessage(), QString()) << c.name;
    }
}

TEST_F(LaTeXGeneration, FigureWithoutFileKeepsItsNumber)
{
    // The figure without a file comes first, so a walk that skipped it would give G1 the name
    // figure0.pdf.
    const auto text =
        woken(QStringLiteral("<figure propertyId=%G3 captionPosition=0 figureBoxed=0></figure> and "
                             "<figure propertyId=%G1 captionPosition=0 figureBoxed=0></figure>"));
    RecordingGenerator generator;
    // Has to exist before the walk starts, or the line it looks for would be missed.
    LogCapture log;
    const QString latex = latexRepresentationWithLaTeXGenerator(*text, generator);
    EXPECT_EQ(log.count(withKeys(QStringLiteral("wrapper for figure with id %G3 is null"))), 1)
        << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(latex.contains(QStringLiteral("\\includegraphics{figure0.pdf}")))
        << latex.toStdString();
    EXPECT_TRUE(latex.contains(QStringLiteral("\\includegraphics{figure1.pdf}")))
        << latex.toStdString();
    // The name of the missing file is recorded too, which leaves figure1.pdf for G1.
    EXPECT_EQ(generator.figureFileNames(), QStringList({"figure0.pdf", "figure1.pdf"}));
    // The walk hands the figure on with a nil wrapper instead of passing over it.
    EXPECT_TRUE(generator.calls().contains(QStringLiteral("addFigureFileWrapper:figure: (nil)")));
}

TEST_F(LaTeXGeneration, CharactersThatCannotBeWritten)
{
    auto wrapper = property<Wrapper>(QStringLiteral("Wrapper"));
    wrapper->setFileWrapper(fileNamed(QStringLiteral("notes.txt"), "notes"));
    // Added to the table after SetUp, so that %W1 works in the text below; the new row needs the
    // save that follows.
    keys[QStringLiteral("W1")] = wrapper;
    context->saveChanges();
    // A tab in plain text, an attached file and a character the table lacks, each twice.
    const auto text = woken(QStringLiteral("a\tb\tc <wrapper propertyId=%W1></wrapper> "
                                           "\u4e2d\u4e2d <wrapper propertyId=%W1></wrapper>"));
    RecordingGenerator generator;
    keelstone::FBErrorManager::clear();
    // Each character that cannot be written leaves a blank: the two tabs one each, and the seven
    // after "c" are three stored blanks, two files and two Chinese characters. The HTML walk
    // leaves no blank for unknown letters.
    EXPECT_EQ(latexRepresentationWithLaTeXGenerator(*text, generator),
              QStringLiteral("a b c       "));
    // Each character is listed once, in the order first met, though all three occur twice. The tab
    // is reported even though a blank is what it should look like. 65532 is U+FFFC, the character
    // that holds an attached file's place in the text.
    EXPECT_EQ(keelstone::FBErrorManager::errorMessage(),
              QStringLiteral("Some unkown characters ('\t'<9>, '\ufffc'<65532>, '\u4e2d'<20013>) "
                             "were encountered and ignored. Please report this problem to "
                             "support@quillary.org."));
}

// Sections one to four levels below the section written, and the titles' labels.
TEST_F(LaTeXGeneration, SectionLevels)
{
    auto top = insertSection(*context, QStringLiteral("Top"), QStringLiteral("top"));
    Ref<Section> parent = top;
    // Each section becomes the only child of the one before, which gives a chain four levels deep.
    for (int level = 1; level <= 4; ++level) {
        auto child = insertSection(*context, QStringLiteral("Level %1").arg(level),
                                   QStringLiteral("text %1").arg(level));
        parent->appendSubsections(core::Array::with({child}));
        parent = child;
    }
    context->saveChanges();
    RecordingGenerator generator;
    QString latex = latexRepresentationWithLaTeXGenerator(*top, generator);
    QString expected = QStringLiteral("top");
    QStringList done;
    // Follows the first subsection down the chain and stops at the section that has none.
    for (Ref<Section> s = core::cast<Section>(top->sortedSubsections()->objectAtIndex(0)); s;) {
        // Levels count from the section written, so they run from 1 to 4 wherever top itself
        // stands.
        const qsizetype level = s->levelWithRespectToOwner(top.get());
        // The label uses the sectionId, while the registered id below uses the primary key. No
        // line feed is expected between a title and its text or before the next title.
        expected += core::format(QStringLiteral("%@{\\label{section%@}Level %d}text %d"),
                                 latexSectionTagForLevel(unsigned(level)),
                                 s->valueForKey(QStringLiteral("sectionId")), level, level);
        done << QStringLiteral("registerDoneGlobalID: Section ") + core::textOf(s->primaryKey());
        const auto children = s->sortedSubsections();
        s = children->count() ? core::cast<Section>(children->objectAtIndex(0)) : nullptr;
    }
    EXPECT_EQ(latex, expected);
    QStringList registered;
    for (const QString &call : generator.calls())
        if (call.startsWith(QLatin1String("registerDoneGlobalID")))
            registered << call;
    // Sections are registered from the top down, and top, whose title is not written, is not among
    // them.
    EXPECT_EQ(registered, done);
    // The expected text above took its tags from this same function, so the literal names here and
    // below are what would catch a wrong tag.
    EXPECT_EQ(latexSectionTagForLevel(0), QStringLiteral("\\paragraph"));
    EXPECT_TRUE(latex.contains(QStringLiteral("\\paragraph{")));
    EXPECT_TRUE(latex.contains(QStringLiteral("\\subsubsection{")));
}

// A footnote wakes to its mark, which carries it.
TEST_F(LaTeXGeneration, FootnoteMark)
{
    auto footnote = insert<Footnote>(*context, QStringLiteral("Footnote"));
    auto note = insert<Body>(*context, QStringLiteral("Body"));
    note->setString(QStringLiteral("A note & <emphasis kind=0>more</emphasis>"));
    footnote->takeValueForKey(note, QStringLiteral("body"));
    // A footnote belongs to the body's links and not to its properties, so the text names it with
    // a link tag.
    body->addObjectToBothSidesOfRelationshipWithKey(footnote, QStringLiteral("links"));
    context->saveChanges();
    auto text = woken(QStringLiteral("see<link linkId=%1 form=0></link> it")
                          .arg(core::textOf(footnote->primaryKey())));
    // The mark is two characters long, and the walk replaces both with one \footnote.
    EXPECT_EQ(text->string(), QStringLiteral("seeFo it"));
    RecordingGenerator generator;
    // The note's own body is written by the same rules: "&" is escaped and emphasis of kind 0
    // becomes \emph.
    EXPECT_EQ(latexRepresentationWithLaTeXGenerator(*text, generator),
              QStringLiteral("see\\footnote{A note \\& \\emph{more}} it"));
}

// Escaping in place: the new characters take the attributes of the one they replace, raw LaTeX
// stays as typed.
TEST_F(LaTeXGeneration, EscapingInPlace)
{
    auto text = woken(QStringLiteral("a & <emphasis kind=2>&</emphasis> %"));
    // Marks the first "&", at index 2; the raw one stands at 4 until the text grows.
    text->addAttribute(QYSectionTitleAttributeName, core::Number::withInt(1), core::Range(2, 1));
    replaceControlCharactersForLateX(*text);
    EXPECT_EQ(text->string(), QStringLiteral("a \\& & \\%"));
    // "\&" now fills 2 and 3, both with the mark, and the blank moves to 4 without it.
    EXPECT_TRUE(text->attributeAtIndex(QYSectionTitleAttributeName, 2, nullptr));
    EXPECT_TRUE(text->attributeAtIndex(QYSectionTitleAttributeName, 3, nullptr));
    EXPECT_FALSE(text->attributeAtIndex(QYSectionTitleAttributeName, 4, nullptr));
    // After the shift by one, the raw "&" is at 5 and is the only one of the three places with
    // structure. Asking at the text's length, one past its last character, must give false as
    // well.
    EXPECT_FALSE(latexStructureAtIndex(*text, 4));
    EXPECT_TRUE(latexStructureAtIndex(*text, 5));
    EXPECT_FALSE(latexStructureAtIndex(*text, text->length()));
}
