#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Result.h"

#include <QString>

#include <sys/types.h>

namespace core {

// Where the system's files are, in one place. The install prefix is the folder above
// the executable's folder (so an uninstalled build tree, with its programs in build/bin
// and its resources in build/share/quillary, works as it stands), or QUILLARY_PREFIX when
// set. Resources live under <prefix>/share/quillary: the program folders in Applications,
// named and fallback bundles in Bundles, the libraries' bundles in Frameworks. Per-user
// files live in the XDG folders; temporary files in a private folder of the user.
class CORE_EXPORT InstallPaths
{
public:
    // The running program, as /proc/self/exe names it, and its file name (the process
    // name that the program folder and the user-defaults domain use).
    static QString executablePath();
    static QString processName();

    static QString prefix();
    static QString shareFolder();
    // Applications/<process name>: the main bundle of the process.
    static QString programFolder();
    static QString programFolderForProcess(const QString &processName);
    static QString bundlesFolder();
    // Bundles/<name>.bundle and Bundles/<key>Resources.bundle.
    static QString namedBundlePath(const QString &name);
    static QString fallbackBundlePath(const QString &key);
    static QString frameworksFolder();
    // Frameworks/<library>.framework.
    static QString frameworkBundlePath(const QString &library);

    // QUILLARY_CONFIG_HOME when set, else ${XDG_CONFIG_HOME:-~/.config}/quillary.
    static QString userConfigFolder();
    // ${XDG_DATA_HOME:-~/.local/share}/quillary.
    static QString userDataFolder();
    // A folder only this user can enter (mode 0700, owner checked): quillary in
    // ${XDG_RUNTIME_DIR} when that is a private folder of the user, else a new folder
    // made by mkdtemp under ${TMPDIR:-/tmp} for this process (removed when it exits).
    // Made on first use; an empty text (and a logged error) when no such folder can be had.
    static QString temporaryFolder();

    // The folder where this user's processes meet (local sockets of services): quillary
    // in ${XDG_RUNTIME_DIR} when that is set, else /tmp/quillary-<uid>. The path only;
    // userRuntimeFolder makes or checks it.
    static QString userRuntimeFolderPath();
    // userRuntimeFolderPath, made with mode 0700 when missing and checked to be private
    // (ensurePrivateFolder); an empty text (and a logged error) when it is not.
    static QString userRuntimeFolder();

    // A folder that only `owner` may enter: a real directory (no link), owned by `owner`,
    // no rights for group or others. With `create`, a missing folder is made with mode 0700
    // (and given to `owner`); an existing one is never changed, only checked.
    static Result<void> ensurePrivateFolder(const QString &path, uid_t owner, gid_t group,
                                            bool create);
};

} // namespace core
