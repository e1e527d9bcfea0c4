/*
 * Checks the installer from outside and through its own controller. One case runs the start script
 * with a stub package query, one runs the copy script as an account without rights, and the last
 * installs a freshly made package into a temporary prefix and inspects the result with ldd,
 * readelf, dpkg and a trial document. Commands started directly by the tests go through run(),
 * which hands back exit status and output together. QUILLSETUP_PREFIX and QUILLSETUP_SYSTEM point
 * the installation at scratch folders, so they have to be set before the script or the controller
 * starts work.
 */
#include <installer/Controller.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/system/Bundle.h>

#include <tests/support/LogCapture.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString Build = QStringLiteral(QUILLARY_BINARY_DIR);
const QString Source = QStringLiteral(QUILLARY_SOURCE_DIR);

// The defaults describe a program that could not be started: status -1 matches neither the 0 nor
// the 1 the tests expect.
struct Outcome
{
    int status = -1;
    QString output;
};

// Runs a program to its end and collects what it prints. Standard error is merged into the output,
// so messages such as those of ldd or a failing script can be searched and shown in one string.
Outcome run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
            const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(60000))
        return {};
    process.write(input);
    // Closing the channel gives the child an end of file after the input, so a program that reads
    // standard input does not wait for more.
    process.closeWriteChannel();
    process.waitForFinished(600000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Reads one package name per line, trimmed; blank lines and lines starting with # are dropped. A
// file that cannot be opened gives an empty list, the same as a file without names.
QStringList packageList(const QString &bundle)
{
    QFile file(bundle + QStringLiteral("/Packages"));
    QStringList names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (!name.isEmpty() && !name.startsWith(u'#'))
            names << name;
    }
    return names;
}

// The whole status must match: a package removed with its configuration kept reports "deinstall ok
// config-files" and counts as not installed. The format has no newline, so the output compares
// without trimming.
bool installed(const QString &package)
{
    return run(QStringLiteral("dpkg-query"),
               {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), package})
               .output == QStringLiteral("install ok installed");
}

// The Debian package that holds a file, also under its merged-/usr name.
QString packageOf(const QString &path)
{
    QStringList candidates{path, QFileInfo(path).canonicalFilePath()};
    // Loops over a copy because the body appends to candidates. The path /usr/lib/x adds /lib/x,
    // since mid(4) cuts off "/usr", and /lib/x adds /usr/lib/x. dpkg knows a file only under the
    // name its package recorded, which may be either one.
    for (const QString &p : QStringList(candidates)) {
        if (p.startsWith(QStringLiteral("/usr/lib/")))
            candidates << p.mid(4);
        else if (p.startsWith(QStringLiteral("/lib/")))
            candidates << QStringLiteral("/usr") + p;
    }
    for (const QString &p : candidates) {
        const Outcome r = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), p});
        // dpkg -S prints lines such as "libc6:amd64: /lib/libm.so.6"; the text before the first
        // colon is the bare name, "libc6", as the package lists spell it.
        if (r.status == 0)
            return r.output.section(u':', 0, 0).trimmed();
    }
    return {};
}

bool isElf(const QString &path)
{
    QFile file(path);
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape. A file shorter than four bytes yields fewer bytes and compares unequal.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f"
                                                                        "ELF");
}

} // namespace

// The start script stops with the apt-get line when the installer's Qt runtime is missing.
TEST(Installation, StartScriptNamesTheMissingRuntime)
{
    QTemporaryDir dir;
    const QString fake = dir.path() + QStringLiteral("/dpkg-query");
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The stub answers every query with the same status, so the script finds no package installed
    // whatever this machine has.
    file.write("#!/bin/sh\nprintf 'unknown ok not-installed'\n");
    file.close();
    // A shell script needs the read bit as well as the execute bit, since the interpreter opens
    // the file itself.
    file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The scratch folder comes first, so the stub hides the real dpkg-query while the other
    // commands are still found in /usr/bin and /bin.
    environment.insert(QStringLiteral("PATH"), dir.path() + QStringLiteral(":/usr/bin:/bin"));
    const Outcome r =
        run(Source + QStringLiteral("/installer/package/Quillsetup"), {}, environment);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral(
        "sudo apt-get install libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins")))
        << r.output.toStdString();
}

// Without rights the copy script installs nothing and ends with 1: as root the test runs it
// as an account without rights, against folders that account cannot write.
TEST(Installation, WithoutRightsNothingIsWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the script as an account without rights";
    if (!QFile::exists(QStringLiteral("/usr/sbin/runuser")))
        GTEST_SKIP() << "runuser is not installed";
    QTemporaryDir dir;
    // QTemporaryDir creates a folder that only its owner may enter. This opens it to reading and
    // entering by others but leaves writing to root, so the account can reach the script and still
    // cannot change anything here.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                          QFile::ExeGroup);
    const QString folder = dir.path() + QStringLiteral("/Quillsetup");
    const QString bundle = Build + QStringLiteral("/share/quillary/Applications/Quillsetup");
    QDir().mkpath(folder + QStringLiteral("/payload/bin"));
    // The script and its package list are copied into the scratch folder, which the account can
    // enter. QFile::copy keeps the permissions, so copyFiles stays executable.
    for (const QString &name : {QStringLiteral("copyFiles"), QStringLiteral("Packages")})
        ASSERT_TRUE(QFile::copy(bundle + u'/' + name, folder + u'/' + name));
    // Opening for writing creates an empty file, which is all the payload this case has.
    QFile(folder + QStringLiteral("/payload/bin/Quillary")).open(QIODevice::WriteOnly);
    // This is the parent of the real prefix: the script is told to install into its subfolder
    // quillary, so even a created but empty target folder would show up in the check below.
    const QString prefix = dir.path() + QStringLiteral("/opt");
    const QString system = dir.path() + QStringLiteral("/system");
    QDir().mkpath(prefix);
    QDir().mkpath(system);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLSETUP_PREFIX"), prefix + QStringLiteral("/quillary"));
    environment.insert(QStringLiteral("QUILLSETUP_SYSTEM"), system);
    // Without a login option runuser passes the environment on, so both QUILLSETUP variables reach
    // the script.
    const Outcome r = run(QStringLiteral("/usr/sbin/runuser"),
                          {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                           folder + QStringLiteral("/copyFiles"), folder},
                          environment);
    EXPECT_EQ(r.status, 1) << r.output.toStdString();
    // The expected message depends on the machine: with sudo present the rights are refused,
    // without it they are merely needed.
    const QString expected = QFile::exists(QStringLiteral("/usr/bin/sudo"))
                                 ? QStringLiteral("Administrator rights were refused")
                                 : QStringLiteral("Administrator rights are needed");
    EXPECT_TRUE(r.output.contains(expected)) << r.output.toStdString();
    // Hidden entries are counted too, so a dot file left behind would fail the test.
    EXPECT_TRUE(QDir(prefix).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(QDir(system).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// The real installation, into scratch folders only: the package of this build, the
// installer's three clicks, then the installed tree checked program by program.
TEST(Installation, InstallsTheBuiltSystemIntoAScratchPrefix)
{
    const QString bundle = Build + QStringLiteral("/share/quillary/Applications/Quillsetup");
    // All missing packages are gathered before the assertion, so one failure names the complete
    // list.
    QStringList missing;
    for (const QString &package : packageList(bundle)) {
        if (!installed(package))
            missing << package;
    }
    ASSERT_TRUE(missing.isEmpty()) << "missing packages (scripts/setup.sh installs them): "
                                   << missing.join(u' ').toStdString();

    // The definitions stand before -P because cmake in script mode only sees those given ahead of
    // the script.
    const Outcome package = run(QStringLiteral("cmake"),
                                {QStringLiteral("-DBUILD_DIR=") + Build,
                                 QStringLiteral("-DVERSION=0"), QStringLiteral("-P"),
                                 Source + QStringLiteral("/installer/package/MakePackage.cmake")});
    ASSERT_EQ(package.status, 0) << package.output.toStdString();
    const QString packaged =
        Build + QStringLiteral("/Quillsetup/share/quillary/Applications/Quillsetup");
    ASSERT_TRUE(QFile::exists(packaged + QStringLiteral("/License.rtf")));
    ASSERT_TRUE(QFileInfo(Build + QStringLiteral("/Quillsetup/bin/Quillsetup")).isExecutable());

    QTemporaryDir scratch;
    const QString prefix = scratch.path() + QStringLiteral("/opt/quillary");
    const QString system = scratch.path() + QStringLiteral("/usr/local");
    // Set in the test's own process, because the controller runs here and not through run(). Both
    // are removed again once the installation is over.
    qputenv("QUILLSETUP_PREFIX", prefix.toLocal8Bit());
    qputenv("QUILLSETUP_SYSTEM", system.toLocal8Bit());

    auto controller = core::make<quillsetup::Controller>();
    // The controller works on the packaged bundle, not the one in the build tree, so the package
    // just made is what gets installed. The launch call is made by hand because no application
    // start happens in the test.
    controller->setBundle(core::Bundle::bundleWithPath(packaged));
    controller->makeMainInterface();
    controller->applicationDidFinishLaunching(nullptr);
    {
        LogCapture log;
        ui::testing::AlertScript alerts;
        const QString title = QStringLiteral("Quillsetup");
        alerts.expect(title,
                      QStringLiteral("You might have to enter an administrator password during "
                                     "the installation."),
                      ui::AlertDefaultReturn);
        // The message names /opt/quillary although this run installs into the scratch prefix; the
        // expected wording does not follow QUILLSETUP_PREFIX.
        alerts.expect(title,
                      QStringLiteral("The installation of Quillary has been completed "
                                     "successfully! You should find Quillary in /opt/quillary "
                                     "now. Start this application and click on Help."),
                      ui::AlertDefaultReturn);
        for (int i = 0; i < 3; ++i)
            ui::testing::click(controller->button(), {60, 16});
        // Keeps the run loop going until both alerts have come up, and gives up after 600000 ms,
        // which is ten minutes.
        EXPECT_TRUE(core::RunLoop::currentRunLoop()->runUntil(
            [&] { return alerts.alerts().size() == 2; }, QDeadlineTimer(600000)));
        EXPECT_EQ(log.count(QStringLiteral("checkTaskStatus 0")), 1);
        const QString page = controller->textView()->string();
        for (const char *step : {"Step 1", "Step 2", "Step 3", "Step 4", "Step 5"})
            EXPECT_TRUE(page.contains(QLatin1String(step))) << page.toStdString();
    }
    qunsetenv("QUILLSETUP_PREFIX");
    qunsetenv("QUILLSETUP_SYSTEM");

    // Every program and library of the tree finds its libraries; those from outside come
    // from the packages the installer names (or the C and C++ runtime).
    QStringList allowed = packageList(bundle);
    allowed << QStringLiteral("libc6") << QStringLiteral("libstdc++6")
            << QStringLiteral("libgcc-s1");
    // Counts the files really examined, so that an empty prefix cannot pass merely because the
    // loop had nothing to check.
    int elves = 0;
    for (QDirIterator it(prefix, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        // A link of the bundle is checked where it points.
        if (QFileInfo(path).isSymLink() || !isElf(path))
            continue;
        ++elves;
        // ldd tells where each library resolves, including indirect ones; readelf below tells
        // which names this file asks for itself. Combining them limits the package check to direct
        // dependencies.
        const Outcome ldd = run(QStringLiteral("ldd"), {path});
        EXPECT_FALSE(ldd.output.contains(QStringLiteral("not found"))) << path.toStdString() << "\n"
                                                                       << ldd.output.toStdString();
        const Outcome needed = run(QStringLiteral("readelf"), {QStringLiteral("-d"), path});
        // Captures the name in the brackets: a line ending in "(NEEDED) Shared library:
        // [libm.so.6]" gives libm.so.6. The dot does not match a newline, so each line gives its
        // own match.
        static const QRegularExpression neededLine(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
        for (auto m = neededLine.globalMatch(needed.output); m.hasNext();) {
            const QString name = m.next().captured(1);
            // The name is escaped so that its dots match literally. For libm.so.6, the ldd line
            // "libm.so.6 => /lib/libm.so.6 (0x...)" gives /lib/libm.so.6.
            const QRegularExpression resolved(QRegularExpression::escape(name) +
                                              QStringLiteral(" => (\\S+)"));
            const QString where = resolved.match(ldd.output).captured(1);
            // An empty result means ldd printed no arrow for the name, as with the dynamic loader.
            // Paths below the prefix are the tree's own libraries and belong to no package.
            if (where.isEmpty() || where.startsWith(prefix))
                continue;
            EXPECT_TRUE(allowed.contains(packageOf(where)))
                << path.toStdString() << " needs " << where.toStdString() << " of "
                << packageOf(where).toStdString();
        }
        // Binaries among the resources must have kept their execute bit through packaging and
        // copying.
        if (path.contains(QStringLiteral("/share/"))) {
            EXPECT_TRUE(QFileInfo(path).isExecutable()) << path.toStdString();
        }
    }
    EXPECT_GT(elves, 0);
    // Nothing is writable by others; the scripts among the resources stay programs.
    for (QDirIterator it(prefix, QDir::AllEntries | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        EXPECT_FALSE(QFileInfo(path).permissions() & QFile::WriteOther) << path.toStdString();
    }
    // Scripts carry no ELF header, so the loop over the binaries skipped them and their execute
    // bit is tested here.
    for (const QString &program :
         {QStringLiteral("generatePDF"), QStringLiteral("convertEPSScript")}) {
        for (QDirIterator it(prefix + QStringLiteral("/share"), {program}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            EXPECT_TRUE(QFileInfo(it.next()).isExecutable()) << program.toStdString();
        }
    }
    // The application's bundle: every link resolves, and the installed Typerun, run as the
    // job window runs it, makes a PDF with the installed filter.
    const QString application = prefix + QStringLiteral("/share/quillary/Applications/Quillary");
    // QDir::System is needed to list dangling links; with QDir::Files alone they would be left out
    // and never fail. exists() follows the link, so it is false when the target is gone.
    for (QDirIterator it(application, QDir::Files | QDir::System); it.hasNext();) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink()) {
            EXPECT_TRUE(entry.exists()) << entry.filePath().toStdString();
        }
    }
    const QString filter = application + QStringLiteral("/generatePDF");
    ASSERT_TRUE(QFileInfo(filter).isExecutable());
    const QString jobs = scratch.path() + QStringLiteral("/jobs");
    QDir().mkpath(jobs);
    QFile tex(jobs + QStringLiteral("/paper.tex"));
    ASSERT_TRUE(tex.open(QIODevice::WriteOnly));
    tex.write(
        "\\documentclass{article}\\begin{document}Installed: $e^{i\\pi}+1=0$.\\end{document}\n");
    tex.close();
    QFile job(jobs + QStringLiteral("/job.plist"));
    ASSERT_TRUE(job.open(QIODevice::WriteOnly));
    // Both paths go into one arg() call, which fills the placeholders in a single pass, so a
    // percent sign in the first path is not taken for a placeholder.
    job.write(QStringLiteral("{ path = \"%1\"; filter = PDF; makeIndex = 0; userDefaults = { "
                             "filters = ( { name = PDF; path = \"%2\"; kind = 0; } ); }; }\n")
                  .arg(tex.fileName(), filter)
                  .toUtf8());
    // Closing writes out the buffered text before another process reads the file.
    job.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets Typerun start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The launcher comes from the build tree, while Typerun and the filter come from the installed
    // application. The PDF is expected beside paper.tex in the jobs folder.
    const Outcome typerun =
        run(Build + QStringLiteral("/bin/quillary-jobgate"),
            {QStringLiteral("--job"), job.fileName(), application + QStringLiteral("/Typerun")},
            environment);
    EXPECT_EQ(typerun.status, 0) << typerun.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(jobs + QStringLiteral("/paper.pdf")))
        << typerun.output.toStdString();

    // The desktop entry and the file type name the installed program.
    QFile desktop(system + QStringLiteral("/share/applications/quillary.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    // The command must name the program inside the scratch prefix, in quotes, which keeps a path
    // with spaces in one piece.
    EXPECT_TRUE(desktop.readAll().contains(
        (QStringLiteral("Exec=\"") + prefix + QStringLiteral("/bin/Quillary\" %F")).toUtf8()));
    EXPECT_TRUE(QFile::exists(system + QStringLiteral("/share/mime/packages/quillary.xml")));
    // symLinkTarget() is empty for anything but a link, so a copied program would fail here as
    // well.
    EXPECT_EQ(QFileInfo(system + QStringLiteral("/bin/Quillary")).symLinkTarget(),
              prefix + QStringLiteral("/bin/Quillary"));
}
