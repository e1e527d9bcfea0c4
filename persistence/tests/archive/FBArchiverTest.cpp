/*
 * Sends object graphs and single values through FBArchiver, looks at the property list that
 * results, and reads it back with FBUnarchiver. Whole archives are compared as text, which also
 * fixes the order of their entries, while the shape of a graph is checked by comparing object
 * addresses after reading. ArchiveNode supplies the references, conditional references and lists
 * from which cycles and shared objects are made. Other tests cover the refusals: missing names,
 * nested root writes, objects that cannot be archived, text that does not scan and paths that
 * cannot be written.
 */
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include "ArchiveNode.h"

#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBClassInfo.h>
#include <persistence/archive/FBSerializer.h>
#include <persistence/archive/FBUnarchiver.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;
using namespace keelstone;

namespace {

// Turns a property list into its text form, so that one comparison covers entries, order and
// quoting.
QByteArray textOfList(const Id &plist)
{
    return writePropertyList(plist);
}

// A node with only its name set; the tests add the references they need.
Ref<ArchiveNode> node(const QString &name)
{
    return make<ArchiveNode>(name);
}

// The field dictionary of a label in an archive.
Ref<Dictionary> entry(const Ref<MutableDictionary> &archive, const QString &label)
{
    return cast<Dictionary>(archive->objectForKey(label));
}

} // namespace

// Sharing goes by equality and not by identity: two strings made separately but with the same text
// end up under one label.
TEST(FBArchiver, EqualObjectsShareOneEntry)
{
    auto strings = Array::with({str(QStringLiteral("same")), str(QStringLiteral("same"))});
    auto archive = FBArchiver::archivedPropertyList(strings);
    // Both elements name "Object    1", which appears once. The list itself is the root, and it is
    // written as a mutable array, hence the cast after reading.
    EXPECT_EQ(
        textOfList(archive),
        "{ TopLevelObjects = (rootObject); Version = 1; rootObject = { isa = NSMutableArray; "
        "elements = (\"Object    1\", \"Object    1\"); }; \"Object    1\" = { isa = NSString; "
        "string = same; }; }");
    auto back = cast<MutableArray>(FBUnarchiver::unarchivedPropertyList(archive));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), 2);
    // Comparing addresses shows that the label was resolved to one object, not decoded twice into
    // equal ones.
    EXPECT_EQ(back->objectAtIndex(0).get(), back->objectAtIndex(1).get());

    // The same holds for mutable lists: two separate empty lists come back as a single object, so
    // a later change through one element would show in the other.
    auto lists = Array::with({MutableArray::with(), MutableArray::with()});
    auto lists2 = cast<MutableArray>(
        FBUnarchiver::unarchivedPropertyList(FBArchiver::archivedPropertyList(lists)));
    ASSERT_EQ(lists2->count(), 2);
    EXPECT_EQ(lists2->objectAtIndex(0).get(), lists2->objectAtIndex(1).get());
}

// The number is right-aligned in five places, so 1 is preceded by four spaces. Expected texts
// elsewhere depend on this exact spacing.
TEST(FBArchiver, LabelsAreNumberedInFiveColumns)
{
    auto archiver = make<FBArchiver>();
    EXPECT_EQ(archiver->newLabel(), QStringLiteral("Object    1"));
    // Together with the first call this uses up the numbers 1 to 99999. The next one has six
    // digits and widens the label instead of being cut or starting over.
    for (int i = 2; i < 100000; ++i)
        (void)archiver->newLabel();
    EXPECT_EQ(archiver->newLabel(), QStringLiteral("Object100000"));
}

// A conditional reference alone does not bring its target into the archive; some other reference
// must do so.
TEST(FBArchiver, ConditionalReferencesKeepOnlyWhatIsReferencedOtherwise)
{
    // Only conditionally referenced: absent, and the reference reads back as nil.
    {
        auto root = node(QStringLiteral("root"));
        root->weak = node(QStringLiteral("lonely"));
        auto archive = FBArchiver::archivedPropertyList(root);
        EXPECT_EQ(archive->count(), 3); // TopLevelObjects, Version, rootObject
        // The missing target is written as the text "nil" and the field is not left out.
        EXPECT_EQ(entry(archive, QStringLiteral("rootObject"))->stringForKey(u"weak"),
                  QStringLiteral("nil"));
        auto back = cast<ArchiveNode>(FBUnarchiver::unarchivedPropertyList(archive));
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->weak);
    }
    // Referenced both ways, the conditional reference met first or last: archived once,
    // with its fields, and every reference resolves to it.
    for (bool conditionalFirst : {true, false}) {
        // Names the running case in failure messages, as both go through the same checks.
        SCOPED_TRACE(conditionalFirst ? "conditional first" : "unconditional first");
        auto shared = node(QStringLiteral("shared"));
        auto holder = node(QStringLiteral("holder"));
        auto root = node(QStringLiteral("root"));
        holder->weak = shared;
        // ArchiveNode writes next before items, so the field that holds the holder decides which
        // reference is met first. With the holder in next, its weak reference comes before the
        // plain one in items; otherwise shared is already known when the holder is reached.
        if (conditionalFirst) {
            root->next = holder;
            root->items = Array::with({shared});
        } else {
            root->next = shared;
            root->items = Array::with({holder});
        }
        auto archive = FBArchiver::archivedPropertyList(root);
        // TopLevelObjects, Version, the root, the holder and the shared node. The items list sits
        // inside the root's own entry and adds none, and a second copy of shared would make six.
        EXPECT_EQ(archive->count(), 5);
        auto back = cast<ArchiveNode>(FBUnarchiver::unarchivedPropertyList(archive));
        ASSERT_TRUE(back);
        // Undoes the placement chosen above, so the checks that follow serve both cases.
        auto holderBack =
            cast<ArchiveNode>(conditionalFirst ? back->next : back->items->objectAtIndex(0));
        auto sharedBack =
            cast<ArchiveNode>(conditionalFirst ? back->items->objectAtIndex(0) : back->next);
        ASSERT_TRUE(holderBack && sharedBack);
        EXPECT_EQ(sharedBack->name, QStringLiteral("shared"));
        // The same address on both ways shows that the weak reference leads to the archived node
        // and not to a copy.
        EXPECT_EQ(holderBack->weak.get(), sharedBack.get());
    }
}

// An object met again while its own fields are being written is given by its label, which is what
// ends the recursion.
TEST(FBArchiver, ACycleIsWrittenOnceAndReadBackAsTheSameCycle)
{
    auto a = node(QStringLiteral("a"));
    auto b = node(QStringLiteral("b"));
    a->next = b;
    b->next = a;
    auto archive = FBArchiver::archivedPropertyList(a);
    // The node a is the root and so has the label rootObject, and b points back to it by that
    // name. Empty fields appear as nil.
    EXPECT_EQ(textOfList(archive),
              "{ TopLevelObjects = (rootObject); Version = 1; rootObject = { isa = ArchiveNode; "
              "name = a; next = \"Object    1\"; weak = nil; items = nil; }; \"Object    1\" = { "
              "isa = ArchiveNode; name = b; next = rootObject; weak = nil; items = nil; }; }");
    auto back = cast<ArchiveNode>(FBUnarchiver::unarchivedPropertyList(archive));
    ASSERT_TRUE(back);
    auto other = cast<ArchiveNode>(back->next);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->name, QStringLiteral("b"));
    // Going from the root to b and on must arrive at the very object that was read first.
    EXPECT_EQ(other->next.get(), back.get());

    // Lists that contain each other cannot be compared, yet they archive as a cycle too.
    auto first = MutableArray::with();
    auto second = MutableArray::with({first});
    // Closes the ring: second already contains first.
    first->addObject(second);
    auto lists = cast<MutableArray>(
        FBUnarchiver::unarchivedPropertyList(FBArchiver::archivedPropertyList(first)));
    ASSERT_TRUE(lists);
    auto inner = cast<MutableArray>(lists->objectAtIndex(0));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->objectAtIndex(0).get(), lists.get());

    // Cuts each of the four cycles at one link, the two built here and the two read back.
    // Otherwise the members of a cycle would keep one another alive after the test.
    b->next = nullptr;
    other->next = nullptr;
    first->removeAllObjects();
    inner->removeAllObjects();
}

// Writes one value of each kind straight into the archive without a root object, so each text can
// be looked up by its field name at the top level.
TEST(FBArchiver, ScalarsAreWrittenAsTextsAndReadBack)
{
    auto archiver = make<FBArchiver>();
    archiver->encodeCharWithName('A', QStringLiteral("char"));
    archiver->encodeUnsignedCharWithName(200, QStringLiteral("uchar"));
    archiver->encodeBOOLWithName(true, QStringLiteral("bool"));
    archiver->encodeShortWithName(-12, QStringLiteral("short"));
    archiver->encodeUnsignedShortWithName(65535, QStringLiteral("ushort"));
    archiver->encodeIntWithName(-7, QStringLiteral("int"));
    archiver->encodeUnsignedIntWithName(3000000000u, QStringLiteral("uint"));
    archiver->encodeLongWithName(-5, QStringLiteral("long"));
    archiver->encodeUnsignedLongWithName(42, QStringLiteral("ulong"));
    // Too small for the six decimals of the text form, so it is written as 0.000000 and reads back
    // as zero further down. 2.5 survives unchanged.
    archiver->encodeFloatWithName(0.0000001f, QStringLiteral("float"));
    archiver->encodeDoubleWithName(2.5, QStringLiteral("double"));
    archiver->encodePointWithName({1, 2}, QStringLiteral("point"));
    archiver->encodeSizeWithName({3, 4}, QStringLiteral("size"));
    archiver->encodeRectWithName({1, 2, 3, 4}, QStringLiteral("rect"));
    archiver->encodeClassWithName(String::staticClass(), QStringLiteral("class"));
    archiver->encodeSelectorWithName(Selector("objectForKey:"), QStringLiteral("selector"));
    archiver->encodeIntWithName(9, QString()); // no name: nothing
    archiver->encodeClassWithName(nullptr, QStringLiteral("noClass"));

    // The unsigned char and unsigned short texts carry a suffix letter, as in 200c and 65535s,
    // which their readers must accept. The other numbers are plain.
    const std::vector<std::pair<const char *, const char *>> texts = {
        {"char", "A"},
        {"uchar", "200c"},
        {"bool", "YES"},
        {"short", "-12"},
        {"ushort", "65535s"},
        {"int", "-7"},
        {"uint", "3000000000"},
        {"long", "-5"},
        {"ulong", "42"},
        {"float", "0.000000"},
        {"double", "2.500000"},
        {"point", "{x=1.000000; y=2.000000}"},
        {"size", "{width=3.000000; height=4.000000}"},
        {"rect", "{x=1.000000; y=2.000000; width=3.000000; height=4.000000}"},
        {"class", "String"},
        {"selector", "objectForKey:"},
        {"noClass", "nil"},
    };
    auto root = archiver->propertyList();
    // The two extra entries are TopLevelObjects and Version. The exact count also shows that the
    // value without a name left nothing behind.
    EXPECT_EQ(root->count(), qsizetype(texts.size()) + 2);
    for (const auto &[name, text] : texts)
        EXPECT_EQ(root->stringForKey(QString::fromLatin1(name)), QString::fromLatin1(text)) << name;

    // Two entries the archiver did not write, put in before reading: a lower-case yes that must
    // count as true, and a text that is no number.
    root->setObjectForKey(str(QStringLiteral("yes")), QStringLiteral("lowerYes"));
    root->setObjectForKey(str(QStringLiteral("abc")), QStringLiteral("bad"));
    auto u = make<FBUnarchiver>(root);
    EXPECT_EQ(u->decodeCharWithName(QStringLiteral("char")), 'A');
    EXPECT_EQ(u->decodeUnsignedCharWithName(QStringLiteral("uchar")), 200);
    EXPECT_TRUE(u->decodeBOOLWithName(QStringLiteral("bool")));
    EXPECT_TRUE(u->decodeBOOLWithName(QStringLiteral("lowerYes")));
    EXPECT_EQ(u->decodeShortWithName(QStringLiteral("short")), -12);
    EXPECT_EQ(u->decodeUnsignedShortWithName(QStringLiteral("ushort")), 65535);
    EXPECT_EQ(u->decodeIntWithName(QStringLiteral("int")), -7);
    // The one signed 32-bit reader does not carry larger values.
    EXPECT_NE(u->decodeUnsignedIntWithName(QStringLiteral("uint")), 3000000000u);
    EXPECT_EQ(u->decodeLongWithName(QStringLiteral("long")), -5);
    EXPECT_EQ(u->decodeUnsignedLongWithName(QStringLiteral("ulong")), 42u);
    EXPECT_EQ(u->decodeFloatWithName(QStringLiteral("float")), 0.0f);
    EXPECT_EQ(u->decodeDoubleWithName(QStringLiteral("double")), 2.5);
    EXPECT_EQ(u->decodePointWithName(QStringLiteral("point")), (Point{1, 2}));
    EXPECT_EQ(u->decodeSizeWithName(QStringLiteral("size")), (Size{3, 4}));
    EXPECT_EQ(u->decodeRectWithName(QStringLiteral("rect")), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(u->decodeClassWithName(QStringLiteral("class")), String::staticClass());
    EXPECT_EQ(u->decodeClassWithName(QStringLiteral("noClass")), nullptr);
    EXPECT_EQ(u->decodeSelectorWithName(QStringLiteral("selector")), Selector("objectForKey:"));
    // Missing fields and null names read as zero without a word.
    LogCapture log;
    // The capture begins after the successful reads, so the lines counted below come only from the
    // reads that follow it.
    EXPECT_EQ(u->decodeIntWithName(QStringLiteral("missing")), 0);
    EXPECT_EQ(u->decodeIntWithName(QString()), 0);
    EXPECT_EQ(u->decodeRectWithName(QStringLiteral("missing")), Rect());
    EXPECT_FALSE(u->decodeBOOLWithName(QStringLiteral("missing")));
    EXPECT_TRUE(log.lines().isEmpty());
    // An entry that is present but cannot be scanned also reads as zero, but unlike a missing one
    // it leaves a line in the log.
    EXPECT_EQ(u->decodeIntWithName(QStringLiteral("bad")), 0);
    EXPECT_EQ(u->decodeDoubleWithName(QStringLiteral("bad")), 0.0);
    // Stops here unless there are exactly two lines, since the checks below index into them.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(
        log.lines()[0].startsWith(QStringLiteral("Cannot scan integer value 'abc' from object '")));
    // The middle of the line describes the object being read, so only its start and end are
    // compared.
    EXPECT_TRUE(log.lines()[0].endsWith(QStringLiteral("' under key 'bad'")));
    EXPECT_TRUE(
        log.lines()[1].startsWith(QStringLiteral("Cannot scan double value 'abc' from object '")));
}

// A value given by type code has no name of its own and goes under the key value, beside
// TopLevelObjects and without being listed there.
TEST(FBArchiver, ValuesByTypeCodeSitBesideTheTopLevelEntries)
{
    auto archiver = make<FBArchiver>();
    int answer = 42;
    archiver->encodeValueOfObjCTypeAt("i", &answer);
    EXPECT_EQ(textOfList(archiver->propertyList()),
              "{ TopLevelObjects = (); Version = 1; value = 42; }");
    int read = 0;
    make<FBUnarchiver>(archiver->propertyList())->decodeValueOfObjCTypeAt("i", &read);
    EXPECT_EQ(read, 42);

    auto floats = make<FBArchiver>();
    float f = 1.5f;
    floats->encodeValueOfObjCTypeAt("f", &f);
    // The code f is not written at all, so the archive stays as it was when new.
    EXPECT_EQ(textOfList(floats->propertyList()), "{ TopLevelObjects = (); Version = 1; }");
    float untouched = 7.0f;
    make<FBUnarchiver>(floats->propertyList())->decodeValueOfObjCTypeAt("f", &untouched);
    // With nothing to read, the target keeps its former content; it is not set to zero. A caller
    // should therefore initialise it first.
    EXPECT_EQ(untouched, 7.0f);
}

TEST(FBArchiver, RootWritesAndTheirRefusals)
{
    // A nil name writes nothing and says so in each pass.
    {
        LogCapture log;
        auto archiver = make<FBArchiver>();
        EXPECT_TRUE(
            archiver->encodeRootObjectWithName(str(QStringLiteral("x")), QString()).isNull());
        // Two messages for one call, because a root write goes over the object twice.
        EXPECT_EQ(log.count(QStringLiteral("Can't encode top level object with a nil name!")), 2);
        EXPECT_EQ(textOfList(archiver->propertyList()), "{ TopLevelObjects = (); Version = 1; }");
    }
    // A root write from inside a root write.
    {
        auto inner = node(QStringLiteral("inner"));
        // Makes the node call encodeRootObjectWithName from its own encode method, while the outer
        // root write is still running.
        inner->writesRootInside = true;
        inner->next = str(QStringLiteral("x"));
        auto archiver = make<FBArchiver>();
        try {
            archiver->encodeRootObjectWithName(inner, QStringLiteral("rootObject"));
            FAIL() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), QStringLiteral("NSInconsistentArchiveException"));
            // The inner call must get as far as raising this; reaching FAIL above would mean that
            // it was accepted.
            EXPECT_EQ(e.reason(), QStringLiteral("CoderHasAlreadyWrittenRootObject"));
        }
    }
    // A further root write adds a top-level object; labels go on from the counter.
    {
        auto archiver = make<FBArchiver>();
        archiver->encodeRootObjectWithName(Array::with({str(QStringLiteral("a"))}),
                                           QStringLiteral("first"));
        // Allowed because the first root write has finished by now; only nested ones are refused.
        archiver->encodeRootObjectWithName(Array::with({str(QStringLiteral("b"))}),
                                           QStringLiteral("second"));
        auto root = archiver->propertyList();
        EXPECT_EQ(textOfList(root->objectForKey("TopLevelObjects")), "(first, second)");
        // The string a took label 1 in the first write, so b gets 2. Starting again at 1 would
        // make the two entries collide in the one dictionary.
        EXPECT_EQ(entry(root, QStringLiteral("Object    2"))->stringForKey(u"string"),
                  QStringLiteral("b"));
    }
    // Objects that take no part in the archive.
    try {
        (void)FBSerializer::serializePropertyList(Array::with({Null::null()}));
        // Null does not implement the encoding method, so the list fails when its element is
        // reached.
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), InvalidArgumentException);
        EXPECT_EQ(e.reason(),
                  QStringLiteral(
                      "-[Null encodeWithFBArchiver:]: unrecognized selector sent to instance"));
    }
}

// The key in a file differs from the one used in memory: archiveRootObjectToFile stores the object
// under RootObject with a capital R.
TEST(FBArchiver, ArchiveFilesAreWrittenAndReadUnderRootObject)
{
    // Removes itself with its content when the test ends, whether it passed or not.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("graph.archive"));
    auto root = node(QStringLiteral("root"));
    root->items = Array::with({str(QStringLiteral("a")), num(2)});
    ASSERT_TRUE(FBArchiver::archiveRootObjectToFile(root, path));
    // Key names are case-sensitive, so the in-memory spelling finds nothing and gives nil, even
    // though the file is there and readable.
    EXPECT_FALSE(FBUnarchiver::unarchiveObjectWithNameFromFile(QStringLiteral("rootObject"), path));
    auto back = cast<ArchiveNode>(
        FBUnarchiver::unarchiveObjectWithNameFromFile(QStringLiteral("RootObject"), path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("root"));
    // Checked before the count, which would otherwise go through a nil reference.
    ASSERT_TRUE(back->items);
    EXPECT_EQ(back->items->count(), 2);
    // The folder missing was never created. The failure to write is reported by the return value
    // and not by an exception.
    EXPECT_FALSE(FBArchiver::archiveRootObjectToFile(
        root, dir.filePath(QStringLiteral("missing/graph.archive"))));
}

// A substitution is only recorded on the writing side: "isa" keeps the true class name.
// An unarchiver reads the archive's version and counts every class at version 1.
TEST(FBArchiver, WriterSideClassNamesAreRecordedOnly)
{
    auto archiver = make<FBArchiver>();
    archiver->encodeClassNameIntoClassName(QStringLiteral("NSString"), QStringLiteral("Text"));
    EXPECT_EQ(archiver->classNameEncodedForTrueClassName(QStringLiteral("NSString")),
              QStringLiteral("Text"));
    // A name without a recorded substitution is given back unchanged.
    EXPECT_EQ(archiver->classNameEncodedForTrueClassName(QStringLiteral("NSNumber")),
              QStringLiteral("NSNumber"));
    archiver->encodeRootObjectWithName(str(QStringLiteral("x")), QStringLiteral("rootObject"));
    EXPECT_TRUE(textOfList(archiver->propertyList()).contains("isa = NSString;"));

    auto reader = make<FBUnarchiver>(archiver->propertyList());
    // Taken from the Version entry of the archive. The unarchiver made without an archive further
    // down has 0.
    EXPECT_EQ(reader->systemVersion(), 1);
    EXPECT_EQ(reader->versionForClassName(QStringLiteral("NSString")), 1);
    EXPECT_EQ(make<FBUnarchiver>()->systemVersion(), 0);

    auto info = FBClassInfo::classInfoWithClassNameVersion(QStringLiteral("Text"), 1);
    // The mark starts unset and changes only through its setter here; no archive is involved.
    EXPECT_FALSE(info->wasWritten());
    info->setWasWritten(true);
    EXPECT_TRUE(info->wasWritten());
}
