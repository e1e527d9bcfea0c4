// The statement shell: where statements end, what it answers, and its exit status.
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/translator/SQLTranslator.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <tests/support/DamagedInput.h>

using namespace dbclient;
using dbclient::testing::TestLauncher;

namespace {

// Statements end at a ";" outside literals, delimited identifiers and parentheses.
TEST(StatementSplitting, EndsWhereTheTranslationReadsAnEnd)
{
    // `rest` is compared exactly, blanks included: a text that ends in "SELECT 2; SELECT" leaves "
    // SELECT" with its space, while the statements come out trimmed.
    struct Case
    {
        const char *text;
        QStringList statements;
        const char *rest;
    };
    // In "SELECT (1;2);" the first ";" stands at depth 1 and cuts nothing. In ";;\n;" each piece
    // is a lone ";" and is dropped. An open literal or comment leaves everything from the start of
    // its statement in `rest`.
    const Case cases[] = {
        {"VALUES(1);", {"VALUES(1);"}, ""},
        {"SELECT 1;\nSELECT 2; SELECT", {"SELECT 1;", "SELECT 2;"}, " SELECT"},
        {"INSERT INTO T VALUES ('a;\nDELETE FROM T;\n');",
         {"INSERT INTO T VALUES ('a;\nDELETE FROM T;\n');"},
         ""},
        {"INSERT INTO T VALUES ('it''s;", {}, "INSERT INTO T VALUES ('it''s;"},
        {"SELECT \"a;\"\"b\" FROM T;", {"SELECT \"a;\"\"b\" FROM T;"}, ""},
        {"SELECT \"open;", {}, "SELECT \"open;"},
        {"SELECT (1;2);", {"SELECT (1;2);"}, ""},
        {";;\n;", {}, ""},
        {"x'0A;' ;", {"x'0A;' ;"}, ""},
        // A ";" in a comment ends nothing: the comment stays in its statement, which the
        // translation then refuses whole.
        {"-- old cleanup, disabled; DELETE FROM \"DOC\" WHERE \"PK\" = 1;",
         {},
         "-- old cleanup, disabled; DELETE FROM \"DOC\" WHERE \"PK\" = 1;"},
        {"-- note; DELETE FROM T;\nSELECT 1;", {"-- note; DELETE FROM T;\nSELECT 1;"}, ""},
        {"/* UPDATE T SET A = 1; DELETE FROM \"DOC\"; */ SELECT 1;",
         {"/* UPDATE T SET A = 1; DELETE FROM \"DOC\"; */ SELECT 1;"},
         ""},
        {"SELECT 1 /* ; */ ;", {"SELECT 1 /* ; */ ;"}, ""},
        {"SELECT 1; -- it's over; DROP TABLE T;\nSELECT 2;",
         {"SELECT 1;", "-- it's over; DROP TABLE T;\nSELECT 2;"},
         ""},
        {"/* it's; */ SELECT 2; SELECT 3;", {"/* it's; */ SELECT 2;", "SELECT 3;"}, ""},
        {"SELECT '--;' ; SELECT '/*;' ; SELECT 2;",
         {"SELECT '--;' ;", "SELECT '/*;' ;", "SELECT 2;"},
         ""},
        {"/* open; DELETE FROM T;", {}, "/* open; DELETE FROM T;"},
        {"/* a /* b; */ DELETE FROM T; */ SELECT 1;",
         {"/* a /* b; */ DELETE FROM T; */ SELECT 1;"},
         ""},
        {"SELECT 1 -/ 2; SELECT 2 */ 1;", {"SELECT 1 -/ 2;", "SELECT 2 */ 1;"}, ""},
    };
    for (const Case &c : cases) {
        const auto split = SQLTranslator::splitStatements(QString::fromUtf8(c.text));
        EXPECT_EQ(split.statements, c.statements) << c.text;
        EXPECT_EQ(split.rest, QString::fromUtf8(c.rest)) << c.text;
    }
}

// Every truncation and seeded byte flips of a script: the splitter answers statements and
// a rest that the text holds, and never crashes (run under AddressSanitizer too).
TEST(StatementSplitting, DamagedScriptsNeverCrash)
{
    const QByteArray script = "CREATE TABLE \"T\" (\"A\" INTEGER, \"B\" VARCHAR(20));\n"
                              "INSERT INTO \"T\" VALUES (1, 'one;\n''two''');\n"
                              "SELECT t0.\"A\" FROM \"T\" t0 WHERE t0.\"B\" LIKE 'o%';\n"
                              "UPDATE \"T\" SET \"B\" = X'0A1F' WHERE (\"A\" IN (1;2));\n"
                              "-- it's; not /* here\n/* a /* b; */ 'c; */ COMMIT;";
    forEachDamagedCopy(script, [](const QByteArray &bad) {
        // Broken UTF-8 becomes replacement characters here, so the answer is held against the
        // decoded text and not against `bad`.
        const QString text = QString::fromUtf8(bad);
        const auto split = SQLTranslator::splitStatements(text);
        // Holds for any input because `rest` is cut from the text untrimmed. A failed ASSERT
        // leaves only this lambda, not the test around it.
        ASSERT_TRUE(text.endsWith(split.rest));
        for (const QString &s : split.statements)
            ASSERT_TRUE(s.endsWith(QLatin1Char(';')));
    });
}

// The exit code stays -1 when the program did not start, and is set to -1 when it crashed; no case
// expects that value.
struct Answer
{
    int exitCode = -1;
    QString out;
    QString err;
};

Answer shell(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(TestLauncher::program("quillary-sql"), args);
    Answer a;
    if (!p.waitForStarted(60000))
        return a;
    p.write(input);
    // The shell reads to the end of its input, so without this it would not exit.
    p.closeWriteChannel();
    p.waitForFinished(180000);
    a.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    a.out = QString::fromUtf8(p.readAllStandardOutput());
    a.err = QString::fromUtf8(p.readAllStandardError());
    return a;
}

// What the shell answers and how it ends, reading from a pipe.
TEST(Shell, AnswersAndExitStatus)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    // One database serves all the cases, so what one case commits is there for the next.
    ASSERT_TRUE(
        FBExecHandler::handlerForHost(QStringLiteral("localhost"))
            ->startDatabaseNamedWithOptions(QStringLiteral("Sh"), QStringLiteral("-create")));
    const QStringList args{QStringLiteral("Sh"), QStringLiteral("_SYSTEM")};
    struct Case
    {
        const char *input;
        int exitCode;
        QStringList lines; // in the output, in this order
    };
    // The order matters: the second case commits rows 1 + 10 = 11 and 2 + 10 = 12, and the third
    // reads them back to show that the DELETE and UPDATE in its comments did not run. That case
    // ends with 1 although the SELECT after the refusal succeeds. The last two have no ";": the
    // text left at the end of input is still run.
    const Case cases[] = {
        {"VALUES(CURRENT_USER);\n", 0, {"String _SYSTEM", "(1 rows)"}},
        // A literal that spans lines is one value, whatever it holds.
        {"CREATE TABLE \"T\" (\"A\" INTEGER, \"B\" VARCHAR(200));\n"
         "INSERT INTO \"T\" VALUES (1, 'one;\nDELETE FROM \"T\";\n');\n"
         "INSERT INTO \"T\" VALUES (2, 'two'); UPDATE \"T\" SET \"A\" = \"A\" + 10;\nCOMMIT;\n"
         "SELECT \"A\" FROM \"T\" ORDER BY \"A\";\n",
         0,
         {"ok, 1 row", "ok, 1 row", "ok, 2 rows", "Number 11", "Number 12", "(2 rows)"}},
        // Statements in comments do not run: the text that holds a comment is refused.
        {"-- old cleanup, disabled; DELETE FROM \"T\" WHERE \"A\" = 11;\n"
         "/* UPDATE \"T\" SET \"A\" = 0; DELETE FROM \"T\"; */ VALUES(1);\n"
         "SELECT \"A\" FROM \"T\" ORDER BY \"A\";\n",
         1,
         {"Comments are not accepted", "Number 11", "Number 12", "(2 rows)"}},
        {"SELECT \"NOPE\" FROM \"NOTHING\";\n\\rollback\nVALUES(1);\n",
         1,
         {"errorsFound 1", "ok", "(1 rows)"}},
        {"VALUES(1)", 0, {"(1 rows)"}},
        {"VALUES('unfinished", 1, {"errorsFound 1"}},
    };
    for (const Case &c : cases) {
        const Answer a = shell(args, c.input);
        EXPECT_EQ(a.exitCode, c.exitCode) << c.input << a.out.toStdString() << a.err.toStdString();
        qsizetype at = 0;
        for (const QString &line : c.lines) {
            at = a.out.indexOf(line, at);
            EXPECT_GE(at, 0) << c.input << "\nmissing: " << line.toStdString() << "\n"
                             << a.out.toStdString();
        }
    }
    // A database that does not exist is said at once.
    QElapsedTimer clock;
    clock.start();
    const Answer none = shell({QStringLiteral("Nope"), QStringLiteral("_SYSTEM")}, {});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, QStringLiteral("quillary-sql: No database Nope\n"));
    // Far below the two minutes that the shell allows for a start, so a run that waited them out
    // would show.
    EXPECT_LT(clock.elapsed(), 8000) << "no wait for a database that cannot come";
}

// Reads the shell's output until it holds `text`.
bool outputHolds(QProcess &p, QString &out, const QString &text)
{
    // One deadline for the whole wait, not a new one for each read.
    QDeadlineTimer deadline(120000);
    while (!out.contains(text) && !deadline.hasExpired()) {
        if (!p.waitForReadyRead(int(deadline.remainingTime())))
            break;
        // Output arrives in pieces that may cut `text` in two, so the search is over everything
        // collected so far.
        out += QString::fromUtf8(p.readAllStandardOutput());
    }
    return out.contains(text);
}

// A server that restarts under the shell is reconnected to once; one that is gone ends the
// shell with an error.
TEST(Shell, ServerRestartAndLoss)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    auto h = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    const QString name = QStringLiteral("Sh");
    ASSERT_TRUE(h->startDatabaseNamedWithOptions(name, QStringLiteral("-create")));
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "loss");
        QProcess p;
        p.start(TestLauncher::program("quillary-sql"), {name, QStringLiteral("_SYSTEM")});
        ASSERT_TRUE(p.waitForStarted(60000));
        QString out;
        p.write("VALUES(1);\n");
        // The answer proves that the shell is connected before the server is stopped. Otherwise
        // the stop could fall into its start-up, where the shell starts a stopped database itself.
        ASSERT_TRUE(outputHolds(p, out, QStringLiteral("(1 rows)"))) << out.toStdString();
        ASSERT_TRUE(h->stopDatabase(name, QStringLiteral("_SYSTEM"), QString()).ok());
        ASSERT_TRUE(h->waitForStatus(name, {FBStopped}, 120000).ok());
        if (restart) {
            ASSERT_TRUE(h->startDatabaseNamed(name));
            // The shell tries to reconnect once, so the server must be up before the next
            // statement is sent.
            ASSERT_TRUE(h->waitForStatus(name, {FBRunning}, 120000).ok());
        }
        p.write("VALUES(2);\n");
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(180000));
        out += QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Expected in both passes, as the shell prints it before it tries.
        EXPECT_TRUE(err.contains(QLatin1String("reconnecting"))) << err.toStdString();
        if (restart) {
            EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
            // The value asked for after the restart: the statement really ran on the new
            // connection.
            EXPECT_TRUE(out.contains(QLatin1String("Number 2"))) << out.toStdString();
        } else {
            EXPECT_EQ(p.exitCode(), 1);
            EXPECT_TRUE(err.contains(QLatin1String("The connection to the database was lost")))
                << err.toStdString();
            // Starts the database again, so that this pass too leaves it running as it found it.
            ASSERT_TRUE(h->startDatabaseNamed(name));
            ASSERT_TRUE(h->waitForStatus(name, {FBRunning}, 120000).ok());
        }
    }
}

} // namespace
