#pragma once
// Whether a moment is night at a place, and when the sun rises and sets there. Results of the
// calculator are cached for the process per day, place and time zone; the cache may drop entries,
// which only costs a recalculation. Safe to call from any thread.
//
// Where the sun does not rise or set that day (polar day or night), the night test still answers:
// a polar day is day and a polar night is night; sunrise and sunset are then none. On the day a
// polar day or night begins or ends only one of them may exist.

#include "platform/foundation/date.h"
#include "platform/foundation/sun_calculator.h"
#include "platform/foundation/time_zone.h"

#include <optional>

namespace kelvra {

class YQSunsetSunrise {
public:
    YQSunsetSunrise() = delete;

    // Outside the interval from the sunrise to the sunset of the date's local day in the zone.
    static bool isNightForDate(Date date, double latitude, double longitude, const TimeZone& timezone);
    static bool isDayForDate(Date date, double latitude, double longitude, const TimeZone& timezone);

    // Sunrise, sunset and whether it is a polar day or night, at the place on the date's calendar
    // day in GMT, the events taken within that day in the zone.
    static SunTimes sunTimesForGMTDate(Date date, double latitude, double longitude, const TimeZone& timezone);
    // The sunrise (sunset) at the place on the date's calendar day in GMT.
    static std::optional<Date> sunriseGMTDateForGMTDate(Date date, double latitude, double longitude,
                                                        const TimeZone& timezone);
    static std::optional<Date> sunsetGMTDateForGMTDate(Date date, double latitude, double longitude,
                                                       const TimeZone& timezone);

    // start <= date <= end.
    static bool date(Date date, Date isBetweenDate, Date andDate);

    // Midnight GMT of the date's calendar day in GMT; of today without a date.
    static Date dateWithOutTime(std::optional<Date> date);
};

}  // namespace kelvra
