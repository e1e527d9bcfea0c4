#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <QString>

namespace dbclient {

// Where the local launcher and its servers listen.
class DBCLIENT_EXPORT LauncherPaths
{
public:
    // $QUILLARY_LAUNCHER_SOCKET when set; as root /run/quillary/launcher.sock; else
    // $XDG_RUNTIME_DIR/quillary/launcher.sock, or without XDG_RUNTIME_DIR
    // /tmp/quillary-<uid>/launcher.sock. Its folder belongs to the launcher's account.
    [[nodiscard]] static QString defaultSocketPath();
    // The folder of the servers' sockets, beside the launcher's folder: it belongs to the
    // account that runs the servers, which is not the launcher's when that is root.
    [[nodiscard]] static QString serverSocketFolder(const QString &launcherSocketPath);
};

} // namespace dbclient
