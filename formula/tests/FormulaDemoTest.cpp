// The demonstration program quillary-formula, run as a user runs it.
#include <gtest/gtest.h>

#include <tests/support/Printers.h>

#include <QDir>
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
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(FormulaDemo, StrokesPrintsTheKeystrokeOfEachKeyDown)
{
    const QByteArray keyDowns =
        "\\x18\n3\n,\n2\n\\r\nx\n\\uF702\n\n\\x07\ni\n\\x16\n\\\\\n\\r\n\\x16\nab\n";
    const Outcome formula =
        runDemo({"strokes", strokeData + "fixture.strokemap", "--formula-mode"}, keyDowns);
    EXPECT_EQ(formula.exitCode, 0) << formula.err.toStdString();
    EXPECT_EQ(formula.out, "U+0018\nnil\nnil\nnil\nU+E00F \"3\" \"2\"\nU+0078\nU+F702\nnil\n"
                           "U+0007\nU+E004\nU+0016\nnil\nU+E00E \"\\\"\nU+0016\nU+E00E \"\"\n");
    // Outside formula mode letters are parameter characters too.
    const Outcome text =
        runDemo({"strokes", strokeData + "fixture.strokemap"}, "\\x16\nab\n\\t\n\\r\n");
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
    const QStringList arguments{"strokes", strokeData + "empty.strokemap", "--formula-mode"};
    EXPECT_EQ(runDemo(arguments, "\\x10\n", prefix.path()).out, "U+E001\n");
    EXPECT_EQ(runDemo(arguments, "\\x10\n").out, "U+0010\n");
}

TEST(FormulaDemo, RefusesBadInput)
{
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

    EXPECT_EQ(runDemo({"strokes"}, {}).exitCode, 2);
}
