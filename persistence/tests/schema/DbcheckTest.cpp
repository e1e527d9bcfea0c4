// The schema check program on a machine with no launcher running and no data.
#include <persistence/testing/SchemaFixture.h>

#include <QDir>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

using namespace schematest;

namespace {

// A folder for the launcher that the program starts by itself, named to it through the
// environment; afterwards the launcher is stopped and the folder removed. As root the
// servers run as "postgres", so the folder is given to that account.
class PrivateLauncherFolder
{
public:
    PrivateLauncherFolder()
    {
        char tmpl[] = "/tmp/quillary-dbcheck-XXXXXX";
        if (!::mkdtemp(tmpl))
            return;
        root = QString::fromLocal8Bit(tmpl);
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("postgres");
            if (!pw || ::chown(tmpl, pw->pw_uid, pw->pw_gid) != 0)
                return;
        }
        socket = root + QStringLiteral("/run/launcher.sock");
        ::setenv("QUILLARY_LAUNCHER_SOCKET", socket.toLocal8Bit().constData(), 1);
        ::setenv("QUILLARY_LAUNCHER_DATA",
                 (root + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
        ::setenv("QUILLARY_LAUNCHER_TEST", "1", 1);
        ok = true;
    }

    ~PrivateLauncherFolder()
    {
        stopLauncher();
        if (!root.isEmpty())
            QDir(root).removeRecursively();
    }

    PrivateLauncherFolder(const PrivateLauncherFolder &) = delete;
    PrivateLauncherFolder &operator=(const PrivateLauncherFolder &) = delete;

    QString root;
    QString socket;
    bool ok = false;

private:
    // The launcher is no child of ours: its process is the peer of its socket, and its
    // end is awaited on a process descriptor.
    void stopLauncher() const
    {
        const QByteArray path = socket.toLocal8Bit();
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.isEmpty() || size_t(path.size()) >= sizeof(addr.sun_path))
            return;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ucred peer{};
        socklen_t length = sizeof(peer);
        const bool found =
            fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
            ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0;
        if (fd >= 0)
            ::close(fd);
        if (!found)
            return;
        const int process = int(::syscall(SYS_pidfd_open, peer.pid, 0));
        if (::kill(peer.pid, SIGTERM) != 0 || process < 0)
            return;
        pollfd ended{process, POLLIN, 0};
        while (::poll(&ended, 1, 60000) < 0 && errno == EINTR) {
        }
        ::close(process);
    }
};

// What the program prints for a comparison that answers nothing.
QString settled(const char *user)
{
    return QStringLiteral("Comparing _SYSTEM as %1\n"
                          "  statementsToUpdateSchema: no statements\n"
                          "  statementsToUpdateConstraints: no statements\n")
        .arg(QLatin1String(user));
}

QString ran(const QString &what, const QStringList &statements)
{
    QString out = QStringLiteral("%1: %2 statements\n").arg(what).arg(statements.size());
    for (const QString &s : statements)
        out += QStringLiteral("  ") + s + u'\n';
    return out;
}

// Starts the launcher, creates the database, secures the meta tables and brings
// "_SYSTEM" in line with the model folder; the comparisons afterwards, as the system
// user and as a user made as the administration makes users, answer nothing. A second
// run finds everything in place.
TEST(Dbcheck, BringsANewDatabaseInLine)
{
    PrivateLauncherFolder folder;
    ASSERT_TRUE(folder.ok);
    FixtureModel fixture;
    const QString modelPath = folder.root + QStringLiteral("/Library.eomodeld");
    ASSERT_TRUE(fixture.model->writeToFile(modelPath));

    const auto check = [&](QString *out) {
        QProcess p;
        p.setProgram(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-dbcheck"));
        p.setArguments({modelPath});
        p.start();
        EXPECT_TRUE(p.waitForFinished(300000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << out->toStdString() << errors.toStdString();
    };

    QString first;
    check(&first);
    EXPECT_EQ(first.toStdString(), (QStringLiteral("Logged in to Veritome as _SYSTEM\n") +
                                    ran(QStringLiteral("META schema"), MetaSchema) +
                                    ran(QStringLiteral("META constraints"), MetaConstraints) +
                                    ran(QStringLiteral("_SYSTEM schema"), FixtureSchema) +
                                    ran(QStringLiteral("_SYSTEM constraints"), FixtureConstraints) +
                                    settled("_SYSTEM") + settled("DBCHECK"))
                                       .toStdString());

    QString second;
    check(&second);
    EXPECT_EQ(
        second.toStdString(),
        (QStringLiteral("Logged in to Veritome as _SYSTEM\n") +
         ran(QStringLiteral("META schema"), {}) + ran(QStringLiteral("META constraints"), {}) +
         ran(QStringLiteral("_SYSTEM schema"), {}) +
         ran(QStringLiteral("_SYSTEM constraints"), {}) + settled("_SYSTEM") +
         QStringLiteral("User DBCHECK not made (it may be there already)\n") + settled("DBCHECK"))
            .toStdString());
}

} // namespace
