/*
 * Works out socket locations from the environment and the effective user, without creating
 * anything.
 */
#include "LauncherPaths.h"

#include <platform/core/io/InstallPaths.h>

#include <QFileInfo>

#include <unistd.h>

namespace dbclient {

QString LauncherPaths::defaultSocketPath()
{
    const QByteArray env = qgetenv("QUILLARY_LAUNCHER_SOCKET");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    if (::geteuid() == 0)
        return QStringLiteral("/run/quillary/launcher.sock");
    return core::InstallPaths::userRuntimeFolderPath() + QStringLiteral("/launcher.sock");
}

QString LauncherPaths::serverSocketFolder(const QString &launcherSocketPath)
{
    // The suffix goes on the folder, not the file: "/run/quillary/launcher.sock" gives
    // "/run/quillary-servers".
    return QFileInfo(launcherSocketPath).absolutePath() + QStringLiteral("-servers");
}

} // namespace dbclient
