/*
 * Asks the shared workspace to open files, folders and programs and checks what reaches the
 * recorder that serves as its opener in most of these tests. The recorder is shared by the whole
 * process, so the fixture empties it before each test and makes a new paper.pdf in a temporary
 * directory. The last test takes the recorder away for its own duration and has a shell script
 * named xdg-open report through a FIFO what it was started with.
 */
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/files/Workspace.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/testing/WorkspaceRecorder.h>

#include <platform/core/values/Data.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>
#include <tests/support/ScopedEnv.h>

using namespace ui;
using core::Ref;

namespace {

class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WorkspaceRecorder::shared().clear();
        file = dir.path() + QStringLiteral("/paper.pdf");
        // Opening for writing creates the file, which stays empty; it has to exist because the
        // workspace refuses missing paths. It is closed when f goes out of scope.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const std::vector<WorkspaceRecorder::Call> &calls()
    {
        return WorkspaceRecorder::shared().calls();
    }

    // Deletes the directory and all that the test put into it when the fixture is destroyed.
    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(WorkspaceTest, OpeningAFileReachesTheOpenerWithItsPath)
{
    Workspace *workspace = Workspace::sharedWorkspace();
    EXPECT_TRUE(workspace->openFile(file));
    EXPECT_TRUE(workspace->openTempFile(file));
    EXPECT_FALSE(workspace->openFile(dir.path() + QStringLiteral("/missing.pdf")));
    EXPECT_TRUE(workspace->selectFileInFileViewerRootedAtPath(file, QString()));
    // Four requests but three records: the missing file is refused before the opener is asked.
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[0].url.toLocalFile(), file);
    EXPECT_EQ(calls()[1].url.toLocalFile(), file);
    EXPECT_EQ(calls()[2].url.toLocalFile(), dir.path()) << "the folder that holds the file";
    workspace->noteFileSystemChanged(dir.path());
}

TEST_F(WorkspaceTest, AnApplicationIsStartedWithThePathAsItsOnlyArgument)
{
    Workspace *workspace = Workspace::sharedWorkspace();
    // A program by full path or by name; an application bundle of another system is none.
    EXPECT_TRUE(workspace->openFileWithApplication(file, QStringLiteral("/bin/true")));
    EXPECT_TRUE(workspace->openFileWithApplication(file, QStringLiteral("true")));
    EXPECT_FALSE(
        workspace->openFileWithApplication(file, QStringLiteral("/Applications/TextEdit.app")));
    EXPECT_FALSE(workspace->openFileWithApplication(file, QStringLiteral("no-such-program-here")));
    // A directory exists and carries execute permission too, yet it must not pass for a program.
    EXPECT_FALSE(workspace->openFileWithApplication(file, dir.path()));
    // Here the program is good and the file is missing, so both are checked before anything is
    // started.
    EXPECT_FALSE(workspace->openFileWithApplication(dir.path() + QStringLiteral("/missing"),
                                                    QStringLiteral("/bin/true")));
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].program, "/bin/true");
    EXPECT_EQ(calls()[0].arguments, QStringList{file});
    // The bare name was looked up and became a full path. Its directory depends on the machine, so
    // the end alone is compared.
    EXPECT_TRUE(calls()[1].program.endsWith(QStringLiteral("/true")));
}

TEST_F(WorkspaceTest, IconsComeWithoutADisplay)
{
    Workspace *workspace = Workspace::sharedWorkspace();
    // An empty and an unknown type must still give a 32 x 32 icon, not null.
    for (const QString &type : {QStringLiteral("pdf"), QStringLiteral("tex"), QString(),
                                QStringLiteral("no-such-type"), FolderFileType}) {
        Ref<Image> icon = workspace->iconForFileType(type);
        ASSERT_TRUE(icon) << type.toStdString();
        EXPECT_EQ(icon->size(), core::Size(32, 32));
    }
    EXPECT_EQ(workspace->iconForFile(dir.path()), workspace->iconForFileType(FolderFileType));
    // The type is taken from the path's extension and its case does not matter: paper.pdf gets the
    // icon of "PDF".
    EXPECT_EQ(workspace->iconForFile(file), workspace->iconForFileType(QStringLiteral("PDF")));
    EXPECT_EQ(FileWrapper::initWithPath(dir.path())->icon(),
              workspace->iconForFileType(FolderFileType));
    EXPECT_EQ(FileWrapper::initWithPath(file)->icon(),
              workspace->iconForFileType(QStringLiteral("pdf")));
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty());
    EXPECT_TRUE(calls().empty());
}

namespace {

// The desktop's opener in place of the test main's recorder while it lives.
struct DesktopOpener
{
    DesktopOpener() { Workspace::setOpener(nullptr); }
    // Runs even when a failed ASSERT leaves the test early, so later tests find the recorder in
    // place again.
    ~DesktopOpener() { Workspace::setOpener(&WorkspaceRecorder::shared()); }
};

// What a stand-in writes into the FIFO; empty when nothing comes within a minute.
QByteArray readFifo(const QString &path)
{
    // Without O_NONBLOCK the open would wait for a writer, and forever if the script was never
    // started.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray text;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 60000) > 0) {
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
        // The script's single line is complete at its newline, so there is no need to wait for the
        // writer to close.
        if (text.endsWith('\n'))
            break;
    }
    ::close(fd);
    return text;
}

} // namespace

TEST_F(WorkspaceTest, WhereQtOpensNothingADesktopSessionsOpenerIsStarted)
{
    // A stand-in xdg-open first on PATH that tells what it got through a FIFO.
    const QString bin = dir.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // Writes the number of arguments and the first one, such as "1|/tmp/x/paper.pdf". The
    // redirection waits until the FIFO has a reader, and readFifo comes after openFile, so
    // openFile must return without waiting for the script.
    opener.write("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > \"$OPENED\"\n");
    // Closing flushes the script; Linux also refuses to execute a file that is still open for
    // writing.
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString fifo = dir.path() + QStringLiteral("/opened");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ScopedEnv path("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    ScopedEnv opened("OPENED", QFile::encodeName(fifo));
    // A Wayland session on the developer's machine would otherwise count as a desktop in the check
    // without one.
    ScopedEnv wayland("WAYLAND_DISPLAY", QByteArray());
    DesktopOpener desktop;
    {
        ScopedEnv display("DISPLAY", QByteArray());
        EXPECT_FALSE(Workspace::sharedWorkspace()->openFile(file)) << "no desktop session";
    }
    // Any display name will do, as the script never connects to it.
    ScopedEnv display("DISPLAY", ":77");
    EXPECT_TRUE(Workspace::sharedWorkspace()->openFile(file));
    EXPECT_EQ(readFifo(fifo), "1|" + QFile::encodeName(file) + '\n');
}
