/*
 * Builds decimal numbers and calendar dates from the server's text. buildDate has parseStamp split
 * the text into fields, then chooses between two readings: a timestamp with an offset is computed
 * as a moment in UTC, and the rest is taken as wall time in the default zone. Text that parseStamp
 * does not accept comes back as a string instead of a date, so callers must be ready for either.
 */
#include "RowValues_p.h"

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace dbclient::detail {

namespace {

// Reads `count` digits as a number; -1 when they are not all digits.
int digits(const char *p, int count)
{
    // There is no end check here: the caller must know that count characters are there to read.
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The fields are to be trusted only when ok is true; parseStamp sets it last, and an early return
// may leave some of them filled.
struct Stamp
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool hasOffset = false;
    int offset = 0; // seconds east of GMT
    bool ok = false;
};

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]][+HH[:MM[:SS]]][ BC]" as the server writes it in ISO style.
Stamp parseStamp(const char *text, int length)
{
    Stamp s;
    const char *p = text;
    const char *end = text + length;
    // The first dash ends the year, which may be longer than four digits. "-MM-DD" needs six
    // characters from that dash on. "infinity" has no dash and "-infinity" has one at position 0,
    // so both are turned away here.
    const char *dash = static_cast<const char *>(std::memchr(p, '-', size_t(length)));
    if (!dash || dash - p < 4 || end - dash < 6)
        return s;
    s.year = digits(p, int(dash - p));
    s.month = digits(dash + 1, 2);
    s.day = digits(dash + 4, 2);
    if (s.year < 0 || s.month < 0 || s.day < 0 || dash[3] != '-')
        return s;
    p = dash + 6;
    // A time needs nine characters, the space and "HH:MM:SS"; without them the stamp stays at
    // midnight.
    if (p < end && *p == ' ' && end - p >= 9 && p[3] == ':') {
        s.hour = digits(p + 1, 2);
        s.minute = digits(p + 4, 2);
        s.second = digits(p + 7, 2);
        if (s.hour < 0 || s.minute < 0 || s.second < 0)
            return s;
        p += 9;
        if (p < end && *p == '.') {
            // f stays on the point, so ".25" is read as 0.25 without any scaling by the number of
            // digits.
            const char *f = p;
            ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            (void)std::from_chars(f, p, s.fraction);
        }
        if (p < end && (*p == '+' || *p == '-')) {
            const int sign = *p == '-' ? -1 : 1;
            int h = digits(p + 1, 2);
            int m = 0;
            int sec = 0;
            p += 3;
            if (p < end && *p == ':') {
                m = digits(p + 1, 2);
                p += 3;
                if (p < end && *p == ':') {
                    sec = digits(p + 1, 2);
                    p += 3;
                }
            }
            if (h < 0 || m < 0 || sec < 0)
                return s;
            s.hasOffset = true;
            // The sign covers minutes and seconds too: "-03:30" gives -(10800 + 1800) = -12600.
            s.offset = sign * (h * 3600 + m * 60 + sec);
        }
    }
    // There is no year 0 in the BC count, so 1 BC becomes 0 and "0044-03-15 BC" becomes year -43.
    if (end - p >= 3 && std::memcmp(end - 3, " BC", 3) == 0)
        s.year = 1 - s.year;
    s.ok = true;
    return s;
}

} // namespace

core::Id buildDecimal(const char *text, int length)
{
    auto d = core::DecimalNumber::decimalNumberWithString(QString::fromLatin1(text, length));
    // Text that is no decimal number becomes NaN rather than a null object, which keeps it apart
    // from SQL NULL.
    if (!d)
        return core::DecimalNumber::notANumber();
    return d;
}

core::Id buildDate(ValueKind kind, const char *text, int length)
{
    const Stamp s = parseStamp(text, length);
    if (!s.ok) // infinity and other texts a date cannot hold
        return core::str(QString::fromLatin1(text, length));
    const core::Ref<core::TimeZone> zone = core::TimeZone::defaultTimeZone();
    // "12:00:00+02" is 43200 - 7200 seconds into the day, that is 10:00 in UTC.
    if (kind == ValueKind::TimestampTz && s.hasOffset) {
        // The answered offset fixes the moment; the default zone keeps it when it agrees.
        const double utc = double(core::daysFromCivil(s.year, s.month, s.day)) * 86400.0 +
                           s.hour * 3600 + s.minute * 60 + s.second - s.offset + s.fraction -
                           core::Date::TimeIntervalSince1970;
        if (zone->secondsFromGMTForTimeInterval(utc) == s.offset)
            return core::CalendarDate::with(utc, zone);
        return core::CalendarDate::with(utc, core::TimeZone::timeZoneForSecondsFromGMT(s.offset));
    }
    // Dates and timestamps without zone are wall times of the session's zone, which is the
    // process's default zone.
    auto date = core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(
        s.year, s.month, s.day, s.hour, s.minute, s.second, zone);
    // The constructor above takes whole seconds, so the fraction is added to the finished moment.
    if (s.fraction > 0)
        return core::CalendarDate::with(date->timeIntervalSinceReferenceDate() + s.fraction, zone);
    return date;
}

} // namespace dbclient::detail
