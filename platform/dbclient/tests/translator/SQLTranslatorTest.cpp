/*
 * Runs FrontBase statements through the translator and compares the PostgreSQL steps or the
 * refusal it answers. Broad coverage comes from golden tables, which pair a statement with its
 * expected lines; the remaining tests fix single rules, such as secrets, refusals, splitting,
 * column types and name lengths. A result is asked for `ok()` first, and only then for its steps
 * or its error. The last test feeds damaged copies of the golden statements back in, so new golden
 * cases widen that test too.
 */
#include <platform/dbclient/translator/SQLTranslator.h>
#include <platform/dbclient/testing/GoldenTranslations.h>

#include <gtest/gtest.h>
#include <tests/support/DamagedInput.h>

using namespace dbclient;

namespace {

// Every table of golden translations, one per concern of the translator.
// QUILLARY_UPDATE_GOLDEN=1 rewrites the expected answers from the translator (review the diff).
TEST(SQLTranslator, GoldenTable)
{
    QStringList tables = golden::liveTables();
    // The star table is added only for rewriting; its comparison needs a column resolver and has a
    // test of its own below.
    tables << golden::starTable();
    // An unset variable reads as empty, so an ordinary run goes on to the comparison.
    if (qgetenv("QUILLARY_UPDATE_GOLDEN") == "1") {
        for (const QString &table : tables) {
            QStringList lines;
            for (const auto &c : golden::readGolden(table)) {
                lines << QStringLiteral("FB: ") + c.frontBase;
                lines << golden::translationLines(c.frontBase, golden::columnsOf(table));
            }
            // Opening with Truncate empties the file, so the cases are read and translated before
            // this point.
            QFile f(golden::goldenPath(table));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
        // An updating run compares nothing here; a second run without the variable does.
        return;
    }
    // Too few cases loaded would let the loops below pass while comparing next to nothing.
    ASSERT_GT(golden::readGolden().size(), 40u);
    for (const QString &table : golden::liveTables()) {
        const auto cases = golden::readGolden(table);
        EXPECT_FALSE(cases.empty()) << table.toStdString();
        // Joining the lines into one text makes a missing or extra line fail too, and prints both
        // answers whole.
        for (const auto &c : cases)
            EXPECT_EQ(golden::translationLines(c.frontBase).join(QLatin1Char('\n')).toStdString(),
                      c.expected.join(QLatin1Char('\n')).toStdString())
                << table.toStdString() << ": " << c.frontBase.toStdString();
    }
}

TEST(SQLTranslator, PasswordTextsAreNeverEchoed)
{
    // Each text is a password statement that fails to parse: two have trailing garbage, and the
    // third puts the password in double quotes, which makes it an identifier. The error must be
    // the fixed sentence, since one quoting the text would carry the password into messages.
    for (const char *text : {"SET SESSION AUTHORIZATION '_SYSTEM', 'geheim' garbage",
                             "ALTER USER \"ALICE\" SET PASSWD 'abc123' garbage",
                             "ALTER USER \"ALICE\" SET PASSWD \"abc123\""}) {
        auto t = SQLTranslator::translate(QString::fromUtf8(text));
        ASSERT_FALSE(t.ok()) << text;
        EXPECT_EQ(t.error(), QStringLiteral("Unsupported FrontBase statement"));
    }
    // A password change sends the server a verifier made by the connection, never the digest.
    auto change =
        SQLTranslator::translate(QStringLiteral("ALTER USER \"alice\" SET PASSWD 'abc123'"));
    ASSERT_TRUE(change.ok());
    EXPECT_TRUE(change->secret);
    ASSERT_EQ(change->steps.size(), 1u);
    EXPECT_FALSE(change->steps[0].sql.contains(QLatin1String("abc123")));
    EXPECT_TRUE(change->steps[0].withVerifier);
    // The user was written as "alice" in double quotes, yet the step names it in upper case.
    EXPECT_EQ(change->steps[0].user, QStringLiteral("ALICE"));
    auto ok =
        SQLTranslator::translate(QStringLiteral("SET SESSION AUTHORIZATION '_system', 'it''s'"));
    ASSERT_TRUE(ok.ok());
    EXPECT_TRUE(ok->secret);
    ASSERT_EQ(ok->steps.size(), 1u);
    EXPECT_EQ(ok->steps[0].user, QStringLiteral("_SYSTEM"));
    // The doubled quote is undone: the step carries the password itself, not its SQL spelling.
    EXPECT_EQ(ok->steps[0].password, QStringLiteral("it's"));
}

TEST(SQLTranslator, RefusesWhatCouldWidenTheStatement)
{
    struct Case
    {
        const char *text;
        const char *error;
    };
    // Errors are compared whole. X'0G' fails on a character that is no hex digit, X'ABC' on an odd
    // number of digits, which cannot fill whole bytes. Separators with nothing between them count
    // as an empty statement, and the message for a long name quotes only its beginning.
    const Case cases[] = {
        {"SELECT \"PK\" FROM \"P\" /* c */", "Comments are not accepted in statements"},
        {"SELECT 'open", "Unterminated character literal"},
        {"SELECT \"open", "Unterminated delimited identifier"},
        {"SELECT X'0G'", "Invalid bit string literal X'0G'"},
        {"SELECT X'ABC'", "Invalid bit string literal X'ABC'"},
        {"", "Empty statement"},
        {" ; ;", "Empty statement"},
        // A name too long says so wherever a user or group is named.
        {"CREATE USER \"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\"",
         "Name longer than 63 bytes: LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
        {"CREATE GROUP \"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\"",
         "Name longer than 63 bytes: LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
        {"ALTER USER \"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\" SET "
         "PASSWD 'x'",
         "Name longer than 63 bytes: LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
        {"ALTER GROUP \"G\" ADD USER \"U\", "
         "\"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\"",
         "Name longer than 63 bytes: LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
        {"DROP USER \"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\"",
         "Name longer than 63 bytes: LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
    };
    // A NUL would cut the text the server receives.
    QString withNul = QStringLiteral("SELECT \"PK\" FROM \"P\" WHERE \"A\" = 'x");
    // The table's texts are C strings, which end at their first NUL, so this one has to be built
    // as a QString.
    withNul += QChar(0);
    withNul += QStringLiteral("y'");
    auto nul = SQLTranslator::translate(withNul);
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error(), QStringLiteral("Statement text holds a NUL character"));
    for (const Case &c : cases) {
        auto t = SQLTranslator::translate(QString::fromUtf8(c.text));
        ASSERT_FALSE(t.ok()) << c.text;
        EXPECT_EQ(t.error(), QString::fromUtf8(c.error)) << c.text;
    }
}

TEST(SQLTranslator, MultiStatementTextsSplitAtTopLevelSemicolonsOnly)
{
    auto t = SQLTranslator::translate(
        QStringLiteral("INSERT INTO \"P\" (\"PK\",\"NAME\") VALUES (1,'a;b');COMMIT;"));
    ASSERT_TRUE(t.ok());
    // The semicolon inside 'a;b' belongs to the literal, and the closing one adds no empty third
    // step.
    ASSERT_EQ(t->steps.size(), 2u);
    EXPECT_EQ(t->steps[0].sql,
              QStringLiteral("INSERT INTO \"P\" (\"PK\",\"NAME\") VALUES (1,'a;b')"));
    EXPECT_EQ(t->steps[1].kind, SQLStep::Kind::Commit);
}

TEST(SQLTranslator, ColumnTypesAndTheirDeclarations)
{
    struct Case
    {
        const char *type;
        int width;
        int scale;
        // Tells a width that was not given from a width of 0; `hasScale` does the same for the
        // scale.
        bool hasWidth;
        bool hasScale;
        const char *pg;
        const char *comment;
    };
    // The comment keeps the declared name, width and scale even where the PostgreSQL type cannot.
    // VARCHAR 2147483647 is beyond what varchar(n) accepts and becomes plain varchar, an interval
    // precision of 9 is cut to PostgreSQL's maximum of 6, and bytea takes no length. "Integer"
    // keeps its spelling in the comment, and CHAR without a width becomes char(1).
    const Case cases[] = {
        {"VARCHAR", 80, 0, true, false, "varchar(80)", "FB:VARCHAR|80|0"},
        {"VARCHAR", 2147483647, 0, true, false, "varchar", "FB:VARCHAR|2147483647|0"},
        {"NUMERIC", 10, 2, true, true, "numeric(10,2)", "FB:NUMERIC|10|2"},
        {"INT", 0, 0, false, false, "integer", "FB:INT|0|0"},
        {"Integer", 0, 0, false, false, "integer", "FB:Integer|0|0"},
        {"INTERVAL DAY TO SECOND", 9, 0, true, false, "interval day to second(6)",
         "FB:INTERVAL DAY TO SECOND|9|0"},
        {"TIMESTAMP WITH TIME ZONE", 0, 0, false, false, "timestamptz",
         "FB:TIMESTAMP WITH TIME ZONE|0|0"},
        {"BIT KEY", 12, 0, true, false, "bytea", "FB:BIT KEY|12|0"},
        {"CLOB", 0, 0, false, false, "text", "FB:CLOB|0|0"},
        {"CHAR", 0, 0, false, false, "char(1)", "FB:CHAR|0|0"},
    };
    for (const Case &c : cases) {
        auto t = SQLTranslator::columnType(QString::fromUtf8(c.type), c.width, c.scale, c.hasWidth,
                                           c.hasScale);
        ASSERT_TRUE(t.ok()) << c.type;
        EXPECT_EQ(t->pgType, QString::fromUtf8(c.pg)) << c.type;
        EXPECT_EQ(t->comment, QString::fromUtf8(c.comment)) << c.type;
    }
    // An unknown type is refused, not passed through to the server.
    EXPECT_FALSE(SQLTranslator::columnType(QStringLiteral("MONEY"), 0, 0, false, false).ok());
}

TEST(SQLTranslator, GeneratedNamesStayWithinTheServersLimit)
{
    const QString longName = QString(70, QLatin1Char('A'));
    const QString shortened = SQLTranslator::shortenName(longName + QStringLiteral("_FK_B"));
    // 70 letters and the 5 of the suffix make 75 bytes, which must come out as exactly 63.
    EXPECT_EQ(shortened.toUtf8().size(), 63);
    // Both names agree in their first 63 bytes, so plain cutting would give the two the same name.
    // The part that differs has to influence the result.
    EXPECT_NE(shortened, SQLTranslator::shortenName(longName + QStringLiteral("_FK_C")));
    // A name within the limit is not cut, but it is still put in upper case.
    EXPECT_EQ(SQLTranslator::shortenName(QStringLiteral("book_pk")), QStringLiteral("BOOK_PK"));
}

} // namespace

// `*` becomes the columns the resolver names for each table it reads, by the name the
// select list must use; what it cannot resolve stays as written.
TEST(SQLTranslator, StarBecomesTheResolvedColumns)
{
    const auto cases = golden::readGolden(golden::starTable());
    // With no cases the loop would pass without checking a single star.
    ASSERT_FALSE(cases.empty());
    for (const auto &c : cases)
        EXPECT_EQ(golden::translationLines(c.frontBase, golden::starColumns())
                      .join(QLatin1Char('\n'))
                      .toStdString(),
                  c.expected.join(QLatin1Char('\n')).toStdString())
            << c.frontBase.toStdString();
}

// Every truncation and seeded byte flips of each golden statement: the translator answers
// a translation or its refusal, and never crashes (run under AddressSanitizer too).
TEST(SQLTranslator, DamagedStatementsNeverCrash)
{
    auto cases = golden::readGolden();
    ASSERT_GT(cases.size(), 40u);
    // The star cases join after the size check, so they cannot make up for missing ones in the
    // main tables.
    for (auto &c : golden::readGolden(golden::starTable()))
        cases.push_back(std::move(c));
    int translated = 0;
    // With a resolver the select lists' `*` are expanded as well.
    const SQLTranslator::ColumnResolver columns = [](const QString &) {
        return std::optional<QStringList>(QStringList{QStringLiteral("A"), QStringLiteral("B")});
    };
    for (const auto &c : cases)
        forEachDamagedCopy(c.frontBase.toUtf8(),
                           [&](const QByteArray &bad) {
                               // Bytes that are no longer valid UTF-8 arrive as replacement
                               // characters, so the translator sees odd text here, not raw broken
                               // bytes.
                               if (SQLTranslator::translate(QString::fromUtf8(bad)).ok())
                                   ++translated;
                               (void)SQLTranslator::translate(QString::fromUtf8(bad), columns);
                           },
                           {.copies = 100});
    // Some damaged copies must still translate; otherwise the run would have exercised nothing but
    // refusals.
    EXPECT_GT(translated, 0);
}
