// The EPS conversion: a dropped EPS file becomes a PDF file in the private temporary folder that
// Ghostscript reads back; files of other names, failing and missing converters answer none.
#include <document/carriers/ImageConverter.h>
#include <document/settings/FBUserDefaults.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/io/Task.h>
#include <platform/core/values/String.h>

#include <tests/support/LogCapture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaline::FBUserDefaults;
using tessaline::ImageConverter;

namespace {

const QByteArray Eps = "%!PS-Adobe-3.0 EPSF-3.0\n"
                       "%%BoundingBox: 0 0 40 30\n"
                       "newpath 0 0 moveto 40 30 lineto stroke\n"
                       "showpage\n";

// The converter the setting names while the scope lives.
class ConverterScope
{
public:
    explicit ConverterScope(const QString &program)
        : _previous(FBUserDefaults::standardUserDefaults()->objectForKey(Key))
    {
        FBUserDefaults::standardUserDefaults()->setObjectForKey(core::str(program), Key);
    }
    ~ConverterScope() { FBUserDefaults::standardUserDefaults()->setObjectForKey(_previous, Key); }

private:
    static inline const QString Key = QStringLiteral("convertEPSScriptPath");
    core::Id _previous;
};

QString installedScript()
{
    return core::InstallPaths::frameworkBundlePath(QStringLiteral("Tessaline")) +
           QStringLiteral("/programs/convertEPSScript");
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes,
                  bool executable = false)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Ghostscript's exit status reading the PDF file.
int ghostscriptReads(const QString &pdf)
{
    auto task = core::make<core::Task>();
    task->setLaunchPath(QStringLiteral("/usr/bin/gs"));
    task->setArguments({QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                        QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=nullpage"), pdf});
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->setStandardOutput(core::FileHandle::fileHandleWithNullDevice());
    task->launch();
    task->waitUntilExit();
    return task->terminationStatus();
}

// Points TMPDIR, which the converter's programs inherit, at a folder of the test's own while
// it lives: what a program leaves there is this run's (the shared /tmp is written by the
// other tests running meanwhile).
class WatchedTemporaryFolder
{
public:
    WatchedTemporaryFolder() : _old(qgetenv("TMPDIR")), _hadOld(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", _folder.path().toLocal8Bit());
    }
    ~WatchedTemporaryFolder()
    {
        if (_hadOld)
            qputenv("TMPDIR", _old);
        else
            qunsetenv("TMPDIR");
    }
    WatchedTemporaryFolder(const WatchedTemporaryFolder &) = delete;
    WatchedTemporaryFolder &operator=(const WatchedTemporaryFolder &) = delete;
    [[nodiscard]] QStringList entries() const
    {
        return QDir(_folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir _folder;
    QByteArray _old;
    bool _hadOld;
};

} // namespace

TEST(ImageConverter, lowerCaseEpsBecomesPdfInThePrivateFolderAndNothingIsLeftInTmp)
{
    ASSERT_TRUE(QFileInfo(installedScript()).isExecutable()) << installedScript().toStdString();
    ConverterScope scope(installedScript());
    QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/in-XXXXXX"));
    const QString input = writeFile(dir, QStringLiteral("Drawing.eps"), Eps);
    LogCapture log;
    WatchedTemporaryFolder watched;
    const QString pdf = ImageConverter::convertEPSToPDF(input);
    const QStringList left = watched.entries();
    ASSERT_FALSE(pdf.isEmpty()) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(pdf,
              QDir(core::InstallPaths::temporaryFolder()).filePath(QStringLiteral("Drawing.pdf")));
    EXPECT_EQ(log.lines(), QStringList({QStringLiteral("convertEPSToPDF ") + input,
                                        QStringLiteral("convertEPSToPDF success ") + pdf}));
    QFile made(pdf);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_TRUE(made.read(5) == "%PDF-");
    EXPECT_EQ(ghostscriptReads(pdf), 0);
    // Nothing of the run in the temporary folder its programs were given.
    EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
    // The run's own temporary folder went with it.
    EXPECT_TRUE(QDir(core::InstallPaths::temporaryFolder())
                    .entryList({QStringLiteral("eps-*")}, QDir::Dirs)
                    .isEmpty());
}

TEST(ImageConverter, failuresAnswerNone)
{
    QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/in-XXXXXX"));
    const QString marker = dir.filePath(QStringLiteral("started"));
    // A converter that notes its start, so a refused name shows no task.
    const QString noting =
        writeFile(dir, QStringLiteral("noting"),
                  QStringLiteral("#!/bin/sh\ntouch '%1'\nexit 0\n").arg(marker).toUtf8(), true);
    const QString failing = writeFile(dir, QStringLiteral("failing"), "#!/bin/sh\nexit 1\n", true);
    const QString looping =
        writeFile(dir, QStringLiteral("looping"), "#!/bin/sh\nwhile :; do :; done\n", true);
    const QString eps = writeFile(dir, QStringLiteral("in.EPS"), Eps);
    const QString ps = writeFile(dir, QStringLiteral("in.ps"), Eps);
    {
        ConverterScope scope(noting);
        EXPECT_TRUE(ImageConverter::convertEPSToPDF(ps).isEmpty());
        EXPECT_FALSE(QFile::exists(marker));
    }
    {
        ConverterScope scope(failing);
        EXPECT_TRUE(ImageConverter::convertEPSToPDF(eps).isEmpty());
    }
    {
        ConverterScope scope(dir.filePath(QStringLiteral("missing")));
        LogCapture log;
        EXPECT_TRUE(ImageConverter::convertEPSToPDF(eps).isEmpty());
        EXPECT_EQ(log.lines().size(), 2) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.lines().value(1).contains(QLatin1String("missing")))
            << log.lines().join(u'\n').toStdString();
    }
    {
        // A program that never ends is stopped at the limit; the limit is short here only to
        // keep the test quick.
        ConverterScope scope(looping);
        const int saved = ImageConverter::timeLimit();
        ImageConverter::timeLimit() = 200;
        LogCapture log;
        EXPECT_TRUE(ImageConverter::convertEPSToPDF(eps).isEmpty());
        ImageConverter::timeLimit() = saved;
        EXPECT_TRUE(log.hasLineStartingWith(QStringLiteral("convertEPSToPDF: ")));
    }
}
