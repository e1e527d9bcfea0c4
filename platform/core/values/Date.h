#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"

namespace core {

// A moment, as seconds since the reference date 2001-01-01 00:00:00 GMT. Dates are equal
// when they are the same moment, whatever their class or time zone; they order by time.
class CORE_EXPORT Date : public Object, public Coding
{
    CORE_OBJECT(Date)
public:
    // The reference date in seconds since 1970-01-01 00:00:00 GMT.
    static constexpr double TimeIntervalSince1970 = 978307200.0;

    Date(); // now
    explicit Date(double sinceReferenceDate) : _timeInterval(sinceReferenceDate) {}

    static Ref<Date> date(); // now
    static Ref<Date> dateWithTimeIntervalSinceReferenceDate(double seconds);
    static Ref<Date> dateWithTimeIntervalSince1970(double seconds);
    static Ref<Date> dateWithTimeIntervalSinceNow(double seconds);
    // 4001-01-01 and 0001-01-01 (proleptic Gregorian) 00:00:00 GMT.
    static Ref<Date> distantFuture();
    static Ref<Date> distantPast();

    [[nodiscard]] double timeIntervalSinceReferenceDate() const { return _timeInterval; }
    [[nodiscard]] double timeIntervalSince1970() const
    {
        return _timeInterval + TimeIntervalSince1970;
    }
    [[nodiscard]] double timeIntervalSinceNow() const;
    // Raises the invalid-argument exception for nil.
    [[nodiscard]] double timeIntervalSinceDate(const Ref<Date> &other) const;
    // A date of the receiver's kind (a calendar date keeps its zone and format).
    [[nodiscard]] virtual Ref<Date> dateByAddingTimeInterval(double seconds) const;
    // -1, 0, 1; nil counts as earlier than every date.
    [[nodiscard]] int compare(const Ref<Date> &other) const;
    [[nodiscard]] bool isEqualToDate(const Ref<Date> &other) const;
    [[nodiscard]] Ref<Date> earlierDate(const Ref<Date> &other) const;
    [[nodiscard]] Ref<Date> laterDate(const Ref<Date> &other) const;

    bool isEqual(const Object *other) const override;
    size_t hash() const override;
    // The calendar date's default form "%Y-%m-%d %H:%M:%S %z" in the default time zone.
    QString description() const override;

    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

protected:
    double _timeInterval = 0;
};

} // namespace core
