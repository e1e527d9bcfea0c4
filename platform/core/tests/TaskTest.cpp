/*
 * Launches real programs and checks what reaches them, what they write and how they end. A task is
 * configured first, then launched once; its output is read to the end, and only after it has
 * exited are its status and the reason for it asked for. Notifications are delivered by the run
 * loop, so tests that expect one have to run it. A child is started in one of two ways, spawned or
 * forked, and several tests hold both to the same behaviour. The system's own commands serve as
 * children, and some checks rely on Linux's /proc and process descriptors.
 */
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
#include <platform/core/runtime/Result.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace core;

namespace {

// Reads until no writer is left, which is normally when the child ends. Call it after launch() and
// before waitUntilExit(): a child that fills the pipe stops until someone reads, and waiting for
// it first would never return. Standard output has to be a Pipe.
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

// Runs the loop until the condition holds, for at most five seconds, so a notification that never
// comes fails the test instead of hanging it.
bool waitFor(const std::function<bool()> &done)
{
    return RunLoop::currentRunLoop()->runUntil(done, QDeadlineTimer(5000));
}

} // namespace

TEST(Task, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    // A shell would expand the variable and split at the semicolon and the bar. echo joins its
    // arguments with single blanks, so the output shows them as they arrived.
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
    // Returns what has arrived without waiting for the end of the stream, as the writing end is
    // still open.
    EXPECT_EQ(output->availableData()->bytes(), "first\n");

    QByteArray collected;
    bool ended = false;
    // Only its address matters: it identifies the observer and is what removes it again.
    int token = 0;
    NotificationCenter::defaultCenter()->addObserver(
        &token, FileHandleReadCompletionNotification, output.get(),
        [&](const Ref<Notification> &n) {
            auto data = cast<Data>(n->userInfo()->objectForKey(FileHandleNotificationDataItem));
            // Empty data means the end of the stream. Asking for another read here would be
            // pointless, so the chain stops.
            if (data->length() == 0) {
                ended = true;
                return;
            }
            collected += data->bytes();
            // One request brings one notification, so each piece has to ask for the next. The text
            // may come in several pieces, hence the collecting.
            output->readInBackgroundAndNotify();
        });
    output->readInBackgroundAndNotify();
    input->fileHandleForWriting()->writeData(QByteArray("second\n"));
    input->fileHandleForWriting()->closeFile(); // cat ends at the end of its input
    EXPECT_TRUE(waitFor([&] { return ended; }));
    // The handler refers to locals of this test and must be gone before they are.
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
    // Exactly one notification for one end, and by then the task has its status without
    // waitUntilExit() having been called.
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
    // Asking too early throws, so that no made-up status can be taken for a real one.
    EXPECT_EQ(raised([&] { (void)task->terminationStatus(); }),
              QStringLiteral("NSInvalidArgumentException: terminationStatus: task still running"));
    task->terminate();
    task->waitUntilExit();
    EXPECT_EQ(task->terminationReason(), Task::TerminationReason::UncaughtSignal);
    // After a signal the status is the signal's number rather than an exit code, so it only makes
    // sense together with the reason.
    EXPECT_EQ(task->terminationStatus(), SIGTERM);
    task->terminate(); // nothing to do any more
}

TEST(Task, EnvironmentAndWorkingDirectory)
{
    auto env = taskWithOutputPipe(QStringLiteral("/usr/bin/env"), {});
    // The dictionary replaces the inherited environment instead of adding to it: env prints this
    // one line and nothing else.
    env->setEnvironment(
        Dictionary::with({{QStringLiteral("ONLY"), str(QStringLiteral("this one"))}}));
    env->launch();
    EXPECT_EQ(outputOf(env), "ONLY=this one\n");

    QTemporaryDir dir;
    auto pwd = taskWithOutputPipe(QStringLiteral("/bin/pwd"), {});
    pwd->setCurrentDirectoryPath(dir.path());
    pwd->launch();
    // The temporary folder may be reached through a symbolic link, while pwd prints the resolved
    // path, so both are compared in resolved form.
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
    // Serves as a launch path too: a folder exists and normally has its execute bit set, so
    // checking that bit alone would let it through.
    QTemporaryDir dir;
    const std::vector<Case> cases = {
        {[](Task &t) { t.setLaunchPath(QStringLiteral("/no/such/program")); },
         QStringLiteral(
             "NSInvalidArgumentException: launch path not accessible: /no/such/program")},
        {[&](Task &t) { t.setLaunchPath(dir.path()); },
         QStringLiteral("NSInvalidArgumentException: launch path not accessible: ") + dir.path()},
        {[](Task &) {}, QStringLiteral("NSInvalidArgumentException: launch path not set")},
        {[](Task &t) {
             // The program is fine here, so the message has to blame the folder and not the launch
             // path.
             t.setLaunchPath(QStringLiteral("/bin/echo"));
             t.setCurrentDirectoryPath(QStringLiteral("/no/such/folder"));
         },
         QStringLiteral(
             "NSInvalidArgumentException: working directory doesn't exist: /no/such/folder")},
        // A forked child reports that it could not run the program as a spawned one does.
        {[](Task &t) {
             t.setLaunchPath(QStringLiteral("/no/such/program"));
             // This setting is what makes the task fork; the error then arises in the child and
             // has to travel back to launch().
             t.setParentDeathSignal(SIGTERM);
         },
         QStringLiteral(
             "NSInvalidArgumentException: launch path not accessible: /no/such/program")},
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
    // The type of a stream is checked when it is set, not at launch.
    EXPECT_EQ(raised([&] { task->setStandardOutput(str(QStringLiteral("file"))); }),
              QStringLiteral("NSInvalidArgumentException: standard stream must be a Pipe or a "
                             "FileHandle, not String"));
    task->setLaunchPath(QStringLiteral("/bin/true"));
    task->launch();
    // A task runs once. The child may or may not have ended by now, and the answer is the same in
    // both cases.
    EXPECT_EQ(raised([&] { task->launch(); }),
              QStringLiteral("NSInvalidArgumentException: task already launched"));
    task->waitUntilExit();
}

TEST(Task, AProcessWhoseTaskIsFreedIsStillReaped)
{
    // Declared outside the block so that the writing end stays open and cat goes on waiting after
    // its task is gone.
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
        // The call gives 0 while the child runs and also when it has ended but is not yet
        // collected; only an error of ECHILD shows that it has been reaped.
        siginfo_t info{};
        return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 &&
               errno == ECHILD;
    }));
}

// Handed descriptors are numbered from 3 and are all the child keeps besides its standard
// streams; a child may lead a session of its own. Spawned and forked children alike.
TEST(Task, AChildKeepsOnlyTheDescriptorsHandedToIt)
{
    // Takes the lowest free number from 50 up, well away from the handed ones. A duplicate made
    // this way is not closed on exec, so it would reach the child unless the launch sees to it.
    const int leaked =
        ::fcntl(FileHandle::fileHandleWithNullDevice()->fileDescriptor(), F_DUPFD, 50);
    ASSERT_GE(leaked, 50);
    for (const bool forked : {false, true}) {
        SCOPED_TRACE(forked ? "forked" : "spawned");
        auto handed = Pipe::pipe();
        // The argument after the script becomes $0, so $1 is the leaked number. Field 6 of stat is
        // the session id, which equals the process id in a session leader. The closing true keeps
        // the exit status 0 whatever the tests before it gave.
        auto task = taskWithOutputPipe(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("echo handed >&3; [ -e /proc/self/fd/$1 ] && echo leaked; "
                            "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && echo leader; true"),
             QStringLiteral("sh"), QString::number(leaked)});
        // Returns the number the child will see, which the script writes to.
        EXPECT_EQ(task->addInheritedFileHandle(handed->fileHandleForWriting()), 3);
        task->setStartsNewSession(true);
        if (forked)
            task->setParentDeathSignal(SIGTERM);
        task->launch();
        // The test still holds this writing end itself; left open, the read of the handed pipe
        // below would never reach its end.
        handed->fileHandleForWriting()->closeFile();
        EXPECT_EQ(outputOf(task), "leader\n");
        EXPECT_EQ(handed->fileHandleForReading()->readDataToEndOfFile()->bytes(), "handed\n");
        task->waitUntilExit();
        EXPECT_EQ(task->terminationStatus(), 0);
    }
    ::close(leaked);
}

// A child given a parent-death signal gets it when its parent ends, even killed.
TEST(Task, AChildEndsWithItsParent)
{
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    // A process in between, which can be killed without ending the test; the task's child is then
    // a grandchild of the test.
    const pid_t parent = ::fork();
    if (parent == 0) {
        auto task = make<Task>();
        task->setLaunchPath(QStringLiteral("/bin/sleep"));
        task->setArguments({QStringLiteral("600")});
        task->setParentDeathSignal(SIGTERM);
        task->launch();
        const pid_t child = task->processIdentifier();
        [[maybe_unused]] ssize_t n = ::write(said[1], &child, sizeof child);
        // Must stay here until killed: leaving the block would run the rest of the test a second
        // time in this copy.
        for (;;)
            ::pause();
    }
    ::close(said[1]);
    pid_t child = 0;
    // Blocks until the process in between has launched its child, so the kill below cannot come
    // too soon.
    ASSERT_EQ(::read(said[0], &child, sizeof child), ssize_t(sizeof child));
    ::close(said[0]);
    // waitpid() works only for one's own children, and this is a grandchild. The descriptor stays
    // bound to this very process even if its number is used again.
    const int childfd = int(::syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(childfd, 0);
    ::kill(parent, SIGKILL);
    ASSERT_EQ(::waitpid(parent, nullptr, 0), parent);
    // A process descriptor becomes readable when the process ends. The limit of 60 seconds is far
    // below the 600 the child sleeps, so its ending by itself cannot pass for the signal.
    pollfd p{childfd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 60000), 1) << "the child outlived its parent";
    ::close(childfd);
}

// Another account, with its group alone; only a process with the right may switch.
TEST(Task, AChildRunsAsTheAccountGiven)
{
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    // id -G lists all groups, so a supplementary group kept from the launching account would show
    // as an extra number.
    auto task = taskWithOutputPipe(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("id -u; id -G")});
    task->setUserAndGroup(nobody->pw_uid, nobody->pw_gid);
    // Without root's rights the switch fails with EPERM and launch() has to report it; the rest
    // can then not be tested.
    if (::geteuid() != 0) {
        EXPECT_EQ(raised([&] { task->launch(); }),
                  QStringLiteral("NSInvalidArgumentException: cannot launch /bin/sh: ") +
                      systemErrorText(EPERM));
        return;
    }
    task->launch();
    EXPECT_EQ(outputOf(task), QByteArray::number(nobody->pw_uid) + '\n' +
                                  QByteArray::number(nobody->pw_gid) + '\n');
    task->waitUntilExit();
}
