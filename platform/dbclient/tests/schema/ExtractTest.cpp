/*
 * Checks the property-list text that describes tables, views and schemas. The first test makes a
 * small schema on a live server and compares each EXTRACT answer with its exact text, then the
 * errors for things that cannot be found. The second needs no connection: it writes a property
 * list with awkward strings, parses it with the general reader and expects the same values back.
 */
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/SchemaExtract_p.h>
#include <platform/dbclient/testing/LiveDatabase.h>

using namespace livetest;

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

// The answer of an EXTRACT is carried in the metadata's message and not in rows. EXPECT is used
// because the function returns a value, so after a failure the caller still compares whatever
// message there is.
std::string messageOf(dbclient::FBDatabaseConnection &c, const QString &statement)
{
    auto m = c.executeDirectSQL(statement);
    EXPECT_EQ(m->errorsFound(), 0) << statement.toStdString() << "\n"
                                   << c.errorMetaData()->allErrorMessages().toStdString();
    return m->message().toStdString();
}

// Wrapping the argument in QString lets the failure text be built from the plain string literals
// used here.
#define EXEC_OK(conn, sql)                                                                         \
    do {                                                                                           \
        auto m_ = (conn)->executeDirectSQL(sql);                                                   \
        ASSERT_EQ(m_->errorsFound(), 0)                                                            \
            << QString(sql).toStdString() << "\n"                                                  \
            << (conn)->errorMetaData()->allErrorMessages().toStdString();                          \
    } while (0)

// The answers as the schema update reads them: declarations as they were spelled, the
// NOT NULL checks, keys in column order, and never a hidden column or a key counter.
TEST(Extract, AnswersDescribeWhatTheStatementsMade)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    // The mixed spellings INT and Varchar are deliberate test data: the answer must repeat the
    // type as declared and not a normalized name.
    EXEC_OK(
        c,
        "CREATE TABLE \"P\" (\"PK\" INT NOT NULL,\"NAME\" Varchar(40) ,\"AMOUNT\" DECIMAL(8,3) )");
    EXEC_OK(c, "CREATE TABLE \"E\" (\"PK\" INTEGER NOT NULL,\"P_PK\" INTEGER ,\"Q_PK\" INTEGER "
               ",\"DS\" INTERVAL DAY TO SECOND(0) )");
    EXEC_OK(c, "ALTER TABLE \"P\" ADD PRIMARY KEY (\"PK\") NOT DEFERRABLE INITIALLY IMMEDIATE;");
    EXEC_OK(
        c,
        "ALTER TABLE \"E\" ADD PRIMARY KEY (\"PK\",\"P_PK\") NOT DEFERRABLE INITIALLY IMMEDIATE;");
    // The column names differ in case from the declarations, yet they must resolve to P_PK and PK,
    // as the answer for E shows.
    EXEC_OK(c, "ALTER TABLE \"E\" ADD FOREIGN KEY (\"P_pk\") REFERENCES \"P\" (\"Pk\") DEFERRABLE "
               "INITIALLY DEFERRED;");
    EXEC_OK(c, "CREATE VIEW \"P_EXTRA\" (\"P_EXTRAID\",\"OWNER\",\"OTHER_PRIVILEGES\") AS SELECT "
               "\"PK\",USER,PRIVILEGES(*) FROM \"P\"");
    // The refusal loop at the end rolls back after each statement; without this commit the first
    // rollback would remove the tables and the view.
    EXEC_OK(c, "COMMIT");

    // WIDTH and SCALE come from the declaration: 40 and 0 for Varchar(40), 8 and 3 for
    // DECIMAL(8,3), and 0 for both where nothing was given. The check is named from the table, NN
    // and the column, hence P_NN_PK.
    EXPECT_EQ(messageOf(*c, "EXTRACT TABLE \"P\""),
              "{COLUMNS = ({NAME = \"PK\"; DATATYPE = \"INT\"; WIDTH = 0; SCALE = 0; }, "
              "{NAME = \"NAME\"; DATATYPE = \"Varchar\"; WIDTH = 40; SCALE = 0; }, "
              "{NAME = \"AMOUNT\"; DATATYPE = \"DECIMAL\"; WIDTH = 8; SCALE = 3; }); "
              "CHECK = ({NAME = \"P_NN_PK\"; COND = \"(\\\"PK\\\" IS NOT NULL)\"; }); "
              "\"PRIMARY KEY\" = {NAME = \"P_PK\"; COLUMNS = (\"PK\"); }; \"FOREIGN KEY\" = (); }");
    // The lower-case quoted name still finds E. P_PK belongs to the primary key but was not
    // declared NOT NULL, so only PK has a check, and the interval loses its (0).
    EXPECT_EQ(messageOf(*c, "EXTRACT TABLE \"e\""),
              "{COLUMNS = ({NAME = \"PK\"; DATATYPE = \"INTEGER\"; WIDTH = 0; SCALE = 0; }, "
              "{NAME = \"P_PK\"; DATATYPE = \"INTEGER\"; WIDTH = 0; SCALE = 0; }, "
              "{NAME = \"Q_PK\"; DATATYPE = \"INTEGER\"; WIDTH = 0; SCALE = 0; }, "
              "{NAME = \"DS\"; DATATYPE = \"INTERVAL DAY TO SECOND\"; WIDTH = 0; SCALE = 0; }); "
              "CHECK = ({NAME = \"E_NN_PK\"; COND = \"(\\\"PK\\\" IS NOT NULL)\"; }); "
              "\"PRIMARY KEY\" = {NAME = \"E_PK\"; COLUMNS = (\"PK\", \"P_PK\"); }; "
              "\"FOREIGN KEY\" = ({NAME = \"E_FK_P_PK\"; COLUMNS = (\"P_PK\"); }); }");
    // A plain column keeps the spelling of its source, so P_EXTRAID is INT. The computed columns
    // get their types from the expressions.
    EXPECT_EQ(messageOf(*c, "EXTRACT VIEW \"P_EXTRA\""),
              "{COLUMNS = ({NAME = \"P_EXTRAID\"; DATATYPE = \"INT\"; WIDTH = 0; SCALE = 0; }, "
              "{NAME = \"OWNER\"; DATATYPE = \"VARCHAR\"; WIDTH = 256; SCALE = 0; }, "
              "{NAME = \"OTHER_PRIVILEGES\"; DATATYPE = \"VARCHAR\"; WIDTH = 2147483647; SCALE = "
              "0; }); }");
    // E is listed before P although P was created first, so the answer does not follow the order
    // of creation.
    EXPECT_EQ(messageOf(*c, "EXTRACT SCHEMA \"_SYSTEM\""),
              "{TABLES = (\"E\", \"P\"); VIEWS = (\"P_EXTRA\"); }");
    EXPECT_EQ(messageOf(*c, "EXTRACT SCHEMA \"INFORMATION_SCHEMA\""),
              "{TABLES = (); VIEWS = (\"GROUPS\", \"GROUP_MEMBERS\", \"ROW_PRIVILEGES_DEFAULTS\", "
              "\"SCHEMATA\", \"TABLES\", \"USERS\"); }");

    // What is not there, in the current schema, is refused (the schema update then
    // creates it).
    struct Missing
    {
        const char *statement;
        const char *error;
    };
    // The kind must match too: a view asked for as a table is not found, nor is a table asked for
    // as a view. For a name with a schema the message gives only the table.
    const Missing missing[] = {
        {"EXTRACT TABLE \"NOPE\"", "Table \"NOPE\" not found"},
        {"EXTRACT TABLE \"P_EXTRA\"", "Table \"P_EXTRA\" not found"},
        {"EXTRACT VIEW \"P\"", "View \"P\" not found"},
        {"EXTRACT TABLE \"META\".\"P\"", "Table \"P\" not found"},
        {"EXTRACT SCHEMA \"NOPE\"", "Schema \"NOPE\" not found"},
        {"EXTRACT SCHEMA \"_FB\"", "Schema \"_FB\" not found"},
        {"EXTRACT TABLE \"CONFIG\"", "Table \"CONFIG\" not found"},
    };
    for (const Missing &m : missing) {
        EXPECT_EQ(c->executeDirectSQL(QString::fromUtf8(m.statement))->errorsFound(), 1)
            << m.statement;
        EXPECT_EQ(c->errorMetaData()->allErrorMessages().toStdString(), std::string(m.error));
        // Each case starts in a new transaction, so one refusal cannot be the cause of the next.
        ASSERT_EQ(c->rollback()->errorsFound(), 0);
    }
}

// Whatever a name or condition holds, the property list read back is the one written.
TEST(Extract, WrittenAnswersReadBack)
{
    // The texts hold what the format itself uses: quotes, backslashes before a quote, braces,
    // semicolons and equals signs, besides line breaks, a character outside the 16-bit range and
    // an empty string.
    const QStringList texts = {
        QStringLiteral("plain"),
        QStringLiteral("(\"PK\" IS NOT NULL)"),
        QStringLiteral("a\\b"),
        QStringLiteral("a\\\\\\\"b"),
        QStringLiteral("ends with \"}"),
        QStringLiteral("\"}\"}"),
        QStringLiteral("semi; colon = {x}"),
        QStringLiteral("M\u00fcller \u2013 \U0001F600"),
        QStringLiteral("line\nbreak\ttab"),
        QString(),
    };
    // WIDTH stands beside each NAME, so a string that is ended too early or too late also damages
    // its neighbour or the entries after it.
    auto columns = core::MutableArray::with();
    for (const QString &t : texts)
        columns->addObject(
            core::Dictionary::with({{QStringLiteral("NAME"), core::str(t)},
                                    {QStringLiteral("WIDTH"), core::Number::withInt(12)}}));
    // This key has a space in it, and its value is a lone closing brace placed in a nested
    // dictionary, where a reader that counts braces inside strings would stop too soon.
    auto plist = core::Dictionary::with(
        {{QStringLiteral("COLUMNS"), columns},
         {QStringLiteral("PRIMARY KEY"),
          core::Dictionary::with({{QStringLiteral("NAME"), core::str(QStringLiteral("}"))}})}});
    const QString written = dbclient::detail::writeExtractPropertyList(plist);
    auto read = core::readPropertyList(written.toUtf8());
    ASSERT_TRUE(read.ok()) << read.error().toStdString() << "\n" << written.toStdString();
    auto back = core::cast<core::Dictionary>(read.value());
    ASSERT_TRUE(back);
    auto backColumns = core::cast<core::Array>(back->objectForKey("COLUMNS"));
    ASSERT_TRUE(backColumns);
    // Must hold before the loop, which uses the number of texts to index the list read back.
    ASSERT_EQ(backColumns->count(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto column = core::cast<core::Dictionary>(backColumns->objectAtIndex(i));
        // Compared as std::string, so a null and an empty QString count as equal for the last
        // entry.
        EXPECT_EQ(column->stringForKey(u"NAME").toStdString(), texts[i].toStdString());
        // Goes through the text form, so the check does not depend on whether the reader returns a
        // number or a string.
        EXPECT_EQ(core::textOf(column->objectForKey("WIDTH")).toInt(), 12);
    }
    EXPECT_EQ(
        core::cast<core::Dictionary>(back->objectForKey("PRIMARY KEY"))->stringForKey(u"NAME"),
        QStringLiteral("}"));
}

} // namespace
