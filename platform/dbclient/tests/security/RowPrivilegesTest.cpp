/*
 * Sends SQL as _SYSTEM, ALICE, BOB and CAROL to a live database and checks which rows each may
 * see, change or govern. A test makes its own table with makeTable, acts through one connection
 * per user and commits before another connection looks, since uncommitted work is invisible across
 * sessions. hidden() then reads a row's owner, group and mask as the system user. In the mask the
 * owner's SELECT, UPDATE and DELETE count 1, 2 and 4, the group's bits start at 8 and everybody
 * else's at 64, so full rights are 7 + 56 + 448 = 511.
 */
#include "SecurityFixture.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>

using namespace securitytest;
using namespace livetest;

namespace {

// Registering from a namespace-scope initializer puts the environment in place before main runs
// the tests. Googletest takes ownership of the object, so nothing here may delete it.
const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

// A failed query gives -1 and an empty answer 0, so an expectation of 0 shows that rows were
// filtered out without an error, not that the statement broke.
int count(dbclient::FBDatabaseConnection &c, const QString &sql)
{
    auto rows = rowsOf(c, sql);
    return rows ? int(rows->count()) : -1;
}

// The hidden columns of a row as the system user sees them: "owner|group|mask".
QString hidden(const QString &table, int pk)
{
    // A connection of its own sees committed rows only, so callers commit their changes before
    // they ask.
    auto s = as(QStringLiteral("_SYSTEM"));
    // The table name goes in as it comes, so callers pass it with its quotes, unlike makeTable,
    // which adds them.
    auto rows = rowsOf(
        *s, QStringLiteral(
                "SELECT \"_ROW_OWNER\", \"_ROW_GROUP\", \"_ROW_PRIVS\" FROM %1 WHERE \"PK\" = %2")
                .arg(table)
                .arg(pk));
    // PK carries no unique constraint, so both a missing row and a duplicate end here, as a text
    // that matches no expected triple.
    if (!rows || rows->count() != 1)
        return QStringLiteral("<no row>");
    // A NULL group becomes an empty middle part, as in "BOB||511".
    return QStringLiteral("%1|%2|%3")
        .arg(textAt(rows, 0, 0), textAt(rows, 0, 1), textAt(rows, 0, 2));
}

// A failed ASSERT in here leaves this function only, which is why callers wrap the call in
// ASSERT_NO_FATAL_FAILURE. The tests share one database, so each passes a different name.
void makeTable(const QString &name)
{
    auto s = as(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(s);
    EXEC_OK(s, QStringLiteral("CREATE TABLE \"%1\" (\"PK\" INTEGER NOT NULL,\"NAME\" VARCHAR(40) )")
                   .arg(name));
    // With the table itself open to everybody, a later refusal comes from the row's privileges and
    // not from missing table rights.
    EXEC_OK(s, QStringLiteral("GRANT ALL PRIVILEGES ON \"%1\" TO PUBLIC").arg(name));
    // The view turns the hidden columns into readable ones: PRIVILEGES(USER), PRIVILEGES(GROUP)
    // and PRIVILEGES(*) spell out the three parts of the mask. For "T" this makes "T_EXTRA" with
    // the key "T_EXTRAID".
    EXEC_OK(s, QStringLiteral(
                   "CREATE VIEW \"%1_EXTRA\" "
                   "(\"%1_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\",\"GROUP_PRIVILEGES\","
                   "\"OTHER_PRIVILEGES\") AS SELECT "
                   "\"PK\",USER,GROUP,PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"%1\"")
                   .arg(name));
    EXEC_OK(s, QStringLiteral("GRANT ALL PRIVILEGES ON \"%1_EXTRA\" TO PUBLIC").arg(name));
    EXEC_OK(s, QStringLiteral("COMMIT"));
}

// The story of a row: ALICE's new row is hers alone while the table's default says so;
// she opens it to her group; BOB of that group then sees it but may not change it, with
// an error rather than a silent nothing; CAROL sees nothing; the system user sees and
// changes everything; the privileges view shows each caller the rows it may see.
TEST(RowPrivileges, Demonstration)
{
    ASSERT_NO_FATAL_FAILURE(makeTable(QStringLiteral("T")));
    auto system = as(QStringLiteral("_SYSTEM"));
    auto alice = as(QStringLiteral("ALICE"));
    auto bob = as(QStringLiteral("BOB"));
    auto carol = as(QStringLiteral("CAROL"));
    ASSERT_TRUE(system && alice && bob && carol);
    // Committed before ALICE inserts, because a new row takes its mask from the default; without
    // one it would get 511 and be open to everybody.
    EXEC_OK(system,
            QStringLiteral("ALTER TABLE \"_SYSTEM\".\"T\" SET DEFAULT PRIVILEGES (USER = *)"));
    EXEC_OK(system, QStringLiteral("COMMIT"));

    EXEC_OK(alice, QStringLiteral("INSERT INTO \"T\" (\"PK\",\"NAME\") VALUES (1,'one');"));
    EXEC_OK(alice, QStringLiteral("COMMIT"));
    // 7 is 1 + 2 + 4, the owner's three rights and nothing for others. G is ALICE's default group,
    // which the fixture gave her.
    EXPECT_EQ(hidden(QStringLiteral("\"T\""), 1), QStringLiteral("ALICE|G|7"));
    EXPECT_EQ(count(*bob, QStringLiteral("SELECT \"PK\" FROM \"T\";")), 0);
    EXPECT_EQ(count(*carol, QStringLiteral("SELECT \"PK\" FROM \"T\";")), 0);

    // The list replaces the mask as a whole, here with 7 + 8 = 15. Row 2 comes after it and still
    // gets the table's default, so BOB's count below is 1 and not 2.
    EXEC_OK(alice, QStringLiteral(
                       "UPDATE \"T\" SET PRIVILEGES (USER = *,GROUP = SELECT) WHERE \"PK\" = 1"));
    EXEC_OK(alice, QStringLiteral("INSERT INTO \"T\" (\"PK\",\"NAME\") VALUES (2,'two');"));
    EXEC_OK(alice, QStringLiteral("COMMIT"));
    EXPECT_EQ(count(*bob, QStringLiteral("SELECT \"PK\" FROM \"T\";")), 1);
    // BOB has SELECT through the group, so the row is visible to him and the missing right is an
    // error. EXEC_REFUSED also rolls back, which lets his next statement start in a fresh
    // transaction.
    EXEC_REFUSED(bob, QStringLiteral("UPDATE \"T\" SET \"NAME\" = 'bob' WHERE \"PK\" = 1;"),
                 "privilege violation");
    EXEC_REFUSED(bob, QStringLiteral("DELETE FROM \"T\" WHERE \"PK\" = 1"), "privilege violation");
    EXPECT_EQ(count(*carol, QStringLiteral("SELECT \"PK\" FROM \"T\";")), 0);

    EXEC_OK(system, QStringLiteral("UPDATE \"T\" SET \"NAME\" = 'system' WHERE \"PK\" = 1;"));
    // Takes UPDATE and DELETE from the owner of row 2, which the view has to show further down.
    EXEC_OK(system, QStringLiteral("UPDATE \"T\" SET PRIVILEGES (USER = SELECT) WHERE \"PK\" = 2"));
    EXEC_OK(system, QStringLiteral("COMMIT"));
    EXPECT_EQ(count(*system, QStringLiteral("SELECT \"PK\" FROM \"T\" WHERE \"NAME\" = 'system';")),
              1);
    EXPECT_EQ(count(*system, QStringLiteral("SELECT \"PK\" FROM \"T\";")), 2);

    // The column order is what the indexes below rely on, and ORDER BY makes row index 1 the row
    // with PK 2.
    const QString extra = QStringLiteral(
        "SELECT "
        "t0.\"T_EXTRAID\",t0.\"OWNER\",t0.\"GROUP\",t0.\"USER_PRIVILEGES\",t0.\"GROUP_PRIVILEGES\","
        "t0.\"OTHER_PRIVILEGES\" FROM \"T_EXTRA\" t0 ORDER BY t0.\"T_EXTRAID\";");
    // Querying through the view does not widen what BOB sees: row 2 has no group right and stays
    // out.
    auto seen = rowsOf(*bob, extra);
    ASSERT_TRUE(seen) << errorsOf(*bob);
    ASSERT_EQ(seen->count(), 1);
    QStringList row;
    for (int i = 0; i < 6; ++i)
        row << core::textOf(cell(seen, 0, i));
    // The closing bar is followed by the empty OTHER_PRIVILEGES, as mask 15 leaves the others
    // nothing.
    EXPECT_EQ(row.join(QLatin1Char('|')), QStringLiteral("1|ALICE|G|SELECT+UPDATE+DELETE|SELECT|"));
    EXPECT_EQ(count(*carol, extra), 0);
    // ALICE still gets row 2, since its remaining right is the owner's SELECT.
    EXPECT_EQ(count(*alice, extra), 2);
    auto all = rowsOf(*system, extra);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->count(), 2);
    EXPECT_EQ(core::textOf(cell(all, 1, 3)), QStringLiteral("SELECT"))
        << "the owner keeps SELECT with no privileges";
    EXPECT_EQ(core::textOf(cell(all, 1, 4)), QString());

    // The table's description holds the model's columns and the NOT NULL check only.
    auto described = system->executeDirectSQL(QStringLiteral("EXTRACT TABLE \"T\""));
    ASSERT_EQ(described->errorsFound(), 0) << errorsOf(*system);
    // Compared as one literal, so spacing and column order count too. _ROW_OWNER, _ROW_GROUP and
    // _ROW_PRIVS must not turn up in it, and the NOT NULL of PK appears as the named check
    // T_NN_PK.
    EXPECT_EQ(described->message().toStdString(),
              "{COLUMNS = ({NAME = \"PK\"; DATATYPE = \"INTEGER\"; WIDTH = 0; SCALE = 0; }, "
              "{NAME = \"NAME\"; DATATYPE = \"VARCHAR\"; WIDTH = 40; SCALE = 0; }); "
              "CHECK = ({NAME = \"T_NN_PK\"; COND = \"(\\\"PK\\\" IS NOT NULL)\"; }); \"FOREIGN "
              "KEY\" = (); }");
}

// Who may do what with ALICE's row (group G, which holds BOB), by its mask. A row that
// cannot be seen cannot be touched (the statement finds nothing); a visible row without
// the right is refused with an error. Owners are judged as owners and members of the
// row's group as group, whatever the others may.
TEST(RowPrivileges, MaskDecidesPerClassOfUser)
{
    ASSERT_NO_FATAL_FAILURE(makeTable(QStringLiteral("M")));
    auto alice = as(QStringLiteral("ALICE"));
    ASSERT_TRUE(alice);
    // Refused means one reported error; Hidden means no error and no row found.
    enum Outcome
    {
        Allowed,
        Refused,
        Hidden
    };
    // One mask set by ALICE, the user who then tries the row, and what SELECT, UPDATE and DELETE
    // should do for him.
    struct Case
    {
        const char *privileges;
        const char *user;
        Outcome select, update, remove;
    };
    // Classes left out of a list get nothing. With "(USER = *,* = SELECT+DELETE)" CAROL may read
    // and delete, but BOB is judged by the group's empty part and sees no row. "()" still lets
    // ALICE read, because an owner keeps SELECT. "(GROUP = DELETE)" gives BOB nothing, since a row
    // he cannot read is not found for deletion either.
    const Case cases[] = {
        {"(USER = SELECT)", "ALICE", Allowed, Refused, Refused},
        {"(USER = SELECT)", "BOB", Hidden, Hidden, Hidden},
        {"()", "ALICE", Allowed, Refused, Refused},
        {"(USER = SELECT,GROUP = SELECT+UPDATE)", "BOB", Allowed, Allowed, Refused},
        {"(USER = SELECT,GROUP = SELECT+UPDATE)", "CAROL", Hidden, Hidden, Hidden},
        {"(USER = SELECT,GROUP = SELECT+UPDATE)", "ALICE", Allowed, Refused, Refused},
        {"(USER = *,GROUP = *,* = *)", "CAROL", Allowed, Allowed, Allowed},
        {"(USER = *,* = SELECT+DELETE)", "CAROL", Allowed, Refused, Allowed},
        {"(USER = *,* = SELECT+DELETE)", "BOB", Hidden, Hidden, Hidden},
        {"(GROUP = DELETE)", "BOB", Hidden, Hidden, Hidden},
        {"(USER = UPDATE+DELETE)", "ALICE", Allowed, Allowed, Allowed},
    };
    for (const Case &k : cases) {
        const std::string what = std::string(k.privileges) + " " + k.user;
        auto system = as(QStringLiteral("_SYSTEM"));
        // The system user clears the last round's row because its mask may deny ALICE the DELETE,
        // as "(USER = SELECT)" does. In the first round it finds nothing, which is no error.
        EXEC_OK(system, QStringLiteral("DELETE FROM \"M\" WHERE \"PK\" = 1"));
        EXEC_OK(system, QStringLiteral("COMMIT"));
        // The table has no default, so the row starts with full rights and the next statement
        // narrows it to the case's mask.
        EXEC_OK(alice, QStringLiteral("INSERT INTO \"M\" (\"PK\",\"NAME\") VALUES (1,'one');"));
        EXEC_OK(alice, QStringLiteral("UPDATE \"M\" SET PRIVILEGES %1 WHERE \"PK\" = 1")
                           .arg(QString::fromUtf8(k.privileges)));
        EXEC_OK(alice, QStringLiteral("COMMIT"));
        // A new session even when the user is ALICE, so the row is judged from outside the
        // transaction that made it.
        auto c = as(QString::fromUtf8(k.user));
        ASSERT_TRUE(c);
        EXPECT_EQ(count(*c, QStringLiteral("SELECT \"PK\" FROM \"M\" WHERE \"PK\" = 1;")),
                  k.select == Allowed ? 1 : 0)
            << what;

        // The error count separates the outcomes: a hidden row gives 0 just like an allowed
        // change, a refused one gives 1.
        auto m = c->executeDirectSQL(
            QStringLiteral("UPDATE \"M\" SET \"NAME\" = 'changed' WHERE \"PK\" = 1;"));
        EXPECT_EQ(m->errorsFound(), k.update == Refused ? 1 : 0)
            << what << " update " << errorsOf(*c);
        if (k.update == Refused) {
            EXPECT_TRUE(c->errorMetaData()->allErrorMessages().contains(
                QLatin1String("privilege violation")))
                << what;
        } else if (k.update == Allowed) {
            // Read in the same session before the rollback, while the uncommitted change is still
            // there to be counted.
            EXPECT_EQ(
                count(*c, QStringLiteral("SELECT \"PK\" FROM \"M\" WHERE \"NAME\" = 'changed';")),
                1)
                << what;
        }
        // Puts 'one' back and ends a transaction the refusal may have aborted, so the DELETE meets
        // the same row in a working session.
        ASSERT_EQ(c->rollback()->errorsFound(), 0);

        m = c->executeDirectSQL(QStringLiteral("DELETE FROM \"M\" WHERE \"PK\" = 1"));
        EXPECT_EQ(m->errorsFound(), k.remove == Refused ? 1 : 0)
            << what << " delete " << errorsOf(*c);
        if (k.remove == Refused) {
            EXPECT_TRUE(c->errorMetaData()->allErrorMessages().contains(
                QLatin1String("privilege violation")))
                << what;
        }
        ASSERT_EQ(c->rollback()->errorsFound(), 0);
        // Seen from the system user's session, both rollbacks must have left the row as ALICE
        // committed it.
        EXPECT_EQ(
            count(*system, QStringLiteral(
                               "SELECT \"PK\" FROM \"M\" WHERE \"PK\" = 1 AND \"NAME\" = 'one';")),
            1)
            << what;
    }
}

// Owner, group and privileges are the owner's to change (or the system user's); a new
// owner or group must exist; nobody writes rows in another user's name.
TEST(RowPrivileges, OwnerGroupAndPrivilegesAreTheOwners)
{
    ASSERT_NO_FATAL_FAILURE(makeTable(QStringLiteral("O")));
    auto alice = as(QStringLiteral("ALICE"));
    auto bob = as(QStringLiteral("BOB"));
    ASSERT_TRUE(alice && bob);
    // Naming BOB as owner is no error, but the value is not kept: the row turns out to be ALICE's
    // below.
    EXEC_OK(alice,
            QStringLiteral("INSERT INTO \"O\" (\"PK\",\"NAME\",\"_ROW_OWNER\",\"_ROW_PRIVS\") "
                           "VALUES (1,'one','BOB',0);"));
    // Opening the row to the group gives BOB UPDATE, so his refusals below show that governing a
    // row takes ownership and not just the right to change it.
    EXEC_OK(alice,
            QStringLiteral("UPDATE \"O\" SET PRIVILEGES (USER = *,GROUP = *) WHERE \"PK\" = 1"));
    EXEC_OK(alice, QStringLiteral("COMMIT"));
    // 63 is 7 for the owner plus 56 for the group.
    EXPECT_EQ(hidden(QStringLiteral("\"O\""), 1), QStringLiteral("ALICE|G|63"));

    EXEC_REFUSED(
        bob,
        QStringLiteral("UPDATE \"O\" SET PRIVILEGES (USER = *,GROUP = *,* = *) WHERE \"PK\" = 1"),
        "privilege violation");
    EXEC_REFUSED(bob, QStringLiteral("UPDATE \"O\" SET USER \"BOB\" WHERE \"PK\" = 1"),
                 "privilege violation");
    // Writing the hidden column directly meets the same rule as the SET USER form above.
    EXEC_REFUSED(bob, QStringLiteral("UPDATE \"O\" SET \"_ROW_OWNER\" = 'BOB' WHERE \"PK\" = 1;"),
                 "privilege violation");
    EXEC_REFUSED(alice, QStringLiteral("UPDATE \"O\" SET USER \"NOBODY\" WHERE \"PK\" = 1"),
                 "User \"NOBODY\" does not exist");
    EXEC_REFUSED(alice, QStringLiteral("UPDATE \"O\" SET GROUP \"NOGROUP\" WHERE \"PK\" = 1"),
                 "Group \"NOGROUP\" does not exist");
    // CAROL exists, but as a user, and a user's name does not pass for a group.
    EXEC_REFUSED(alice, QStringLiteral("UPDATE \"O\" SET GROUP \"CAROL\" WHERE \"PK\" = 1"),
                 "Group \"CAROL\" does not exist");
    EXEC_REFUSED(
        bob,
        QStringLiteral(
            "INSERT INTO \"O\" (\"PK\",\"NAME\",\"_ROW_GROUP\") VALUES (2,'two','NOGROUP');"),
        "Group \"NOGROUP\" does not exist");

    // An owner without UPDATE still governs the row's privileges.
    EXEC_OK(alice, QStringLiteral("UPDATE \"O\" SET PRIVILEGES () WHERE \"PK\" = 1"));
    // The empty list just before took ALICE's UPDATE away, yet this change goes through. The new
    // mask is 7 + 64 = 71.
    EXEC_OK(alice,
            QStringLiteral("UPDATE \"O\" SET PRIVILEGES (USER = *,* = SELECT) WHERE \"PK\" = 1"));
    EXEC_OK(alice, QStringLiteral("UPDATE \"O\" SET GROUP NULL WHERE \"PK\" = 1"));
    // The owner goes last: once the row is BOB's, ALICE could no longer change its group or
    // privileges.
    EXEC_OK(alice, QStringLiteral("UPDATE \"O\" SET USER \"BOB\" WHERE \"PK\" = 1"));
    EXEC_OK(alice, QStringLiteral("COMMIT"));
    EXPECT_EQ(hidden(QStringLiteral("\"O\""), 1), QStringLiteral("BOB||71"));
    // ALICE now counts among the others, who have SELECT, so she gets an error and not a silent
    // miss.
    EXEC_REFUSED(alice, QStringLiteral("UPDATE \"O\" SET \"NAME\" = 'alice' WHERE \"PK\" = 1;"),
                 "privilege violation");
    EXEC_OK(bob, QStringLiteral("UPDATE \"O\" SET \"NAME\" = 'bob' WHERE \"PK\" = 1;"));
    EXEC_OK(bob, QStringLiteral("COMMIT"));
}

// Defaults of new rows: per user before every user, else all rights; the administration
// reads them through the compatibility view.
TEST(RowPrivileges, DefaultPrivilegesOfNewRows)
{
    ASSERT_NO_FATAL_FAILURE(makeTable(QStringLiteral("D")));
    auto system = as(QStringLiteral("_SYSTEM"));
    auto alice = as(QStringLiteral("ALICE"));
    auto bob = as(QStringLiteral("BOB"));
    ASSERT_TRUE(system && alice && bob);
    EXEC_OK(bob, QStringLiteral("INSERT INTO \"D\" (\"PK\",\"NAME\") VALUES (1,'one');"));
    EXEC_OK(bob, QStringLiteral("COMMIT"));
    // BOB belongs to G but has no default group, so his row has none.
    EXPECT_EQ(hidden(QStringLiteral("\"D\""), 1), QStringLiteral("BOB||511"));

    EXEC_OK(system, QStringLiteral("ALTER TABLE \"_SYSTEM\".\"D\" SET DEFAULT PRIVILEGES "
                                   "(USER=SELECT+UPDATE+DELETE, GROUP=SELECT)"));
    EXEC_OK(system, QStringLiteral("ALTER TABLE \"_SYSTEM\".\"D\" SET DEFAULT PRIVILEGES "
                                   "(USER=SELECT+UPDATE) USER \"ALICE\""));
    EXEC_OK(system, QStringLiteral("COMMIT"));
    // A default for the user applies whole and is not merged with the general one: ALICE gets 1 +
    // 2 = 3 without the group's 8, BOB gets 7 + 8 = 15.
    EXEC_OK(alice, QStringLiteral("INSERT INTO \"D\" (\"PK\",\"NAME\") VALUES (2,'two');"));
    EXEC_OK(bob, QStringLiteral("INSERT INTO \"D\" (\"PK\",\"NAME\") VALUES (3,'three');"));
    EXEC_OK(alice, QStringLiteral("COMMIT"));
    EXEC_OK(bob, QStringLiteral("COMMIT"));
    EXPECT_EQ(hidden(QStringLiteral("\"D\""), 2), QStringLiteral("ALICE|G|3"));
    EXPECT_EQ(hidden(QStringLiteral("\"D\""), 3), QStringLiteral("BOB||15"));

    // A user sets his own defaults; those of others and of everybody are the system user's.
    EXEC_OK(bob,
            QStringLiteral("ALTER TABLE \"_SYSTEM\".\"D\" SET DEFAULT PRIVILEGES () USER \"BOB\""));
    // Committed at once, since the refusals that follow roll BOB's transaction back and would undo
    // his new default.
    EXEC_OK(bob, QStringLiteral("COMMIT"));
    EXEC_REFUSED(
        bob,
        QStringLiteral("ALTER TABLE \"_SYSTEM\".\"D\" SET DEFAULT PRIVILEGES () USER \"ALICE\""),
        "Only the user ALICE or the system user");
    EXEC_REFUSED(bob, QStringLiteral("ALTER TABLE \"_SYSTEM\".\"D\" SET DEFAULT PRIVILEGES ()"),
                 "Only the system user");

    // The general default has no user, so the LEFT JOIN keeps it with a NULL name, which reads
    // "=15" in the result. Sorting by mask fixes the order.
    auto defaults = rowsOf(
        *alice,
        QStringLiteral(
            "SELECT t0.\"USER_NAME\", t1.\"MASK\" FROM "
            "\"INFORMATION_SCHEMA\".\"ROW_PRIVILEGES_DEFAULTS\" t1 "
            "LEFT JOIN \"INFORMATION_SCHEMA\".\"USERS\" t0 ON t0.\"USER_ID\" = t1.\"USER_ID\" "
            "JOIN \"INFORMATION_SCHEMA\".\"TABLES\" t2 ON t2.\"TABLE_ID\" = t1.\"TABLE_ID\" "
            "WHERE t2.\"TABLE_NAME\" = 'D' ORDER BY t1.\"MASK\""));
    ASSERT_TRUE(defaults) << errorsOf(*alice);
    QStringList seen;
    for (qsizetype i = 0; i < defaults->count(); ++i)
        seen << textAt(defaults, i, 0) + QLatin1Char('=') + textAt(defaults, i, 1);
    EXPECT_EQ(seen.join(QLatin1Char(' ')), QStringLiteral("BOB=0 ALICE=3 =15"));

    // A dropped column leaves the table's defaults and key counter; a dropped table takes
    // them along.
    const QString all =
        QStringLiteral("SELECT \"MASK\" FROM \"INFORMATION_SCHEMA\".\"ROW_PRIVILEGES_DEFAULTS\"");
    // Counts the counters of all tables, so the checks compare it with an earlier reading and not
    // with a fixed number.
    const auto counters = [&] {
        auto rows =
            rowsOf(*system, QStringLiteral("SELECT COUNT(*) FROM \"_FB\".\"UNIQUE_COUNTERS\""));
        return rows && rows->count() == 1 ? core::cast<core::Number>(cell(rows, 0, 0))->intValue()
                                          : -1;
    };
    // Reading a key also uses it up: the next call gives one more.
    const auto nextKey = [&] {
        auto next = rowsOf(*system, QStringLiteral("SELECT UNIQUE FROM \"D\";"));
        return next && next->count() == 1 ? core::cast<core::Number>(cell(next, 0, 0))->intValue()
                                          : -1;
    };
    EXEC_OK(system, QStringLiteral("SET UNIQUE FOR \"D\" (PK);"));
    const int key = nextKey();
    ASSERT_GT(key, 0) << errorsOf(*system);
    // Other tables may have defaults too, so this is a baseline for differences.
    const int before = count(*system, all);
    const int countersBefore = counters();
    ASSERT_GT(countersBefore, 0) << errorsOf(*system);
    EXEC_OK(system, QStringLiteral("DROP VIEW \"D_EXTRA\""));
    EXEC_OK(system, QStringLiteral("ALTER TABLE \"D\" DROP COLUMN \"NAME\""));
    EXEC_OK(system, QStringLiteral("COMMIT"));
    EXPECT_EQ(count(*system, all), before);
    EXPECT_EQ(counters(), countersBefore);
    // The counter goes on from the key already handed out and does not restart.
    EXPECT_EQ(nextKey(), key + 1);
    EXPECT_EQ(hidden(QStringLiteral("\"D\""), 2), QStringLiteral("ALICE|G|3"));
    EXEC_OK(system, QStringLiteral("DROP TABLE \"D\" CASCADE"));
    EXEC_OK(system, QStringLiteral("COMMIT"));
    // D's three defaults are BOB's, ALICE's and the general one.
    EXPECT_EQ(count(*system, all), before - 3);
    EXPECT_EQ(counters(), countersBefore - 1);
}

// Key counters are taken from every row, also those the caller cannot see.
TEST(RowPrivileges, UniqueKeysCountRowsTheCallerCannotSee)
{
    ASSERT_NO_FATAL_FAILURE(makeTable(QStringLiteral("K")));
    auto alice = as(QStringLiteral("ALICE"));
    auto carol = as(QStringLiteral("CAROL"));
    ASSERT_TRUE(alice && carol);
    EXEC_OK(alice, QStringLiteral("INSERT INTO \"K\" (\"PK\",\"NAME\") VALUES (40,'hidden');"));
    // Leaves the row to its owner alone, so CAROL finds an empty table.
    EXEC_OK(alice, QStringLiteral("UPDATE \"K\" SET PRIVILEGES (USER = *) WHERE \"PK\" = 40"));
    EXEC_OK(alice, QStringLiteral("COMMIT"));
    EXEC_OK(carol, QStringLiteral("SET UNIQUE FOR \"K\" (PK);"));
    auto next = rowsOf(*carol, QStringLiteral("SELECT UNIQUE FROM \"K\";"));
    ASSERT_TRUE(next) << errorsOf(*carol);
    // 40 + 1, although CAROL set the counter herself and cannot see the row with 40.
    EXPECT_EQ(core::cast<core::Number>(cell(next, 0, 0))->intValue(), 41);
}

} // namespace
