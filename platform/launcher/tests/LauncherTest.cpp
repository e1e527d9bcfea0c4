#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/launcherprotocol/DatabaseNames.h>
#include <platform/dbclient/launcherprotocol/ExecProtocol.h>
#include <platform/dbclient/launcherprotocol/LauncherProcess.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/launcherprotocol/PrivateFolder.h>
#include <platform/dbclient/serverkit/ServerKit.h>
#include <platform/dbclient/launcherprotocol/StreamSocket.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include "LauncherTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <tests/support/DamagedInput.h>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/stat.h>

using namespace dbclient;
using dbclient::testing::TestLauncher;
using namespace launchertest;

namespace {

QStringList &received()
{
    static QStringList list;
    return list;
}

// Runs the run loop until the broadcasts hold `text` (or 15 s pass).
bool waitForBroadcast(const QString &text)
{
    return core::RunLoop::currentRunLoop()->runUntil(
        [&] {
            for (const QString &b : received())
                if (b.endsWith(text))
                    return true;
            return false;
        },
        QDeadlineTimer(15000));
}

// The whole life of a database, with the broadcasts a watching client receives.
TEST(Launcher, CreateStopDeleteWithBroadcasts)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    received().clear();
    FBExecHandler::setIgnoreBroadcasts(false);
    core::NotificationCenter::defaultCenter()->addObserver(
        &received(), FBExecHandler::FBExecBroadcastNotification(), nullptr,
        [](const core::Ref<core::Notification> &n) { received() << core::textOf(n->object()); });
    auto h = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->statusForDatabaseNamed(QStringLiteral("Veritome")), FBUnknownStatus);
    // Create answers once the database runs.
    ASSERT_TRUE(h->startDatabaseNamedWithOptions(QStringLiteral("Veritome"),
                                                 QStringLiteral("-rlpriv -create")));
    EXPECT_EQ(h->statusForDatabaseNamed(QStringLiteral("Veritome")), FBRunning);
    auto dbs = h->availableDatabases();
    EXPECT_EQ(dbs->count(), 1);
    EXPECT_TRUE(waitForBroadcast(QStringLiteral("$Veritome$2$54320")))
        << received().join(QLatin1Char(' ')).toStdString();
    ASSERT_FALSE(received().isEmpty());
    EXPECT_TRUE(received().last().startsWith(QStringLiteral("FBX$100$localhost$Veritome$2$")));

    // Folders are private; the servers run as the unprivileged account.
    const QString db = l.dataFolder + QStringLiteral("/Veritome");
    EXPECT_EQ(modeOf(db), 0700u);
    EXPECT_EQ(modeOf(l.dataFolder), 0700u);
    EXPECT_EQ(modeOf(QFileInfo(l.socketPath).absolutePath()), 0700u);
    const pid_t postmaster = postmasterOf(l, QStringLiteral("Veritome"));
    ASSERT_GT(postmaster, 0);
    if (::geteuid() == 0) {
        passwd *pw = ::getpwnam("postgres");
        ASSERT_TRUE(pw);
        EXPECT_EQ(processUid(postmaster), pw->pw_uid);
        EXPECT_EQ(ownerOf(db + QStringLiteral("/pgdata")), pw->pw_uid);
    }

    // A running database is not deleted; a stop needs the system user's credentials.
    EXPECT_FALSE(h->deleteDatabaseNamed(QStringLiteral("Veritome")));
    EXPECT_EQ(FBExecHandler::errorMessage(), QStringLiteral("The database is not stopped"));
    auto refused = h->stopDatabase(QStringLiteral("Veritome"), QStringLiteral("_SYSTEM"),
                                   QStringLiteral("0123"));
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(
        h->stopDatabase(QStringLiteral("Veritome"), QStringLiteral("BOB"), QString()).ok());
    received().clear();
    ASSERT_TRUE(
        h->stopDatabase(QStringLiteral("Veritome"), QStringLiteral("_SYSTEM"), QString()).ok());
    EXPECT_TRUE(waitForBroadcast(QStringLiteral("$Veritome$0$54320")));
    ASSERT_GE(received().size(), 2);
    EXPECT_TRUE(received().at(0).contains(QLatin1String("$Veritome$3$")));
    EXPECT_EQ(h->statusForDatabaseNamed(QStringLiteral("Veritome")), FBStopped);

    // A plain start answers at once; the status reaches running.
    ASSERT_TRUE(h->startDatabaseNamed(QStringLiteral("Veritome")));
    EXPECT_TRUE(waitForBroadcast(QStringLiteral("$Veritome$2$54320")));
    // A server that dies is noticed.
    received().clear();
    const pid_t again = postmasterOf(l, QStringLiteral("Veritome"));
    ASSERT_GT(again, 0);
    ::kill(again, SIGKILL);
    EXPECT_TRUE(waitForBroadcast(QStringLiteral("$Veritome$0$54320")));

    // A stopped database is deleted; afterwards the launcher does not know it.
    ASSERT_TRUE(h->deleteDatabaseNamed(QStringLiteral("Veritome")));
    EXPECT_EQ(h->statusForDatabaseNamed(QStringLiteral("Veritome")), FBUnknownStatus);
    EXPECT_FALSE(QFileInfo::exists(db));
    core::NotificationCenter::defaultCenter()->removeObserver(&received());
    FBExecHandler::setIgnoreBroadcasts(true);
}

// The status a database settles on after a start (not starting any more).
int settledStatus(const core::Ref<FBExecHandler> &h, const QString &name)
{
    auto s = h->waitForStatus(name, {FBRunning, FBStopped, FBUnknownStatus}, 120000);
    return s ? *s : FBStarting;
}

// The bootstrap user's answer to one statement ("" when it has no rows), or the error.
QString asBootstrap(const FBExecHandler::Location &loc, const char *sql)
{
    const QByteArray host = loc.host.toUtf8();
    const QByteArray port = QByteArray::number(loc.port);
    const char *keys[] = {"host", "port", "dbname", "user", nullptr};
    const char *values[] = {host.constData(), port.constData(), "fbdata", "fbexec", nullptr};
    PGconn *c = PQconnectdbParams(keys, values, 0);
    PQsetNoticeProcessor(
        c, [](void *, const char *) {}, nullptr);
    PGresult *r = PQexec(c, sql);
    QString out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        out = PQntuples(r) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    else if (PQresultStatus(r) != PGRES_COMMAND_OK)
        out = QStringLiteral("ERROR ") + QString::fromUtf8(PQerrorMessage(c));
    PQclear(r);
    PQfinish(c);
    return out;
}

// A database of an older server kit is brought up to date at its next start, its tables
// given the hidden row columns; one of a newer kit is not started at all.
TEST(Launcher, OlderKitsAreUpgradedNewerOnesRefused)
{
    const QString name = QStringLiteral("Old");
    TestLauncher l({QStringLiteral("--test-kit-version"), QStringLiteral("1")});
    ASSERT_TRUE(l.ok());
    auto h = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(h);
    ASSERT_TRUE(h->startDatabaseNamedWithOptions(name, QStringLiteral("-create -rlpriv")));
    auto loc = h->locateDatabase(name, QString());
    ASSERT_TRUE(loc.ok());
    EXPECT_EQ(asBootstrap(*loc, dbclient::ServerKit::versionQuery().toUtf8().constData()),
              QStringLiteral("1"));
    // A table as the first kit's clients made them, with rows and a used key counter.
    EXPECT_EQ(asBootstrap(*loc,
                          "SET ROLE \"_SYSTEM\"; "
                          "CREATE TABLE \"_SYSTEM\".\"OLD\" (\"PK\" integer, \"NAME\" varchar(20), "
                          "CONSTRAINT \"OLD_NN_PK\" CHECK (\"PK\" IS NOT NULL)); "
                          "COMMENT ON COLUMN \"_SYSTEM\".\"OLD\".\"PK\" IS 'FB:INTEGER|0|0'; "
                          "CREATE SEQUENCE \"_SYSTEM\".\"OLD$UNIQUE\" AS integer OWNED BY "
                          "\"_SYSTEM\".\"OLD\".\"PK\"; "
                          "INSERT INTO \"_SYSTEM\".\"OLD\" VALUES (1, 'one'); "
                          "SELECT setval('\"_SYSTEM\".\"OLD$UNIQUE\"', 7)"),
              QStringLiteral("7"));
    ASSERT_TRUE(h->stopDatabase(name, QStringLiteral("_SYSTEM"), QString()).ok());
    ASSERT_EQ(settledStatus(h, name), FBStopped);

    // The same folder under a launcher with the current kit.
    l.restart();
    ASSERT_TRUE(l.ok());
    h = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(h);
    ASSERT_TRUE(h->startDatabaseNamed(name));
    ASSERT_EQ(settledStatus(h, name), FBRunning);
    loc = h->locateDatabase(name, QString());
    ASSERT_TRUE(loc.ok());
    EXPECT_EQ(asBootstrap(*loc, dbclient::ServerKit::versionQuery().toUtf8().constData()),
              QString::number(dbclient::ServerKit::Version));
    EXPECT_EQ(asBootstrap(
                  *loc,
                  "SELECT \"_ROW_OWNER\" || '|' || \"_ROW_PRIVS\" || '|' || relrowsecurity "
                  "FROM \"_SYSTEM\".\"OLD\", pg_class WHERE oid = '\"_SYSTEM\".\"OLD\"'::regclass"),
              QStringLiteral("_SYSTEM|511|true"));
    auto c = dbclient::FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
        name, QStringLiteral("localhost"), QString());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->createSessionSessionUserPasswordSystemUser(
                   QStringLiteral("t"), QStringLiteral("_SYSTEM"), QString(), QStringLiteral("t"))
                  ->errorsFound(),
              0);
    auto described = c->executeDirectSQL(QStringLiteral("EXTRACT TABLE \"OLD\""));
    ASSERT_EQ(described->errorsFound(), 0) << c->errorMetaData()->allErrorMessages().toStdString();
    EXPECT_FALSE(described->message().contains(QLatin1String("_ROW_")))
        << described->message().toStdString();
    core::Id batch;
    auto next =
        c->executeDirectSQLPreFetchInto(QStringLiteral("SELECT UNIQUE FROM \"OLD\";"), 10, &batch);
    ASSERT_EQ(next->errorsFound(), 0) << c->errorMetaData()->allErrorMessages().toStdString();
    EXPECT_EQ(
        core::textOf(
            core::cast<core::Array>(c->buildRowsFrom(batch)->objectAtIndex(0))->objectAtIndex(0)),
        QStringLiteral("8"));
    c->close();

    // A kit newer than the launcher's: the database is not started.
    EXPECT_EQ(
        asBootstrap(*loc, "UPDATE \"_FB\".\"CONFIG\" SET value = '99' WHERE key = 'kit_version'"),
        QString());
    ASSERT_TRUE(h->stopDatabase(name, QStringLiteral("_SYSTEM"), QString()).ok());
    ASSERT_EQ(settledStatus(h, name), FBStopped);
    ASSERT_TRUE(h->startDatabaseNamed(name));
    EXPECT_EQ(settledStatus(h, name), FBStopped);
    auto status = h->request(QStringLiteral("STATUS"), {name});
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(status->value(1).contains(QLatin1String("made by a newer version")))
        << status->join(QLatin1Char(' ')).toStdString();
}

// A name never becomes a path outside the launcher's folder.
TEST(Launcher, InvalidNamesAreRefused)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    auto h = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(h);
    for (const QString &name : {QStringLiteral("../evil"), QString(), QString(64, QLatin1Char('a')),
                                QStringLiteral("a/b"), QStringLiteral(".hidden")}) {
        auto r = h->request(QStringLiteral("START"), {name, QStringLiteral("-create")});
        EXPECT_FALSE(r.ok()) << name.toStdString();
        EXPECT_FALSE(h->deleteDatabaseNamed(name));
    }
    EXPECT_EQ(FBExecHandler::errorMessage(), QStringLiteral("Invalid database name"));
    EXPECT_FALSE(QFileInfo::exists(l.root + QStringLiteral("/evil")));
    EXPECT_TRUE(
        QDir(l.dataFolder).entryList(QDir::NoDotAndDotDot | QDir::Dirs | QDir::Hidden).isEmpty());
    // Starting an unknown database without -create is refused too.
    EXPECT_FALSE(h->startDatabaseNamed(QStringLiteral("Nothing")));
    // The handler's names: compacted, local names are one handler.
    EXPECT_EQ(FBExecHandler::compactDatabaseName(QStringLiteral(" Veri tome ")),
              QStringLiteral("Veritome"));
    EXPECT_EQ(FBExecHandler::handlerForHost(QString()), h);
    EXPECT_EQ(FBExecHandler::handlerForHost(QStringLiteral("127.0.0.1")), h);
}

// The host's launcher, as a client starts it, leads a session of its own with no streams
// of the client's, and serves before the start returns.
TEST(Launcher, TheHostsLauncherStartsInASessionOfItsOwn)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    l.stop();
    LauncherProcess::Options detached;
    detached.detached = true;
    auto started = LauncherProcess::start(TestLauncher::program("quillary-launcherd"),
                                          l.arguments(), detached);
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
    EXPECT_TRUE(l.answers());
    const QString proc = QStringLiteral("/proc/%1/").arg(started->pid());
    QFile stat(proc + QStringLiteral("stat"));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray fields = stat.readAll();
    // pid (name) state ppid pgrp session ...
    const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    EXPECT_EQ(after.value(3).toInt(), started->pid());
    for (const char *stream : {"fd/0", "fd/1", "fd/2"})
        EXPECT_EQ(QFileInfo(proc + QLatin1String(stream)).symLinkTarget(),
                  QStringLiteral("/dev/null"));
    started->stop();
}

// A program that never says it serves is ended once the time is over.
TEST(Launcher, AStartThatNeverServesEnds)
{
    LauncherProcess::Options brief;
    brief.waitMs = 100;
    auto started = LauncherProcess::start(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 600")}, brief);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), QStringLiteral("sh did not serve within 100 ms"));
}

// A folder with wider rights or another owner is never used.
TEST(Launcher, RefusesFoldersOpenToOthers)
{
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    const QString open = l.root + QStringLiteral("/open");
    ASSERT_EQ(::mkdir(open.toLocal8Bit().constData(), 0755), 0);
    auto started = LauncherProcess::start(
        TestLauncher::program("quillary-launcherd"),
        {QStringLiteral("--socket"), open + QStringLiteral("/l.sock"), QStringLiteral("--data"),
         l.root + QStringLiteral("/data2"), QStringLiteral("--test")},
        {});
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), QStringLiteral("quillary-launcherd gave up (exit status 1)"));
    EXPECT_FALSE(QFileInfo::exists(open + QStringLiteral("/l.sock")));
    auto r = PrivateFolder::ensure(open, ownerOf(open), 0, false);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), QStringLiteral("Folder %1 is open to other users").arg(open));
}

// Network clients need the launcher password (as a proof) to start, create and delete.
TEST(Launcher, NetworkClientsNeedTheLauncherPassword)
{
    TestLauncher l({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(l.ok());
    const int port = l.tcpPort;
    auto local = FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    ASSERT_TRUE(local);
    auto remote = FBExecHandler::handlerForHost(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(remote);
    ASSERT_NE(remote, local);
    EXPECT_EQ(remote->statusForDatabaseNamed(QStringLiteral("X")), FBUnknownStatus);
    // Without a launcher password nothing is started from the network.
    EXPECT_FALSE(
        remote->startDatabaseNamedWithOptions(QStringLiteral("X"), QStringLiteral("-create")));
    EXPECT_EQ(FBExecHandler::errorMessage(), QStringLiteral("Launcher password required"));
    EXPECT_FALSE(remote->setLauncherPassword(QStringLiteral("pw")).ok());
    ASSERT_TRUE(local->setLauncherPassword(QStringLiteral("launcher pw")).ok());
    EXPECT_FALSE(
        remote->deleteDatabaseNamedFbexecPassword(QStringLiteral("X"), QStringLiteral("wrong")));
    EXPECT_EQ(FBExecHandler::errorMessage(), QStringLiteral("Launcher password required"));
    // The right password passes the check (the database is unknown: a different refusal),
    // also on the connection that greeted the launcher before its password was set.
    EXPECT_FALSE(remote->deleteDatabaseNamedFbexecPassword(QStringLiteral("X"),
                                                           QStringLiteral("launcher pw")));
    EXPECT_EQ(FBExecHandler::errorMessage(), QStringLiteral("No database X"));
    // The stored password is a salted key, never the password.
    QFile stored(l.dataFolder + QStringLiteral("/launcher.json"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("launcher pw"));
    EXPECT_EQ(modeOf(stored.fileName()), 0600u);
}

// Local clients of other accounts are not served.
TEST(Launcher, OnlyItsOwnAccountAndRootAreTrustedLocally)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second account";
    TestLauncher l;
    ASSERT_TRUE(l.ok());
    passwd *pw = ::getpwnam("postgres");
    ASSERT_TRUE(pw);
    // Past the folder's and the socket's own rights, the launcher itself refuses.
    ASSERT_EQ(::chmod(QFileInfo(l.socketPath).absolutePath().toLocal8Bit().constData(), 0711), 0);
    ASSERT_EQ(::chmod(l.socketPath.toLocal8Bit().constData(), 0777), 0);
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0)
            ::_exit(3);
        auto s = StreamSocket::connectLocal(l.socketPath);
        if (!s)
            ::_exit(5);
        if (!s->sendAll(ExecProtocol::encodeLine({QStringLiteral("1"), QStringLiteral("LIST")})))
            ::_exit(0);
        QByteArray got;
        auto n = s->receive(&got);
        ::_exit(!n || *n == 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ExecProtocol, FieldsSurviveTheLineFormat)
{
    const QStringList fields{QStringLiteral("1"), QStringLiteral("a\tb\nc%d"), QString(),
                             QStringLiteral("ümlaut")};
    const QByteArray line = ExecProtocol::encodeLine(fields);
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(ExecProtocol::decodeLine(line), fields);
    EXPECT_TRUE(DatabaseNames::isValid(QStringLiteral("Veritome")));
    EXPECT_TRUE(DatabaseNames::isValid(QString(63, QLatin1Char('a'))));
    EXPECT_FALSE(DatabaseNames::isValid(QStringLiteral("-x")));
}

} // namespace

namespace {

// The request line reader over every truncation and seeded byte flips of a session's
// requests: it answers the complete lines or refuses, never reads past what it got, and
// never crashes (run under AddressSanitizer too).
TEST(ExecProtocol, DamagedRequestLinesNeverCrash)
{
    QByteArray session;
    for (const QStringList &request :
         {QStringList{QStringLiteral("1"), QStringLiteral("HELLO"), QStringLiteral("16"),
                      QStringLiteral("0")},
          QStringList{QStringLiteral("2"), QStringLiteral("START"), QStringLiteral("Veritome"),
                      QStringLiteral("-create -rlpriv"), QStringLiteral("proof%\t\n")},
          QStringList{QStringLiteral("3"), QStringLiteral("STOPKEY")},
          QStringList{QStringLiteral("4"), QStringLiteral("STATUS"), QStringLiteral("ümlaut")}})
        session += ExecProtocol::encodeLine(request);
    auto whole = ExecProtocol::readLines(session);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->lines.size(), 4u);
    EXPECT_EQ(whole->lines[1].value(4), QStringLiteral("proof%\t\n"));
    forEachDamagedCopy(session, [](const QByteArray &bad) {
        auto lines = ExecProtocol::readLines(bad);
        ASSERT_TRUE(lines.ok());
        ASSERT_LE(lines->consumed, bad.size());
        ASSERT_EQ(qsizetype(lines->lines.size()), bad.left(lines->consumed).count('\n'));
    });
    EXPECT_FALSE(ExecProtocol::readLines(QByteArray(ExecProtocol::MaxLineLength + 1, 'x')).ok());
}

} // namespace
