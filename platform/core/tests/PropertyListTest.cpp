/*
 * Checks reading and writing of property lists in their text, XML and serialized forms, and of
 * strings files. Tables pair an input with the exact output or error message expected, and most
 * round trips compare the object read back with the one written. The read functions answer a
 * Result holding a value or an error, while propertyListFromData and its relatives raise for
 * malformed text, so both ways are covered. sample() and XmlSample supply larger inputs, which the
 * last test damages to see that the readers still answer.
 */
#include <tests/support/Printers.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Date.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>
#include <tests/support/DamagedInput.h>

using namespace core;

namespace {

// Answers the message of a failed read. A read that succeeds is recorded as a failure, and the
// null string it gives then doesn't match the expected message either.
QString errorOf(const char *text)
{
    Result<Id> r = readPropertyList(text);
    EXPECT_FALSE(r.ok()) << text;
    return r.ok() ? QString() : r.error();
}

// Mixes the cases that the writers treat differently: text with and without quotes, text beyond
// ASCII, empty and nested containers, a number, data and Null. The order of the entries matters,
// since the expected texts list them in this order.
Ref<Dictionary> sample()
{
    auto inner = MutableDictionary::with({{"name", str("Fig. 1")}, {"size", num(12)}});
    return Dictionary::with({
        {"title", str("On Rings")},
        {"authors", Array::with({str("Noether"), str(QString::fromUtf8("Hilbert é"))})},
        {"empty", Array::with({})},
        {"figure", inner},
        {"none", Dictionary::with({})},
        {"blob", Data::with(QByteArray::fromHex("0a1f2b3c4d"))},
        {"flag", Null::null()},
    });
}

} // namespace

TEST(PropertyList, TrickyStringsRoundTrip)
{
    struct Case
    {
        QString text;
        QByteArray written;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"nil", "nil"},
        {"<nil>", "\"<nil>\""},
        {"a b", "\"a b\""},
        {"path/to:file-1.2_$x", "path/to:file-1.2_$x"},
        {QString::fromUtf8("é"), "\"\\U00e9\""},
        {QString::fromUtf8("😀"), "\"\\Ud83d\\Ude00\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"it's", "\"it's\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"tab\tnew\nret\r", "\"tab\\tnew\\nret\\r\""},
        {QStringLiteral("bell\x07 del\x7f nul") + QChar(0),
         "\"bell\\U0007 del\\U007f nul\\U0000\""},
        {"//not a comment", "\"//not a comment\""},
        {"/*nor this", "\"/*nor this\""},
        {"a//b", "a//b"},
        {"/usr/bin", "/usr/bin"},
        {QString(QChar(0xDC00)) + u'x', "\"\\Udc00x\""},
        {"=;,(){}<>", "\"=;,(){}<>\""},
    };
    for (const Case &c : cases) {
        // The exact bytes are compared before reading back, since a reader that accepts more than
        // the writer produces would hide a missing pair of quotes.
        QByteArray written = writePropertyList(str(c.text));
        EXPECT_EQ(written, c.written);
        Result<Id> back = readPropertyList(written);
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        EXPECT_EQ(textOf(back.value()), c.text) << written.toStdString();
        // Inside containers too, as keys and as values.
        auto d = Dictionary::with({{c.text, Array::with({str(c.text)})}});
        // The indented layout is used here so that both layouts are read back.
        Ref<Dictionary> d2 =
            cast<Dictionary>(propertyListFromData(writePropertyList(d, PlistLayout::Indented)));
        EXPECT_TRUE(isEqual(d2, d)) << c.written.toStdString();
    }
}

TEST(PropertyList, WritesCompactAndIndentedForms)
{
    // Data is written in groups of four bytes, so the five bytes of blob give "0a1f2b3c 4d". Null
    // has no notation of its own and becomes the text "<null>", which needs quotes because of its
    // brackets.
    EXPECT_EQ(writePropertyList(sample()),
              "{ title = \"On Rings\"; authors = (Noether, \"Hilbert \\U00e9\"); empty = (); "
              "figure = { name = \"Fig. "
              "1\"; size = 12; }; none = {}; blob = <0a1f2b3c 4d>; flag = \"<null>\"; }");
    // Each level indents by four spaces and each entry ends its own line. Empty containers stay on
    // one line, and the text ends with a line break, which the compact form lacks.
    EXPECT_EQ(writePropertyList(sample(), PlistLayout::Indented), R"({
    title = "On Rings";
    authors = (
        Noether,
        "Hilbert \U00e9"
    );
    empty = ();
    figure = {
        name = "Fig. 1";
        size = 12;
    };
    none = {};
    blob = <0a1f2b3c 4d>;
    flag = "<null>";
}
)");
    // Exactly four bytes fill one group, with no space left behind it.
    EXPECT_EQ(writePropertyList(Data::with(QByteArray::fromHex("00010203"))), "<00010203>");
    EXPECT_EQ(writePropertyList(Data::with({})), "<>");
    EXPECT_EQ(writePropertyList(Number::withDouble(2.5)), "2.5");
    EXPECT_EQ(raised([&] { (void)writePropertyList(Id()); }),
              QStringLiteral("NSInvalidArgumentException: nil in a property list"));
}

TEST(PropertyList, WriterRefusesCycles)
{
    auto a = MutableArray::with();
    // The array now contains itself, so a writer without a limit would descend until the stack ran
    // out. The limit of 512 levels turns that into an exception.
    a->addObject(a);
    try {
        (void)writePropertyList(a);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.reason(), "property list nested deeper than 512 levels");
    }
    // Undoes the reference of the array to itself, which would keep it alive for good.
    a->removeAllObjects();
}

TEST(PropertyList, ReaderAcceptsTheLenientForms)
{
    struct Case
    {
        const char *text;
        // The value is written again in the compact form, so one text shows both that the input
        // was accepted and how it was understood.
        const char *compact;
    };
    // An unknown escape such as \q stands for the character itself. Octal escapes up to \177 are
    // ASCII (\101 is 65, the letter A), and higher ones go through the NEXTSTEP table, where \335
    // is é. \U takes fewer than four digits too, so \U41 is A. A repeated key keeps its first
    // place but takes the last value: k = first, j = x, k = last gives k = last, j = x. The final
    // semicolon in a dictionary and a trailing comma in an array make no difference.
    const Case cases[] = {
        {"// comment\n{ a = b; } // trailing", "{ a = b; }"},
        {"/* block\n comment */ ( x /* inside */, y )", "(x, y)"},
        {"{ a = 'single \"quoted\"'; b = \"double 'quoted'\"; }",
         "{ a = \"single \\\"quoted\\\"\"; b = \"double 'quoted'\"; }"},
        {"\"\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\\'\\q\"",
         "\"\\U0007\\U0008\\U000c\\n\\r\\t\\U000b\\\\\\\"'q\""},
        {"\"\\012\\101\\0\\335\\351\"",
         "\"\\nA\\U0000\\U00e9\\U00d8\""}, // above 0x7F: NEXTSTEP (é, Ø)
        {"\"\\U00e9\\u00E9\\U41\\Ud83d\\Ude00\"", "\"\\U00e9\\U00e9A\\Ud83d\\Ude00\""},
        {"\"raw \xc3\xa9 \xf0\x9f\x98\x80\"", "\"raw \\U00e9 \\Ud83d\\Ude00\""},
        {"\"escape and raw \\n\xc3\xa9\"", "\"escape and raw \\n\\U00e9\""},
        {"\"multi\nline\"", "\"multi\\nline\""},
        {"< 0a1F 2b\n3c\t4d >", "<0a1f2b3c 4d>"},
        {"<>", "<>"},
        {"{ a = 1; b = 2 }", "{ a = 1; b = 2; }"},
        {"( a, b, )", "(a, b)"},
        {"{ k = first; j = x; k = last; }", "{ k = last; j = x; }"},
        {"{ $x.y/z:w-v_u = 1; }", "{ $x.y/z:w-v_u = 1; }"},
        {"\xef\xbb\xbf( bom )", "(bom)"},
        {"  \r\n\f\v( spaced )\n\n", "(spaced)"},
        {"{}", "{}"},
        {"()", "()"},
        {"{ \"\" = \"\"; }", "{ \"\" = \"\"; }"},
    };
    for (const Case &c : cases) {
        Result<Id> r = readPropertyList(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().toStdString();
        EXPECT_EQ(writePropertyList(r.value()), c.compact) << c.text;
    }
}

TEST(PropertyList, ReaderRefusesMalformedText)
{
    struct Case
    {
        const char *text;
        const char *error;
    };
    // Columns count characters from 1 and offsets count bytes from 0. In the case with é before x,
    // the é is one character but two bytes, so x is at column 5 and offset 5. A string, comment or
    // container that is never closed is reported where it opens, and a missing separator where the
    // next token stands. The escape \400 is 256 and exceeds a byte, while \376 fits but has no
    // NEXTSTEP character.
    const Case cases[] = {
        {"", "line 1, column 1 (offset 0): no property list in the text"},
        {"// only a comment", "line 1, column 18 (offset 17): no property list in the text"},
        {"{ a = b; ", "line 1, column 1 (offset 0): dictionary without closing '}'"},
        {"{ a b; }", "line 1, column 5 (offset 4): expected '=' after a dictionary key"},
        {"{ a = b c = d; }",
         "line 1, column 9 (offset 8): expected ';' or '}' after a dictionary entry"},
        {"{ (a) = b; }", "line 1, column 3 (offset 2): expected a string as dictionary key"},
        {"(a b)", "line 1, column 4 (offset 3): expected ',' or ')' in an array"},
        {"(a,,b)", "line 1, column 4 (offset 3): unexpected character"},
        {"(,)", "line 1, column 2 (offset 1): unexpected character"},
        {"\n\n  ( a,\n  \"open )", "line 4, column 3 (offset 11): unterminated string"},
        {"<0a1>", "line 1, column 5 (offset 4): odd number of hex digits in data"},
        {"<0ag1>", "line 1, column 4 (offset 3): invalid character in data"},
        {"<0a1f", "line 1, column 1 (offset 0): data without closing '>'"},
        {"a b", "line 1, column 3 (offset 2): unexpected text after the property list"},
        {"/* open", "line 1, column 1 (offset 0): unterminated comment"},
        {"\"\\U\"", "line 1, column 2 (offset 1): \\U without hex digits"},
        {"\"\\400\"", "line 1, column 2 (offset 1): octal escape above \\377"},
        {"\"\\376\"",
         "line 1, column 2 (offset 1): octal escape of an unassigned NEXTSTEP character"},
        {"\"\xc3\xa9\" x", "line 1, column 5 (offset 5): unexpected text after the property list"},
        {"{ a = ; }", "line 1, column 7 (offset 6): unexpected character"},
        {"( a", "line 1, column 1 (offset 0): array without closing ')'"},
        {"#", "line 1, column 1 (offset 0): unexpected character"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;

    // The raising variant must carry the same message as the Result, under the name
    // ParseErrorException.
    try {
        (void)propertyListFromData("(a b)");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), ParseErrorException);
        EXPECT_EQ(e.reason(), "line 1, column 4 (offset 3): expected ',' or ')' in an array");
    }
}

TEST(PropertyList, InvalidUtf8AnswersNil)
{
    // Bytes that aren't UTF-8 give null here instead of an exception, even when they stand in a
    // comment after the value. The Result variant reports them as an error.
    EXPECT_FALSE(propertyListFromData("(\"caf\xe9\")"));
    EXPECT_FALSE(propertyListFromData("( a ) // \xff"));
    EXPECT_FALSE(stringsFileFromData("\"a\" = \"\xc3\";"));
    EXPECT_EQ(readPropertyList("(\"caf\xe9\")").error(), "the text is not valid UTF-8");
}

TEST(PropertyList, DeepNestingIsRefusedNotOverflowed)
{
    // Builds the opening brackets followed by as many closing ones, so 2 levels of ( and ) give
    // "(())".
    auto nested = [](int levels, char open, char close) {
        return QByteArray(levels, open) + QByteArray(levels, close);
    };
    // Exactly 512 levels are still read; the next bracket is the 513th character, hence column 513
    // and offset 512.
    EXPECT_TRUE(readPropertyList(nested(MaxPropertyListDepth, '(', ')')).ok());
    EXPECT_EQ(readPropertyList(nested(MaxPropertyListDepth + 1, '(', ')')).error(),
              "line 1, column 513 (offset 512): containers nested deeper than 512 levels");
    // None of these dictionaries is closed. A reader that recursed without a limit would use up
    // the stack long before it reached the end and noticed that.
    QByteArray dicts;
    for (int i = 0; i < 100000; ++i)
        dicts += "{a=";
    EXPECT_FALSE(readPropertyList(dicts).ok());
    EXPECT_FALSE(readPropertyList(QByteArray(1000000, '(')).ok());
}

TEST(PropertyList, MutableContainersOnRequest)
{
    QByteArray text = "{ list = (a, <00>); sub = { k = v; }; s = text; }";
    Id fixed = propertyListFromData(text);
    // isMemberOfClass compares the exact class; a mutable subclass would pass a looser check and
    // hide a wrong default.
    EXPECT_TRUE(fixed->isMemberOfClass(Dictionary::staticClass()));
    auto d = cast<Dictionary>(fixed);
    EXPECT_TRUE(d->objectForKey("list")->isMemberOfClass(Array::staticClass()));
    EXPECT_TRUE(cast<Array>(d->objectForKey("list"))
                    ->objectAtIndex(1)
                    ->isMemberOfClass(Data::staticClass()));

    // The mutability applies at each level: the outer dictionary, the array, the nested dictionary
    // and the data inside the array. Strings stay immutable, as the check on s shows.
    auto m =
        cast<MutableDictionary>(propertyListFromData(text, PlistMutability::MutableContainers));
    ASSERT_TRUE(m);
    auto list = cast<MutableArray>(m->objectForKey("list"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(cast<MutableData>(list->objectAtIndex(1)));
    EXPECT_TRUE(cast<MutableDictionary>(m->objectForKey("sub")));
    EXPECT_TRUE(m->objectForKey("s")->isMemberOfClass(String::staticClass()));
    list->addObject(str("more"));
    m->setObjectForKey(str("new"), "added");
    // The added items appear at the end of the array and of the dictionary, so the containers
    // really change and keep their order.
    EXPECT_EQ(writePropertyList(m),
              "{ list = (a, <00>, more); sub = { k = v; }; s = text; added = new; }");
}

TEST(PropertyList, StringsFiles)
{
    // The literal is split after \x96 because a hex escape takes in all hex digits that follow,
    // and "ff" would count as such. The last entry has no semicolon, and Save has no value.
    const char *text = "/* Menu titles */\n"
                       "\"Open\" = \"\xc3\x96"
                       "ffnen\";\n"
                       "// a key standing for itself\n"
                       "\"Save\";\n"
                       "'Quit' = \"Beenden\";\n"
                       "Close = \"Schlie\\U00dfen\"\n";
    Ref<Dictionary> table = stringsFileFromData(text);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->count(), 4);
    EXPECT_EQ(table->stringForKey(u"Open"), QString::fromUtf8("Öffnen"));
    // A key without a value stands for itself.
    EXPECT_EQ(table->stringForKey(u"Save"), "Save");
    EXPECT_EQ(table->stringForKey(u"Quit"), "Beenden");
    EXPECT_EQ(table->stringForKey(u"Close"), QString::fromUtf8("Schließen"));
    QByteArray written = writeStringsFile(table);
    // Keys and values are quoted here even where a property list would leave the quotes out, and
    // Save gets its value spelled out.
    EXPECT_EQ(written,
              "\"Open\" = \"\\U00d6ffnen\";\n\"Save\" = \"Save\";\n\"Quit\" = \"Beenden\";\n"
              "\"Close\" = \"Schlie\\U00dfen\";\n");
    EXPECT_TRUE(isEqual(stringsFileFromData(written), table));
    // An empty text is an empty table, while readPropertyList refuses it as no property list.
    EXPECT_EQ(stringsFileFromData("")->count(), 0);
    // The second entry begins at offset 10, and the missing semicolon is reported there, not at
    // the end of the first one.
    EXPECT_EQ(readStringsFile("\"a\" = \"b\" \"c\" = \"d\";").error(),
              "line 1, column 11 (offset 10): expected ';' after an entry");
    EXPECT_EQ(raised([&] { (void)stringsFileFromData("= \"b\";"); }),
              QStringLiteral(
                  "NSParseErrorException: line 1, column 1 (offset 0): expected a string as key"));
}

TEST(PropertyList, SerializedFormRoundTripsAndRefusesDamage)
{
    Ref<Dictionary> d = sample();
    // Edge cases for a form that stores text as UTF-8: an unpaired surrogate, which has no valid
    // encoding there, and an empty string.
    auto withLone = Array::with({str(QString(QChar(0xD800))), str("")});
    for (const Id &plist : {Id(d), Id(withLone), Id(str("x")), Id(Data::with({}))}) {
        QByteArray bytes = serializePropertyList(plist);
        Id back = deserializePropertyList(bytes);
        // The text form of the original is what the serialized form keeps.
        EXPECT_TRUE(isEqual(back, propertyListFromData(writePropertyList(plist))));
    }
    auto m = cast<MutableDictionary>(
        deserializePropertyList(serializePropertyList(d), PlistMutability::MutableContainers));
    ASSERT_TRUE(m);
    EXPECT_TRUE(cast<MutableArray>(m->objectForKey("authors")));

    QByteArray good = serializePropertyList(d);
    // Four letters and a version byte open the data; the errors below count their offsets from the
    // first of these bytes.
    EXPECT_TRUE(good.startsWith("QSPL\x01"));
    // The text claims 5 bytes but 3 follow. Its contents start at offset 7, after the five header
    // bytes, the type u and the length. The literal is split so that "abc" doesn't become part of
    // the \x05 escape.
    EXPECT_EQ(readSerializedPropertyList(QByteArray("QSPL\x01u\x05"
                                                    "abc",
                                                    10))
                  .error(),
              "serialized property list: length beyond the end of the data at offset 7");
    // 0xC3 opens a two-byte sequence, but 0x28 can't continue one.
    EXPECT_EQ(readSerializedPropertyList(QByteArray("QSPL\x01u\x02\xc3\x28", 9)).error(),
              "serialized property list: invalid UTF-8 at offset 7");
    // The size is given because the data ends in a zero byte, which a plain C string would lose.
    EXPECT_EQ(readSerializedPropertyList(QByteArray("QSPL\x02u\x00", 7)).error(),
              "serialized property list: unsupported version at offset 4");
    EXPECT_EQ(readSerializedPropertyList(QByteArray("QSPL\x01u\x00!", 8)).error(),
              "serialized property list: unexpected bytes after the property list at offset 7");
    // A count of 2^62 items in a few bytes.
    EXPECT_EQ(readSerializedPropertyList(QByteArray("QSPL\x01"
                                                    "a\x80\x80\x80\x80\x80\x80\x80\x80\x40",
                                                    15))
                  .error(),
              "serialized property list: length beyond the end of the data at offset 15");
    // The letter a opens an array, and the one after it is read as a count of 97, so two bytes
    // make a level and the depth goes far beyond the limit.
    QByteArray deep = "QSPL\x01" + QByteArray(100000, 'a');
    EXPECT_FALSE(readSerializedPropertyList(deep).ok());
    EXPECT_EQ(raised([&] { (void)deserializePropertyList("garbage"); }),
              QStringLiteral("NSParseErrorException: serialized property list: not a serialized "
                             "property list at offset 0"));
}

namespace {

// A property list in the XML form of other platforms, with every kind of value.
const QByteArray XmlSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>name</key><string>Gr&#246;&#223;e &amp; "Ma&#223;"</string>
    <key>empty</key><string/>
    <key>list</key>
    <array>
        <integer>-42</integer>
        <real>2.5e3</real>
        <true/>
        <false/>
        <date>2024-02-29T13:45:10Z</date>
        <data>
            AAH/
        </data>
        <array/>
    </array>
    <key>nested</key><dict><key>k</key><string>v</string></dict>
</dict>
</plist>
)";

// Puts the byte order mark first and then two bytes for each UTF-16 unit. For ß, which is U+00DF,
// that is 00 DF in big-endian order and DF 00 in the other.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        out.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return out;
}

} // namespace

TEST(PropertyList, TheXmlFormIsRead)
{
    auto read = readPropertyList(XmlSample, PlistMutability::MutableContainers);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    auto plist = cast<MutableDictionary>(read.value());
    ASSERT_TRUE(plist);
    // The keys come back in the order of the document.
    EXPECT_EQ(plist->allKeys()->componentsJoinedByString(","), "name,empty,list,nested");
    // Covers numeric references as well as a named one: &#246; is ö, &#223; is ß and &amp; is the
    // ampersand.
    EXPECT_EQ(textOf(plist->objectForKey("name")), QString::fromUtf8("Größe & \"Maß\""));
    EXPECT_EQ(textOf(plist->objectForKey("empty")), "");
    auto list = cast<MutableArray>(plist->objectForKey("list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(cast<Number>(list->objectAtIndex(0))->longLongValue(), -42);
    EXPECT_DOUBLE_EQ(cast<Number>(list->objectAtIndex(1))->doubleValue(), 2500.0);
    EXPECT_TRUE(cast<Number>(list->objectAtIndex(2))->boolValue());
    EXPECT_FALSE(cast<Number>(list->objectAtIndex(3))->boolValue());
    // 29 February 2024 begins at 1709164800 in UTC; 13:45:10 adds 49510 seconds, which makes
    // 1709214310.
    EXPECT_DOUBLE_EQ(cast<Date>(list->objectAtIndex(4))->timeIntervalSince1970(), 1709214310.0);
    // The line breaks and spaces around the base64 text are ignored. AAH/ stands for the 6-bit
    // values 0, 0, 7 and 63, which are the bytes 00 01 FF.
    EXPECT_EQ(cast<MutableData>(list->objectAtIndex(5))->bytes(), QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(cast<MutableArray>(list->objectAtIndex(6))->isEmpty());
    EXPECT_EQ(textOf(cast<Dictionary>(plist->objectForKey("nested"))->objectForKey("k")), "v");
    // The same text in UTF-16, either byte order.
    for (bool bigEndian : {false, true}) {
        // The declaration is changed along with the bytes, so that the encoding it names agrees
        // with the real one. This read gives immutable containers, which still compare equal to
        // the mutable ones.
        auto again = readPropertyList(
            utf16(QString::fromUtf8(XmlSample).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\""),
                  bigEndian));
        ASSERT_TRUE(again.ok()) << again.error().toStdString();
        EXPECT_TRUE(isEqual(again.value(), plist));
    }
    // The XML form is recognised without a declaration or document type, and a single string may
    // be the whole list.
    EXPECT_EQ(textOf(propertyListFromData("<plist><string>bare</string></plist>")), "bare");
}

TEST(PropertyList, MalformedXmlIsRefusedWithItsPlace)
{
    struct Case
    {
        // The places lie just behind the tag at which the problem is noticed. In the first case
        // <plist>, <integer>, 12x and </integer> take 7, 9, 3 and 10 bytes, which gives offset 29.
        // Wrong contents are therefore found at the closing tag, and an element in the wrong place
        // at its opening one.
        const char *text, *error;
    } cases[] = {
        {"<plist><integer>12x</integer></plist>",
         "line 1, column 30 (offset 29): invalid <integer>"},
        {"<plist><real>1,5</real></plist>", "line 1, column 24 (offset 23): invalid <real>"},
        {"<plist><dict><string>k</string></dict></plist>",
         "line 1, column 22 (offset 21): expected <key> in a dictionary"},
        {"<plist><dict><key>k</key></dict></plist>",
         "line 1, column 33 (offset 32): a dictionary key without a value"},
        {"<plist><set/></plist>", "line 1, column 14 (offset 13): unknown element <set>"},
        {"<plist><data>!!</data></plist>",
         "line 1, column 23 (offset 22): invalid base64 in <data>"},
        {"<plist><string>a</string><string>b</string></plist>",
         "line 1, column 34 (offset 33): more than one value in the plist element"},
        {"<plist><array><string>a</string>",
         "line 1, column 33 (offset 32): Premature end of document."},
    };
    for (const Case &c : cases) {
        auto r = readPropertyList(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), QString::fromLatin1(c.error)) << c.text;
    }
    // No array is closed here, so the depth has to be refused while reading; otherwise the error
    // would be the premature end.
    QByteArray deep = "<plist>" + QByteArray("<array>").repeated(MaxPropertyListDepth + 1);
    EXPECT_TRUE(
        readPropertyList(deep).error().endsWith("containers nested deeper than 512 levels"));
    EXPECT_EQ(raised([&] { (void)propertyListFromData("<plist><true>x</true></plist>"); }),
              "NSParseErrorException: line 1, column 22 (offset 21): text inside a boolean");
    // FF FE announces little-endian, and the next two bytes then form 0xD800, a high surrogate
    // without its partner.
    EXPECT_EQ(readPropertyList(QByteArray("\xFF\xFE\x00\xD8", 4)).error(),
              "the text is not valid UTF-16");
}

TEST(PropertyList, TextFormsInUtf16)
{
    const QString text = QString::fromUtf8("{ name = \"Größe\"; list = (a, b); }");
    const QString table = QString::fromUtf8("\"key\" = \"Wert ü\";\n\"other\";\n");
    // The byte order mark decides for the bracketed text and for strings files just as for XML.
    for (bool bigEndian : {false, true}) {
        auto plist = readPropertyList(utf16(text, bigEndian));
        ASSERT_TRUE(plist.ok()) << plist.error().toStdString();
        EXPECT_EQ(textOf(cast<Dictionary>(plist.value())->objectForKey("name")),
                  QString::fromUtf8("Größe"));
        auto strings = readStringsFile(utf16(table, bigEndian));
        ASSERT_TRUE(strings.ok()) << strings.error().toStdString();
        EXPECT_EQ(textOf(strings.value()->objectForKey("key")), QString::fromUtf8("Wert ü"));
        // The entry without a value works in UTF-16 too, this time through the variant that
        // answers the table directly.
        EXPECT_EQ(textOf(stringsFileFromData(utf16(table, bigEndian))->objectForKey("other")),
                  "other");
    }
}

// Every truncation and thousands of seeded byte flips of real texts: each answers a
// value or an error, and never crashes (run under AddressSanitizer too).
TEST(PropertyList, DamagedInputNeverCrashes)
{
    // The closing comment puts its delimiters within reach of the damage as well.
    const QByteArray text = writePropertyList(sample(), PlistLayout::Indented) + "/* end */";
    const QByteArray serial = serializePropertyList(sample());
    // The damage below starts from inputs that read back whole.
    ASSERT_TRUE(readPropertyList(text).ok());
    ASSERT_TRUE(readSerializedPropertyList(serial).ok());
    ASSERT_TRUE(readPropertyList(XmlSample).ok());
    for (const QByteArray &good : {text, serial, XmlSample}) {
        // Each damaged copy goes through all the readers, whichever form it came from. A value
        // that is still read must also be writable, because an exception from the writer would
        // fail the test.
        forEachDamagedCopy(good, [](const QByteArray &bad) {
            Result<Id> r = readPropertyList(bad);
            if (r.ok())
                (void)writePropertyList(r.value());
            (void)readSerializedPropertyList(bad);
            (void)readStringsFile(bad);
        });
    }
}
