// quillary-document as a user runs it: fixtures made and outlined by two processes on the
// test's own launcher (they find it through the socket the test launcher names).
#include <document/testing/DocumentFixture.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace documenttest;

namespace {

struct Outcome
{
    int status = -1;
    QStringList lines;
    QString errors;
};

Outcome run(const QStringList &arguments)
{
    static QTemporaryDir folder;
    const QString passwordFile = folder.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    QStringList args{arguments.first(), QStringLiteral("--password-file"), passwordFile,
                     livetest::DatabaseName, QStringLiteral("_SYSTEM")};
    args << arguments.mid(1);
    QProcess process;
    process.start(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-document"), args);
    Outcome result;
    if (!process.waitForFinished(300000))
        return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The key a fixture printed ("Document 12").
QString keyOf(const Outcome &made, const QString &kind)
{
    return made.lines.isEmpty() ? QString() : made.lines.last().section(kind + u' ', 1);
}

// The outline's lines without the signature's dates.
QStringList withoutDates(QStringList lines)
{
    static const QRegularExpression date(QStringLiteral(" \\d{4}-\\d\\d-\\d\\d .*$"));
    for (QString &line : lines)
        line.remove(date);
    return lines;
}

} // namespace

class Demo : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(livetest::live().created); }
};

TEST_F(Demo, AFixtureDocumentAndItsOutline)
{
    const Outcome made = run({"fixture", "--document", "7"});
    ASSERT_EQ(made.status, 0) << made.errors.toStdString();
    const QString key = keyOf(made, QStringLiteral("Document"));
    ASSERT_FALSE(key.isEmpty()) << made.lines.join(u'\n').toStdString();

    const Outcome shown = run({"outline", key});
    ASSERT_EQ(shown.status, 0) << shown.errors.toStdString();
    EXPECT_EQ(
        withoutDates(shown.lines),
        (QStringList{"Document \"Fixture document\" (key " + key + ")", "  2 Section 1 [level 1]",
                     "    2 Section 2 [level 2]", "      2 Section 3 [level 3]",
                     "    4 Section 4 [level 2]", "      2 Section 5 [level 3]",
                     "  4 Section 6 [level 1]", "    2 Section 7 [level 2]", "Signature",
                     "  author: Ada Fixture, Quillary Test Press", "  modification: Ada Fixture"}));
}

TEST_F(Demo, AFixtureBookOfEveryKindAndItsOutline)
{
    const Outcome made = run({"fixture", "--book", "5", "7"});
    ASSERT_EQ(made.status, 0) << made.errors.toStdString();
    const QString key = keyOf(made, QStringLiteral("Book"));
    ASSERT_FALSE(key.isEmpty());

    const Outcome shown = run({"outline", "--book", key});
    ASSERT_EQ(shown.status, 0) << shown.errors.toStdString();
    EXPECT_EQ(
        withoutDates(shown.lines),
        (QStringList{"Book \"Fixture book\" (key " + key + ")", "2 Frontmatter [kind 1]",
                     "  2 Section 1 [level 1]", "  4 Section 6 [level 1]", "4 Chapter 2 [kind 3]",
                     "  2 Section 2 [level 1]", "  4 Section 7 [level 1]", "6 Chapter 3 [kind 0]",
                     "  2 Section 3 [level 1]", "8 Appendix [kind 4]", "  2 Section 4 [level 1]",
                     "10 Backmatter [kind 2]", "  2 Section 5 [level 1]", "Signature",
                     "  author: Ada Fixture, Quillary Test Press", "  modification: Ada Fixture"}));
}

TEST_F(Demo, UsageAndUnknownKeys)
{
    const struct
    {
        QStringList arguments;
        int status;
    } cases[] = {
        {{"fixture", "--document"}, 2},
        {{"fixture", "--book", "x", "3"}, 2},
        {{"outline", "12x"}, 2},
        {{"outline", "--book", "999999"}, 1},
    };
    for (const auto &c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, c.status)
            << c.arguments.join(u' ').toStdString() << ": " << r.errors.toStdString();
    }
}
