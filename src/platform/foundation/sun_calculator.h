#pragma once
// Sunrise and sunset of a calendar day at a place, from the sun's position (the NOAA solar
// equations after Meeus). Events are the moments the sun's centre crosses the zenith distance
// 90.833°: the geometric horizon plus 34' of refraction and 16' of the sun's radius, which is how
// almanacs publish sunrise and sunset. Accurate to about a minute at latitudes below ±72°.

#include "platform/foundation/date.h"

#include <iosfwd>
#include <optional>

namespace kelvra {

struct SunTimes {
    enum class Kind {
        regular,     // the sun rises or sets (or both)
        polarDay,    // the sun stays above the horizon the whole day
        polarNight,  // the sun stays below the horizon the whole day
    };
    Kind kind = Kind::regular;
    // The first sunrise and sunset of the day; none unless regular. On the days a polar day or
    // night begins or ends one of them may be missing (the sun rises and no longer sets).
    std::optional<Date> sunrise;
    std::optional<Date> sunset;

    friend bool operator==(const SunTimes&, const SunTimes&) = default;
};

std::ostream& operator<<(std::ostream& os, const SunTimes& times);

class SunCalculator {
public:
    static constexpr double kOfficialZenith = 90.833;

    // Latitude and longitude in degrees, north and east positive.
    SunCalculator(double latitude, double longitude, double zenith = kOfficialZenith);

    // Sunrise and sunset of the solar day whose noon lies nearest to `noon`, from the lower transit
    // before that noon to the one after it.
    SunTimes sunTimesNear(Date noon) const;

    // Sunrise and sunset of the calendar day year-month-day (Gregorian) in a time zone that is
    // `utcOffsetSeconds` ahead of GMT at that day's noon: the events within that local day.
    SunTimes sunTimesForDay(int year, int month, int day, double utcOffsetSeconds) const;

    // The first sunrise and the first sunset in [from, to), a span of a day or less; polar day or
    // night when the sun crosses the horizon at neither.
    SunTimes sunTimesBetween(Date from, Date to) const;

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }

private:
    double latitude_;
    double longitude_;
    double zenith_;
};

}  // namespace kelvra
