/*
 * Table-driven checks of free functions on strings, dates and raw bytes: replacing, trimming,
 * repairing property lists, reading files, counting weeks and recognising images. The groups share
 * no data, but the week test changes the default time zone of the process and has to reset it.
 */
#include <persistence/foundation/FBCalendarDateExtension.h>
#include <persistence/foundation/FBDataExtension.h>
#include <persistence/foundation/FBStringExtension.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/text/CharacterSet.h>
#include <platform/core/values/TimeZone.h>

#include <tests/support/Printers.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keelstone;

TEST(FBStringExtension, ReplacingAndCounting)
{
    // One row drives both functions, so the count must equal the number of replacements. Matches
    // do not overlap and a replacement is not searched again: "aaaa" with "aa" to "a" has two
    // matches and gives "aa", while "aaa" has one and keeps its last letter. An empty search text
    // matches nothing.
    struct Case
    {
        const char *in, *search, *replacement, *out;
        int count;
    } cases[] = {
        {"abc", "b", "bb", "abbc", 1},
        {"abc", "x", "y", "abc", 0},
        {"aaaa", "aa", "a", "aa", 2},
        {"aaa", "aa", "", "a", 1},
        {"it's", "'", "''", "it''s", 1},
        {"abc", "", "x", "abc", 0},
        {"", "a", "b", "", 0},
        // Characters, not code units: a composed "Ã©" is an e with a combining accent.
        {"caf\xc3\xa9 caf\xc3\xa9", "e\xcc\x81", "E", "cafE cafE", 2},
        {"cafe\xcc\x81!", "\xc3\xa9", "E", "cafE!", 1},
        {"cafe\xcc\x81", "e", "x", "cafe\xcc\x81", 0},
        {"cafe\xcc\x81 e", "e", "x", "cafe\xcc\x81 x", 1},
    };
    for (const Case &c : cases) {
        // The rows hold UTF-8 bytes, in which an accented letter may be one code point or a letter
        // plus an accent. Either form must find the other, and a bare "e" must not match half of
        // an accented one.
        const QString in = QString::fromUtf8(c.in), search = QString::fromUtf8(c.search);
        EXPECT_EQ(
            stringAfterReplacingAllOccurancesOfString(in, search, QString::fromUtf8(c.replacement)),
            QString::fromUtf8(c.out))
            << c.in << " / " << c.search;
        EXPECT_EQ(numberOfOccurancesOfString(in, search), c.count) << c.in << " / " << c.search;
    }
    EXPECT_EQ(
        stringAfterRemovingAllOccurancesOfString(QStringLiteral("a-b-c"), QStringLiteral("-")),
        QStringLiteral("abc"));
}

TEST(FBStringExtension, SmallOperations)
{
    EXPECT_EQ(stringWithCharacter(u'é'), QStringLiteral("é"));
    EXPECT_EQ(stringByChaining(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    EXPECT_EQ(stringByChaining(QStringLiteral("ab"), 0), QString());
    // A negative count acts like zero.
    EXPECT_EQ(stringByChaining(QStringLiteral("ab"), -1), QString());
    EXPECT_EQ(stringAfterRemovingFirstCharacter(QStringLiteral("abc")), QStringLiteral("bc"));
    // Empty input stays empty, so callers need not test for it first.
    EXPECT_EQ(stringAfterRemovingFirstCharacter(QString()), QString());
    EXPECT_EQ(stringAfterRemovingLastCharacter(QStringLiteral("abc")), QStringLiteral("ab"));
    EXPECT_EQ(stringAfterRemovingLastCharacter(QString()), QString());
    // Only one line feed goes per call, however many there are.
    EXPECT_EQ(stringAfterRemovingTailingLinefeed(QStringLiteral("a\n\n")), QStringLiteral("a\n"));
    EXPECT_EQ(stringAfterRemovingTailingLinefeed(QStringLiteral("a")), QStringLiteral("a"));
    // The line feed is added even if the text already ends with one.
    EXPECT_EQ(stringAfterAddingTailingLinefeed(QStringLiteral("a\n")), QStringLiteral("a\n\n"));
}

TEST(FBStringExtension, CharacterSets)
{
    const auto blankTab =
        core::CharacterSet::characterSetWithCharactersInString(QStringLiteral(" \t"));
    const auto braces =
        core::CharacterSet::characterSetWithCharactersInString(QStringLiteral("{}"));
    const auto blank = core::CharacterSet::characterSetWithCharactersInString(QStringLiteral(" "));
    EXPECT_EQ(stringAfterRemovingAllOccurancesFromSet(QStringLiteral("a b\tc"), *blankTab),
              QStringLiteral("abc"));
    EXPECT_EQ(stringAfterRemovingAllOccurancesFromSet(QStringLiteral("{A}bc"), *braces),
              QStringLiteral("Abc"));
    // With every character in the set, the scan must stop at the end of the text.
    EXPECT_EQ(stringAfterRemovingLeadingCharactersFromSet(QStringLiteral("   "), *blank),
              QString());
    EXPECT_EQ(stringAfterRemovingLeadingCharactersFromSet(QString(), *blank), QString());
    // Removal ends at the first character outside the set, so inner and trailing blanks stay.
    EXPECT_EQ(stringAfterRemovingLeadingCharactersFromSet(QStringLiteral("  a b "), *blank),
              QStringLiteral("a b "));
    // The second text is a set and not a prefix: "yx" takes away "xxy" in whatever order the
    // letters come.
    EXPECT_EQ(
        stringAfterRemovingLeadingCharactersInString(QStringLiteral("xxyab"), QStringLiteral("yx")),
        QStringLiteral("ab"));
    EXPECT_EQ(stringAfterRemovingTailingCharactersFromSet(QStringLiteral(" a b  "), *blank),
              QStringLiteral(" a b"));
    EXPECT_EQ(stringAfterRemovingTailingCharactersFromSet(QStringLiteral("   "), *blank),
              QString());
}

TEST(FBStringExtension, FixPropertyListString)
{
    // Four backslashes shrink to one, as do two in the next case, while a single one stays.
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"(a\\\\b)")), QStringLiteral(R"(a\b)"));
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"(a\\b\c)")), QStringLiteral(R"(a\b\c)"));
    // The semicolon goes between a closing quote and a brace. An unquoted value gets none, and
    // neither does the outer brace of the nested case, which follows a brace.
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"({a = "x"})")),
              QStringLiteral(R"({a = "x";})"));
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"({a = x})")), QStringLiteral(R"({a = x})"));
    EXPECT_EQ(fixPropertyListString(QStringLiteral(R"({b = {a = "x"}})")),
              QStringLiteral(R"({b = {a = "x";}})"));
}

TEST(FBStringExtension, ReadingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed when the lambda returns, so its bytes are on disk before they are read
    // back. EXPECT is used because ASSERT cannot return from a function with a result.
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The literal is split because the "e" would otherwise be read as a further hex digit of \x9f.
    const QString utf8 = write("utf8.txt", "Gr\xc3\xb6\xc3\x9f"
                                           "e\r\nx");
    EXPECT_EQ(stringWithContentsOfFile(utf8, false), QStringLiteral("Größe\r\nx"));
    // With true, the carriage return and the line feed each become a line feed, so one CRLF gives
    // two.
    EXPECT_EQ(stringWithContentsOfFile(utf8, true), QStringLiteral("Größe\n\nx"));
    // F6 DF is not valid UTF-8, so the bytes are read as Latin-1.
    EXPECT_EQ(stringWithContentsOfFile(write("latin1.txt", "Gr\xf6\xdf"
                                                           "e"),
                                       false),
              QStringLiteral("Größe"));
    EXPECT_EQ(stringWithContentsOfFile(dir.filePath(QStringLiteral("missing.txt")), false),
              std::nullopt);
}

TEST(FBCalendarDateExtension, MondayOfACalendarWeek)
{
    // Week 1 is the week that holds 1 January, even if its Monday falls in the old year; later
    // weeks add seven days each. For 2026, week 1 starts on 29.12.2025, and 52 weeks or 364 days
    // later week 53 starts on 28.12.2026.
    struct Case
    {
        unsigned week, year;
        const char *monday;
    } cases[] = {
        {1, 2024, "01.01.2024"}, // 1 January is a Monday
        {1, 2023, "26.12.2022"}, // 1 January is a Sunday
        {1, 2026, "29.12.2025"}, // 1 January is a Thursday
        {2, 2026, "05.01.2026"}, {53, 2026, "28.12.2026"},
    };
    for (const Case &c : cases) {
        auto monday = dateOfMondayInCalendarWeek(c.week, c.year);
        EXPECT_EQ(monday->description(), QString::fromUtf8(c.monday)) << c.week << "/" << c.year;
        EXPECT_EQ(monday->hourOfDay(), 0);
        EXPECT_EQ(monday->dayOfWeek(), 1);
    }
    // Across the change to summer time the Monday stays at midnight.
    core::TimeZone::setDefaultTimeZone(
        core::TimeZone::timeZoneWithName(QStringLiteral("Europe/Berlin")));
    // Thirteen weeks after 29.12.2025 is 30.03.2026, the day after the clocks go forward. Adding
    // 91 times 24 hours would give one o'clock.
    auto afterChange = dateOfMondayInCalendarWeek(14, 2026);
    // Put back at once, as the default zone belongs to the whole process.
    core::TimeZone::setDefaultTimeZone({});
    EXPECT_EQ(afterChange->description(), QStringLiteral("30.03.2026"));
    EXPECT_EQ(afterChange->hourOfDay(), 0);
}

TEST(FBCalendarDateExtension, CalendarWeek)
{
    auto day = [](int year, int month, int d, int hour = 12) {
        return core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(year, month, d,
                                                                                hour, 0, 0);
    };
    // Here weeks are blocks of seven days from 1 January, whatever the weekday, unlike the Monday
    // function above. The 8th opens week 2, and day 365 gives 364 / 7 = 52 full weeks before it,
    // so week 53.
    EXPECT_EQ(calenderWeek(*day(2026, 1, 1, 0)), 1u);
    EXPECT_EQ(calenderWeek(*day(2026, 1, 7, 23)), 1u);
    EXPECT_EQ(calenderWeek(*day(2026, 1, 8, 0)), 2u);
    EXPECT_EQ(calenderWeek(*day(2026, 12, 31)), 53u);
    EXPECT_EQ(calenderWeek(*day(2024, 12, 31)), 53u); // a leap year
}

TEST(FBDataExtension, ImageType)
{
    // A null type means not recognised. Lengths are given where the bytes contain zeros. "%PDF-1."
    // has seven bytes and yields no type, while one byte more makes it a pdf; of the two TIFF byte
    // orders, only "MM" is expected to be named.
    struct Case
    {
        QByteArray bytes;
        const char *type;
    } cases[] = {
        {QByteArray("GIF89a\x01\x00", 8), "gif"},
        {QByteArray("%PDF-1.4"), "pdf"},
        {QByteArray("\x89PNG\r\n\x1a\n", 8), "png"},
        {QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8), "tiff"},
        {QByteArray("II\x2a\x00\x08\x00\x00\x00", 8), nullptr},
        {QByteArray("\xff\xd8\xff\xe0\x00\x10JF", 8), "jpg"},
        {QByteArray("%PDF-1."), nullptr},
        {QByteArray("plain text"), nullptr},
    };
    for (const Case &c : cases) {
        std::optional<QString> expected;
        if (c.type)
            expected = QString::fromUtf8(c.type);
        EXPECT_EQ(imageType(c.bytes), expected) << c.bytes.toHex().constData();
    }
}
