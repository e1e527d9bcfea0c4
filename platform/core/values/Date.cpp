/*
 * Represents a moment as one double, the seconds since the 2001 reference date, so that
 * differences, shifts, ordering, equality and hashing are plain arithmetic on that field. Clock
 * readings and 1970-based values are converted to the reference date as they enter, and a time
 * zone comes in only when description() has CalendarDate turn the value into text. The factories
 * and dateByAddingTimeInterval() build new objects, except for the two distant dates, which are
 * created once and shared.
 */
#include "Date.h"

#include "CalendarDate.h"
#include "platform/core/runtime/Class.h"
#include "TimeZone.h"

#include <QHashFunctions>

#include <chrono>

namespace core {

CORE_DEFINE_CLASS(Date, Object, "Date")
{
    c.alias(QStringLiteral("NSDate"));
    c.method("timeIntervalSinceReferenceDate", &Date::timeIntervalSinceReferenceDate);
    c.method("timeIntervalSince1970", &Date::timeIntervalSince1970);
    c.method("timeIntervalSinceDate:", &Date::timeIntervalSinceDate);
    c.method("compare:", &Date::compare);
    c.method("isEqualToDate:", &Date::isEqualToDate);
    c.method("earlierDate:", &Date::earlierDate);
    c.method("laterDate:", &Date::laterDate);
    c.method("dateByAddingTimeInterval:", &Date::dateByAddingTimeInterval);
    c.classMethod("date", [] { return Date::date(); });
    c.classMethod("distantFuture", [] { return Date::distantFuture(); });
    c.classMethod("distantPast", [] { return Date::distantPast(); });
    c.classMethod("dateWithTimeIntervalSinceReferenceDate:",
                  [](double s) { return Date::dateWithTimeIntervalSinceReferenceDate(s); });
    c.classMethod("dateWithTimeIntervalSince1970:",
                  [](double s) { return Date::dateWithTimeIntervalSince1970(s); });
}

namespace {
double now()
{
    using namespace std::chrono;
    // A present-day count of microseconds lies below 2^53, so its conversion to double is exact
    // and rounding enters only with the division.
    auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return double(us) / 1e6 - Date::TimeIntervalSince1970;
}
} // namespace

Date::Date() : _timeInterval(now()) {}

Ref<Date> Date::date()
{
    return Ref<Date>(new Date());
}

Ref<Date> Date::dateWithTimeIntervalSinceReferenceDate(double seconds)
{
    return Ref<Date>(new Date(seconds));
}

Ref<Date> Date::dateWithTimeIntervalSince1970(double seconds)
{
    // 978307200.0 seconds since 1970 become 0.0, the reference date itself.
    return Ref<Date>(new Date(seconds - TimeIntervalSince1970));
}

Ref<Date> Date::dateWithTimeIntervalSinceNow(double seconds)
{
    return Ref<Date>(new Date(now() + seconds));
}

Ref<Date> Date::distantFuture()
{
    // 2000 Gregorian years are five cycles of 146097 days, 730485 days in all; times 86400 that
    // gives this number. The same span backwards from 2001 reaches year 1, hence the mirrored
    // value in distantPast().
    static const Ref<Date> d(new Date(63113904000.0));
    return d;
}

Ref<Date> Date::distantPast()
{
    static const Ref<Date> d(new Date(-63113904000.0));
    return d;
}

double Date::timeIntervalSinceNow() const
{
    return _timeInterval - now();
}

double Date::timeIntervalSinceDate(const Ref<Date> &other) const
{
    return _timeInterval - other->_timeInterval;
}

Ref<Date> Date::dateByAddingTimeInterval(double seconds) const
{
    return Ref<Date>(new Date(_timeInterval + seconds));
}

int Date::compare(const Ref<Date> &other) const
{
    if (!other)
        return 1;
    double b = other->_timeInterval;
    return _timeInterval < b ? -1 : (_timeInterval > b ? 1 : 0);
}

bool Date::isEqualToDate(const Ref<Date> &other) const
{
    return other && other->_timeInterval == _timeInterval;
}

Ref<Date> Date::earlierDate(const Ref<Date> &other) const
{
    Ref<Date> self(const_cast<Date *>(this));
    // compare() answers 1 for nil, so without the second test nil would be returned as the earlier
    // date. On a tie the receiver wins.
    return compare(other) <= 0 || !other ? self : other;
}

Ref<Date> Date::laterDate(const Ref<Date> &other) const
{
    Ref<Date> self(const_cast<Date *>(this));
    return compare(other) >= 0 || !other ? self : other;
}

bool Date::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    auto *d = dynamic_cast<const Date *>(other);
    // The cast also accepts subclasses and turns nil into false. hash() uses the same field, so
    // equal dates hash alike.
    return d && d->_timeInterval == _timeInterval;
}

size_t Date::hash() const
{
    return qHash(_timeInterval);
}

QString Date::description() const
{
    return CalendarDate::formatTimeInterval(_timeInterval, *TimeZone::defaultTimeZone(),
                                            CalendarDate::DefaultCalendarFormat);
}

void Date::encodeWithCoder(Coder &coder) const
{
    coder.encodeDouble(_timeInterval);
}

void Date::initWithCoder(Coder &coder)
{
    _timeInterval = coder.decodeDouble();
}

} // namespace core
