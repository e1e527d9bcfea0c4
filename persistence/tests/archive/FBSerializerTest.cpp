/*
 * Exercises the text archive in both directions: FBSerializer turns an object graph or a single
 * scalar into text, and FBDeserializer turns that text back. The tests pin the exact text for
 * small inputs, then compare what returns with what went in, including the changes the trip makes
 * to classes, number kinds and shared strings. The default time zone is state shared by the whole
 * process and affects dates, so date tests fix it through ZoneScope. Later tests compare scalars
 * with stored texts and feed the reader malformed or damaged bytes.
 */
#include <tests/support/DamagedInput.h>
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <persistence/archive/FBDeserializer.h>
#include <persistence/archive/FBSerializer.h>
#include <persistence/testing/ScalarCases.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>
#include <platform/core/values/Value.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace core;
using namespace keelstone;

namespace {

// Runs with a fixed default time zone.
class ZoneScope
{
public:
    // The old zone is saved in the initialiser, before the body replaces it. The destructor puts
    // it back even when a failed ASSERT leaves the test early, so later tests do not inherit the
    // zone.
    explicit ZoneScope(const char *name) : _saved(TimeZone::defaultTimeZone())
    {
        TimeZone::setDefaultTimeZone(TimeZone::timeZoneWithName(QString::fromLatin1(name)));
    }
    ~ZoneScope() { TimeZone::setDefaultTimeZone(_saved); }

private:
    Ref<TimeZone> _saved;
};

// Writes and reads under whatever default time zone is current, so a date in the object meets the
// same zone on both sides.
Id roundTrip(const Id &object)
{
    return FBDeserializer::deserializePropertyListFromData(
        FBSerializer::serializePropertyList(object));
}

} // namespace

TEST(FBSerializer, TheTextFormOfAMessageDictionary)
{
    auto message =
        MutableDictionary::with({{QStringLiteral("c"), MutableString::with(QStringLiteral("1"))}});
    // Objects are stored once at the top level and refer to each other by label: the word Object
    // followed by a number right-aligned in five places, hence the four spaces before 1. The key c
    // takes number 1 and its value number 2. The root keeps its own name instead of a number.
    EXPECT_EQ(
        FBSerializer::serializePropertyList(message),
        "{ TopLevelObjects = (rootObject); Version = 1; rootObject = { isa = NSMutableDictionary; "
        "elements = { \"Object    1\" = \"Object    2\"; }; }; \"Object    1\" = { isa = NSString; "
        "string = c; }; \"Object    2\" = { isa = NSMutableString; string = 1; }; }");

    // The same archive in another layout and key order reads back alike.
    const QByteArray laidOut = "{\n"
                               "    TopLevelObjects = (rootObject);\n"
                               "    Version = 1;\n"
                               "    rootObject = {isa = NSMutableDictionary; elements = {\"Object  "
                               "  1\" = \"Object    2\"; }; };\n"
                               "    \"Object    1\" = {isa = NSString; string = c; };\n"
                               "    \"Object    2\" = {isa = NSMutableString; string = 1; };\n"
                               "}\n";
    auto read = cast<MutableDictionary>(FBDeserializer::deserializePropertyListFromData(laidOut));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->count(), 1);
    EXPECT_TRUE(isEqual(read, message));
    // Equality alone would also accept an immutable string here, so the class of the value is
    // checked separately.
    EXPECT_TRUE(cast<MutableString>(read->objectForKey("c")));
}

TEST(FBSerializer, PropertyListsComeBackEqualWithMutableContainersAndDoubles)
{
    // The date below is built without naming a zone and its archived text carries none, so writing
    // and reading must happen under one fixed default.
    ZoneScope zone("Europe/Berlin");
    auto date = CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(2024, 2, 29, 23, 59, 58);
    date = cast<CalendarDate>(date->dateByAddingTimeInterval(0.123));
    // The byte string passes its length, 4, because it starts with a zero byte and would otherwise
    // be cut to nothing. The text value mixes a non-ASCII letter, quotes, a newline and a
    // backslash to exercise quoting, and contains the word nil, which must not turn the whole
    // string into a null.
    auto plist = Dictionary::with({
        {QStringLiteral("text"), str(QStringLiteral("caf\u00e9 \"quoted\"\n\\ nil?"))},
        {QStringLiteral("empty"), str(QString(""))},
        {QStringLiteral("bytes"), make<Data>(QByteArray("\x00\x01\xfe\xff", 4))},
        {QStringLiteral("int"), num(5)},
        {QStringLiteral("bool"), boolean(true)},
        {QStringLiteral("double"), num(0.1)},
        {QStringLiteral("tiny"), num(-1e-300)},
        {QStringLiteral("date"), date},
        {QStringLiteral("list"),
         Array::with({str(QStringLiteral("a")), Array::with({}), Dictionary::with({})})},
        {QStringLiteral("nested"),
         Dictionary::with({{QStringLiteral("k"), Array::with({num(1), num(2)})}})},
    });
    auto back = cast<MutableDictionary>(roundTrip(plist));
    ASSERT_TRUE(back);
    // Equality ignores mutability and number kind: the integer 5 equals the double 5.0 that comes
    // back. The checks after this one therefore look at the kinds and classes themselves.
    EXPECT_TRUE(isEqual(back, plist)) << back->description().toStdString();

    auto five = cast<Number>(back->objectForKey("int"));
    EXPECT_EQ(five->kind(), Number::Kind::Double);
    EXPECT_EQ(five->doubleValue(), 5.0);
    // Truth values lose their kind as well and return as the double 1.0.
    EXPECT_EQ(cast<Number>(back->objectForKey("bool"))->kind(), Number::Kind::Double);
    EXPECT_EQ(cast<Number>(back->objectForKey("bool"))->doubleValue(), 1.0);
    EXPECT_TRUE(cast<MutableData>(back->objectForKey("bytes")));
    auto list = cast<MutableArray>(back->objectForKey("list"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(cast<MutableArray>(list->objectAtIndex(1)));
    EXPECT_TRUE(cast<MutableDictionary>(list->objectAtIndex(2)));
    auto dateBack = cast<CalendarDate>(back->objectForKey("date"));
    ASSERT_TRUE(dateBack);
    // Compared with the source date's own milliseconds, not with a literal 123, so rounding in the
    // addition of 0.123 seconds cannot upset the test.
    EXPECT_EQ(dateBack->millisecondOfSecond(), date->millisecondOfSecond());
}

TEST(FBSerializer, CalendarDatesAreReadInTheReadersZone)
{
    // Declared outside the block so that the text outlives the Tokyo zone it was written in.
    QByteArray bytes;
    {
        ZoneScope zone("Asia/Tokyo");
        auto date = CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(2003, 4, 5, 6, 7, 8);
        date = cast<CalendarDate>(date->dateByAddingTimeInterval(0.009));
        bytes = FBSerializer::serializePropertyList(date);
        // The wall-clock time is written with milliseconds after a colon and without any zone.
        EXPECT_TRUE(bytes.contains("date = \"2003.04.05 06:07:08:009\";")) << bytes.toStdString();
    }
    ZoneScope zone("Europe/Berlin");
    auto back = cast<CalendarDate>(FBDeserializer::deserializePropertyListFromData(bytes));
    ASSERT_TRUE(back);
    // The clock reading survives but the instant moves: 06:07:08 was meant at +0900 and is now
    // read at +0200, Berlin's summer offset on that day, which is seven hours later. Code that
    // needs the exact instant must keep the zone by other means.
    EXPECT_EQ(back->descriptionWithCalendarFormat(QStringLiteral("%Y-%m-%d %H:%M:%S.%F %z")),
              QStringLiteral("2003-04-05 06:07:08.009 +0200"));
}

TEST(FBSerializer, ExceptionsValuesAndSharedTexts)
{
    // An exception without user information.
    QByteArray bytes = FBSerializer::serializePropertyList(
        make<Exception>(QStringLiteral("SQLException"), QStringLiteral("no table"), Id()));
    // Absent user information is written as the bare word nil and must read back as a null
    // reference, not as a string.
    EXPECT_TRUE(bytes.contains("userInfo = nil;")) << bytes.toStdString();
    auto e = cast<Exception>(FBDeserializer::deserializePropertyListFromData(bytes));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name(), QStringLiteral("SQLException"));
    EXPECT_EQ(e->reason(), QStringLiteral("no table"));
    EXPECT_FALSE(e->userInfo());
    // ... and with some.
    auto withInfo = cast<Exception>(
        roundTrip(make<Exception>(QStringLiteral("X"), QStringLiteral("r"),
                                  Dictionary::with({{QStringLiteral("k"), num(2)}}))));
    ASSERT_TRUE(withInfo && withInfo->userInfo());
    EXPECT_EQ(cast<Number>(withInfo->userInfo()->objectForKey("k"))->doubleValue(), 2.0);

    // Other values travel as the platform archiver's bytes.
    auto point = cast<Value>(roundTrip(Value::valueWithPoint({1.5, -2})));
    ASSERT_TRUE(point);
    EXPECT_EQ(point->pointValue(), (Point{1.5, -2}));

    // An immutable and a mutable text with the same characters are one entry, under the
    // class of whichever came first.
    auto texts = Array::with({str(QStringLiteral("t")), MutableString::with(QStringLiteral("t"))});
    QByteArray shared = FBSerializer::serializePropertyList(texts);
    EXPECT_TRUE(shared.contains("isa = NSString;"));
    EXPECT_FALSE(shared.contains("NSMutableString"));
    auto back = cast<Array>(FBDeserializer::deserializePropertyListFromData(shared));
    ASSERT_TRUE(back);
    // The array went in with two separate objects and comes back with one object in both places. A
    // change made through one element would thus show in the other.
    EXPECT_EQ(back->objectAtIndex(0).get(), back->objectAtIndex(1).get());
}

TEST(FBSerializer, WhatIsNoTextArchive)
{
    // These bytes are not valid UTF-8, and the reader answers with null instead of raising.
    // Callers have to handle both outcomes.
    EXPECT_FALSE(FBDeserializer::deserializePropertyListFromData(QByteArray("{ a = \xff\xfe; }")));
    // Passes only if an Exception with the given name is thrown; returning normally is recorded as
    // a failure.
    auto raises = [](const QByteArray &bytes, const QString &name) {
        try {
            (void)FBDeserializer::deserializePropertyListFromData(bytes);
            ADD_FAILURE() << "no exception for " << bytes.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), name) << bytes.toStdString();
        }
    };
    // The first text breaks off inside a dictionary and fails in the parser. The other two parse
    // well, as a list and a plain string, but an archive must be a dictionary at the top, so they
    // are refused as arguments.
    raises("{ a = ", ParseErrorException);
    raises("(a, b)", InvalidArgumentException);
    raises("plain", InvalidArgumentException);
}

TEST(FBSerializer, ScalarValuesByTypeCode)
{
    int answer = 42;
    QByteArray bytes = FBSerializer::serializeValueOfObjCTypeAt("i", &answer);
    // A scalar needs no object entry: the list of top-level objects stays empty and the number
    // sits directly under value.
    EXPECT_EQ(bytes, "{ TopLevelObjects = (); Version = 1; value = 42; }");
    int read = 0;
    FBDeserializer::deserializeValueOfObjCTypeAtData("i", &read, bytes);
    EXPECT_EQ(read, 42);

    char yes = 1;
    // Starts at 0 so that the 1 expected below can only come from the archive.
    char c = 0;
    FBDeserializer::deserializeValueOfObjCTypeAtData(
        "c", &c, FBSerializer::serializeValueOfObjCTypeAt("c", &yes));
    EXPECT_EQ(c, 1);

    double d = 2.5;
    // Type code d is not written: the text has no value entry, and no exception is raised.
    QByteArray none = FBSerializer::serializeValueOfObjCTypeAt("d", &d);
    EXPECT_EQ(none, "{ TopLevelObjects = (); Version = 1; }");
    double untouched = 9;
    FBDeserializer::deserializeValueOfObjCTypeAtData("d", &untouched, none);
    // Reading an archive without a value leaves the destination as it was. Callers should
    // initialise the variable first, as here with 9, which differs from the 2.5 that was offered
    // for writing.
    EXPECT_EQ(untouched, 9);
}

// The text archive of a scalar of each type code (what the archive carries, and what it reads
// into memory from it) as written before, from the stored texts themselves.
TEST(FBSerializer, ScalarsByTypeCodeReadAndWriteAsBefore)
{
    const QStringList golden = testkit::goldenLines("archive/scalars-text-archive.txt");
    const auto cases = testkit::scalarCases();
    // Golden lines and cases are matched by position, so the counts must agree before the loop
    // indexes either.
    ASSERT_EQ(golden.size(), qsizetype(cases.size()));
    // Builds a new destination for each call, so no bytes linger from the case before, and returns
    // the resulting memory as hex. The type is a single character, but the reader takes a C
    // string, hence the two-element array with its terminating zero.
    const auto readBack = [](char type, const QByteArray &text) {
        testkit::NativeScalar into = testkit::nativeScalar({type, {}}, 0x5A);
        const char code[2] = {type, '\0'};
        FBDeserializer::deserializeValueOfObjCTypeAtData(code, into.bytes, text);
        return into.hex();
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const testkit::ScalarCase &c = cases[i];
        const char code[2] = {c.type, '\0'};
        const testkit::NativeScalar value = testkit::nativeScalar(c);
        const QByteArray text = FBSerializer::serializeValueOfObjCTypeAt(code, value.bytes);
        // Rebuilds a golden line from its three tab-separated fields: case name, archive text and
        // hex of the memory read back.
        const QString line = c.name() + u'\t' + QString::fromUtf8(text) + u'\t' +
                             QString::fromLatin1(readBack(c.type, text));
        EXPECT_EQ(line, golden[qsizetype(i)]);
        // The stored text is also read by itself. If the writer changes, the comparison above
        // fails while this one still tells whether existing texts read as they did. The field
        // count is asserted first because two fields are then taken by index.
        const QStringList stored = golden[qsizetype(i)].split(u'\t');
        ASSERT_EQ(stored.size(), 3);
        EXPECT_EQ(QString::fromLatin1(readBack(c.type, stored[1].toUtf8())), stored[2])
            << c.name().toStdString();
    }
}

// Every truncation and thousands of seeded byte flips of a real archive (shared objects,
// nested collections, dates, numbers, an exception and a platform value): each reads, or
// raises one of the reader's named exceptions, and never crashes (run under
// AddressSanitizer too).
TEST(FBDeserializer, DamagedArchivesNeverCrash)
{
    ZoneScope zone("Europe/Berlin");
    // Used three times in the graph, twice in the list and once in the nested dictionary, so
    // damage can also hit labels that several places refer to.
    auto shared = MutableString::with(QStringLiteral("shared"));
    auto graph = Dictionary::with({
        {QStringLiteral("list"), Array::with({shared, num(7), num(2.5), shared})},
        {QStringLiteral("date"), CalendarDate::with(1000000.25, TimeZone::defaultTimeZone())},
        {QStringLiteral("data"), Data::with(QByteArray("\x00\x01\xfe", 3))},
        {QStringLiteral("nested"), Dictionary::with({{QStringLiteral("k"), shared}})},
        {QStringLiteral("failure"),
         make<Exception>(QStringLiteral("SQLException"), QStringLiteral("no table"), Id())},
        {QStringLiteral("point"), Value::valueWithPoint({1.5, -2})},
    });
    const QByteArray good = FBSerializer::serializePropertyList(graph);
    // The intact archive must read first; otherwise the damaged copies could all be refused for a
    // reason unrelated to the damage.
    ASSERT_TRUE(cast<Dictionary>(FBDeserializer::deserializePropertyListFromData(good)));
    const QStringList expected = {ParseErrorException, InvalidArgumentException, ArchiverException,
                                  InternalInconsistencyException};
    // Damaged copies may log while being read; those lines are captured but deliberately not
    // compared, since they depend on where the damage falls.
    LogCapture log;
    // The result is thrown away because a flipped byte may leave a readable archive with other
    // contents, which is acceptable. Only the name of a raised Exception is checked; a different
    // C++ exception type would escape this callback and fail the test.
    forEachDamagedCopy(good, [&](const QByteArray &bad) {
        try {
            (void)FBDeserializer::deserializePropertyListFromData(bad);
        } catch (const Exception &e) {
            EXPECT_TRUE(expected.contains(e.name()))
                << e.name().toStdString() << ": " << e.reason().toStdString();
        }
    });
}
