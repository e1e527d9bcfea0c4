#pragma once

// A private launcher for tests: its own folder, socket and servers, so that test runs
// never touch a user's databases and can run side by side. It lives and dies with the
// test program: when the program ends, even killed, the launcher is told to stop and
// stops its servers. As root the servers run as the account "postgres", which must reach
// the data folder inside the test's folder.
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/launcherprotocol/StreamSocket.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
        if (pid > 0) {
            ::kill(pid, signal);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
        ready = false;
    }

    // A new launcher on the same folders (after stop()).
    void restart(const QStringList &extraArgs = {})
    {
        stop();
        FBExecHandler::resetHandlers();
        auto started = start(arguments(extraArgs));
        pid = started.pid;
        ready = started.ready;
        tcpPort = started.tcpPort;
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

    struct Started
    {
        pid_t pid = -1;
        bool ready = false; // it serves
        int tcpPort = 0;
    };

    // Starts the daemon with the given arguments, a child of the test that gets SIGTERM
    // when the test ends, and waits until it serves or has given up.
    static Started start(const QStringList &args)
    {
        Started s;
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return s;
        std::vector<QByteArray> bytes;
        bytes.push_back(program("quillary-launcherd").toLocal8Bit());
        for (const QString &a : args)
            bytes.push_back(a.toLocal8Bit());
        bytes.push_back("--ready-fd");
        bytes.push_back(QByteArray::number(pipe[1]));
        const pid_t parent = ::getpid();
        s.pid = ::fork();
        if (s.pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::fcntl(pipe[1], F_SETFD, 0);
            std::vector<char *> argv;
            for (QByteArray &b : bytes)
                argv.push_back(b.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipe[1]);
        QByteArray line;
        QDeadlineTimer deadline(120000);
        while (s.pid > 0 && !line.contains('\n') && !deadline.hasExpired()) {
            pollfd p{pipe[0], POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                continue;
            char buf[64];
            const ssize_t n = ::read(pipe[0], buf, sizeof(buf));
            if (n <= 0)
                break;
            line.append(buf, n);
        }
        ::close(pipe[0]);
        s.ready = line.startsWith("ready ");
        s.tcpPort = line.mid(6).trimmed().toInt();
        return s;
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

    std::vector<std::pair<QByteArray, QByteArray>> _saved;
};

} // namespace dbclient::testing
