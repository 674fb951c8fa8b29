// Station series combined into time buckets, and null points where readings pause.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/klv_meteostation_data.h"
#include "app/data/klv_meteostation_data_aggregator.h"
#include "app/stations/klv_meteostation_data_null_inserter.h"
#include "series_lines.h"

namespace kelvra {
namespace {

using stationtest::lines;
using stationtest::linesOfType;

// Checks the two steps that prepare station readings: merging them into time buckets per parameter
// type, and inserting valueless points where a type falls silent. Small builders make meterings
// and wrap them in a shared series. Results are compared as text lines, in which 9 is wind speed,
// 11 direction and 12 temperature, so order, dates and values are fixed together. Where there is
// nothing to do, both steps must hand back the very object they were given.
constexpr auto kWind = KLVForecastParameterTypeWindSpeed;
constexpr auto kDirection = KLVForecastParameterTypeWindDirection;
constexpr auto kTemperature = KLVForecastParameterTypeTemperature;

KLVMeteosationMetering wind(double t, double avg, double min, double max) {
    return KLVMeteosationMetering(Date(t), kWind, avg, min, max);
}
KLVMeteosationMetering reading(double t, KLVForecastParameterType type, double avg) {
    return KLVMeteosationMetering(Date(t), type, avg);
}
std::shared_ptr<const KLVMeteostationData> series(std::vector<KLVMeteosationMetering> meterings) {
    return std::make_shared<const KLVMeteostationData>(std::move(meterings));
}

TEST(KLVMeteostationDataAggregation, BucketsFromTheEarliestReading) {
    // Every 5 minutes from t0 = 1000, which is not on the clock's 600 s grid; given out of order.
    auto data = series({wind(1900, 6, 5, 8), wind(1000, 4, 2, 9), wind(1300, 5, 1, 7), wind(1600, 3, 3, 4),
                        reading(1300, kTemperature, 290), reading(1000, kTemperature, 292)});
    // Buckets run from 1000: [1000, 1600) and [1600, 2200), so the reading at 1600 opens the
    // second one. Buckets on the 600 s grid would split the wind readings into three groups.
    auto aggregated = data->aggregateWithInterval(600);
    // A bucket takes the date of its latest reading, the mean of the averages and the outer
    // extremes: (4 + 5) / 2 = 4.5, min(2, 1) = 1, max(9, 7) = 9, dated 1300.
    EXPECT_EQ(linesOfType(*aggregated, kWind), (std::vector<std::string>{"1300 9 4.5 1 9", "1900 9 4.5 3 8"}));
    EXPECT_EQ(linesOfType(*aggregated, kTemperature), (std::vector<std::string>{"1300 12 291 - -"}));
    EXPECT_EQ(aggregated->meterings().size(), 3u);
}

// Angles cannot be averaged as plain numbers: 350 and 10 would give 180, opposite to the true mean
// of 0. The result may be negative: 200 and 220 meet at 210, expected here as -150.
TEST(KLVMeteostationDataAggregation, DirectionsAverageOnTheCircle) {
    struct Case {
        double a, b, mean;
    };
    for (const Case& c : {Case{350, 10, 0}, Case{200, 220, -150}, Case{90, 90, 90}}) {
        auto aggregated = series({reading(0, kDirection, c.a), reading(300, kDirection, c.b), wind(300, 5, 4, 6)})
                              ->aggregateWithInterval(600);
        const auto direction = aggregated->meteringsForParameterType(kDirection);
        ASSERT_EQ(direction.size(), 1u);
        EXPECT_NEAR(*direction[0].avg(), c.mean, 1e-9) << c.a << " and " << c.b;
        EXPECT_EQ(aggregated->meteringsForParameterType(kWind).size(), 1u);
    }
}

// Absent values are skipped field by field: the row at 60 has no minimum, so the 1 from the row at
// 0 stands, while the maximum is max(2, 3) = 3. A group without a single value still yields a
// metering.
TEST(KLVMeteostationDataAggregation, GroupsWithoutAveragesAndIntervalsThatDoNotAggregate) {
    // Wind rows without "wind_avg": the bucket has no average (not 0/0).
    const auto noAverage = series({KLVMeteosationMetering(Date(0), kWind, std::nullopt, 1.0, 2.0),
                                   KLVMeteosationMetering(Date(60), kWind, std::nullopt, std::nullopt, 3.0),
                                   KLVMeteosationMetering(Date(120), kDirection, std::nullopt)});
    EXPECT_EQ(lines(noAverage->aggregateWithInterval(600)->meterings()),
              (std::vector<std::string>{"60 9 - 1 3", "120 11 - - -"}));

    for (double interval : {0.0, -600.0, std::nan("")}) {
        // Shared pointers compare by address, so this demands the same object, not an equal copy.
        // NaN has its own case because a test such as interval <= 0 is false for it.
        EXPECT_EQ(noAverage->aggregateWithInterval(interval), noAverage) << interval;
    }
    EXPECT_TRUE(KLVMeteostationDataAggregator().aggregateMeterings({}, 600).empty());
}

// Readings 8 hours apart with the station screen's threshold.
constexpr double kThreshold = 26100;

// A pause gets a null point 1 s after the reading before it and 1 s before what follows. A reading
// with no close successor is widened by a copy of its average 900 s earlier, which moves the
// second null point to 901 s before. The closing points do not depend on the threshold: the end
// lies just 7200 s away.
TEST(KlvMeteostationDataNullInserter, PausesAndLoneReadings) {
    const double t = 1'718'000'000;
    // 28800 s, longer than the 26100 s threshold.
    const double gap = 8 * 3600;
    struct Case {
        const char* name;
        std::vector<KLVMeteosationMetering> readings;
        std::optional<Date> endDate;
        std::vector<std::string> wind;
    };
    const std::string at = std::to_string(static_cast<long long>(t));
    auto s = [](double seconds) { return std::to_string(static_cast<long long>(seconds)); };
    const Case cases[] = {
        {"a lone reading after a pause, then the end",
         {wind(t, 4, 3, 5), wind(t + gap, 6, 5, 7)},
         Date(t + gap + 7200),
         {at + " 9 4 3 5", s(t + 1) + " 9 - - -", s(t + gap - 901) + " 9 - - -", s(t + gap - 900) + " 9 6 - -",
          s(t + gap) + " 9 6 5 7", s(t + gap + 1) + " 9 - - -", s(t + gap + 7200) + " 9 - - -"}},
        {"no end date: no closing null points",
         {wind(t, 4, 3, 5), wind(t + gap, 6, 5, 7)},
         std::nullopt,
         {at + " 9 4 3 5", s(t + 1) + " 9 - - -", s(t + gap - 901) + " 9 - - -", s(t + gap - 900) + " 9 6 - -",
          s(t + gap) + " 9 6 5 7"}},
        {"a pause followed by close readings: one null point before them",
         {wind(t, 4, 3, 5), wind(t + gap, 6, 5, 7), wind(t + gap + 600, 7, 6, 8)},
         std::nullopt,
         {at + " 9 4 3 5", s(t + 1) + " 9 - - -", s(t + gap - 1) + " 9 - - -", s(t + gap) + " 9 6 5 7",
          s(t + gap + 600) + " 9 7 6 8"}},
        {"the earliest reading is never widened, though the next is far",
         {wind(t, 4, 3, 5), wind(t + gap, 6, 5, 7), wind(t + 2 * gap, 8, 7, 9)},
         std::nullopt,
         {at + " 9 4 3 5", s(t + 1) + " 9 - - -", s(t + gap - 901) + " 9 - - -", s(t + gap - 900) + " 9 6 - -",
          s(t + gap) + " 9 6 5 7", s(t + gap + 1) + " 9 - - -", s(t + 2 * gap - 901) + " 9 - - -",
          s(t + 2 * gap - 900) + " 9 8 - -", s(t + 2 * gap) + " 9 8 7 9"}},
        {"exactly the threshold is no pause",
         {wind(t, 4, 3, 5), wind(t + kThreshold, 6, 5, 7)},
         std::nullopt,
         {at + " 9 4 3 5", s(t + kThreshold) + " 9 6 5 7"}},
    };
    for (const Case& c : cases) {
        auto filled = KlvMeteostationDataNullInserter(kThreshold, c.endDate).handleWithData(series(c.readings));
        EXPECT_EQ(linesOfType(*filled, kWind), c.wind) << c.name;
    }
}

TEST(KlvMeteostationDataNullInserter, RecentReadingsGetOnlyTheClosingNullPoints) {
    const double now = 1'718'000'000;
    std::vector<KLVMeteosationMetering> readings;
    // Whole seconds are exact in a double, so the loop includes now - 300 itself: 21600 / 600 + 1
    // = 37 readings.
    for (double t = now - 300 - 6 * 3600; t <= now - 300; t += 600) readings.push_back(wind(t, 5, 4, 6));
    auto filled = KlvMeteostationDataNullInserter(kThreshold, Date(now)).handleWithData(series(readings));
    auto expected = lines(readings);
    expected.push_back(std::to_string(static_cast<long long>(now - 299)) + " 9 - - -");
    expected.push_back(std::to_string(static_cast<long long>(now)) + " 9 - - -");
    EXPECT_EQ(lines(filled->meterings()), expected);
}

// The silence before a type's first reading is measured from the earliest reading of the whole
// series, so temperature gets null points at t + 1 and t + 28799 with no temperature reading
// before them.
TEST(KlvMeteostationDataNullInserter, ATypeThatStartsLateAndAnEmptySeries) {
    const double t = 1'718'000'000;
    // Temperature starts 8 hours after the series' earliest reading (a wind reading).
    auto filled = KlvMeteostationDataNullInserter(kThreshold, std::nullopt)
                      .handleWithData(series({wind(t, 4, 3, 5), reading(t + 28800, kTemperature, 290),
                                              reading(t + 29400, kTemperature, 291)}));
    EXPECT_EQ(linesOfType(*filled, kTemperature),
              (std::vector<std::string>{"1718000001 12 - - -", "1718028799 12 - - -", "1718028800 12 290 - -",
                                        "1718029400 12 291 - -"}));
    EXPECT_EQ(linesOfType(*filled, kWind), (std::vector<std::string>{"1718000000 9 4 3 5"}));

    auto empty = series({});
    // An end date alone adds nothing, as an empty series has no type to close.
    EXPECT_EQ(KlvMeteostationDataNullInserter(kThreshold, Date(t)).handleWithData(empty), empty);
}

}  // namespace
}  // namespace kelvra
