/*
 * Runs the shared file manager against the real file system and checks return values, error texts
 * and what is left on disk. The fixture gives each test a fresh folder and a second one outside
 * it; files, links and modes are mostly set up with direct Qt or POSIX calls. Most expected errors
 * are the path followed by the system's text for an error number, which also pins down which path
 * the manager must name. Steps within a test build on one another, so their order matters.
 */
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Date.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Result.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace core;

namespace {

// The failure text for an error number: ": " and the system's text, in the test's locale.
QString systemMessage(int err)
{
    return QStringLiteral(": ") + systemErrorText(err);
}

// GoogleTest constructs a new fixture for each test, so both folders start empty, and
// QTemporaryDir deletes them with their contents when the fixture goes. The manager is shared and
// not owned here.
class FileManagerTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Creates or truncates the file, but not its parent folders. A failing ASSERT leaves only this
    // helper, so the calling test runs on with the failure recorded.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker for a file that cannot be opened keeps it apart from an empty file, which gives
    // an empty array.
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    int modeOf(const QString &name) const
    {
        // Zeroed first because the result of lstat is not looked at: a missing file reads as mode
        // 0. lstat does not follow links, so a link would report its own mode.
        struct stat st
        {
        };
        ::lstat(QFile::encodeName(path(name)).constData(), &st);
        // Drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
        // 0640.
        return int(st.st_mode & 07777);
    }
    // A folder outside the trees under test, reached through a link inside them.
    void makeOutsideTarget()
    {
        ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("keep"))));
        QFile f(outside.filePath(QStringLiteral("keep/file")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    QTemporaryDir outside;
    FileManager *fm = FileManager::defaultManager();
    // Filled by the manager through a pointer. The tests read it after a call that returned false,
    // or print it when a call fails unexpectedly.
    QString error;
};

// A null array gives an empty list, so a failed listing shows as a mismatch instead of a crash.
// The order is kept, so comparisons also check the order of the entries.
QStringList names(const Ref<Array> &a)
{
    QStringList out;
    if (a)
        for (const Id &e : *a)
            out << textOf(e);
    return out;
}

} // namespace

TEST_F(FileManagerTest, ExistenceAndDirectories)
{
    write(QStringLiteral("file"), "x");
    ASSERT_EQ(::symlink("missing-target",
                        QFile::encodeName(path(QStringLiteral("dangling"))).constData()),
              0);
    // Starts as the opposite of the expected answer, so the first check proves that the call
    // really wrote it.
    bool isDirectory = true;
    EXPECT_TRUE(fm->fileExistsAtPath(path(QStringLiteral("file")), &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(fm->fileExistsAtPath(dir.path(), &isDirectory));
    EXPECT_TRUE(isDirectory);
    // Existence is judged through the link: a dangling one counts as absent here, yet the folder
    // listing further down still contains it.
    EXPECT_FALSE(fm->fileExistsAtPath(path(QStringLiteral("dangling"))));
    // The flag is still true from the folder before, so this shows that a missing path resets it
    // to false.
    EXPECT_FALSE(fm->fileExistsAtPath(path(QStringLiteral("none")), &isDirectory));
    EXPECT_FALSE(isDirectory);

    // Without the flag for intermediate folders the missing parent is an error, and the text names
    // the requested path rather than the parent "a".
    EXPECT_FALSE(fm->createDirectoryAtPath(path(QStringLiteral("a/b/c")), false, 0777, &error));
    EXPECT_EQ(error, path(QStringLiteral("a/b/c")) + systemMessage(ENOENT));
    EXPECT_TRUE(fm->createDirectoryAtPath(path(QStringLiteral("a/b/c")), true, 0700, &error))
        << error.toStdString();
    // Folders made on the way get the requested mode too, not just the last one.
    EXPECT_EQ(modeOf(QStringLiteral("a/b")), 0700);
    EXPECT_TRUE(fm->createDirectoryAtPath(path(QStringLiteral("a/b/c")), true)); // there already
    EXPECT_FALSE(fm->createDirectoryAtPath(path(QStringLiteral("a/b/c")), false, 0777, &error));
    EXPECT_EQ(error, path(QStringLiteral("a/b/c")) + systemMessage(EEXIST));
    // A regular file stands where a parent folder is needed, so even creating intermediates cannot
    // succeed.
    EXPECT_FALSE(fm->createDirectoryAtPath(path(QStringLiteral("file/sub")), true, 0777, &error));

    EXPECT_EQ(
        names(fm->contentsOfDirectoryAtPath(dir.path())),
        (QStringList{QStringLiteral("a"), QStringLiteral("dangling"), QStringLiteral("file")}));
    EXPECT_EQ(names(fm->directoryContentsAtPath(path(QStringLiteral("a")))),
              QStringList{QStringLiteral("b")});
    // A failed listing returns null, which differs from the empty array of an empty folder.
    EXPECT_FALSE(fm->contentsOfDirectoryAtPath(path(QStringLiteral("none")), &error));
    EXPECT_EQ(error, path(QStringLiteral("none")) + systemMessage(ENOENT));
}

TEST_F(FileManagerTest, WholeFilesAreWrittenAtomicallyAndRead)
{
    const QString file = path(QStringLiteral("settings.plist"));
    EXPECT_TRUE(fm->createFileAtPathContents(file, make<Data>(QByteArray("first")), 0600, &error))
        << error.toStdString();
    EXPECT_EQ(modeOf(QStringLiteral("settings.plist")), 0600);
    EXPECT_TRUE(fm->createFileAtPathContents(file, make<Data>(QByteArray("second"))));
    EXPECT_EQ(modeOf(QStringLiteral("settings.plist")), 0600); // a replaced file keeps its mode
    EXPECT_EQ(fm->contentsAtPath(file)->bytes(), "second");
    // Null data is accepted and makes an empty file. Reading that file must then give a Data
    // object of length 0, not null, or the next check would dereference null.
    EXPECT_TRUE(fm->createFileAtPathContents(path(QStringLiteral("empty")), nullptr));
    EXPECT_EQ(fm->contentsAtPath(path(QStringLiteral("empty")))->length(), 0);
    // No temporary file stays behind.
    EXPECT_EQ(names(fm->contentsOfDirectoryAtPath(dir.path())),
              (QStringList{QStringLiteral("empty"), QStringLiteral("settings.plist")}));

    EXPECT_FALSE(fm->contentsAtPath(path(QStringLiteral("none"))));
    EXPECT_FALSE(fm->createFileAtPathContents(path(QStringLiteral("no/such/folder/f")),
                                              make<Data>(QByteArray("x")), -1, &error));
    // Checks only the beginning, so the error must name the requested file while the reason after
    // it stays open.
    EXPECT_TRUE(error.startsWith(path(QStringLiteral("no/such/folder/f")))) << error.toStdString();
}

// A symbolic link at the target is replaced by the new file, never written through: the
// file it points to, outside the folder, stays as it was, and so does a missing target.
TEST_F(FileManagerTest, AtomicWritesReplaceALinkAtTheTarget)
{
    makeOutsideTarget();
    const QString kept = outside.filePath(QStringLiteral("keep/file"));
    {
        // The helper leaves this file empty, so it gets known bytes to compare with at the end.
        // The inner block closes the file, which flushes it before the manager runs.
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("outside");
    }
    ::chmod(QFile::encodeName(kept).constData(), 0644);
    const QString missing = outside.filePath(QStringLiteral("missing"));
    // Covers a link to an existing file and a link to nothing; writing through the second would
    // create the missing file.
    for (const QString &pointsTo : {kept, missing}) {
        SCOPED_TRACE(pointsTo.toStdString());
        const QString link = path(QStringLiteral("settings.plist"));
        // The first round leaves a regular file under this name, and symlink fails with EEXIST if
        // the name is taken. In the first round there is nothing to remove, so the result is
        // ignored.
        QFile::remove(link);
        ASSERT_EQ(
            ::symlink(QFile::encodeName(pointsTo).constData(), QFile::encodeName(link).constData()),
            0);
        EXPECT_TRUE(fm->createFileAtPathContents(link, make<Data>(QByteArray("new")), -1, &error))
            << error.toStdString();
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(read(QStringLiteral("settings.plist")), "new");
        EXPECT_EQ(names(fm->contentsOfDirectoryAtPath(dir.path())),
                  QStringList{QStringLiteral("settings.plist")});
    }
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "outside");
    EXPECT_FALSE(QFileInfo::exists(missing));

    // Nor is a folder at the target written into or replaced.
    EXPECT_FALSE(
        fm->createFileAtPathContents(outside.path(), make<Data>(QByteArray("x")), -1, &error));
    EXPECT_EQ(error, outside.path() + systemMessage(EISDIR));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST_F(FileManagerTest, Attributes)
{
    write(QStringLiteral("f"), "12345");
    ::chmod(QFile::encodeName(path(QStringLiteral("f"))).constData(), 0640);
    ASSERT_EQ(::symlink("f", QFile::encodeName(path(QStringLiteral("link"))).constData()), 0);
    auto a = fm->fileAttributesAtPath(path(QStringLiteral("f")));
    // Stops here on null, since the following checks dereference the dictionary.
    ASSERT_TRUE(a);
    EXPECT_EQ(cast<Number>(a->objectForKey(FileSize))->longLongValue(), 5);
    EXPECT_EQ(a->stringForKey(FileType), FileTypeRegular);
    EXPECT_EQ(cast<Number>(a->objectForKey(FilePosixPermissions))->intValue(), 0640);
    EXPECT_EQ(cast<Number>(a->objectForKey(FileOwnerAccountID))->longLongValue(), ::getuid());
    double modified = cast<Date>(a->objectForKey(FileModificationDate))->timeIntervalSince1970();
    // Qt reports whole milliseconds while the attribute may carry finer fractions, so 12.3456
    // against 12.345 must still pass; two milliseconds cover the difference.
    EXPECT_NEAR(modified,
                QFileInfo(path(QStringLiteral("f"))).lastModified().toMSecsSinceEpoch() / 1000.0,
                0.002);

    // Links are followed by default, so the type is the target's. Passing false describes the link
    // itself.
    EXPECT_EQ(fm->fileAttributesAtPath(path(QStringLiteral("link")))->stringForKey(FileType),
              FileTypeRegular);
    EXPECT_EQ(fm->fileAttributesAtPath(path(QStringLiteral("link")), false)->stringForKey(FileType),
              FileTypeSymbolicLink);
    EXPECT_EQ(fm->fileAttributesAtPath(dir.path())->stringForKey(FileType), FileTypeDirectory);
    EXPECT_FALSE(fm->fileAttributesAtPath(path(QStringLiteral("none"))));
}

TEST_F(FileManagerTest, RemovingATreeLeavesWhatItsLinksPointTo)
{
    makeOutsideTarget();
    ASSERT_TRUE(fm->createDirectoryAtPath(path(QStringLiteral("tree/sub")), true));
    write(QStringLiteral("tree/sub/f"), "x");
    // Deleting a file needs write permission on its folder, not on the file, so a read-only file
    // must not stop the removal.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("tree/sub/f"))).constData(), 0400), 0);
    // The link leads to a folder with a file in it. A removal that descended through it would
    // delete keep/file, which is checked below.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath(QStringLiteral("keep"))).constData(),
                        QFile::encodeName(path(QStringLiteral("tree/out"))).constData()),
              0);
    EXPECT_TRUE(fm->removeFileAtPath(path(QStringLiteral("tree")), &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree"))));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep/file"))));
    EXPECT_FALSE(fm->removeFileAtPath(path(QStringLiteral("tree")), &error));
    EXPECT_EQ(error, path(QStringLiteral("tree")) + systemMessage(ENOENT));
}

TEST_F(FileManagerTest, CopyingATree)
{
    makeOutsideTarget();
    ASSERT_TRUE(fm->createDirectoryAtPath(path(QStringLiteral("src/sub")), true));
    write(QStringLiteral("src/sub/script"), "#!/bin/sh\n");
    // Sets an execute bit that a newly written file does not get by itself, so the mode check on
    // the copy fails unless modes are carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("src/sub/script"))).constData(), 0750),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath(QStringLiteral("keep"))).constData(),
                        QFile::encodeName(path(QStringLiteral("src/out"))).constData()),
              0);

    EXPECT_TRUE(fm->copyPath(path(QStringLiteral("src")), path(QStringLiteral("dst")), &error))
        << error.toStdString();
    EXPECT_EQ(read(QStringLiteral("dst/sub/script")), "#!/bin/sh\n");
    EXPECT_EQ(modeOf(QStringLiteral("dst/sub/script")), 0750);
    // The link is copied as a link.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("dst/out"))).symLinkTarget(),
              outside.filePath(QStringLiteral("keep")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("src/sub/script"))));

    // The destination exists from the first copy. It is refused rather than merged into, and the
    // error names the destination, not the source.
    EXPECT_FALSE(fm->copyPath(path(QStringLiteral("src")), path(QStringLiteral("dst")), &error));
    EXPECT_EQ(error, path(QStringLiteral("dst")) + systemMessage(EEXIST));
    // A missing source must fail without leaving an empty destination behind.
    EXPECT_FALSE(fm->copyPath(path(QStringLiteral("none")), path(QStringLiteral("dst2")), &error));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dst2"))));
}

TEST_F(FileManagerTest, MovingRefusesToReplace)
{
    // The contents differ, so the checks after the refused move would show either file being
    // overwritten or lost.
    write(QStringLiteral("a"), "A");
    write(QStringLiteral("b"), "B");
    EXPECT_FALSE(fm->movePath(path(QStringLiteral("a")), path(QStringLiteral("b")), &error));
    EXPECT_EQ(error, path(QStringLiteral("b")) + systemMessage(EEXIST));
    EXPECT_EQ(read(QStringLiteral("a")), "A");
    EXPECT_EQ(read(QStringLiteral("b")), "B");
    EXPECT_TRUE(fm->movePath(path(QStringLiteral("a")), path(QStringLiteral("c")), &error));
    EXPECT_EQ(read(QStringLiteral("c")), "A");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a"))));
}

TEST_F(FileManagerTest, MovingAcrossFileSystemsCopiesThenRemoves)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/quillary-test-XXXXXX"));
    struct stat here
    {
    }, there{};
    // A rename works only within one file system, so equal device numbers would leave the
    // copy-then-remove route unused. The skip also covers systems where the second folder cannot
    // be made, and it returns from the test.
    if (!other.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    ASSERT_TRUE(fm->createDirectoryAtPath(path(QStringLiteral("tree/sub")), true));
    write(QStringLiteral("tree/sub/f"), "x");
    const QString target = other.filePath(QStringLiteral("tree"));
    EXPECT_TRUE(fm->movePath(path(QStringLiteral("tree")), target, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree"))));
    QFile moved(target + QStringLiteral("/sub/f"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "x");
}

TEST_F(FileManagerTest, CurrentDirectoryAndThePrivateTemporaryFolder)
{
    // The working directory belongs to the whole process. It is put back below, because this
    // test's folder is deleted afterwards and later tests would otherwise run inside a removed
    // folder.
    const QString before = fm->currentDirectoryPath();
    EXPECT_TRUE(fm->changeCurrentDirectoryPath(dir.path()));
    // The system reports the working directory with links resolved, so the expected path must be
    // canonical as well.
    EXPECT_EQ(fm->currentDirectoryPath(), QFileInfo(dir.path()).canonicalFilePath());
    EXPECT_FALSE(fm->changeCurrentDirectoryPath(path(QStringLiteral("none"))));
    EXPECT_TRUE(fm->changeCurrentDirectoryPath(before));

    const QString tmp = fm->temporaryDirectory();
    ASSERT_FALSE(tmp.isEmpty());
    struct stat st
    {
    };
    // lstat does not follow links, so a link standing in for the folder would fail the directory
    // check.
    ASSERT_EQ(::lstat(QFile::encodeName(tmp).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    // No bit may be set for group or others: 0700 & 077 is 0, while 0755 & 077 would leave 055.
    EXPECT_EQ(st.st_mode & 077, 0u);
    // Cleaning drops a trailing slash, so "/tmp/" would be caught too.
    EXPECT_NE(QDir::cleanPath(tmp), QStringLiteral("/tmp"));
    EXPECT_EQ(fm->temporaryDirectory(), tmp);
}
