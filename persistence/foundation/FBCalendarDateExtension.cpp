#include "FBCalendarDateExtension.h"

#include <platform/core/values/CalendarDate.h>
#include <platform/core/runtime/Exception.h>

#include <limits>

namespace keelstone {

core::Ref<core::CalendarDate> dateOfMondayInCalendarWeek(unsigned week, unsigned year)
{
    CORE_ASSERT(year <= unsigned(std::numeric_limits<int>::max()));
    auto newYear =
        core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(int(year), 1, 1, 0, 0, 0);
    // Monday 1 to Sunday 7.
    const int weekday = newYear->dayOfWeek() == 0 ? 7 : newYear->dayOfWeek();
    const long long days = (static_cast<long long>(week) - 1) * 7 - (weekday - 1);
    CORE_ASSERT(days >= std::numeric_limits<int>::min() && days <= std::numeric_limits<int>::max());
    // Calendar days, so that the result stays at midnight across a change of summer time.
    auto monday = newYear->dateByAddingYearsMonthsDaysHoursMinutesSeconds(0, 0, int(days), 0, 0, 0);
    monday->setCalendarFormat(QStringLiteral("%d.%m.%Y"));
    return monday;
}

unsigned calenderWeek(const core::CalendarDate &date)
{
    // Whole days since 1 January 00:00 of its year, counted on the date's own calendar.
    return unsigned((date.dayOfYear() - 1) / 7 + 1);
}

} // namespace keelstone
