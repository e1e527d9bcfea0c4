#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/String.h>
#include <platform/core/io/Task.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>

using namespace core;

namespace {

QByteArray outputOf(const Ref<Task> &task)
{
    return cast<Pipe>(task->standardOutput())
        ->fileHandleForReading()
        ->readDataToEndOfFile()
        ->bytes();
}

Ref<Task> taskWithOutputPipe(const QString &path, const QStringList &arguments)
{
    auto task = make<Task>();
    task->setLaunchPath(path);
    task->setArguments(arguments);
    task->setStandardOutput(Pipe::pipe());
    return task;
}

bool waitFor(const std::function<bool()> &done)
{
    return RunLoop::currentRunLoop()->runUntil(done, QDeadlineTimer(5000));
}

} // namespace

TEST(Task, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    auto task = taskWithOutputPipe(
        QStringLiteral("/bin/echo"),
        {QStringLiteral("hello"), QStringLiteral("two words"), QStringLiteral("$HOME;ls|x")});
    task->launch();
    EXPECT_GT(task->processIdentifier(), 0);
    EXPECT_EQ(outputOf(task), "hello two words $HOME;ls|x\n");
    task->waitUntilExit();
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->terminationStatus(), 0);
    EXPECT_EQ(task->terminationReason(), Task::TerminationReason::Exit);
}

TEST(Task, StandardInputFromAPipeAndOutputReadInTheBackground)
{
    auto task = taskWithOutputPipe(QStringLiteral("/bin/cat"), {});
    auto input = Pipe::pipe();
    task->setStandardInput(input);
    task->launch();
    auto output = cast<Pipe>(task->standardOutput())->fileHandleForReading();

    // A blocking read waits for the child, also over a descriptor set non-blocking.
    ASSERT_EQ(::fcntl(output->fileDescriptor(), F_SETFL, O_NONBLOCK), 0);
    input->fileHandleForWriting()->writeData(QByteArray("first\n"));
    EXPECT_EQ(output->availableData()->bytes(), "first\n");

    QByteArray collected;
    bool ended = false;
    int token = 0;
    NotificationCenter::defaultCenter()->addObserver(
        &token, FileHandleReadCompletionNotification, output.get(),
        [&](const Ref<Notification> &n) {
            auto data = cast<Data>(n->userInfo()->objectForKey(FileHandleNotificationDataItem));
            if (data->length() == 0) {
                ended = true;
                return;
            }
            collected += data->bytes();
            output->readInBackgroundAndNotify();
        });
    output->readInBackgroundAndNotify();
    input->fileHandleForWriting()->writeData(QByteArray("second\n"));
    input->fileHandleForWriting()->closeFile(); // cat ends at the end of its input
    EXPECT_TRUE(waitFor([&] { return ended; }));
    NotificationCenter::defaultCenter()->removeObserver(&token);
    EXPECT_EQ(collected, "second\n");
    task->waitUntilExit();
    EXPECT_EQ(task->terminationStatus(), 0);
}

TEST(Task, TheTerminationNotificationComesThroughTheRunLoop)
{
    auto task = make<Task>();
    task->setLaunchPath(QStringLiteral("/bin/false"));
    std::vector<Ref<Notification>> seen;
    int token = 0;
    NotificationCenter::defaultCenter()->addObserver(
        &token, TaskDidTerminateNotification, task.get(),
        [&](const Ref<Notification> &n) { seen.push_back(n); });
    task->launch();
    EXPECT_TRUE(waitFor([&] { return !seen.empty(); }));
    NotificationCenter::defaultCenter()->removeObserver(&token);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->object(), task);
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->terminationStatus(), 1);
}

TEST(Task, TerminateEndsARunningProcess)
{
    auto task = make<Task>();
    task->setLaunchPath(QStringLiteral("/bin/cat"));
    auto input = Pipe::pipe();
    task->setStandardInput(input); // kept open: cat waits for ever
    task->launch();
    EXPECT_TRUE(task->isRunning());
    EXPECT_EQ(raised([&] { (void)task->terminationStatus(); }),
              QStringLiteral("NSInvalidArgumentException: terminationStatus: task still running"));
    task->terminate();
    task->waitUntilExit();
    EXPECT_EQ(task->terminationReason(), Task::TerminationReason::UncaughtSignal);
    EXPECT_EQ(task->terminationStatus(), SIGTERM);
    task->terminate(); // nothing to do any more
}

TEST(Task, EnvironmentAndWorkingDirectory)
{
    auto env = taskWithOutputPipe(QStringLiteral("/usr/bin/env"), {});
    env->setEnvironment(
        Dictionary::with({{QStringLiteral("ONLY"), str(QStringLiteral("this one"))}}));
    env->launch();
    EXPECT_EQ(outputOf(env), "ONLY=this one\n");

    QTemporaryDir dir;
    auto pwd = taskWithOutputPipe(QStringLiteral("/bin/pwd"), {});
    pwd->setCurrentDirectoryPath(dir.path());
    pwd->launch();
    EXPECT_EQ(QString::fromLocal8Bit(outputOf(pwd)).trimmed(),
              QFileInfo(dir.path()).canonicalFilePath());
}

TEST(Task, MisuseAndProgramsThatCannotStart)
{
    struct Case
    {
        std::function<void(Task &)> setUp;
        QString raised;
    };
    QTemporaryDir dir;
    const std::vector<Case> cases = {
        {[](Task &t) { t.setLaunchPath(QStringLiteral("/no/such/program")); },
         QStringLiteral(
             "NSInvalidArgumentException: launch path not accessible: /no/such/program")},
        {[&](Task &t) { t.setLaunchPath(dir.path()); },
         QStringLiteral("NSInvalidArgumentException: launch path not accessible: ") + dir.path()},
        {[](Task &) {}, QStringLiteral("NSInvalidArgumentException: launch path not set")},
        {[](Task &t) {
             t.setLaunchPath(QStringLiteral("/bin/echo"));
             t.setCurrentDirectoryPath(QStringLiteral("/no/such/folder"));
         },
         QStringLiteral(
             "NSInvalidArgumentException: working directory doesn't exist: /no/such/folder")},
    };
    for (const Case &c : cases) {
        auto task = make<Task>();
        c.setUp(*task);
        EXPECT_EQ(raised([&] { task->launch(); }), c.raised);
        EXPECT_FALSE(task->isRunning());
    }
    auto task = make<Task>();
    EXPECT_EQ(raised([&] { (void)task->terminationStatus(); }),
              QStringLiteral("NSInvalidArgumentException: terminationStatus: task not launched"));
    EXPECT_EQ(raised([&] { task->setStandardOutput(str(QStringLiteral("file"))); }),
              QStringLiteral("NSInvalidArgumentException: standard stream must be a Pipe or a "
                             "FileHandle, not String"));
    task->setLaunchPath(QStringLiteral("/bin/true"));
    task->launch();
    EXPECT_EQ(raised([&] { task->launch(); }),
              QStringLiteral("NSInvalidArgumentException: task already launched"));
    task->waitUntilExit();
}

TEST(Task, AProcessWhoseTaskIsFreedIsStillReaped)
{
    auto input = Pipe::pipe();
    pid_t pid = 0;
    {
        auto task = make<Task>();
        task->setLaunchPath(QStringLiteral("/bin/cat"));
        task->setStandardInput(input);
        task->setStandardOutput(FileHandle::fileHandleWithNullDevice());
        task->launch();
        pid = task->processIdentifier();
    }
    EXPECT_EQ(::kill(pid, 0), 0); // still running
    input->fileHandleForWriting()->closeFile();
    // Once reaped, the pid is no child of ours any more. WNOWAIT looks without reaping.
    EXPECT_TRUE(waitFor([&] {
        siginfo_t info{};
        return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 &&
               errno == ECHILD;
    }));
}
