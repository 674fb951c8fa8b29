#include "app/forecast/date_utils.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kelvra {
namespace {

Date dateAtTime(Date date, const Calendar& calendar, int hour, int minute, int second) {
    DateComponents components = klv_dayAndTimeComponentsInCalendar(date, calendar);
    components.hour = hour;
    components.minute = minute;
    components.second = second;
    return calendar.date(components);
}

Calendar currentCalendar() { return Calendar(TimeZone::system()); }

}  // namespace

DateComponents klv_dayAndTimeComponentsInCalendar(Date date, const Calendar& calendar) {
    const DateComponents all = calendar.components(date);
    DateComponents components;
    components.year = all.year;
    components.month = all.month;
    components.day = all.day;
    components.hour = all.hour;
    components.minute = all.minute;
    return components;
}

DateComponents klv_dayAndTimeComponents(Date date) {
    return klv_dayAndTimeComponentsInCalendar(date, currentCalendar());
}

DateComponents klv_dayAndTimeComponentsForTimeZone(Date date, const TimeZone& timeZone) {
    return klv_dayAndTimeComponentsInCalendar(date, *klv_calendarForTimeZone(timeZone));
}

Date klv_dayStartInCalendar(Date date, const Calendar& calendar) { return dateAtTime(date, calendar, 0, 0, 0); }
Date klv_dayEndInCalendar(Date date, const Calendar& calendar) {
    return klv_nextDayStartInCalendar(date, calendar) - 1;
}

Date klv_dayStartByAddingDaysInCalendar(Date date, int days, const Calendar& calendar) {
    DateComponents components = klv_dayAndTimeComponentsInCalendar(date, calendar);
    components.day += days;  // carries over into the next month or year
    components.hour = 0;
    components.minute = 0;
    // A midnight that the zone skips resolves to the first moment after the gap.
    return calendar.date(components);
}

Date klv_nextDayStartInCalendar(Date date, const Calendar& calendar) {
    // A zone that skipped a whole day (as Samoa did in 2011) resolves the day after to the one
    // after that, so step on until the start lies after the date.
    for (int days = 1;; ++days) {
        const Date next = klv_dayStartByAddingDaysInCalendar(date, days, calendar);
        if (next > date || days == 3) return next;
    }
}

Date klv_dateByAddingDaysInCalendar(Date date, int days, const Calendar& calendar) {
    const Date start = klv_dayStartByAddingDaysInCalendar(date, days, calendar);
    const Date end = klv_dayEndInCalendar(start, calendar);
    return std::clamp(calendar.dateByAddingDays(date, days), start, std::max(start, end));
}
Date klv_meteoDayMorningInCalendar(Date date, const Calendar& calendar) {
    return dateAtTime(date, calendar, 8, 0, 0);
}
Date klv_meteoDayEveningInCalendar(Date date, const Calendar& calendar) {
    return dateAtTime(date, calendar, 20, 0, 0);
}

Date klv_dayStart(Date date) { return klv_dayStartInCalendar(date, currentCalendar()); }
Date klv_dayEnd(Date date) { return klv_dayEndInCalendar(date, currentCalendar()); }
Date klv_meteoDayMorning(Date date) { return klv_meteoDayMorningInCalendar(date, currentCalendar()); }
Date klv_meteoDayEvening(Date date) { return klv_meteoDayEveningInCalendar(date, currentCalendar()); }

Date klv_dayStartForTimeZone(Date date, const TimeZone& timeZone) {
    return klv_dayStartInCalendar(date, *klv_calendarForTimeZone(timeZone));
}

Date klv_dayEndForTimeZone(Date date, const TimeZone& timeZone) {
    return klv_dayEndInCalendar(date, *klv_calendarForTimeZone(timeZone));
}

std::shared_ptr<const Calendar> klv_calendarForTimeZone(const TimeZone& timeZone) {
    // Keyed by the zone's identifier, not its offset today: zones that share an offset now may
    // change it on different days.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const Calendar>> calendars;
    std::lock_guard lock(mutex);
    auto& calendar = calendars[timeZone.name()];
    if (!calendar) calendar = std::make_shared<const Calendar>(timeZone);
    return calendar;
}

}  // namespace kelvra
