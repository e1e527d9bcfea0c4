/*
 * Turns moments, held as seconds since 2001-01-01 GMT, into wall-clock fields of a time zone and
 * back, and writes and reads them as text by a format. fieldsOf goes from moment to fields by
 * adding the zone's offset and splitting off whole days; localOfFields and momentsOfLocal go the
 * other way, the second settling times that a clock change skips or repeats. Both directions count
 * in whole milliseconds since 1970. Fields are not stored: the accessors work them out from
 * interval and zone at each call. DateParser and formatTimeInterval handle the same directives, so
 * a change to one needs its counterpart in the other.
 */
#include "CalendarDate.h"

#include "platform/core/runtime/Class.h"

#include <cmath>
#include <optional>

namespace core {

// Counts in years that start in March, so the leap day comes last in its year and one linear
// formula gives the days before each month. For 2001-01-01 the year becomes 2000, era is 5, yoe 0
// and doy 306, so the result is 5 * 146097 + 306 - 719468 = 11323. m must be 1 to 12, while d may
// lie outside the month and simply counts on.
long long daysFromCivil(long long y, int m, int d)
{
    y -= m <= 2;
    // Integer division rounds toward zero, so a negative year is shifted down first: -1 gives era
    // -1 and yoe 399, which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CORE_DEFINE_CLASS(CalendarDate, Date, "CalendarDate")
{
    // Each colon in a name below stands for one argument, so a name and the parameters of its
    // function have to change together.
    c.alias(QStringLiteral("NSCalendarDate"));
    c.method("yearOfCommonEra", &CalendarDate::yearOfCommonEra);
    c.method("monthOfYear", &CalendarDate::monthOfYear);
    c.method("dayOfMonth", &CalendarDate::dayOfMonth);
    c.method("hourOfDay", &CalendarDate::hourOfDay);
    c.method("minuteOfHour", &CalendarDate::minuteOfHour);
    c.method("secondOfMinute", &CalendarDate::secondOfMinute);
    c.method("dayOfWeek", &CalendarDate::dayOfWeek);
    c.method("dayOfYear", &CalendarDate::dayOfYear);
    c.method("dayOfCommonEra", &CalendarDate::dayOfCommonEra);
    // The lambda returns by value, so the reader gets a string of its own and not a reference into
    // the date.
    c.property(
        "calendarFormat", [](CalendarDate &d) { return d.calendarFormat(); },
        &CalendarDate::setCalendarFormat);
    c.property(
        "timeZone", [](CalendarDate &d) { return d.timeZone(); }, &CalendarDate::setTimeZone);
    c.method("descriptionWithCalendarFormat:", &CalendarDate::descriptionWithCalendarFormat);
    c.method("dateByAddingYears:months:days:hours:minutes:seconds:",
             &CalendarDate::dateByAddingYearsMonthsDaysHoursMinutesSeconds);
    c.classMethod("calendarDate", [] { return CalendarDate::calendarDate(); });
    c.classMethod("dateWithString:calendarFormat:", [](const QString &text, const QString &format) {
        return CalendarDate::dateWithStringCalendarFormat(text, format);
    });
    c.classMethod("dateWithYear:month:day:hour:minute:second:timeZone:",
                  [](int y, int mo, int d, int h, int mi, int s, const Ref<TimeZone> &z) {
                      return CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(y, mo, d, h,
                                                                                        mi, s, z);
                  });
}

namespace {

constexpr long long MSecsPerDay = 86400000LL;
constexpr long long ReferenceDateMSecs = 978307200000LL; // 2001-01-01 00:00:00 GMT since 1970

const char *const DayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
const char *const MonthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

// Rounds down where plain division rounds toward zero, which moments before 1970 and months before
// January need: floorDiv(-1, 12) is -1, and floorMod(-1, 12) is 11.
long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

long long floorMod(long long a, long long b)
{
    return a - floorDiv(a, b) * b;
}

// Inverse of daysFromCivil, through the same March-based year. For z = 11323 the era is 5, doe and
// doy are 306 and mp is 10, which is January; as m <= 2, the year 2000 is raised to 2001.
void civilFromDays(long long z, long long &y, int &m, int &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The corrections take out the leap days before the division by 365. Without the last one, the
    // final day of an era (doe 146096) would give year 400 instead of 399.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool isLeapYear(long long y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m indexes the table directly, so callers must have checked that it is 1 to 12.
int daysInMonth(long long y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

long long msecsOf(double sinceReferenceDate)
{
    return std::llround(sinceReferenceDate * 1000.0);
}

// Adds the zone's offset at that very moment and then treats the sum as if it were GMT. One second
// before the reference date, in GMT, local is 978307199000: days is 11322 and ms 86399000, so the
// fields are 2000-12-31 23:59:59, a Sunday and day 366.
CalendarDate::Fields fieldsOf(double sinceReferenceDate, const TimeZone &zone)
{
    CalendarDate::Fields f;
    f.offset = zone.secondsFromGMTForTimeInterval(sinceReferenceDate);
    long long local = msecsOf(sinceReferenceDate) + ReferenceDateMSecs + f.offset * 1000LL;
    // Rounding down keeps ms within 0 to 86399999 before 1970 too, so no time field can turn
    // negative.
    long long days = floorDiv(local, MSecsPerDay);
    long long ms = local - days * MSecsPerDay;
    long long y = 0;
    civilFromDays(days, y, f.month, f.day);
    f.year = int(y);
    f.hour = int(ms / 3600000);
    f.minute = int(ms / 60000 % 60);
    f.second = int(ms / 1000 % 60);
    f.millisecond = int(ms % 1000);
    f.daysSince1970 = days;
    f.dayOfWeek = int(floorMod(days + 4, 7)); // 1970-01-01 was a Thursday
    f.dayOfYear = int(days - daysFromCivil(y, 1, 1) + 1);
    return f;
}

// The moments (milliseconds since 1970) at which the zone's clock shows a wall-clock
// time: two for a time that occurs twice, else the same one twice. A time that the zone
// skips is moved forward by the gap.
std::pair<long long, long long> momentsOfLocal(long long localMSecs, const TimeZone &zone)
{
    // Asks the zone for its offset at a moment in milliseconds since 1970, converting to the
    // seconds since 2001 that it expects.
    auto offsetAt = [&](long long utcMSecs) {
        return 1000LL *
               zone.secondsFromGMTForTimeInterval(double(utcMSecs - ReferenceDateMSecs) / 1000.0);
    };
    // The wall time is passed as if it were GMT. As zone offsets are smaller than a day, the two
    // probes fall on either side of the true moment and find the offsets before and after a nearby
    // change; this relies on there being no more than one change between them.
    long long before = offsetAt(localMSecs - MSecsPerDay),
              after = offsetAt(localMSecs + MSecsPerDay);
    // A candidate counts only if the zone really has the assumed offset then. Say a zone goes from
    // +1 h to +2 h at 02:00: for 02:30 the candidates are 01:30 and 00:30 GMT, and neither holds,
    // so c1 is returned and shows as 03:30. When it goes back at 03:00, 02:30 gives 00:30 and
    // 01:30 GMT, and both hold.
    long long c1 = localMSecs - before, c2 = localMSecs - after;
    bool v1 = offsetAt(c1) == before, v2 = offsetAt(c2) == after;
    if (v1 && v2)
        return {std::min(c1, c2), std::max(c1, c2)};
    if (v2)
        return {c2, c2};
    return {c1, c1}; // valid, or in a gap: the offset from before the gap moves it forward
}

double intervalOfMoment(long long utcMSecs)
{
    return double(utcMSecs - ReferenceDateMSecs) / 1000.0;
}

// The moment of a wall-clock time; one that occurs twice is taken first.
double intervalOfLocal(long long localMSecs, const TimeZone &zone)
{
    return intervalOfMoment(momentsOfLocal(localMSecs, zone).first);
}

// Wall-clock milliseconds of fields that may lie beyond their ranges.
long long localOfFields(long long year, long long month, long long day, long long hour,
                        long long minute, long long second, long long millisecond)
{
    // Months are carried into the year first, because daysFromCivil takes only 1 to 12: month 0
    // becomes December of the year before. Days and smaller units need no such step, as they are
    // just added up, so day 31 of February 2001 comes out as 3 March.
    long long m0 = month - 1;
    year += floorDiv(m0, 12);
    int m = int(floorMod(m0, 12)) + 1;
    long long days = daysFromCivil(year, m, 1) + day - 1;
    return days * MSecsPerDay + ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
}

QString twoDigits(long long v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString offsetText(int offset)
{
    // Splitting the absolute value keeps the sign out of the digits: -5400 gives 1 hour and 30
    // minutes, written "-0130".
    int a = std::abs(offset);
    return QStringLiteral("%1%2%3")
        .arg(QChar(offset < 0 ? u'-' : u'+'))
        .arg(twoDigits(a / 3600), twoDigits(a / 60 % 60));
}

// Reads the text of a format; see CalendarDate::dateWithStringCalendarFormat.
class DateParser
{
public:
    // Keeps a reference, so the text must outlive the parser. The position is not reset, so one
    // parser serves for one call of parse.
    DateParser(const QString &text) : _t(text) {}

    std::optional<double> parse(const QString &format, Ref<TimeZone> &zone);

private:
    // Reads up to maxDigits ASCII digits and fails if there is none, leaving value 0. The limit
    // lets fields stand side by side, as "20010203" under "%Y%m%d", and keeps v from overflowing.
    bool number(int maxDigits, int &value)
    {
        int n = 0, v = 0;
        while (n < maxDigits && _p < _t.size() && _t[_p].unicode() >= u'0' &&
               _t[_p].unicode() <= u'9') {
            v = v * 10 + (_t[_p].unicode() - u'0');
            ++_p;
            ++n;
        }
        value = v;
        return n > 0;
    }
    // Index of the first name (full names tried before short ones) that the text starts with.
    int name(const char *const *names, int count)
    {
        // Short names first would match the "Mon" of "Monday" and leave "day" behind to fail the
        // rest of the format.
        for (bool full : {true, false})
            for (int i = 0; i < count; ++i) {
                QString n = QString::fromLatin1(names[i]);
                if (!full)
                    n.truncate(3);
                if (QStringView(_t).mid(_p).startsWith(n, Qt::CaseInsensitive)) {
                    _p += n.size();
                    return i;
                }
            }
        return -1;
    }

    const QString &_t;
    qsizetype _p = 0;
};

// Walks format and text together, collecting fields in any order, and checks and combines them
// only after the loop, since one directive can change the meaning of another. zone must come in
// null: one already set would be taken for a zone named in the text.
std::optional<double> DateParser::parse(const QString &format, Ref<TimeZone> &zone)
{
    int year = 2001, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0, dayOfYear = 0;
    bool twelveHour = false, monthOrDay = false, haveOffset = false;
    int pm = -1, offset = 0;
    QString zoneName;
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format[i];
        // A percent sign at the very end of the format has no directive and is matched as a plain
        // character. Plain characters must match exactly, case and blanks included.
        if (c != u'%' || i + 1 == format.size()) {
            if (_p >= _t.size() || _t[_p] != c)
                return std::nullopt;
            ++_p;
            continue;
        }
        QChar d = format[++i];
        bool ok = true;
        switch (d.unicode()) {
        case u'Y': {
            bool negative = _p < _t.size() && _t[_p] == u'-';
            if (negative)
                ++_p;
            ok = number(4, year);
            if (negative)
                year = -year;
            break;
        }
        // The two digits are split at 69: "68" is 2068 and "69" is 1969.
        case u'y':
            ok = number(2, year);
            year += year < 69 ? 2000 : 1900;
            break;
        case u'm':
            ok = number(2, month);
            monthOrDay = true;
            break;
        // Skips the blank that the writer puts before a one-digit day, as in " 5".
        case u'e':
            if (_p < _t.size() && _t[_p] == u' ')
                ++_p;
            [[fallthrough]];
        case u'd':
            ok = number(2, day);
            monthOrDay = true;
            break;
        // Day 0 is refused here because dayOfYear 0 means that no day of the year was read.
        case u'j':
            ok = number(3, dayOfYear) && dayOfYear > 0;
            break;
        case u'I':
            twelveHour = true;
            [[fallthrough]];
        case u'H':
            ok = number(2, hour);
            break;
        case u'M':
            ok = number(2, minute);
            break;
        case u'S':
            ok = number(2, second);
            break;
        // The digits are a count of milliseconds, so "5" means 5 ms and not half a second.
        case u'F':
            ok = number(3, ms);
            break;
        case u'p':
            if (QStringView(_t).mid(_p).startsWith(u"AM", Qt::CaseInsensitive))
                pm = 0;
            else if (QStringView(_t).mid(_p).startsWith(u"PM", Qt::CaseInsensitive))
                pm = 1;
            else
                ok = false;
            _p += 2;
            break;
        // The weekday must be a known name, but it is not kept and has no part in the result.
        case u'a':
        case u'A':
            ok = name(DayNames, 7) >= 0;
            break;
        case u'b':
        case u'B': {
            int m = name(MonthNames, 12);
            ok = m >= 0;
            month = m + 1;
            monthOrDay = true;
            break;
        }
        case u'z': {
            if (_p >= _t.size() || (_t[_p] != u'+' && _t[_p] != u'-'))
                return std::nullopt;
            bool negative = _t[_p++] == u'-';
            int hh = 0, mm = 0;
            qsizetype start = _p;
            // number also accepts a single digit, so the distance moved is compared with 2.
            // "+0530" and "+05:30" both give 19800 seconds.
            ok = number(2, hh) && _p - start == 2;
            if (ok && _p < _t.size() && _t[_p] == u':')
                ++_p;
            start = _p;
            ok = ok && number(2, mm) && _p - start == 2 && hh <= 18 && mm <= 59;
            offset = (hh * 3600 + mm * 60) * (negative ? -1 : 1);
            haveOffset = true;
            break;
        }
        case u'Z': {
            // Takes the longest run of characters that zone names use, so "Europe/Berlin" is read
            // whole; plain text that follows in the format has to begin with some other character.
            qsizetype start = _p;
            while (_p < _t.size() &&
                   (_t[_p].isLetterOrNumber() || _t[_p] == u'/' || _t[_p] == u'_' ||
                    _t[_p] == u'+' || _t[_p] == u'-' || _t[_p] == u':'))
                ++_p;
            zoneName = _t.mid(start, _p - start);
            ok = !zoneName.isEmpty();
            break;
        }
        case u'%':
            ok = _p < _t.size() && _t[_p] == u'%';
            ++_p;
            break;
        default:
            // An unknown directive stands for itself, as when writing.
            ok = QStringView(_t).mid(_p).startsWith(QStringView(format).mid(i - 1, 2));
            _p += 2;
            break;
        }
        if (!ok)
            return std::nullopt;
    }
    if (_p != _t.size())
        return std::nullopt;

    // The day of the year counts only when no month or day directive was read. Day 60 is 1 March
    // in 2001 and 29 February in 2004; the check against the year's length keeps the result within
    // the year, so y can be dropped.
    if (dayOfYear > 0 && !monthOrDay) {
        if (dayOfYear > (isLeapYear(year) ? 366 : 365))
            return std::nullopt;
        long long y = 0;
        civilFromDays(daysFromCivil(year, 1, 1) + dayOfYear - 1, y, month, day);
    }
    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0, so 12 AM becomes hour 0 and 12 PM hour 12. Without an AM
        // or PM the hour stays as read.
        if (pm >= 0)
            hour = hour % 12 + (pm ? 12 : 0);
    }
    // The month is tested before daysInMonth is called, because a month outside 1 to 12 would
    // index beyond its table.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;

    long long local = daysFromCivil(year, month, day) * MSecsPerDay +
                      ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
    Ref<TimeZone> defaultZone = TimeZone::defaultTimeZone();
    std::optional<double> named; // the moment an abbreviation of the default zone fixes
    if (!zoneName.isEmpty()) {
        // The default zone's own abbreviations first: at a time that occurs twice they
        // tell which of the two is meant ("CEST" or "CET").
        auto [early, late] = momentsOfLocal(local, *defaultZone);
        for (long long m : {early, late})
            if (!named && defaultZone->abbreviationForTimeInterval(intervalOfMoment(m)) == zoneName)
                named = intervalOfMoment(m);
        // Names are tried from the most specific: the default zone's abbreviation or own name,
        // then a general abbreviation, then a zone name. If none fits, the whole parse fails.
        if (named || defaultZone->name() == zoneName)
            zone = defaultZone;
        else if (!(zone = TimeZone::timeZoneWithAbbreviation(zoneName)))
            zone = TimeZone::timeZoneWithName(zoneName);
        if (!zone)
            return std::nullopt;
    }
    if (haveOffset) {
        // The offset written fixes the moment; the zone is the named one, else the
        // default zone when it has that offset then, else the fixed offset.
        double moment = double(local - offset * 1000LL - ReferenceDateMSecs) / 1000.0;
        // The default zone is asked for its offset at the parsed moment, not now. If it has +1 h
        // in January and +2 h in July, "+0200" selects it for a July date and a fixed offset for a
        // January one.
        if (!zone)
            zone = defaultZone->secondsFromGMTForTimeInterval(moment) == offset
                       ? defaultZone
                       : TimeZone::timeZoneForSecondsFromGMT(offset);
        return moment;
    }
    // Must come before intervalOfLocal, which takes the first of two equal wall times and would
    // lose the choice that the abbreviation made.
    if (named)
        return named;
    if (!zone)
        zone = defaultZone;
    return intervalOfLocal(local, *zone);
}

} // namespace

CalendarDate::CalendarDate() : _timeZone(TimeZone::defaultTimeZone()) {}

// A null zone is replaced here and in setTimeZone, because fields and
// descriptionWithCalendarFormat dereference _timeZone without a check.
CalendarDate::CalendarDate(double sinceReferenceDate, Ref<TimeZone> zone)
    : Date(sinceReferenceDate), _timeZone(zone ? std::move(zone) : TimeZone::defaultTimeZone())
{
}

Ref<CalendarDate> CalendarDate::calendarDate()
{
    return Ref<CalendarDate>(new CalendarDate());
}

// date must not be null. Only its moment is taken over: if it is a CalendarDate itself, its zone
// and format are not.
Ref<CalendarDate> CalendarDate::dateWithDate(const Ref<Date> &date, Ref<TimeZone> zone)
{
    return with(date->timeIntervalSinceReferenceDate(), std::move(zone));
}

Ref<CalendarDate> CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(int year, int month,
                                                                             int day, int hour,
                                                                             int minute, int second,
                                                                             Ref<TimeZone> zone)
{
    if (!zone)
        zone = TimeZone::defaultTimeZone();
    // Computed in a statement of its own, so that the zone is used before it is moved away.
    double t = intervalOfLocal(localOfFields(year, month, day, hour, minute, second, 0), *zone);
    return with(t, std::move(zone));
}

Ref<CalendarDate> CalendarDate::dateWithStringCalendarFormat(const QString &text,
                                                             const QString &format)
{
    Ref<TimeZone> zone;
    // An empty format matches only an empty text and yields the start of 2001 in the default zone.
    std::optional<double> t = DateParser(text).parse(format, zone);
    if (!t)
        return {};
    Ref<CalendarDate> d = with(*t, zone);
    d->setCalendarFormat(format);
    return d;
}

Ref<CalendarDate> CalendarDate::dateWithString(const QString &text)
{
    return dateWithStringCalendarFormat(text, DefaultCalendarFormat);
}

QString CalendarDate::formatTimeInterval(double sinceReferenceDate, const TimeZone &zone,
                                         const QString &format)
{
    Fields f = fieldsOf(sinceReferenceDate, zone);
    QString out;
    out.reserve(format.size() + 16);
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format[i];
        if (c != u'%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        QChar d = format[++i];
        switch (d.unicode()) {
        // The sign is written apart from the padded digits, so year -44 becomes "-0044", the form
        // that the parser reads.
        case u'Y':
            if (f.year < 0)
                out += u'-';
            out += QStringLiteral("%1").arg(std::abs(f.year), 4, 10, QLatin1Char('0'));
            break;
        case u'y':
            // floorMod keeps the result within 0 to 99 for negative years: -1 gives 99.
            out += twoDigits(floorMod(f.year, 100));
            break;
        case u'm':
            out += twoDigits(f.month);
            break;
        case u'd':
            out += twoDigits(f.day);
            break;
        case u'e':
            out += QStringLiteral("%1").arg(f.day, 2, 10, QLatin1Char(' '));
            break;
        case u'j':
            out += QStringLiteral("%1").arg(f.dayOfYear, 3, 10, QLatin1Char('0'));
            break;
        case u'H':
            out += twoDigits(f.hour);
            break;
        // Hours 0 and 12 both show as 12, and 13 shows as 01; %p tells the halves of the day
        // apart.
        case u'I':
            out += twoDigits(f.hour % 12 == 0 ? 12 : f.hour % 12);
            break;
        case u'p':
            out += f.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case u'M':
            out += twoDigits(f.minute);
            break;
        case u'S':
            out += twoDigits(f.second);
            break;
        case u'F':
            out += QStringLiteral("%1").arg(f.millisecond, 3, 10, QLatin1Char('0'));
            break;
        case u'z':
            out += offsetText(f.offset);
            break;
        case u'Z':
            out += zone.abbreviationForTimeInterval(sinceReferenceDate);
            break;
        case u'a':
            out += QString::fromLatin1(DayNames[f.dayOfWeek], 3);
            break;
        case u'A':
            out += QString::fromLatin1(DayNames[f.dayOfWeek]);
            break;
        case u'b':
            out += QString::fromLatin1(MonthNames[f.month - 1], 3);
            break;
        case u'B':
            out += QString::fromLatin1(MonthNames[f.month - 1]);
            break;
        case u'%':
            out += u'%';
            break;
        // An unknown directive is written out unchanged with its percent sign, and the parser
        // expects it in that form.
        default:
            out += c;
            out += d;
            break;
        }
    }
    return out;
}

void CalendarDate::setCalendarFormat(const QString &format)
{
    _calendarFormat = format.isEmpty() ? DefaultCalendarFormat : format;
}

void CalendarDate::setTimeZone(const Ref<TimeZone> &zone)
{
    _timeZone = zone ? zone : TimeZone::defaultTimeZone();
}

QString CalendarDate::descriptionWithCalendarFormat(const QString &format) const
{
    return formatTimeInterval(_timeInterval, *_timeZone, format);
}

QString CalendarDate::description() const
{
    return descriptionWithCalendarFormat(_calendarFormat);
}

CalendarDate::Fields CalendarDate::fields() const
{
    return fieldsOf(_timeInterval, *_timeZone);
}

// Each accessor repeats the whole conversion, including the zone lookup, so code that needs
// several fields does better to call fields once.
int CalendarDate::yearOfCommonEra() const
{
    return fields().year;
}

int CalendarDate::monthOfYear() const
{
    return fields().month;
}

int CalendarDate::dayOfMonth() const
{
    return fields().day;
}

int CalendarDate::hourOfDay() const
{
    return fields().hour;
}

int CalendarDate::minuteOfHour() const
{
    return fields().minute;
}

int CalendarDate::secondOfMinute() const
{
    return fields().second;
}

int CalendarDate::millisecondOfSecond() const
{
    return fields().millisecond;
}

int CalendarDate::dayOfWeek() const
{
    return fields().dayOfWeek;
}

int CalendarDate::dayOfYear() const
{
    return fields().dayOfYear;
}

int CalendarDate::dayOfCommonEra() const
{
    // daysFromCivil(1, 1, 1) is -719162, so 2001-01-01 gives 11323 + 719162 + 1 = 730486.
    return int(fields().daysSince1970 - daysFromCivil(1, 1, 1) + 1);
}

Ref<CalendarDate> CalendarDate::dateByAddingYearsMonthsDaysHoursMinutesSeconds(
    int years, int months, int days, int hours, int minutes, int seconds) const
{
    Fields f = fields();
    // The operands are widened before adding, so that a large argument cannot overflow int.
    long long local =
        localOfFields((long long)f.year + years, (long long)f.month + months,
                      (long long)f.day + days, (long long)f.hour + hours,
                      (long long)f.minute + minutes, (long long)f.second + seconds, f.millisecond);
    // Keep what lies below the millisecond of the fields.
    double below = _timeInterval - double(msecsOf(_timeInterval)) / 1000.0;
    // msecsOf rounds to the nearest, so below can be negative: 1.0006 s gives 1001 ms and a rest
    // of -0.0004, which restores the original fraction when added back.
    Ref<CalendarDate> d = with(intervalOfLocal(local, *_timeZone) + below, _timeZone);
    d->_calendarFormat = _calendarFormat;
    return d;
}

// Adds elapsed time, not wall-clock time: 86400 seconds across a change to summer time land an
// hour later on the clock, whereas adding one day through the method above keeps the hour.
Ref<Date> CalendarDate::dateByAddingTimeInterval(double seconds) const
{
    Ref<CalendarDate> d = with(_timeInterval + seconds, _timeZone);
    d->_calendarFormat = _calendarFormat;
    return d;
}

// initWithCoder reads in this same order (base class, zone, format), so both must change together.
void CalendarDate::encodeWithCoder(Coder &coder) const
{
    Date::encodeWithCoder(coder);
    coder.encodeObject(_timeZone);
    coder.encodeString(_calendarFormat);
}

void CalendarDate::initWithCoder(Coder &coder)
{
    Date::initWithCoder(coder);
    // Going through the setters turns a null zone or an empty format into the default, which keeps
    // _timeZone usable.
    setTimeZone(coder.decodeObjectOfClass<TimeZone>());
    setCalendarFormat(coder.decodeString());
}

} // namespace core
