/*
 * Works out where resources, per-user files and temporary files live, from the environment, the
 * home folder and the path of the running executable. The resource paths are plain text built in
 * layers: prefix feeds shareFolder, which feeds the folders for programs, bundles and frameworks.
 * temporaryFolder and userRuntimeFolder also touch the disk: they make their folder when it is
 * missing and check its owner and mode before handing out the path. The temporary folder is
 * remembered between calls, while the other paths are worked out anew.
 */
#include "InstallPaths.h"

#include "platform/core/runtime/Result.h"
#include "platform/core/runtime/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}

QString joined(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

// A folder that is ours alone: a real folder (no link), owned by this user, that no one
// else may enter.
bool isPrivateFolder(const QString &path, bool fixMode)
{
    QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    // lstat describes a link itself, so a link to a folder fails S_ISDIR here instead of passing
    // as its target.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // 077 covers the rights of group and others: 0700 & 077 is 0, while 0750 & 077 leaves 050,
    // which is not private.
    if ((st.st_mode & 077) == 0)
        return true;
    return fixMode && ::chmod(native.constData(), 0700) == 0;
}

// The folder that findTemporaryFolder made with mkdtemp, shared with the exit handler. A folder
// under XDG_RUNTIME_DIR is not recorded here, so it stays when the process ends.
QString &madeTemporaryFolder()
{
    static QString folder;
    return folder;
}

void removeMadeTemporaryFolder()
{
    if (!madeTemporaryFolder().isEmpty())
        QDir(madeTemporaryFolder()).removeRecursively();
}

QString findTemporaryFolder()
{
    const QString runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, false)) {
        const QString folder = joined(runtime, QStringLiteral("quillary"));
        // EEXIST is no failure: the folder of an earlier process is reused if it is ours, and
        // isPrivateFolder tightens its mode when needed.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST) {
            if (isPrivateFolder(folder, true))
                return folder;
        }
        Log::warning(QStringLiteral("%1 is not a private folder of this user").arg(folder));
    }
    QString base = environment("TMPDIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStringLiteral("/tmp");
    // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
    // writable buffer; the same buffer is decoded as the result below.
    QByteArray pattern = QFile::encodeName(joined(base, QStringLiteral("quillary-XXXXXX")));
    if (!::mkdtemp(pattern.data())) {
        Log::error(QStringLiteral("no private temporary folder in %1: %2")
                       .arg(base, systemErrorText(errno)));
        return {};
    }
    QString folder = QFile::decodeName(pattern);
    if (!isPrivateFolder(folder, false)) {
        Log::error(QStringLiteral("%1 is not a private folder of this user").arg(folder));
        return {};
    }
    // This call builds the static text before atexit registers the handler. Exit work runs in
    // reverse order, so the handler still finds the text alive.
    madeTemporaryFolder() = folder;
    static bool removalRegistered = false;
    // exchange returns the former value, so the handler is registered once even if the folder has
    // to be made again later.
    if (!std::exchange(removalRegistered, true))
        std::atexit(removeMadeTemporaryFolder);
    return folder;
}

} // namespace

QString InstallPaths::executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString InstallPaths::processName()
{
    return QFileInfo(executablePath()).fileName();
}

QString InstallPaths::prefix()
{
    const QString overridden = environment("QUILLARY_PREFIX");
    // A relative override is resolved against the current directory, so its result changes when
    // that directory does.
    if (!overridden.isEmpty())
        return QDir::cleanPath(QDir(overridden).absolutePath());
    // For /opt/app/bin/tool, dir is /opt/app/bin and cdUp makes it /opt/app.
    QDir dir = QFileInfo(executablePath()).dir();
    dir.cdUp();
    return QDir::cleanPath(dir.absolutePath());
}

QString InstallPaths::shareFolder()
{
    return joined(prefix(), QStringLiteral("share/quillary"));
}

QString InstallPaths::programFolder()
{
    return programFolderForProcess(processName());
}

QString InstallPaths::programFolderForProcess(const QString &processName)
{
    return joined(shareFolder(), QStringLiteral("Applications/") + processName);
}

QString InstallPaths::bundlesFolder()
{
    return joined(shareFolder(), QStringLiteral("Bundles"));
}

QString InstallPaths::namedBundlePath(const QString &name)
{
    return joined(bundlesFolder(), name + QStringLiteral(".bundle"));
}

QString InstallPaths::fallbackBundlePath(const QString &key)
{
    return joined(bundlesFolder(), key + QStringLiteral("Resources.bundle"));
}

QString InstallPaths::frameworksFolder()
{
    return joined(shareFolder(), QStringLiteral("Frameworks"));
}

QString InstallPaths::frameworkBundlePath(const QString &library)
{
    return joined(frameworksFolder(), library + QStringLiteral(".framework"));
}

QString InstallPaths::userConfigFolder()
{
    const QString overridden = environment("QUILLARY_CONFIG_HOME");
    // The override is the folder itself, with no quillary added, unlike the XDG base below.
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    QString base = environment("XDG_CONFIG_HOME");
    // A relative XDG value is treated as unset, which keeps the result independent of the current
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = joined(QDir::homePath(), QStringLiteral(".config"));
    return joined(QDir::cleanPath(base), QStringLiteral("quillary"));
}

QString InstallPaths::userDataFolder()
{
    QString base = environment("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = joined(QDir::homePath(), QStringLiteral(".local/share"));
    return joined(QDir::cleanPath(base), QStringLiteral("quillary"));
}

QString InstallPaths::temporaryFolder()
{
    // Looked at again on each use: someone may have removed it meanwhile.
    static QString folder;
    // Checks without repairing: a remembered folder that was removed or opened to others sends us
    // through the whole search again. After a failure folder is empty, so the next call tries
    // anew.
    if (folder.isEmpty() || !isPrivateFolder(folder, false))
        folder = findTemporaryFolder();
    return folder;
}

QString InstallPaths::userRuntimeFolderPath()
{
    const QString runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return joined(runtime, QStringLiteral("quillary"));
    return QStringLiteral("/tmp/quillary-%1").arg(::geteuid());
}

QString InstallPaths::userRuntimeFolder()
{
    const QString folder = userRuntimeFolderPath();
    auto made = ensurePrivateFolder(folder, ::geteuid(), ::getegid(), true);
    if (!made) {
        Log::error(made.error());
        return {};
    }
    return folder;
}

Result<void> InstallPaths::ensurePrivateFolder(const QString &path, uid_t owner, gid_t group,
                                               bool create)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(p.constData(), &st) != 0) {
        // Only a missing folder may be made; another lstat error, such as a forbidden parent, is
        // reported even with create.
        if (errno != ENOENT || !create)
            return systemError(QStringLiteral("Folder %1 is not usable").arg(path), errno);
        // EEXIST means that someone made the path after the lstat above. It is then judged by the
        // checks below like a folder that was there from the start.
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
            return systemError(QStringLiteral("Cannot make folder %1").arg(path), errno);
        // Only a folder made here changes hands; an existing one is judged as it stands.
        if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_uid != owner && ::chown(p.constData(), owner, group) != 0)
            return systemError(QStringLiteral("Cannot give folder %1 to its owner").arg(path),
                               errno);
        // Looks again because chown may have changed the owner: made by root for user 1000, st
        // still says 0 and would fail the owner check below.
        if (::lstat(p.constData(), &st) != 0)
            return systemError(QStringLiteral("Folder %1 vanished").arg(path), errno);
    }
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != owner)
        return fail(QStringLiteral("Folder %1 has another owner").arg(path));
    // An existing folder of mode 0755 leaves 055 here and is refused, not tightened.
    if (st.st_mode & 077)
        return fail(QStringLiteral("Folder %1 is open to other users").arg(path));
    return {};
}

} // namespace core
