#include <platform/core/io/InstallPaths.h>

#include <QDir>

#include <gtest/gtest.h>

using namespace core;

namespace {

// Sets an environment variable for one test and puts the old state back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    const char *_name;
    bool _had;
    QByteArray _old;
};

} // namespace

TEST(InstallPaths, TheBuildTreeIsAPrefix)
{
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
        ScopedEnv relative("XDG_DATA_HOME", "not/absolute");
        EXPECT_EQ(InstallPaths::userConfigFolder(), QStringLiteral("/cfg/quillary"));
        EXPECT_EQ(InstallPaths::userDataFolder(),
                  QStringLiteral("/home/ada/.local/share/quillary"));
    }
    ScopedEnv own("QUILLARY_CONFIG_HOME", "/test/settings");
    EXPECT_EQ(InstallPaths::userConfigFolder(), QStringLiteral("/test/settings"));
}
