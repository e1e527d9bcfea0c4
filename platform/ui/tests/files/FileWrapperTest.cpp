/*
 * Checks file wrappers, trees of files, folders and links held in memory, against real folders in
 * temporary directories. The tree goes from disk to wrapper, to serialized bytes, back to a
 * wrapper and out to disk, and a text form of it is compared at each stage. Other tests feed the
 * reader hand-built and randomly damaged bytes, try names and links that would lead out of the
 * target folder, and check that reading many files in turn does not mix their contents. The
 * helpers at the top make the sample folder and its expected text, which must change together.
 */
#include <platform/ui/files/FileWrapper.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Date.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/DamagedInput.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ui;
using core::Ref;

namespace {

// Creates missing parent folders and replaces earlier contents. The ASSERT leaves only this helper
// when the file can't be opened, so the calling test goes on and fails later at its own checks.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened and an empty one both give an empty array, so a caller that must
// tell them apart needs a check of its own.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Moves a file's modification date, so a change never depends on the clock's resolution.
void touch(const QString &path, time_t seconds)
{
    // The first entry is the access time, left alone by UTIME_OMIT, and the second the
    // modification time. With AT_SYMLINK_NOFOLLOW a link would get the date itself, not its
    // target.
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The wrapper's tree as text: kind, name and contents, one line per entry, sorted.
QString treeOf(const FileWrapper &w, const QString &indent = {})
{
    QString out;
    if (w.isRegularFile())
        out += indent + QStringLiteral("file ") +
               QString::fromUtf8(w.regularFileContents()->bytes()) + u'\n';
    else if (w.isSymbolicLink())
        out += indent + QStringLiteral("link -> ") + w.symbolicLinkDestination() + u'\n';
    else if (const Ref<core::Dictionary> entries = w.fileWrappers())
        for (const core::Dictionary::Entry &e : *entries) {
            // The name comes from the folder's key, not from the child's own preferred name.
            // Entries are printed in the dictionary's own order, with no sorting here, so the
            // expected texts depend on that order.
            out += indent + core::textOf(e.key) + u'\n';
            out += treeOf(*core::cast<FileWrapper>(e.value), indent + QStringLiteral("  "));
        }
    return out;
}

// The folder of the example: a LaTeX file, a figure and a sub-folder with a link.
QString makeFolder(const QTemporaryDir &dir)
{
    const QString folder = dir.path() + QStringLiteral("/project");
    write(folder + QStringLiteral("/paper.tex"), "\\documentclass{article}\n");
    write(folder + QStringLiteral("/figure.pdf"), "%PDF-1.4\n%a figure\n");
    write(folder + QStringLiteral("/sub/notes.txt"), "notes\n");
    write(folder + QStringLiteral("/sub/deeper/data.bin"), "\x01\x02\x03");
    // The link is relative, so it still points to its neighbour when the whole folder is copied
    // elsewhere.
    EXPECT_TRUE(QFile::link(QStringLiteral("notes.txt"), folder + QStringLiteral("/sub/latest")));
    ::chmod(QFile::encodeName(folder + QStringLiteral("/paper.tex")).constData(), 0640);
    return folder;
}

// treeOf adds a line break after the contents, so a file that itself ends in one, such as
// "notes\n", leaves an empty line, while data.bin, three bytes without a break, does not.
const QString expected = QStringLiteral("figure.pdf\n"
                                        "  file %PDF-1.4\n%a figure\n\n"
                                        "paper.tex\n"
                                        "  file \\documentclass{article}\n\n"
                                        "sub\n"
                                        "  deeper\n"
                                        "    data.bin\n"
                                        "      file \x01\x02\x03\n"
                                        "  latest\n"
                                        "    link -> notes.txt\n"
                                        "  notes.txt\n"
                                        "    file notes\n\n");

} // namespace

// Takes the sample folder through the whole round: read, serialize, read back, write to a new
// place and read again. The copy is made from the deserialized wrapper, so whatever serializing
// loses would also be missing on disk.
TEST(FileWrapper, AFolderSurvivesReadingSerializingAndWritingElsewhere)
{
    QTemporaryDir dir;
    const QString folder = makeFolder(dir);
    Ref<FileWrapper> wrapper = FileWrapper::initWithPath(folder);
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(wrapper->isDirectory());
    EXPECT_EQ(wrapper->preferredFilename(), "project");
    EXPECT_EQ(treeOf(*wrapper), expected);

    Ref<FileWrapper> back =
        FileWrapper::initWithSerializedRepresentation(wrapper->serializedRepresentation());
    ASSERT_TRUE(back);
    EXPECT_EQ(treeOf(*back), expected);
    EXPECT_EQ(back->preferredFilename(), "project");
    // treeOf shows no dates or permissions, so the attributes are compared separately.
    EXPECT_TRUE(back->fileAttributes()->isEqual(wrapper->fileAttributes().get()));

    const QString copy = dir.path() + QStringLiteral("/copy");
    ASSERT_TRUE(back->writeToFileAtomicallyUpdateFilenames(copy, true, true));
    // The last argument asks for the file names to be updated, so the wrapper now carries the name
    // it was written under.
    EXPECT_EQ(back->filename(), "copy");
    Ref<FileWrapper> written = FileWrapper::initWithPath(copy);
    ASSERT_TRUE(written);
    EXPECT_EQ(treeOf(*written), expected);
    // Qt answers the target as an absolute path, worked out from the link's own folder. A path
    // inside the copy shows that the link stayed relative and does not lead back to the original
    // project.
    EXPECT_EQ(QFileInfo(copy + QStringLiteral("/sub/latest")).symLinkTarget(),
              copy + QStringLiteral("/sub/notes.txt"));
    // Modification dates and permissions come along, so the copy needs no update.
    EXPECT_FALSE(back->needsToBeUpdatedFromPath(copy));
    EXPECT_EQ(QFileInfo(copy + QStringLiteral("/paper.tex")).permissions(),
              QFileInfo(folder + QStringLiteral("/paper.tex")).permissions());
    EXPECT_EQ(QFileInfo(copy + QStringLiteral("/paper.tex")).lastModified(),
              QFileInfo(folder + QStringLiteral("/paper.tex")).lastModified());
    // Hidden entries are listed too, so a temporary file left over from the atomic writing would
    // show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"copy", "project"}))
        << "nothing left beside the target";
}

// Changes the folder one way at a time: contents, date, an added file, a removed file. After the
// first three the wrapper is brought up to date again, so each next check can only be answered by
// the newest change.
TEST(FileWrapper, ItNeedsAnUpdateOnlyAfterTheFolderChanged)
{
    QTemporaryDir dir;
    const QString folder = makeFolder(dir);
    Ref<FileWrapper> wrapper = FileWrapper::initWithPath(folder);
    EXPECT_FALSE(wrapper->needsToBeUpdatedFromPath(folder));
    // updateFromPath returns whether it had anything to do, so an unchanged folder gives false.
    EXPECT_FALSE(wrapper->updateFromPath(folder));

    const QString notes = folder + QStringLiteral("/sub/notes.txt");
    // The new text has 12 bytes and the old one 6, so the change can be seen from the size even if
    // both writes carry the same date.
    write(notes, "other notes\n");
    EXPECT_TRUE(wrapper->needsToBeUpdatedFromPath(folder)) << "changed";
    EXPECT_TRUE(wrapper->updateFromPath(folder));
    EXPECT_FALSE(wrapper->needsToBeUpdatedFromPath(folder));
    EXPECT_EQ(core::cast<FileWrapper>(core::cast<FileWrapper>(wrapper->fileWrappers()->objectForKey(
                                                                  QStringLiteral("sub")))
                                          ->fileWrappers()
                                          ->objectForKey(QStringLiteral("notes.txt")))
                  ->regularFileContents()
                  ->bytes(),
              "other notes\n");

    // Nothing but the date differs now, so it alone must be enough to ask for an update.
    touch(notes, 1000000000); // same size, other date
    EXPECT_TRUE(wrapper->needsToBeUpdatedFromPath(folder));
    wrapper->updateFromPath(folder);

    write(folder + QStringLiteral("/new.txt"), "new\n");
    EXPECT_TRUE(wrapper->needsToBeUpdatedFromPath(folder)) << "added";
    wrapper->updateFromPath(folder);
    EXPECT_FALSE(wrapper->needsToBeUpdatedFromPath(folder));

    QFile::remove(folder + QStringLiteral("/paper.tex"));
    EXPECT_TRUE(wrapper->needsToBeUpdatedFromPath(folder)) << "removed";
    // A path where nothing exists counts as changed; it is not an error.
    EXPECT_TRUE(wrapper->needsToBeUpdatedFromPath(dir.path() + QStringLiteral("/nothing")));
}

// Reads a stored representation from the source tree, which guards the format: files saved earlier
// must keep opening with the same names, contents, dates and permissions.
TEST(FileWrapper, AnOlderRepresentationReadsBack)
{
    const QByteArray fixture =
        read(QStringLiteral(QUILLARY_SOURCE_DIR "/platform/ui/tests/data/files/folder-v1.qfwr"));
    // read gives an empty array for a missing file, so this tells a fixture that was not found
    // from one that can't be parsed.
    ASSERT_FALSE(fixture.isEmpty());
    // From here on the local name hides the helper read. The reference w below points into this
    // result, which therefore has to live until the end of the test.
    core::Result<Ref<FileWrapper>> read = FileWrapper::readSerializedRepresentation(fixture);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const Ref<FileWrapper> &w = read.value();
    EXPECT_EQ(w->preferredFilename(), "project");
    EXPECT_EQ(treeOf(*w), QString::fromUtf8("figure.pdf\n"
                                            "  file %PDF-1.4\n%fixture\n\n"
                                            "paper.tex\n"
                                            "  file \\documentclass{article}\n\n"
                                            "sub\n"
                                            "  latest\n"
                                            "    link -> notes.txt\n"
                                            "  notes.txt\n"
                                            "    file Notizen über Figuren\n\n"));
    Ref<FileWrapper> paper =
        core::cast<FileWrapper>(w->fileWrappers()->objectForKey(QStringLiteral("paper.tex")));
    Ref<core::Dictionary> attributes = paper->fileAttributes();
    // A double near 1.7 billion has steps of about 0.00000024, so this comparison shows that the
    // fraction of the second is kept, but not each single nanosecond.
    EXPECT_DOUBLE_EQ(core::cast<core::Date>(attributes->objectForKey(core::FileModificationDate))
                         ->timeIntervalSince1970(),
                     1700000000.123456789);
    EXPECT_EQ(
        core::cast<core::Number>(attributes->objectForKey(core::FilePosixPermissions))->intValue(),
        0644);
    // This version writes the same bytes.
    EXPECT_EQ(w->serializedRepresentation()->bytes(), fixture);
}

// Builds small representations by hand, each with one defect, and compares the complete error
// text. The offset in it is where the reader stood when it gave up, usually just after the faulty
// part, so the helpers below have to match the format byte for byte.
TEST(FileWrapper, DamagedRepresentationsAreRefusedWithAnError)
{
    // A node is one byte for the kind, the length of the name in four bytes with the highest
    // first, the name, and then whatever the kind needs. The length goes through eight hex digits:
    // 11 becomes "0000000b" and so the bytes 0, 0, 0, 11.
    auto node = [](char kind, const QByteArray &name, const QByteArray &rest) {
        QByteArray n(1, kind);
        n += QByteArray::fromHex(QByteArray::number(name.size(), 16).rightJustified(8, '0')) + name;
        return n + rest;
    };
    // After the name come one byte of flags and eight bytes of length, all zero. With the name "x"
    // that makes 1 + 4 + 1 + 1 + 8 = 15 bytes.
    auto emptyFile = [&](const QByteArray &name) {
        return node('\1', name, QByteArray("\0", 1) + QByteArray(8, '\0'));
    };
    // A folder named "f" with no flags and a count of one, followed by the entry's key and the
    // child node. Key and child each carry a name, so either can be made bad alone. After the five
    // bytes of the head the key starts at offset 20: with ".." the reader has reached 22, with
    // "a/b" 23.
    auto folderOf = [&](const QByteArray &key, const QByteArray &child) {
        return node(
            '\2', "f",
            QByteArray("\0\0\0\0\1", 5) +
                QByteArray::fromHex(QByteArray::number(key.size(), 16).rightJustified(8, '0')) +
                key + child);
    };
    const QByteArray head("QFWR\1", 5);
    struct Case
    {
        // A plain literal converted to QByteArray ends at its first zero byte, so the inputs that
        // contain zeros are built with an explicit length.
        QByteArray bytes;
        const char *error;
    };
    // Each round wraps the node in a folder that puts 16 bytes in front of it. The expected offset
    // 1621 is 5 + 101 * 16, the start of the node that has 101 folders around it, so 120 rounds
    // are enough to pass the limit.
    QByteArray deep = emptyFile("x");
    for (int i = 0; i < 120; ++i)
        deep = folderOf("d", deep);
    // The offsets can be added up by hand. A bad child name in a good entry: the key "ok" ends at
    // 22, the child's kind and length take 5 more bytes and "../../.profile" 14, which gives 41.
    // For the name that is there twice, the first key ends at 21, its file at 36, and the second
    // length and key at 41.
    const Case cases[] = {
        {"", "serialized file wrapper: not a serialized file wrapper"},
        {"QFWX\1", "serialized file wrapper: not a serialized file wrapper"},
        {"QFWR", "serialized file wrapper: data ends early at offset 4"},
        {"QFWR\2", "serialized file wrapper: unknown version 2"},
        {head + node('\7', "", ""),
         "serialized file wrapper: unknown kind 7 (node at 5) at offset 6"},
        {head + emptyFile("x") + "!", "serialized file wrapper: data after the end at offset 20"},
        {head + folderOf("..", emptyFile("a")),
         "serialized file wrapper: a file name is not one path component at offset 22"},
        {head + folderOf("a/b", emptyFile("a")),
         "serialized file wrapper: a file name is not one path component at offset 23"},
        {head + folderOf(QByteArray("a\0b", 3), emptyFile("a")),
         "serialized file wrapper: a file name is not one path component at offset 23"},
        {head + folderOf("", emptyFile("a")),
         "serialized file wrapper: a file name is not one path component at offset 20"},
        {head + folderOf(".", emptyFile("a")),
         "serialized file wrapper: a file name is not one path component at offset 21"},
        {head + folderOf("ok", emptyFile("../../.profile")),
         "serialized file wrapper: a file name is not one path component at offset 41"},
        {head + emptyFile("/etc/passwd"),
         "serialized file wrapper: a file name is not one path component at offset 21"},
        {head + node('\2', "f",
                     QByteArray("\0\0\0\0\2\0\0\0\1a", 10) + emptyFile("a") +
                         QByteArray("\0\0\0\1a", 5) + emptyFile("a")),
         "serialized file wrapper: a file name is there twice at offset 41"},
        {head + folderOf("\xff", emptyFile("a")),
         "serialized file wrapper: a name is not UTF-8 at offset 21"},
        {head + node('\1', "x", QByteArray("\4", 1)),
         "serialized file wrapper: unknown flags 4 at offset 12"},
        {head + node('\1', "x", QByteArray("\2\xff\xff", 3) + QByteArray(8, '\0')),
         "serialized file wrapper: bad permissions at offset 14"},
        {head + node('\1', "x", QByteArray("\0\xff\xff\xff\xff\xff\xff\xff\xff", 9)),
         "serialized file wrapper: data ends early at offset 20"},
        {head + node('\3', "l", QByteArray("\0\0\0\0\0", 5)),
         "serialized file wrapper: bad link destination at offset 16"},
        {head + deep, "serialized file wrapper: folders nested too deeply at offset 1621"},
    };
    for (const Case &c : cases) {
        core::Result<Ref<FileWrapper>> r = FileWrapper::readSerializedRepresentation(c.bytes);
        ASSERT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.error(), QString::fromUtf8(c.error));
    }
    // The shorter entry point gives no error text, only an empty reference, both for a head with
    // no node after it and for no data at all.
    EXPECT_FALSE(FileWrapper::initWithSerializedRepresentation(core::Data::with("QFWR\1")));
    EXPECT_FALSE(FileWrapper::initWithSerializedRepresentation(nullptr));
}

// Every truncation and thousands of seeded byte flips of a real representation: each is
// read or refused, never crashes (also run under AddressSanitizer).
TEST(FileWrapper, DamagedRepresentationsNeverCrash)
{
    QTemporaryDir dir;
    // The bytes are kept in a variable of their own, since the wrapper made here is gone after
    // this statement.
    const QByteArray good =
        FileWrapper::initWithPath(makeFolder(dir))->serializedRepresentation()->bytes();
    ASSERT_TRUE(FileWrapper::readSerializedRepresentation(good).ok());
    // Each proper beginning, from no bytes up to all but the last, must be refused; a shortened
    // tree must not pass as a smaller valid one.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_FALSE(FileWrapper::readSerializedRepresentation(good.left(n)).ok()) << n;
    Damage damage;
    damage.copies = 20000;
    // With these bytes left whole, a copy is not turned away at the head, and the damage reaches
    // the code that reads the nodes.
    damage.keepHead = 5; // the magic number and the version
    forEachDamagedCopy(
        good,
        [](const QByteArray &bad) {
            // Either outcome is fine here. A copy that is accepted gets serialized again, so the
            // tree made from damaged bytes is walked as well.
            core::Result<Ref<FileWrapper>> r = FileWrapper::readSerializedRepresentation(bad);
            if (r.ok())
                (void)r.value()->serializedRepresentation();
        },
        damage);
}

// Writes to awkward targets and looks at the disk afterwards: names that are no proper component,
// links at the target and inside the folder, older files and folders in the way, and permissions
// with special bits. The same two wrappers are written several times, so a write must leave them
// usable.
TEST(FileWrapper, NamesAreOnePathComponentAndWritingNeverFollowsALink)
{
    LogCapture log;
    QTemporaryDir dir;
    auto file = FileWrapper::initRegularFileWithContents(core::Data::with("new"));
    // The target's name is checked again when writing.
    for (const QString &target :
         {dir.path() + QStringLiteral("/.."), dir.path() + QStringLiteral("/"),
          dir.path() + QStringLiteral("/.")})
        EXPECT_FALSE(file->writeToFileAtomicallyUpdateFilenames(target, true, true))
            << target.toStdString();
    // A missing parent folder is not created; the write fails.
    EXPECT_FALSE(file->writeToFileAtomicallyUpdateFilenames(
        dir.path() + QStringLiteral("/missing/file"), true, true));

    // A link at the target is replaced, and what it pointed to stays as it was.
    const QString victim = dir.path() + QStringLiteral("/victim");
    write(victim, "keep");
    const QString target = dir.path() + QStringLiteral("/target");
    ASSERT_TRUE(QFile::link(victim, target));
    ASSERT_TRUE(file->writeToFileAtomicallyUpdateFilenames(target, true, true));
    // Both sides matter: the file behind the link keeps its text, and the target has become a
    // regular file with the new one.
    EXPECT_EQ(read(victim), "keep");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(read(target), "new");

    // A link wrapper is written as a link; nothing is written where it points.
    auto folder = FileWrapper::initDirectoryWithFileWrappers(core::Dictionary::with(
        {{QStringLiteral("escape"),
          FileWrapper::initSymbolicLinkWithDestination(QStringLiteral("../outside"))},
         {QStringLiteral("inside"),
          FileWrapper::initRegularFileWithContents(core::Data::with("x"))}}));
    const QString written = dir.path() + QStringLiteral("/folder");
    ASSERT_TRUE(folder->writeToFileAtomicallyUpdateFilenames(written, true, true));
    // The destination "../outside" is kept as given. Seen from inside the written folder it leads
    // to the temporary directory, where the next check finds that nothing was made.
    EXPECT_EQ(QFile::symLinkTarget(written + QStringLiteral("/escape")),
              dir.path() + QStringLiteral("/outside"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/outside")));

    // Writing a folder again replaces the old one whole.
    write(written + QStringLiteral("/stale.txt"), "stale");
    // stale.txt is unknown to the wrapper, so it would survive if the new entries were merely
    // written into the existing folder.
    ASSERT_TRUE(folder->writeToFileAtomicallyUpdateFilenames(written, true, true));
    EXPECT_FALSE(QFileInfo::exists(written + QStringLiteral("/stale.txt")));
    EXPECT_EQ(read(written + QStringLiteral("/inside")), "x");
    // And a file can replace a folder.
    ASSERT_TRUE(file->writeToFileAtomicallyUpdateFilenames(written, true, true));
    EXPECT_EQ(read(written), "new");

    // Stored permissions never give set-user rights.
    auto setuid = FileWrapper::initRegularFileWithContents(core::Data::with("#!/bin/sh\n"));
    // Octal 04755 is the set-user bit 04000 together with the ordinary permissions 0755.
    setuid->setFileAttributes(
        core::Dictionary::with({{core::FilePosixPermissions, core::Number::withInt(04755)}}));
    ASSERT_TRUE(setuid->writeToFileAtomicallyUpdateFilenames(dir.path() + QStringLiteral("/tool"),
                                                             true, true));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + QStringLiteral("/tool")).constData(), &st), 0);
    // The mask 07777 keeps the set-user, set-group and sticky bits in view, so 0755 shows that the
    // special bit was dropped and the ordinary ones were kept.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Adds files to a folder in memory, with no disk involved. Unlike a damaged representation, a bad
// name given by code raises an exception.
TEST(FileWrapper, FoldersAreBuiltFromWrappersWithValidNames)
{
    // No dictionary means an empty folder that can still be filled.
    auto folder = FileWrapper::initDirectoryWithFileWrappers(nullptr);
    EXPECT_EQ(folder->addRegularFileWithContentsPreferredFilename(core::Data::with("a"),
                                                                  QStringLiteral("a.txt")),
              "a.txt");
    // The returned key is what the folder files the entry under. The name is taken, so the second
    // file gets a prefix and the first is not replaced; callers should look entries up by the
    // returned key.
    EXPECT_EQ(folder->addRegularFileWithContentsPreferredFilename(core::Data::with("b"),
                                                                  QStringLiteral("a.txt")),
              "1__a.txt");
    EXPECT_EQ(folder->fileWrappers()->count(), 2);
    for (const QString &bad : {QString(), QStringLiteral(".."), QStringLiteral("a/b")})
        EXPECT_EQ(raised([&] {
                      folder->addRegularFileWithContentsPreferredFilename(core::Data::with("c"),
                                                                          bad);
                  }),
                  "NSInvalidArgumentException: addFileWrapper: no folder, or no valid preferred "
                  "file name")
            << bad.toStdString();
    // The whole dictionary is refused for one bad key, and the message names that key.
    EXPECT_EQ(raised([] {
                  (void)FileWrapper::initDirectoryWithFileWrappers(core::Dictionary::with(
                      {{QStringLiteral(".."), FileWrapper::initRegularFileWithContents(nullptr)}}));
              }),
              "NSInvalidArgumentException: initDirectoryWithFileWrappers: bad entry ..");
    auto file = FileWrapper::initRegularFileWithContents(core::Data::with("x"));
    // Asking a wrapper for what its kind doesn't have gives an empty reference and raises nothing.
    EXPECT_FALSE(file->fileWrappers());
    EXPECT_FALSE(folder->regularFileContents());
}

// Buffers of files read from disk are kept for later reads once their wrappers go: a buffer
// still shared (contents handed out) is never reused, and a reused one holds only the new
// file, whatever its earlier contents or length; an empty file and a large one read whole.
TEST(FileWrapper, BuffersKeptForLaterReadsHoldOnlyTheNewFile)
{
    QTemporaryDir dir(core::FileManager::defaultManager()->temporaryDirectory() +
                      QStringLiteral("/wrapper-XXXXXX"));
    const QString a = dir.path() + QStringLiteral("/a"), b = dir.path() + QStringLiteral("/b");
    for (int i = 0; i < 8; ++i) {
        // The files in a have 8192 to 8199 bytes of small letters, those in b 8000 to 8007 of
        // capitals. A buffer that passes from a to b is thus longer than its new file, and
        // leftovers would show as a wrong length or as small letters.
        write(QStringLiteral("%1/f%2").arg(a).arg(i), QByteArray(8192 + i, char('a' + i)));
        write(QStringLiteral("%1/f%2").arg(b).arg(i), QByteArray(8000 + i, char('A' + i)));
    }
    write(b + QStringLiteral("/empty"), QByteArray());
    // Three times 2 to the 20th is 3145728 bytes. The values i * 7 run through all 256 byte values
    // before they repeat, so blocks that are missing, blank or moved by a distance that is no
    // multiple of 256 are noticed.
    QByteArray large(3 << 20, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    write(b + QStringLiteral("/large"), large);

    // Holds the contents of f0 from each round until the end, which keeps those buffers shared
    // while later rounds read more files.
    std::vector<Ref<core::Data>> kept;
    // Reading a second and a third time matters, because buffers let go in one round can then turn
    // up in the next.
    for (int round = 0; round < 3; ++round) {
        Ref<FileWrapper> first = FileWrapper::initWithPath(a);
        ASSERT_TRUE(first);
        // The first file's contents outlive the wrapper.
        kept.push_back(
            core::cast<FileWrapper>(first->fileWrappers()->objectForKey(QStringLiteral("f0")))
                ->regularFileContents());
        // Lets go of the whole tree before b is read. The buffers of f1 to f7 are no longer held
        // by this test, while that of f0 is still held through kept.
        first = nullptr;
        const Ref<FileWrapper> second = FileWrapper::initWithPath(b);
        ASSERT_TRUE(second);
        const Ref<core::Dictionary> files = second->fileWrappers();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(core::cast<FileWrapper>(files->objectForKey(QStringLiteral("f%1").arg(i)))
                          ->regularFileContents()
                          ->bytes(),
                      QByteArray(8000 + i, char('A' + i)))
                << round << " " << i;
        EXPECT_EQ(core::cast<FileWrapper>(files->objectForKey(QStringLiteral("empty")))
                      ->regularFileContents()
                      ->length(),
                  0);
        EXPECT_EQ(core::cast<FileWrapper>(files->objectForKey(QStringLiteral("large")))
                      ->regularFileContents()
                      ->bytes(),
                  large);
    }
    // Checked only after the last round, so that any later read writing into a buffer still handed
    // out would have had its chance to spoil these bytes.
    for (const Ref<core::Data> &contents : kept)
        EXPECT_EQ(contents->bytes(), QByteArray(8192, 'a'));
}
