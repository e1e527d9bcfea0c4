#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"

#include <QString>
#include <QTimeZone>

namespace core {

// A time zone: a named zone of the time-zone database ("Europe/Berlin", "UTC") with its
// daylight-saving rules, or a fixed offset from GMT, named "GMT" or "GMT+0130". Immutable.
// The process has a default time zone, the system's unless one was set.
class CORE_EXPORT TimeZone : public Object, public Coding
{
    CORE_OBJECT(TimeZone)
public:
    TimeZone(); // GMT

    // A name of the time-zone database, or "GMT", "GMT+0100", "GMT-05:30"; nil when unknown.
    static Ref<TimeZone> timeZoneWithName(const QString &name);
    // A fixed offset; nil beyond 18 hours either way.
    static Ref<TimeZone> timeZoneForSecondsFromGMT(int seconds);
    // Common abbreviations ("CET", "EST", "UTC") as fixed offsets; nil when unknown.
    static Ref<TimeZone> timeZoneWithAbbreviation(const QString &abbreviation);
    static Ref<TimeZone> gmt();
    static Ref<TimeZone> systemTimeZone();
    static Ref<TimeZone> defaultTimeZone();
    // Sets the process's default zone; nil goes back to the system's.
    static void setDefaultTimeZone(const Ref<TimeZone> &zone);

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] bool isFixedOffset() const { return !_zone.isValid(); }
    // At a moment given as seconds since the reference date 2001-01-01 00:00:00 GMT.
    [[nodiscard]] int secondsFromGMTForTimeInterval(double sinceReferenceDate) const;
    [[nodiscard]] QString abbreviationForTimeInterval(double sinceReferenceDate) const;
    [[nodiscard]] bool isDaylightSavingTimeForTimeInterval(double sinceReferenceDate) const;
    [[nodiscard]] int secondsFromGMTForDate(const Ref<Date> &date) const;
    [[nodiscard]] QString abbreviationForDate(const Ref<Date> &date) const;
    [[nodiscard]] bool isDaylightSavingTimeForDate(const Ref<Date> &date) const;
    // Now.
    [[nodiscard]] int secondsFromGMT() const;
    [[nodiscard]] QString abbreviation() const;

    bool isEqual(const Object *other) const override;
    size_t hash() const override;
    QString description() const override { return _name; }

    // Written by name; reading a name this system does not know raises the archiver exception.
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

private:
    [[nodiscard]] bool setName(const QString &name);

    QString _name;
    QTimeZone _zone; // invalid for a fixed offset
    int _fixedOffset = 0;
};

} // namespace core
