/*
 * Gives the process a private launcher: the constructor makes a temporary folder, points the
 * environment at a socket inside it, drops the exec handlers and starts the process. Each step
 * needs the one before, and the first failure leaves its reason in the error text. The destructor
 * takes it all down again and restores the environment.
 */
#include "DemoLauncher.h"

#include <platform/core/io/InstallPaths.h>
#include <platform/dbclient/client/FBExecHandler.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace modelrytool {

DemoLauncher::DemoLauncher()
{
    const QByteArray base =
        qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray folder = base + "/quillary-demo-XXXXXX";
    // mkdtemp leaves the folder open to its owner alone; 0711 lets other accounts pass through it
    // without listing it.
    if (!::mkdtemp(folder.data()) || (::geteuid() == 0 && ::chmod(folder.constData(), 0711))) {
        _error = QStringLiteral("No private folder: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    _root = QString::fromLocal8Bit(folder);
    const QString socketPath = _root + QStringLiteral("/run/launcher.sock");
    setEnvironment("QUILLARY_LAUNCHER_SOCKET", socketPath.toLocal8Bit());
    // Should this launcher go away, none is started on the user's folders instead.
    setEnvironment("QUILLARY_LAUNCHERD", "/dev/null");
    dbclient::FBExecHandler::resetHandlers();
    start(socketPath);
}

DemoLauncher::~DemoLauncher()
{
    dbclient::FBExecHandler::resetHandlers();
    // The process goes before the folder, because its socket and data lie inside.
    if (_process)
        _process->stop(); // it stops its servers first
    if (!_root.isEmpty())
        QDir(_root).removeRecursively();
    for (const auto &[name, value] : _saved) {
        if (value.isNull())
            ::unsetenv(name.constData());
        else
            ::setenv(name.constData(), value.constData(), 1);
    }
}

void DemoLauncher::setEnvironment(const char *name, const QByteArray &value)
{
    const char *old = ::getenv(name);
    // A null array records a variable that was not set, so the destructor unsets it; one that was
    // set but empty is put back as empty.
    _saved.emplace_back(name, old ? QByteArray(old) : QByteArray());
    ::setenv(name, value.constData(), 1);
}

// The launcher beside this program.
void DemoLauncher::start(const QString &socketPath)
{
    const QString program = QFileInfo(core::InstallPaths::executablePath()).absolutePath() +
                            QStringLiteral("/quillary-launcherd");
    auto started = dbclient::LauncherProcess::start(
        program,
        {QStringLiteral("--socket"), socketPath, QStringLiteral("--data"),
         _root + QStringLiteral("/data"), QStringLiteral("--test")},
        {});
    if (!started) {
        _error = QStringLiteral("The launcher %1 did not start").arg(program);
        return;
    }
    _process = std::move(started.value());
}

} // namespace modelrytool
