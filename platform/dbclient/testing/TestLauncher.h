#pragma once

// A private launcher for tests: its own folder, socket and servers, so that test runs
// never touch a user's databases and can run side by side. It lives and dies with the
// test program: when the program ends, even killed, the launcher is told to stop and
// stops its servers. As root the servers run as the account "postgres", which must reach
// the data folder inside the test's folder.
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/launcherprotocol/LauncherProcess.h>
#include <platform/dbclient/launcherprotocol/StreamSocket.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace dbclient::testing {

class TestLauncher
{
public:
    explicit TestLauncher(const QStringList &extraArgs = {})
    {
        char tmpl[] = "/tmp/quillary-test-XXXXXX";
        if (!::mkdtemp(tmpl))
            return;
        root = QString::fromLocal8Bit(tmpl);
        if (::geteuid() == 0 && ::chmod(tmpl, 0711) != 0)
            return;
        socketPath = root + QStringLiteral("/run/launcher.sock");
        dataFolder = root + QStringLiteral("/data");
        setEnvironment("QUILLARY_LAUNCHER_SOCKET", socketPath.toLocal8Bit());
        // Certificates kept for this test's servers stay with it, as ports come back with
        // other certificates: in this test's folder, or (a test harness's private settings
        // folder, which the test may read) forgotten there first.
        if (const char *config = ::getenv("QUILLARY_CONFIG_HOME"))
            QDir(QFile::decodeName(config) + QStringLiteral("/certificates")).removeRecursively();
        else
            setEnvironment("QUILLARY_CONFIG_HOME",
                           (root + QStringLiteral("/config")).toLocal8Bit());
        // A launcher that went away is never replaced by one on the user's folders.
        setEnvironment("QUILLARY_LAUNCHERD", "/dev/null");
        restart(extraArgs);
    }

    ~TestLauncher()
    {
        FBExecHandler::resetHandlers();
        stop();
        if (!root.isEmpty())
            QDir(root).removeRecursively();
        // What the program had before, for the tests after this one.
        for (const auto &[name, value] : _saved) {
            if (value.isNull())
                ::unsetenv(name.constData());
            else
                ::setenv(name.constData(), value.constData(), 1);
        }
    }

    TestLauncher(const TestLauncher &) = delete;
    TestLauncher &operator=(const TestLauncher &) = delete;

    [[nodiscard]] bool ok() const { return pid > 0 && ready; }

    // The launcher's own arguments on this test's folders.
    [[nodiscard]] QStringList arguments(const QStringList &extraArgs = {}) const
    {
        QStringList args{QStringLiteral("--socket"), socketPath, QStringLiteral("--data"),
                         dataFolder, QStringLiteral("--test")};
        return args << extraArgs;
    }

    // Stops the launcher (SIGTERM: it stops its servers) and waits for it.
    void stop(int signal = SIGTERM)
    {
        if (_process)
            _process->stop(signal);
        _process.reset();
        pid = -1;
        ready = false;
    }

    // A new launcher on the same folders (after stop()).
    void restart(const QStringList &extraArgs = {})
    {
        stop();
        FBExecHandler::resetHandlers();
        auto started =
            LauncherProcess::start(program("quillary-launcherd"), arguments(extraArgs), {});
        if (!started)
            return;
        _process = std::move(started.value());
        pid = _process->pid();
        ready = true;
        tcpPort = _process->tcpPort();
    }

    // The build tree's programs (benchmarks find them from their own folder, bin/bench).
    static QString program(const char *name)
    {
#ifdef QUILLARY_BINARY_DIR
        return QStringLiteral(QUILLARY_BINARY_DIR) + QStringLiteral("/bin/") +
               QString::fromLatin1(name);
#else
        char exe[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        const QString dir =
            n > 0 ? QString::fromLocal8Bit(exe, int(n)).section(QLatin1Char('/'), 0, -2)
                  : QString();
        return dir + QStringLiteral("/../") + QString::fromLatin1(name);
#endif
    }

    // Whether something answers on the launcher's socket.
    [[nodiscard]] bool answers() const
    {
        return StreamSocket::connectLocal(socketPath).ok();
    }

    QString root;
    QString socketPath;
    QString dataFolder;
    pid_t pid = -1;
    bool ready = false;
    int tcpPort = 0; // with "--listen 127.0.0.1:0": the port it took

private:
    void setEnvironment(const QByteArray &name, const QByteArray &value)
    {
        const char *old = ::getenv(name.constData());
        _saved.emplace_back(name, old ? QByteArray(old) : QByteArray());
        ::setenv(name.constData(), value.constData(), 1);
    }

    std::optional<LauncherProcess> _process;
    std::vector<std::pair<QByteArray, QByteArray>> _saved;
};

} // namespace dbclient::testing
