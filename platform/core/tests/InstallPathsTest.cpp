/*
 * Pins down how the environment steers the folders a program uses, from the shared ones under a
 * prefix to the per-user ones. Each test sets the variables it depends on through ScopedEnv before
 * asking InstallPaths, so the answers don't depend on the settings of whoever runs it. The runtime
 * folder test also works on disk: it lets the folder be created in a scratch directory, then opens
 * its permissions and expects a refusal.
 */
#include <platform/core/io/InstallPaths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/ScopedEnv.h>

using namespace core;

TEST(InstallPaths, TheBuildTreeIsAPrefix)
{
    // With a null value there is no prefix to take from the environment, and the answer falls back
    // to the build directory.
    ScopedEnv prefix("QUILLARY_PREFIX", QByteArray());
    EXPECT_EQ(InstallPaths::processName(), QStringLiteral("core_tests"));
    const QString build = QDir::cleanPath(QStringLiteral(QUILLARY_BINARY_DIR));
    EXPECT_EQ(InstallPaths::prefix(), build);
    EXPECT_EQ(InstallPaths::programFolder(),
              build + QStringLiteral("/share/quillary/Applications/core_tests"));
    EXPECT_EQ(InstallPaths::frameworkBundlePath(QStringLiteral("Keelstone")),
              build + QStringLiteral("/share/quillary/Frameworks/Keelstone.framework"));
}

TEST(InstallPaths, FoldersUnderAnInstallPrefix)
{
    ScopedEnv prefix("QUILLARY_PREFIX", "/opt/quillary");
    EXPECT_EQ(InstallPaths::programFolderForProcess(QStringLiteral("Lexwrite")),
              QStringLiteral("/opt/quillary/share/quillary/Applications/Lexwrite"));
    EXPECT_EQ(InstallPaths::fallbackBundlePath(QStringLiteral("Lexwrite")),
              QStringLiteral("/opt/quillary/share/quillary/Bundles/LexwriteResources.bundle"));
    EXPECT_EQ(InstallPaths::namedBundlePath(QStringLiteral("Templates")),
              QStringLiteral("/opt/quillary/share/quillary/Bundles/Templates.bundle"));
}

TEST(InstallPaths, PerUserFolders)
{
    ScopedEnv home("HOME", "/home/ada");
    {
        ScopedEnv own("QUILLARY_CONFIG_HOME", QByteArray());
        ScopedEnv config("XDG_CONFIG_HOME", QByteArray());
        ScopedEnv data("XDG_DATA_HOME", QByteArray());
        EXPECT_EQ(InstallPaths::userConfigFolder(), QStringLiteral("/home/ada/.config/quillary"));
        EXPECT_EQ(InstallPaths::userDataFolder(),
                  QStringLiteral("/home/ada/.local/share/quillary"));
    }
    {
        ScopedEnv own("QUILLARY_CONFIG_HOME", QByteArray());
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        // A relative path in this variable is passed over: the data folder falls back to the one
        // under HOME, as if it weren't set.
        ScopedEnv relative("XDG_DATA_HOME", "not/absolute");
        EXPECT_EQ(InstallPaths::userConfigFolder(), QStringLiteral("/cfg/quillary"));
        EXPECT_EQ(InstallPaths::userDataFolder(),
                  QStringLiteral("/home/ada/.local/share/quillary"));
    }
    // This value is the whole answer, with nothing appended, whereas /cfg above became
    // /cfg/quillary.
    ScopedEnv own("QUILLARY_CONFIG_HOME", "/test/settings");
    EXPECT_EQ(InstallPaths::userConfigFolder(), QStringLiteral("/test/settings"));
}

TEST(InstallPaths, TheUserRuntimeFolderIsMadePrivateAndRefusedWhenOpen)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(scratch.path()));
    const QString folder = scratch.path() + QStringLiteral("/quillary");
    EXPECT_EQ(InstallPaths::userRuntimeFolderPath(), folder);
    EXPECT_EQ(InstallPaths::userRuntimeFolder(), folder);
    // Qt keeps one hex digit per class of user, so 0x0077 covers group and others. A missing
    // folder would pass this too; the ASSERT on setPermissions below shows that it exists.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);

    // Mode 0705: reading and searching by others is enough for a refusal, even without write
    // access.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    {
        LogCapture log;
        EXPECT_EQ(InstallPaths::userRuntimeFolder(), QString());
        EXPECT_EQ(log.lines(),
                  QStringList{QStringLiteral("Folder %1 is open to other users").arg(folder)});
    }
    // The direct call hands back as an error the text that userRuntimeFolder() logs.
    auto checked = InstallPaths::ensurePrivateFolder(folder, ::geteuid(), ::getegid(), false);
    EXPECT_EQ(checked.error(), QStringLiteral("Folder %1 is open to other users").arg(folder));

    ScopedEnv none("XDG_RUNTIME_DIR", QByteArray());
    // The effective user id keeps users apart in the shared /tmp: user 1000 gets
    // /tmp/quillary-1000.
    EXPECT_EQ(InstallPaths::userRuntimeFolderPath(),
              QStringLiteral("/tmp/quillary-%1").arg(::geteuid()));
}
