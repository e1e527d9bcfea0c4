#include "DemoLauncher.h"

#include <platform/core/io/InstallPaths.h>
#include <platform/dbclient/client/FBExecHandler.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace modelrytool {

DemoLauncher::DemoLauncher()
{
    const QByteArray base =
        qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray folder = base + "/quillary-demo-XXXXXX";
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
    if (_pid > 0) {
        ::kill(_pid, SIGTERM); // it stops its servers first
        while (::waitpid(_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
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
    _saved.emplace_back(name, old ? QByteArray(old) : QByteArray());
    ::setenv(name, value.constData(), 1);
}

// The launcher beside this program, told to say "ready" on a pipe once it serves (the pipe
// ends without it when it gives up).
void DemoLauncher::start(const QString &socketPath)
{
    const QString program = QFileInfo(core::InstallPaths::executablePath()).absolutePath() +
                            QStringLiteral("/quillary-launcherd");
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        _error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    std::vector<QByteArray> bytes;
    for (const QString &a :
         QStringList{program, QStringLiteral("--socket"), socketPath, QStringLiteral("--data"),
                     _root + QStringLiteral("/data"), QStringLiteral("--test"),
                     QStringLiteral("--ready-fd"), QString::number(ready[1])})
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    _pid = ::fork();
    if (_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        ::fcntl(ready[1], F_SETFD, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    QByteArray line;
    QDeadlineTimer deadline(120000);
    while (_pid > 0 && !line.contains('\n') && !deadline.hasExpired()) {
        pollfd p{ready[0], POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char buf[64];
        const ssize_t n = ::read(ready[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        line.append(buf, n);
    }
    ::close(ready[0]);
    _ready = line.startsWith("ready ");
    if (!_ready)
        _error = QStringLiteral("The launcher %1 did not start").arg(program);
}

} // namespace modelrytool
