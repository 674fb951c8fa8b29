#pragma once
// Local days of a date: its start (00:00:00), end (23:59:59) and meteorological morning (08:00)
// and evening (20:00), in a calendar, in the user's current calendar, or in the calendar of a
// spot's time zone. Calendars of time zones are cached for the process, one per zone identifier.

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
Date klv_dayEndInCalendar(Date date, const Calendar& calendar);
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
