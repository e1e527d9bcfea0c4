/*
 * Prepares what the launcher needs before it serves: the servers' account, private folders, a lock
 * on the data folder, a log file where the system has no log socket, and the stored launcher
 * password. The account comes first because two of the folders are given to it, and the folders
 * precede the lock and the log, which are files in the data folder. The lock and the log stay open
 * in process-wide descriptors. The password is kept as a salt and a derived key, never as text.
 */
#include "LauncherSetup_p.h"

#include <platform/core/runtime/Log.h>
#include <platform/dbclient/launcherprotocol/LauncherKey.h>
#include <platform/dbclient/launcherprotocol/PrivateFolder.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher {

namespace {

// Folders are reported after their contents, so they are empty when rmdir() gets them; symbolic
// links are unlinked themselves. A nonzero answer stops the walk.
int removeEntry(const char *path, const struct stat *, int type, struct FTW *)
{
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// The log sink is a plain function without an object, so its descriptor lives here; -1 until the
// file is opened.
int logFile = -1;

void writeToLogFile(core::Log::Level, const QString &text)
{
    const QByteArray line =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + ' ' + text.toUtf8() + '\n';
    [[maybe_unused]] ssize_t n = ::write(logFile, line.constData(), size_t(line.size()));
}

} // namespace

core::Result<Account> serverAccount(const QString &runAs)
{
    Account a;
    // Root must hand the servers to another account, so one with uid 0 is refused just like a
    // missing one. Any other user runs them under the launcher's own account, and runAs is not
    // looked at.
    if (::geteuid() == 0) {
        const QString name = runAs.isEmpty() ? QStringLiteral("postgres") : runAs;
        passwd *pw = ::getpwnam(name.toLocal8Bit().constData());
        if (!pw || pw->pw_uid == 0)
            return core::fail(
                QStringLiteral("The account %1 to run the servers is missing").arg(name));
        a.uid = pw->pw_uid;
        a.gid = pw->pw_gid;
        a.name = name;
        return a;
    }
    a.uid = ::geteuid();
    a.gid = ::getegid();
    passwd *pw = ::getpwuid(a.uid);
    // An account without a passwd entry goes by its number, for example "1005".
    a.name = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(a.uid);
    return a;
}

core::Result<void> prepareFolders(const QString &socketFolder, const QString &serverSocketFolder,
                                  const QString &dataFolder, const Account &servers)
{
    // The servers' configuration names these folders in quotes.
    for (const QString &f : {socketFolder, serverSocketFolder, dataFolder})
        if (f.contains(QLatin1Char('\'')) || f.contains(QLatin1Char('\n')) ||
            f.contains(QLatin1Char('\\')))
            return core::fail(QStringLiteral("Unusable folder name %1").arg(f));
    // Folders the launcher makes are private; folders above them are somebody else's and
    // keep their mode, but one that others may write to (without the sticky bit) could
    // have the launcher's folders swapped under it.
    for (const QString &f : {socketFolder, serverSocketFolder, dataFolder}) {
        const QString parent = QFileInfo(f).absolutePath();
        QStringList missing;
        QString at = parent;
        struct stat st
        {
        };
        // Climbs to the nearest folder that exists. For /srv/a/b/data with only /srv present, the
        // missing list becomes /srv/a, /srv/a/b: outermost first, the order in which they must be
        // made. The last folder itself is left to PrivateFolder below.
        while (::stat(at.toLocal8Bit().constData(), &st) != 0 && errno == ENOENT) {
            missing.prepend(at);
            at = QFileInfo(at).absolutePath();
        }
        // Checks every existing folder up to the root before anything is made. Mode 0777 is
        // refused, while 1777 passes, because the sticky bit keeps others from renaming what is
        // not theirs.
        for (QString up = at;; up = QFileInfo(up).absolutePath()) {
            if (::stat(up.toLocal8Bit().constData(), &st) == 0 && (st.st_mode & S_IWOTH) &&
                !(st.st_mode & S_ISVTX))
                return core::fail(
                    QStringLiteral("The folder %1 above %2 is writable by others").arg(up, f));
            if (up == QLatin1String("/"))
                break;
        }
        for (const QString &m : missing)
            if (::mkdir(m.toLocal8Bit().constData(), 0700) != 0 && errno != EEXIST)
                return core::systemError(QStringLiteral("Cannot make the folder %1").arg(m), errno);
    }
    // The launcher owns the folder of its own socket; the other two belong to the servers'
    // account.
    auto own = dbclient::PrivateFolder::ensure(socketFolder, ::geteuid(), ::getegid(), true);
    if (!own)
        return own;
    for (const QString &f : {serverSocketFolder, dataFolder}) {
        auto r = dbclient::PrivateFolder::ensure(f, servers.uid, servers.gid, true);
        if (!r)
            return r;
    }
    return {};
}

core::Result<void> lockDataFolder(const QString &dataFolder)
{
    static int held = -1; // kept open (and locked) as long as the launcher runs
    // A repeated call succeeds at once. Opening the file again would run into the lock this
    // process already holds.
    if (held >= 0)
        return {};
    const QByteArray path = (dataFolder + QStringLiteral("/launcher.lock")).toLocal8Bit();
    // The lock belongs to the open file and goes when its last descriptor closes, even after a
    // crash, so a leftover file blocks nobody. Without O_CLOEXEC a started server would inherit
    // the lock and hold it after the launcher is gone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return core::systemError(QStringLiteral("Cannot open %1").arg(QString::fromLocal8Bit(path)),
                                 errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because the calls that follow may change errno, and only EWOULDBLOCK means that
        // another launcher holds the lock.
        const int error = errno;
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
        ::close(fd);
        if (error != EWOULDBLOCK)
            return core::systemError(QStringLiteral("Cannot lock the data folder"), error);
        // The number only helps the message. It is empty when the holder has locked the file but
        // not yet written to it.
        const QString holder = n > 0 ? QString::fromLatin1(text, n).trimmed() : QString();
        return core::fail(
            QStringLiteral("The data folder %1 is in use by the launcher of process %2")
                .arg(dataFolder, holder.isEmpty() ? QStringLiteral("?") : holder));
    }
    // Written only under the lock, so a refused launcher leaves the holder's number alone. The
    // file is emptied first, since 987 written over 12345 would leave a stray digit behind.
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0) {
        ::close(fd);
        return core::systemError(QStringLiteral("Cannot lock the data folder"), errno);
    }
    held = fd;
    return {};
}

void logToFileWithoutSystemLog(const QString &dataFolder)
{
    if (QFileInfo::exists(QStringLiteral("/dev/log")) || logFile >= 0)
        return;
    logFile = ::open((dataFolder + QStringLiteral("/launcher.log")).toLocal8Bit().constData(),
                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    // If the file cannot be opened, the log's sink stays as it was and the launcher still starts.
    if (logFile >= 0)
        core::Log::setSink(writeToLogFile);
}

void LauncherPassword::load()
{
    QFile f(_file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Unreadable JSON yields an empty object, and so an empty salt and key.
    const QJsonObject j = QJsonDocument::fromJson(f.readAll()).object();
    _salt = QByteArray::fromHex(j.value(QStringLiteral("salt")).toString().toLatin1());
    _key = QByteArray::fromHex(j.value(QStringLiteral("key")).toString().toLatin1());
}

core::Result<void> LauncherPassword::set(const QString &password)
{
    if (password.isEmpty())
        return core::fail(QStringLiteral("The launcher password must not be empty"));
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    const QByteArray key = dbclient::LauncherKey::derive(password, salt);
    QJsonObject j;
    j.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toHex()));
    j.insert(QStringLiteral("key"), QString::fromLatin1(key.toHex()));
    if (!writePrivateFile(_file, QJsonDocument(j).toJson(), 0600))
        return core::fail(QStringLiteral("Cannot store the launcher password"));
    // Changed only after the file is written, so a failed store leaves the password held in memory
    // as it was.
    _salt = salt;
    _key = key;
    return {};
}

bool writePrivateFile(const QString &path, const QByteArray &content, mode_t mode, uid_t owner,
                      gid_t group)
{
    // The mode counts only when the file is created; an existing one is emptied and keeps its
    // mode. A symbolic link in the last place makes the call fail.
    const int fd = ::open(path.toLocal8Bit().constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    // An owner of -1 means no change, and only root can give files away. This comes before the
    // content, which is thus never written under the wrong owner.
    if (owner != uid_t(-1) && ::geteuid() == 0 && ::fchown(fd, owner, group) != 0) {
        ::close(fd);
        return false;
    }
    qsizetype off = 0;
    // One write may take only a part, so the offset moves on by what was taken; an interrupted
    // call is simply repeated.
    while (off < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + off, size_t(content.size() - off));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        off += n;
    }
    // Some file systems report a failed write only on closing, so this result counts too.
    return ::close(fd) == 0;
}

bool removeTree(const QString &path)
{
    // FTW_PHYS keeps the walk from following symbolic links, so nothing they point to is deleted.
    // The walk holds at most 16 folders open at once; a path that does not exist answers false.
    return ::nftw(path.toLocal8Bit().constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

} // namespace launcher
