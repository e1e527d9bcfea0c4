#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

namespace keelstone {

// Monday 00:00 of a calendar week, in the default time zone: week 1 is the Monday-to-Sunday
// week that holds 1 January (for a year starting on a Thursday it begins on 29 December
// before). The date's calendar format is "%d.%m.%Y".
[[nodiscard]] KEELSTONE_EXPORT core::Ref<core::CalendarDate>
dateOfMondayInCalendarWeek(unsigned week, unsigned year);
// The week number of a date: whole days since 1 January of its year, divided by 7, plus 1.
// 1 to 7 January are week 1, 8 January starts week 2; this count does not follow Mondays.
[[nodiscard]] KEELSTONE_EXPORT unsigned calenderWeek(const core::CalendarDate &date);

} // namespace keelstone
