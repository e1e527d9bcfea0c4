#pragma once

// A private launcher for tests: its own folder, socket and servers, so that test runs
// never touch a user's databases and can run side by side. As root the servers run as
// the account "postgres", so the folder is given to that account.
#include <platform/dbclient/FBExecHandler.h>

#include <QDir>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
        if (::geteuid() == 0) {
            passwd *pw = ::getpwnam("postgres");
            if (!pw || ::chown(tmpl, pw->pw_uid, pw->pw_gid) != 0)
                return;
        }
        socketPath = root + QStringLiteral("/run/launcher.sock");
        dataFolder = root + QStringLiteral("/data");
        ::setenv("QUILLARY_LAUNCHER_SOCKET", socketPath.toLocal8Bit().constData(), 1);
        QStringList args{QStringLiteral("--socket"), socketPath, QStringLiteral("--data"),
                         dataFolder, QStringLiteral("--test")};
        args << extraArgs;
        pid = start(args);
        if (pid <= 0)
            return;
        for (int i = 0; i < 250 && !answers(); ++i)
            ::usleep(20 * 1000);
        FBExecHandler::resetHandlers();
    }

    ~TestLauncher()
    {
        FBExecHandler::resetHandlers();
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        if (!root.isEmpty())
            QDir(root).removeRecursively();
    }

    TestLauncher(const TestLauncher &) = delete;
    TestLauncher &operator=(const TestLauncher &) = delete;

    [[nodiscard]] bool ok() const { return pid > 0 && answers(); }

    // The build tree's programs (benchmarks find them from their own folder, bin/bench).
    static QString program(const char *name)
    {
#ifdef QUILLARY_BINARY_DIR
        return QStringLiteral(QUILLARY_BINARY_DIR) + QStringLiteral("/bin/") +
               QString::fromLatin1(name);
#else
        char exe[4096] = {};
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        QString dir = n > 0 ? QString::fromLocal8Bit(exe, int(n)).section(QLatin1Char('/'), 0, -2)
                            : QString();
        return dir + QStringLiteral("/../") + QString::fromLatin1(name);
#endif
    }

    // Starts the daemon with the given arguments (a child of the test).
    static pid_t start(const QStringList &args)
    {
        const QByteArray prog = program("quillary-launcherd").toLocal8Bit();
        std::vector<QByteArray> bytes;
        bytes.push_back(prog);
        for (const QString &a : args)
            bytes.push_back(a.toLocal8Bit());
        pid_t child = ::fork();
        if (child == 0) {
            std::vector<char *> argv;
            for (QByteArray &b : bytes)
                argv.push_back(b.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return child;
    }

    [[nodiscard]] bool answers() const
    {
        QByteArray p = socketPath.toLocal8Bit();
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, p.constData(),
                    std::min<size_t>(size_t(p.size()), sizeof(addr.sun_path) - 1));
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
        ::close(fd);
        return ok;
    }

    QString root;
    QString socketPath;
    QString dataFolder;
    pid_t pid = -1;
};

} // namespace dbclient::testing
