/*
 * Tests calendar dates as moments in time seen through a time zone. Dates are built from
 * wall-clock fields, shifted by calendar amounts, written with format directives and read back,
 * then compared with fixed texts. A fixture makes Berlin the default zone, which decides every
 * case that names no zone and supplies the hours that are skipped or run twice. Further cases
 * cover time zone lookup, access to fields by name, and archiving.
 */
#include <tests/support/Printers.h>
#include "RoundTrip.h"

#include <platform/core/values/CalendarDate.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>

#include <gtest/gtest.h>

using namespace core;

namespace {

// An unknown name is recorded as a failure but the null zone is still returned, since this helper
// cannot stop its caller.
Ref<TimeZone> zone(const char *name)
{
    Ref<TimeZone> z = TimeZone::timeZoneWithName(QString::fromLatin1(name));
    if (!z)
        ADD_FAILURE() << "no time zone " << name;
    return z;
}

// The default time zone is Berlin for every case, and the system's again after.
class CalendarDateTest : public ::testing::Test
{
protected:
    void SetUp() override { TimeZone::setDefaultTimeZone(zone("Europe/Berlin")); }
    void TearDown() override { TimeZone::setDefaultTimeZone({}); }

    // Without a zone the fields are read in the default zone. Out-of-range fields are passed on as
    // they are, which the tests of carrying use.
    static Ref<CalendarDate> at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0,
                                Ref<TimeZone> z = {})
    {
        Ref<CalendarDate> date =
            CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(y, mo, d, h, mi, s, z);
        // The calendar constructor takes whole seconds, so the milliseconds are added to the
        // interval afterwards: 45 becomes 0.045 seconds. The zone is handed over again because the
        // new date is built from the interval alone.
        return CalendarDate::with(date->timeIntervalSinceReferenceDate() + ms / 1000.0,
                                  date->timeZone());
    }
    static QString plain(const Ref<CalendarDate> &d)
    {
        // The format is given explicitly, so a date's own calendar format does not affect the
        // result; zone and milliseconds are left out.
        return d->descriptionWithCalendarFormat("%Y-%m-%d %H:%M:%S");
    }
};

} // namespace

TEST_F(CalendarDateTest, FormatsEveryDirective)
{
    Ref<CalendarDate> d = at(2024, 7, 5, 14, 3, 9, 45);
    struct Case
    {
        const char *format;
        const char *expected;
    };
    // July is summer time in Berlin, hence +0200 and CEST. Milliseconds have three digits, 45
    // giving "045", and %e pads with a space. July 5 in a leap year is day 182 + 5 = 187. An
    // unknown directive and a lone percent sign at the end are copied as they stand.
    const Case cases[] = {
        {"%Y-%m-%d %H:%M:%S %z", "2024-07-05 14:03:09 +0200"},
        {"%Y.%m.%d %H:%M:%S:%F", "2024.07.05 14:03:09:045"},
        {"%d.%m.%Y", "05.07.2024"},
        {"[%e] %y", "[ 5] 24"},
        {"%I:%M %p", "02:03 PM"},
        {"%a %A %b %B", "Fri Friday Jul July"},
        {"%j", "187"},
        {"%Z", "CEST"},
        {"100%%", "100%"},
        {"%q%", "%q%"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(d->descriptionWithCalendarFormat(QString::fromLatin1(c.format)),
                  QString::fromLatin1(c.expected))
            << c.format;
    EXPECT_EQ(d->description(), "2024-07-05 14:03:09 +0200");
    // Half past midnight is hour 12 AM on the twelve-hour clock, not 0, and January has the winter
    // offset.
    EXPECT_EQ(at(2024, 1, 5, 0, 30)->descriptionWithCalendarFormat("%I %p %Z %z"),
              "12 AM CET +0100");
    // Years below 1000 are filled up to four digits.
    EXPECT_EQ(at(987, 1, 2)->descriptionWithCalendarFormat("%Y"), "0987");
}

TEST_F(CalendarDateTest, FieldsFollowTheDatesOwnZone)
{
    Ref<CalendarDate> d = at(2024, 7, 5, 23, 30, 15, 250);
    EXPECT_EQ(d->yearOfCommonEra(), 2024);
    EXPECT_EQ(d->monthOfYear(), 7);
    EXPECT_EQ(d->dayOfMonth(), 5);
    EXPECT_EQ(d->hourOfDay(), 23);
    EXPECT_EQ(d->minuteOfHour(), 30);
    EXPECT_EQ(d->secondOfMinute(), 15);
    EXPECT_EQ(d->millisecondOfSecond(), 250);
    EXPECT_EQ(d->dayOfWeek(), 5); // Friday
    EXPECT_EQ(d->dayOfYear(), 187);
    // The moment stays the same and only the zone differs: 23:30 in Berlin is 21:30 UTC, so 17:30
    // in New York and 06:30 the next day in Tokyo, where the weekday moves on as well.
    EXPECT_EQ(plain(CalendarDate::dateWithDate(d, zone("America/New_York"))),
              "2024-07-05 17:30:15");
    Ref<CalendarDate> tokyo = CalendarDate::dateWithDate(d, zone("Asia/Tokyo"));
    EXPECT_EQ(plain(tokyo), "2024-07-06 06:30:15");
    EXPECT_EQ(tokyo->dayOfWeek(), 6);
    // This changes the date itself, without moving its moment: hour 23 in Berlin becomes 21.
    d->setTimeZone(zone("UTC"));
    EXPECT_EQ(d->hourOfDay(), 21);
    EXPECT_EQ(at(2024, 7, 7)->dayOfWeek(), 0); // Sunday
    EXPECT_EQ(at(2001, 1, 1)->dayOfWeek(), 1);
    EXPECT_EQ(at(2024, 12, 31)->dayOfYear(), 366);
    // Days are counted from 1, not 0, starting with January 1 of year 1.
    EXPECT_EQ(at(1, 1, 1, 12, 0, 0, 0, zone("UTC"))->dayOfCommonEra(), 1);
    // 2000 full years have 730000 days plus 485 leap days, and the first day counts as 1, which
    // gives 730486.
    EXPECT_EQ(at(2001, 1, 1)->dayOfCommonEra(), 730486);
    // This moment lies before the reference date, so its interval is negative. The fields must be
    // rounded down, not towards zero, to keep 59 seconds and 999 milliseconds.
    EXPECT_EQ(at(1969, 12, 31, 23, 59, 59, 999, zone("UTC"))
                  ->descriptionWithCalendarFormat("%Y-%m-%d %H:%M:%S:%F"),
              "1969-12-31 23:59:59:999");
}

TEST_F(CalendarDateTest, FormatsRoundTripInNamedZones)
{
    const char *zones[] = {"Europe/Berlin", "America/New_York", "Asia/Kolkata", "UTC"};
    // Two of the formats name no zone and must be read in the default one. "%H%M%S%F" has no
    // separators, so the reader has to limit the digits each directive takes. The two-digit year
    // must bring back both 1999 and 2024.
    const char *formats[] = {
        "%Y-%m-%d %H:%M:%S:%F %z",        "%Y.%m.%d %H:%M:%S:%F",    "%Y-%m-%d %H:%M:%S:%F %Z",
        "%a, %d %b %Y %I:%M:%S.%F %p %z", "%A %B %e %Y %H%M%S%F %Z", "%y%j %H:%M:%S:%F",
    };
    for (const char *zoneName : zones) {
        Ref<TimeZone> z = zone(zoneName);
        // Made the default so that texts without a zone are read where they were written; the
        // fixture's clean-up resets it.
        TimeZone::setDefaultTimeZone(z);
        // For wall times that occur twice, the constructor and the reader must choose the same one
        // of the two, or the formats without a zone would not come back equal.
        const Ref<CalendarDate> moments[] = {
            at(2024, 1, 15, 8, 30, 15, 250, z), at(2024, 7, 5, 23, 59, 59, 999, z),
            at(1999, 12, 31, 12, 0, 0, 1, z),   at(2024, 10, 27, 2, 30, 0, 0, z), // twice in Berlin
            at(2024, 11, 3, 1, 30, 0, 0, z), // twice in New York
        };
        for (const Ref<CalendarDate> &m : moments)
            for (const char *f : formats) {
                QString format = QString::fromLatin1(f);
                QString text = m->descriptionWithCalendarFormat(format);
                Ref<CalendarDate> back = CalendarDate::dateWithStringCalendarFormat(text, format);
                // Stops the test here, because the checks below use the date.
                ASSERT_TRUE(back) << zoneName << ": " << qPrintable(text) << " / " << f;
                EXPECT_TRUE(back->isEqual(m.get()))
                    << zoneName << ": " << qPrintable(text) << " read as "
                    << qPrintable(back->description());
                EXPECT_EQ(back->descriptionWithCalendarFormat(format), text);
                // A date read with a format keeps it as its own calendar format.
                EXPECT_EQ(back->calendarFormat(), format);
            }
    }
}

TEST_F(CalendarDateTest, SecondRunOfAnHourIsToldByOffsetOrAbbreviation)
{
    // At 03:00 summer time the clock goes back to 02:00, so 02:30 happens twice. With nothing else
    // to go by, the earlier one, still at +0200, is taken.
    Ref<CalendarDate> first = at(2024, 10, 27, 2, 30);
    EXPECT_EQ(first->description(), "2024-10-27 02:30:00 +0200");
    // One hour later the wall clock shows the same time, now at +0100. The result is still a
    // calendar date, although it is declared as a plain one.
    Ref<Date> second = first->dateByAddingTimeInterval(3600);
    ASSERT_TRUE(cast<CalendarDate>(second));
    EXPECT_EQ(second->description(), "2024-10-27 02:30:00 +0100");
    EXPECT_TRUE(CalendarDate::dateWithString("2024-10-27 02:30:00 +0100")->isEqual(second.get()));
    // The abbreviation decides in the same way as the offset: CET means the second 02:30, CEST the
    // first.
    EXPECT_TRUE(
        CalendarDate::dateWithStringCalendarFormat("2024-10-27 02:30 CET", "%Y-%m-%d %H:%M %Z")
            ->isEqual(second.get()));
    EXPECT_TRUE(
        CalendarDate::dateWithStringCalendarFormat("2024-10-27 02:30 CEST", "%Y-%m-%d %H:%M %Z")
            ->isEqual(first.get()));
    EXPECT_TRUE(first->timeZone()->isDaylightSavingTimeForDate(first));
    EXPECT_FALSE(first->timeZone()->isDaylightSavingTimeForDate(second));
}

TEST_F(CalendarDateTest, SkippedWallTimesMoveForward)
{
    // At 02:00 the clock jumps to 03:00, so 02:30 does not exist. It is moved forward by the
    // missing hour to 03:30.
    EXPECT_EQ(at(2024, 3, 31, 2, 30)->description(), "2024-03-31 03:30:00 +0200");
    Ref<CalendarDate> last = at(2024, 3, 31, 1, 59, 59);
    // One second after 01:59:59 would be 02:00:00, which is skipped, so the result is 03:00:00,
    // and only one second has really passed.
    Ref<CalendarDate> next = last->dateByAddingYearsMonthsDaysHoursMinutesSeconds(0, 0, 0, 0, 0, 1);
    EXPECT_EQ(next->description(), "2024-03-31 03:00:00 +0200");
    EXPECT_EQ(next->timeIntervalSinceDate(last), 1.0);
    // A calendar day across the change is 23 hours long.
    Ref<CalendarDate> noon = at(2024, 3, 30, 12);
    Ref<CalendarDate> nextNoon =
        noon->dateByAddingYearsMonthsDaysHoursMinutesSeconds(0, 0, 1, 0, 0, 0);
    EXPECT_EQ(nextNoon->description(), "2024-03-31 12:00:00 +0200");
    EXPECT_EQ(nextNoon->timeIntervalSinceDate(noon), 23 * 3600.0);
    // The text gives its own offset, so 02:30 at +0100 is a real moment, 01:30 UTC. Converted to
    // the default zone, it is 03:30 summer time.
    EXPECT_EQ(CalendarDate::dateWithDate(CalendarDate::dateWithString("2024-03-31 02:30:00 +0100"))
                  ->description(),
              "2024-03-31 03:30:00 +0200");
}

TEST_F(CalendarDateTest, AddsCalendarFieldsWithCarry)
{
    struct Case
    {
        // The start in wall-clock fields, followed by the amounts to add in the same order, from
        // years to seconds.
        int y, mo, d, h, mi, s;
        int addY, addMo, addD, addH, addMi, addS;
        const char *expected;
    };
    // A day that the target month lacks carries over: January 31 plus a month is February 31,
    // which becomes March 2 in 2024 and March 3 in 2023. Hours are added to the wall clock, so
    // noon plus 25 hours across the spring change reads 13:00, although only 24 hours have passed.
    // Mixed signs are summed: 90 minutes less 30 seconds after 08:00 is 09:29:30.
    const Case cases[] = {
        {2024, 1, 31, 10, 0, 0, 0, 1, 0, 0, 0, 0, "2024-03-02 10:00:00"},
        {2023, 1, 31, 10, 0, 0, 0, 1, 0, 0, 0, 0, "2023-03-03 10:00:00"},
        {2024, 1, 15, 10, 0, 0, 0, -1, 0, 0, 0, 0, "2023-12-15 10:00:00"},
        {2024, 2, 29, 0, 0, 0, 1, 0, 0, 0, 0, 0, "2025-03-01 00:00:00"},
        {2024, 12, 31, 23, 59, 59, 0, 0, 0, 0, 0, 1, "2025-01-01 00:00:00"},
        {2024, 3, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, "2024-02-29 00:00:00"},
        {2024, 1, 1, 0, 0, 0, 0, 0, 0, -1, 0, 0, "2023-12-31 23:00:00"},
        {2024, 3, 30, 12, 0, 0, 0, 0, 0, 25, 0, 0, "2024-03-31 13:00:00"},
        {2024, 5, 10, 8, 0, 0, 0, 0, 0, 0, 90, -30, "2024-05-10 09:29:30"},
        {2024, 5, 10, 8, 0, 0, 0, 0, -70, 0, 0, 0, "2024-03-01 08:00:00"},
    };
    for (const Case &c : cases) {
        Ref<CalendarDate> d = at(c.y, c.mo, c.d, c.h, c.mi, c.s);
        // Set to something other than the default, so the check below shows that the result takes
        // the format over.
        d->setCalendarFormat("%d.%m.%Y");
        Ref<CalendarDate> r = d->dateByAddingYearsMonthsDaysHoursMinutesSeconds(
            c.addY, c.addMo, c.addD, c.addH, c.addMi, c.addS);
        EXPECT_EQ(plain(r), QString::fromLatin1(c.expected)) << plain(d).toStdString();
        EXPECT_EQ(r->calendarFormat(), "%d.%m.%Y");
        EXPECT_EQ(r->timeZone(), d->timeZone());
    }
    // Building a date carries the same way: month 13 is January of the next year, and month 0 is
    // December of the one before.
    EXPECT_EQ(plain(at(2024, 13, 1)), "2025-01-01 00:00:00");
    EXPECT_EQ(plain(at(2024, 1, 32)), "2024-02-01 00:00:00");
    EXPECT_EQ(plain(at(2024, 0, 1)), "2023-12-01 00:00:00");
    // What lies below the millisecond survives the arithmetic.
    Ref<CalendarDate> fine = CalendarDate::with(1000.0001);
    // Rounding to milliseconds would shift the result by about 0.0001 seconds, far more than the
    // tolerance allows.
    EXPECT_NEAR(fine->dateByAddingYearsMonthsDaysHoursMinutesSeconds(0, 0, 1, 0, 0, 0)
                    ->timeIntervalSinceDate(fine),
                86400.0, 1e-9);
}

TEST_F(CalendarDateTest, ParsesPartialAndVariousForms)
{
    struct Case
    {
        const char *text;
        const char *format;
        const char *expected; // "%Y-%m-%d %H:%M:%S:%F %z"
    };
    // Fields the format leaves out come from January 1, 2001 at midnight. Numbers may be shorter
    // than their usual width, and names and am/pm ignore case. 12 am is hour 0 and 12 PM hour 12.
    // Two-digit 69 means 1969, but 24 means 2024. Day 060 of 2024 is 31 + 29, so February 29. "%F"
    // reads a count and not a decimal fraction, so "7" is 7 milliseconds.
    const Case cases[] = {
        {"13:45:10", "%H:%M:%S", "2001-01-01 13:45:10:000 +0100"},
        {"1.1.2024", "%d.%m.%Y", "2024-01-01 00:00:00:000 +0100"},
        {"07:15 PM", "%I:%M %p", "2001-01-01 19:15:00:000 +0100"},
        {"12:05 am", "%I:%M %p", "2001-01-01 00:05:00:000 +0100"},
        {"12:05 PM", "%I:%M %p", "2001-01-01 12:05:00:000 +0100"},
        {"2024 060", "%Y %j", "2024-02-29 00:00:00:000 +0100"},
        {"July 05, 2024", "%B %d, %Y", "2024-07-05 00:00:00:000 +0200"},
        {"fri, 5 jul 24", "%a, %e %b %y", "2024-07-05 00:00:00:000 +0200"},
        {"31.12.69", "%d.%m.%y", "1969-12-31 00:00:00:000 +0100"},
        {"2024.07.05 14:03:09:7", "%Y.%m.%d %H:%M:%S:%F", "2024-07-05 14:03:09:007 +0200"},
        {"2024-01-15 10:00:00 GMT+0300", "%Y-%m-%d %H:%M:%S %Z", "2024-01-15 08:00:00:000 +0100"},
        {"2024-01-15 10:00:00 America/New_York", "%Y-%m-%d %H:%M:%S %Z",
         "2024-01-15 16:00:00:000 +0100"},
        {"2024-01-15 10:00:00 EST", "%Y-%m-%d %H:%M:%S %Z", "2024-01-15 16:00:00:000 +0100"},
        {"2024-01-15 10:00:00 +01:00", "%Y-%m-%d %H:%M:%S %z", "2024-01-15 10:00:00:000 +0100"},
        {"5%", "%e%%", "2001-01-05 00:00:00:000 +0100"},
    };
    for (const Case &c : cases) {
        Ref<CalendarDate> d = CalendarDate::dateWithStringCalendarFormat(c.text, c.format);
        ASSERT_TRUE(d) << c.text;
        // Compared in the default zone, whatever zone the text named.
        EXPECT_EQ(
            CalendarDate::dateWithDate(d)->descriptionWithCalendarFormat("%Y-%m-%d %H:%M:%S:%F %z"),
            QString::fromLatin1(c.expected))
            << c.text;
    }
}

TEST_F(CalendarDateTest, TextThatDoesNotMatchReadsAsNil)
{
    struct Case
    {
        const char *text;
        const char *format;
    };
    // The reader doesn't carry as the constructor does: month 13 or February 30 is no match. The
    // whole text must be used up, and the whole format too, including a trailing space. "%I"
    // refuses 13, an offset needs its sign and a plausible size, and day 366 needs a leap year.
    const Case cases[] = {
        {"2024-13-01", "%Y-%m-%d"},
        {"2024-02-30", "%Y-%m-%d"},
        {"2023-02-29", "%Y-%m-%d"},
        {"2024-02-28x", "%Y-%m-%d"},
        {"2024-02-2", "%Y-%m-%d "},
        {"24:00", "%H:%M"},
        {"10:60", "%H:%M"},
        {"13:00 PM", "%I:%M %p"},
        {"abc", "%Y"},
        {"", "%Y"},
        {"2024/01/01", "%Y-%m-%d"},
        {"2024-01-01 10:00:00 +2500", "%Y-%m-%d %H:%M:%S %z"},
        {"2024-01-01 10:00:00 0100", "%Y-%m-%d %H:%M:%S %z"},
        {"2024-01-01 Nowhere", "%Y-%m-%d %Z"},
        {"2023 366", "%Y %j"},
        {"Fryday", "%A"},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(CalendarDate::dateWithStringCalendarFormat(c.text, c.format))
            << c.text << " / " << c.format;
    // An unknown directive matches its own characters, just as it is written out unchanged.
    EXPECT_TRUE(CalendarDate::dateWithStringCalendarFormat("%q", "%q"));
}

TEST_F(CalendarDateTest, OffsetsWithoutANamedZoneBecomeFixedZones)
{
    // No zone is named and Berlin doesn't have this offset, so a fixed zone is made from it: 5
    // hours 30 minutes west is -(18000 + 1800) = -19800 seconds.
    Ref<CalendarDate> d = CalendarDate::dateWithString("2024-01-15 10:00:00 -0530");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->timeZone()->name(), "GMT-0530");
    EXPECT_EQ(d->timeZone()->secondsFromGMTForDate(d), -19800);
    EXPECT_EQ(d->description(), "2024-01-15 10:00:00 -0530");
    EXPECT_EQ(d->descriptionWithCalendarFormat("%Z"), "GMT-0530");
    // 10:00 at -0530 is 15:30 GMT.
    EXPECT_EQ(CalendarDate::dateWithDate(d, TimeZone::gmt())->hourOfDay(), 15);
    // The default zone when it has the offset at that moment.
    EXPECT_EQ(CalendarDate::dateWithString("2024-01-15 10:00:00 +0100")->timeZone()->name(),
              "Europe/Berlin");
    // The same offset in July isn't Berlin's, which is +0200 then, so the date gets a fixed zone.
    EXPECT_EQ(CalendarDate::dateWithString("2024-07-15 10:00:00 +0100")->timeZone()->name(),
              "GMT+0100");
}

TEST_F(CalendarDateTest, TimeZonesByNameOffsetAndAbbreviation)
{
    EXPECT_FALSE(TimeZone::timeZoneWithName("Nowhere/City"));
    EXPECT_FALSE(TimeZone::timeZoneWithName(""));
    // Nineteen hours is too far from GMT, whether it is given as a name or as seconds.
    EXPECT_FALSE(TimeZone::timeZoneWithName("GMT+1900"));
    EXPECT_FALSE(TimeZone::timeZoneForSecondsFromGMT(19 * 3600));
    EXPECT_EQ(zone("GMT+0130")->secondsFromGMT(), 5400);
    // The colon is accepted but does not stay in the name, so both spellings lead to the same one.
    EXPECT_EQ(zone("GMT-05:30")->name(), "GMT-0530");
    EXPECT_EQ(TimeZone::timeZoneForSecondsFromGMT(0)->name(), "GMT");
    EXPECT_EQ(TimeZone::timeZoneForSecondsFromGMT(-19800)->name(), "GMT-0530");
    // Abbreviations are found in any case; this one stands for the summer offset of two hours.
    EXPECT_EQ(TimeZone::timeZoneWithAbbreviation("cest")->secondsFromGMT(), 7200);
    EXPECT_FALSE(TimeZone::timeZoneWithAbbreviation("XYZ"));
    EXPECT_TRUE(zone("Europe/Berlin")->isEqual(zone("Europe/Berlin").get()));
    // Zones are compared by identity of zone, not by current offset, which Berlin and Paris share.
    EXPECT_FALSE(zone("Europe/Berlin")->isEqual(zone("Europe/Paris").get()));
    EXPECT_EQ(TimeZone::defaultTimeZone()->name(), "Europe/Berlin");
    Ref<CalendarDate> winter = at(2024, 1, 1), summer = at(2024, 7, 1);
    Ref<TimeZone> berlin = TimeZone::defaultTimeZone();
    // One zone has different offsets at different moments, so the date asked about matters.
    EXPECT_EQ(berlin->secondsFromGMTForDate(winter), 3600);
    EXPECT_EQ(berlin->secondsFromGMTForDate(summer), 7200);
    EXPECT_EQ(berlin->abbreviationForDate(summer), "CEST");
    EXPECT_EQ(Class::named("NSTimeZone"), TimeZone::staticClass());
}

TEST_F(CalendarDateTest, KeysAndOperationsByName)
{
    EXPECT_EQ(Class::named("NSCalendarDate"), CalendarDate::staticClass());
    Ref<CalendarDate> d = at(2024, 7, 5, 14, 3, 9);
    struct Case
    {
        const char *key;
        int value;
    };
    const Case cases[] = {{"yearOfCommonEra", 2024}, {"monthOfYear", 7},  {"dayOfMonth", 5},
                          {"hourOfDay", 14},         {"minuteOfHour", 3}, {"secondOfMinute", 9},
                          {"dayOfWeek", 5},          {"dayOfYear", 187}};
    for (const Case &c : cases)
        EXPECT_TRUE(isEqual(d->valueForKey(c.key), num(c.value))) << c.key;
    // Setting the format by key changes how the date describes itself from then on.
    d->takeValueForKey(str("%d.%m.%Y"), "calendarFormat");
    EXPECT_EQ(textOf(d->valueForKey("description")), "05.07.2024");
    EXPECT_EQ(textOf(d->valueForKeyPath("timeZone.name")), "Europe/Berlin");
    // The method is called by its selector name, in which each colon stands for one argument.
    EXPECT_EQ(
        textOf(d->perform("descriptionWithCalendarFormat:", {Argument(Id(str("%H:%M")))}).object()),
        "14:03");
    // The same works on the class for methods that make a date, here with two arguments.
    Id parsed =
        Class::named("NSCalendarDate")
            ->perform("dateWithString:calendarFormat:", {Argument(Id(str("05.07.2024 14:03:09"))),
                                                         Argument(Id(str("%d.%m.%Y %H:%M:%S")))})
            .object();
    // The parsed date has another calendar format, which does not count for equality.
    EXPECT_TRUE(isEqual(parsed, d));
    EXPECT_EQ(d->perform("compare:", {Argument(Id(at(2025, 1, 1)))}).longLongValue(), -1);
}

TEST_F(CalendarDateTest, CodingKeepsZoneFormatAndMilliseconds)
{
    // A zone other than the default, so that it can only come back from the archive and not from
    // the environment.
    Ref<CalendarDate> d = at(2024, 7, 5, 14, 3, 9, 45, zone("Asia/Tokyo"));
    d->setCalendarFormat("%d.%m.%Y %H:%M:%S:%F %Z");
    Ref<CalendarDate> back = archivedAndRead(d);
    EXPECT_TRUE(back->isEqual(d.get()));
    EXPECT_EQ(back->timeZone()->name(), "Asia/Tokyo");
    EXPECT_EQ(back->description(), "05.07.2024 14:03:09:045 JST");
    // Plain dates and zones, fixed offsets included, are archived on their own too.
    Ref<Date> plainDate = Date::dateWithTimeIntervalSinceReferenceDate(123.456);
    EXPECT_TRUE(archivedAndRead(plainDate)->isEqual(plainDate.get()));
    EXPECT_EQ(archivedAndRead(zone("GMT-0530"))->name(), "GMT-0530");

    // A zone this system does not know cannot be read.
    QByteArray data = Archiver::archivedDataWithRootObject(zone("Asia/Tokyo"));
    // The zone has to be stored by name in readable bytes, or the replacement below would change
    // nothing.
    ASSERT_TRUE(data.contains("Asia/Tokyo"));
    // The new name is as long as the old one, ten characters, so any stored length stays right and
    // only the name itself is wrong.
    data.replace("Asia/Tokyo", "Nowhere/Xy");
    try {
        (void)Unarchiver::unarchiveObjectWithData(data);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), ArchiverException);
    }
}
