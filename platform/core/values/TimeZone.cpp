/*
 * Represents a time zone in one of two forms: a zone from Qt's database, held in _zone, or a fixed
 * offset from GMT, used when _zone is invalid. Queries about a moment test _zone first and, for a
 * database zone, turn seconds since the reference date into a UTC QDateTime. The name identifies
 * the zone in both forms: equality, hash and archive use nothing else, and setName rebuilds the
 * zone from it. The process-wide default is filled on first request.
 */
#include "TimeZone.h"

#include "platform/core/runtime/Class.h"
#include "Date.h"
#include "platform/core/runtime/Exception.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QRegularExpression>

#include <cmath>

namespace core {

CORE_DEFINE_CLASS(TimeZone, Object, "TimeZone")
{
    c.alias(QStringLiteral("NSTimeZone"));
    c.method("name", [](TimeZone &z) { return z.name(); });
    c.method("abbreviation", &TimeZone::abbreviation);
    c.method("secondsFromGMT", &TimeZone::secondsFromGMT);
    c.classMethod("timeZoneWithName:",
                  [](const QString &n) { return TimeZone::timeZoneWithName(n); });
    c.classMethod("timeZoneForSecondsFromGMT:",
                  [](int s) { return TimeZone::timeZoneForSecondsFromGMT(s); });
    c.classMethod("defaultTimeZone", [] { return TimeZone::defaultTimeZone(); });
}

namespace {

constexpr qint64 ReferenceDateMSecsSince1970 = 978307200000LL; // 2001-01-01 00:00:00 GMT since 1970
// In seconds, 64800 either way; setName and timeZoneForSecondsFromGMT both refuse more.
constexpr int MaximumOffset = 18 * 3600;

QString fixedName(int seconds)
{
    if (seconds == 0)
        return QStringLiteral("GMT");
    // For -12600, a is 12600, with 3 hours and 30 minutes, which gives "GMT-0330". setName accepts
    // this form, so an archived name can be read back.
    int a = std::abs(seconds);
    return QStringLiteral("GMT%1%2%3")
        .arg(QChar(seconds < 0 ? u'-' : u'+'))
        .arg(a / 3600, 2, 10, QLatin1Char('0'))
        .arg(a / 60 % 60, 2, 10, QLatin1Char('0'));
}

// Rounding takes 1.9996 seconds to 2000 ms, where a plain cast would leave 1999.
QDateTime utcMoment(double sinceReferenceDate)
{
    // Milliseconds rounded as the calendar fields round them, so both agree at a transition.
    return QDateTime::fromMSecsSinceEpoch(
        std::llround(sinceReferenceDate * 1000.0) + ReferenceDateMSecsSince1970, QTimeZone::utc());
}

Ref<TimeZone> &defaultSlot()
{
    // Being local to the function, it is constructed on the first call, even one made during
    // static initialisation. It stays empty until a default is set or asked for.
    static Ref<TimeZone> zone;
    return zone;
}

} // namespace

TimeZone::TimeZone() : _name(QStringLiteral("GMT")) {}

bool TimeZone::setName(const QString &name)
{
    // Tries the fixed form first, then the database. The fields change only after the tests have
    // passed, so a false result leaves the zone as it was. "GMT-03:30" gives 3 * 3600 + 30 * 60 =
    // 12600, is negated, and is stored under the name "GMT-0330". Plain "GMT" has empty captures,
    // which read as 0.
    static const QRegularExpression fixed(QStringLiteral("^GMT(?:([+-])(\\d\\d):?(\\d\\d))?$"));
    QRegularExpressionMatch m = fixed.match(name);
    if (m.hasMatch()) {
        int seconds = m.capturedView(2).toInt() * 3600 + m.capturedView(3).toInt() * 60;
        if (m.capturedView(1) == u"-")
            seconds = -seconds;
        // The minutes are tested apart, as "GMT+0175" would otherwise pass as 2 hours 15 minutes.
        if (std::abs(seconds) > MaximumOffset || m.capturedView(3).toInt() > 59)
            return false;
        // The queries use _fixedOffset only while _zone is invalid, so a database zone set earlier
        // has to be cleared.
        _zone = QTimeZone();
        _fixedOffset = seconds;
        _name = fixedName(seconds);
        return true;
    }
    QByteArray id = name.toUtf8();
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return false;
    QTimeZone z(id);
    // An invalid zone must not be stored, since the queries would take it for a fixed offset.
    if (!z.isValid())
        return false;
    _zone = z;
    _fixedOffset = 0;
    _name = name;
    return true;
}

Ref<TimeZone> TimeZone::timeZoneWithName(const QString &name)
{
    Ref<TimeZone> z(new TimeZone());
    return z->setName(name) ? z : Ref<TimeZone>();
}

Ref<TimeZone> TimeZone::timeZoneForSecondsFromGMT(int seconds)
{
    if (std::abs(seconds) > MaximumOffset)
        return {};
    Ref<TimeZone> z(new TimeZone());
    z->_fixedOffset = seconds;
    z->_name = fixedName(seconds);
    return z;
}

Ref<TimeZone> TimeZone::timeZoneWithAbbreviation(const QString &abbreviation)
{
    static const QHash<QString, int> table = {
        {QStringLiteral("GMT"), 0},          {QStringLiteral("UTC"), 0},
        {QStringLiteral("UT"), 0},           {QStringLiteral("Z"), 0},
        {QStringLiteral("WET"), 0},          {QStringLiteral("WEST"), 3600},
        {QStringLiteral("BST"), 3600},       {QStringLiteral("IST"), 3600},
        {QStringLiteral("CET"), 3600},       {QStringLiteral("CEST"), 7200},
        {QStringLiteral("MET"), 3600},       {QStringLiteral("MEST"), 7200},
        {QStringLiteral("EET"), 7200},       {QStringLiteral("EEST"), 10800},
        {QStringLiteral("MSK"), 10800},      {QStringLiteral("EST"), -5 * 3600},
        {QStringLiteral("EDT"), -4 * 3600},  {QStringLiteral("CST"), -6 * 3600},
        {QStringLiteral("CDT"), -5 * 3600},  {QStringLiteral("MST"), -7 * 3600},
        {QStringLiteral("MDT"), -6 * 3600},  {QStringLiteral("PST"), -8 * 3600},
        {QStringLiteral("PDT"), -7 * 3600},  {QStringLiteral("AKST"), -9 * 3600},
        {QStringLiteral("AKDT"), -8 * 3600}, {QStringLiteral("HST"), -10 * 3600},
        {QStringLiteral("JST"), 9 * 3600},
    };
    // The result is a fixed offset without daylight saving rules, named after the offset: "est" is
    // found as EST, -18000 seconds, and becomes "GMT-0500". An unknown abbreviation gives an empty
    // Ref.
    auto it = table.constFind(abbreviation.toUpper());
    return it == table.constEnd() ? Ref<TimeZone>() : timeZoneForSecondsFromGMT(it.value());
}

Ref<TimeZone> TimeZone::gmt()
{
    static const Ref<TimeZone> z(new TimeZone());
    return z;
}

Ref<TimeZone> TimeZone::systemTimeZone()
{
    QByteArray id = QTimeZone::systemTimeZoneId();
    Ref<TimeZone> z = timeZoneWithName(QString::fromUtf8(id));
    if (!z) {
        // A system zone without a database name: keep its offset of now.
        QTimeZone sys = QTimeZone::systemTimeZone();
        z = timeZoneForSecondsFromGMT(
            sys.isValid() ? sys.offsetFromUtc(QDateTime::currentDateTimeUtc()) : 0);
    }
    // z is still empty if the offset was beyond MaximumOffset; GMT then stands in, so callers get
    // a zone in each case.
    return z ? z : gmt();
}

Ref<TimeZone> TimeZone::defaultTimeZone()
{
    Ref<TimeZone> &slot = defaultSlot();
    // The system zone is read once and kept, so a later change of the system setting does not show
    // here. Passing an empty Ref to setDefaultTimeZone clears the slot and makes the next call
    // read it again.
    if (!slot)
        slot = systemTimeZone();
    return slot;
}

void TimeZone::setDefaultTimeZone(const Ref<TimeZone> &zone)
{
    defaultSlot() = zone;
}

int TimeZone::secondsFromGMTForTimeInterval(double sinceReferenceDate) const
{
    if (!_zone.isValid())
        return _fixedOffset;
    // The offset of a database zone can change through the year, which is why the moment is
    // needed: Europe/Paris gives 3600 in January and 7200 in July.
    return _zone.offsetFromUtc(utcMoment(sinceReferenceDate));
}

QString TimeZone::abbreviationForTimeInterval(double sinceReferenceDate) const
{
    // A fixed zone gives its whole name, such as "GMT+0100", as the abbreviation.
    if (!_zone.isValid())
        return _name;
    return _zone.abbreviation(utcMoment(sinceReferenceDate));
}

bool TimeZone::isDaylightSavingTimeForTimeInterval(double sinceReferenceDate) const
{
    return _zone.isValid() && _zone.isDaylightTime(utcMoment(sinceReferenceDate));
}

int TimeZone::secondsFromGMTForDate(const Ref<Date> &date) const
{
    // The date must not be null, here and in the two methods that follow.
    return secondsFromGMTForTimeInterval(date->timeIntervalSinceReferenceDate());
}

QString TimeZone::abbreviationForDate(const Ref<Date> &date) const
{
    return abbreviationForTimeInterval(date->timeIntervalSinceReferenceDate());
}

bool TimeZone::isDaylightSavingTimeForDate(const Ref<Date> &date) const
{
    return isDaylightSavingTimeForTimeInterval(date->timeIntervalSinceReferenceDate());
}

int TimeZone::secondsFromGMT() const
{
    return secondsFromGMTForTimeInterval(Date().timeIntervalSinceReferenceDate());
}

QString TimeZone::abbreviation() const
{
    return abbreviationForTimeInterval(Date().timeIntervalSinceReferenceDate());
}

bool TimeZone::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    auto *z = dynamic_cast<const TimeZone *>(other);
    // Names made from offsets have one normal form, so "GMT+01:00" equals the zone made from 3600
    // seconds. Europe/Paris does not, even while its offset is the same.
    return z && z->_name == _name;
}

size_t TimeZone::hash() const
{
    return qHash(_name);
}

void TimeZone::encodeWithCoder(Coder &coder) const
{
    coder.encodeString(_name);
}

void TimeZone::initWithCoder(Coder &coder)
{
    QString name = coder.decodeString();
    // A database zone is archived by name alone, so reading it raises where the local zone
    // database lacks that name.
    if (!setName(name))
        Exception::raise(ArchiverException, QStringLiteral("unknown time zone %1").arg(name));
}

} // namespace core
