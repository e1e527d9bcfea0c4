// The launcher's command line, as a user meets it.
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBPasswordDigest.h>
#include <platform/dbclient/launcherprotocol/LauncherKey.h>
#include <platform/dbclient/launcherprotocol/LauncherProcess.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include "LauncherTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <pwd.h>

using namespace dbclient;
using namespace launchertest;
using dbclient::testing::TestLauncher;

namespace {

// Each call is a separate run of the client, so whatever carries over between calls is held by the
// launcher or its data folder. Tests that answer a password question pass the line with its
// newline; "\n" alone is an empty password.
Outcome launcher(const QStringList &args, const QByteArray &input = {})
{
    return run("quillary-launcher", args, input);
}

// Usage errors and --help are answered without reaching (or starting) a launcher.
TEST(LauncherCommand, UsageStartsNoLauncher)
{
    // Only the fixture's private folder and socket path are wanted here. Its launcher is stopped
    // first, so that a socket seen later can only come from a launcher the client started.
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    l.stop();
    // A launcher would be started here if the client reached for one.
    ::setenv("QUILLARY_LAUNCHERD", TestLauncher::program("quillary-launcherd").toLocal8Bit(), 1);
    ::setenv("QUILLARY_LAUNCHER_DATA", (l.root + QStringLiteral("/data")).toLocal8Bit(), 1);
    ::setenv("QUILLARY_LAUNCHER_TEST", "1", 1);
    // The exit code also decides where the usage text is expected: help that was asked for is an
    // answer, a wrong command line is an error.
    struct Case
    {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0},
        {{}, 2},
        {{QStringLiteral("frobnicate")}, 2},
        {{QStringLiteral("status")}, 2},
        {{QStringLiteral("create")}, 2},
        {{QStringLiteral("list"), QStringLiteral("extra")}, 2},
        {{QStringLiteral("--bogus"), QStringLiteral("list")}, 2},
    };
    for (const Case &c : cases) {
        const Outcome r = launcher(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString();
        // With "--help" the code is 0 and the text must open standard output; with "create" and no
        // name it is 2 and the text must open the error output.
        EXPECT_TRUE((c.exitCode ? r.err : r.out).startsWith(QLatin1String("usage:")))
            << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(l.socketPath)) << "a launcher was started";
    }
    ::setenv("QUILLARY_LAUNCHERD", "/dev/null", 1);
    ::unsetenv("QUILLARY_LAUNCHER_DATA");
    ::unsetenv("QUILLARY_LAUNCHER_TEST");
}

// Status names, an existing database, an empty launcher password, and a failed start
// reported with the server's own words.
TEST(LauncherCommand, AnswersSayWhatHappened)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    // An unknown database is still an answer to the question: the status goes to standard output,
    // and only the exit code 1 tells a script that there is no such database.
    Outcome r = launcher({QStringLiteral("status"), QStringLiteral("Nope")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringLiteral("-1 unknown\n"));
    // The create reports the state it ended in, so "2 running" means the server was already up
    // when the client returned. The status call below must agree with it.
    r = launcher({QStringLiteral("create"), QStringLiteral("Demo"), QStringLiteral("-rlpriv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 running\n"));
    r = launcher({QStringLiteral("status"), QStringLiteral("Demo")});
    EXPECT_EQ(r.out, QStringLiteral("2 running\n"));
    r = launcher({QStringLiteral("create"), QStringLiteral("Demo")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("quillary-launcher: The database Demo exists\n"));
    r = launcher({QStringLiteral("set-password")}, "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("quillary-launcher: The launcher password must not be empty\n"));

    // Nothing in this test gives "_SYSTEM" a password, so the empty line is the right answer for
    // this stop.
    r = launcher({QStringLiteral("stop"), QStringLiteral("Demo")}, "\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("0 stopped\n"));
    // A PostgreSQL server refuses a data directory without PG_VERSION and names the file in its
    // message. Finding that name in the client's error output shows that the server's text came
    // all the way through. The database has to be stopped first, as the file is checked when a
    // server starts.
    ASSERT_TRUE(QFile::remove(l.dataFolder + QStringLiteral("/Demo/pgdata/PG_VERSION")));
    r = launcher({QStringLiteral("start"), QStringLiteral("Demo")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("PG_VERSION"))) << r.err.toStdString();
    // Without a system log the launcher keeps its own.
    if (!QFileInfo::exists(QStringLiteral("/dev/log"))) {
        QFile log(l.dataFolder + QStringLiteral("/launcher.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("PG_VERSION"));
    }
}

// A typing error in an option or a name that is one of the launcher's own files makes
// nothing, with a clear error; the launcher refuses such requests too.
TEST(LauncherCommand, WrongOptionsAndReservedNamesMakeNothing)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    // The client finds this error itself and exits with 2, as for wrong usage; a refusal such as
    // the reserved names below gives 1.
    Outcome r =
        launcher({QStringLiteral("create"), QStringLiteral("Typo"), QStringLiteral("-rlprv")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, QStringLiteral("quillary-launcher: Unknown option -rlprv\n"));
    auto h = localHandler();
    // Sent straight to the launcher, past the client's own check of the options. START takes the
    // name and then all options as one string, so the launcher has to split it and reject the part
    // it does not know.
    auto started = h->request(QStringLiteral("START"),
                              {QStringLiteral("Typo"), QStringLiteral("-create -rlprv")});
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), QStringLiteral("Unknown start option -rlprv"));
    EXPECT_EQ(h->statusForDatabaseNamed(QStringLiteral("Typo")), FBUnknownStatus);

    // The capital in "Launcher.log" shows that the comparison with the reserved names ignores
    // case.
    for (const QString &name : {QStringLiteral("launcher.json"), QStringLiteral("launcher.lock"),
                                QStringLiteral("Launcher.log")}) {
        r = launcher({QStringLiteral("create"), name});
        EXPECT_EQ(r.exitCode, 1) << name.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("quillary-launcher: Invalid database name\n"));
    }
    r = launcher({QStringLiteral("set-password")}, "launcher pw\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only folders are listed, because the launcher's own files, launcher.lock for one, rightly
    // lie here. A database or a half-made one would be a folder.
    EXPECT_TRUE(QDir(l.dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// One launcher per data folder: a second one, even with a runtime folder of its own,
// says who holds the folder and leaves a create in progress alone.
TEST(LauncherCommand, OneLauncherPerDataFolder)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    // A create works in a folder named ".new-" plus the database name, and a launcher that takes
    // over a data folder clears such leftovers. If this one survives the second launcher, that
    // launcher gave up before its clean-up.
    const QString half = l.dataFolder + QStringLiteral("/.new-Half");
    ASSERT_TRUE(QDir().mkpath(half)); // as a create of the first launcher leaves it midway
    // The second launcher has a socket path of its own, so a clash over the socket cannot be what
    // turns it away; the data folder is all they share.
    const Outcome second = run("quillary-launcherd",
                               {QStringLiteral("--socket"), l.root + QStringLiteral("/run2/l.sock"),
                                QStringLiteral("--data"), l.dataFolder, QStringLiteral("--test")});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(
        second.err.contains(QStringLiteral("is in use by the launcher of process %1").arg(l.pid)))
        << second.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(half));
    EXPECT_TRUE(l.answers());
    // Once the first has gone (however it ended), the next one takes the folder over.
    l.stop(SIGKILL);
    // SIGKILL left the first launcher no chance to release or tidy anything, so this start has to
    // cope with whatever still lies in the folder.
    l.restart();
    ASSERT_TRUE(l.ok());
    EXPECT_FALSE(QFileInfo::exists(half));
}

// A database made, stopped and deleted on a launcher reached over the network.
TEST(LauncherCommand, RemoteCreateTakesTheLauncherPassword)
{
    // Port 0 lets the system choose a free port; the one it chose is read from l.tcpPort below.
    TestLauncher l({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(l.ok());
    ASSERT_EQ(launcher({QStringLiteral("set-password")}, "launcher pw\n").exitCode, 0);
    const QString file = l.root + QStringLiteral("/pw");
    QFile pw(file);
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("launcher pw\n");
    // QFile buffers what is written. Closing it here makes sure the client, a process of its own,
    // finds the whole password in the file.
    pw.close();
    const QStringList remote{QStringLiteral("--host"),
                             QStringLiteral("127.0.0.1:%1").arg(l.tcpPort)};

    Outcome r =
        launcher(remote + QStringList{QStringLiteral("create"), QStringLiteral("Far")}, "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("quillary-launcher: Launcher password required\n"));
    r = launcher(remote + QStringList{QStringLiteral("--password-file"), file,
                                      QStringLiteral("create"), QStringLiteral("Far")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 running\n"));
    // No network login, a stop's included, before "_SYSTEM" has a password.
    r = launcher(remote + QStringList{QStringLiteral("stop"), QStringLiteral("Far")}, "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("set a password first"))) << r.err.toStdString();
    // The helper takes the digest, not the password, and returns an error text that is empty on
    // success. The stop below is given the plain "sys pw" and must match this digest.
    ASSERT_EQ(setSystemPassword(QStringLiteral("Far"),
                                FBPasswordDigest::digestPassword(QStringLiteral("sys pw"),
                                                                 QStringLiteral("_SYSTEM"))),
              QString());
    r = launcher(remote + QStringList{QStringLiteral("stop"), QStringLiteral("Far")}, "sys pw\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("0 stopped\n"));
    // The two passwords guard different things: the stop above took the one of "_SYSTEM" in the
    // database, while the delete takes the launcher's, as the create did.
    r = launcher(remote + QStringList{QStringLiteral("delete"), QStringLiteral("Far")},
                 "launcher pw\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(localHandler()->statusForDatabaseNamed(QStringLiteral("Far")), FBUnknownStatus);

    // The proof covers the options: a party on the path cannot strip "-rlpriv".
    auto h = FBExecHandler::handlerForHost(remote.at(1));
    ASSERT_TRUE(h);
    // Field 1 of the answer is hex and goes with the password into the key; field 2 goes into the
    // proof itself. Hence at least three fields are needed before any is read.
    auto hello = h->request(QStringLiteral("HELLO"), {QStringLiteral("0"), QStringLiteral("1")});
    ASSERT_TRUE(hello.ok() && hello->size() >= 3);
    const QString proof =
        LauncherKey::proof(LauncherKey::derive(QStringLiteral("launcher pw"),
                                               QByteArray::fromHex(hello->at(1).toLatin1())),
                           hello->at(2), QStringLiteral("START"), QStringLiteral("Near"),
                           QStringLiteral("-create -rlpriv"));
    // Password, verb and name all match the proof, and only the options differ: it was made for
    // "-create -rlpriv" and arrives with "-create". The refusal can therefore only come from the
    // options.
    auto stripped = h->request(QStringLiteral("START"),
                               {QStringLiteral("Near"), QStringLiteral("-create"), proof});
    ASSERT_FALSE(stripped.ok());
    EXPECT_EQ(stripped.error(), QStringLiteral("Launcher password required"));
    EXPECT_EQ(localHandler()->statusForDatabaseNamed(QStringLiteral("Near")), FBUnknownStatus);
}

// A user's launcher keeps its databases in a private folder of the home.
TEST(LauncherCommand, DataFolderInTheHomeIsPrivate)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    l.stop();
    const QString home = l.root + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(home));
    // PostgreSQL servers refuse to run as root, so a test run by root uses the "postgres" account;
    // any other user runs the launcher as itself.
    passwd *pw = ::geteuid() == 0 ? ::getpwnam("postgres") : ::getpwuid(::geteuid());
    ASSERT_TRUE(pw);
    // The root folder changes hands along with the home, because the launcher's account must be
    // able to make "user-run" for the socket in it.
    for (const QString &f : {l.root, home})
        ASSERT_EQ(::chown(f.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid), 0);
    const QString socket = l.root + QStringLiteral("/user-run/l.sock");
    LauncherProcess::Options options;
    auto environment = core::MutableDictionary::with();
    // Either of the two variables left out would lead the launcher away from the home's default
    // data folder. HOME is set after the loop, which would otherwise put the real one back.
    for (const QString &name : QProcessEnvironment::systemEnvironment().keys())
        if (name != QLatin1String("XDG_DATA_HOME") &&
            name != QLatin1String("QUILLARY_LAUNCHER_DATA"))
            environment->setObjectForKey(
                core::str(QProcessEnvironment::systemEnvironment().value(name)), name);
    environment->setObjectForKey(core::str(home), QStringLiteral("HOME"));
    options.environment = environment;
    if (::geteuid() == 0)
        options.account = std::make_pair(pw->pw_uid, pw->pw_gid);
    auto started = LauncherProcess::start(
        TestLauncher::program("quillary-launcherd"),
        {QStringLiteral("--socket"), socket, QStringLiteral("--test")}, options);
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    started->stop();
    EXPECT_EQ(modeOf(home + QStringLiteral("/.local/share/quillary")), 0700u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/.local/share/quillary/databases")), 0700u);

    // A data folder of the user's choice: the folders above it keep their modes, but one
    // that others may write to is refused.
    ASSERT_EQ(::chmod(home.toLocal8Bit().constData(), 0755), 0);
    // The options are not assigned again for the next start, which counts on them still referring
    // to this same dictionary.
    environment->setObjectForKey(core::str(home + QStringLiteral("/mydbs")),
                                 QStringLiteral("QUILLARY_LAUNCHER_DATA"));
    started = LauncherProcess::start(TestLauncher::program("quillary-launcherd"),
                                     {QStringLiteral("--socket"), socket, QStringLiteral("--test")},
                                     options);
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    started->stop();
    EXPECT_EQ(modeOf(home), 0755u);
    EXPECT_EQ(modeOf(home + QStringLiteral("/mydbs")), 0700u);
    // Write permission on the home lets other accounts rename or replace "mydbs" in it, whatever
    // the mode of "mydbs" itself. That is why the folder above matters.
    ASSERT_EQ(::chmod(home.toLocal8Bit().constData(), 0777), 0);
    const Outcome refused =
        run("quillary-launcherd", {QStringLiteral("--socket"), socket, QStringLiteral("--data"),
                                   home + QStringLiteral("/mydbs"), QStringLiteral("--test")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("The folder %1 above").arg(home)))
        << refused.err.toStdString();
    // The refusal leaves the mode as it was: the launcher reports the folder and does not tighten
    // it.
    EXPECT_EQ(modeOf(home), 0777u);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(l.root.toLocal8Bit().constData(), 0, 0), 0);
    }
}

} // namespace
