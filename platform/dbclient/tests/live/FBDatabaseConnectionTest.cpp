/*
 * Runs statements in the FrontBase dialect through FBDatabaseConnection on a live server and
 * checks the values, generated keys, batches, session state and error texts that come back. One
 * LiveEnvironment is registered for the whole program, and all tests but the login one start from
 * connectAs(), then make the tables they need. A statement's error count is on the metadata it
 * returns, while the texts are held by the connection, so they are read right after the failing
 * call. Where a COMMIT stands matters in several tests, because a later rollback must not take the
 * test's own tables with it.
 */
#include <platform/dbclient/testing/LiveDatabase.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/TimeZone.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBNull.h>
#include <platform/dbclient/client/FBPasswordDigest.h>
#include <platform/dbclient/testing/GoldenTranslations.h>

#include <numeric>

using namespace dbclient;
using namespace livetest;

namespace {

// The variable exists only so that the registration runs during static initialization, before the
// tests start. GoogleTest takes ownership of the environment, so it must not be deleted here.
const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

// The texts belong to the connection and not to one statement's metadata, so call this before
// anything else is run on the same connection.
QString errors(FBDatabaseConnection &c)
{
    return c.errorMetaData()->allErrorMessages();
}

// A macro and not a function, because ASSERT_EQ returns from the function it stands in: here that
// ends the test itself, where a helper would only end the helper. For the same reason it fits only
// in functions that return void. The sql argument must be a QString and is evaluated again when
// the check fails.
#define EXEC_OK(conn, sql)                                                                         \
    do {                                                                                           \
        auto m_ = (conn)->executeDirectSQL(sql);                                                   \
        ASSERT_EQ(m_->errorsFound(), 0) << (sql).toStdString() << "\n"                             \
                                        << errors(*(conn)).toStdString();                          \
    } while (0)

// Every translated form of the golden table runs on the server (refusals stay refused).
TEST(FBDatabaseConnection, GoldenFormsRunOnTheServer)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    for (const auto &g : golden::readGolden()) {
        auto m = c->executeDirectSQL(g.frontBase);
        // value(0) gives an empty string when an entry has no expected forms, so such an entry
        // counts as one that must run.
        if (g.expected.value(0).startsWith(QLatin1String("ERR: "))) {
            EXPECT_EQ(m->errorsFound(), 1) << g.frontBase.toStdString();
            // mid(5) drops the five characters of "ERR: ", which leaves the exact text the
            // connection must report.
            EXPECT_EQ(errors(*c), g.expected.value(0).mid(5)) << g.frontBase.toStdString();
            continue;
        }
        ASSERT_EQ(m->errorsFound(), 0) << g.frontBase.toStdString() << "\n"
                                       << errors(*c).toStdString();
        // Committing after each entry keeps its effect for the entries that follow, and an error
        // that only shows at commit is reported under the statement that caused it.
        ASSERT_EQ(c->commit()->errorsFound(), 0) << g.frontBase.toStdString() << "\n"
                                                 << errors(*c).toStdString();
    }
}

// Each column type comes back as the value class of its declared type.
TEST(FBDatabaseConnection, RowValuesHaveTheValueClassOfTheirColumnType)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    // The column order here is the same as in the SELECT below and fixes the indices used with
    // cell(): 18 columns, from 0 for PK to 17 for TT. A new column in the middle shifts all the
    // checks after it.
    EXEC_OK(c, QStringLiteral("CREATE TABLE \"V\" (\"PK\" INTEGER NOT NULL,\"S\" VARCHAR(20) "
                              ",\"CH\" CHAR(3) ,\"BY\" BYTE VARYING(8) ,"
                              "\"BO\" BOOLEAN ,\"SI\" SMALLINT ,\"F\" FLOAT ,\"R\" REAL ,\"TI\" "
                              "TIME ,\"TZ\" TIME WITH TIME ZONE ,"
                              "\"YM\" INTERVAL YEAR TO MONTH ,\"DS\" INTERVAL DAY TO SECOND(1) "
                              ",\"CL\" CLOB ,\"BL\" BLOB ,"
                              "\"N\" NUMERIC(10,2) ,\"DA\" DATE ,\"TS\" TIMESTAMP ,\"TT\" "
                              "TIMESTAMP WITH TIME ZONE )"));
    // The large values are written first because the INSERT needs what these calls return: the
    // CLOB's text form and the BLOB's handle are put into the statement in place of %1 and %2.
    core::Id clob = c->writeCLOB(QStringLiteral("it's a clob"));
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // C string and leave an empty value.
    auto blob = c->writeBLOB(core::Data::with(QByteArray("\x00\xff\x10", 3)));
    ASSERT_TRUE(clob);
    ASSERT_TRUE(blob);
    EXEC_OK(c,
            QStringLiteral(
                "INSERT INTO \"V\" "
                "(\"PK\",\"S\",\"CH\",\"BY\",\"BO\",\"SI\",\"F\",\"R\",\"TI\",\"TZ\",\"YM\",\"DS\","
                "\"CL\",\"BL\","
                "\"N\",\"DA\",\"TS\",\"TT\") VALUES "
                "(1,'O''Neil','ab',X'0A1F',TRUE,-3,2.5,0.25,TIME '13:45:10',TIME "
                "'13:45:10',INTERVAL -'1-02' YEAR TO MONTH,"
                "INTERVAL '01 01:01:01.5' DAY(2) TO SECOND(1),%1,%2,12345678.90,DATE '2024-02-29',"
                "TIMESTAMP '2024-02-29 13:45:10',TIMESTAMP '2024-02-29 13:45:10-05:30');")
                .arg(core::textOf(clob), blob->handle()));
    // Only PK and BO are named, so the other 16 columns of this row are NULL by default, and BO is
    // NULL through UNKNOWN.
    EXEC_OK(c, QStringLiteral("INSERT INTO \"V\" (\"PK\",\"BO\") VALUES (2,UNKNOWN);"));
    auto rows =
        rowsOf(*c, QStringLiteral("SELECT "
                                  "t0.\"PK\",t0.\"S\",t0.\"CH\",t0.\"BY\",t0.\"BO\",t0.\"SI\",t0."
                                  "\"F\",t0.\"R\",t0.\"TI\",t0.\"TZ\","
                                  "t0.\"YM\",t0.\"DS\",t0.\"CL\",t0.\"BL\",t0.\"N\",t0.\"DA\",t0."
                                  "\"TS\",t0.\"TT\" FROM \"V\" as t0 ORDER BY t0.\"PK\" ASC;"));
    ASSERT_TRUE(rows) << errors(*c).toStdString();
    ASSERT_EQ(rows->count(), 2);
    // Looks at the first row only; the second row is kept for the NULL checks further down.
    auto number = [&](int col) { return core::cast<core::Number>(cell(rows, 0, col)); };
    ASSERT_TRUE(number(0));
    EXPECT_EQ(number(0)->intValue(), 1);
    EXPECT_EQ(core::textOf(cell(rows, 0, 1)), QStringLiteral("O'Neil"));
    // CHAR(3) is padded to its declared length, so 'ab' comes back with one trailing space.
    EXPECT_EQ(core::textOf(cell(rows, 0, 2)), QStringLiteral("ab "));
    auto bytes = core::cast<core::Data>(cell(rows, 0, 3));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->bytes(), QByteArray("\x0a\x1f"));
    ASSERT_TRUE(number(4));
    // The kind is checked as well as the value, since an integer 1 would also pass as true.
    EXPECT_EQ(number(4)->kind(), core::Number::Kind::Bool);
    EXPECT_TRUE(number(4)->boolValue());
    EXPECT_EQ(number(5)->intValue(), -3);
    EXPECT_DOUBLE_EQ(number(6)->doubleValue(), 2.5);
    EXPECT_DOUBLE_EQ(number(7)->doubleValue(), 0.25);
    EXPECT_EQ(core::textOf(cell(rows, 0, 8)), QStringLiteral("13:45:10"));
    EXPECT_EQ(core::textOf(cell(rows, 0, 9)), QStringLiteral("13:45:10"));
    // A year-month interval is counted in months: -'1-02' is -(1 * 12 + 2) = -14.
    EXPECT_EQ(number(10)->intValue(), -14);
    // A day-second interval is counted in seconds: 86400 + 3600 + 60 + 1.5 = 90061.5.
    EXPECT_DOUBLE_EQ(number(11)->doubleValue(), 90061.5);
    auto clobBack = core::cast<FBBlobHandle>(cell(rows, 0, 12));
    ASSERT_TRUE(clobBack);
    EXPECT_EQ(c->readCLOB(clobBack)->string(), QStringLiteral("it's a clob"));
    auto blobBack = core::cast<FBBlobHandle>(cell(rows, 0, 13));
    ASSERT_TRUE(blobBack);
    EXPECT_EQ(c->readBLOB(blobBack)->bytes(), QByteArray("\x00\xff\x10", 3));
    auto decimal = core::cast<core::DecimalNumber>(cell(rows, 0, 14));
    ASSERT_TRUE(decimal);
    // The value went in as 12345678.90; the decimal's text drops the trailing zero of the column's
    // scale.
    EXPECT_EQ(decimal->stringValue(), QStringLiteral("12345678.9"));
    auto day = core::cast<core::CalendarDate>(cell(rows, 0, 15));
    ASSERT_TRUE(day);
    // A DATE has no time of its own, so it is read as midnight, in the default time zone as the
    // next check shows.
    EXPECT_EQ(day->descriptionWithCalendarFormat(QStringLiteral("%Y-%m-%d %H:%M:%S")),
              QStringLiteral("2024-02-29 00:00:00"));
    EXPECT_TRUE(day->timeZone()->isEqual(core::TimeZone::defaultTimeZone().get()));
    auto stamp = core::cast<core::CalendarDate>(cell(rows, 0, 16));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->descriptionWithCalendarFormat(QStringLiteral("%Y-%m-%d %H:%M:%S")),
              QStringLiteral("2024-02-29 13:45:10"));
    // A timestamp with zone is the same moment, whatever zone the server answered in.
    auto zoned = core::cast<core::CalendarDate>(cell(rows, 0, 17));
    ASSERT_TRUE(zoned);
    // The offset -05:30 is -(5 * 3600 + 30 * 60) = -19800 seconds, so the moment is 19:15:10 GMT.
    // Comparing intervals since the reference date leaves the zone of the returned value out of
    // the check.
    auto expected = core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(
        2024, 2, 29, 13, 45, 10, core::TimeZone::timeZoneForSecondsFromGMT(-(5 * 3600 + 30 * 60)));
    EXPECT_DOUBLE_EQ(zoned->timeIntervalSinceReferenceDate(),
                     expected->timeIntervalSinceReferenceDate());
    // An unread fetched handle written back renders its own literal.
    EXEC_OK(c, QStringLiteral("UPDATE \"V\" SET \"BL\" = %1, \"CL\" = %2 WHERE \"PK\" = 2;")
                   .arg(blobBack->handle(), clobBack->handle()));
    // The SELECT names CL before BL, the other way round from the UPDATE, so cell 0 is the CLOB
    // and cell 1 the BLOB.
    auto copied = rowsOf(*c, QStringLiteral("SELECT \"CL\", \"BL\" FROM \"V\" WHERE \"PK\" = 2;"));
    ASSERT_TRUE(copied);
    EXPECT_EQ(c->readCLOB(cell(copied, 0, 0))->string(), QStringLiteral("it's a clob"));
    EXPECT_EQ(c->readBLOB(cell(copied, 0, 1))->bytes(), QByteArray("\x00\xff\x10", 3));
    // NULL is the one FBNull, whatever the column type.
    for (int col = 1; col < 18; ++col) {
        // These cells come from the rows fetched before the UPDATE above, so CL and BL of the
        // second row are still NULL here although the table now holds values. The loop starts at 1
        // because PK is never NULL.
        if (col == 4)
            EXPECT_TRUE(FBNull::isNull(cell(rows, 1, col).get())) << "UNKNOWN is NULL";
        else
            EXPECT_TRUE(FBNull::isNull(cell(rows, 1, col).get())) << col;
    }
    // Expression columns are typed by the server's type.
    auto unique = rowsOf(*c, QStringLiteral("SELECT UNIQUE FROM \"V\";"));
    ASSERT_TRUE(unique);
    EXPECT_TRUE(core::cast<core::Number>(cell(unique, 0, 0)));
}

TEST(FBDatabaseConnection, WriteCLOBRefusesTextTheServerCannotHold)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    QString text = QStringLiteral("a");
    text += QChar(0);
    // A refusal shows as a null result with the reason left on the connection; there is no
    // metadata to ask.
    EXPECT_FALSE(c->writeCLOB(text));
    EXPECT_EQ(errors(*c), QStringLiteral("A CLOB cannot hold a NUL character"));
    // On success the result is a complete SQL literal, with its quotes around it and the inner
    // quote doubled, so it can be put into a statement as it is.
    EXPECT_EQ(core::textOf(c->writeCLOB(QStringLiteral("O'Neil"))), QStringLiteral("'O''Neil'"));
}

// Key counters never go back, even when the transaction that drew a key is rolled back.
TEST(FBDatabaseConnection, UniqueKeysIncreaseAcrossRollback)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    EXEC_OK(c, QStringLiteral("CREATE TABLE \"K\" (\"PK\" INTEGER NOT NULL)"));
    // Without this commit the rollback below would remove the table as well, and the second SELECT
    // UNIQUE would fail.
    EXEC_OK(c, QStringLiteral("COMMIT;"));
    auto first = rowsOf(*c, QStringLiteral("SELECT UNIQUE FROM \"K\";"));
    ASSERT_TRUE(first);
    ASSERT_EQ(c->rollback()->errorsFound(), 0);
    auto second = rowsOf(*c, QStringLiteral("SELECT UNIQUE FROM \"K\";"));
    ASSERT_TRUE(second);
    // Strictly less: the key drawn before the rollback must not be handed out a second time.
    EXPECT_LT(core::cast<core::Number>(cell(first, 0, 0))->intValue(),
              core::cast<core::Number>(cell(second, 0, 0))->intValue());
    // SET UNIQUE moves the counter past the keys in use.
    EXEC_OK(c, QStringLiteral("INSERT INTO \"K\" (\"PK\") VALUES (41);"));
    EXEC_OK(c, QStringLiteral("SET UNIQUE FOR \"K\" (PK);"));
    auto third = rowsOf(*c, QStringLiteral("SELECT UNIQUE FROM \"K\";"));
    ASSERT_TRUE(third);
    // The largest PK in the table is 41, so the next key drawn must be exactly 42.
    EXPECT_EQ(core::cast<core::Number>(cell(third, 0, 0))->intValue(), 42);
}

// A refused statement reports the server's words; after a rollback the session works again.
TEST(FBDatabaseConnection, RefusedStatementThenRollbackRecovers)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    auto m = c->executeDirectSQL(QStringLiteral("SELECT t0.\"PK\" FROM \"NOPE\" as t0;"));
    EXPECT_EQ(m->errorsFound(), 1);
    EXPECT_EQ(errors(*c), QStringLiteral("relation \"NOPE\" does not exist\nSQLSTATE: 42P01"));
    // This statement is valid, as its success further down shows. It fails here because the
    // transaction is already in error, and the server then refuses everything until the
    // transaction ends.
    EXPECT_EQ(c->executeDirectSQL(QStringLiteral("VALUES(CURRENT_USER);"))->errorsFound(), 1);
    // A commit of the failed transaction is a failure, not a silent rollback.
    EXPECT_EQ(c->commit()->errorsFound(), 1);
    EXPECT_EQ(
        errors(*c),
        QStringLiteral("The transaction was aborted by an earlier error and has been rolled back"));
    // No rollback is needed first: the failed commit has already ended the transaction, so this
    // runs in a new one.
    auto rows = rowsOf(*c, QStringLiteral("VALUES(CURRENT_USER);"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(core::textOf(cell(rows, 0, 0)), QStringLiteral("_SYSTEM"));
    // A refused translation never reaches the server and leaves the transaction usable.
    EXPECT_EQ(c->executeDirectSQL(QStringLiteral("SELECT pg_sleep(0) -- x"))->errorsFound(), 1);
    // That this works with no rollback in between is the proof that the refusal above did not
    // touch the transaction.
    EXPECT_TRUE(rowsOf(*c, QStringLiteral("VALUES(CURRENT_SCHEMA);")));
    // A function name of the server is no door: it becomes a quoted name that does not exist.
    EXPECT_EQ(c->executeDirectSQL(QStringLiteral("VALUES(pg_sleep(0));"))->errorsFound(), 1);
    // The upper-case spelling in the message shows that the name was folded and quoted, so it
    // cannot match the server's own lower-case pg_sleep.
    EXPECT_TRUE(errors(*c).contains(QLatin1String("PG_SLEEP"))) << errors(*c).toStdString();
    // Unlike the refused translation, this statement did reach the server and put the transaction
    // in error, so it has to be rolled back before going on.
    EXPECT_EQ(c->rollback()->errorsFound(), 0);
    // A semicolon inside brackets never starts a second server statement.
    EXEC_OK(c, QStringLiteral("CREATE TABLE \"KEEP\" (\"PK\" INTEGER NOT NULL);COMMIT;"));
    EXPECT_EQ(
        c->executeDirectSQL(QStringLiteral("SELECT (\"PK\"; DROP TABLE \"KEEP\") FROM \"KEEP\";"))
            ->errorsFound(),
        1);
    ASSERT_EQ(c->rollback()->errorsFound(), 0);
    EXPECT_TRUE(rowsOf(*c, QStringLiteral("SELECT \"PK\" FROM \"KEEP\";")));
}

// Results are held whole: batches of the asked size, other statements in between.
TEST(FBDatabaseConnection, FetchHandsOutBatches)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    EXEC_OK(c,
            QStringLiteral("CREATE TABLE \"R\" (\"PK\" INTEGER NOT NULL,\"NAME\" VARCHAR(20) )"));
    QString inserts;
    // One arg() call fills both places marked %1, so i = 5 gives (5,'n5'). All 2100 inserts are
    // sent as a single string.
    for (int i = 0; i < 2100; ++i)
        inserts += QStringLiteral("INSERT INTO \"R\" (\"PK\",\"NAME\") VALUES (%1,'n%1');").arg(i);
    EXEC_OK(c, inserts);
    core::Id batch;
    // The first batch is delivered by this call through the last argument; the handle in the
    // metadata is then used to ask for the following ones.
    auto meta = c->executeDirectSQLPreFetchInto(
        QStringLiteral("SELECT \"PK\",\"NAME\" FROM \"R\" ORDER BY \"PK\";"), 1000, &batch);
    ASSERT_EQ(meta->errorsFound(), 0);
    ASSERT_GT(meta->fetchHandle(), 0);
    std::vector<qsizetype> sizes;
    // A null batch marks the end. With 2100 rows the sizes are 1000, 1000 and 100, and no empty
    // batch follows the short one.
    while (batch) {
        sizes.push_back(c->buildRowsFrom(batch)->count());
        // Changes the table that is being read, to show that another statement between two fetches
        // neither ends the fetch nor alters its row count.
        EXEC_OK(c, QStringLiteral("UPDATE \"R\" SET \"NAME\" = 'x' WHERE \"PK\" = 1;"));
        batch = c->fetchHandle(1000, meta->fetchHandle());
    }
    EXPECT_EQ(sizes, (std::vector<qsizetype>{1000, 1000, 100}));
    c->cancelFetch(meta->fetchHandle());
    EXPECT_FALSE(c->fetchHandle(1000, meta->fetchHandle()));
    // A statement with no rows gives one empty batch.
    meta = c->executeDirectSQLPreFetchInto(
        QStringLiteral("SELECT \"PK\" FROM \"R\" WHERE \"PK\" < 0;"), 1000, &batch);
    // An empty result differs from an exhausted one: here the batch exists and has 0 rows, and
    // only the next fetch gives null.
    ASSERT_TRUE(batch);
    EXPECT_EQ(c->buildRowsFrom(batch)->count(), 0);
    EXPECT_FALSE(c->fetchHandle(1000, meta->fetchHandle()));
}

// A large result comes from the server in batches, never held whole; fetches read in turns,
// left open across a commit or a rollback, or cancelled half-way still answer what they did
// when the whole result was held.
TEST(FBDatabaseConnection, LargeFetchesAreReadInBatchesWhateverComesBetween)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    constexpr int Rows = 6000;
    EXEC_OK(c, QStringLiteral("CREATE TABLE \"L\" (\"PK\" INTEGER NOT NULL)"));
    QString inserts;
    for (int i = 0; i < Rows; ++i)
        inserts += QStringLiteral("INSERT INTO \"L\" (\"PK\") VALUES (%1);").arg(i);
    EXEC_OK(c, inserts + QStringLiteral("COMMIT;"));
    const QString select = QStringLiteral("SELECT \"PK\" FROM \"L\" ORDER BY \"PK\";");
    // One fetch in progress. The batch is the next one not yet read, so it is held already while
    // other statements run, and a null batch means the fetch is used up.
    struct Open
    {
        int handle = 0;
        core::Id batch;
        int next = 0; // the key the next row must have
        bool ok = true;
    };
    auto open = [&] {
        Open o;
        auto meta = c->executeDirectSQLPreFetchInto(select, 1000, &o.batch);
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT can only stand in a
        // function returning void.
        EXPECT_EQ(meta->errorsFound(), 0);
        o.handle = meta->fetchHandle();
        return o;
    };
    // Reads up to `batches` batches (all with -1); the rows must follow on without a gap.
    auto read = [&](Open &o, int batches) {
        // The count goes down towards 0, so 2 reads two batches, while -1 moves away from 0 and
        // the loop runs until there is no batch left.
        for (; o.batch && batches != 0; --batches) {
            const core::Ref<core::Array> rows = c->buildRowsFrom(o.batch);
            for (const core::Id &row : rows->items()) {
                const int pk = core::cast<core::Number>(core::cast<core::Array>(row)->firstObject())
                                   ->intValue();
                // Once false, ok stays false, so one gap or repeated row anywhere in the fetch is
                // still seen in the check at the end.
                o.ok = o.ok && pk == o.next;
                ++o.next;
            }
            o.batch = c->fetchHandle(1000, o.handle);
        }
    };

    // Two fetches of the same query are read in turns. At the commit each has handed out 3000 of
    // its 6000 rows, so the rest must be delivered after the transaction that opened it has ended.
    Open first = open();
    Open second = open();
    read(first, 2);
    read(second, 3);
    read(first, 1);
    ASSERT_EQ(c->commit()->errorsFound(), 0);
    // Opened after the commit and read for one batch only, so that 5000 rows are still due when
    // the rollback ends its transaction.
    Open third = open();
    read(third, 1);
    ASSERT_EQ(c->rollback()->errorsFound(), 0);
    Open cancelled = open();
    read(cancelled, 1);
    c->cancelFetch(cancelled.handle);
    EXPECT_FALSE(c->fetchHandle(1000, cancelled.handle));
    // Sets the key to its own value: a writing statement runs while three fetches are unfinished,
    // yet no key changes.
    EXEC_OK(c, QStringLiteral("UPDATE \"L\" SET \"PK\" = \"PK\" WHERE \"PK\" = 0;"));
    for (Open *o : {&first, &second, &third}) {
        read(*o, -1);
        EXPECT_TRUE(o->ok);
        // The counter moves by one for each row, so reaching 6000 with ok still true means every
        // key from 0 to 5999 came once and in order.
        EXPECT_EQ(o->next, Rows);
        c->cancelFetch(o->handle);
    }
    EXEC_OK(c, QStringLiteral("COMMIT;"));

    // A row the server refuses while the next rows are read ahead is reported by the fetch
    // that reaches it; the rows before it come whole.
    core::Id batch;
    // The row with PK 5000 divides by zero. The query has no ORDER BY, so the checks below don't
    // count on an exact number of batches before that row: at least two, all full, and fewer than
    // 6000 rows in total.
    auto meta = c->executeDirectSQLPreFetchInto(
        QStringLiteral("SELECT 10 / (t0.\"PK\" - 5000) FROM \"L\" as t0;"), 1000, &batch);
    ASSERT_EQ(meta->errorsFound(), 0) << errors(*c).toStdString();
    std::vector<qsizetype> sizes;
    bool reached = false;
    while (batch && !reached) {
        sizes.push_back(c->buildRowsFrom(batch)->count());
        batch = c->fetchHandle(1000, meta->fetchHandle());
        // fetchHandle returns only a batch, so the connection's error text is what tells a failed
        // fetch from the normal end.
        reached = !errors(*c).isEmpty();
    }
    EXPECT_TRUE(errors(*c).contains(QLatin1String("division by zero"))) << errors(*c).toStdString();
    ASSERT_GE(sizes.size(), 2u);
    for (qsizetype size : sizes)
        EXPECT_EQ(size, 1000);
    EXPECT_LT(std::accumulate(sizes.begin(), sizes.end(), qsizetype(0)), Rows);
    c->cancelFetch(meta->fetchHandle());
    // The division error left the transaction failed; the next statement must be refused for its
    // own fault and not for this one.
    ASSERT_EQ(c->rollback()->errorsFound(), 0);

    // A SELECT the server refuses is refused when it is sent, as before.
    core::Id none;
    auto refused =
        c->executeDirectSQLPreFetchInto(QStringLiteral("SELECT \"NOPE\" FROM \"L\";"), 1000, &none);
    EXPECT_NE(refused->errorsFound(), 0);
    EXPECT_FALSE(none);
    EXPECT_TRUE(c->errorMetaData()->allErrorMessages().contains(QLatin1String("NOPE")))
        << c->errorMetaData()->allErrorMessages().toStdString();
}

// like, contains and UNKNOWN keep their FrontBase meaning on the server.
TEST(FBDatabaseConnection, ExpressionRewritesKeepTheirMeaning)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    EXEC_OK(c, QStringLiteral("CREATE TABLE \"W\" (\"PK\" INTEGER NOT NULL,\"T\" VARCHAR(20) )"));
    // The C++ escape leaves one backslash, so the three values are a\b, Müller and a_b.
    EXEC_OK(c, QStringLiteral("INSERT INTO \"W\" (\"PK\",\"T\") VALUES (1,'a\\b');INSERT INTO "
                              "\"W\" (\"PK\",\"T\") VALUES (2,'Müller');"
                              "INSERT INTO \"W\" (\"PK\",\"T\") VALUES (3,'a_b');"));
    struct Case
    {
        const char *where;
        int count;
    };
    // In a like pattern the backslash is an ordinary character, so 'a\b' finds only row 1, while
    // '_' stands for any one character and 'a_b' finds rows 1 and 3. With contains, '_' is taken
    // literally and finds only row 3. NOT contains 'a' leaves Müller, and a comparison with
    // UNKNOWN is never true.
    const Case cases[] = {
        {"t0.\"T\" like 'a\\b'", 1},         {"t0.\"T\" like 'a_b'", 2},
        {"UPPER(t0.\"T\") like 'MÜLL%'", 1}, {"t0.\"T\" contains '_'", 1},
        {"t0.\"T\" contains 'ü'", 1},        {"NOT (t0.\"T\" contains 'a')", 1},
        {"t0.\"T\" = UNKNOWN", 0},
    };
    for (const Case &k : cases) {
        auto rows = rowsOf(*c, QStringLiteral("SELECT t0.\"PK\" FROM \"W\" as t0 WHERE %1;")
                                   .arg(QString::fromUtf8(k.where)));
        ASSERT_TRUE(rows) << k.where << errors(*c).toStdString();
        EXPECT_EQ(rows->count(), k.count) << k.where;
    }
}

// The emulated session user and schema come back after a rollback undid them.
TEST(FBDatabaseConnection, SessionAuthorizationOfTheSystemUser)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->executeDirectSQL(QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM', 'wrong';"))
                  ->errorsFound(),
              1);
    EXPECT_EQ(errors(*c), QStringLiteral("Session authorization refused for user \"_SYSTEM\""));
    EXEC_OK(c, QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM', '';"));
    EXEC_OK(c, QStringLiteral("VALUES(CURRENT_USER);"));
    // The form without a password is accepted here, where the session already belongs to this
    // user.
    EXEC_OK(c, QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM';"));
    // Undoes the session settings made in this transaction; the schema must still be answered
    // correctly afterwards.
    ASSERT_EQ(c->rollback()->errorsFound(), 0);
    auto rows = rowsOf(*c, QStringLiteral("VALUES(CURRENT_SCHEMA);"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(core::textOf(cell(rows, 0, 0)), QStringLiteral("_SYSTEM"));
    // A user the server does not know is refused by the server.
    EXPECT_EQ(
        c->executeDirectSQL(QStringLiteral("SET SESSION AUTHORIZATION 'META';"))->errorsFound(), 1);
    EXPECT_TRUE(errors(*c).contains(QLatin1String("\"META\" does not exist")));
}

// A wrong password is refused without the digest appearing anywhere.
TEST(FBDatabaseConnection, LoginFailuresNeverShowTheDigest)
{
    // This test does not go through connectAs(), so it checks for itself that the database was
    // created.
    ASSERT_TRUE(live().created);
    auto c = FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
        DatabaseName, QStringLiteral("localhost"), QString());
    // Finding the database gives a connection object before any login. The password is only tried
    // when the session is created below.
    ASSERT_TRUE(c);
    const QString digest =
        FBPasswordDigest::digestPassword(QStringLiteral("secret"), QStringLiteral("_SYSTEM"));
    auto m = c->createSessionSessionUserPasswordSystemUser(
        QStringLiteral("t"), QStringLiteral("_system"), digest, QStringLiteral("tester"));
    EXPECT_EQ(m->errorsFound(), 1);
    EXPECT_FALSE(c->connected());
    EXPECT_TRUE(errors(*c).contains(QLatin1String("password authentication failed")));
    EXPECT_FALSE(errors(*c).contains(digest));
    // When the database itself is not found there is no connection object to hold the error, so
    // its text comes from the static errorMessage().
    EXPECT_FALSE(FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
        QStringLiteral("Missing"), QStringLiteral("localhost"), QString()));
    EXPECT_EQ(FBDatabaseConnection::errorMessage(), QStringLiteral("No database Missing"));
}

// By port alone, without the launcher; reconnect keeps the session.
TEST(FBDatabaseConnection, ConnectByPortAndReconnect)
{
    // Kept open beside the by-port connection, to see at the end what the stop does to another
    // client.
    auto named = connectAs();
    ASSERT_TRUE(named);
    auto h = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    auto loc = h->locateDatabase(DatabaseName, QString());
    ASSERT_TRUE(loc.ok());
    auto c = FBDatabaseConnection::connectToDatabaseUsingPortOnHostPassword(
        loc->port, QStringLiteral(""), QString());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->createSessionSessionUserPasswordSystemUser(
                   QStringLiteral("p"), QStringLiteral("_SYSTEM"), QString(), QStringLiteral("t"))
                  ->errorsFound(),
              0);
    EXPECT_TRUE(c->connected());
    EXPECT_TRUE(c->reconnect());
    // Works without a second createSession call, which shows that reconnect brought the session
    // back too.
    auto rows = rowsOf(*c, QStringLiteral("VALUES(CURRENT_SCHEMA);"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(core::textOf(cell(rows, 0, 0)), QStringLiteral("_SYSTEM"));
    // A stop through a by-port connection: the launcher finds the database by its port.
    ASSERT_EQ(c->stopDatabase()->errorsFound(), 0) << errors(*c).toStdString();
    EXPECT_FALSE(c->connected());
    int status = FBUnknownStatus;
    // The stop is not taken as finished when the call returns: the status is polled every 50 ms,
    // at most 200 times, so for about 10 seconds. The assignment in the condition keeps the last
    // status for the check below.
    for (int i = 0; i < 200 && (status = h->statusForDatabaseNamed(DatabaseName)) != FBStopped; ++i)
        ::usleep(50 * 1000);
    EXPECT_EQ(status, FBStopped);
    EXPECT_FALSE(named->reconnect());
}

} // namespace

// `*` stands for the declared columns: the hidden row columns (owner, group, privileges)
// show nowhere, neither in a SELECT nor in a view made with `*`.
TEST(FBDatabaseConnection, StarNamesTheDeclaredColumnsOnly)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    EXEC_OK(c, QStringLiteral("CREATE TABLE \"S1\" (\"A\" INTEGER, \"B\" VARCHAR(10));"));
    EXEC_OK(c, QStringLiteral("CREATE TABLE \"S2\" (\"C\" INTEGER);"));
    // There is no column list, so the two values must fall on A and B alone.
    EXEC_OK(c, QStringLiteral("INSERT INTO \"S1\" VALUES (1, 'x');"));
    EXEC_OK(c, QStringLiteral("INSERT INTO \"S2\" VALUES (7);"));
    // Names exactly two columns for the star; a hidden column let through would show as an extra
    // value when the view is read.
    EXEC_OK(c, QStringLiteral("CREATE VIEW \"SV\" (\"P\", \"Q\") AS SELECT * FROM \"S1\";"));
    EXEC_OK(c, QStringLiteral("COMMIT;"));
    struct Case
    {
        const char *sql;
        QStringList values;
    };
    // Each table has one row, so each query gives one row. In the join 7 > 1 holds and the order
    // follows the select list, giving 7 then 1; the star in count(*) is not a column list and
    // stays as it is.
    const Case cases[] = {
        {"SELECT * FROM \"S1\";", {"1", "x"}},
        {"SELECT t0.* FROM \"S1\" t0;", {"1", "x"}},
        {"SELECT DISTINCT * FROM \"_SYSTEM\".\"S1\";", {"1", "x"}},
        {"SELECT *, 5 FROM \"S1\" AS t0, \"S2\";", {"1", "x", "7", "5"}},
        {"SELECT t1.*, t0.\"A\" FROM \"S1\" t0 JOIN \"S2\" t1 ON t1.\"C\" > t0.\"A\";", {"7", "1"}},
        {"SELECT * FROM \"SV\";", {"1", "x"}},
        {"SELECT count(*) FROM \"S1\";", {"1"}},
    };
    for (const Case &k : cases) {
        auto rows = rowsOf(*c, QString::fromUtf8(k.sql));
        ASSERT_TRUE(rows) << k.sql << errors(*c).toStdString();
        ASSERT_EQ(rows->count(), 1) << k.sql;
        auto row = core::cast<core::Array>(rows->objectAtIndex(0));
        QStringList got;
        // Values are compared as text, so numbers and strings fit in one expected list, and an
        // extra column makes the list too long.
        for (const core::Id &v : *row)
            got << core::textOf(v);
        EXPECT_EQ(got, k.values) << k.sql;
    }
    auto view = c->executeDirectSQL(QStringLiteral("EXTRACT VIEW \"SV\""));
    ASSERT_EQ(view->errorsFound(), 0) << errors(*c).toStdString();
    EXPECT_FALSE(view->message().contains(QLatin1String("_ROW_"))) << view->message().toStdString();
}
