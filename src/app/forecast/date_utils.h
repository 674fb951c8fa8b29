#pragma once
// Local days of a date: its start (00:00:00), end (the last second before the next day's start)
// and meteorological morning (08:00) and evening (20:00), in a calendar, in the user's current
// calendar, or in the calendar of a spot's time zone. Calendars of time zones are cached for the
// process, one per zone identifier.
//
// A local day need not last 24 hours: where the clocks change it has 23 or 25 hours (22 or 26 where
// they change by two, 23.5 or 24.5 where by half an hour), and a change at midnight skips or repeats
// 23:59:59. Days are therefore stepped by calendar days in the zone, never by 86400 seconds.

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

#include <memory>

namespace kelvra {

// Year, month, day, hour and minute of the date (seconds left at 0).
DateComponents klv_dayAndTimeComponentsInCalendar(Date date, const Calendar& calendar);
DateComponents klv_dayAndTimeComponents(Date date);
DateComponents klv_dayAndTimeComponentsForTimeZone(Date date, const TimeZone& timeZone);

Date klv_dayStartInCalendar(Date date, const Calendar& calendar);
// The second before the next local day starts.
Date klv_dayEndInCalendar(Date date, const Calendar& calendar);
// The start of the local day `days` calendar days after the date's own (before it when negative).
Date klv_dayStartByAddingDaysInCalendar(Date date, int days, const Calendar& calendar);
// The start of the local day after the date's.
Date klv_nextDayStartInCalendar(Date date, const Calendar& calendar);
// The date's wall-clock time `days` local days later, kept inside that day when the time does not
// occur there (in a change of the clocks).
Date klv_dateByAddingDaysInCalendar(Date date, int days, const Calendar& calendar);
Date klv_meteoDayMorningInCalendar(Date date, const Calendar& calendar);
Date klv_meteoDayEveningInCalendar(Date date, const Calendar& calendar);

// In the user's current calendar (the system time zone).
Date klv_dayStart(Date date);
Date klv_dayEnd(Date date);
Date klv_meteoDayMorning(Date date);
Date klv_meteoDayEvening(Date date);

// In the cached calendar of the time zone.
Date klv_dayStartForTimeZone(Date date, const TimeZone& timeZone);
Date klv_dayEndForTimeZone(Date date, const TimeZone& timeZone);

// The Gregorian calendar of the zone, made on first use and shared afterwards. Zones that have the
// same offset today but different rules get calendars of their own.
std::shared_ptr<const Calendar> klv_calendarForTimeZone(const TimeZone& timeZone);

}  // namespace kelvra
