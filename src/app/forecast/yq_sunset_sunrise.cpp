#include "app/forecast/yq_sunset_sunrise.h"

#include "app/forecast/date_utils.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/sun_calculator.h"

#include <cstdio>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>

namespace kelvra {
namespace {

// Enough for every place and day a session shows; past it the cache starts afresh.
constexpr std::size_t kCacheLimit = 4096;

const Calendar& gmtCalendar() {
    static const Calendar calendar = Calendar::gmt();
    return calendar;
}

std::string cacheKey(Date day, double latitude, double longitude, const TimeZone& timezone) {
    char place[96];
    std::snprintf(place, sizeof place, " %f %f ", latitude, longitude);
    std::ostringstream key;
    key << day << place << timezone.name();
    return key.str();
}

// Sunrise and sunset of the calendar day `day` (components in any calendar) at the place: the
// events within that local day of the zone, from its start to the next day's.
SunTimes calculate(const DateComponents& day, double latitude, double longitude, const TimeZone& timezone) {
    const Calendar& calendar = *klv_calendarForTimeZone(timezone);
    const Date start = calendar.date({day.year, day.month, day.day, 0, 0, 0, 0, 1});
    return SunCalculator(latitude, longitude).sunTimesBetween(start, klv_nextDayStartInCalendar(start, calendar));
}

// Looks a day up in the cache, calculating it on a miss.
SunTimes sunTimes(const std::string& key, const DateComponents& day, double latitude, double longitude,
                  const TimeZone& timezone) {
    static std::mutex mutex;
    static std::unordered_map<std::string, SunTimes> cache;
    {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end()) return it->second;
    }
    const SunTimes times = calculate(day, latitude, longitude, timezone);
    std::lock_guard lock(mutex);
    if (cache.size() >= kCacheLimit) cache.clear();
    cache.emplace(key, times);
    return times;
}

SunTimes sunTimesForGMTDay(Date date, double latitude, double longitude, const TimeZone& timezone) {
    const Date day = YQSunsetSunrise::dateWithOutTime(date);
    return sunTimes(cacheKey(day, latitude, longitude, timezone), gmtCalendar().components(day), latitude,
                    longitude, timezone);
}

}  // namespace

bool YQSunsetSunrise::isNightForDate(Date date, double latitude, double longitude, const TimeZone& timezone) {
    const Date day = klv_dayStartForTimeZone(date, timezone);
    const DateComponents local = klv_dayAndTimeComponentsForTimeZone(day, timezone);
    const SunTimes times = sunTimes(cacheKey(day, latitude, longitude, timezone), local, latitude, longitude, timezone);
    switch (times.kind) {
        case SunTimes::Kind::polarDay: return false;
        case SunTimes::Kind::polarNight: return true;
        case SunTimes::Kind::regular: break;
    }
    // Around a polar day the night is one stretch: from the sunset to the sunrise when the sun sets
    // first, before the sunrise when it does not set, after the sunset when it does not rise.
    if (times.sunrise && times.sunset && *times.sunset < *times.sunrise) {
        return *times.sunset < date && date < *times.sunrise;
    }
    const Date rise = times.sunrise.value_or(Date(-std::numeric_limits<double>::infinity()));
    const Date set = times.sunset.value_or(Date(std::numeric_limits<double>::infinity()));
    return !YQSunsetSunrise::date(date, rise, set);
}

bool YQSunsetSunrise::isDayForDate(Date date, double latitude, double longitude, const TimeZone& timezone) {
    return !isNightForDate(date, latitude, longitude, timezone);
}

SunTimes YQSunsetSunrise::sunTimesForGMTDate(Date date, double latitude, double longitude, const TimeZone& timezone) {
    return sunTimesForGMTDay(date, latitude, longitude, timezone);
}

std::optional<Date> YQSunsetSunrise::sunriseGMTDateForGMTDate(Date date, double latitude, double longitude,
                                                              const TimeZone& timezone) {
    return sunTimesForGMTDay(date, latitude, longitude, timezone).sunrise;
}

std::optional<Date> YQSunsetSunrise::sunsetGMTDateForGMTDate(Date date, double latitude, double longitude,
                                                             const TimeZone& timezone) {
    return sunTimesForGMTDay(date, latitude, longitude, timezone).sunset;
}

bool YQSunsetSunrise::date(Date date, Date isBetweenDate, Date andDate) {
    return isBetweenDate <= date && date <= andDate;
}

Date YQSunsetSunrise::dateWithOutTime(std::optional<Date> date) {
    const DateComponents components = gmtCalendar().components(date.value_or(Date::now()));
    return gmtCalendar().date({components.year, components.month, components.day, 0, 0, 0, 0, 1});
}

}  // namespace kelvra
