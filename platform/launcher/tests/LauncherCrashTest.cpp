// The launcher killed mid-way, servers that crash, test programs that are killed: nothing
// is lost, nothing stays stuck, nothing is left running.
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include "LauncherTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbclient;
using namespace launchertest;
using dbclient::testing::TestLauncher;

namespace {

constexpr int WaitMs = 120000;

int waitFor(const core::Ref<FBExecHandler> &h, const QString &name,
            std::initializer_list<int> statuses)
{
    auto s = h->waitForStatus(name, statuses, WaitMs);
    return s ? *s : -99;
}

// A server that a new launcher took over from a killed one is stopped, started and
// deleted like one the launcher started itself.
TEST(LauncherCrash, TakenOverServerIsWatchedThroughItsLife)
{
    const QString name = QStringLiteral("Kept");
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    ASSERT_TRUE(localHandler()->startDatabaseNamedWithOptions(name, QStringLiteral("-create")));
    const pid_t server = postmasterOf(l, name);
    l.stop(SIGKILL);
    ASSERT_FALSE(ended(server, 0)) << "the server outlives its launcher";

    l.restart();
    ASSERT_TRUE(l.ok());
    auto h = localHandler();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->statusForDatabaseNamed(name), FBRunning);
    ASSERT_TRUE(h->stopDatabase(name, QStringLiteral("_SYSTEM"), QString()).ok())
        << FBExecHandler::errorMessage().toStdString();
    EXPECT_EQ(waitFor(h, name, {FBStopped}), FBStopped);
    EXPECT_TRUE(ended(server));
    ASSERT_TRUE(h->startDatabaseNamed(name));
    EXPECT_EQ(waitFor(h, name, {FBRunning, FBStopped}), FBRunning);
    ASSERT_TRUE(h->stopDatabase(name, QStringLiteral("_SYSTEM"), QString()).ok());
    EXPECT_EQ(waitFor(h, name, {FBStopped}), FBStopped);
    EXPECT_TRUE(h->deleteDatabaseNamed(name)) << FBExecHandler::errorMessage().toStdString();
    EXPECT_EQ(h->statusForDatabaseNamed(name), FBUnknownStatus);
}

// A launcher that dies during a create leaves nothing that a later create or start would
// take for a database; the next launcher ends what still works on the half-made cluster.
TEST(LauncherCrash, CreateIsAllOrNothing)
{
    for (const char *point : {"initdb", "server", "placed"}) {
        SCOPED_TRACE(point);
        const QString name = QStringLiteral("Half");
        TestLauncher l({QStringLiteral("--test-crash-at"), QString::fromLatin1(point)});
        ASSERT_TRUE(l.ok());
        EXPECT_FALSE(
            localHandler()->startDatabaseNamedWithOptions(name, QStringLiteral("-create")));
        ASSERT_TRUE(ended(l.pid));
        const QString half = l.dataFolder + QStringLiteral("/.new-") + name;
        const pid_t initdb = pidInFile(half + QStringLiteral("/initdb.pid"));
        const pid_t server = pidInFile(half + QStringLiteral("/pgdata/postmaster.pid"));
        if (QByteArray(point) == "initdb") {
            EXPECT_GT(initdb, 0);
        }
        if (QByteArray(point) == "server") {
            EXPECT_GT(server, 0);
        }

        l.restart();
        ASSERT_TRUE(l.ok());
        EXPECT_FALSE(QFileInfo::exists(half));
        if (initdb > 0) {
            EXPECT_TRUE(ended(initdb, 0)) << "the orphaned initdb was ended";
        }
        if (server > 0) {
            EXPECT_TRUE(ended(server, 0)) << "the half-made cluster's server was ended";
        }
        auto h = localHandler();
        ASSERT_TRUE(h->startDatabaseNamedWithOptions(name, QStringLiteral("-create -rlpriv")))
            << FBExecHandler::errorMessage().toStdString();
        EXPECT_EQ(waitFor(h, name, {FBRunning, FBStopped}), FBRunning);
        auto conn = FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
            name, QStringLiteral("localhost"), QString());
        ASSERT_TRUE(conn);
        EXPECT_EQ(conn->createSessionSessionUserPasswordSystemUser(
                          QStringLiteral("t"), QStringLiteral("_SYSTEM"), {}, QStringLiteral("t"))
                      ->errorsFound(),
                  0);
    }
}

// A launcher that dies midway through a create is replaced by the client, which asks the
// new one again: the create ends running, with nothing of the half-made cluster left.
TEST(LauncherCrash, ClientCarriesACreateOverALauncherCrash)
{
    TestLauncher l({QStringLiteral("--test-crash-at"), QStringLiteral("server")});
    ASSERT_TRUE(l.ok());
    // The client starts the next launcher itself, on the same folders.
    ::setenv("QUILLARY_LAUNCHERD", TestLauncher::program("quillary-launcherd").toLocal8Bit(), 1);
    ::setenv("QUILLARY_LAUNCHER_DATA", l.dataFolder.toLocal8Bit(), 1);
    ::setenv("QUILLARY_LAUNCHER_TEST", "1", 1);
    const Outcome r = run("quillary-launcher", {QStringLiteral("create"), QStringLiteral("Again")});
    ::setenv("QUILLARY_LAUNCHERD", "/dev/null", 1);
    ::unsetenv("QUILLARY_LAUNCHER_DATA");
    ::unsetenv("QUILLARY_LAUNCHER_TEST");
    const pid_t next = pidInFile(l.dataFolder + QStringLiteral("/launcher.lock"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 running\n"));
    EXPECT_TRUE(ended(l.pid, 0));
    EXPECT_FALSE(QFileInfo::exists(l.dataFolder + QStringLiteral("/.new-Again")));
    ASSERT_GT(next, 0);
    EXPECT_NE(next, l.pid);
    FBExecHandler::resetHandlers();
    ::kill(next, SIGTERM); // it stops its servers
    EXPECT_TRUE(ended(next));
}

// After a crash the server's lock files stay behind; the database still comes back on
// its own port, so clients that connect by port find it.
TEST(LauncherCrash, CrashedServerKeepsItsPort)
{
    const QString name = QStringLiteral("Sturdy");
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    auto h = localHandler();
    ASSERT_TRUE(h->startDatabaseNamedWithOptions(name, QStringLiteral("-create")));
    const int port = h->locateDatabase(name, QString())->port;
    for (int crash = 0; crash < 2; ++crash) {
        ::kill(postmasterOf(l, name), SIGKILL);
        ASSERT_EQ(waitFor(h, name, {FBStopped}), FBStopped);
        ASSERT_TRUE(h->startDatabaseNamed(name));
        ASSERT_EQ(waitFor(h, name, {FBRunning, FBStopped}), FBRunning);
        EXPECT_EQ(h->locateDatabase(name, QString())->port, port);
    }
    auto byPort =
        FBDatabaseConnection::connectToDatabaseUsingPortOnHostPassword(port, QString(), QString());
    ASSERT_TRUE(byPort);
    EXPECT_EQ(byPort
                  ->createSessionSessionUserPasswordSystemUser(
                      QStringLiteral("t"), QStringLiteral("_SYSTEM"), {}, QStringLiteral("t"))
                  ->errorsFound(),
              0);
}

// A test program that is killed takes its launcher and the launcher's servers with it.
TEST(LauncherCrash, TestLaunchersDieWithTheirProgram)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(pipe[0]);
        TestLauncher l;
        const bool made = l.ok() && localHandler()->startDatabaseNamedWithOptions(
                                        QStringLiteral("Doomed"), QStringLiteral("-create"));
        const QByteArray facts =
            l.root.toLocal8Bit() + ' ' + QByteArray::number(l.pid) + ' ' +
            QByteArray::number(made ? postmasterOf(l, QStringLiteral("Doomed")) : 0) + '\n';
        [[maybe_unused]] ssize_t n = ::write(pipe[1], facts.constData(), size_t(facts.size()));
        for (;;)
            ::pause();
    }
    ::close(pipe[1]);
    QByteArray facts;
    char buf[512];
    ssize_t n;
    while (!facts.contains('\n') && (n = ::read(pipe[0], buf, sizeof(buf))) > 0)
        facts.append(buf, n);
    ::close(pipe[0]);
    const QList<QByteArray> f = facts.trimmed().split(' ');
    ASSERT_EQ(f.size(), 3) << facts.toStdString();
    const pid_t launcher = pid_t(f[1].toInt());
    const pid_t server = pid_t(f[2].toInt());
    ASSERT_GT(server, 0);

    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    EXPECT_TRUE(ended(launcher));
    EXPECT_TRUE(ended(server));
    QDir(QString::fromLocal8Bit(f[0])).removeRecursively();
}

} // namespace
