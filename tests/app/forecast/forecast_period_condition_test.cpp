/*
 * Covers the way from forecast steps to what is shown for a day: periods select steps, strategies
 * reduce their values to one figure, and the condition calculator turns precipitation, temperature
 * and cloud into a condition type that the helpers map to titles and images. The later tests run
 * the same kind of steps through today's calculator, which depends on the time zone, the current
 * instant and the model the values are tagged with. Expected figures are small enough to be worked
 * out by hand. Nothing is shared between tests, and the fixture's members are built anew for each
 * one.
 */
#include "app/forecast/forecast_condition.h"
#include "app/forecast/forecast_period.h"
#include "app/forecast/today_forecast.h"

#include <gtest/gtest.h>

#include "dates.h"

#include <cmath>
#include <optional>
#include <vector>

namespace kelvra {
namespace {

constexpr auto kGFS = KLVForecastModelTypeGFS27;
constexpr auto kPrate = KLVForecastParameterTypePrecipitation;
constexpr auto kSnow = KLVForecastParameterTypeSnowfall;
constexpr auto kTemp = KLVForecastParameterTypeTemperature;

// Builds one immutable step at t seconds. Without parameters the step has a time but no values,
// which is how the tests express missing data.
GFSDataItemPtr step(double t, std::vector<KLVForecastParameter> parameters = {}) {
    return std::make_shared<const GFSDataItem>(Date(t), std::move(parameters));
}

// ---- Periods and aggregation

TEST(KLVForecastPeriod, BoundsAreInclusiveAndMayBeOpen) {
    EXPECT_FALSE(KLVForecastPeriod::period(std::nullopt, std::nullopt));
    // The two ends may come in either order: the later date given first yields the same period.
    EXPECT_EQ(KLVForecastPeriod::period(Date(200), Date(100)), KLVForecastPeriod::period(Date(100), Date(200)));
    struct Case {
        std::optional<Date> start, end;
        double t;
        bool inside;
    };
    // Both ends belong to the period, so 43200 is inside and 43201 is not. A side without a date
    // has no limit, which the far-off times -1e9 and 1e12 probe.
    const Case cases[] = {
        {Date(36000), Date(43200), 36000, true}, {Date(36000), Date(43200), 43200, true},
        {Date(36000), Date(43200), 43201, false}, {Date(36000), Date(43200), 35999, false},
        {std::nullopt, Date(500), -1e9, true},   {std::nullopt, Date(500), 501, false},
        {Date(500), std::nullopt, 1e12, true},   {Date(500), std::nullopt, 499, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KLVForecastPeriod::period(c.start, c.end)->containsTime(c.t), c.inside) << c.t;
    }
    // With no period there is no selection, even though a step is at hand.
    EXPECT_FALSE(klv_allForecastItemsInPeriod({step(1)}, std::nullopt));
}

TEST(KLVForecastAggregator, StrategiesAndMissingValues) {
    struct Case {
        KLVForecastAggregateStrategy strategy;
        std::vector<double> values;
        double expected;
    };
    // With no values at all, sum and minimum give 0, so a caller cannot tell that 0 from a real
    // one by the figure alone.
    const Case cases[] = {
        {KLVForecastAggregateStrategy::minStrategy(), {3, 1, 1, 2}, 1},
        {KLVForecastAggregateStrategy::maxStrategy(), {2, 5, 5}, 5},
        {KLVForecastAggregateStrategy::maxStrategy(), {NAN, 2, 1}, 2},  // a missing value hides nothing
        {KLVForecastAggregateStrategy::avgStrategy(), {1, 2}, 1.5},
        {KLVForecastAggregateStrategy::sumStrategy(), {4.25}, 4.25},
        {KLVForecastAggregateStrategy::sumStrategy(), {}, 0},
        {KLVForecastAggregateStrategy::minStrategy(), {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.strategy.aggregateValues(c.values), c.expected);
    // The average of nothing is NaN and not 0. It needs its own check because NaN compares unequal
    // to itself and would fail in the table above.
    EXPECT_TRUE(std::isnan(KLVForecastAggregateStrategy::avgStrategy().aggregateValues({})));

    const KLVForecastAggregator aggregator;
    // The only temperature belongs to another model and the second step has no values, so nothing
    // matches. The result is then absent, where summing an empty list directly would have given 0.
    const std::vector<GFSDataItemPtr> items = {step(0, {{KLVForecastModelTypeECMWF, kTemp, 280}}), step(1)};
    EXPECT_FALSE(aggregator.aggregateFromForecastItems(items, kTemp, kGFS, KLVForecastAggregateStrategy::sumStrategy()));
}

TEST(KLVForecastPeriodsNightDayEveningAlgo, SplitsByTheLocalHourOfEachStart) {
    const TimeZone zone = *TimeZone::named("Europe/Berlin");
    const KLVForecastPeriodsNightDayEveningAlgo algo(zone);
    const Calendar calendar(zone);
    // Times are local to Berlin on 15 January 2024, and the calendar turns them into instants, so
    // the expected bounds follow the zone and not UTC.
    const auto at = [&](int h, int m, int s) { return calendar.date({2024, 1, 15, h, m, s}); };
    struct Case {
        Date start, end;
        std::vector<std::pair<Date, Date>> expected;
    };
    // A part ends one second before the next begins, and the last keeps the given end. Cuts fall
    // on whole hours counted from the start, not on the clock's 6 and 12: from 5:30 the next start
    // looked at is 6:30, whose hour is 6, so the night part runs to 6:29:59. A period of no length
    // has no parts.
    const Case cases[] = {
        {at(0, 0, 0), at(23, 59, 59),
         {{at(0, 0, 0), at(5, 59, 59)}, {at(6, 0, 0), at(11, 59, 59)}, {at(12, 0, 0), at(23, 59, 59)}}},
        {at(5, 30, 0), at(7, 0, 0), {{at(5, 30, 0), at(6, 29, 59)}, {at(6, 30, 0), at(7, 0, 0)}}},
        {at(7, 0, 0), at(7, 0, 0), {}},
    };
    for (const Case& c : cases) {
        const auto periods = algo.periodsForPeriod(*KLVForecastPeriod::period(c.start, c.end));
        // Stops here when the number of parts differs, since the loop below indexes both lists by
        // the same i.
        ASSERT_EQ(periods.size(), c.expected.size());
        for (std::size_t i = 0; i < periods.size(); ++i) {
            EXPECT_EQ(periods[i].startDate(), c.expected[i].first) << i;
            EXPECT_EQ(periods[i].endDate(), c.expected[i].second) << i;
        }
    }
}

// ---- Conditions

TEST(KLVForecastConditionCalculator, ByPrecipitationType) {
    struct Case {
        const char* name;
        std::vector<GFSDataItemPtr> items;
        // Length of a step in seconds, with 0 meaning that it has to come from the distance
        // between the steps.
        double period;
        KLVForecastConditionType expected;
    };
    // The precipitation of 0 is needed: clouds are looked at only when precipitation is known to
    // be absent, and a step without any precipitation value gives no condition, as the full cloud
    // row shows.
    const auto clouds = [](double t, double low, double mid) {
        return step(t, {{kGFS, kPrate, 0}, {kGFS, KLVForecastParameterTypeCloudLow, low},
                        {kGFS, KLVForecastParameterTypeCloudMiddle, mid}});
    };
    // Intensity is the total divided by the hours the steps cover. Two steps of 0.3 mm three hours
    // apart make 0.6 mm in 6 hours, 0.1 mm/h and light; two of 6 mm make 2 mm/h and heavy. A
    // single step of 0.3 mm with a given period of 3600 s makes 0.3 mm/h, moderate, while without
    // a period its rate is unknown. Snowfall equal to the precipitation means snow alone, and a
    // smaller amount means a mix. For clouds the low and middle cover are added: 80, 45, 15 and 10
    // fall into four different classes.
    const Case cases[] = {
        {"light rain", {step(0, {{kGFS, kPrate, 0.3}}), step(10800, {{kGFS, kPrate, 0.3}})}, 0, KLVForecastConditionTypeRainLight},
        {"heavy rain", {step(0, {{kGFS, kPrate, 6}}), step(10800, {{kGFS, kPrate, 6}})}, 0, KLVForecastConditionTypeRainHeavy},
        {"heavy rain and snow", {step(0, {{kGFS, kPrate, 6}}), step(10800, {{kGFS, kPrate, 6}, {kGFS, kSnow, 1}})}, 0,
         KLVForecastConditionTypeRainSnowHeavy},
        {"snow only, 1 mm/h", {step(0, {{kGFS, kPrate, 3}, {kGFS, kSnow, 3}}), step(10800, {{kGFS, kPrate, 3}, {kGFS, kSnow, 3}})},
         0, KLVForecastConditionTypeSnowModerate},
        {"given period", {step(0, {{kGFS, kPrate, 0.3}})}, 3600, KLVForecastConditionTypeRainModerate},
        {"no precipitation values under full cloud", {step(0, {{kGFS, KLVForecastParameterTypeCloudLow, 100}}), step(3600)}, 0,
         KLVForecastConditionTypeNone},
        {"single step without a period", {step(0, {{kGFS, kPrate, 5}})}, 0, KLVForecastConditionTypeNone},
        {"clouds 50 + 30", {clouds(0, 50, 30), clouds(3600, 50, 30)}, 0, KLVForecastConditionTypeCloudy},
        {"clouds 20 + 25", {clouds(0, 20, 25), clouds(3600, 20, 25)}, 0, KLVForecastConditionTypePartlyCloudyMore},
        {"clouds 5 + 5", {clouds(0, 5, 5), clouds(3600, 5, 5)}, 0, KLVForecastConditionTypeClear},
        {"clouds 15 + 0", {clouds(0, 15, 0), clouds(3600, 15, 0)}, 0, KLVForecastConditionTypePartlyCloudy},
    };
    const KLVForecastConditionCalculator calculator;
    for (const Case& c : cases) EXPECT_EQ(calculator.conditionTypeForItems(c.items, c.period), c.expected) << c.name;

    // The top snowfall is read instead when asked.
    const std::vector<GFSDataItemPtr> top = {step(0, {{kGFS, kPrate, 3}, {kGFS, KLVForecastParameterTypeSnowfallTop, 3}}),
                                             step(10800, {{kGFS, kPrate, 3}})};
    // The total is 6 mm in 6 hours, 1 mm/h. With the top snowfall 3 of the 6 mm are snow, hence a
    // mix; without it the steps hold no snowfall and the same amount is rain.
    EXPECT_EQ(calculator.conditionTypeForItems(top, 0, kGFS, true), KLVForecastConditionTypeRainSnowModerate);
    EXPECT_EQ(calculator.conditionTypeForItems(top, 0, kGFS, false), KLVForecastConditionTypeRainModerate);
}

TEST(KLVForecastConditionCalculator, ByTemperatureAtAHeight) {
    constexpr auto kIcon = KLVForecastModelTypeIconGlobal;
    // Two steps an hour apart, I = total / 2 mm/h.
    const auto items = [&](double intensity, std::vector<std::pair<KLVForecastParameterType, std::pair<double, double>>> temps) {
        std::vector<KLVForecastParameter> a{{kIcon, kPrate, intensity}}, b{{kIcon, kPrate, intensity}};
        for (const auto& [type, values] : temps) {
            // The cases give degrees Celsius, while the steps hold kelvin. Each pair holds the
            // temperature at the first and at the second step.
            a.emplace_back(kIcon, type, values.first + 273.15);
            b.emplace_back(kIcon, type, values.second + 273.15);
        }
        return std::vector<GFSDataItemPtr>{step(0, a), step(3600, b)};
    };
    constexpr auto kTop = KLVForecastParameterTypeTemperatureTop;
    constexpr auto kBottom = KLVForecastParameterTypeTemperatureBottom;
    struct Case {
        const char* name;
        std::vector<GFSDataItemPtr> items;
        KLVForecastHeightType height;
        KLVForecastConditionType expected;
    };
    // Here the temperature decides the kind of precipitation. +2 and -3 in one series give a mix,
    // +2 and +1 rain, -1 throughout snow, and a steady -0.5 none of them. Light snow reaches up to
    // and including 0.5 mm/h, so 0.51 is moderate. The middle height has no temperature of its
    // own: -4 at the top and -2 at the bottom are averaged to -3, and with one of the two missing
    // there is no condition. When it is dry, no temperature is needed.
    const Case cases[] = {
        {"+2/-3 at 0.5 mm/h", items(0.5, {{kTemp, {2, -3}}}), KLVForecastHeightTypeSpot, KLVForecastConditionTypeRainSnowModerate},
        {"+2/+1 at 0.1 mm/h", items(0.1, {{kTemp, {2, 1}}}), KLVForecastHeightTypeSpot, KLVForecastConditionTypeRainLight},
        {"-1 at 0.5 mm/h", items(0.5, {{kTop, {-1, -1}}}), KLVForecastHeightTypeTop, KLVForecastConditionTypeSnowLight},
        {"-1 at 0.51 mm/h", items(0.51, {{kBottom, {-1, -1}}}), KLVForecastHeightTypeBottom, KLVForecastConditionTypeSnowModerate},
        {"exactly -0.5", items(0.5, {{kTemp, {-0.5, -0.5}}}), KLVForecastHeightTypeSpot, KLVForecastConditionTypeNone},
        {"middle: means of top and bottom", items(2, {{kTop, {-4, -4}}, {kBottom, {-2, -2}}}), KLVForecastHeightTypeMiddle,
         KLVForecastConditionTypeSnowHeavy},
        {"middle without the bottom", items(2, {{kTop, {-4, -4}}}), KLVForecastHeightTypeMiddle, KLVForecastConditionTypeNone},
        {"no temperature", items(2, {}), KLVForecastHeightTypeSpot, KLVForecastConditionTypeNone},
        {"dry: clouds decide", items(0, {}), KLVForecastHeightTypeSpot, KLVForecastConditionTypeClear},
    };
    const KLVForecastConditionCalculator calculator;
    for (const Case& c : cases) {
        EXPECT_EQ(calculator.conditionTypeForItems(c.items, c.height, 0, kIcon), c.expected) << c.name;
    }
}

TEST(KLVForecastConditionHelper, Names) {
    // An unknown condition has an empty title, not an absent one, whereas its image below is
    // absent.
    EXPECT_EQ(KLVForecastConditionHelper::titleForCondition(0), "");
    EXPECT_EQ(KLVForecastConditionHelper::titleKeyForCondition(10), "weather_cond_title_snow_2");
    EXPECT_FALSE(KLVForecastConditionHelper::imageNameForCondition(0, false, false));
    EXPECT_FALSE(KLVForecastConditionHelper::imageNameForCondition(14, true, true));
    // The first flag chooses the moon picture and the second the light variant. The word "light"
    // has no fixed place in the name: it stands before the number for the moon and after it for
    // rain with snow, so a name cannot be made by adding an ending.
    EXPECT_EQ(KLVForecastConditionHelper::imageNameForCondition(2, true, false), "weather_cond_moon_cloud1");
    EXPECT_EQ(KLVForecastConditionHelper::imageNameForCondition(1, true, true), "weather_cond_moon_light_1");
    EXPECT_EQ(KLVForecastConditionHelper::imageNameForCondition(12, false, true), "weather_cond_rain_snow1_light");
    // The number at the end counts within its own group of pictures and is not the condition
    // number: condition 4 has background 3 of the partly cloudy group, and 11 has 3 of the snow
    // group.
    EXPECT_EQ(KLVForecastConditionHelper::liteWidgetBgImageNameForCondition(4, true), "bg_partly_cloudy_night_3");
    EXPECT_EQ(KLVForecastConditionHelper::liteWidgetBgImageNameForCondition(11, false), "bg_cond_snow_day_3");
    EXPECT_EQ(KLVGFSDataPrecipitationHelper::precipitationImageNameForCondition(12), "wet2");
    EXPECT_FALSE(KLVGFSDataPrecipitationHelper::precipitationImageNameForCondition(4));
    struct Case {
        double mm;
        std::optional<std::string> wet;
    };
    // Upper limits belong to the lower class: 0.1 mm still has no picture, 1 is the last wet1 and
    // 3 the last wet2. NaN must end up without a picture and not in the highest class.
    const Case cases[] = {{0.1, std::nullopt}, {0.11, "wet1"}, {1, "wet1"}, {3, "wet2"}, {3.01, "wet3"}, {NAN, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(KLVGFSDataPrecipitationHelper::wetPrecipitationImageNameForPrecipitationInMM(c.mm), c.wet) << c.mm;
    }
    EXPECT_EQ(KLVGFSDataPrecipitationHelper::icePrecipitationImageNameForPrecipitationInMM(2), "ice2");
}

// ---- Today's figures

class TodayFigures : public ::testing::Test {
protected:
    // The zone has to be declared before the calendar, because members are initialised in the
    // order of declaration and the calendar is built from it.
    const TimeZone zone = *TimeZone::named("America/New_York");
    const Calendar calendar{zone};
    // A local time in June 2024, a month in which New York does not change its clocks, so
    // differences between hours are real durations.
    Date at(int day, int h, int m = 0) const { return calendar.date({2024, 6, day, h, m, 0}); }
    GFSDataItemPtr item(Date d, std::vector<KLVForecastParameter> p) const {
        return std::make_shared<const GFSDataItem>(d, std::move(p));
    }
};

TEST_F(TodayFigures, PeriodsOfTheLocalDay) {
    // The steps reach beyond the local day on both sides, and one value of another model is mixed
    // in, so that each figure below must leave something out to come out right.
    const std::vector<GFSDataItemPtr> items = {
        item(at(9, 23), {{kGFS, KLVForecastParameterTypeHZeroC, 3000}}),
        item(at(10, 2), {{kGFS, kTemp, 285}}),
        item(at(10, 8), {{kGFS, kTemp, 290}, {kGFS, KLVForecastParameterTypeHZeroC, 2000}}),
        item(at(10, 14), {{kGFS, kTemp, 296}, {kGFS, kPrate, 1}}),
        item(at(10, 21), {{kGFS, kTemp, 280}, {kGFS, kPrate, 2}, {KLVForecastModelTypeECMWF, kPrate, 50}}),
        item(at(11, 0), {{kGFS, KLVForecastParameterTypeHZeroC, 2500}}),
    };
    const KLVTodayForecastParameterCalculator today(zone, at(10, 12), items);
    EXPECT_EQ(today.nextDayStartDate(), at(11, 0));
    EXPECT_EQ(today.minAirTempK(), 285);   // 00:00-08:00, the colder 21:00 left out
    EXPECT_EQ(today.maxAirTempK(), 296);   // 08:00-20:00, 08:00 counted in both
    // Mean of 290 at 08:00 and 296 at 14:00; the 280 at 21:00 is outside the daytime.
    EXPECT_EQ(today.avgDayAirTempK(), 293);
    // 1 at 14:00 and 2 at 21:00. The 14:00 and 21:00 steps lie after the noon taken as now, and
    // the 50 of the other model must not be added.
    EXPECT_EQ(today.precipitationMM(), 3);  // model 1 only
    // The 2000 at 08:00 has passed by noon, which leaves only the 2500 at midnight.
    EXPECT_EQ(today.fLevel(), 2500);        // from now, next midnight included
    EXPECT_EQ(today.prevDaysMaxFLevel(), 3000);
    EXPECT_EQ(today.maxWindGust(), 0);      // no values: 0

    // Without steps the plain figures fall back to 0, while an interpolated value is absent,
    // because 0 K would look like a reading.
    const KLVTodayForecastParameterCalculator empty(zone, at(10, 12), {});
    EXPECT_EQ(empty.pressure(), 0);
    EXPECT_FALSE(empty.currentAirTempK());
    EXPECT_EQ(empty.currentConditionType(), KLVForecastConditionTypeNone);
    EXPECT_EQ(empty.dayConditionType(), KLVForecastConditionTypeNone);
}

// The rest of today runs to the next local day's start, which a change of the clocks moves away
// from "now + 24 hours". Expected starts from Python's zoneinfo (tzdata). A step of 1 mm a quarter
// of an hour before the next day counts for today; a step of 5 mm an hour into the next day does not.
TEST(TodayFiguresAcrossClockChanges, RestOfTodayEndsWhereTheNextLocalDayStarts) {
    struct Case {
        const char* zone;
        const char* now;  // local, for the trace
        // The same instant as the local time above, written in UTC as all instants of the table
        // are.
        Date at;
        Date nextDay;
    };
    const auto utc = [](int y, int mo, int d, int h, int mi = 0) { return testing::utcDate(y, mo, d, h, mi); };
    // The cases differ in how the clock moves. Madrid in October goes from UTC+2 to UTC+1, so
    // 00:30 local is 22:30 UTC and the next day starts at 23:00 UTC, 24.5 hours later. Troll moves
    // by two hours, leaving 25.5 hours, and Lord Howe by half an hour, leaving 23. In Santiago and
    // Nuuk the change falls right at the end of the day, so the last hour is repeated in one and
    // skipped in the other.
    const Case cases[] = {
        // A 25-hour day: 24 hours on is still the 25th.
        {"Europe/Madrid", "2026-10-25 00:30", utc(2026, 10, 24, 22, 30), utc(2026, 10, 25, 23)},
        // Late on the day before a 23-hour day: 24 hours on is already the 30th.
        {"Europe/Madrid", "2026-03-28 23:30", utc(2026, 3, 28, 22, 30), utc(2026, 3, 28, 23)},
        {"America/Santiago", "2026-04-04 12:00", utc(2026, 4, 4, 15), utc(2026, 4, 5, 4)},
        {"America/Nuuk", "2026-03-28 12:00", utc(2026, 3, 28, 14), utc(2026, 3, 29, 1)},
        {"Antarctica/Troll", "2026-10-25 00:30", utc(2026, 10, 24, 22, 30), utc(2026, 10, 26, 0)},
        {"Australia/Lord_Howe", "2026-10-04 00:30", utc(2026, 10, 3, 14), utc(2026, 10, 4, 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.zone << " " << c.now);
        const std::vector<GFSDataItemPtr> items = {
            std::make_shared<const GFSDataItem>(c.nextDay - 900, std::vector<KLVForecastParameter>{{kGFS, kPrate, 1}}),
            std::make_shared<const GFSDataItem>(c.nextDay + 3600, std::vector<KLVForecastParameter>{{kGFS, kPrate, 5}}),
        };
        const KLVTodayForecastParameterCalculator today(*TimeZone::named(c.zone), c.at, items);
        EXPECT_EQ(today.nextDayStartDate(), c.nextDay);
        EXPECT_EQ(today.precipitationMM(), 1);
    }
}

TEST_F(TodayFigures, CurrentValuesInterpolate) {
    constexpr auto kDir = KLVForecastParameterTypeWindDirection;
    const std::vector<GFSDataItemPtr> items = {
        item(at(10, 12), {{kGFS, kTemp, 280}, {kGFS, kDir, 350}, {kGFS, kPrate, 0.3}}),
        item(at(10, 15), {{kGFS, kTemp, 283}, {kGFS, kDir, 10}, {kGFS, kPrate, 0.3}}),
        item(at(10, 18), {{kGFS, kDir, 190}}),
    };
    struct Case {
        Date now;
        std::optional<double> temp, direction;
    };
    // A value needs a step strictly before now and one at or after it, both holding the quantity.
    // That is why 12:00 gives nothing although a step stands there, while 15:00 does. At 13:00 a
    // third of the way has passed: 280 + 3/3 = 281, and 350 + 20/3 = 356.67. At 16:30 only the
    // direction exists, as the 18:00 step has no temperature.
    const Case cases[] = {
        {at(10, 13, 30), 281.5, 0},  // the short way round: 350 and 10 meet at 0
        {at(10, 13), 281, 356.6666666666667},
        {at(10, 15), 283, 10},      // exactly the next step's value
        {at(10, 16, 30), std::nullopt, 10},  // 10 and 190 are opposite: the first is kept
        {at(10, 12), std::nullopt, std::nullopt},  // no earlier step
        {at(10, 19), std::nullopt, std::nullopt},  // after the last step
    };
    for (const Case& c : cases) {
        const KLVTodayForecastParameterCalculator today(zone, c.now, items);
        const auto temp = today.currentAirTempK();
        const auto direction = today.currentWindDirectionTo();
        ASSERT_EQ(temp.has_value(), c.temp.has_value()) << c.now;
        if (temp) {
            EXPECT_DOUBLE_EQ(*temp, *c.temp) << c.now;
        }
        ASSERT_EQ(direction.has_value(), c.direction.has_value()) << c.now;
        if (direction) {
            EXPECT_NEAR(*direction, *c.direction, 1e-9) << c.now;
        }
    }
    // 0.3 mm in a three-hour step is 0.1 mm/h, which still counts as light.
    EXPECT_EQ(KLVTodayForecastParameterCalculator(zone, at(10, 13), items).currentConditionType(),
              KLVForecastConditionTypeRainLight);
    EXPECT_EQ(KLVTodayForecastParameterCalculator(zone, at(10, 19), items).currentConditionType(),
              KLVForecastConditionTypeNone);
}

TEST(KlvInterpolatedDirection, StaysInRange) {
    struct Case {
        double from, to, fraction, expected;
    };
    // Inputs may lie outside 0 to 360: 720 is taken as 0, and -10 to 10 meets at 0. From 359 to 1
    // the way is 2 degrees, so a quarter of it gives 359.5 and not a turn back through 180.
    const Case cases[] = {{350, 10, 0.5, 0}, {10, 350, 0.5, 0}, {90, 270, 0.5, 90}, {0, 0, 0.3, 0},
                          {359, 1, 0.25, 359.5}, {720, 30, 0, 0}, {-10, 10, 0.5, 0}};
    for (const Case& c : cases) {
        const double d = klv_interpolatedDirection(c.from, c.to, c.fraction);
        EXPECT_NEAR(d, c.expected, 1e-9) << c.from << " " << c.to;
        // The tolerance above would accept a tiny negative number where 0 is expected, so the
        // half-open range is checked separately.
        EXPECT_TRUE(d >= 0 && d < 360);
    }
}

}  // namespace
}  // namespace kelvra
