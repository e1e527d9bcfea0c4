/*
 * Exercises the meta controller against a live database that each test creates for itself. Effects
 * are checked from three sides: the SQL in the statement log, values read back through the
 * controller, and rows read directly by the Live fixture. Small helpers open a controller, build
 * object models from class names and pick columns or log lines out of results. Alerts are scripted
 * before the call that raises them, and logs are opened before the statements they are to hold.
 * Later steps of a test build on the rows, users and passwords left by earlier ones, so their
 * order matters.
 */
#include "../PaneloreLive.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/meta/FBMetaController.h>

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/sql/FBSQLExpression.h>
#include <persistence/testing/ContextFixture.h>

#include <platform/dbclient/client/FBPasswordDigest.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/files/FileWrapper.h>

#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using namespace panelorelive;
using keelstone::FBErrorManager;
using panelore::FBMetaController;

namespace {

// Logs in to the test database on localhost with the default port and no database password. A
// refused login gives null, which several tests want as the outcome, and leaves its reason in
// FBErrorManager.
core::Ref<FBMetaController> openMeta(const QString &user, const QString &password = QString())
{
    return FBMetaController::initWithHostDatabasePortUsernamePasswordDatabasePassword(
        QStringLiteral("localhost"), Veritome, QString(), user, password, QString());
}

// Parses the text generated for the named classes into the array form that the controller stores.
// Text that does not parse gives null instead of a dereference of the empty result.
core::Ref<core::Array> objectModel(const QStringList &classes)
{
    auto read = core::readPropertyList(objectModelText(classes));
    return read ? core::cast<core::Array>(*read) : core::Ref<core::Array>();
}

// Takes one column out of an array of dictionaries, keeping row order and duplicates, so comparing
// the result with a list also checks the number of rows. The array must not be null, as it is
// dereferenced at once.
QStringList valuesOf(const core::Ref<core::Array> &rows, const QString &key)
{
    QStringList out;
    for (const core::Id &row : *rows)
        out << core::textOf(core::cast<core::Dictionary>(row)->objectForKey(key));
    return out;
}

// Log lines that hold the text.
QStringList linesWith(const QStringList &lines, const QString &text)
{
    QStringList out;
    for (const QString &line : lines)
        if (line.contains(text))
            out << line;
    return out;
}

// The system user's login brings the schema META in line as META and switches back; the
// log shows it without the password. The second login finds nothing to do.
TEST(FBMetaController, SystemLoginSecuresTheMetaTables)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    const QString secret = QStringLiteral("sys-secret-4711");
    // The server is given this digest, made from the password and the user name, while the login
    // below passes the plain text. Both must stay out of the log, so both are searched for at the
    // end.
    const QString digest =
        dbclient::FBPasswordDigest::digestPassword(secret, QStringLiteral("_SYSTEM"));
    ASSERT_EQ(
        live.runAsSystem({QStringLiteral("ALTER USER \"_SYSTEM\" SET PASSWD '%1';").arg(digest)}),
        "");
    // Keeps the fixture in step with the server, so that its own system logins use the new
    // password from here on.
    live.systemPassword = secret;

    // Opened after the password change, whose statement holds the digest; the log then covers the
    // controller's login alone.
    contexttest::StatementLog log;
    auto meta = openMeta(QStringLiteral("_SYSTEM"), secret);
    ASSERT_TRUE(meta) << FBErrorManager::errorMessage().toStdString();
    EXPECT_TRUE(meta->isSystemSession());
    EXPECT_EQ(meta->currentUser(), QStringLiteral("_SYSTEM"));
    const QStringList lines = log.lines();
    // A line that is not found gives -1. COMMIT and the switch back are searched from the previous
    // hit onwards, since the same text may also occur earlier. The comparisons then demand the
    // order switch to META, create table, commit, switch back, and a step that is absent fails its
    // comparison because -1 is never greater than a valid index.
    const qsizetype toMeta = lines.indexOf(QStringLiteral("SET SESSION AUTHORIZATION 'META'"));
    const qsizetype firstTable = lines.indexOf(
        QRegularExpression(QStringLiteral("^CREATE TABLE \"META\"\\.\"_MODEL_\" .*")));
    const qsizetype commit = lines.indexOf(QStringLiteral("COMMIT"), firstTable);
    const qsizetype back = lines.indexOf(
        QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM', <password withheld>"), commit);
    EXPECT_GE(toMeta, 0);
    EXPECT_GT(firstTable, toMeta);
    EXPECT_GT(commit, firstTable);
    EXPECT_GT(back, commit) << lines.join(u'\n').toStdString();
    EXPECT_EQ(linesWith(lines, QStringLiteral("CREATE VIEW \"META\".")).size(), 5);
    EXPECT_TRUE(linesWith(lines, secret).isEmpty());
    EXPECT_TRUE(linesWith(lines, digest).isEmpty());
    EXPECT_EQ(meta->connectionDictionary()->stringForKey(u"userName"), QStringLiteral("_SYSTEM"));

    // Separates the second login from the first, whose lines name the META tables too. The search
    // text has double quotes and a dot, so it finds statements on objects in that schema but not a
    // session switch to 'META'. The user name in lower case must be accepted as well.
    log.mark();
    auto again = openMeta(QStringLiteral("_system"), secret);
    ASSERT_TRUE(again);
    EXPECT_TRUE(linesWith(log.lines(), QStringLiteral("\"META\".")).isEmpty())
        << log.lines().join(u'\n').toStdString();
}

// Another user logs in with a warning about the default schema and may not administer;
// a refused login collects message 5 with the connection data and never the password.
TEST(FBMetaController, OtherUsersAndRefusedLogins)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    // The system user has to log in first: that login creates the META tables, before BOB opens a
    // controller on the same database.
    ASSERT_TRUE(openMeta(QStringLiteral("_SYSTEM")));
    // A schema of his own as the default is what gives BOB the warning checked below.
    ASSERT_EQ(live.runAsSystem({QStringLiteral("CREATE USER \"BOB\""),
                                QStringLiteral("CREATE SCHEMA AUTHORIZATION \"BOB\""),
                                QStringLiteral("SET DEFAULT SCHEMA \"BOB\" FOR USER \"BOB\"")}),
              "");
    core::Ref<FBMetaController> bob;
    {
        LogCapture capture;
        bob = openMeta(QStringLiteral("bob"));
        ASSERT_TRUE(bob) << FBErrorManager::errorMessage().toStdString();
        // The warning repeats the name as it was typed, bob, whereas currentUser below answers the
        // upper-case form, BOB.
        EXPECT_EQ(
            capture.count(QStringLiteral("Warning: Default schema for bob should be _SYSTEM")), 1);
    }
    EXPECT_FALSE(bob->isSystemSession());
    EXPECT_EQ(bob->currentUser(), QStringLiteral("BOB"));
    EXPECT_EQ(valuesOf(bob->users(), QStringLiteral("username")).contains(QStringLiteral("BOB")),
              true);
    {
        // Shows that the refusal comes before any SQL: after the alert no statement naming EVE may
        // be in the log.
        contexttest::StatementLog log;
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(),
                      panelore::Panelore::localizedString(QStringLiteral("UserMustBeSystem")),
                      ui::AlertDefaultReturn);
        bob->addUser(QStringLiteral("EVE"));
        EXPECT_TRUE(linesWith(log.lines(), QStringLiteral("EVE")).isEmpty());
        ASSERT_EQ(alerts.alerts().size(), 1u);
        EXPECT_EQ(alerts.alerts()[0].buttons,
                  QStringList{panelore::Panelore::localizedString(QStringLiteral("Ok"))});
    }

    // The system user still has an empty password in this database, so a login with this one is
    // bound to be refused.
    const QString typed = QStringLiteral("typed-secret-9");
    // This and the capture must exist before the login, or texts shown or logged during it would
    // be missed.
    contexttest::Shown shown;
    LogCapture capture;
    EXPECT_FALSE(openMeta(QStringLiteral("_SYSTEM"), typed));
    const QString collected = FBErrorManager::errorMessage();
    // The connection data fills the placeholder of message 5. The empty port passed by openMeta is
    // spelled "default" there, and the password has no place in the text.
    EXPECT_EQ(collected,
              core::format(panelore::Panelore::messageForErrorCode(5),
                           QStringLiteral("host localhost, database Veritome, port default, "
                                          "user _SYSTEM")));
    EXPECT_FALSE(shown.texts.join(u'\n').contains(typed));
    EXPECT_FALSE(linesWith(capture.lines(), typed).size());
    // The digest derives from the typed password and could turn up where the plain text does not,
    // so it needs a search of its own.
    const QString digest =
        dbclient::FBPasswordDigest::digestPassword(typed, QStringLiteral("_SYSTEM"));
    EXPECT_FALSE(shown.texts.join(u'\n').contains(digest));
    EXPECT_FALSE(linesWith(capture.lines(), digest).size());
}

// The object model is stored in one "_Model_" row; a change that drops anything asks
// first, listing the drops; the schema comparison tells what is left to do.
TEST(FBMetaController, StoringTheObjectModel)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    auto meta = openMeta(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(meta);
    const auto notes = objectModel({QStringLiteral("Note")});
    const auto both = objectModel({QStringLiteral("Note"), QStringLiteral("Memo")});
    ASSERT_TRUE(notes && both);
    // Read through the fixture rather than the controller, so the identity of the row is checked
    // independently of the code under test.
    const QString modelRow = QStringLiteral("SELECT \"DATABASEIDENT\" FROM \"META\".\"_MODEL_\"");

    // With nothing stored yet, the model counts as work to do and both getters answer null.
    EXPECT_TRUE(meta->requiresModificationsAllowDestruction(notes, false));
    EXPECT_FALSE(meta->obmodelPropertyList());
    EXPECT_FALSE(meta->propertyListDate());
    {
        // A script without expectations: storing the first model drops nothing, so no question may
        // be asked.
        ui::testing::AlertScript none;
        ASSERT_TRUE(meta->setOBModelPropertyList(notes));
    }
    EXPECT_FALSE(meta->requiresModificationsAllowDestruction(notes, false));
    // A list the converter refuses cannot be compared: there is work to do.
    auto clash = core::readPropertyList("({name = Book; }, {name = Book_Extra; })");
    ASSERT_TRUE(clash);
    EXPECT_TRUE(
        meta->requiresModificationsAllowDestruction(core::cast<core::Array>(*clash), false));

    // Kept to show further down that storing again updates this one row. A second row, or a new
    // row in place of the old, would give a different list.
    const QStringList ident = live.column(modelRow);
    ASSERT_EQ(ident.size(), 1);
    EXPECT_EQ(ident.first().size(), 36);
    // Moves the date far back, so that the next store has to change it visibly. Two stores shortly
    // after each other could otherwise carry dates that are hard to tell apart.
    ASSERT_EQ(live.runAsSystem({QStringLiteral(
                  "UPDATE \"META\".\"_MODEL_\" SET \"DATE\" = TIMESTAMP '2001-02-03 04:05:06'")}),
              "");
    ASSERT_TRUE(meta->propertyListDate());
    EXPECT_EQ(core::cast<core::CalendarDate>(meta->propertyListDate())->yearOfCommonEra(), 2001);
    // Storing a model that changes nothing still renews the date, but must keep the row and its
    // identifier.
    ASSERT_TRUE(meta->setOBModelPropertyList(notes));
    EXPECT_EQ(live.column(modelRow), ident);
    ASSERT_TRUE(meta->propertyListDate());
    EXPECT_GT(core::cast<core::CalendarDate>(meta->propertyListDate())->yearOfCommonEra(), 2001);
    EXPECT_TRUE(core::isEqual(meta->obmodelPropertyList(), notes));

    // A row written in the older serialized form.
    const QByteArray old = core::serializePropertyList(both);
    // Puts the serialized list into the column as a hexadecimal literal, going round the
    // controller's setter. The getter must then fall back to the older reading, say so once in the
    // log, and still deliver both classes.
    ASSERT_EQ(
        live.runAsSystem({QStringLiteral("UPDATE \"META\".\"_MODEL_\" SET \"PROPERTYLIST\" = X'%1'")
                              .arg(QString::fromLatin1(old.toHex()))}),
        "");
    {
        LogCapture capture;
        EXPECT_TRUE(core::isEqual(meta->obmodelPropertyList(), both));
        EXPECT_EQ(
            capture.count(QStringLiteral("New deserialization failed. Let's backup to old stuff")),
            1);
    }

    // Adding a table asks nothing; dropping one asks, listing each drop.
    {
        ui::testing::AlertScript none;
        // The row written by hand already lists Memo, but no table was made for it. This store has
        // to create it, which the query below shows by answering an empty list instead of a
        // refusal.
        ASSERT_TRUE(meta->setOBModelPropertyList(both));
    }
    const QString memo = QStringLiteral("SELECT \"TEXT\" FROM \"_SYSTEM\".\"MEMO\"");
    ASSERT_EQ(live.column(memo), QStringList());
    auto channel = meta->editingContext()->databaseChannel();
    // Builds the expected question with the SQL planner itself: the statements that would bring
    // the schema from both classes down to Note, with destruction allowed. They are only collected
    // here and not run, so MEMO is still there for the alerts below.
    auto planned =
        keelstone::FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
            QStringLiteral("_SYSTEM"),
            modelry::OBModelConverter::fbmodelForOBModel(
                modelry::OBModel::initWithPropertyList(notes)),
            channel, true);
    // Planning worked on the controller's own channel. Rolling back ends whatever transaction that
    // opened, before the controller uses the channel for its store.
    channel->rollback();
    ASSERT_TRUE(planned);
    QStringList drops;
    // Picks statements that hold the word anywhere and in either case, so a drop inside an ALTER
    // counts too. They keep the planner's order and are joined with a semicolon and a line break;
    // a drop left out, added or moved would make the alert's text differ from the expected one.
    for (const auto &statement : *planned)
        if (statement->statement().contains(QLatin1String("drop"), Qt::CaseInsensitive))
            drops << statement->statement();
    ASSERT_FALSE(drops.isEmpty());
    const QString question =
        QStringLiteral("You are about to perform the following drop statements:\n\n%1\n\nDo you "
                       "want to continue?")
            .arg(drops.join(QStringLiteral(";\n")));
    {
        ui::testing::AlertScript alerts;
        // The default answer is the first button, No. The store is then called off as a whole: it
        // returns false, the MEMO table stays, and the stored list still has both classes.
        alerts.expect(core::Log::processName(), question, ui::AlertDefaultReturn,
                      QStringLiteral("panelore_drop_statements_alert"));
        // Passing true permits drops but does not skip the question.
        EXPECT_FALSE(meta->setOBModelPropertyListAllowDestruction(notes, true));
        EXPECT_EQ(alerts.alerts().at(0).buttons,
                  (QStringList{panelore::Panelore::localizedString(QStringLiteral("No")),
                               panelore::Panelore::localizedString(QStringLiteral("Yes"))}));
    }
    EXPECT_EQ(live.column(memo), QStringList());
    EXPECT_TRUE(core::isEqual(meta->obmodelPropertyList(), both));
    {
        ui::testing::AlertScript alerts;
        // The alternate answer is the second button, Yes; now the table and the stored list change
        // together.
        alerts.expect(core::Log::processName(), question, ui::AlertAlternateReturn);
        EXPECT_TRUE(meta->setOBModelPropertyListAllowDestruction(notes, true));
    }
    // A query the server rejects comes back as one text beginning with "<refused>", so this proves
    // that the table is gone; an empty list would mean a table without rows. Asking with value(0)
    // turns an empty list into an empty string, which fails the check without reading out of
    // range.
    EXPECT_TRUE(live.column(memo).value(0).startsWith(QLatin1String("<refused>")));
    EXPECT_TRUE(core::isEqual(meta->obmodelPropertyList(), notes));
}

// Users, groups, members, default groups and privileges and passwords go to the server
// and read back; names are delimited identifiers with their quotes doubled.
TEST(FBMetaController, UsersGroupsAndPrivilegesRoundTrip)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    auto meta = openMeta(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(meta);
    // Creates the NOTE table that the privileges further down are set on.
    ASSERT_TRUE(meta->setOBModelPropertyList(objectModel({QStringLiteral("Note")})));
    const QString quoted = QStringLiteral("ED\"ITORS");
    const QString alice = QStringLiteral("ALICE");
    const QString bob = QStringLiteral("BOB");
    const QString editors = QStringLiteral("EDITORS");
    FBMetaController &m = *meta;
    // These are functions and not stored lists because each check has to ask the controller again
    // after its operation has run.
    auto users = [&] { return valuesOf(m.users(), QStringLiteral("username")); };
    auto groups = [&] { return valuesOf(m.groups(), QStringLiteral("groupName")); };
    auto members = [&](const QString &group) {
        return valuesOf(m.membersOfGroup(group), QStringLiteral("username"));
    };
    // One step of the round trip: `run` makes the change and `holds` reads it back. The entries
    // depend on their order. Users and groups come before memberships, the default group is
    // cleared before EDITORS is dropped, and ALICE must still exist for the password at the end.
    struct Operation
    {
        // Names the step in a failure message. The loop also compares it to find the META entry,
        // so changing that text changes what is checked.
        const char *what;
        std::function<void()> run;
        std::function<bool()> holds;
        const char *logged; // a statement the log shows, or nullptr
    };
    const Operation operations[] = {
        {"add ALICE", [&] { m.addUser(alice); }, [&] { return users().contains(alice); },
         R"(CREATE USER "ALICE";SET DEFAULT SCHEMA "_SYSTEM" FOR USER "ALICE";)"},
        {"add BOB", [&] { m.addUser(bob); }, [&] { return users().contains(bob); }, nullptr},
        {"add EDITORS", [&] { m.addGroup(editors); }, [&] { return groups().contains(editors); },
         R"(CREATE GROUP "EDITORS";)"},
        {"add ED\"ITORS", [&] { m.addGroup(quoted); }, [&] { return groups().contains(quoted); },
         R"(CREATE GROUP "ED""ITORS";)"},
        {"ALICE joins EDITORS", [&] { m.addMemberToGroup(alice, editors); },
         [&] { return members(editors) == QStringList{alice}; },
         R"(ALTER GROUP "EDITORS" ADD USER "ALICE";)"},
        {"BOB joins ED\"ITORS", [&] { m.addMemberToGroup(bob, quoted); },
         [&] { return members(quoted) == QStringList{bob}; }, nullptr},
        {"ALICE's default group", [&] { m.setDefaultGroupForUser(editors, alice); },
         [&] { return m.defaultGroupForUser(alice) == editors; },
         R"(ALTER USER "ALICE" SET DEFAULT GROUP "EDITORS";)"},
        {"no default group", [&] { m.setDefaultGroupForUser(QString(), alice); },
         [&] { return m.defaultGroupForUser(alice).isNull(); },
         R"(ALTER USER "ALICE" SET DEFAULT GROUP NULL;)"},
        {"ALICE's default privileges",
         [&] {
             m.setDefaultPrivilegesUserTables(QStringLiteral("USER=SELECT+UPDATE"), alice,
                                              {QStringLiteral("NOTE")});
         },
         [&] {
             // The privileges read back as a number, 3 for SELECT+UPDATE. The empty table name was
             // not among the tables passed above and must answer null, so a setting for NOTE may
             // not leak into the general one.
             return core::isEqual(
                        m.defaultPrivilegesForUserTableName(alice, QStringLiteral("NOTE")),
                        core::Number::withInt(3)) &&
                    !m.defaultPrivilegesForUserTableName(alice, QString());
         },
         R"(ALTER TABLE "_SYSTEM"."NOTE" SET DEFAULT PRIVILEGES (USER=SELECT+UPDATE) USER "ALICE";)"},
        {"ALICE leaves EDITORS", [&] { m.removeMemberFromGroup(alice, editors); },
         [&] { return members(editors).isEmpty(); }, R"(ALTER GROUP "EDITORS" DROP USER "ALICE";)"},
        {"drop EDITORS", [&] { m.removeGroup(editors); },
         [&] { return !groups().contains(editors) && groups().contains(quoted); },
         R"(DROP GROUP "EDITORS" CASCADE;)"},
        {"drop BOB", [&] { m.removeUser(bob); }, [&] { return !users().contains(bob); },
         R"(DROP USER "BOB" CASCADE;)"},
        {"no password for META",
         [&] { m.setPasswordForUser(QStringLiteral("x"), QStringLiteral("meta")); },
         [] { return true; }, nullptr},
        {"ALICE's password", [&] { m.setPasswordForUser(QStringLiteral("alice-pw"), alice); },
         [&] { return bool(openMeta(QStringLiteral("alice"), QStringLiteral("alice-pw"))); },
         R"(ALTER USER "ALICE" SET PASSWD <password withheld>)"},
    };
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.what);
        // Made anew for each operation, so its lines belong to that operation alone. The empty
        // alert script beside it demands that none of them asks anything.
        contexttest::StatementLog log;
        ui::testing::AlertScript none;
        op.run();
        EXPECT_TRUE(op.holds());
        // The log is read after `holds`, so it includes what the check itself sent; filtering by
        // first words leaves out queries and session switches. The login that checks ALICE's
        // password must therefore send no such statement either. Adding ALICE takes two
        // statements, but they are logged as one line and count once.
        const QStringList administration =
            log.starting({QStringLiteral("CREATE"), QStringLiteral("DROP"), QStringLiteral("ALTER"),
                          QStringLiteral("SET DEFAULT")});
        // Every operation sends its one statement; the password of META is nobody's to set.
        const QStringList sent =
            op.logged ? QStringList{QString::fromUtf8(op.logged)} : QStringList();
        // A null `logged` normally leaves the statements unchecked, as for adding BOB. For META it
        // means the opposite: `sent` is empty, so no administration statement at all may appear.
        if (op.logged || QByteArray(op.what) == "no password for META") {
            EXPECT_EQ(administration, sent);
        }
    }

    // The system user's password goes to META too; a new login needs it.
    contexttest::StatementLog log;
    const QString newPassword = QStringLiteral("new-sys-pw-77");
    // The name in lower case must still be recognised as the system user; both statements carry
    // the names in upper case.
    meta->setPasswordForUser(newPassword, QStringLiteral("_system"));
    EXPECT_EQ(log.starting({QStringLiteral("ALTER USER")}),
              (QStringList{QStringLiteral("ALTER USER \"_SYSTEM\" SET PASSWD <password withheld>"),
                           QStringLiteral("ALTER USER \"META\" SET PASSWD <password withheld>")}));
    // The controller's own connection data has to follow the change, because switching back from
    // META logs in again with the password held there.
    EXPECT_EQ(meta->connectionDictionary()->stringForKey(u"password"), newPassword);
    {
        contexttest::Shown shown;
        EXPECT_FALSE(openMeta(QStringLiteral("_SYSTEM")));
    }
    EXPECT_TRUE(openMeta(QStringLiteral("_SYSTEM"), newPassword));
    // The session switches back to itself with the new password.
    EXPECT_TRUE(meta->setOBModelPropertyList(objectModel({QStringLiteral("Note")})));
}

// A classes bundle is the folder's serialized wrapper, one per platform; a path that
// cannot be read is reported with message 1.
TEST(FBMetaController, ClassesBundlesPerPlatform)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    auto meta = openMeta(QStringLiteral("_SYSTEM"));
    ASSERT_TRUE(meta);
    // Makes a folder with the single file Resources/classes.txt and answers its path. The nested
    // directory is there so that the checks can follow the wrapper through two levels. Leaving the
    // function closes the file, so its content is written out before the controller reads the
    // folder.
    auto writeFolder = [&](const QString &name, const QByteArray &content) {
        const QString folder = live.path(name);
        QDir().mkpath(folder + QStringLiteral("/Resources"));
        QFile file(folder + QStringLiteral("/Resources/classes.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return folder;
    };
    meta->setClassesBundleFromPathForPlatform(writeFolder(QStringLiteral("mac"), "mac classes"),
                                              panelore::COCOA_MACOSX);
    meta->setClassesBundleFromPathForPlatform(writeFolder(QStringLiteral("gnu"), "gnu classes"),
                                              panelore::GNUSTEP_SOLARIS);
    // The contents differ, so a bundle stored under or read from the wrong platform would show.
    const std::pair<panelore::PLATFORM_IDENT, QByteArray> expected[] = {
        {panelore::COCOA_MACOSX, "mac classes"}, {panelore::GNUSTEP_SOLARIS, "gnu classes"}};
    for (const auto &[platform, content] : expected) {
        SCOPED_TRACE(int(platform));
        const core::Ref<core::Data> data = meta->classesBundleForPlatform(platform);
        ASSERT_TRUE(data);
        auto wrapper = ui::FileWrapper::initWithSerializedRepresentation(data);
        ASSERT_TRUE(wrapper && wrapper->isDirectory());
        auto resources =
            core::cast<ui::FileWrapper>(wrapper->fileWrappers()->objectForKey("Resources"));
        ASSERT_TRUE(resources && resources->isDirectory());
        auto file =
            core::cast<ui::FileWrapper>(resources->fileWrappers()->objectForKey("classes.txt"));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->regularFileContents()->bytes(), content);
        EXPECT_TRUE(meta->classesBundleDateForPlatform(platform));
    }
    // No object model was stored in this test, and the two bundles still share one row instead of
    // having one each.
    EXPECT_EQ(live.column(QStringLiteral("SELECT \"NAME\" FROM \"META\".\"_MODEL_\"")),
              QStringList{QStringLiteral("_SYSTEM")});

    // Only the path is formed; no folder is created there, so reading it has to fail.
    const QString missing = live.path(QStringLiteral("missing"));
    ui::testing::AlertScript alerts;
    alerts.expect(core::Log::processName(),
                  core::format(panelore::Panelore::messageForErrorCode(1), missing),
                  ui::AlertDefaultReturn);
    meta->setClassesBundleFromPathForPlatform(missing, panelore::COCOA_MACOSX);
    // The failed read leaves the bundle stored earlier in place.
    EXPECT_TRUE(meta->classesBundleForPlatform(panelore::COCOA_MACOSX));
}

} // namespace
