/*
 * Tests FBUnarchiver on property lists built from short texts and on an archive file kept with the
 * tests. The helpers wrap given fields in the usual archive envelope, so each test states only the
 * root object and the labelled objects it refers to. Together the tests separate problems that are
 * logged and read as nothing from those that raise, and they cover the nesting limit, older
 * archives and renamed classes. The default time zone and the class name substitutions are state
 * outside any single reader, so the order of steps matters where they are used.
 */
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include "ArchiveNode.h"

#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBUnarchiver.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>

#include <gtest/gtest.h>

using namespace core;
using namespace keelstone;

namespace {

// Parses the text as it stands, without the envelope that rootWith adds, for archives whose
// outermost shape is itself wrong.
Id archiveFromText(const char *text)
{
    return propertyListFromData(QByteArray(text));
}

// An archive whose root object has the given fields (in the text form).
Id rootWith(const QString &fields, const QString &more = QString())
{
    // Both placeholders are filled in one call, so a percent sign followed by a digit inside
    // fields is not mistaken for a placeholder. The second argument adds whole labelled entries
    // beside rootObject, and may be left out when the root refers to nothing.
    QString text =
        QStringLiteral("{ TopLevelObjects = (rootObject); Version = 1; rootObject = { %1 }; %2 }")
            .arg(fields, more);
    return propertyListFromData(text.toUtf8());
}

QString fixturePath(const char *name)
{
    // The build must define QUILLARY_SOURCE_DIR as a string literal, because it is joined to the
    // path by literal concatenation.
    return QStringLiteral(QUILLARY_SOURCE_DIR "/persistence/tests/data/archive/") +
           QString::fromLatin1(name);
}

} // namespace

TEST(FBUnarchiver, ReadingProblemsAreLoggedAndReadAsNothing)
{
    struct Case
    {
        QString fields;
        QString more;
        QString logged; // the start of the one line logged; empty for none
        QString result; // the description of what is read, "nil" for nil
    };
    // A fault costs as little as possible. A wrong or absent elements entry gives an empty
    // collection, an unknown label drops just that element, as Object 9 does while Object 1 is
    // kept, and a dictionary loses the pair whose value is unknown. An unknown class or an
    // unusable string gives nil. The last three rows show that the word nil, and a date that
    // cannot be parsed, are read without logging.
    const std::vector<Case> cases = {
        {QStringLiteral("isa = NSMutableArray; elements = notalist;"),
         {},
         QStringLiteral("Decoded object is not an array: 'notalist'! (key 'elements', object '"),
         QStringLiteral("()")},
        {QStringLiteral("isa = NSMutableArray;"),
         {},
         QStringLiteral("Couldn't find the array value for key 'elements' (object '"),
         QStringLiteral("()")},
        {QStringLiteral("isa = NSMutableArray; elements = (\"Object    9\", \"Object    1\");"),
         QStringLiteral("\"Object    1\" = { isa = NSString; string = kept; };"),
         QStringLiteral(
             "warning: couldn't find the description for object labeled 'Object    9' in "
             "the array description 'elements = "),
         QStringLiteral("(kept)")},
        {QStringLiteral(
             "isa = NSMutableDictionary; elements = { \"Object    1\" = \"Object    7\"; };"),
         QStringLiteral("\"Object    1\" = { isa = NSString; string = key; };"),
         QStringLiteral(
             "warning: couldn't find the description for object labeled 'Object    7' in "
             "the dictionary description 'elements = "),
         QStringLiteral("{}")},
        {QStringLiteral("isa = NoSuchClass;"),
         {},
         QStringLiteral("Class NoSuchClass not linked into application!"),
         QStringLiteral("nil")},
        {QStringLiteral("isa = NSMutableData; data = text;"),
         {},
         QStringLiteral("Decoded object is not a data: 'text'! (key 'data', object '"),
         QStringLiteral("<>")},
        {QStringLiteral("isa = NSString; string = (a);"),
         {},
         QStringLiteral("Decoded object is not a string: '"),
         QStringLiteral("nil")},
        {QStringLiteral("isa = NSString; string = nil;"), {}, {}, QStringLiteral("nil")},
        {QStringLiteral("isa = NSMutableArray; elements = nil;"), {}, {}, QStringLiteral("()")},
        {QStringLiteral("isa = NSCalendarDate; date = yesterday;"), {}, {}, QStringLiteral("nil")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields.toStdString());
        LogCapture log;
        Id read = FBUnarchiver::unarchivedPropertyList(rootWith(c.fields, c.more));
        // A null result has no object to describe, so it is spelled out as nil to match the table.
        EXPECT_EQ(read ? read->description() : QStringLiteral("nil"), c.result);
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
        } else {
            // Fatal on purpose, since the next check takes the first line by index.
            ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
            // Only the start is compared, because the messages go on to describe the object or
            // entry concerned.
            EXPECT_TRUE(log.lines()[0].startsWith(c.logged)) << log.lines()[0].toStdString();
        }
    }

    // A top-level name that is not there reads as nil without a word.
    LogCapture log;
    EXPECT_FALSE(FBUnarchiver::unarchiveObjectWithNameFromPropertyList(
        QStringLiteral("other"), rootWith(QStringLiteral("isa = NSString; string = x;"))));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(FBUnarchiver, MalformedArchivesRaise)
{
    // Checks both the name and the beginning of the reason, since several faults share
    // InvalidArgumentException. The first call below passes a default QString, which any reason
    // starts with, so that case rests on the name alone.
    auto raises = [](const Id &plist, const QString &name, const QString &reasonStart) {
        try {
            (void)FBUnarchiver::unarchivedPropertyList(plist);
            ADD_FAILURE() << "no exception for " << reasonStart.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), name);
            EXPECT_TRUE(e.reason().startsWith(reasonStart)) << e.reason().toStdString();
        }
    };
    raises(archiveFromText("(a, b)"), InvalidArgumentException, QString());
    // A field that refers to another object must hold its label. Here next holds a dictionary in
    // that place, and unlike an unknown label this raises, even though the node is only an element
    // of the root list.
    raises(rootWith(QStringLiteral("isa = NSMutableArray; elements = (\"Object    1\");"),
                    QStringLiteral("\"Object    1\" = { isa = ArchiveNode; next = { a = b; }; };")),
           InternalInconsistencyException, QStringLiteral("label is not a string: '"));
    // Classes that exist but take no part are never made.
    raises(rootWith(QStringLiteral("isa = NSFileHandle;")), InvalidArgumentException,
           QStringLiteral(
               "-[FileHandle initWithFBUnarchiver:]: unrecognized selector sent to instance"));
    // NSMutableArray is the name the archives use for lists. NSArray is a known class too, but it
    // has no initialiser for the unarchiver, so it raises instead of giving an immutable list.
    raises(
        rootWith(QStringLiteral("isa = NSArray; elements = ();")), InvalidArgumentException,
        QStringLiteral("-[Array initWithFBUnarchiver:]: unrecognized selector sent to instance"));
}

TEST(FBUnarchiver, ChainsLongerThanTheStackCanTakeAreRefused)
{
    // One list inside the next, MaxNesting + 10 deep.
    auto build = [](int depth, int firstLabel, const QString &last) {
        QString text;
        for (int i = 0; i < depth; ++i) {
            // Each list holds just the label of the next one; the final list holds whatever was
            // passed as last. With depth 3, firstLabel 1 and an empty last, Object 1 holds Object
            // 2, which holds Object 3, which is empty. The width of 5 reproduces the padding of
            // real labels.
            QString next =
                i + 1 < depth ? QStringLiteral("\"Object%1\"").arg(firstLabel + i + 1, 5) : last;
            text += QStringLiteral("\"Object%1\" = { isa = NSMutableArray; elements = (%2); };")
                        .arg(firstLabel + i, 5)
                        .arg(next);
        }
        return text;
    };
    const int deep = FBUnarchiver::MaxNesting + 10;
    // The refusal has to arrive as a named exception that callers can catch, because exhausting
    // the stack would end the process.
    try {
        (void)FBUnarchiver::unarchivedPropertyList(
            rootWith(QStringLiteral("isa = NSMutableArray; elements = (\"Object    1\");"),
                     build(deep, 1, QString())));
        ADD_FAILURE() << "a deep chain was read";
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), ArchiverException);
    }

    // Short chains read one after another, each ending in the one read before it, add up.
    const int piece = FBUnarchiver::MaxNesting / 3;
    QString pieces;
    QString heads;
    for (int p = 0; p < 4; ++p) {
        int first = 1 + p * piece;
        // The new chain ends in the head of the one before: the second starts at 1 + piece, and
        // subtracting piece gives label 1. The first chain has no predecessor and ends in an empty
        // list.
        QString previousHead =
            p == 0 ? QString() : QStringLiteral("\"Object%1\"").arg(first - piece, 5);
        pieces += build(piece, first, previousHead);
        // Listing the heads in this order makes the reader finish the deepest chain first. Each
        // later chain then adds only its own lists to the recursion, so the depth of objects
        // already read has to be counted as well.
        heads += QStringLiteral("\"Object%1\", ").arg(first, 5);
    }
    // The two characters chopped from heads are the comma and space after the last label.
    try {
        (void)FBUnarchiver::unarchivedPropertyList(
            rootWith(QStringLiteral("isa = NSMutableArray; elements = (%1);").arg(heads.chopped(2)),
                     pieces));
        ADD_FAILURE() << "chains adding up beyond the limit were read";
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), ArchiverException);
    }

    // Wide is fine.
    QString wide;
    QString labels;
    // Five thousand siblings hang directly below the root list, so the count of objects grows
    // while the nesting does not.
    for (int i = 1; i <= 5000; ++i) {
        wide += QStringLiteral("\"Object%1\" = { isa = NSNumber; number = %2; };").arg(i, 5).arg(i);
        labels += QStringLiteral("\"Object%1\",").arg(i, 5);
    }
    // The labels keep their trailing comma here, which the property list parser accepts without
    // adding an element.
    auto list = cast<Array>(FBUnarchiver::unarchivedPropertyList(
        rootWith(QStringLiteral("isa = NSMutableArray; elements = (%1);").arg(labels), wide)));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 5000);
}

TEST(FBUnarchiver, ArchivesWrittenEarlierStayReadable)
{
    auto zone = TimeZone::defaultTimeZone();
    // The file's date is interpreted in the default zone at the time of reading, so the zone is
    // set before the read.
    TimeZone::setDefaultTimeZone(TimeZone::timeZoneWithName(QStringLiteral("Europe/Berlin")));
    auto read = cast<MutableDictionary>(FBUnarchiver::unarchiveObjectWithNameFromFile(
        QStringLiteral("rootObject"), fixturePath("dictionary-2003.archive")));
    // Put back before the first ASSERT, which would otherwise leave the test with Berlin still
    // set.
    TimeZone::setDefaultTimeZone(zone);
    ASSERT_TRUE(read);

    EXPECT_EQ(read->count(), 7); // the entry whose value is "nil" is left out
    auto name = cast<MutableString>(read->objectForKey("name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->string(), QStringLiteral("Gleichung f\u00fcr \"Kreis\""));
    auto count = cast<Number>(read->objectForKey("count"));
    ASSERT_TRUE(count);
    // Even the whole number 3 is read as a double, like numbers in newly written archives.
    EXPECT_EQ(count->kind(), Number::Kind::Double);
    EXPECT_EQ(count->doubleValue(), 3.0);
    EXPECT_EQ(cast<Number>(read->objectForKey("ratio"))->doubleValue(), 0.25);
    auto created = cast<CalendarDate>(read->objectForKey("created"));
    ASSERT_TRUE(created);
    // The offset is Berlin's summer time and comes from the zone set for the read, although the
    // default has been restored by now.
    EXPECT_EQ(created->descriptionWithCalendarFormat(QStringLiteral("%Y-%m-%d %H:%M:%S.%F %z")),
              QStringLiteral("2003-04-05 06:07:08.009 +0200"));
    auto bytes = cast<MutableData>(read->objectForKey("bytes"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->bytes(), QByteArray::fromHex("000102fffe"));
    auto list = cast<MutableArray>(read->objectForKey("list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3);
    // Two references to one label give the same object twice, not two equal copies.
    EXPECT_EQ(list->objectAtIndex(0).get(), list->objectAtIndex(1).get());
    EXPECT_TRUE(cast<MutableDictionary>(list->objectAtIndex(2)));
    auto failure = cast<Exception>(read->objectForKey("failure"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->name(), QStringLiteral("FBGeneralException"));
    EXPECT_EQ(failure->reason(), QStringLiteral("It broke"));
    EXPECT_FALSE(failure->userInfo());

    // A missing file gives a null unarchiver and raises nothing, so callers must check before
    // using it.
    EXPECT_FALSE(FBUnarchiver::unarchiverWithContentsOfFile(fixturePath("no-such.archive")));
}

TEST(FBUnarchiver, ClassNamesFoundInArchivesCanBeSubstituted)
{
    Id plist = rootWith(
        QStringLiteral("isa = OldNode; name = renamed; next = nil; weak = nil; items = nil;"));
    {
        LogCapture log;
        // Must run before the substitution below: OldNode is still unknown and reads as nil. The
        // capture takes up what is logged about it.
        EXPECT_FALSE(FBUnarchiver::unarchivedPropertyList(plist));
    }
    // The substitution is set on the class, not on one unarchiver, so it applies to reads that
    // follow. The same property list can then be read again unchanged, and its OldNode entry
    // becomes an ArchiveNode with the archived name.
    FBUnarchiver::decodeClassNameAsClassName(QStringLiteral("OldNode"),
                                             QStringLiteral("ArchiveNode"));
    EXPECT_EQ(FBUnarchiver::classNameDecodedForArchiveClassName(QStringLiteral("OldNode")),
              QStringLiteral("ArchiveNode"));
    auto node = cast<ArchiveNode>(FBUnarchiver::unarchivedPropertyList(plist));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name, QStringLiteral("renamed"));
}
