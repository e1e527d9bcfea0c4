// The demonstration program quillary-formula, run as a user runs it.
#include <gtest/gtest.h>

#include <tests/support/Printers.h>

#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const QString strokeData = QStringLiteral(QUILLARY_SOURCE_DIR "/formula/tests/data/strokes/");

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Feeds the whole input to one run of the program and gathers its exit code and both output
// streams. An empty prefix leaves the child with the environment of the test process; any other
// value is added to that environment as QUILLARY_PREFIX.
Outcome runDemo(const QStringList &arguments, const QByteArray &input,
                const QString &prefix = QString())
{
    QProcess p;
    p.setProgram(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-formula"));
    p.setArguments(arguments);
    if (!prefix.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLARY_PREFIX"), prefix);
        p.setProcessEnvironment(env);
    }
    p.start();
    p.write(input);
    // Ends the child's standard input; a program that reads to the end of its input would
    // otherwise wait until the timeout below.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(FormulaDemo, StrokesPrintsTheKeystrokeOfEachKeyDown)
{
    // One key down per line, and one line of output for each, nil while a sequence is still
    // incomplete. After \x18 the keys 3 , 2 print nil and Return then gives U+E00F with the
    // parameters "3" and "2"; \x07 followed by i gives U+E004. The empty line counts as a key down
    // and prints nil too.
    const QByteArray keyDowns =
        "\\x18\n3\n,\n2\n\\r\nx\n\\uF702\n\n\\x07\ni\n\\x16\n\\\\\n\\r\n\\x16\nab\n";
    const Outcome formula =
        runDemo({"strokes", strokeData + "fixture.strokemap", "--formula-mode"}, keyDowns);
    // In formula mode the final ab is not parameter text, so it ends the sequence begun by \x16
    // with an empty parameter.
    EXPECT_EQ(formula.exitCode, 0) << formula.err.toStdString();
    EXPECT_EQ(formula.out, "U+0018\nnil\nnil\nnil\nU+E00F \"3\" \"2\"\nU+0078\nU+F702\nnil\n"
                           "U+0007\nU+E004\nU+0016\nnil\nU+E00E \"\\\"\nU+0016\nU+E00E \"\"\n");
    // Outside formula mode letters are parameter characters too.
    const Outcome text =
        runDemo({"strokes", strokeData + "fixture.strokemap"}, "\\x16\nab\n\\t\n\\r\n");
    // Here ab is held back as nil and comes out with Return. The tab between them is printed as
    // itself and does not end the collecting.
    EXPECT_EQ(text.out, "U+0016\nnil\nU+0009\nU+E00E \"ab\"\n");
}

// The map of the main bundle is read at first use; without it every key stands for itself.
TEST(FormulaDemo, TheApplicationsStrokeMapIsReadAtFirstUse)
{
    QTemporaryDir prefix(QStringLiteral(QUILLARY_BINARY_DIR "/formula-prefix-XXXXXX"));
    ASSERT_TRUE(prefix.isValid());
    const QString bundle =
        prefix.filePath(QStringLiteral("share/quillary/Applications/quillary-formula"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    ASSERT_TRUE(QFile::copy(strokeData + "fixture.strokemap", bundle + "/default.strokemap"));
    // The map named on the command line is the empty one, so U+E001 for \x10 has to come from the
    // bundle's map. The second run differs just in having no prefix.
    const QStringList arguments{"strokes", strokeData + "empty.strokemap", "--formula-mode"};
    EXPECT_EQ(runDemo(arguments, "\\x10\n", prefix.path()).out, "U+E001\n");
    EXPECT_EQ(runDemo(arguments, "\\x10\n").out, "U+0010\n");
}

TEST(FormulaDemo, RefusesBadInput)
{
    // The first key is translated and printed before the second one fails: \x1 has one hex digit
    // where the other tests write two. Output from before the failure is kept.
    const Outcome badEscape = runDemo({"strokes", strokeData + "empty.strokemap"}, "x\n\\x1\n");
    EXPECT_EQ(badEscape.exitCode, 1);
    EXPECT_EQ(badEscape.out, "U+0078\n");
    EXPECT_TRUE(badEscape.err.endsWith("quillary-formula: line 2: bad escape\n"))
        << badEscape.err.toStdString();

    const Outcome noMap = runDemo({"strokes", strokeData + "dictionary.strokemap"}, "x\n");
    EXPECT_EQ(noMap.exitCode, 1);
    EXPECT_TRUE(noMap.err.endsWith("quillary-formula: no stroke map read from " + strokeData +
                                   "dictionary.strokemap\n"))
        << noMap.err.toStdString();

    // Exit code 2 stands for a wrong command line, here one without a map file name; 1 is for
    // input that cannot be handled.
    EXPECT_EQ(runDemo({"strokes"}, {}).exitCode, 2);
}

TEST(FormulaDemo, ScanPrintsEachElementInTurn)
{
    // The stop value is the offset just past the element, counted from the start of the whole
    // text. The first element ends at 10, a space follows, and the 24 characters of the second end
    // at 11 + 24 = 35; the third adds 33 and stops at 68. The junk after it is no error.
    const Outcome out = runDemo(
        {"scan", "<mi>x</mi> <ci type=\"vector\">v</ci><apply><minus/><cn>1</cn></apply>junk"}, {});
    EXPECT_EQ(out.exitCode, 0) << out.err.toStdString();
    EXPECT_EQ(out.out, "mi attributes={} contents=\"x\" stop=10\n"
                       "ci attributes={type=\"vector\"} contents=\"v\" stop=35\n"
                       "apply attributes={} contents=\"<minus/><cn>1</cn>\" stop=68\n");
    const Outcome none = runDemo({"scan", "<mi"}, {});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.endsWith("quillary-formula: no element\n")) << none.err.toStdString();
}

TEST(FormulaDemo, ReadPrintsAndDrawsThePartsOfAFormula)
{
    const QString folder = QStringLiteral(QUILLARY_BINARY_DIR "/snapshots/tessaline.formula");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString png = folder + QStringLiteral("/ReadDemo.png");
    // A picture left by an earlier run would otherwise satisfy the image checks even if this run
    // wrote none.
    QFile::remove(png);
    const Outcome out =
        runDemo({"read",
                 "<apply><eq/><ci type=\"vector\">v</ci><apply><minus/><apply><times/><cn>2</cn>"
                 "<apply><sin/><ci>g</ci></apply></apply></apply></apply>",
                 "--test-font", "--png", png},
                {});
    EXPECT_EQ(out.exitCode, 0) << out.err.toStdString();
    // Parts come in reading order, and times yields no part of its own. A test glyph is 5 wide, so
    // sin is 15 with glyphs at 0, 5 and 10. The g reaches 3 below the baseline: its height is 7 +
    // 3 = 10, its glyph is raised by 3 and its middle line is 10 / 2 = 5 instead of 3.5.
    EXPECT_EQ(out.out,
              "TextPart kind=PKIDENTIFIER flags=vector contents=\"v\" size={5, 7} ascender=7 "
              "middleline=3.5 glyphs={0, 0}\n"
              "  mathml: <ci type=\"vector\">v</ci>\n"
              "  latex: v\n"
              "TextPart kind=PKOPERATOR flags=none contents=\"=\" size={5, 7} ascender=7 "
              "middleline=3.5 glyphs={0, 0}\n"
              "  mathml: <mi>=</mi>\n"
              "  latex: =\n"
              "TextPart kind=PKOPERATOR flags=none contents=\"-\" size={5, 7} ascender=7 "
              "middleline=3.5 glyphs={0, 0}\n"
              "  mathml: <mi>-</mi>\n"
              "  latex: -\n"
              "TextPart kind=PKNUMBER flags=none contents=\"2\" size={5, 7} ascender=7 "
              "middleline=3.5 glyphs={0, 0}\n"
              "  mathml: <cn>2</cn>\n"
              "  latex: 2\n"
              "TextPart kind=PKFUNCTION flags=none contents=\"sin\" size={15, 7} ascender=7 "
              "middleline=3.5 glyphs={0, 0} {5, 0} {10, 0}\n"
              "  mathml: <mi>sin</mi>\n"
              "  latex: sin\n"
              "TextPart kind=PKIDENTIFIER flags=none contents=\"g\" size={5, 10} ascender=7 "
              "middleline=5 glyphs={0, 3}\n"
              "  mathml: <ci>g</ci>\n"
              "  latex: g\n");
    // Six parts of the test faces side by side, 4 pixels per point.
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    // The tallest part, g, is 10 points high, with a margin of 4 above and below: 18 points make
    // 72 pixels.
    EXPECT_EQ(image.height(), (4 + 10 + 4) * 4);

    // The same formula in the installed faces, for a reviewer to look at.
    EXPECT_EQ(runDemo({"read",
                       "<apply><eq/><ci type=\"vector\">v</ci><apply><minus/><apply><times/>"
                       "<cn>2</cn><apply><sin/><ci>g</ci></apply></apply></apply></apply>",
                       "--png", folder + QStringLiteral("/ReadDemoInstalledFaces.png")},
                      {})
                  .exitCode,
              0);
}

TEST(FormulaDemo, ReadRefusesWhatItCannotRead)
{
    const Outcome unknown = runDemo({"read", "<foo>x</foo>"}, {});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.endsWith("quillary-formula: no parts read\n"))
        << unknown.err.toStdString();

    // Well formed, with 1100 minus signs nested in each other, so the depth is the reason for the
    // refusal.
    QString deep;
    for (int i = 0; i < 1100; ++i)
        deep += QStringLiteral("<apply><minus/>");
    deep += QStringLiteral("<ci>a</ci>");
    for (int i = 0; i < 1100; ++i)
        deep += QStringLiteral("</apply>");
    const Outcome refused = runDemo({"read", deep}, {});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Formula nested too deeply")) << refused.err.toStdString();
    EXPECT_EQ(runDemo({"read"}, {}).exitCode, 2);
    EXPECT_EQ(runDemo({"read", "<ci>x</ci>", "--png"}, {}).exitCode, 2);
}

// The full program: a stored formula read into a root row, its layout tree, LaTeX and
// MathML written back, and a picture; a keystroke script typed into an empty row (the
// left arrow steps over the y, the backspace deletes the second minus).
TEST(FormulaDemo, FormulaAndTypePrintTheRowAndItsMathML)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("row.png"));
    const QString mathml =
        QStringLiteral("<apply><eq/><ci>x</ci><apply><minus/><cn>1</cn></apply></apply>");
    const Outcome read = runDemo({mathml, "--test-font", "--png", png, "--scale", "2"}, {});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.startsWith(
        "ExpressionPart kind=PKUNKNOWN frame={{0, 0}, {44, 7}} middleline=3.5 ascender=7\n"
        "  TextPart kind=PKIDENTIFIER contents=\"x\" frame={{0, 0}, {5, 7}}"))
        << read.out.toStdString();
    EXPECT_TRUE(read.out.endsWith("latex: x=-1\nmathml: " + mathml + "\n"))
        << read.out.toStdString();
    // The row is 44 points wide, the picture adds 4 on either side, and the scale of 2 gives 104
    // pixels.
    EXPECT_EQ(QImage(png).width(), 2 * (44 + 8));

    // The typed arcsin ends in both sin and arcsin, so the chooser offers the two; taking sin
    // leaves a, r and c as single identifiers. The answers line has a Y for each of the 11
    // characters and for {left} and {bs}, 13 in all, and none for {choose sin}.
    const Outcome typed = runDemo({"type", "arcsin{choose sin}x=--y{left}{bs}", "--test-font"}, {});
    EXPECT_EQ(typed.exitCode, 0) << typed.err.toStdString();
    EXPECT_TRUE(typed.out.startsWith("chooser: sin arcsin -> sin\nanswers: YYYYYYYYYYYYY\n"))
        << typed.out.toStdString();
    // The LaTeX reads the same for a product of a, r, c and sin x as for arcsin x; the MathML
    // tells them apart.
    EXPECT_TRUE(typed.out.endsWith(
        "latex: arcsinx=-y\nmathml: <apply><eq/><apply><times/><ci>a</ci><ci>r</ci><ci>c</ci>"
        "<apply><sin/><ci>x</ci></apply></apply><apply><minus/><ci>y</ci></apply></apply>\n"))
        << typed.out.toStdString();

    EXPECT_EQ(runDemo({"type", "x{nope}"}, {}).exitCode, 2);
}

// The fixture formulas of every scheme class, each laid out in a root row, drawn and
// written back unchanged; typed as keystrokes, the same parts come out.
TEST(FormulaDemo, SchemeFixturesAreDrawnWrittenBackAndTyped)
{
    const QString folder = QStringLiteral(QUILLARY_BINARY_DIR "/snapshots/tessaline.formula");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString data = QStringLiteral(QUILLARY_SOURCE_DIR "/formula/tests/data/schemes/");
    // Two steps right lead from one slot to the next, as from the numerator to the denominator in
    // the fraction case.
    const QString r2 = QStringLiteral("{right}{right}"), r4 = r2 + r2;
    const struct
    {
        const char *name;
        QString script;
    } cases[] = {
        {"power-of-subscript", "a{sub}ij{right}{sup}2"},
        {"fraction", "{frac}a+b" + r2 + "2"},
        {"integral-with-limits", "{int}{up}{upgrade}{left}{right}{down}x{sup}2" + r4 + r2 +
                                     "{right}x" + r2 + "0" + r4 + "1"},
        {"root-with-degree", "{root}{up}{upgrade}{left}{right}{down}x+1" + r4 + "3"},
        {"vectors-beside-a-matrix", {}},
        {"new-empty-matrix", "{mat 2,2}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(data + QString::fromLatin1(c.name) + QStringLiteral(".mathml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Taken whole, without trimming: a line break at the end of a fixture file would become
        // part of the text that the output has to repeat.
        const QString mathml = QString::fromUtf8(file.readAll());
        const Outcome read = runDemo({mathml, "--png", folder + "/schemes-" + c.name + ".png"}, {});
        EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
        EXPECT_TRUE(read.out.endsWith("mathml: " + mathml + "\n")) << read.out.toStdString();
        if (c.script.isEmpty())
            continue;
        const Outcome typed = runDemo({"type", c.script}, {});
        EXPECT_EQ(typed.exitCode, 0) << typed.err.toStdString();
        EXPECT_TRUE(typed.out.endsWith("mathml: " + mathml + "\n")) << typed.out.toStdString();
    }
    // Vectors beside a matrix, typed: the same classes with the matrix's cells still empty.
    const Outcome typed =
        runDemo({"type", "{vec 3}a" + r2 + "b" + r2 + "c" + r2 + "{right}{mat 3,2}"}, {});
    // {mat 3,2} gives three rows of two cells, and an empty cell is written as an empty ci
    // element. The third step right after c leaves the vector, so the matrix becomes its neighbour
    // in the product.
    EXPECT_TRUE(typed.out.endsWith(
        "mathml: <apply><times/><vector><ci>a</ci><ci>b</ci><ci>c</ci></vector><matrix>"
        "<matrixrow><ci></ci><ci></ci></matrixrow><matrixrow><ci></ci><ci></ci></matrixrow>"
        "<matrixrow><ci></ci><ci></ci></matrixrow></matrix></apply>\n"))
        << typed.out.toStdString();
}
