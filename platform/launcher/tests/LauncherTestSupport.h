#pragma once

// What the launcher's tests share: files and processes as the system sees them, and the
// command-line client run as a user runs it.
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace launchertest {

inline uid_t ownerOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(path.toLocal8Bit().constData(), &st);
    return st.st_uid;
}

inline mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(path.toLocal8Bit().constData(), &st);
    return st.st_mode & 07777;
}

inline uid_t processUid(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return uid_t(-1);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Uid:"))
            return uid_t(line.mid(4).simplified().split(' ').value(0).toUInt());
    return uid_t(-1);
}

inline pid_t pidInFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(f.readLine().trimmed().toInt());
}

inline pid_t postmasterOf(const dbclient::testing::TestLauncher &l, const QString &name)
{
    return pidInFile(l.dataFolder + QLatin1Char('/') + name +
                     QStringLiteral("/pgdata/postmaster.pid"));
}

// Whether a process has ended (or ends within timeoutMs); a zombie has.
inline bool ended(pid_t pid, int timeoutMs = 60000)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    const bool gone = ::poll(&p, 1, timeoutMs) > 0;
    ::close(fd);
    return gone;
}

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A program of the build tree with its arguments and standard input.
inline Outcome run(const char *program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(dbclient::testing::TestLauncher::program(program), args);
    Outcome r;
    if (!p.waitForStarted(60000))
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline core::Ref<dbclient::FBExecHandler> localHandler()
{
    return dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
}

// Gives "_SYSTEM" of a database a password (as a digest), over the local socket: until
// then the database takes no network login. Empty on success, else the server's words.
inline QString setSystemPassword(const QString &name, const QString &digest)
{
    auto c = dbclient::FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
        name, QStringLiteral("localhost"), {});
    if (!c)
        return dbclient::FBDatabaseConnection::errorMessage();
    if (c->createSessionSessionUserPasswordSystemUser(
             QStringLiteral("t"), QStringLiteral("_SYSTEM"), {}, QStringLiteral("t"))
            ->errorsFound() == 0)
        c->executeDirectSQL(
            QStringLiteral("ALTER USER \"_SYSTEM\" SET PASSWD '%1';COMMIT;").arg(digest));
    const QString errors = c->errorMetaData()->allErrorMessages();
    c->close();
    return errors;
}

} // namespace launchertest
