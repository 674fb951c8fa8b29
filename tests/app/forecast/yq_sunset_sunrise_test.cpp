#include "app/forecast/yq_sunset_sunrise.h"

#include <gtest/gtest.h>

#include "app/forecast/gfs_data_storage.h"
#include "dates.h"

namespace kelvra {
namespace {

Date sunUtc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return testing::utcDate(year, month, day, hour, minute, second);
}

TimeZone sunZone(const char* name) { return testing::namedZone(name); }

struct Place {
    const char* zone;
    double latitude, longitude;
};
constexpr Place kSydney{"Australia/Sydney", -33.8688, 151.2093};
constexpr Place kBerlin{"Europe/Berlin", 52.52, 13.405};
constexpr Place kLondon{"Europe/London", 51.5074, -0.1278};
constexpr Place kTromso{"Europe/Oslo", 69.6492, 18.9553};
constexpr Place kLongyearbyen{"Europe/Oslo", 78.22, 15.63};

TEST(YQSunsetSunrise, NightAroundPublishedSunriseAndSunset) {
    struct Case {
        const char* name;
        Place place;
        Date date;
        bool night;
    };
    const Case cases[] = {
        // Sydney, 21 December 2024: sunrise 05:41, sunset 20:06 (UTC+11).
        {"Sydney before sunrise", kSydney, sunUtc(2024, 12, 20, 18, 39), true},
        {"Sydney after sunrise", kSydney, sunUtc(2024, 12, 20, 18, 43), false},
        {"Sydney before sunset", kSydney, sunUtc(2024, 12, 21, 9, 4), false},
        {"Sydney after sunset", kSydney, sunUtc(2024, 12, 21, 9, 8), true},
        // Berlin on the day the clocks go forward: sunrise 06:42 CEST, sunset 19:40 CEST.
        {"Berlin before sunrise", kBerlin, sunUtc(2024, 3, 31, 4, 40), true},
        {"Berlin after sunrise", kBerlin, sunUtc(2024, 3, 31, 4, 44), false},
        {"Berlin after sunset", kBerlin, sunUtc(2024, 3, 31, 17, 41), true},
        {"Berlin just before midnight", kBerlin, sunUtc(2024, 3, 31, 21, 59), true},
        // Polar day and polar night.
        {"Tromsø at midnight in June", kTromso, sunUtc(2024, 6, 20, 22, 30), false},
        {"Tromsø at noon in December", kTromso, sunUtc(2024, 12, 21, 11), true},
        // Longyearbyen, 18 April 2026: the sun rises at 01:39 CEST and no longer sets (libnova).
        {"Longyearbyen before the last sunrise", kLongyearbyen, sunUtc(2026, 4, 17, 23, 30), true},
        {"Longyearbyen after the last sunrise", kLongyearbyen, sunUtc(2026, 4, 17, 23, 50), false},
        {"Longyearbyen, the evening without a sunset", kLongyearbyen, sunUtc(2026, 4, 18, 21, 50), false},
        {"Longyearbyen at noon in the polar night", kLongyearbyen, sunUtc(2026, 10, 27, 11), true},
    };
    for (const Case& c : cases) {
        const TimeZone z = sunZone(c.place.zone);
        EXPECT_EQ(YQSunsetSunrise::isNightForDate(c.date, c.place.latitude, c.place.longitude, z), c.night)
            << c.name;
        EXPECT_EQ(YQSunsetSunrise::isDayForDate(c.date, c.place.latitude, c.place.longitude, z), !c.night)
            << c.name;
    }
}

TEST(YQSunsetSunrise, SunriseAndSunsetThemselvesAreDay) {
    const TimeZone london = sunZone(kLondon.zone);
    const Date day = sunUtc(2024, 12, 21, 12);
    const auto rise = YQSunsetSunrise::sunriseGMTDateForGMTDate(day, kLondon.latitude, kLondon.longitude, london);
    const auto set = YQSunsetSunrise::sunsetGMTDateForGMTDate(day, kLondon.latitude, kLondon.longitude, london);
    ASSERT_TRUE(rise && set);
    struct Case {
        Date date;
        bool night;
    };
    const Case cases[] = {{*rise - 1, true}, {*rise, false}, {*set, false}, {*set + 1, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(YQSunsetSunrise::isNightForDate(c.date, kLondon.latitude, kLondon.longitude, london), c.night)
            << c.date;
    }
}

TEST(YQSunsetSunrise, SunriseAndSunsetOfTheGMTDay) {
    struct Case {
        const char* name;
        Place place;
        Date date;
        std::optional<Date> rise, set;  // to the minute
    };
    const Case cases[] = {
        // 10:00 GMT on 21 December is that day's evening in Sydney: its sunrise was the evening before.
        {"Sydney", kSydney, sunUtc(2024, 12, 21, 10), sunUtc(2024, 12, 20, 18, 41), sunUtc(2024, 12, 21, 9, 6)},
        {"Sydney, late GMT", kSydney, sunUtc(2024, 12, 21, 23, 59), sunUtc(2024, 12, 20, 18, 41), sunUtc(2024, 12, 21, 9, 6)},
        {"London", kLondon, sunUtc(2024, 6, 20, 0, 5), sunUtc(2024, 6, 20, 3, 43), sunUtc(2024, 6, 20, 20, 21)},
        {"Tromsø, polar day", kTromso, sunUtc(2024, 6, 21, 12), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const TimeZone z = sunZone(c.place.zone);
        const auto rise = YQSunsetSunrise::sunriseGMTDateForGMTDate(c.date, c.place.latitude, c.place.longitude, z);
        const auto set = YQSunsetSunrise::sunsetGMTDateForGMTDate(c.date, c.place.latitude, c.place.longitude, z);
        ASSERT_EQ(rise.has_value(), c.rise.has_value()) << c.name;
        ASSERT_EQ(set.has_value(), c.set.has_value()) << c.name;
        if (rise) {
            EXPECT_NEAR(rise->seconds, c.rise->seconds, 60) << c.name;
            EXPECT_NEAR(set->seconds, c.set->seconds, 60) << c.name;
        }
    }
}

TEST(YQSunsetSunrise, BetweenIncludesBothEnds) {
    struct Case {
        double date;
        bool between;
    };
    const Case cases[] = {{99, false}, {100, true}, {150, true}, {200, true}, {201, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(YQSunsetSunrise::date(Date(c.date), Date(100), Date(200)), c.between) << c.date;
    }
}

TEST(YQSunsetSunrise, DateWithoutTimeIsMidnightGMTWhateverTheSystemZone) {
    TimeZone::installSystem(sunZone("Pacific/Auckland"));
    const std::shared_ptr<void> restoreZone(nullptr, [](void*) { TimeZone::installSystem(std::nullopt); });
    EXPECT_EQ(YQSunsetSunrise::dateWithOutTime(sunUtc(2024, 3, 1, 23, 30)), sunUtc(2024, 3, 1, 0));
    EXPECT_EQ(YQSunsetSunrise::dateWithOutTime(sunUtc(2024, 3, 1, 0)), sunUtc(2024, 3, 1, 0));
    EXPECT_EQ(YQSunsetSunrise::dateWithOutTime(sunUtc(1969, 12, 31, 12)), sunUtc(1969, 12, 31, 0));
}

TEST(GFSDataStorage, SunItemOfTheLocalDay) {
    // Sun records of 31 March and 1 April in Berlin; the day of 31 March ends at 21:59:59 GMT.
    const KLVGFSSunDataItem march31(sunUtc(2024, 3, 31, 4, 42), sunUtc(2024, 3, 31, 17, 40));
    const KLVGFSSunDataItem april1(sunUtc(2024, 4, 1, 4, 40), sunUtc(2024, 4, 1, 17, 42));
    const KLVGFSSunDataItem atDayEnd(sunUtc(2024, 4, 2, 21, 59, 59), sunUtc(2024, 4, 2, 22));
    // A day whose sun only sets (the end of a polar day) belongs to the day of its set.
    const KLVGFSSunDataItem setOnly(std::nullopt, sunUtc(2024, 4, 3, 21));
    GFSDataStorageBuilder builder;
    builder.addSunDataItem(setOnly);
    builder.addSunDataItem(april1);
    builder.addSunDataItem(march31);
    builder.addSunDataItem(atDayEnd);
    const GFSDataStoragePtr series = builder.build();
    const TimeZone berlin = sunZone("Europe/Berlin");

    struct Case {
        Date date;
        std::optional<KLVGFSSunDataItem> item;
    };
    const Case cases[] = {
        {sunUtc(2024, 3, 31, 21, 30), march31},  // 23:30 CEST
        {sunUtc(2024, 3, 31, 22, 30), april1},   // 00:30 CEST, the next day
        {sunUtc(2024, 4, 2, 12), atDayEnd},      // a rise at 23:59:59 belongs to the day
        {sunUtc(2024, 3, 30, 12), std::nullopt},
        {sunUtc(2024, 4, 3, 12), setOnly},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(series->sunItemForDate(c.date, berlin), c.item) << c.date;
        EXPECT_EQ(series->sunItemForDate(c.date, 7200), c.item) << c.date;
    }
}

// Tromsø as the midnight sun ends (times in CEST, GMT+2): the polar day's last set at 00:36 on
// 26 July and the day's own rise at 01:06, whose set falls after the next midnight, both lie in
// 26 July; the day shows the rise, and the set-only record is no day's.
TEST(GFSDataStorage, SunItemOfTheDayTheMidnightSunEnds) {
    const KLVGFSSunDataItem polarDayEnds(std::nullopt, sunUtc(2026, 7, 25, 22, 36));
    const KLVGFSSunDataItem july26(sunUtc(2026, 7, 25, 23, 6), sunUtc(2026, 7, 26, 22, 12));
    const KLVGFSSunDataItem july27(sunUtc(2026, 7, 26, 23, 33), sunUtc(2026, 7, 27, 21, 49));
    GFSDataStorageBuilder builder;
    builder.addSunDataItem(july27);
    builder.addSunDataItem(july26);
    builder.addSunDataItem(polarDayEnds);
    const GFSDataStoragePtr series = builder.build();
    const TimeZone oslo = sunZone(kTromso.zone);
    for (const Date date : {sunUtc(2026, 7, 25, 22), sunUtc(2026, 7, 26, 10), sunUtc(2026, 7, 26, 21, 59)}) {
        EXPECT_EQ(series->sunItemForDate(date, oslo), july26) << date;
        EXPECT_EQ(series->sunItemForDate(date, 7200), july26) << date;
    }
    EXPECT_EQ(series->sunItemForDate(sunUtc(2026, 7, 27, 10), oslo), july27);
}

}  // namespace
}  // namespace kelvra
