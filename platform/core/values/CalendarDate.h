#pragma once

#include "platform/core/CoreExport.h"

#include "Date.h"
#include "TimeZone.h"

#include <QString>

namespace core {

// A moment seen in a time zone of its own (never nil: the default time zone when none is
// given), with a calendar format for its description. The calendar is the proleptic
// Gregorian one; fields are those of the wall clock in the date's zone.
//
// Calendar formats: %Y year (at least 4 digits), %y year in the century, %m month,
// %d day, %e day padded with a blank, %j day of the year, %H hour 00-23, %I hour 01-12,
// %p AM/PM, %M minute, %S second, %F millisecond, %z offset "+0100", %Z the zone's
// abbreviation, %a %A weekday and %b %B month in English (short and long), %% a percent
// sign. Any other character stands for itself.
class CORE_EXPORT CalendarDate : public Date
{
    CORE_OBJECT(CalendarDate)
public:
    static inline const QString DefaultCalendarFormat = QStringLiteral("%Y-%m-%d %H:%M:%S %z");

    CalendarDate(); // now, in the default time zone
    explicit CalendarDate(double sinceReferenceDate, Ref<TimeZone> zone = {});
    static Ref<CalendarDate> with(double sinceReferenceDate, Ref<TimeZone> zone = {})
    {
        return Ref<CalendarDate>(new CalendarDate(sinceReferenceDate, std::move(zone)));
    }
    static Ref<CalendarDate> calendarDate(); // now
    // The same moment as a calendar date in the zone (default: the default time zone).
    static Ref<CalendarDate> dateWithDate(const Ref<Date> &date, Ref<TimeZone> zone = {});
    // Fields beyond their range carry over (month 13 is January of the next year, day 32
    // of January is 1 February); a wall time that the zone skips is moved forward by the
    // gap, one that occurs twice is taken at its first occurrence.
    static Ref<CalendarDate> dateWithYearMonthDayHourMinuteSecondTimeZone(int year, int month,
                                                                          int day, int hour,
                                                                          int minute, int second,
                                                                          Ref<TimeZone> zone = {});
    // Reads a text written in the format; nil when it does not match the whole text or a
    // field is out of range. Fields the format lacks are those of 2001-01-01 00:00:00.000.
    // %Z reads an abbreviation the default zone uses then (which also tells the two runs
    // of a repeated hour apart), a common abbreviation as a fixed offset, or a zone name;
    // %z fixes the moment, and its zone is the default one when that has the offset then,
    // else a fixed offset. Without either the default time zone applies. The format
    // becomes the date's calendar format.
    static Ref<CalendarDate> dateWithStringCalendarFormat(const QString &text,
                                                          const QString &format);
    // The same with the default calendar format.
    static Ref<CalendarDate> dateWithString(const QString &text);
    // The text of a moment in a zone, by a calendar format.
    static QString formatTimeInterval(double sinceReferenceDate, const TimeZone &zone,
                                      const QString &format);

    [[nodiscard]] const QString &calendarFormat() const { return _calendarFormat; }
    // An empty format sets the default one.
    void setCalendarFormat(const QString &format);
    [[nodiscard]] const Ref<TimeZone> &timeZone() const { return _timeZone; }
    // nil sets the default time zone.
    void setTimeZone(const Ref<TimeZone> &zone);

    [[nodiscard]] QString descriptionWithCalendarFormat(const QString &format) const;
    [[nodiscard]] int yearOfCommonEra() const;
    [[nodiscard]] int monthOfYear() const;    // 1-12
    [[nodiscard]] int dayOfMonth() const;     // 1-31
    [[nodiscard]] int hourOfDay() const;      // 0-23
    [[nodiscard]] int minuteOfHour() const;   // 0-59
    [[nodiscard]] int secondOfMinute() const; // 0-59
    [[nodiscard]] int millisecondOfSecond() const;
    [[nodiscard]] int dayOfWeek() const;      // Sunday 0 to Saturday 6
    [[nodiscard]] int dayOfYear() const;      // 1-366
    [[nodiscard]] int dayOfCommonEra() const; // 0001-01-01 is day 1
    // Wall-clock arithmetic in the date's zone: the fields are added, then carried over
    // as in dateWithYearMonthDayHourMinuteSecondTimeZone (31 January plus one month is
    // 3 March, or 2 March in a leap year). Zone and format are kept.
    [[nodiscard]] Ref<CalendarDate>
    dateByAddingYearsMonthsDaysHoursMinutesSeconds(int years, int months, int days, int hours,
                                                   int minutes, int seconds) const;
    Ref<Date> dateByAddingTimeInterval(double seconds) const override;

    // By its calendar format.
    QString description() const override;

    // Keeps the zone and the format.
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

    // The wall-clock fields of the date in its zone.
    struct Fields
    {
        int year = 2001, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
        int dayOfWeek = 1, dayOfYear = 1;
        long long daysSince1970 = 0;
        int offset = 0; // seconds east of GMT
    };
    [[nodiscard]] Fields fields() const;

private:
    Ref<TimeZone> _timeZone;
    QString _calendarFormat = DefaultCalendarFormat;
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (year 0 is 1 BC).
[[nodiscard]] CORE_EXPORT long long daysFromCivil(long long year, int month, int day);

} // namespace core
