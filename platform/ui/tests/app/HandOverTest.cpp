#include <platform/ui/app/Application.h>
#include <platform/ui/app/HandOver_p.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Class.h>

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <unistd.h>

using namespace ui;

namespace {

const char *ChildPaths = "QUILLARY_UI_TEST_HANDOVER_PATHS";
const QChar Separator(0x1f); // a path may hold a line break

class OpenRecorder : public core::Object
{
    CORE_OBJECT(OpenRecorder)
public:
    QStringList opened;
};

// Starts this program a second time, as the file manager would, with the paths.
void secondStart(const QStringList &paths, bool expectHandedOver)
{
    qputenv(ChildPaths, paths.join(Separator).toUtf8());
    auto child = core::Task::launchedTaskWithLaunchPathArguments(
        core::InstallPaths::executablePath(),
        {QStringLiteral("--gtest_filter=HandOverChild.SecondStartOfTheProgram")});
    child->waitUntilExit();
    qunsetenv(ChildPaths);
    if (expectHandedOver) {
        EXPECT_EQ(child->terminationStatus(), 0);
    }
}

class HandOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        // The private runtime folder of this test alone: test programs run side by side.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        app->setDelegate(recorder.get());
    }
    void TearDown() override
    {
        app->setDelegate(nullptr);
        Application::setHandOverPeerCheck(nullptr);
    }

    QTemporaryDir runtime;
    Application *app = Application::sharedApplication();
    core::Ref<OpenRecorder> recorder = core::make<OpenRecorder>();
};

} // namespace

CORE_DEFINE_CLASS(OpenRecorder, core::Object, "HandOverTestOpenRecorder")
{
    c.method("application:openFile:", [](OpenRecorder &r, const core::Id &, const QString &path) {
        r.opened << path;
        return true;
    });
}

TEST_F(HandOver, ASecondStartHandsItsPathsToTheRunningApplication)
{
    ASSERT_TRUE(app->listenForHandOver());
    const QStringList paths = {QStringLiteral("/home/ada/paper.qypkg"),
                               QStringLiteral("/home/ada/with space\nand newline.tex")};
    secondStart(paths, true);
    ASSERT_TRUE(core::RunLoop::currentRunLoop()->runUntil(
        [&] { return recorder->opened.size() == 2; }, QDeadlineTimer(30000)));
    EXPECT_EQ(recorder->opened, paths);
}

// Only this user's processes may hand paths over: a peer that the check finds to be
// another user is closed and logged, and nothing is opened.
TEST_F(HandOver, AnotherUsersConnectionIsClosedAndTakesNothing)
{
    const uid_t stranger = ::geteuid() + 1;
    Application::setHandOverPeerCheck([stranger](int) { return core::Result<uid_t>(stranger); });
    ASSERT_TRUE(app->listenForHandOver());
    LogCapture log;
    secondStart({QStringLiteral("/tmp/foreign.qypkg")}, false);
    const QString refused = QStringLiteral("Refused a hand-over from user %1").arg(stranger);
    ASSERT_TRUE(core::RunLoop::currentRunLoop()->runUntil([&] { return log.count(refused) == 1; },
                                                          QDeadlineTimer(30000)));
    core::RunLoop::currentRunLoop()->runUntil([] { return false; }, QDeadlineTimer(0));
    EXPECT_TRUE(recorder->opened.isEmpty());
}

// The second start of the tests above (skipped when run on its own): hands its paths over
// and fails when no running application took them.
TEST(HandOverChild, SecondStartOfTheProgram)
{
    const QString paths = qEnvironmentVariable(ChildPaths);
    if (paths.isEmpty())
        GTEST_SKIP() << "runs as the second start of the HandOver tests";
    EXPECT_TRUE(Application::handOverToRunningApplication(paths.split(Separator)));
}

// The message is outside input: whatever arrives gives only the complete paths.
TEST(HandOverMessage, DamagedMessagesGiveOnlyCompletePaths)
{
    const QByteArray message = QByteArray("/home/ada/a.qypkg\0/home/ada/b\xc3\xa4.tex\0", 36);
    EXPECT_EQ(detail::handOverPaths(message), (QStringList{QStringLiteral("/home/ada/a.qypkg"),
                                                           QStringLiteral("/home/ada/bä.tex")}));
    EXPECT_EQ(detail::handOverPaths(QByteArrayLiteral("/unfinished")), QStringList());
    EXPECT_EQ(detail::handOverPaths(QByteArray("\0\0", 2)), QStringList());
    forEachDamagedCopy(message, [](const QByteArray &damaged) {
        for (const QString &path : detail::handOverPaths(damaged))
            EXPECT_FALSE(path.isEmpty() || path.contains(QChar(0)));
    });
}
