/*
 * Checks the conversion of text to LaTeX and back, and the helpers that find, add and remove
 * braces. Output has two steps, control characters and then other characters, and a mode that
 * decides whether math commands get dollar signs of their own. Small tables pin down single rules,
 * while the last test runs fixture files through the conversion, compares them with expected files
 * and lets pdflatex compile the result where it is installed.
 */
#include <persistence/foundation/FBStringLatexExtension.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/values/String.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace keelstone;

namespace {

// Writes backslashes as they stand in LaTeX, so the expectations read like the output.
QString tex(const char *s)
{
    return QString::fromUtf8(s);
}

// A file that cannot be opened reads as empty, so callers must check for that before they compare.
QString readFixture(const char *name)
{
    QFile f(QStringLiteral(QUILLARY_SOURCE_DIR "/persistence/tests/data/latex/") +
            QString::fromUtf8(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Each line is converted alone, empty ones are dropped and every result ends with a line feed,
// which is the layout the expected files must have.
QString convertLines(const QString &text, bool textMode)
{
    QString out;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        out += latexRepresentation(line, textMode) + u'\n';
    return out;
}

} // namespace

TEST(FBStringLatexExtension, ControlCharactersAreEscapedOnce)
{
    // The backslash shows why one pass matters: its replacement contains backslashes and braces,
    // which must not be escaped in turn.
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"a&b #1 {x}", R"(a\&b \#1 \{x\})"},
        {"\\", R"(\texttt{\symbol{92}})"},
        {"\"quoted\"", "''quoted''"},
        {"50% $5 a_b", R"(50\% \$5 a\_b)"},
        {"[x]~^", R"(\symbol{91}x\symbol{93}\symbol{126}\symbol{94})"},
        {"a<b>c", R"(a\texttt{<}b\texttt{>}c)"},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(latexRepresentation(tex(c.in)), tex(c.out)) << c.in;
}

TEST(FBStringLatexExtension, TextAndMathModes)
{
    // One input with its result in both modes. Math symbols get dollar signs only in text mode,
    // while accented letters come out the same in both. In math mode "αb" needs a blank, as
    // \alphab would be another command; a digit ends a command by itself, so "α1" needs none.
    struct Case
    {
        const char *in;
        const char *text;
        const char *math;
    } cases[] = {
        {"α", R"($\alpha$)", R"(\alpha)"},
        {"∃", R"($\exists$)", R"(\exists)"},
        {"é", R"(\'{e})", R"(\'{e})"},
        {"è", R"(\`{e})", R"(\`{e})"},
        {"ö", R"(\"o)", R"(\"o)"},
        {"ß", R"({\ss})", R"({\ss})"},
        {"˚", R"($\,^{\circ}$)", R"(\,^{\circ})"},
        {"€", R"(\texteuro )", R"(\texteuro )"},
        {"«»¿", R"("<">?`)", R"("<">?`)"},
        {"a\u00A0b", R"(a \nolinebreak b)", R"(a \nolinebreak b)"},
        {"‐‑‒–—―", "------------", "------------"},
        {"“”‘’", R"(\symbol{92}\symbol{34}\symbol{96}\symbol{39})",
         R"(\symbol{92}\symbol{34}\symbol{96}\symbol{39})"},
        // A dollar sign of the text is escaped; those the conversion inserts are not.
        {"$α", R"(\$$\alpha$)", R"(\$\alpha)"},
        // A command word is kept apart from a letter that follows it.
        {"αb", R"($\alpha$b)", R"(\alpha b)"},
        {"αβ", R"($\alpha$$\beta$)", R"(\alpha\beta)"},
        {"α1", R"($\alpha$1)", R"(\alpha1)"},
        {"§a §1", R"(\S a \S1)", R"(\S a \S1)"},
        {"ο∼", R"($o$$\sim$)", R"(o\sim)"},
        {"ξο", R"($\xi$$o$)", R"(\xi o)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(latexRepresentation(tex(c.in)), tex(c.text)) << c.in;
        // False selects math mode; the call above relies on text mode as the default.
        EXPECT_EQ(latexRepresentation(tex(c.in), false), tex(c.math)) << c.in;
    }
}

TEST(FBStringLatexExtension, RangeSearchesAndTable)
{
    const QString s = QStringLiteral("ab&cé");
    QString r;
    EXPECT_EQ(rangeOfControlCharacterWithLaTeXReplacement(s, &r, core::Range(0, s.size())),
              core::Range(2, 1));
    EXPECT_EQ(r, tex(R"(\&)"));
    // The range covers "cé" only, so the ampersand at index 2 lies before it.
    EXPECT_EQ(rangeOfControlCharacterWithLaTeXReplacement(s, nullptr, core::Range(3, 2)),
              core::Range::notFound());
    EXPECT_EQ(rangeOfUnicodeWithLaTeXReplacement(s, &r, core::Range(0, s.size()), true),
              core::Range(4, 1));
    EXPECT_EQ(r, tex(R"(\'{e})"));
    // Four characters from 0 end just before the é at index 4.
    EXPECT_EQ(rangeOfUnicodeWithLaTeXReplacement(s, nullptr, core::Range(0, 4), true),
              core::Range::notFound());

    auto textTable = replacementDicForUnicodeTranslationForText(true);
    auto mathTable = replacementDicForUnicodeTranslationForText(false);
    // Each call builds a table of its own, so a caller that changes one does not affect another.
    EXPECT_NE(textTable.get(), replacementDicForUnicodeTranslationForText(true).get());
    EXPECT_EQ(textTable->count(), mathTable->count());
    EXPECT_EQ(textTable->stringForKey(u"α"), tex(R"($\alpha$)"));
    EXPECT_EQ(mathTable->stringForKey(u"α"), tex(R"(\alpha)"));
    EXPECT_EQ(mathTable->stringForKey(u"Å"), tex(R"({\AA})"));

    QString inPlace = QStringLiteral("#α");
    EXPECT_EQ(&replaceControlCharactersForLateX(inPlace), &inPlace);
    // The control characters were replaced first; the other order would escape the backslash and
    // dollar signs inserted for α.
    EXPECT_EQ(replaceUnicodesForLaTeX(inPlace), tex(R"(\#$\alpha$)"));
    EXPECT_EQ(prefixedWithBackSlash(QStringLiteral("alpha")), tex(R"(\alpha)"));
}

TEST(FBStringLatexExtension, LatexFormsBackToCharacters)
{
    // Several spellings of one umlaut are accepted, with braces inside, outside or absent, and
    // even without the backslash. Braces around a single capital go as well. The last row repeats
    // its replacement: \\&& becomes \&&, which holds \& again and ends as &&.
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        {R"({\"o})", "ö"},
        {R"(\"{a})", "ä"},
        {R"(\"u)", "ü"},
        {R"("a)", "ä"},
        {R"(\"A \"O "U)", "Ä Ö Ü"},
        {R"(\'{e}\'e{\'e} \`{a}{\`a} \^{i})", "ééé àà î"},
        {R"({\ae}{\oe} \&)", "æœ &"},
        {"{T}he", "The"},
        {R"(M\"{u}ller und M\"{u}nchen)", "Müller und München"},
        {"plain", "plain"},
        // A replacement that forms the key again is replaced in turn.
        {R"(\&)", "&"},
        {R"(\\&&)", "&&"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stringFromLatexRepresentation(tex(c.in)), tex(c.out)) << c.in;
}

// What the output side writes for accented vowels, the import side reads back.
TEST(FBStringLatexExtension, AccentedVowelsRoundTrip)
{
    const QString vowels = QStringLiteral("íáóúé ìàòùè îâôûê ïäöüë ÏÄÖÜË æœ & Müller");
    EXPECT_EQ(stringFromLatexRepresentation(latexRepresentation(vowels)), vowels);
}

TEST(FBStringLatexExtension, Braces)
{
    // Braces are matched by depth, so the inner {A} does not end the group. It also stays in the
    // result, because it is not the whole content.
    EXPECT_EQ(stringBetweenBraces(QStringLiteral("title = {{A}n example},")),
              QStringLiteral("{A}n example"));
    // Here the content is itself one complete group, so that pair is removed too.
    EXPECT_EQ(stringBetweenBraces(QStringLiteral("{{Title}}")), QStringLiteral("Title"));
    // An empty group gives an empty text, which differs from nullopt for no group.
    EXPECT_EQ(stringBetweenBraces(QStringLiteral("{}")), QString());
    EXPECT_EQ(stringBetweenBraces(QStringLiteral("no braces")), std::nullopt);
    EXPECT_EQ(stringBetweenBraces(QStringLiteral("{open")), std::nullopt);

    core::Range range;
    EXPECT_EQ(stringBetweenBracesInRange(QStringLiteral("x {a}{b}"), &range), QStringLiteral("a"));
    // The range includes both braces: three characters from index 2.
    EXPECT_EQ(range, core::Range(2, 3));
    core::Range untouched{7, 7};
    EXPECT_EQ(stringBetweenBracesInRange(QStringLiteral("{open"), &untouched), std::nullopt);
    // On failure the caller's range is left as it was.
    EXPECT_EQ(untouched.location, 7);

    // From an offset: the range stays in the whole text's positions; a start past the end
    // or a group that never closes after it answers nothing.
    const QString text = QStringLiteral("{a} x {{b}} {c");
    // The search starts inside the first group, so the closing brace at index 2 has no partner and
    // is passed over. The next group runs from 6 to 10, five characters, although the text
    // returned is only "b".
    EXPECT_EQ(stringBetweenBracesFromIndex(text, 1, &range), QStringLiteral("b"));
    EXPECT_EQ(range, core::Range(6, 5));
    EXPECT_EQ(stringBetweenBracesFromIndex(text, 0, &range), QStringLiteral("a"));
    EXPECT_EQ(stringBetweenBracesFromIndex(text, 11, nullptr), std::nullopt);
    EXPECT_EQ(stringBetweenBracesFromIndex(text, text.size(), nullptr), std::nullopt);

    // The first character of the text keeps its case without braces, and what stands between
    // dollar signs is left alone.
    EXPECT_EQ(stringAfterEmbracingUppercaseCharacters(QStringLiteral("The ABC of $X$")),
              QStringLiteral("The {A}{B}{C} of $X$"));
    // Only the first letter of the text is exempt, not that of each word, and capitals beyond
    // ASCII count as well.
    EXPECT_EQ(stringAfterEmbracingUppercaseCharacters(QStringLiteral("Ünd Ärger")),
              QStringLiteral("Ünd {Ä}rger"));
    // Only a pair around exactly one capital is removed; a small letter or two capitals keep
    // theirs.
    EXPECT_EQ(stringAfterRemovingEmbracesFromUppercaseCharacters(QStringLiteral("{A}{b}{CD}")),
              QStringLiteral("A{b}{CD}"));
    // One level goes per call, so the pair left over is not looked at again.
    EXPECT_EQ(stringAfterRemovingEmbracesFromUppercaseCharacters(QStringLiteral("{{X}}")),
              QStringLiteral("{X}"));
    EXPECT_EQ(stringAfterRemovingEmbracesFromUppercaseCharacters(QStringLiteral("{A")),
              QStringLiteral("{A"));
}

// Every character of the tables, in text mode (and the symbols in math mode): the whole
// output against the golden text, then compiled by pdflatex without an error.
TEST(FBStringLatexExtension, FixtureOfEveryTableCharacter)
{
    const QString text = convertLines(readFixture("table-characters.txt"), true);
    const QString math = convertLines(readFixture("math-characters.txt"), false);
    // Without these checks, unreadable fixtures would compare as equal empty texts.
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(math.isEmpty());
    EXPECT_EQ(text, readFixture("table-characters.expected"));
    EXPECT_EQ(math, readFixture("math-characters.expected"));

    QString doc =
        QStringLiteral("\\documentclass{article}\n\\usepackage{lmodern}\n\\begin{document}\n");
    // The blank line makes each text line a paragraph; each math line gets a display of its own,
    // since it carries no dollar signs.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        doc += line + QStringLiteral("\n\n");
    for (const QString &line : math.split(u'\n', Qt::SkipEmptyParts))
        doc += QStringLiteral("\\[") + line + QStringLiteral("\\]\n");
    doc += QStringLiteral("\\end{document}\n");
    // A character the conversion left alone ends the test here with its code, before pdflatex is
    // asked.
    for (QChar c : doc)
        ASSERT_LT(c.unicode(), 0x80) << "unconverted character U+" << std::hex << int(c.unicode());

    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    // The comparison with the expected files has already run, so only the compilation is skipped.
    if (pdflatex.isEmpty())
        GTEST_SKIP() << "pdflatex is not installed; the LaTeX output cannot be compiled here";
    // A private folder of this user, removed at the end.
    QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/latex-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("fixture.tex")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(doc.toUtf8());
    // Closing writes the buffered text out before another process reads the file.
    out.close();

    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The run must not wait for input: nonstopmode asks no questions, and halt-on-error ends at
    // the first error with a failing exit code.
    p.start(pdflatex,
            {QStringLiteral("-no-shell-escape"), QStringLiteral("-interaction=nonstopmode"),
             QStringLiteral("-halt-on-error"), QStringLiteral("fixture.tex")});
    // The default limit of 30 seconds may be too short for a first run, so two minutes are
    // allowed.
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray log = p.readAll();
    // Checked as well because an exit code says nothing after a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << log.constData() << "\n--- document ---\n" << doc.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("fixture.pdf"))));
}
