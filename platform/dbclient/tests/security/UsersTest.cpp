/*
 * Checks logins, passwords, groups, default schemas and switches of user against a live server.
 * Most statements go through the client with EXEC_OK and EXEC_REFUSED; Raw sends SQL past the
 * client to show that the server refuses by itself. ALICE, BOB, CAROL and the group G live in one
 * database shared by the tests, so a test that alters CAROL's password or schema puts it back. Two
 * tests need other settings and make the databases "Plain" and "Kit", with users of their own.
 */
#include "SecurityFixture.h"

#include <platform/core/values/Array.h>
#include <platform/dbclient/serverkit/ServerKit.h>

#include <QFile>

using namespace securitytest;
using namespace livetest;
using dbclient::FBPasswordDigest;

namespace {

// A session of `user` on a database of the current launcher, as the application opens one.
core::Ref<dbclient::FBDatabaseConnection> sessionOn(const QString &database, const QString &user)
{
    // Connecting comes first and logging the user in second. If either step fails the caller gets
    // an empty reference, so one ASSERT_TRUE covers both. The session is opened with an empty
    // password, which suits users who have none set.
    auto c = dbclient::FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
        database, QStringLiteral("localhost"), QString());
    if (c && c->createSessionSessionUserPasswordSystemUser(QStringLiteral("t"), user, QString(),
                                                           QStringLiteral("t"))
                 ->errorsFound())
        return {};
    return c;
}

// A user without a password logs in with the empty password; once one is set only its
// digest does. Users change their own passwords, the system user anybody's.
TEST(Users, PasswordsAndLogins)
{
    // Both sessions are opened while CAROL still has no password; they stay usable when it
    // changes, as login is where it is asked for.
    auto system = as(QStringLiteral("_SYSTEM"));
    auto carol = as(QStringLiteral("CAROL"));
    ASSERT_TRUE(system && carol);
    // The digest is worked out here from the password and the user's name, so the statement below
    // carries the digest and not the word itself.
    const QString digest =
        FBPasswordDigest::digestPassword(QStringLiteral("geheim"), QStringLiteral("CAROL"));
    EXEC_OK(carol, QStringLiteral("ALTER USER \"CAROL\" SET PASSWD '%1';").arg(digest));
    EXEC_OK(carol, QStringLiteral("COMMIT"));
    // Tried after the commit, because a login on another connection sees the new password only
    // then.
    EXPECT_FALSE(connectAs(QStringLiteral("CAROL"), QString()));
    EXPECT_FALSE(connectAs(
        QStringLiteral("CAROL"),
        FBPasswordDigest::digestPassword(QStringLiteral("wrong"), QStringLiteral("CAROL"))));
    auto again = connectAs(QStringLiteral("CAROL"), digest);
    ASSERT_TRUE(again);

    auto bob = as(QStringLiteral("BOB"));
    ASSERT_TRUE(bob);
    // Were it carried out, this would clear CAROL's password, so the login with her old digest
    // right after it tells whether anything changed.
    EXEC_REFUSED(bob, QStringLiteral("ALTER USER \"CAROL\" SET PASSWD '';"),
                 "Only the user CAROL or the system user");
    EXPECT_TRUE(connectAs(QStringLiteral("CAROL"), digest)) << "the refused change changed nothing";
    // The system user clears it: the empty password works again.
    EXEC_OK(system, QStringLiteral("ALTER USER \"CAROL\" SET PASSWD '';"));
    EXEC_OK(system, QStringLiteral("COMMIT"));
    // CAROL is back to the empty password here, which her raw connection further down and the
    // other tests depend on.
    EXPECT_TRUE(connectAs(QStringLiteral("CAROL"), QString()));

    // The catalogs tell whether a user has a password, never what it is.
    EXEC_OK(system, QStringLiteral(
                        "CREATE USER \"ERIN\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"ERIN\";"));
    // ERIN keeps a password so that the list below holds one user marked "*" among users with an
    // empty column.
    EXEC_OK(system, QStringLiteral("ALTER USER \"ERIN\" SET PASSWD '%1';")
                        .arg(FBPasswordDigest::digestPassword(QStringLiteral("erin"),
                                                              QStringLiteral("ERIN"))));
    EXEC_OK(system, QStringLiteral("COMMIT"));
    // Asked as CAROL, an ordinary user, to show what the catalog gives to anybody and not just to
    // the system user.
    auto users = rowsOf(
        *carol,
        QStringLiteral(
            "SELECT t0.\"USER_NAME\", t0.\"PASSWORD\" FROM \"INFORMATION_SCHEMA\".\"USERS\" t0 "
            "ORDER BY t0.\"USER_NAME\";"));
    ASSERT_TRUE(users) << errorsOf(*carol);
    QStringList seen;
    for (qsizetype i = 0; i < users->count(); ++i) {
        const QString password = textAt(users, i, 1);
        EXPECT_TRUE(password.isEmpty() || password == QLatin1String("*")) << password.toStdString();
        // Every user's column is checked above, but META and DAVE stay out of the list: other
        // tests create them, and the result should not depend on which tests ran before.
        if (textAt(users, i, 0) != QLatin1String("META") &&
            textAt(users, i, 0) != QLatin1String("DAVE"))
            seen << textAt(users, i, 0) + QLatin1Char('=') + password;
    }
    // The underscore sorts after the capital letters, so _PUBLIC and _SYSTEM come last.
    EXPECT_EQ(seen.join(QLatin1Char(' ')).toStdString(),
              "ALICE= BOB= CAROL= ERIN=* INFORMATION_SCHEMA= _PUBLIC= _SYSTEM=");
    Raw raw(QStringLiteral("CAROL"));
    ASSERT_TRUE(raw.connected());
    // pg_authid holds PostgreSQL's real verifiers and is closed to ordinary roles; pg_roles, read
    // below, is public and shows asterisks in their place.
    EXPECT_TRUE(raw.error("SELECT rolpassword FROM pg_authid")
                    .contains(QLatin1String("permission denied")));
    EXPECT_TRUE(
        raw.error("SELECT * FROM \"_FB\".\"USERS\"").contains(QLatin1String("permission denied")));
    EXPECT_EQ(raw.value("SELECT rolpassword FROM pg_roles WHERE rolname = 'ERIN'"),
              QStringLiteral("********"));

    // Neither a password nor a digest reaches the server's log.
    QFile log(live().launcher.dataFolder + QLatin1Char('/') + DatabaseName +
              QStringLiteral("/server.log"));
    // An unopened file would read as empty and let the three checks below pass, so the test stops
    // here instead.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Read at the end, after the statements that set and cleared passwords, so that they would be
    // in the text if the server logged them.
    const QByteArray text = log.readAll();
    EXPECT_FALSE(text.contains(digest.toLatin1()));
    // The prefix with which PostgreSQL's SCRAM verifiers begin, so this covers ERIN's and the
    // others' without naming them.
    EXPECT_FALSE(text.contains("SCRAM-SHA-256$"));
    EXPECT_FALSE(text.contains(FBPasswordDigest::emptyToken(QStringLiteral("CAROL")).toLatin1()));
}

// Role work is the server's to refuse: the system user holds no right to make roles and
// goes through the kit's functions, which check who calls; others are refused whatever
// they send.
TEST(Users, TheServerRefusesRoleWork)
{
    auto bob = as(QStringLiteral("BOB"));
    ASSERT_TRUE(bob);
    EXEC_REFUSED(bob, QStringLiteral("CREATE USER \"EVE\""),
                 "Only the system user may create users");
    EXEC_REFUSED(bob, QStringLiteral("DROP USER \"ALICE\" CASCADE"),
                 "Only the system user may drop users");
    EXEC_REFUSED(bob, QStringLiteral("CREATE GROUP \"H\""),
                 "Only the system user may create groups");
    // BOB is a member of G, and membership gives him no say over who else is.
    EXEC_REFUSED(bob, QStringLiteral("ALTER GROUP \"G\" ADD USER \"CAROL\""),
                 "Only the system user may change groups");
    EXEC_REFUSED(bob, QStringLiteral("ALTER USER \"ALICE\" SET DEFAULT GROUP NULL"),
                 "Only the user ALICE or the system user");
    // The value is no real digest, but the refusal is about who asks.
    EXEC_REFUSED(bob, QStringLiteral("ALTER USER \"ALICE\" SET PASSWD 'x'"),
                 "Only the user ALICE or the system user");
    EXEC_REFUSED(bob, QStringLiteral("SET DEFAULT SCHEMA \"BOB\" FOR USER \"ALICE\""),
                 "Only the user ALICE or the system user");
    // An ordinary user may switch neither to the system user nor to another ordinary user.
    EXEC_REFUSED(bob, QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM'"), "permission denied");
    EXEC_REFUSED(bob, QStringLiteral("SET SESSION AUTHORIZATION 'ALICE'"), "permission denied");

    // What BOB could send with a server client of his own.
    Raw b(QStringLiteral("BOB"));
    // On a dead connection the calls below would report errors too, so a working one is required
    // first.
    ASSERT_TRUE(b.connected());
    EXPECT_TRUE(b.error("CREATE ROLE \"EVE\" LOGIN").contains(QLatin1String("permission denied")));
    // Here and in the next line any error will do, as the wording is the server's own. The role
    // named is PostgreSQL's predefined one for running programs on the server's machine.
    EXPECT_FALSE(b.error("GRANT pg_execute_server_program TO \"BOB\"").isEmpty());
    EXPECT_FALSE(b.error("SET ROLE \"_SYSTEM\"").isEmpty());
    // BOB gets as far as the function's own check of the caller, hence its message and not a plain
    // "permission denied".
    EXPECT_TRUE(b.error("SELECT \"_FB\".create_user('EVE', 'SCRAM-SHA-256$4096:x')")
                    .contains(QLatin1String("Only the system user")));
    EXPECT_TRUE(b.error("SELECT \"_FB\".set_password('ALICE', 'SCRAM-SHA-256$4096:x', true)")
                    .contains(QLatin1String("Only the user ALICE")));
    // This function and the table below are closed to BOB by rights alone, so the refusal names no
    // user who would be allowed.
    EXPECT_TRUE(b.error("SELECT \"_FB\".secure_table('\"_FB\".\"CONFIG\"'::regclass, NULL)")
                    .contains(QLatin1String("permission denied")));
    EXPECT_TRUE(b.error("INSERT INTO \"_FB\".\"GROUPS\" VALUES ('H')")
                    .contains(QLatin1String("permission denied")));

    // Nor does the system user hold such rights itself.
    Raw system(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(system.connected());
    // The system user creates users through the client in the fixture, but a bare CREATE ROLE
    // fails for him as it does for BOB.
    EXPECT_TRUE(
        system.error("CREATE ROLE \"EVE\" LOGIN").contains(QLatin1String("permission denied")));
    // Nor can he hand himself the rights he lacks, by a grant or by altering his own role.
    EXPECT_FALSE(system.error("GRANT pg_execute_server_program TO \"_SYSTEM\"").isEmpty());
    EXPECT_FALSE(system.error("ALTER ROLE \"_SYSTEM\" CREATEROLE").isEmpty());
    // The caller is the right one this time, so the call reaches the check of its second argument,
    // which must be a password verifier and not plain text.
    EXPECT_TRUE(system.error("SELECT \"_FB\".create_user('EVE', 'plain text')")
                    .contains(QLatin1String("verifier")));

    auto s = as(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(s);
    // These names are protected from the system user too; the refusal comes whether or not META
    // has been made yet.
    for (const char *reserved : {"_SYSTEM", "META", "_PUBLIC", "INFORMATION_SCHEMA"})
        EXEC_REFUSED(s, QStringLiteral("DROP USER \"%1\" CASCADE").arg(QLatin1String(reserved)),
                     "cannot be dropped");
    EXEC_REFUSED(s, QStringLiteral("CREATE USER \"ALICE\""), "exists already");
    // Users and groups share one set of names, as both are roles in PostgreSQL, so a group cannot
    // take a user's name.
    EXEC_REFUSED(s, QStringLiteral("CREATE GROUP \"BOB\""), "exists already");
    EXEC_REFUSED(s, QStringLiteral("ALTER USER \"ALICE\" SET DEFAULT GROUP \"NOGROUP\""),
                 "Group \"NOGROUP\" does not exist");
    EXEC_REFUSED(s, QStringLiteral("ALTER GROUP \"G\" ADD USER \"NOBODY\""),
                 "User \"NOBODY\" does not exist");
}

// Groups and their members as the administration pages read them; a dropped user or
// group leaves no trace in them.
TEST(Users, GroupsMembersAndDrops)
{
    auto s = as(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(s);
    // DAVE and H exist for this test alone and are dropped again before it ends.
    EXEC_OK(s, QStringLiteral(
                   "CREATE USER \"DAVE\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"DAVE\";"));
    EXEC_OK(s, QStringLiteral("CREATE GROUP \"H\";"));
    EXEC_OK(s, QStringLiteral("ALTER GROUP \"H\" ADD USER \"DAVE\";"));
    // ALICE joins H while her default group stays G, so she tells membership and default group
    // apart.
    EXEC_OK(s, QStringLiteral("ALTER GROUP \"H\" ADD USER \"ALICE\";"));
    EXEC_OK(s, QStringLiteral("ALTER USER \"DAVE\" SET DEFAULT GROUP \"H\";"));
    EXEC_OK(s, QStringLiteral("COMMIT"));
    // Joins the member pairs to their names by id and sorts them, so the list can be compared as
    // one text.
    const QString members =
        QStringLiteral("SELECT t1.\"GROUP_NAME\", t2.\"USER_NAME\" FROM "
                       "\"INFORMATION_SCHEMA\".\"GROUP_MEMBERS\" t0, "
                       "\"INFORMATION_SCHEMA\".\"GROUPS\" t1, \"INFORMATION_SCHEMA\".\"USERS\" t2 "
                       "WHERE t0.\"GROUP_ID\" = t1.\"GROUP_ID\" AND t0.\"USER_ID\" = "
                       "t2.\"USER_ID\" ORDER BY t1.\"GROUP_NAME\", t2.\"USER_NAME\";");
    // Runs the query afresh at each call. A failed query gives an empty text, which matches none
    // of the expected lists.
    auto list = [&] {
        auto rows = rowsOf(*s, members);
        QStringList out;
        for (qsizetype i = 0; rows && i < rows->count(); ++i)
            out << textAt(rows, i, 0) + QLatin1Char(':') + textAt(rows, i, 1);
        return out.join(QLatin1Char(' '));
    };
    // ALICE has G as her default group but is not listed under it: a default group is recorded
    // with the user and does not make him a member.
    EXPECT_EQ(list(), QStringLiteral("G:BOB H:ALICE H:DAVE"));
    // DAVE's default group is read from the users' side, through DEFAULT_GROUP_ID.
    auto group = rowsOf(
        *s, QStringLiteral(
                "SELECT t1.\"GROUP_NAME\" FROM \"INFORMATION_SCHEMA\".\"USERS\" t0, "
                "\"INFORMATION_SCHEMA\".\"GROUPS\" t1 "
                "WHERE t0.\"DEFAULT_GROUP_ID\" = t1.\"GROUP_ID\" AND t0.\"USER_NAME\" = 'DAVE';"));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->count(), 1);
    EXPECT_EQ(core::textOf(cell(group, 0, 0)), QStringLiteral("H"));

    // The two members leave H in different ways, ALICE by being taken out and DAVE by being
    // dropped, and neither may remain in the list.
    EXEC_OK(s, QStringLiteral("ALTER GROUP \"H\" DROP USER \"ALICE\";"));
    EXEC_OK(s, QStringLiteral("DROP USER \"DAVE\" CASCADE;"));
    EXEC_OK(s, QStringLiteral("COMMIT"));
    EXPECT_EQ(list(), QStringLiteral("G:BOB"));
    EXPECT_FALSE(connectAs(QStringLiteral("DAVE")));
    // Dropped last, when it has no members left, so the step before has shown that dropping DAVE
    // alone cleared his membership.
    EXEC_OK(s, QStringLiteral("DROP GROUP \"H\" CASCADE;"));
    EXEC_OK(s, QStringLiteral("COMMIT"));
    auto groups = rowsOf(
        *s, QStringLiteral("SELECT t0.\"GROUP_NAME\" FROM \"INFORMATION_SCHEMA\".\"GROUPS\" t0;"));
    ASSERT_TRUE(groups);
    // G alone is left. A test that leaves another group behind in the shared database breaks this
    // count.
    EXPECT_EQ(groups->count(), 1);
}

// A user's own default schema is the session's schema at once, and at the next login.
TEST(Users, OwnDefaultSchemaIsFollowed)
{
    auto carol = as(QStringLiteral("CAROL"));
    ASSERT_TRUE(carol);
    // The failure text differs from any schema expected below, so a broken query cannot pass for
    // an answer.
    auto schema = [](dbclient::FBDatabaseConnection &c) {
        auto rows = rowsOf(c, QStringLiteral("VALUES(CURRENT_SCHEMA);"));
        return rows && rows->count() == 1 ? textAt(rows, 0, 0) : QStringLiteral("<failed>");
    };
    EXPECT_EQ(schema(*carol), QStringLiteral("_SYSTEM"));
    EXEC_OK(carol, QStringLiteral("SET DEFAULT SCHEMA \"INFORMATION_SCHEMA\" FOR USER \"CAROL\";"));
    // Checked before the commit: the session follows the change within the same transaction.
    EXPECT_EQ(schema(*carol), QStringLiteral("INFORMATION_SCHEMA"));
    EXEC_OK(carol, QStringLiteral("COMMIT"));
    // Opened after the commit, since a new login reads the stored default and would not see an
    // uncommitted one.
    auto again = as(QStringLiteral("CAROL"));
    ASSERT_TRUE(again);
    EXPECT_EQ(schema(*again), QStringLiteral("INFORMATION_SCHEMA"));
    // Put back because later logins as CAROL use table names without a schema and expect them to
    // be found in _SYSTEM.
    EXEC_OK(again, QStringLiteral("SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"CAROL\";"));
    EXEC_OK(again, QStringLiteral("COMMIT"));
    EXPECT_EQ(schema(*again), QStringLiteral("_SYSTEM"));
}

// META is made by the system user's switch when it is missing, and only that switch
// reaches it: nothing logs in as META. The way back to the system user needs its password.
TEST(Users, MetaIsReachedOnlyByTheSystemUsersSwitch)
{
    auto s = as(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(s);
    EXEC_OK(s,
            QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE, LOCKING PESSIMISTIC;"));
    // META must not exist yet for this message to come, so nothing that runs earlier on the same
    // database may create it.
    EXEC_REFUSED(s, QStringLiteral("SET SESSION AUTHORIZATION 'META'"), "\"META\" does not exist");
    // The order matters: the user comes before the schema that is to belong to it, the schema
    // before the default that names it, and the switch last, once all is committed.
    for (const char *text : {"SET SESSION AUTHORIZATION '_SYSTEM'", "CREATE USER \"META\"",
                             "COMMIT", "CREATE SCHEMA AUTHORIZATION \"META\"", "COMMIT",
                             "SET DEFAULT SCHEMA \"META\" for user \"META\"", "COMMIT",
                             "SET SESSION AUTHORIZATION 'META'"})
        EXEC_OK(s, QString::fromUtf8(text));
    // The switch brings META's default schema with it, so the table created next lands in META
    // without being qualified.
    auto who = rowsOf(*s, QStringLiteral("VALUES(CURRENT_SCHEMA);"));
    ASSERT_TRUE(who);
    EXPECT_EQ(core::textOf(cell(who, 0, 0)), QStringLiteral("META"));
    EXEC_OK(s,
            QStringLiteral(
                "CREATE TABLE \"_MODEL_\" (\"_MODEL_ID\" INTEGER NOT NULL,\"NAME\" VARCHAR(80) )"));
    EXEC_OK(s, QStringLiteral("GRANT ALL PRIVILEGES ON \"_MODEL_\" TO PUBLIC"));
    EXEC_OK(s, QStringLiteral("COMMIT"));
    auto described = s->executeDirectSQL(QStringLiteral("EXTRACT SCHEMA \"META\""));
    ASSERT_EQ(described->errorsFound(), 0) << errorsOf(*s);
    // The whole description is compared, so _MODEL_ has to be the schema's single table and there
    // may be no view.
    EXPECT_EQ(described->message(), QStringLiteral("{TABLES = (\"_MODEL_\"); VIEWS = (); }"));

    // The session user and its schema outlive a rollback.
    EXEC_OK(s, QStringLiteral(
                   "INSERT INTO \"_MODEL_\" (\"_MODEL_ID\",\"NAME\") VALUES (1,'_SYSTEM');"));
    // There is an open insert to undo. The switch to META was committed further up and has to
    // survive.
    ASSERT_EQ(s->rollback()->errorsFound(), 0);
    auto after = rowsOf(*s, QStringLiteral("VALUES(CURRENT_USER);"));
    ASSERT_TRUE(after);
    EXPECT_EQ(core::textOf(cell(after, 0, 0)), QStringLiteral("META"));

    // The second text is the system user's password. After the refusal the session is still
    // META's, so the way back has to be tried again with the right one, which is empty.
    EXEC_REFUSED(s, QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM', 'wrong'"),
                 "Session authorization refused");
    EXEC_OK(s, QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM', ''"));
    auto back = rowsOf(*s, QStringLiteral("VALUES(CURRENT_USER);"));
    ASSERT_TRUE(back);
    EXPECT_EQ(core::textOf(cell(back, 0, 0)), QStringLiteral("_SYSTEM"));

    // The administration gives META the system user's password; META still cannot log in.
    EXEC_OK(s, QStringLiteral("ALTER USER \"META\" SET PASSWD '';"));
    // Committed before the logins below, so that they fail even though META now has a password
    // set.
    EXEC_OK(s, QStringLiteral("COMMIT"));
    // The client's login and a direct server connection are tried separately, as one being closed
    // would say nothing about the other.
    EXPECT_FALSE(connectAs(QStringLiteral("META"), QString()));
    Raw raw(QStringLiteral("META"));
    EXPECT_FALSE(raw.connected());
    auto bob = as(QStringLiteral("BOB"));
    ASSERT_TRUE(bob);
    // META exists by now, so the message differs from the first refusal: BOB is stopped for lack
    // of the right, not for lack of the user.
    EXEC_REFUSED(bob, QStringLiteral("SET SESSION AUTHORIZATION 'META'"), "permission denied");
}

// Without row privileges the hidden columns are there (views over them work) but they
// govern nothing.
TEST(Users, WithoutRowPrivilegesEveryRowIsEverybodys)
{
    ASSERT_TRUE(usersMade());
    auto h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(h);
    // Created without "-rlpriv", the option that the "Kit" database below is given to have row
    // privileges.
    ASSERT_TRUE(
        h->startDatabaseNamedWithOptions(QStringLiteral("Plain"), QStringLiteral("-create")));
    auto open = [](const QString &user) { return sessionOn(QStringLiteral("Plain"), user); };
    // Users belong to one database, so ALICE and BOB are made again here although the shared one
    // has them.
    auto s = open(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(s);
    EXEC_OK(s, QStringLiteral(
                   "CREATE USER \"ALICE\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"ALICE\";"));
    EXEC_OK(s,
            QStringLiteral("CREATE USER \"BOB\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"BOB\";"));
    EXEC_OK(s, QStringLiteral("CREATE TABLE \"T\" (\"PK\" INTEGER NOT NULL)"));
    EXEC_OK(s, QStringLiteral("GRANT ALL PRIVILEGES ON \"T\" TO PUBLIC"));
    EXEC_OK(s,
            QStringLiteral("CREATE VIEW \"T_EXTRA\" (\"T_EXTRAID\",\"OWNER\",\"USER_PRIVILEGES\") "
                           "AS SELECT \"PK\",USER,PRIVILEGES(USER) FROM \"T\""));
    EXEC_OK(s, QStringLiteral("GRANT ALL PRIVILEGES ON \"T_EXTRA\" TO PUBLIC"));
    // Accepted and recorded like elsewhere. With row privileges in force this mask would leave
    // ALICE's row to her alone, and she could not even delete it.
    EXEC_OK(s, QStringLiteral("ALTER TABLE \"T\" SET DEFAULT PRIVILEGES (USER = SELECT)"));
    EXEC_OK(s, QStringLiteral("COMMIT"));
    auto alice = open(QStringLiteral("ALICE"));
    auto bob = open(QStringLiteral("BOB"));
    ASSERT_TRUE(alice && bob);
    EXEC_OK(alice, QStringLiteral("INSERT INTO \"T\" (\"PK\") VALUES (1);"));
    EXEC_OK(alice, QStringLiteral("COMMIT"));
    auto rows = rowsOf(
        *bob, QStringLiteral("SELECT t0.\"OWNER\", t0.\"USER_PRIVILEGES\" FROM \"T_EXTRA\" t0;"));
    ASSERT_TRUE(rows) << errorsOf(*bob);
    // BOB gets the row through the view although its mask grants the others nothing.
    ASSERT_EQ(rows->count(), 1);
    // Owner and default mask are still filled in on insert, so views built on them have something
    // to show.
    EXPECT_EQ(core::textOf(cell(rows, 0, 0)), QStringLiteral("ALICE"));
    EXPECT_EQ(core::textOf(cell(rows, 0, 1)), QStringLiteral("SELECT"));
    EXEC_OK(bob, QStringLiteral("DELETE FROM \"T\" WHERE \"PK\" = 1"));
    EXEC_OK(bob, QStringLiteral("COMMIT"));
}

// A member who takes up his group's role on a server connection of his own (which this
// server cannot forbid) writes no row as the group, gives none away and does no role
// work; back in his own role he reads and writes by the group's rights as before. The
// database is made by kit 2, where the group could write, and upgraded by the
// launcher at its next start.
TEST(Users, AGroupsRoleWritesNothing)
{
    const QString name = QStringLiteral("Kit");
    // Started before the handler is looked up, so that "Kit" is created by this launcher.
    dbclient::testing::TestLauncher l(
        {QStringLiteral("--test-kit-version"), QStringLiteral("2")}); // before groups were refused
    ASSERT_TRUE(l.ok());
    auto h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(h);
    // "-rlpriv" turns row privileges on, which "Plain" above does without.
    ASSERT_TRUE(h->startDatabaseNamedWithOptions(name, QStringLiteral("-create -rlpriv")));
    {
        // The block lets go of these sessions before the database is stopped.
        auto s = sessionOn(name, QStringLiteral("_SYSTEM"));
        ASSERT_TRUE(s);
        for (const char *text :
             {"CREATE USER \"ALICE\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"ALICE\";",
              "CREATE USER \"BOB\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"BOB\";",
              "CREATE GROUP \"G\";", "ALTER GROUP \"G\" ADD USER \"BOB\";",
              "ALTER USER \"ALICE\" SET DEFAULT GROUP \"G\";",
              "CREATE TABLE \"T\" (\"PK\" INTEGER NOT NULL,\"NAME\" VARCHAR(40) )",
              "GRANT ALL PRIVILEGES ON \"T\" TO PUBLIC", "COMMIT"})
            EXEC_OK(s, QString::fromUtf8(text));
        auto alice = sessionOn(name, QStringLiteral("ALICE"));
        ASSERT_TRUE(alice);
        EXEC_OK(alice, QStringLiteral("INSERT INTO \"T\" (\"PK\",\"NAME\") VALUES (1,'one');"));
        // Mask 63 on a row of group G: BOB may read, change and delete it as a member, which is
        // what the checks after the upgrade build on.
        EXEC_OK(alice, QStringLiteral(
                           "UPDATE \"T\" SET PRIVILEGES (USER = *,GROUP = *) WHERE \"PK\" = 1"));
        EXEC_OK(alice, QStringLiteral("COMMIT"));
    }
    // The fault under kit 2: a row that belongs to the group.
    {
        Raw bob(QStringLiteral("BOB"), QString(), name);
        ASSERT_TRUE(bob.connected());
        // refusal() gives an empty text when the statement ran. PostgreSQL lets a member take up
        // the role of his group, so this succeeds.
        ASSERT_EQ(bob.refusal("SET ROLE \"G\""), "");
        // Leaves row 2 with G as its owner. ASSERT, because the later statements on row 2 mean
        // nothing without it.
        ASSERT_EQ(bob.refusal("INSERT INTO \"_SYSTEM\".\"T\" (\"PK\", \"NAME\") VALUES (2, 'g')"),
                  "");
    }
    // The status a database settles on (not starting or stopping any more).
    auto settled = [&] {
        // Waits for one of the two resting states, with a time limit. If no status comes back the
        // result is -1, which equals neither and fails the caller's check.
        auto s = h->waitForStatus(name, {dbclient::FBRunning, dbclient::FBStopped}, 120000);
        return s ? *s : -1;
    };
    ASSERT_TRUE(h->stopDatabase(name, QStringLiteral("_SYSTEM"), QString()).ok());
    // The database has to be down before the launcher restarts, as the upgrade happens when it is
    // started again.
    ASSERT_EQ(settled(), dbclient::FBStopped);

    l.restart();
    ASSERT_TRUE(l.ok());
    // Fetched again for the restarted launcher. settled() holds h by reference and so asks the new
    // handler from here on.
    h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(h);
    // No options this time: the database exists and is only started.
    ASSERT_TRUE(h->startDatabaseNamed(name));
    ASSERT_EQ(settled(), dbclient::FBRunning);

    Raw bob(QStringLiteral("BOB"), QString(), name);
    ASSERT_TRUE(bob.connected());
    // Taking up the role still works; it is the writing that must fail. Outside a transaction
    // block each statement below stands alone, so one refusal does not spoil the next. They cover
    // ALICE's row, the group's own row and two of the kit's functions, and 42501 is the standard
    // code for insufficient privilege.
    ASSERT_EQ(bob.refusal("SET ROLE \"G\""), "");
    // Row 1 is ALICE's, open to the group; row 2 the group's own.
    for (const char *write : {
             "INSERT INTO \"_SYSTEM\".\"T\" (\"PK\", \"NAME\") VALUES (3, 'g')",
             "UPDATE \"_SYSTEM\".\"T\" SET \"NAME\" = 'g' WHERE \"PK\" = 1",
             "DELETE FROM \"_SYSTEM\".\"T\" WHERE \"PK\" = 1",
             "UPDATE \"_SYSTEM\".\"T\" SET \"_ROW_OWNER\" = 'BOB' WHERE \"PK\" = 2",
             "UPDATE \"_SYSTEM\".\"T\" SET \"_ROW_GROUP\" = 'G' WHERE \"PK\" = 2",
             "UPDATE \"_SYSTEM\".\"T\" SET \"_ROW_PRIVS\" = 0 WHERE \"PK\" = 2",
             "DELETE FROM \"_SYSTEM\".\"T\" WHERE \"PK\" = 2",
             "SELECT \"_FB\".set_default_privileges('\"_SYSTEM\".\"T\"'::regclass, 'G', 0)",
             "SELECT \"_FB\".fix_unique('\"_SYSTEM\".\"T\"'::regclass, 'PK')",
         })
        EXPECT_EQ(bob.refusal(write), "42501: privilege violation") << write;

    // The same connection goes on as BOB, so the role taken up is the sole difference from the
    // refused writes.
    ASSERT_EQ(bob.refusal("RESET ROLE"), "");
    EXPECT_EQ(bob.refusal("UPDATE \"_SYSTEM\".\"T\" SET \"NAME\" = 'bob' WHERE \"PK\" = 1"), "");
    // A row may be in the group G as long as a user owns it; this one is BOB's.
    EXPECT_EQ(bob.refusal("INSERT INTO \"_SYSTEM\".\"T\" (\"PK\", \"NAME\", \"_ROW_GROUP\") "
                          "VALUES (4, 'bob', 'G')"),
              "");
    Raw alice(QStringLiteral("ALICE"), QString(), name);
    ASSERT_TRUE(alice.connected());
    // Traces the whole story: row 1 was renamed by BOB and is still ALICE's, row 2 is as the group
    // wrote it before the upgrade, row 3 was refused and is missing, and row 4 is BOB's. ALICE can
    // read 2 and 4 because rows without a default mask are open to everybody.
    EXPECT_EQ(alice
                  .value("SELECT string_agg(\"PK\" || ':' || \"NAME\" || ':' || \"_ROW_OWNER\", "
                         "' ' ORDER BY \"PK\") FROM \"_SYSTEM\".\"T\"")
                  .toStdString(),
              "1:bob:ALICE 2:g:G 4:bob:BOB");
}

} // namespace

// A session switches to users only: a member of a group cannot become the group and make
// rows that belong to it.
TEST(Users, SessionSwitchReachesUsersOnly)
{
    // Goes through as(), which makes the users and the group first, so that G exists when the
    // switch to it is tried.
    auto bob = as(QStringLiteral("BOB"));
    auto system = connectAs();
    ASSERT_TRUE(bob && system);
    // Runs for the system user as well, who may switch to other users but no more to a group than
    // BOB may.
    for (auto *s : {&bob, &system}) {
        EXEC_REFUSED(*s, QStringLiteral("SET SESSION AUTHORIZATION 'G';"),
                     "Session authorization refused: \"G\" is a group");
        auto who = rowsOf(**s, QStringLiteral("VALUES(CURRENT_USER);"));
        ASSERT_TRUE(who);
        // The refusal must also leave the session's user alone, so the name is asked for
        // afterwards.
        EXPECT_NE(core::textOf(cell(who, 0, 0)), QStringLiteral("G"));
    }
    // Nor does the group's role, taken up on a server connection, write a row.
    EXEC_OK(system, QStringLiteral("CREATE TABLE \"S\" (\"PK\" INTEGER NOT NULL)"));
    // Gives everybody the right to insert, so the refusal below is due to the group's role and not
    // to a missing grant.
    EXEC_OK(system, QStringLiteral("GRANT ALL PRIVILEGES ON \"S\" TO PUBLIC"));
    EXEC_OK(system, QStringLiteral("COMMIT"));
    Raw raw(QStringLiteral("BOB"));
    ASSERT_TRUE(raw.connected());
    ASSERT_EQ(raw.refusal("SET ROLE \"G\""), "");
    // The same code and words as in the upgraded database, here in one that was not made by kit 2.
    EXPECT_EQ(raw.refusal("INSERT INTO \"_SYSTEM\".\"S\" (\"PK\") VALUES (1)"),
              "42501: privilege violation");
    // Switching to a user still works for the system user. It comes last because the session is
    // ALICE's from then on.
    EXEC_OK(system, QStringLiteral("SET SESSION AUTHORIZATION 'ALICE';"));
}
