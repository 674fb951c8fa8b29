#include "platform/foundation/sun_calculator.h"

#include <gtest/gtest.h>

#include "dates.h"

#include <ctime>

namespace kelvra {
namespace {

// The instant of a local wall-clock time in a zone `offsetHours` ahead of GMT.
Date localTime(int year, int month, int day, int hour, int minute, double offsetHours) {
    return testing::utcDate(year, month, day, hour, minute, 0, offsetHours);
}

struct PublishedDay {
    const char* place;
    double latitude, longitude;
    int year, month, day;
    double offsetHours;  // the zone's offset from GMT that day
    int riseHour, riseMinute, setHour, setMinute;  // published local times, to the minute
};

std::ostream& operator<<(std::ostream& os, const PublishedDay& d) {
    return os << d.place << " " << d.year << "-" << d.month << "-" << d.day;
}

class PublishedSunTimes : public ::testing::TestWithParam<PublishedDay> {};

// Almanac times are rounded to the minute; allow that rounding and a little more.
TEST_P(PublishedSunTimes, MatchWithinAMinute) {
    const PublishedDay& d = GetParam();
    const SunTimes times = SunCalculator(d.latitude, d.longitude)
                               .sunTimesForDay(d.year, d.month, d.day, d.offsetHours * 3600);
    ASSERT_EQ(times.kind, SunTimes::Kind::regular);
    ASSERT_TRUE(times.sunrise && times.sunset);
    const Date rise = localTime(d.year, d.month, d.day, d.riseHour, d.riseMinute, d.offsetHours);
    const Date set = localTime(d.year, d.month, d.day, d.setHour, d.setMinute, d.offsetHours);
    EXPECT_NEAR(times.sunrise->seconds, rise.seconds, 90) << *times.sunrise;
    EXPECT_NEAR(times.sunset->seconds, set.seconds, 90) << *times.sunset;
}

INSTANTIATE_TEST_SUITE_P(
    Cities, PublishedSunTimes,
    ::testing::Values(
        PublishedDay{"London, midsummer", 51.5074, -0.1278, 2024, 6, 20, 1, 4, 43, 21, 21},
        PublishedDay{"London, midwinter", 51.5074, -0.1278, 2024, 12, 21, 0, 8, 4, 15, 54},
        PublishedDay{"New York", 40.7128, -74.0060, 2024, 6, 20, -4, 5, 25, 20, 31},
        PublishedDay{"Sydney", -33.8688, 151.2093, 2024, 12, 21, 11, 5, 41, 20, 6},
        PublishedDay{"Berlin, day of the clock change", 52.52, 13.405, 2024, 3, 31, 2, 6, 42, 19, 40},
        PublishedDay{"Quito, equinox", -0.1807, -78.4678, 2024, 3, 20, -5, 6, 18, 18, 24},
        PublishedDay{"Tokyo", 35.6762, 139.6503, 2024, 9, 22, 9, 5, 29, 17, 38},
        PublishedDay{"Ushuaia", -54.8019, -68.3030, 2024, 12, 21, -3, 4, 52, 22, 12},
        // Zones far from their longitude's solar time: the events still belong to the local day.
        PublishedDay{"Kashgar on Beijing time", 39.4704, 75.9898, 2024, 6, 21, 8, 7, 29, 22, 27},
        PublishedDay{"Kiritimati, 14 hours ahead", 1.8721, -157.4278, 2024, 6, 21, 14, 6, 25, 18, 38}));

TEST(SunCalculator, PolarDaysHaveNoSunriseOrSunset) {
    struct Case {
        const char* place;
        double latitude, longitude;
        int month;
        SunTimes::Kind kind;
    };
    const Case cases[] = {
        {"Tromsø in June", 69.6492, 18.9553, 6, SunTimes::Kind::polarDay},
        {"Tromsø in December", 69.6492, 18.9553, 12, SunTimes::Kind::polarNight},
        {"North Pole in June", 90, 0, 6, SunTimes::Kind::polarDay},
        {"South Pole in June", -90, 0, 6, SunTimes::Kind::polarNight},
        {"McMurdo in December", -77.85, 166.67, 12, SunTimes::Kind::polarDay},
    };
    for (const Case& c : cases) {
        const SunTimes times = SunCalculator(c.latitude, c.longitude).sunTimesForDay(2024, c.month, 21, 0);
        EXPECT_EQ(times.kind, c.kind) << c.place;
        EXPECT_FALSE(times.sunrise) << c.place;
        EXPECT_FALSE(times.sunset) << c.place;
    }
}

// Far north, the days around the start and the end of the midnight sun have only a sunrise or only
// a sunset, or a sunset in the small hours before the sunrise. Every event given for a local day
// lies within that day (a sunset clamped to half a day after noon fell into the next one), and
// February, April, August and October 2026 hold days of each kind.
TEST(SunCalculator, EventsStayInsideTheirLocalDayAtLongyearbyen) {
    const SunCalculator longyearbyen(78.22, 15.63);
    int oneEvent = 0, setBeforeRise = 0, polarDay = 0, polarNight = 0;
    for (int month : {2, 4, 8, 10}) {
        for (int day = 1; day <= 30; ++day) {
            const double offset = month == 4 || month == 8 ? 7200 : 3600;  // CEST or CET
            const SunTimes times = longyearbyen.sunTimesForDay(2026, month, day, offset);
            const Date midnight = localTime(2026, month, day, 0, 0, offset / 3600);
            SCOPED_TRACE(::testing::Message() << month << "-" << day << " " << times);
            for (const auto& event : {times.sunrise, times.sunset}) {
                if (!event) continue;
                EXPECT_GE(*event, midnight);
                EXPECT_LT(*event, midnight + 86400);
            }
            if (times.sunrise && times.sunset && *times.sunset < *times.sunrise) {
                // Set in the small hours, risen again later: only at the midnight sun's edges.
                EXPECT_TRUE(month == 4 || month == 8);
                ++setBeforeRise;
            }
            oneEvent += times.sunrise.has_value() != times.sunset.has_value();
            polarDay += times.kind == SunTimes::Kind::polarDay;
            polarNight += times.kind == SunTimes::Kind::polarNight;
        }
    }
    EXPECT_GT(oneEvent, 0);
    EXPECT_GT(setBeforeRise, 0);
    EXPECT_GT(polarDay, 0);
    EXPECT_GT(polarNight, 0);
}

TEST(SunCalculator, EventsSurroundTheSolarNoonNearestTheGivenMoment) {
    // Moments of the London midsummer day closer to its solar noon than to the next or last pick its events.
    const SunCalculator london(51.5074, -0.1278);
    const SunTimes day = london.sunTimesForDay(2024, 6, 20, 3600);
    for (double hour : {1.5, 6.0, 13.0, 23.5}) {
        const SunTimes near = london.sunTimesNear(localTime(2024, 6, 20, 0, 0, 1) + hour * 3600);
        // The same events, found to a hundredth of a second in spans of their own.
        ASSERT_EQ(near.kind, day.kind) << hour;
        ASSERT_TRUE(near.sunrise && near.sunset) << hour;
        EXPECT_NEAR(near.sunrise->seconds, day.sunrise->seconds, 0.01) << hour;
        EXPECT_NEAR(near.sunset->seconds, day.sunset->seconds, 0.01) << hour;
    }
    EXPECT_LT(*day.sunrise, *day.sunset);
}

}  // namespace
}  // namespace kelvra
