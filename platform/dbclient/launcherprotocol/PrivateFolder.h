#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Result.h>

#include <QString>

#include <sys/types.h>

namespace dbclient {

// Folders that only one account may enter: a real directory (no link), owned by that
// account, no rights for group or others.
class DBCLIENT_EXPORT PrivateFolder
{
public:
    // With `create`, a missing folder is made with mode 0700 and given to `owner`; an
    // existing one is never changed, only checked (core::InstallPaths::ensurePrivateFolder,
    // which the application's hand-over socket shares).
    static core::Result<void> ensure(const QString &path, uid_t owner, gid_t group, bool create);
    // A folder this process may trust: private, and owned by its own account or root.
    static core::Result<void> checkTrusted(const QString &path);
};

} // namespace dbclient
