/*
 * Checks how templates with tags such as <KEY:title> and <ENUMERATOR:list> are filled with values
 * looked up by key in an object. Most cases go through fill, which runs the complete filling,
 * while replacePlaceHolders is called directly where a single tag name is to be handled.
 * Dictionaries serve as the objects in nearly every case; TemplateSample stands in for a real
 * class whose accessors must be registered. The cases cover escaping by document format, dates in
 * their time zones, repeated blocks and the rule that inserted text is not scanned again.
 */
#include <persistence/foundation/FBStringPlaceHolderExtension.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/TimeZone.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace keelstone;
using core::Id;

namespace {

// An object with one registered accessor and one member that is not registered.
class TemplateSample : public core::Object
{
    CORE_OBJECT(TemplateSample)
public:
    QString title() const { return QStringLiteral("A & B"); }
    QString secret() const { return QStringLiteral("never reached"); }
};

Id dict(std::initializer_list<std::pair<QString, Id>> entries)
{
    return core::Dictionary::with(entries);
}

// Each name becomes a dictionary with one "name" entry, so a block body can address it as
// <ITEM:name> or <CITEM:name>. For example, {"a", "b"} makes a block repeat its body twice.
Id items(std::initializer_list<const char *> names)
{
    std::vector<Id> out;
    for (const char *n : names)
        out.push_back(dict({{QStringLiteral("name"), core::str(QString::fromUtf8(n))}}));
    return core::Array::with(out);
}

// Cases that pass no format run as LaTeX, so a CKEY or CITEM value with an ampersand is expected
// back as \&. Pass 0 to get values without escaping.
QString fill(const char *tpl, const Id &object, int format = FBLaTeXDocumentFormat)
{
    return stringAfterFillingPlaceHoldersFromObject(QString::fromUtf8(tpl), object, format);
}

} // namespace

CORE_DEFINE_CLASS(TemplateSample, core::Object, "TemplateSample")
{
    // Key lookup goes through this registration, not through the C++ members. Leaving out secret
    // is what OnlyRegisteredAccessorsAreReached depends on, so do not register it.
    c.method("title", &TemplateSample::title);
}

TEST(FBStringPlaceHolderExtension, ValuesByFormat)
{
    // The values differ in kind: text that needs escaping, a number, an array that has no text
    // form in a template, and a nested dictionary reached by the path sub.name.
    Id o = dict({{QStringLiteral("title"), core::str(QStringLiteral("A & B"))},
                 {QStringLiteral("count"), core::num(3)},
                 {QStringLiteral("list"), core::Array::with({core::str(QStringLiteral("x"))})},
                 {QStringLiteral("sub"),
                  dict({{QStringLiteral("name"), core::str(QStringLiteral("<i>"))}})}});
    // CKEY escapes the value for the format and KEY inserts it as it is, so "A & B" gives "A \& B"
    // against "A & B" in LaTeX. An array and a missing key both give empty text. A tag without its
    // closing bracket loses its opening part and keeps the key as plain text, so "<KEY:title" ends
    // as "title".
    struct Case
    {
        const char *tpl;
        int format;
        const char *out;
    } cases[] = {
        {"<CKEY:title>", FBLaTeXDocumentFormat, R"(A \& B)"},
        {"<KEY:title>", FBLaTeXDocumentFormat, "A & B"},
        {"<CKEY:title>", FBHTMLDocumentFormat, "A &amp; B"},
        {"<CKEY:title>", 0, "A & B"},
        {"<CKEY:count>/<KEY:count>", FBLaTeXDocumentFormat, "3/3"},
        {"[<CKEY:list>]", FBLaTeXDocumentFormat, "[]"},
        {"[<CKEY:missing>]", FBLaTeXDocumentFormat, "[]"},
        {"<CKEY:sub.name> <KEY:sub.name>", FBHTMLDocumentFormat, "&lt;i&gt; <i>"},
        {"<KEY:title", FBLaTeXDocumentFormat, "title"},
        {"x <CKEY:title> y <KEY:count> z", FBLaTeXDocumentFormat, R"(x A \& B y 3 z)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fill(c.tpl, o, c.format), QString::fromUtf8(c.out)) << c.tpl;
}

TEST(FBStringPlaceHolderExtension, Dates)
{
    // In December Berlin is one hour ahead of UTC and Tokyo nine, so 23:30 in Berlin is 07:30 on
    // the next day in Tokyo.
    auto berlin = core::TimeZone::timeZoneWithName(QStringLiteral("Europe/Berlin"));
    auto tokyo = core::TimeZone::timeZoneWithName(QStringLiteral("Asia/Tokyo"));
    // 16 December 2026, 23:30 in Berlin: already the 17th in Tokyo.
    auto evening = core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(
        2026, 12, 16, 23, 30, 0, berlin);
    // Both entries are the same instant and differ in their zone alone. The two different days
    // expected below show that a calendar date is written in the zone it carries.
    Id o = dict({{QStringLiteral("berlin"), evening},
                 {QStringLiteral("tokyo"), core::CalendarDate::dateWithDate(evening, tokyo)}});
    EXPECT_EQ(fill("<CKEY:berlin> <KEY:tokyo>", o), QStringLiteral("16.12.2026 17.12.2026"));
    core::TimeZone::setDefaultTimeZone(berlin);
    // A plain date holds an instant without a zone, so the default zone decides the day. That is
    // why Berlin is made the default before the template is filled.
    Id plain = dict({{QStringLiteral("d"), core::Date::dateWithTimeIntervalSinceReferenceDate(
                                               evening->timeIntervalSinceReferenceDate())}});
    const QString filled = fill("<CKEY:d>", plain);
    // The default zone is shared by the whole process. The text is taken while Berlin is set, and
    // the setting is given up before the check so that later tests do not run with it.
    core::TimeZone::setDefaultTimeZone({});
    EXPECT_EQ(filled, QStringLiteral("16.12.2026"));
}

TEST(FBStringPlaceHolderExtension, InsertedValuesAreNeverFilledAgain)
{
    // The title's value looks like a placeholder itself. If inserted text were scanned again,
    // "leaked" would show up in the result.
    Id o = dict({{QStringLiteral("title"), core::str(QStringLiteral("<KEY:secret>"))},
                 {QStringLiteral("secret"), core::str(QStringLiteral("leaked"))},
                 {QStringLiteral("open"), core::str(QStringLiteral("<ENUMERATOR:list>"))},
                 {QStringLiteral("close"), core::str(QStringLiteral("</ENUMERATOR>"))},
                 {QStringLiteral("list"), items({"a"})}});
    // With format 0 the CKEY value keeps its angle brackets, so a second scan would find a
    // complete tag here.
    EXPECT_EQ(fill("<CKEY:title>", o, 0), QStringLiteral("<KEY:secret>"));
    EXPECT_EQ(fill("<KEY:title>", o), QStringLiteral("<KEY:secret>"));
    // A value holding a block's tags does not open a block.
    EXPECT_EQ(fill("<KEY:open>x<KEY:close>", o), QStringLiteral("<ENUMERATOR:list>x</ENUMERATOR>"));
    // An element's value is not read as a placeholder either.
    Id withTrap =
        dict({{QStringLiteral("list"),
               core::Array::with(
                   {dict({{QStringLiteral("name"), core::str(QStringLiteral("<KEY:secret>"))}})})},
              {QStringLiteral("secret"), core::str(QStringLiteral("leaked"))}});
    // The outer object does have a secret, so filling KEY tags after the block has been expanded
    // would turn the element's name into "leaked".
    EXPECT_EQ(fill("<ENUMERATOR:list><ITEM:name></ENUMERATOR>", withTrap),
              QStringLiteral("<KEY:secret>"));
    // The same rule holds within a single pass: the inserted text carries the very tag being
    // replaced and still stays as it is.
    EXPECT_EQ(replacePlaceHolders(QStringLiteral("<KEY:title>"), QStringLiteral("KEY"), o, 0),
              QStringLiteral("<KEY:secret>"));
}

TEST(FBStringPlaceHolderExtension, Blocks)
{
    // "none" is an empty list and "title" is no list at all; blocks over either of them, or over a
    // missing key, produce nothing.
    Id o = dict({{QStringLiteral("title"), core::str(QStringLiteral("T"))},
                 {QStringLiteral("two"), items({"a", "b"})},
                 {QStringLiteral("none"), core::Array::with({})},
                 {QStringLiteral("amp"), items({"x&y"})}});
    // The line break after the opening tag is not part of the repeated body, so the first case
    // gives "a\nb\n" without a leading blank line. Inside a body, ITEM and CITEM read the current
    // element while CKEY still reads the outer object, hence "a-T;b-T;!". A block over a text
    // counts as empty and takes the "end" behind its closing tag with it.
    struct Case
    {
        const char *tpl;
        const char *out;
    } cases[] = {
        {"<ENUMERATOR:two>\n<CITEM:name>\n</ENUMERATOR>", "a\nb\n"},
        {"<ENUMERATOR:two><ITEM:name>-<CKEY:title>;</ENUMERATOR>!", "a-T;b-T;!"},
        {"<ENUMERATOR:amp><CITEM:name>|<ITEM:name></ENUMERATOR>", R"(x\&y|x&y)"},
        // An empty block goes with the rest of its closing tag's line.
        {"head\n<ENUMERATOR:none>\n<ITEM:name>\n</ENUMERATOR> tail\nnext", "head\nnext"},
        // A block on one line takes that whole line with it.
        {"head\nbefore <ENUMERATOR:none>x</ENUMERATOR> after\nnext", "head\nnext"},
        {"<ENUMERATOR:missing>x</ENUMERATOR>", ""},
        {"<ENUMERATOR:title>x</ENUMERATOR>end", ""},
        // Unterminated: the opening tag goes, the body stays unfilled.
        {"<ENUMERATOR:two><ITEM:name> <KEY:title>", "<ITEM:name> T"},
        {"a <ENUMERATOR:two", "a two"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fill(c.tpl, o), QString::fromUtf8(c.out)) << c.tpl;
}

TEST(FBStringPlaceHolderExtension, OnlyRegisteredAccessorsAreReached)
{
    Id sample(new TemplateSample());
    // A registered accessor's result is escaped just like a dictionary value.
    EXPECT_EQ(fill("<CKEY:title>", sample), QStringLiteral(R"(A \& B)"));
    try {
        (void)fill("<KEY:secret>", sample);
        // FAIL leaves the test by returning, so the handler below sees just what fill itself
        // raises.
        FAIL() << "an unregistered key was answered";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), core::UnknownKeyException);
    }
}

TEST(FBStringPlaceHolderExtension, SingleTagPass)
{
    Id o = dict({{QStringLiteral("title"), core::str(QStringLiteral("A & B"))}});
    // A pass replaces the one tag it is given. The KEY tag survives untouched although the object
    // could answer it.
    EXPECT_EQ(replacePlaceHolders(QStringLiteral("<CKEY:title> <KEY:title>"),
                                  QStringLiteral("CKEY"), o, FBLaTeXDocumentFormat),
              QStringLiteral(R"(A \& B <KEY:title>)"));
    // Outside a block, ITEM is an ordinary tag name that is looked up in the object passed in.
    EXPECT_EQ(replacePlaceHolders(QStringLiteral("<ITEM:title>"), QStringLiteral("ITEM"), o, 0),
              QStringLiteral("A & B"));
}
