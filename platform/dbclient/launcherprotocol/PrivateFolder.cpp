/*
 * Checks that a folder belongs to an expected account and is closed to others. ensure hands the
 * work to the shared core routine, while checkTrusted inspects the folder itself and changes
 * nothing.
 */
#include "PrivateFolder.h"

#include <platform/core/io/InstallPaths.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace dbclient {

namespace {

// Accepts a folder of `owner` or of `alsoOwner`.
core::Result<void> judge(const QString &path, const struct stat &st, uid_t owner, uid_t alsoOwner)
{
    if (!S_ISDIR(st.st_mode))
        return core::fail(QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != owner && st.st_uid != alsoOwner)
        return core::fail(QStringLiteral("Folder %1 has another owner").arg(path));
    // Any group or other bit is enough to refuse: 0750 leaves 050, while 0700 leaves 0.
    if (st.st_mode & 077)
        return core::fail(QStringLiteral("Folder %1 is open to other users").arg(path));
    return {};
}

} // namespace

core::Result<void> PrivateFolder::ensure(const QString &path, uid_t owner, gid_t group, bool create)
{
    return core::InstallPaths::ensurePrivateFolder(path, owner, group, create);
}

core::Result<void> PrivateFolder::checkTrusted(const QString &path)
{
    struct stat st
    {
    };
    // lstat does not follow a link, so a link to a good folder fails the directory test in judge.
    if (::lstat(path.toLocal8Bit().constData(), &st) != 0)
        return core::systemError(QStringLiteral("Folder %1 is not usable").arg(path), errno);
    // User 0 is root, accepted beside this process's own account.
    return judge(path, st, ::geteuid(), 0);
}

} // namespace dbclient
