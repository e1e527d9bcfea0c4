// Folders on a real server, mirrored to and from directories in the private temporary folder.
#include <document/model/Folder.h>
#include <document/model/FolderFile.h>
#include <document/model/Reference.h>
#include <document/settings/FBUserDefaults.h>
#include <document/signature/Author.h>
#include <document/signature/Signature.h>
#include <document/testing/DocumentFixture.h>

#include "FolderTrees.h"

#include <persistence/foundation/FBStringCoder.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Image.h>

#include <tests/support/LogCapture.h>

using namespace documenttest;
using namespace tessaline;
using namespace foldertest;

namespace {

// Sorts by name so that comparisons do not depend on the order inside the relationship. QString
// compares by code unit, which puts "Paper.TEX" before "figure.pdf". A folder whose "files" value
// is null gives an empty list.
std::vector<Ref<FolderFile>> filesOf(Folder &folder)
{
    std::vector<Ref<FolderFile>> out;
    if (const auto files = core::cast<core::Array>(folder.valueForKey(QStringLiteral("files"))))
        for (const Id &f : *files)
            out.push_back(core::cast<FolderFile>(f));
    std::sort(out.begin(), out.end(),
              [](const auto &a, const auto &b) { return a->name() < b->name(); });
    return out;
}

// "name:text", "name:data", "name:data/dir" for each file, by name.
QStringList describe(Folder &folder)
{
    QStringList out;
    for (const auto &file : filesOf(folder)) {
        const bool text = bool(file->valueForKey(QStringLiteral("text")));
        const bool data = bool(file->valueForKey(QStringLiteral("data")));
        // Text and data are tested separately, so a file holding both would read "name:textdata"
        // and one holding neither "name:". Either would fail the comparisons below.
        out << file->name() + u':' + (text ? QStringLiteral("text") : QString()) +
                   (data ? QStringLiteral("data") : QString()) +
                   (file->isDirectory() ? QStringLiteral("/dir") : QString());
    }
    return out;
}

// Answers a null reference when no file has the name, so callers that are not sure of it must
// check before using the result.
Ref<FolderFile> fileNamed(Folder &folder, const QString &name)
{
    for (const auto &file : filesOf(folder))
        if (file->name() == name)
            return file;
    return {};
}

// Builds a new wrapper from the directory at each call, so that changes made on disk since the
// last call are seen.
void update(Folder &folder, const QString &path)
{
    folder.updateFromFileWrapperWithPath(ui::FileWrapper::initWithPath(path), path);
}

// Writes every file of the folder into the directory; the names of those that failed.
QStringList writeAll(Folder &folder, const QString &directory)
{
    // A failure does not stop the loop, so an empty list means that every file was written.
    QStringList failed;
    for (const auto &file : filesOf(folder))
        if (!file->writeToDirectory(directory))
            failed << file->name();
    return failed;
}

} // namespace

class Folders : public LiveDocuments
{
protected:
    // Answers a titled and signed folder that is not saved yet; the caller saves the context.
    // Without the signature the save would log a complaint and add a placeholder, as a test
    // further down shows.
    Ref<Folder> newFolder(FBEditingContext &context, const QString &title)
    {
        auto folder = insert<Folder>(context, QStringLiteral("Folder"));
        folder->setTitle(title);
        folder->createSignatureWithAuthor(fixtureAuthor());
        return folder;
    }
};

// The folder window's steps on one directory, each followed by a save.
TEST_F(Folders, MirroringADirectoryStepByStep)
{
    const auto dir = scratch();
    const QString d = dir->path();
    Context context(model);
    auto folder = newFolder(*context, QStringLiteral("Paper"));
    // The steps build on each other in one directory and one context, so their order matters. Each
    // list is the whole expected state after the step, not just what the step added.
    const struct
    {
        const char *step;
        std::function<void()> change;
        QStringList files;
    } steps[] = {
        {"a text and a PDF",
         [&] {
             put(d + QStringLiteral("/paper.tex"), "\\section{Größe}\n");
             // The length is given because the literal contains a zero byte, where a plain C
             // string would end: nine bytes up to the line feed, then two more, make 11.
             put(d + QStringLiteral("/figure.pdf"), QByteArray("%PDF-1.4\n\x00\xff", 11));
         },
         {"figure.pdf:data", "paper.tex:text"}},
        {"paper.tex deleted",
         [&] { QFile::remove(d + QStringLiteral("/paper.tex")); },
         {"figure.pdf:data"}},
        {"notes.txt is data",
         [&] { put(d + QStringLiteral("/notes.txt"), "notes"); },
         {"figure.pdf:data", "notes.txt:data"}},
        {"the extension test is exact",
         [&] { put(d + QStringLiteral("/Paper.TEX"), "x"); },
         {"Paper.TEX:data", "figure.pdf:data", "notes.txt:data"}},
        {"a sub-directory is one data file",
         [&] {
             // Two files in one sub-directory must still add a single entry, "figures".
             put(d + QStringLiteral("/figures/a.eps"), "%!PS a");
             put(d + QStringLiteral("/figures/b.c"), "int b;");
         },
         {"Paper.TEX:data", "figure.pdf:data", "figures:data/dir", "notes.txt:data"}},
    };
    for (const auto &s : steps) {
        s.change();
        update(*folder, d);
        EXPECT_EQ(describe(*folder), s.files) << s.step;
        ASSERT_NO_THROW(context->saveChanges()) << s.step;
        // Asks the table itself, so the check does not rest on objects held by the context. Only
        // rows that still point to this folder count, so the deleted paper.tex must no longer
        // appear.
        const QStringList names =
            column(QStringLiteral("SELECT \"NAME\" FROM \"FOLDERFILE\" WHERE "
                                  "\"BACKTOFOLDERFILESID\" = %1 ORDER BY \"NAME\"")
                       .arg(core::textOf(folder->primaryKey())));
        QStringList expected;
        // Keeps the part before the first colon: "figures:data/dir" becomes "figures".
        for (const QString &f : s.files)
            expected << f.section(u':', 0, 0);
        expected.sort();
        EXPECT_EQ(names, expected) << s.step;
    }

    // The sub-directory shows the directory image and is written back whole.
    const auto figures = fileNamed(*folder, QStringLiteral("figures"));
    // Both must be non-null here: the lines below dereference the file, and two null images would
    // compare equal and prove nothing.
    ASSERT_TRUE(figures && FolderFile::directoryImage());
    EXPECT_EQ(figures->itemImage(), FolderFile::directoryImage());
    const auto pdf = fileNamed(*folder, QStringLiteral("figure.pdf"));
    EXPECT_TRUE(pdf->itemImage());
    EXPECT_EQ(pdf->itemImage(), pdf->itemImage());
    EXPECT_EQ(core::textOf(pdf->itemTitle()), "figure.pdf");
    const auto out = scratch();
    EXPECT_EQ(writeAll(*folder, out->path()), QStringList());
    EXPECT_EQ(tree(out->path()), tree(d));
    EXPECT_TRUE(QFileInfo(out->filePath(QStringLiteral("figures"))).isDir());
    // After the write the file's path is the copy in the output directory, so the removal below
    // deletes that copy and not the directory it was read from.
    EXPECT_EQ(figures->path(), out->filePath(QStringLiteral("figures")));
    EXPECT_TRUE(figures->removeFileFromDisk());
    EXPECT_FALSE(QFileInfo::exists(out->filePath(QStringLiteral("figures"))));
}

TEST_F(Folders, ALinkToAFileReadsAsItsFoldersTitle)
{
    Context context(model);
    // A null title and an empty one are separate cases in QString, and both must read as
    // "Untitled".
    for (const auto &[title, reads] : {std::pair{QStringLiteral("Sources"), "Sources"},
                                       {QString(), "Untitled"},
                                       {QStringLiteral(""), "Untitled"}}) {
        auto folder = newFolder(*context, title);
        auto file = insert<FolderFile>(*context, QStringLiteral("FolderFile"));
        file->takeValueForKey(core::str(QStringLiteral("main.c")), QStringLiteral("name"));
        // The link shows the folder's title and not "main.c", so the file must be able to reach
        // its folder. Setting both sides of the relationship gives it that way back.
        folder->addObjectToBothSidesOfRelationshipWithKey(file, QStringLiteral("files"));
        auto link = insert<Reference>(*context, QStringLiteral("Reference"));
        file->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("references"));
        EXPECT_EQ(link->target(), Ref<FBObject>(file));
        EXPECT_EQ(link->attributedRepresentation()->string(), reads);
        EXPECT_EQ(file->presentableRootObject(), Ref<FBObject>(folder));
        EXPECT_FALSE(file->printableRootObject());
        // No number: the text stays.
        auto text = core::MutableAttributedString::with(QStringLiteral("see Sources"));
        // Starts at -1, a value no length can have, so that a call which never sets it is noticed.
        qsizetype length = -1;
        // In "see Sources" the range starts at 4 and covers the 7 letters of "Sources". As the
        // text stays, the length that comes back is 7 again.
        file->fillLabelInRangeAttributedStringCountCenterLength(core::Range(4, 7), *text, nullptr,
                                                                &length);
        EXPECT_EQ(text->string(), "see Sources");
        EXPECT_EQ(length, 7);
    }
    // One save covers the folders, files and links of all three rounds.
    ASSERT_NO_THROW(context->saveChanges());
}

TEST_F(Folders, ASecondContextReadsTheSavedFolder)
{
    Id key;
    double modified = 0;
    // The length of 12 keeps the zero byte at the end: nine bytes up to the line feed and three
    // after it. Losing that byte on the way through the database would fail the comparison below.
    const QByteArray pdf("%PDF-1.4\n\x01\x02\x00", 12);
    {
        Context context(model);
        auto folder = newFolder(*context, QStringLiteral("Stored"));
        EXPECT_EQ(folder->presentableRootObject(), Ref<FBObject>(folder));
        EXPECT_FALSE(folder->printableRootObject());
        EXPECT_FALSE(folder->controllerClass()); // the application is not loaded
        EXPECT_EQ(folder->string(), "Stored");
        const auto dir = scratch();
        put(dir->filePath(QStringLiteral("main.tex")), "Größe\n");
        put(dir->filePath(QStringLiteral("plot.pdf")), pdf);
        update(*folder, dir->path());
        // The author differs from the one who signed the new folder, which is why two authors and
        // one modification are expected after the fetch.
        folder->registerModificationByUser(
            Author::authorWithNameOrganization(QStringLiteral("Bo"), QStringLiteral("Elsewhere")));
        // Taken before the save, to be compared later with the date that was stored.
        modified = core::cast<core::Date>(folder->valueForKey(QStringLiteral("modified")))
                       ->timeIntervalSinceReferenceDate();
        // Capture begins just before the save, so only lines logged from here on count. None may
        // appear for a folder that is properly signed.
        LogCapture log;
        ASSERT_NO_THROW(context->saveChanges());
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
        key = folder->primaryKey();
    }
    // A new context has to fetch the folder, so the checks below see what was stored and not the
    // objects of the first block.
    Context context(model);
    auto folder = fetch<Folder>(*context, QStringLiteral("Folder"), key);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->title(), "Stored");
    EXPECT_EQ(describe(*folder), (QStringList{"main.tex:text", "plot.pdf:data"}));
    EXPECT_EQ(
        core::textOf(
            fileNamed(*folder, QStringLiteral("main.tex"))->valueForKey(QStringLiteral("text"))),
        "Größe\n");
    // The data attribute holds a serialized file wrapper and not the bare bytes of the file, so it
    // is decoded before the contents are compared.
    const auto wrapper = ui::FileWrapper::initWithSerializedRepresentation(core::cast<core::Data>(
        fileNamed(*folder, QStringLiteral("plot.pdf"))->valueForKey(QStringLiteral("data"))));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->regularFileContents()->bytes(), pdf);
    ASSERT_TRUE(folder->hasDecodedSignature());
    const auto signature = folder->signatureObject();
    EXPECT_EQ(signature->authors()->count(), 2);
    EXPECT_EQ(signature->modifications()->count(), 1);
    const auto created = core::cast<core::Date>(folder->valueForKey(QStringLiteral("created")));
    const auto saved = core::cast<core::Date>(folder->valueForKey(QStringLiteral("modified")));
    ASSERT_TRUE(created && saved);
    // The slack of one second lets the stored date lie slightly before the one in memory, as
    // rounding would make it.
    EXPECT_GE(saved->timeIntervalSinceReferenceDate(), modified - 1);
    EXPECT_GE(saved->timeIntervalSinceReferenceDate(),
              created->timeIntervalSinceReferenceDate() - 1);

    // Without changes in the context nothing is recorded.
    folder->registerModificationByUser(fixtureAuthor());
    // The folder was only fetched in this context, so there is no pending change to sign for. The
    // count stays at the one modification made before the save.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(folder->signatureObject()->modifications()->count(), 1);
}

TEST_F(Folders, AFolderSavedWithoutSignatureGetsThePlaceholder)
{
    Id key;
    {
        Context context(model);
        // Inserted directly and not through newFolder, which would sign it.
        auto folder = insert<Folder>(*context, QStringLiteral("Folder"));
        EXPECT_FALSE(folder->hasDecodedSignature());
        EXPECT_EQ(folder->string(), "Untitled");
        LogCapture log;
        ASSERT_NO_THROW(context->saveChanges());
        // Exactly one line is expected, since one unsigned folder is saved.
        EXPECT_EQ(log.count(QStringLiteral("Had to create signature. This should not happen!")), 1);
        key = folder->primaryKey();
    }
    Context context(model);
    auto folder = fetch<Folder>(*context, QStringLiteral("Folder"), key);
    // The signature is read in a second context, which shows that the placeholder was stored and
    // not just made in memory.
    ASSERT_TRUE(folder && folder->hasDecodedSignature());
    const auto author = core::cast<Author>(folder->signatureObject()->authors()->firstObject());
    EXPECT_EQ(author->name(), "Dummy User");
    EXPECT_EQ(author->organization(), "Brambleton Corporation");
}

// Written out and taken back, a folder is unchanged, and a second write gives the same tree.
TEST_F(Folders, ARoundTripOnDiskChangesNothing)
{
    const auto source = scratch();
    const QString s = source->path();
    // The files cover different edges: text, an empty file, 70000 bytes of binary data, nested
    // directories and a file that is read-only.
    put(s + QStringLiteral("/paper.tex"), "\\input{refs}\n");
    put(s + QStringLiteral("/empty.bib"), "");
    put(s + QStringLiteral("/data.bin"), QByteArray(70000, '\x07'));
    put(s + QStringLiteral("/sub/inner.txt"), "inner");
    put(s + QStringLiteral("/sub/deeper/more.h"), "int x;");
    put(s + QStringLiteral("/locked.pdf"), "%PDF locked");
    ASSERT_EQ(::chmod(QFile::encodeName(s + QStringLiteral("/locked.pdf")).constData(), 0444), 0);
    Id key;
    {
        Context context(model);
        auto folder = newFolder(*context, QStringLiteral("Round"));
        update(*folder, s);
        ASSERT_NO_THROW(context->saveChanges());
        key = folder->primaryKey();
    }
    Context context(model);
    auto folder = fetch<Folder>(*context, QStringLiteral("Folder"), key);
    ASSERT_TRUE(folder);
    const auto first = scratch();
    EXPECT_EQ(writeAll(*folder, first->path()), QStringList());
    EXPECT_EQ(contents(first->filePath(QStringLiteral("empty.bib"))), QByteArray());
    // The source file had mode 0444, but the copy is written with 0644, so the read-only state is
    // not carried over.
    EXPECT_EQ(modeOf(first->filePath(QStringLiteral("locked.pdf"))), 0644);

    // The first check after the write sees the mode it gave; the file changes once.
    update(*folder, first->path());
    EXPECT_TRUE(context->hasChanges());
    // The save clears the pending change, so that anything reported after the next update would
    // come from that update alone.
    ASSERT_NO_THROW(context->saveChanges());
    update(*folder, first->path());
    EXPECT_FALSE(context->hasChanges());

    // A second folder round: no change, and the same tree byte for byte.
    const auto second = scratch();
    EXPECT_EQ(writeAll(*folder, second->path()), QStringList());
    // The second directory has another path but the same files and modes, so the update must find
    // nothing to change.
    update(*folder, second->path());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(tree(second->path()), tree(first->path()));
    auto expected = tree(s);
    // Its mode differs between source and copy, so locked.pdf is taken out of both sides before
    // they are compared.
    expected.erase(QStringLiteral("locked.pdf"));
    auto written = tree(second->path());
    // The erase answers how many entries it removed, so this also checks that locked.pdf was
    // written at all.
    EXPECT_TRUE(written.erase(QStringLiteral("locked.pdf")));
    EXPECT_EQ(written, expected);
}

// Names from the database are never joined to a path unless they are one component.
TEST_F(Folders, ANameThatLeavesTheDirectoryIsNotWritten)
{
    const auto parent = scratch();
    // The target lies one level below the scratch directory, so a file written through "../escape"
    // would land in the parent, where the listing below would show it.
    const QString mirror = parent->filePath(QStringLiteral("mirror"));
    ASSERT_TRUE(QDir().mkpath(mirror));
    Context context(model);
    auto folder = newFolder(*context, QStringLiteral("Hostile"));
    // Two names contain a separator, "." and ".." name directories, and the empty one would join
    // to the directory itself. None is a usable single component.
    for (const char *name : {"../escape", "..", ".", "", "a/b"}) {
        auto file = insert<FolderFile>(*context, QStringLiteral("FolderFile"));
        file->takeValueForKey(core::str(QString::fromUtf8(name)), QStringLiteral("name"));
        file->takeValueForKey(core::str(QStringLiteral("owned")), QStringLiteral("text"));
        folder->addObjectToBothSidesOfRelationshipWithKey(file, QStringLiteral("files"));
        EXPECT_FALSE(file->writeToDirectory(mirror)) << name;
        // A refused write leaves the path empty, so the removal has no file to act on and answers
        // false.
        EXPECT_TRUE(file->path().isEmpty()) << name;
        EXPECT_FALSE(file->removeFileFromDisk()) << name;
    }
    // Hidden entries are listed too, so that a stray file whose name starts with a dot would be
    // noticed.
    EXPECT_EQ(
        QDir(parent->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QStringLiteral("mirror")});
    EXPECT_TRUE(QDir(mirror).isEmpty());
    // A file never written has nothing to remove.
    auto fresh = insert<FolderFile>(*context, QStringLiteral("FolderFile"));
    fresh->takeValueForKey(core::str(QStringLiteral("fresh.c")), QStringLiteral("name"));
    EXPECT_FALSE(fresh->removeFileFromDisk());
}

// A text file that is not UTF-8 is kept whole, as data.
TEST_F(Folders, ALatin1TextFileSurvivesByteForByte)
{
    // The byte fc never occurs in UTF-8, so decoding these five bytes as text must fail.
    const QByteArray latin1("\x47\x72\xfc\xdf\x65", 5);
    const auto source = scratch();
    put(source->filePath(QStringLiteral("grosse.tex")), latin1);
    Id key;
    {
        Context context(model);
        auto folder = newFolder(*context, QStringLiteral("Latin"));
        update(*folder, source->path());
        // The extension .tex alone would make it text, as with paper.tex above; the contents
        // decide against it.
        EXPECT_EQ(describe(*folder), QStringList{QStringLiteral("grosse.tex:data")});
        ASSERT_NO_THROW(context->saveChanges());
        key = folder->primaryKey();
    }
    Context context(model);
    auto folder = fetch<Folder>(*context, QStringLiteral("Folder"), key);
    ASSERT_TRUE(folder);
    const auto out = scratch();
    EXPECT_EQ(writeAll(*folder, out->path()), QStringList());
    EXPECT_EQ(contents(out->filePath(QStringLiteral("grosse.tex"))), latin1);
    // Reading the written copy back must classify it the same way, or a round over the disk would
    // change the kind of the file.
    update(*folder, out->path());
    EXPECT_EQ(describe(*folder), QStringList{QStringLiteral("grosse.tex:data")});
}

// A signature stored under another password is left as it is by saves and modifications.
TEST_F(Folders, AnUnreadableSignatureIsKept)
{
    Id key;
    {
        Context context(model);
        auto folder = newFolder(*context, QStringLiteral("Guarded"));
        ASSERT_NO_THROW(context->saveChanges());
        key = folder->primaryKey();
    }
    // A well-formed signature encoded with a password other than the one in use, so it is present
    // in the row but cannot be decoded.
    const auto stored = core::Data::with(*keelstone::FBStringCoder::encodeData(
        core::serializePropertyList(Signature::initWithAuthor(fixtureAuthor())->propertyList()),
        QStringLiteral("otherword")));
    {
        Context context(model);
        auto folder = fetch<Folder>(*context, QStringLiteral("Folder"), key);
        // Sets the stored attribute directly, in place of the signature made by newFolder.
        folder->takeValueForKey(stored, QStringLiteral("signature"));
        LogCapture log;
        ASSERT_NO_THROW(context->saveChanges());
    }
    // Each round opens a new context, so the second starts from what the first one saved. Damage
    // done by the first save would show there.
    for (int round = 0; round < 2; ++round) {
        Context context(model);
        auto folder = fetch<Folder>(*context, QStringLiteral("Folder"), key);
        ASSERT_TRUE(folder);
        EXPECT_FALSE(folder->hasDecodedSignature());
        // The new title gives each save a real change to store and differs per round, so that the
        // second save is not an empty one.
        folder->setTitle(QStringLiteral("Changed %1").arg(round));
        folder->registerModificationByUser(fixtureAuthor());
        EXPECT_FALSE(folder->hasDecodedSignature());
        LogCapture log;
        ASSERT_NO_THROW(context->saveChanges());
        // An unreadable signature is told apart from a missing one: it is reported once per save,
        // and no placeholder may take its place.
        EXPECT_EQ(log.count(QStringLiteral("Stored signature could not be read; left unchanged")),
                  1);
        EXPECT_EQ(log.count(QStringLiteral("Had to create signature. This should not happen!")), 0);
    }
    Context context(model);
    auto folder = fetch<Folder>(*context, QStringLiteral("Folder"), key);
    const auto raw = core::cast<core::Data>(folder->valueForKey(QStringLiteral("signature")));
    ASSERT_TRUE(raw);
    // The bytes are compared without decoding, so even a re-encoded signature with the same
    // content would have to match exactly. The title "Changed 1" shows that the saves did reach
    // the row.
    EXPECT_EQ(raw->bytes(), stored->bytes());
    EXPECT_EQ(folder->title(), "Changed 1");
}
