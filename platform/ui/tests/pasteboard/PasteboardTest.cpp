/*
 * Exercises the pasteboard both through its own calls and through the system clipboard's MIME
 * data, so that each side is checked against the other. Types are declared first, with or without
 * an owner; data then comes from a direct set or from the owner at the first read. The general
 * pasteboard is shared by many of these tests, so each declares its types or replaces the
 * clipboard's content before reading, and change counts are compared with a value taken
 * beforehand.
 */
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/pasteboard/PasteboardOwner.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;

namespace {

const QString ObjectIDType = QStringLiteral("FBObjectIDPboardType");
const QString ArchivedType = QStringLiteral("FBArchivedObjectsPboardType");

// Provides "<type> data" for each type asked, counting the asks.
class CountingOwner : public PasteboardOwner
{
public:
    QStringList asked;
    // Replaces the default answer when set; it may read the sender or set any data it likes.
    std::function<void(Pasteboard *, const QString &)> provide;

    void pasteboardProvideDataForType(Pasteboard *sender, const QString &type) override
    {
        // Recorded before anything is provided, so an ask counts even if the provider then
        // supplies no data.
        asked << type;
        if (provide)
            provide(sender, type);
        else
            sender->setStringForType(type + QStringLiteral(" data"), type);
    }
};

// Turns a null string into visible text, so a missing value fails the comparison with a readable
// message instead of being dereferenced.
QString text(const core::Ref<core::String> &s)
{
    return s ? s->string() : QStringLiteral("(nil)");
}

} // namespace

// A type declared with an owner is provided once, on its first read, whoever reads: this
// process through the layer, or another program through the clipboard's MIME data.
TEST(Pasteboard, LazyTypeProvidedOnceWhenFirstRead)
{
    struct Case
    {
        QString board;
        bool readAsOtherProgram;
    };
    // The private board has no clipboard case, since the other program's route reads the system
    // clipboard, which only the general pasteboard is paired with here.
    const Case cases[] = {
        {QStringLiteral("PasteboardTestPrivate"), false},
        {GeneralPboard, false},
        {GeneralPboard, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.board.toStdString() + (c.readAsOtherProgram ? " (clipboard)" : ""));
        // A new owner for each case starts with an empty list of asks.
        CountingOwner owner;
        auto board = Pasteboard::pasteboardWithName(c.board);
        board->declareTypesOwner({StringPboardType, ObjectIDType}, &owner);
        // Declaring must not ask for data; otherwise every copy would pay for formats nobody
        // pastes.
        EXPECT_TRUE(owner.asked.isEmpty());
        // The first pass makes the owner provide the data, the second must be served from what was
        // kept. Asking again would leave two entries in the list checked below.
        for (int read = 0; read < 2; ++read) {
            if (c.readAsOtherProgram) {
                const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
                ASSERT_NE(mime, nullptr);
                EXPECT_EQ(mime->data(QStringLiteral("application/x-quillary-object-ids")),
                          QByteArray("FBObjectIDPboardType data"));
            } else {
                EXPECT_EQ(text(board->stringForType(ObjectIDType)),
                          QStringLiteral("FBObjectIDPboardType data"));
            }
        }
        // One entry after two reads, and none for the string type: reading one promised type must
        // not pull in the others.
        EXPECT_EQ(owner.asked, QStringList{ObjectIDType});
    }
}

TEST(Pasteboard, GivenDataIsNotAskedForAndGoneOwnerProvidesNothing)
{
    auto board = Pasteboard::pasteboardWithName(QStringLiteral("PasteboardTestGone"));
    auto owner = std::make_unique<CountingOwner>();
    board->declareTypesOwner({StringPboardType, ObjectIDType}, owner.get());
    // Data set directly fulfils the promise for this type, so the read that follows has no reason
    // to call the owner.
    EXPECT_TRUE(board->setStringForType(QStringLiteral("given"), StringPboardType));
    EXPECT_EQ(text(board->stringForType(StringPboardType)), QStringLiteral("given"));
    EXPECT_TRUE(owner->asked.isEmpty());
    // The object ID type is still promised when its owner is destroyed. The next read must give
    // null rather than call through the old pointer.
    owner.reset();
    EXPECT_FALSE(board->dataForType(ObjectIDType));
    // A type never declared takes no data.
    EXPECT_FALSE(board->setStringForType(QStringLiteral("x"), RTFPboardType));
    EXPECT_FALSE(board->dataForType(RTFPboardType));
}

// The document archive is made from the object IDs already on the pasteboard.
TEST(Pasteboard, ProviderReadsAnotherTypeOfTheSamePasteboard)
{
    for (const QString &name : {GeneralPboard, DragPboard}) {
        SCOPED_TRACE(name.toStdString());
        auto board = Pasteboard::pasteboardWithName(name);
        CountingOwner owner;
        // Runs inside the board's own read of the archive type and reads the same board again, so
        // a read must allow another one nested in it. If the IDs could not be reached, the archive
        // would say "nothing" and the comparison would show it.
        owner.provide = [](Pasteboard *sender, const QString &type) {
            auto ids = sender->dataForType(ObjectIDType);
            sender->setDataForType(
                core::Data::with("archive of " + (ids ? ids->bytes() : QByteArray("nothing"))),
                type);
        };
        board->declareTypesOwner({ObjectIDType, ArchivedType}, &owner);
        // Supplied up front, so the nested read finds the IDs without asking the owner; that is
        // why only the archive type is in the list of asks.
        board->setDataForType(core::Data::with("ids 1 2 3"), ObjectIDType);
        auto archive = board->dataForType(ArchivedType);
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->bytes(), QByteArray("archive of ids 1 2 3"));
        EXPECT_EQ(owner.asked, QStringList{ArchivedType});
    }
}

// The copy of a text selection offers string, RTF and archived objects, in that order,
// to this process and, as MIME types, to other programs.
TEST(Pasteboard, TypesKeepTheDeclaredOrder)
{
    auto board = Pasteboard::generalPasteboard();
    const long before = board->changeCount();
    // A null owner is allowed: the types are listed although no data stands behind them yet.
    const long count =
        board->declareTypesOwner({StringPboardType, RTFPboardType, ArchivedType}, nullptr);
    EXPECT_EQ(count, before + 1);
    EXPECT_EQ(board->changeCount(), count);
    // Adding types extends the current content instead of replacing it, so the count stays and the
    // new type goes last.
    EXPECT_EQ(board->addTypesOwner({TIFFPboardType}, nullptr), count);
    EXPECT_EQ(board->types(),
              (QStringList{StringPboardType, RTFPboardType, ArchivedType, TIFFPboardType}));
    // The caller's order decides, not the board's. The file names are not on offer, so RTF wins as
    // the next one asked for, although the board lists the string type before it.
    EXPECT_EQ(board->availableTypeFromArray({FilenamesPboardType, RTFPboardType, StringPboardType}),
              RTFPboardType);
    EXPECT_EQ(board->availableTypeFromArray({FilenamesPboardType}), QString());
    // Four types give five formats, because the string type is offered both with and without its
    // charset.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(),
              (QStringList{"text/plain;charset=utf-8", "text/plain", "text/rtf",
                           "application/x-quillary-archived-objects", "image/tiff"}));
}

// Another program's clipboard: its text reads as the string type, data of a private type
// reaches the caller as the bytes it sent, and the change is counted.
TEST(Pasteboard, AnotherProgramsClipboardIsReadAsItCame)
{
    auto board = Pasteboard::generalPasteboard();
    const long before = board->changeCount();
    // The clipboard takes ownership of this object in the call to setMimeData, so it is not
    // deleted here.
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("from elsewhere"));
    // The length is 2 + 11 + 3 = 16 bytes. The bytes after the letters are not valid UTF-8, so a
    // detour through text would change them and fail the comparison.
    const QByteArray opaque("\x04\x0bstreamtyped\x81\xe8\x03", 16);
    mime->setData(Pasteboard::mimeTypeForType(ObjectIDType), opaque);
    QGuiApplication::clipboard()->setMimeData(mime);
    // Only growth is required, since the number of steps for a foreign change is not fixed here.
    EXPECT_GT(board->changeCount(), before);
    EXPECT_EQ(board->types(), (QStringList{StringPboardType, ObjectIDType}));
    EXPECT_EQ(text(board->stringForType(StringPboardType)), QStringLiteral("from elsewhere"));
    auto data = board->dataForType(ObjectIDType);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bytes(), opaque);
    EXPECT_FALSE(board->propertyListForType(ObjectIDType)); // not a property list: nil
}

TEST(Pasteboard, MimeTypesOfTypes)
{
    // Each row is checked in both directions, so the mapping must lose nothing. For a name without
    // a MIME type of its own, the blank, slash and semicolon are escaped as %20, %2F and %3B, as
    // they would otherwise break the MIME type's syntax.
    const std::pair<QString, QString> cases[] = {
        {StringPboardType, "text/plain;charset=utf-8"},
        {RTFPboardType, "text/rtf"},
        {TIFFPboardType, "image/tiff"},
        {FilenamesPboardType, "text/uri-list"},
        {ObjectIDType, "application/x-quillary-object-ids"},
        {ArchivedType, "application/x-quillary-archived-objects"},
        {"Some Private/Type;x", "application/x-quillary-pboard-Some%20Private%2FType%3Bx"},
    };
    for (const auto &[type, mime] : cases) {
        EXPECT_EQ(Pasteboard::mimeTypeForType(type), mime);
        EXPECT_EQ(Pasteboard::typeForMimeType(mime), type);
    }
    // This holds in one direction only: the bare form is understood when read, while the string
    // type itself maps to the form with the charset.
    EXPECT_EQ(Pasteboard::typeForMimeType("text/plain"), StringPboardType);
    EXPECT_EQ(Pasteboard::typeForMimeType("image/png"), QString());
}

// The file-name list is an array of paths for the callers and a URI list on the wire.
TEST(Pasteboard, FileNamesRoundTripThroughAUriList)
{
    // An unescaped "#" would begin a URL fragment and cut the first path to "/tmp/a b/Übung ".
    const QStringList paths{QStringLiteral("/tmp/a b/Übung #1.tex"),
                            QStringLiteral("/home/x/y.pdf")};
    auto board = Pasteboard::generalPasteboard();
    board->declareTypesOwner({FilenamesPboardType}, nullptr);
    std::vector<core::Id> list;
    for (const QString &p : paths)
        list.push_back(core::String::with(p));
    ASSERT_TRUE(board->setPropertyListForType(core::Array::with(list), FilenamesPboardType));
    const QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
    // Stops the test before the indexing below can run past a shorter list.
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), paths[0]);
    auto back = core::cast<core::Array>(board->propertyListForType(FilenamesPboardType));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), 2);
    EXPECT_EQ(core::describe(back->objectAtIndex(0)), paths[0]);
    EXPECT_EQ(core::describe(back->objectAtIndex(1)), paths[1]);
}

TEST(Pasteboard, PropertyListsOfOtherTypesRoundTrip)
{
    auto board = Pasteboard::pasteboardWithName(QStringLiteral("PasteboardTestPlist"));
    // A type name known to no other test or table, so the array takes the general property list
    // route and not the URI list.
    board->declareTypesOwner({QStringLiteral("Rows")}, nullptr);
    auto rows = core::Array::with({core::String::with("a"), core::String::with("b c")});
    ASSERT_TRUE(board->setPropertyListForType(rows, QStringLiteral("Rows")));
    auto back = board->propertyListForType(QStringLiteral("Rows"));
    EXPECT_TRUE(core::isEqual(back, rows)) << core::describe(back).toStdString();
}

// The find pasteboard stays in the process: the clipboard does not change.
TEST(Pasteboard, FindPasteboardStaysInTheProcess)
{
    // The clipboard is filled first, so that a find pasteboard leaking into it would replace
    // "copied" with "needle".
    auto general = Pasteboard::generalPasteboard();
    general->declareTypesOwner({StringPboardType}, nullptr);
    general->setStringForType(QStringLiteral("copied"), StringPboardType);
    auto find = Pasteboard::pasteboardWithName(FindPboard);
    // Both lookups must give the same object, or text set through one would be missing from the
    // other.
    EXPECT_EQ(find.get(), Pasteboard::pasteboardWithName(FindPboard).get());
    find->declareTypesOwner({StringPboardType}, nullptr);
    find->setStringForType(QStringLiteral("needle"), StringPboardType);
    EXPECT_EQ(text(find->stringForType(StringPboardType)), QStringLiteral("needle"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));
}
