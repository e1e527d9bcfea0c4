/*
 * Finds the launcher's socket, trying an environment override, root's fixed path, the runtime
 * folder and a per-user folder under /tmp in that order, and derives the servers' folder from its
 * path.
 */
#include "LauncherPaths.h"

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
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QString::fromLocal8Bit(runtime) + QStringLiteral("/quillary/launcher.sock");
    return QStringLiteral("/tmp/quillary-%1/launcher.sock").arg(::geteuid());
}

QString LauncherPaths::serverSocketFolder(const QString &launcherSocketPath)
{
    // /run/quillary/launcher.sock gives /run/quillary-servers, a folder beside the launcher's own.
    return QFileInfo(launcherSocketPath).absolutePath() + QStringLiteral("-servers");
}

} // namespace dbclient
