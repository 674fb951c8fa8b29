// The month series read from a "stat" reply object, and the week and day records of the wind
// calendar.
#include "app/spot_info/history/model/klv_hist_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/locale.h"

namespace kelvra {
namespace {

// Seconds since 1970. Fifteen hours are 54000 s, so this day began at 1562112000, which is three
// days of 86400 s after the Sunday below.
constexpr double kWed20190703At1500 = 1562166000;  // Wednesday 2019-07-03 15:00 GMT
constexpr double kSun20190630 = 1561852800;        // Sunday 2019-06-30 00:00 GMT
constexpr double kDay = 86400;

// Reads the speed under the one model the parser files its values under. A step without that
// parameter reads 0, so a result of 0 alone does not tell calm from missing.
double speedOf(const GFSDataItem& item) {
    return item.doubleValueForType(KLVForecastParameterTypeWindSpeed, KLVForecastModelTypeGFS27);
}

TEST(KLVHistDataTest, RowsBecomeSortedStepsOfModelOne) {
    // "100000" sorts before "90000" as text; the steps must come out by time.
    const KlvHistDataJson data(nlohmann::json::parse(R"({
      "100000": {"WIND_SPEED": 4, "PRATE": 0.0001, "TEMPERATURE": 290.5, "PRESSURE": 101300,
                 "WIND_GUST": 7.5, "WIND_DIRECTION": 270},
      "90000": {"WIND_SPEED": "5", "WIND_GUST": null, "WIND_DIRECTION": [1], "PRESSURE": {}},
      "93600": 12
    })"));
    // Each key makes a step, even when its row holds nothing usable, so the count is that of the
    // keys.
    ASSERT_EQ(data.dataItems().size(), 3u);
    EXPECT_EQ(data.dataItems()[0]->date(), Date(90000));
    EXPECT_EQ(data.dataItems()[1]->date(), Date(93600));
    EXPECT_EQ(data.dataItems()[2]->date(), Date(100000));
    EXPECT_EQ(data.startTimestamp(), 90000);
    EXPECT_EQ(data.endTimestamp(), 100000);

    EXPECT_TRUE(data.dataItems()[0]->parameters().empty()) << "text, null, arrays and objects give no parameter";
    EXPECT_TRUE(data.dataItems()[1]->parameters().empty()) << "a row that is no object";
    EXPECT_EQ(speedOf(*data.dataItems()[1]), 0);

    const GFSDataItem& full = *data.dataItems()[2];
    EXPECT_EQ(full.parameters().size(), 6u);
    // Values are taken over as they stand except the precipitation, which changes from a rate per
    // second to one per hour: 0.0001 × 3600 = 0.36.
    const struct {
        KLVForecastParameterType type;
        double value;
    } expected[] = {{KLVForecastParameterTypeWindSpeed, 4},     {KLVForecastParameterTypeWindGust, 7.5},
                    {KLVForecastParameterTypeWindDirection, 270}, {KLVForecastParameterTypeTemperature, 290.5},
                    {KLVForecastParameterTypePressure, 101300},  {KLVForecastParameterTypePrecipitation, 0.36}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.type);
        const auto* parameter = full.parameterWithType(e.type, KLVForecastModelTypeGFS27);
        ASSERT_TRUE(parameter);
        EXPECT_DOUBLE_EQ(parameter->value(), e.value);
    }
}

TEST(KLVHistDataTest, KeysThatAreNoNumberReadAsTheStartOf1970) {
    // The whole key has to be a number: "12abc" is not cut down to 12 but reads 0. Its row is kept
    // with its speed of 3, sorts first, and so pulls the start stamp of the series down to 0.
    const KlvHistDataJson data(nlohmann::json::parse(R"({"1561939200": {}, "12abc": {"WIND_SPEED": 3}})"));
    ASSERT_EQ(data.dataItems().size(), 2u);
    EXPECT_EQ(data.dataItems()[0]->date(), Date(0));
    EXPECT_EQ(speedOf(*data.dataItems()[0]), 3);
    EXPECT_EQ(data.startTimestamp(), 0);
    EXPECT_EQ(data.endTimestamp(), 1561939200);
}

TEST(KLVHistDataTest, EmptyOrMissingSeriesHasNoStepsAndZeroStamps) {
    // An array or null in place of the object counts as an empty series and does not throw.
    for (const char* text : {"{}", "[]", "null"}) {
        SCOPED_TRACE(text);
        const KlvHistDataJson data(nlohmann::json::parse(text));
        EXPECT_TRUE(data.dataItems().empty());
        EXPECT_EQ(data.startTimestamp(), 0);
        EXPECT_EQ(data.endTimestamp(), 0);
    }
    KLVHistData none(nullptr);
    EXPECT_TRUE(none.dataItems().empty());
}

TEST(KLVHistDataWeekTest, AnyDayOfTheWeekGivesItsSundayAndSevenDays) {
    // A day in midweek, the very first second of the week and its very last: all three have to
    // lead back to the same Sunday.
    for (double date : {kWed20190703At1500, kSun20190630, kSun20190630 + 7 * kDay - 1}) {
        SCOPED_TRACE(date);
        KLVHistDataWeek week;
        week.setWeekStartDate(Date(date));
        EXPECT_EQ(week.weekStartDate(), Date(kSun20190630));
        EXPECT_EQ(week.startTimestamp(), 1561852800u);
        // The end stamp is the last second inside the week, not the start of the next: 1561852800
        // + 604800 - 1.
        EXPECT_EQ(week.endTimestamp(), 1562457599u);
        ASSERT_EQ(week.days.size(), 7u);
        // Days are numbered from 1, Sunday, to 7, Saturday, so day n starts n - 1 days after the
        // week does. Numbers outside that range give null.
        for (int n = 1; n <= 7; ++n) {
            const auto day = week.dayWithDayNum(n);
            ASSERT_TRUE(day);
            EXPECT_EQ(day->dayNum, static_cast<std::uint64_t>(n));
            EXPECT_EQ(day->dayStart(), Date(kSun20190630 + (n - 1) * kDay));
        }
        EXPECT_FALSE(week.dayWithDayNum(0));
        EXPECT_FALSE(week.dayWithDayNum(8));
    }
}

TEST(KLVHistDataWeekTest, WeeksBefore1970SaturateTheirStamps) {
    KLVHistDataWeek week;
    week.setWeekStartDate(Date(-3 * kDay));  // Monday 1969-12-29
    EXPECT_EQ(week.weekStartDate(), Date(-4 * kDay));
    // The stamps are unsigned, so the Sunday at -345600 s is held at 0. The end is counted from
    // that held value, 0 + 604799, and not from the true start, which would give 259199.
    EXPECT_EQ(week.startTimestamp(), 0u);
    EXPECT_EQ(week.endTimestamp(), 604799u);
    EXPECT_EQ(week.days.size(), 7u);
}

TEST(KLVHistDataWeekTest, WeeksCountFromSundayWhateverTheLocale) {
    // Under a calendar that starts on Monday, 30 June would close one week and 1 July open the
    // next, and the two records would differ. The locale is global, so it is reset before the
    // checks.
    Locale::installCurrent(Locale("de_DE"));  // Monday first
    KLVHistDataWeek sunday;
    sunday.setWeekStartDate(Date(kSun20190630));
    KLVHistDataWeek monday;
    monday.setWeekStartDate(Date(kSun20190630 + kDay));
    Locale::installCurrent(std::nullopt);
    EXPECT_EQ(sunday.weekNum(), monday.weekNum());
    EXPECT_EQ(sunday, monday) << "one week per week of the year";
    // Equal weeks need equal hashes, or a hashed container would keep the same week twice.
    EXPECT_EQ(KLVHistDataWeekHash()(sunday), KLVHistDataWeekHash()(monday));

    // Week 1 is the one that holds 1 January, and every Sunday starts a new one. In 2019 it ends
    // on Saturday the 5th, so the 6th opens week 2, and 25 weeks later 30 June opens week 27.
    const struct {
        double date;
        std::uint64_t week;
    } cases[] = {
        {kWed20190703At1500, 27},
        {1546300800, 1},   // Tue 2019-01-01
        {1546732800, 2},   // Sun 2019-01-06
        {1577750400, 1},   // Tue 2019-12-31: the week of 2020-01-01
        {1577491200, 52},  // Sat 2019-12-28
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(KLVGMTWeekOfYear(Date(c.date)), c.week);
    }
}

TEST(KLVHistDataWeekTest, DaysKeepTheirSpeedsAndDescribeThemselves) {
    KLVHistDataDay day;
    day.setDayStart(Date(kWed20190703At1500));
    // The time of day is dropped: 15:00 on Wednesday becomes that day's midnight, and the day
    // number follows from the date.
    EXPECT_EQ(day.dayStart(), Date(kSun20190630 + 3 * kDay));
    EXPECT_EQ(day.dayNum, 4u);
    day.addWindSpeed(3.5);
    day.addWindSpeed(1);
    // Speeds stay in the order they were added and are not sorted.
    EXPECT_EQ(day.windSpeeds(), (std::vector<double>{3.5, 1}));
    EXPECT_EQ(day.description(), "Day: 4, items: (3.5, 1)");
}

}  // namespace
}  // namespace kelvra
