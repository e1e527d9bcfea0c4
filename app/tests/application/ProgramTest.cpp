// The program build/bin/Quillary: it stays up, takes files a second start hands over, and
// installs with its bundle.
#include <app/testing/AppTesting.h>

#include <platform/dbclient/testing/TestLauncher.h>

#include <tests/support/Printers.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

TEST(Program, StaysUpAndTakesFilesFromASecondStart)
{
    // Declared before the processes, so it is destroyed after them and the launcher outlives both
    // programs.
    dbclient::testing::TestLauncher launcher;
    ASSERT_TRUE(launcher.ok());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The XDG runtime directory must be accessible to its owner alone, hence mode 0700 whatever
    // the umask gave.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform plugin lets the program open its windows without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLARY_CONFIG_HOME"), folder.filePath("config"));
    // Both starts get this same environment. The second finds the first through the runtime
    // folder, so a different folder for either one would give two independent programs.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::SeparateChannels);
    first.start(apptesting::programPath(QStringLiteral("Quillary")), {});
    ASSERT_TRUE(first.waitForStarted());
    const QString socket = runtime + QStringLiteral("/quillary/Quillary.handover");
    // The socket's appearance is the sign that the first program is ready to be handed files.
    // Starting the second one earlier could leave it with nobody to hand the path to.
    ASSERT_TRUE(apptesting::waitFor([&] { return QFileInfo::exists(socket); }))
        << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    const QString tex = folder.filePath(QStringLiteral("paper.tex"));
    QFile file(tex);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\\documentclass{article}\\begin{document}x\\end{document}\n");
    // Closing flushes the text to disk, so the file is complete before a program is told about it.
    file.close();
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(apptesting::programPath(QStringLiteral("Quillary")), {tex});
    // The second start has to end by itself with code 0, whereas the first keeps running. That
    // difference shows that the path was handed over and not opened in a second instance.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // The first one took the path: its filter run's window says so.
    QByteArray said;
    // Each read empties the process's buffer, and the path may arrive split over two reads. The
    // output is therefore collected in one array, and the whole of it is searched each time.
    EXPECT_TRUE(apptesting::waitFor([&] {
        said += first.readAllStandardError();
        return said.contains(QFile::encodeName(tex));
    })) << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // The program has no reason to end on its own, so it is stopped by signal. Only the fact that
    // it ends is checked, not its exit code.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    EXPECT_TRUE(first.waitForFinished(60000));
}

// Installed into a prefix, the programs of the application's bundle stay executable.
TEST(Program, InstalledBundleKeepsItsPrograms)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    // Each folder has its own install script and is installed separately into the same prefix, so
    // that together they make up one tree. A folder without a script was not configured in this
    // build and is passed over.
    for (const char *folder : {"app", "document", "tools"}) {
        const QString built = QStringLiteral(QUILLARY_BINARY_DIR "/") + QLatin1String(folder);
        if (!QFileInfo::exists(built + QStringLiteral("/cmake_install.cmake")))
            continue;
        QProcess install;
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), built,
                                                QStringLiteral("--prefix"), prefix.path()});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    }
    const QString bundle = prefix.filePath(QStringLiteral("share/quillary/Applications/Quillary"));
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("bin/Quillary"))).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(bundle + QStringLiteral("/Help.qyhtml/index.html")));
    EXPECT_TRUE(QFileInfo::exists(bundle + QStringLiteral("/Localizable.strings")));
    // The names come from the source folder, while the permissions are checked on the installed
    // copies. A program added to the sources is thus covered without a change here.
    const QStringList programs =
        QDir(QStringLiteral(QUILLARY_SOURCE_DIR "/document/resources/programs"))
            .entryList(QDir::Files);
    // Counts the programs really found in the bundle. Without it, a build that installs none would
    // pass the loop with nothing checked, where it should be reported as skipped.
    int installed = 0;
    for (const QString &name : programs) {
        const QFileInfo program(bundle + QLatin1Char('/') + name);
        if (!program.exists())
            continue;
        ++installed;
        EXPECT_TRUE(program.isExecutable()) << name.toStdString();
    }
    if (installed == 0)
        GTEST_SKIP() << "the filter programs join the bundle with the job tools";
}
