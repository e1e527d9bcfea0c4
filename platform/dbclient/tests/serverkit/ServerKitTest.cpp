/*
 * Checks the statement lists that create and upgrade the `_FB` schema against each other and
 * against a few exact texts, with no server involved. `statements` gives the steps up to a
 * version, or the whole kit when none is named, and `upgradeStatements` gives those that remain
 * after a version. The tests rest on one rule: the two lists joined at any version must equal the
 * whole.
 */
#include <platform/dbclient/serverkit/ServerKit.h>

#include <gtest/gtest.h>

using dbclient::ServerKit;

namespace {

// Holds a single quote so that the CREATE ROLE text expected below shows it doubled.
const QString verifier = QStringLiteral("SCRAM-SHA-256$4096:salt$it's:key");

QString versionStep(int version)
{
    return QStringLiteral("UPDATE \"_FB\".\"CONFIG\" SET value = '%1' WHERE key = 'kit_version'")
        .arg(version);
}

// A database made by any kit and upgraded holds what one made by this kit holds, step for
// step, and each version's steps end by recording it.
TEST(ServerKit, EveryVersionBuildsOnTheOneBefore)
{
    for (const bool rlpriv : {false, true}) {
        const QStringList whole = ServerKit::statements(rlpriv, verifier);
        for (int version = 1; version <= ServerKit::Version; ++version) {
            const QStringList made = ServerKit::statements(rlpriv, verifier, version);
            ASSERT_FALSE(made.isEmpty()) << version;
            if (version > 1) {
                EXPECT_EQ(made.last(), versionStep(version));
                EXPECT_GT(made.size(), ServerKit::statements(rlpriv, verifier, version - 1).size());
            }
            // Equality covers order as well as content. At the newest version the upgrade part
            // must be empty, so `made` alone has to equal `whole`.
            EXPECT_EQ(made + ServerKit::upgradeStatements(version), whole) << version;
        }
    }
    EXPECT_TRUE(ServerKit::upgradeStatements(ServerKit::Version).isEmpty());
}

// The files' comments, includes and parameters leave plain statements; the verifier is a
// quoted literal, and only version 3's row triggers refuse a group.
TEST(ServerKit, StatementsAreReadFromTheKitFiles)
{
    const QStringList whole = ServerKit::statements(true, verifier);
    for (const QString &s : whole) {
        EXPECT_FALSE(s.isEmpty());
        // A leading backslash would be a psql command, which the server itself does not
        // understand.
        EXPECT_FALSE(s.startsWith(QLatin1String("--")) || s.startsWith(QLatin1Char('\\')))
            << s.toStdString();
        EXPECT_FALSE(s.contains(QLatin1String("{{")) || s.endsWith(QLatin1Char(';')) ||
                     s.contains(QLatin1Char('\n')) || s.contains(QLatin1String("  ")))
            << s.toStdString();
    }
    EXPECT_TRUE(whole.contains(QStringLiteral(
        "INSERT INTO \"_FB\".\"CONFIG\" VALUES ('kit_version', '1'), ('rlpriv', 'true')")));
    EXPECT_TRUE(ServerKit::statements(false, verifier, 1)
                    .contains(QStringLiteral("INSERT INTO \"_FB\".\"CONFIG\" VALUES "
                                             "('kit_version', '1'), ('rlpriv', 'false')")));
    EXPECT_TRUE(whole.contains(QStringLiteral(
        "CREATE ROLE \"_SYSTEM\" LOGIN BYPASSRLS NOSUPERUSER NOCREATEROLE NOCREATEDB "
        "NOREPLICATION PASSWORD 'SCRAM-SHA-256$4096:salt$it''s:key'")));

    // Counts the row trigger functions whose body does, or with `refusing` false does not, open
    // with the group check.
    const auto triggers = [](const QStringList &steps, bool refusing) {
        int n = 0;
        for (const QString &s : steps)
            if (s.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION \"_FB\".row_")) &&
                s.contains(QLatin1String("BEGIN PERFORM \"_FB\".refuse_group(current_user::text); "
                                         "IF ")) == refusing)
                ++n;
        return n;
    };
    // The upgrade from 1 ends with the whole upgrade from 2, so cutting that many steps off its
    // end leaves version 2's own.
    const QStringList toVersion2 = ServerKit::upgradeStatements(1).mid(
        0, ServerKit::upgradeStatements(1).size() - ServerKit::upgradeStatements(2).size());
    EXPECT_EQ(triggers(toVersion2, false), 3);
    EXPECT_EQ(triggers(toVersion2, true), 0);
    EXPECT_EQ(triggers(ServerKit::upgradeStatements(2), true), 3);
}

} // namespace
