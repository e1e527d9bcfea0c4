/*
 * Drives FBDatabaseChannel against a live database server: opening, statements and transactions,
 * session switches, row conversion, and starting and stopping databases. Each test opens channels
 * of its own, but the database, the error manager and the environment variable for statement
 * logging are shared by the whole process. The small helper types therefore register or replace
 * something in their constructor and undo it in their destructor, and tests clear the error
 * manager before they rely on what it holds. Counts of notifications are compared with a value
 * taken just before the step under test, because earlier steps post as well.
 */
#include <persistence/testing/LiveChannel.h>

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/client/FBNull.h>
#include <platform/dbclient/client/FBPasswordDigest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <QSysInfo>

#include <cstdlib>

using namespace channeltest;
using keelstone::FBAttribute;
using keelstone::FBEntity;
using keelstone::FBErrorManager;
using keelstone::FBSQLExpression;

namespace {

// Registered while static objects are initialized, hence before the tests run; GoogleTest takes
// ownership of the object, sets it up before the first test and tears it down after the last. The
// variable exists so that the call is made.
const auto *environment = ::testing::AddGlobalTestEnvironment(new livetest::LiveEnvironment);

// Counts the channel's two notifications.
struct Posts
{
    int commits = 0;
    int rollbacks = 0;
    // Both callbacks write into this object and are registered under its address. The destructor
    // must remove them before the counters go, and a copy would have no registration of its own.
    // Declare a Posts after its channel, so that it is destroyed first.
    explicit Posts(const FBDatabaseChannel *channel)
    {
        auto *center = core::NotificationCenter::defaultCenter();
        center->addObserver(this, keelstone::FBTransactionDidCommit, channel,
                            [this](const core::Ref<core::Notification> &) { ++commits; });
        center->addObserver(this, keelstone::FBTransactionDidRollback, channel,
                            [this](const core::Ref<core::Notification> &) { ++rollbacks; });
    }
    ~Posts() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    Posts(const Posts &) = delete;
    Posts &operator=(const Posts &) = delete;
};

// What the error manager shows while it lives, instead of the log.
struct Shown
{
    QStringList texts;
    FBErrorManager::Output previous;
    Shown()
    {
        // setOutput answers the output it replaces, which is kept for the destructor: the new one
        // points into this object and must not outlive it. Nested instances unwind in reverse
        // order, so each puts back what it found.
        previous = FBErrorManager::setOutput([this](const QString &t) { texts << t; });
    }
    ~Shown() { FBErrorManager::setOutput(previous); }
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;
};

// Every statement in the log while it lives.
struct StatementLog
{
    // The last argument replaces a value that is already set. The variable belongs to the process,
    // so while this object lives it affects every channel, not one.
    StatementLog() { ::setenv("QUILLARY_STATEMENT_LOG", "1", 1); }
    ~StatementLog() { ::unsetenv("QUILLARY_STATEMENT_LOG"); }
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;
};

// The values of a one-column query, as texts.
QStringList column(FBDatabaseChannel &ch, const QString &query)
{
    core::Id batch;
    core::Ref<dbclient::FBMetaData> meta;
    QStringList out;
    // A refusal comes back as a one-element list, so a test that expects an empty list fails when
    // the query was refused and cannot mistake that for a table without rows. One batch of up to
    // 1000 rows is read and the rest is not asked for.
    if (!ch.executeSQLPreFetchIntoMeta(query, 1000, &batch, &meta))
        return {QStringLiteral("<refused>")};
    for (const core::Id &row : *ch.databaseConnection()->buildRowsFrom(batch))
        out << core::textOf(core::cast<core::Array>(row)->firstObject());
    // The rows are already built from the batch, so the server's fetch can be ended here; nobody
    // else holds its handle.
    ch.databaseConnection()->cancelFetch(meta->fetchHandle());
    return out;
}

// Opening: the dictionary's user upper-cased, the local host under its own name; no
// channel without a database or port, and none for a refused session, whose reason the
// user sees without the password given.
TEST(FBDatabaseChannel, OpensSessionsOnTheLocalHost)
{
    ASSERT_TRUE(livetest::live().created);
    // The empty host name leads to this machine's own name, and the lower-case "_system" shows the
    // folding: username() and the server's current user both answer "_SYSTEM".
    auto dictionary =
        core::Dictionary::with({{QStringLiteral("hostName"), core::str("")},
                                {QStringLiteral("databaseName"), core::str(livetest::DatabaseName)},
                                {QStringLiteral("userName"), core::str("_system")},
                                {QStringLiteral("sessionName"), core::str("channel test")}});
    auto ch = FBDatabaseChannel::initWithConnectionDictionary(dictionary);
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->host(), QSysInfo::machineHostName());
    EXPECT_EQ(ch->username(), "_SYSTEM");
    EXPECT_TRUE(ch->isSystemConnection());
    EXPECT_EQ(ch->currentUser(), "_SYSTEM");
    EXPECT_EQ(ch->currentSchema(), "_SYSTEM");
    // No mode has been set on this channel yet, and -1 says so.
    EXPECT_EQ(ch->transactionMode(), -1);

    EXPECT_FALSE(FBDatabaseChannel::initWithConnectionDictionary(
        core::Dictionary::with({{QStringLiteral("hostName"), core::str("localhost")},
                                {QStringLiteral("userName"), core::str("_SYSTEM")}})));
    // An unknown account is told by a null string, not an empty one, so an account that exists
    // without a full name still counts as found.
    EXPECT_FALSE(keelstone::FBFullUserNameForUserName(QStringLiteral("root")).isNull());
    EXPECT_TRUE(keelstone::FBFullUserNameForUserName(QStringLiteral("no such user")).isNull());

    // Created after the attempt without a database or port, so the two texts counted below belong
    // to the two refused sessions: a known user with a wrong password, then an unknown user.
    Shown shown;
    const QString password = QStringLiteral("n0t-the-password");
    EXPECT_FALSE(liveChannel(QStringLiteral("_SYSTEM"), password));
    EXPECT_FALSE(liveChannel(QStringLiteral("NOBODY")));
    ASSERT_EQ(shown.texts.size(), 2) << shown.texts.join(u'\n').toStdString();
    // The password could also show up in its digested form, which depends on the user name, so
    // both forms are looked for in what the user sees.
    const QString digest =
        dbclient::FBPasswordDigest::digestPassword(password, QStringLiteral("_SYSTEM"));
    for (const QString &text : shown.texts) {
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(password) || text.contains(digest)) << text.toStdString();
    }
}

// Statements, transactions and the two notifications: COMMIT and ROLLBACK texts end the
// transaction through the connection, SET TRANSACTION opens none, a mode stays in force
// for later transactions, and a refused statement rolls back the whole transaction.
TEST(FBDatabaseChannel, StatementsRunInTransactions)
{
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    Posts posts(ch.get());
    RUN_ALL(ch, QStringList{QStringLiteral("CREATE TABLE \"T\" (\"N\" INTEGER NOT NULL)")});
    // Nothing began a transaction explicitly: the first statement opened it. The commit that
    // follows is recognized in lower case and with a semicolon.
    EXPECT_TRUE(ch->hasTransaction());
    EXPECT_TRUE(ch->executeSQL(QStringLiteral("commit;")));
    EXPECT_FALSE(ch->hasTransaction());
    EXPECT_EQ(posts.commits, 1);
    RUN_ALL(ch, QStringList{QStringLiteral("INSERT INTO \"T\" VALUES (1)")});
    EXPECT_TRUE(ch->executeSQL(QStringLiteral("Rollback work")));
    EXPECT_EQ(posts.rollbacks, 1);
    // An empty list proves two things: the table survived, because its creation was committed, and
    // the row did not, because its insert was rolled back. The query itself opens a transaction
    // again, which the next lines check and end.
    EXPECT_EQ(column(*ch, QStringLiteral("SELECT \"N\" FROM \"T\"")), QStringList());
    EXPECT_TRUE(ch->hasTransaction()) << "an accepted SELECT";
    ch->rollback();
    // With a blank in front the text is an ordinary statement.
    ch->executeSQL(QStringLiteral(" COMMIT"));
    EXPECT_EQ(posts.commits, 1);
    ch->rollback();
    // The flag is the channel's own bookkeeping: setting it sends nothing.
    ch->setHasTransaction(true);
    EXPECT_TRUE(ch->hasTransaction());
    ch->setHasTransaction(false);
    EXPECT_FALSE(ch->hasTransaction());

    {
        StatementLog all;
        LogCapture log;
        EXPECT_TRUE(ch->setOptimistic());
        EXPECT_TRUE(ch->isOptimistic());
        EXPECT_FALSE(ch->hasTransaction()) << "SET TRANSACTION opens none";
        EXPECT_TRUE(ch->setOptimistic());
        // setOptimistic was called twice but the statement is logged once: a mode that is already
        // in force is not sent again.
        EXPECT_EQ(log.count(QStringLiteral(
                      "SET TRANSACTION ISOLATION LEVEL READ COMMITTED, LOCKING OPTIMISTIC;")),
                  1)
            << log.lines().join(u'\n').toStdString();
        // Opens a transaction, so that the change of mode below has something to roll back.
        RUN_ALL(ch, QStringList{QStringLiteral("SELECT \"N\" FROM \"T\"")});
        const int before = posts.rollbacks;
        EXPECT_TRUE(ch->setPessimistic());
        EXPECT_EQ(posts.rollbacks, before + 1) << "the open transaction is rolled back first";
        EXPECT_TRUE(ch->isPessimistic());
    }

    // Read-only stays in force across transactions.
    EXPECT_TRUE(ch->setReadOnly());
    // This transaction is read and committed so that the INSERT after it starts a new one; its
    // refusal shows that the mode outlived the commit. setOptimistic then makes the channel
    // writable again for the steps that follow.
    RUN_ALL(ch, QStringList{QStringLiteral("SELECT \"N\" FROM \"T\"")});
    EXPECT_TRUE(ch->commit());
    EXPECT_FALSE(ch->executeSQL(QStringLiteral("INSERT INTO \"T\" VALUES (2)")));
    EXPECT_TRUE(ch->setOptimistic());

    // A refusal in the middle of a transaction takes all of it back.
    FBErrorManager::clear();
    RUN_ALL(ch, QStringList{QStringLiteral("INSERT INTO \"T\" VALUES (3)")});
    // Taken after the accepted INSERT of 3 and before the refused one. The single rollback counted
    // afterwards must take the 3 with it, which the empty query result confirms.
    const int rollbacks = posts.rollbacks;
    {
        LogCapture log;
        core::Ref<dbclient::FBMetaData> meta;
        EXPECT_FALSE(ch->executeSQLMetaVersatile(QStringLiteral("INSERT INTO \"NOPE\" VALUES (1)"),
                                                 &meta, true));
        // The caller gets the meta data although the call failed. The same message text must then
        // appear in three places: errorMetaData, the error manager, and the log, where it follows
        // the statement.
        ASSERT_TRUE(meta);
        EXPECT_EQ(meta->errorsFound(), 1);
        ASSERT_TRUE(ch->errorMetaData());
        const QString why = ch->errorMetaData()->allErrorMessages();
        EXPECT_TRUE(why.contains(QStringLiteral("NOPE"))) << why.toStdString();
        EXPECT_EQ(FBErrorManager::errorMessage(), why);
        EXPECT_EQ(log.lines(),
                  QStringList({QStringLiteral("INSERT INTO \"NOPE\" VALUES (1)"), why}));
    }
    EXPECT_EQ(posts.rollbacks, rollbacks + 1);
    EXPECT_FALSE(ch->hasTransaction());
    EXPECT_EQ(column(*ch, QStringLiteral("SELECT \"N\" FROM \"T\"")), QStringList());

    // A pre-fetching statement logs its refusal and leaves the error manager alone.
    FBErrorManager::clear();
    {
        LogCapture log;
        core::Id batch;
        EXPECT_FALSE(
            ch->executeSQLPreFetchInto(QStringLiteral("SELECT * FROM \"NOPE\""), 1000, &batch));
        EXPECT_EQ(log.lines().size(), 1);
    }
    EXPECT_EQ(FBErrorManager::errorMessage(), QString());

    // A commit the server refuses (a deferred key that finds nothing) rolls back too.
    const int beforeCommit = posts.rollbacks;
    // The key of "T" is checked at once, as a target for the reference; the foreign key of "R" is
    // checked at commit. "T" is empty by now, so the 7 inserted into "R" is accepted as a
    // statement and first fails when the transaction is committed.
    RUN_ALL(ch, (QStringList{
                    QStringLiteral("ALTER TABLE \"T\" ADD PRIMARY KEY (\"N\") NOT DEFERRABLE "
                                   "INITIALLY IMMEDIATE;"),
                    QStringLiteral("CREATE TABLE \"R\" (\"N\" INTEGER)"),
                    QStringLiteral("ALTER TABLE \"R\" ADD FOREIGN KEY (\"N\") REFERENCES \"T\" "
                                   "(\"N\") DEFERRABLE INITIALLY DEFERRED;"),
                    QStringLiteral("COMMIT")}));
    RUN_ALL(ch, QStringList{QStringLiteral("INSERT INTO \"R\" VALUES (7)")});
    // Read after the COMMIT in the list above, which posts as well. A refused commit must leave
    // this count alone and post one rollback instead.
    const int commits = posts.commits;
    core::Ref<dbclient::FBMetaData> commitMeta;
    EXPECT_FALSE(ch->commitMeta(&commitMeta));
    ASSERT_TRUE(commitMeta) << "the refusal reaches the caller";
    EXPECT_GE(commitMeta->errorsFound(), 1);
    EXPECT_EQ(posts.commits, commits);
    EXPECT_EQ(posts.rollbacks, beforeCommit + 1);
    EXPECT_FALSE(FBErrorManager::errorMessage().isEmpty());
    EXPECT_EQ(FBErrorManager::errorMessage(), ch->errorMetaData()->allErrorMessages());
    EXPECT_EQ(column(*ch, QStringLiteral("SELECT \"N\" FROM \"R\"")), QStringList());
    FBErrorManager::clear();
}

// A statement answers its rows, batch by batch through a cursor that ends the fetch when
// it goes, or its refusal: the statement as the log may show it, the server's SQLSTATE and
// messages (also kept as errorMetaData and collected in the error manager, but for the
// pre-fetching statements). Commit, rollback and the transaction mode are run by kind.
TEST(FBDatabaseChannel, StatementsAnswerRowsOrTheirRefusal)
{
    using keelstone::FBStatement;
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    Posts posts(ch.get());
    RUN_ALL(ch, (QStringList{QStringLiteral("CREATE TABLE \"S\" (\"N\" INTEGER NOT NULL)"),
                             QStringLiteral("INSERT INTO \"S\" VALUES (1), (2), (3)"),
                             QStringLiteral("COMMIT")}));

    const QString select = QStringLiteral("SELECT \"N\" FROM \"S\" ORDER BY \"N\"");
    // Declared outside the block so that the handle can still be asked for after the result, and
    // the cursor in it, are gone.
    int handle = 0;
    {
        keelstone::FBStatementResult result = ch->execute(FBStatement::sql(select));
        ASSERT_TRUE(result);
        handle = result.meta()->fetchHandle();
        EXPECT_NE(handle, 0);
        QStringList seen;
        int batches = 0;
        // Three rows in batches of two give {1, 2} and then {3}; the next call answers null and
        // ends the loop, hence two batches.
        while (auto rows = result.rows().nextBatch(2)) {
            ++batches;
            for (const core::Id &row : rows->items())
                seen << core::textOf(core::cast<core::Array>(row)->firstObject());
        }
        EXPECT_EQ(seen, QStringList({"1", "2", "3"}));
        EXPECT_EQ(batches, 2);
    }
    EXPECT_FALSE(ch->databaseConnection()->fetchHandle(1, handle)) << "the fetch has ended";
    {
        // The first batch has its size from the statement: asking for 1000 rows still gives the 2
        // that were fetched with it.
        keelstone::FBStatementResult first = ch->executePreFetching(select, 2);
        ASSERT_TRUE(first);
        auto rows = first.rows().nextBatch(1000);
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->count(), 2) << "the batch fetched with the statement";
    }

    FBErrorManager::clear();
    const QString refused = QStringLiteral("SELECT \"N\" FROM \"NOPE\"");
    keelstone::FBStatementResult result = ch->execute(FBStatement::sql(refused));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.refusal().statement, refused);
    EXPECT_EQ(result.refusal().sqlState, "42P01");
    EXPECT_EQ(result.refusal().messages, ch->errorMetaData()->messages());
    EXPECT_EQ(ch->errorMetaData()->sqlState(), "42P01");
    EXPECT_EQ(result.refusal().text(), FBErrorManager::errorMessage());
    // Emptied between the two refusals of the same query, so that the empty text checked below
    // shows that the pre-fetching way added nothing.
    FBErrorManager::clear();
    keelstone::FBStatementResult logged = ch->executePreFetching(refused, 1000);
    ASSERT_FALSE(logged);
    EXPECT_EQ(logged.refusal().sqlState, "42P01");
    EXPECT_EQ(FBErrorManager::errorMessage(), QString()) << "logged, not collected";

    // The password of a refused statement stays out of its refusal.
    keelstone::FBStatementResult secret =
        ch->execute(FBStatement::sql(QStringLiteral("ALTER USER \"NOBODY\" SET PASSWD 's3cret'")));
    ASSERT_FALSE(secret);
    EXPECT_EQ(secret.refusal().statement, "ALTER USER \"NOBODY\" SET PASSWD <password withheld>");
    EXPECT_FALSE(secret.refusal().text().contains(QStringLiteral("s3cret")));
    FBErrorManager::clear();

    // Kinds, not texts: only a text from outside is read for its kind; the kinds end the
    // transaction, and the mode goes to the connection as a value.
    EXPECT_EQ(FBStatement::fromText(QStringLiteral("commit;")).kind(),
              keelstone::FBStatementKind::Commit);
    EXPECT_EQ(FBStatement::fromText(QStringLiteral("Rollback work")).kind(),
              keelstone::FBStatementKind::Rollback);
    EXPECT_EQ(FBStatement::fromText(QStringLiteral(" COMMIT")).kind(),
              keelstone::FBStatementKind::Sql);
    EXPECT_FALSE(FBStatement::fromText(QStringLiteral("SET TRANSACTION READ ONLY")).mode());
    // Opens a transaction, so the commit by kind has one to end. Setting the mode afterwards must
    // not open another.
    RUN_ALL(ch, QStringList{select});
    const int commits = posts.commits;
    EXPECT_TRUE(ch->execute(FBStatement::commit()));
    EXPECT_EQ(posts.commits, commits + 1);
    EXPECT_FALSE(ch->hasTransaction());
    EXPECT_TRUE(ch->execute(FBStatement::transactionMode(keelstone::FBReadOnlyTransaction)));
    EXPECT_TRUE(ch->isReadOnly());
    EXPECT_FALSE(ch->hasTransaction());
    RUN_ALL(ch, QStringList{select});
    keelstone::FBStatementResult readOnly =
        ch->execute(FBStatement::sql(QStringLiteral("INSERT INTO \"S\" VALUES (4)")));
    ASSERT_FALSE(readOnly);
    EXPECT_EQ(readOnly.refusal().sqlState, "25006");
    FBErrorManager::clear();
    // Counted after the refused INSERT, which rolls back by itself. The change of mode and the
    // explicit rollback together must add exactly one.
    const int rollbacks = posts.rollbacks;
    EXPECT_TRUE(ch->execute(FBStatement::transactionMode(keelstone::FBOptimisticTransaction)));
    EXPECT_TRUE(ch->execute(FBStatement::rollback()));
    EXPECT_EQ(posts.rollbacks, rollbacks + 1);
}

// The session switch makes a user the server does not know (names with quotes are
// written doubled), and a password given for the switch never reaches a log or an error
// text. A switch that cannot be made raises.
TEST(FBDatabaseChannel, SessionSwitchMakesMissingUsers)
{
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    // The name is folded to upper case and has both kinds of quote, so it tests the doubling in
    // string literals and in quoted identifiers. As the user does not exist yet, it is made on the
    // way and the current schema follows it.
    ch->setSessionAuthorization(QStringLiteral("o'brien \"jr\""));
    EXPECT_EQ(ch->currentUser(), "O'BRIEN \"JR\"");
    EXPECT_EQ(ch->currentSchema(), "O'BRIEN \"JR\"");
    ch->setSessionAuthorizationSuperPassword(QStringLiteral("_SYSTEM"), QStringLiteral(""));
    EXPECT_EQ(ch->currentUser(), "_SYSTEM");
    // A known user switches at once.
    FBErrorManager::clear();
    ch->setSessionAuthorization(QStringLiteral("O'BRIEN \"JR\""));
    EXPECT_EQ(FBErrorManager::errorMessage(), QString());
    EXPECT_EQ(ch->currentUser(), "O'BRIEN \"JR\"");

    // The quote in the password would be doubled inside a statement, so the search below is for
    // the part before it, "s3cret", which matches either spelling.
    const QString password = QStringLiteral("s3cret'pw");
    const QString digest =
        dbclient::FBPasswordDigest::digestPassword(password, QStringLiteral("_SYSTEM"));
    {
        // Statement logging is on, so the switch does reach the log. The test wants the line there
        // with the password withheld, not a missing line.
        StatementLog all;
        LogCapture log;
        ch->setSessionAuthorizationSuperPassword(QStringLiteral("_system"), password);
        const QString seen = log.lines().join(u'\n') + FBErrorManager::errorMessage();
        EXPECT_FALSE(seen.contains(QStringLiteral("s3cret")) || seen.contains(digest))
            << seen.toStdString();
        EXPECT_TRUE(
            log.lines().contains(QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM', <password "
                                                "withheld>")))
            << log.lines().join(u'\n').toStdString();
        // Whether this statement succeeds does not matter here, so its answer is not checked; the
        // point is that the same replacement applies to ordinary SQL texts in the log.
        ch->executeSQL(QStringLiteral("ALTER USER \"NOBODY\" SET PASSWD 'abc'"));
        EXPECT_TRUE(log.lines().contains(
            QStringLiteral("ALTER USER \"NOBODY\" SET PASSWD <password withheld>")));
    }
    FBErrorManager::clear();

    // A name of 70 characters can be neither switched to nor made, so the attempt ends in an
    // exception whose reason carries the name unchanged.
    const QString tooLong(70, u'X');
    EXPECT_EQ(raised([&] { ch->setSessionAuthorization(tooLong); }),
              "NSInternalInconsistencyException: set session authorization " + tooLong +
                  " failed!");
    FBErrorManager::clear();
}

// Rows by column type: texts prepared once ("O'Neil" round-trips), large objects written
// as handles (empty ones too, a missing value stays NULL), TIME texts read as dates.
TEST(FBDatabaseChannel, RowsConvertByColumnType)
{
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    auto note = core::make<FBEntity>();
    note->setName(QStringLiteral("Note"));
    note->setExternalName(QStringLiteral("NOTE"));
    // A width or precision of 0 stands for a type that has none here. The 3 for TIME gives the
    // column a fraction of three digits.
    const struct
    {
        const char *name;
        const char *type;
        unsigned width;
        unsigned precision;
    } columns[] = {{"pk", "INTEGER", 0, 0},   {"name", "VARCHAR", 40, 0}, {"code", "CHAR", 6, 0},
                   {"body", "CLOB", 0, 0},    {"picture", "BLOB", 0, 0},  {"clock", "TIME", 0, 3},
                   {"count", "INTEGER", 0, 0}};
    // Kept in the order of the table because fetched rows are converted by position: the SELECT
    // below names its columns in this same order, and "clock" has index 5 in both.
    std::vector<core::Ref<FBAttribute>> attributes;
    for (const auto &c : columns) {
        auto a = core::make<FBAttribute>();
        a->setName(QString::fromLatin1(c.name));
        a->setColumnName(QString::fromLatin1(c.name).toUpper());
        a->setExternalType(QString::fromLatin1(c.type));
        a->setWidth(c.width);
        a->setPrecision(c.precision);
        note->addAttribute(a);
        attributes.push_back(a);
    }
    note->setPrimaryKeyAttributes(core::Array::with({attributes.front()}));
    RUN_AND_COMMIT(ch, std::optional(FBSQLExpression::createTableStatementsForEntity(note)));

    const core::Id null = dbclient::FBNull::null();
    // Each value is an edge case of its type: a quote inside a text, a text that is nothing but a
    // quote, an empty CLOB, an empty BLOB, a missing time, and a number that needs no conversion.
    auto row = core::Dictionary::with({{QStringLiteral("pk"), core::num(1)},
                                       {QStringLiteral("name"), core::str("O'Neil")},
                                       {QStringLiteral("code"), core::str("'")},
                                       {QStringLiteral("body"), core::str("")},
                                       {QStringLiteral("picture"), core::Data::with(QByteArray())},
                                       {QStringLiteral("clock"), null},
                                       {QStringLiteral("count"), core::num(3)}});
    auto external = ch->convertRowToExternalEntity(row, *note);
    // Something had to be converted, so the answer is a new dictionary. Values without a
    // conversion, the null and the number, are carried over as the same objects, as the pointer
    // comparisons below check.
    ASSERT_NE(external.get(), row.get());
    EXPECT_EQ(core::textOf(external->objectForKey("name")), "O''Neil");
    EXPECT_EQ(core::textOf(row->objectForKey("name")), "O'Neil") << "the caller's row stays";
    EXPECT_EQ(core::textOf(external->objectForKey("code")), "''");
    EXPECT_EQ(external->objectForKey("clock").get(), null.get());
    EXPECT_EQ(external->objectForKey("count").get(), row->objectForKey("count").get());
    EXPECT_TRUE(core::cast<dbclient::FBBlobHandle>(external->objectForKey("picture")));
    auto plain = core::Dictionary::with(
        {{QStringLiteral("pk"), core::num(2)}, {QStringLiteral("name"), core::str("plain")}});
    // A row with nothing to convert is answered as it is, without a copy, so callers must not take
    // the result for a dictionary of their own.
    EXPECT_EQ(ch->convertRowToExternalEntity(plain, *note).get(), plain.get());
    // The text holds a zero character in the middle; the explicit length of 3 keeps QString from
    // stopping at it. Such a text cannot be written as a CLOB, and the conversion raises instead
    // of storing a shortened one.
    EXPECT_EQ(raised([&] {
                  (void)ch->convertRowToExternalEntity(
                      core::Dictionary::with(
                          {{QStringLiteral("body"), core::str(QString::fromUtf8("a\0b", 3))}}),
                      *note);
              }),
              "NSInternalInconsistencyException: writeCLOB returned nil");

    // The converted row goes in here, with its quotes already doubled; doubling them once more
    // would bring back "O''Neil" from the query. The second row names two columns, so the others
    // become NULL.
    RUN_ALL(ch,
            (QStringList{FBSQLExpression::insertStatementForRowEntity(external, note)->statement(),
                         QStringLiteral("INSERT INTO \"NOTE\" (\"PK\", \"CLOCK\") VALUES (2, TIME "
                                        "'13:45:10.25')"),
                         QStringLiteral("COMMIT")}));
    core::Id batch;
    core::Ref<dbclient::FBMetaData> meta;
    ASSERT_TRUE(ch->executeSQLPreFetchIntoMeta(
        QStringLiteral("SELECT \"PK\", \"NAME\", \"CODE\", \"BODY\", \"PICTURE\", \"CLOCK\", "
                       "\"COUNT\" FROM \"NOTE\" ORDER BY \"PK\""),
        1000, &batch, &meta));
    auto rows = ch->databaseConnection()->buildRowsFrom(batch);
    // The fetch is ended before the row count is asserted, so a failure there does not leave it
    // open.
    ch->databaseConnection()->cancelFetch(meta->fetchHandle());
    ASSERT_EQ(rows->count(), 2);
    auto first = core::cast<core::Array>(rows->objectAtIndex(0));
    EXPECT_EQ(core::textOf(first->objectAtIndex(1)), "O'Neil");
    // A CHAR column of width 6 comes back padded with blanks, which are trimmed before the
    // comparison.
    EXPECT_EQ(core::textOf(first->objectAtIndex(2)).trimmed(), "'");
    EXPECT_EQ(ch->readCLOB(first->objectAtIndex(3))->string(), "") << "empty, not NULL";
    EXPECT_EQ(ch->readBLOB(first->objectAtIndex(4))->bytes(), QByteArray()) << "empty, not NULL";
    EXPECT_TRUE(dbclient::FBNull::isNull(first->objectAtIndex(5).get()));
    EXPECT_EQ(ch->convertRowToInternalAttributes(first, attributes).get(), first.get())
        << "no TIME text: nothing to convert";

    auto second = core::cast<core::Array>(rows->objectAtIndex(1));
    auto internal = ch->convertRowToInternalAttributes(second, attributes);
    auto clock = core::cast<core::CalendarDate>(internal->objectAtIndex(5));
    ASSERT_TRUE(clock) << core::textOf(second->objectAtIndex(5)).toStdString();
    // The fraction .25 was written with two digits and reads as 250 milliseconds, not 25.
    EXPECT_EQ(clock->descriptionWithCalendarFormat(QStringLiteral("%H:%M:%S.%F")), "13:45:10.250");
    EXPECT_TRUE(core::cast<core::String>(second->objectAtIndex(5))) << "the fetched row stays";
    // A time without a fraction must be read too. This row has six values for seven attributes, so
    // a row may end before the attributes do.
    auto plainTime =
        core::Array::with({core::num(3), null, null, null, null, core::str("13:45:10")});
    auto read = core::cast<core::CalendarDate>(
        ch->convertRowToInternalAttributes(plainTime, attributes)->objectAtIndex(5));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->descriptionWithCalendarFormat(QStringLiteral("%H:%M:%S")), "13:45:10");
    // The value is a date already, so there is no text to read and the same row comes back.
    auto dated = core::Array::with({core::num(4), null, null, null, null, core::Id(read)});
    EXPECT_EQ(ch->convertRowToInternalAttributes(dated, attributes).get(), dated.get());
}

// The launcher: a channel by name stops its database and waits for it, starts a stopped
// one and waits, creates one the launcher does not know and deletes a stopped one; a
// channel by port has no launcher, and its stop counts at the first check.
TEST(FBDatabaseChannel, LauncherStartsStopsAndDeletes)
{
    ASSERT_TRUE(livetest::live().created);
    auto exec = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(exec);
    const auto status = [&](const QString &name) { return exec->statusForDatabaseNamed(name); };
    auto live = liveChannel();
    ASSERT_TRUE(live);
    // Deleting is refused while the database runs, so it has to be stopped first; "Fresh" below
    // goes through the two steps in that order.
    EXPECT_FALSE(live->removeDatabaseFile()) << "it runs";
    EXPECT_TRUE(live->stopDatabase());
    EXPECT_EQ(status(livetest::DatabaseName), dbclient::FBStopped);
    EXPECT_FALSE(live->databaseConnection());
    // Without a connection a statement answers false and does not raise, and errorMetaData still
    // holds a message, so callers can report this like any other refusal.
    EXPECT_FALSE(live->executeSQL(QStringLiteral("VALUES(1)")));
    EXPECT_EQ(live->errorMetaData()->allErrorMessages(), "No connection to the database");

    auto again = liveChannel();
    ASSERT_TRUE(again) << "started again and waited for";
    EXPECT_EQ(status(livetest::DatabaseName), dbclient::FBRunning);

    // No host name is given and the launcher has no such database, so opening the channel creates
    // it. It is deleted again at the end, after which the launcher does not know the name.
    auto fresh = FBDatabaseChannel::initWithConnectionDictionary(
        core::Dictionary::with({{QStringLiteral("databaseName"), core::str("Fresh")},
                                {QStringLiteral("userName"), core::str("_SYSTEM")}}));
    ASSERT_TRUE(fresh) << "made by the server";
    EXPECT_EQ(fresh->currentSchema(), "_SYSTEM");
    EXPECT_TRUE(fresh->stopDatabase());
    EXPECT_TRUE(fresh->removeDatabaseFile());
    EXPECT_EQ(status(QStringLiteral("Fresh")), dbclient::FBUnknownStatus);

    // Asks the launcher for the port of the running database, so that the next channel can reach
    // it without giving its name.
    auto where = exec->locateDatabase(livetest::DatabaseName, QString());
    ASSERT_TRUE(where) << where.error().toStdString();
    auto byPort = FBDatabaseChannel::initWithConnectionDictionary(
        core::Dictionary::with({{QStringLiteral("hostName"), core::str("localhost")},
                                {QStringLiteral("port"), core::str(QString::number(where->port))},
                                {QStringLiteral("userName"), core::str("_SYSTEM")}}));
    ASSERT_TRUE(byPort);
    EXPECT_EQ(byPort->currentUser(), "_SYSTEM");
    // Starting and deleting need the launcher, so both answer false here, while stopping works
    // through the connection itself and drops it.
    EXPECT_FALSE(byPort->startDatabase());
    EXPECT_FALSE(byPort->removeDatabaseFile());
    EXPECT_TRUE(byPort->stopDatabase());
    EXPECT_FALSE(byPort->databaseConnection());
}

} // namespace
