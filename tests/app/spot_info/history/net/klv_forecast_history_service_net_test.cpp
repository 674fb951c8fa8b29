// The history service against the development backend: what it sends and what it makes of the
// replies.
#include "app/spot_info/history/model/klv_forecast_history_service.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/categories/localized_string.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_services_config.h"
#include "devbackend_fixture.h"
#include "pump.h"

namespace kelvra {
namespace {

// Called during static initialization, ahead of the test bodies. The pointer is kept only so that
// the call has a place to run.
[[maybe_unused]] auto* const kKlvForecastHistoryServiceNetBackend = testing::programDevBackend();

class KLVForecastHistoryServiceNetTest : public ::testing::Test {
protected:
    // The last request of an RPC method the backend received.
    nlohmann::json lastParams(const std::string& method) {
        // The log covers the whole program run, so call this after the request under test has
        // settled. With no request at all it gives a null JSON value.
        const auto all = testing::DevBackendEnvironment::backend().receivedParams(method);
        return all.empty() ? nlohmann::json() : all.back();
    }

    const Location place{48.5, -3.25};
    // The real service on the real request builder, so these tests cover the request text as well
    // as the parsing.
    KLVForecastHistoryService service{std::make_shared<KLVForecastHistoryAPIService>(
        KLVAPIRequestBuilder::sharedInstance(), KLVAPI::create())};
};

TEST_F(KLVForecastHistoryServiceNetTest, YearStatisticsOfAPlace) {
    const auto promise = awaitSettled(service.loadYearHistoryForLocation(place));
    ASSERT_TRUE(promise.isFulfilled());
    // The promise's value is reached through one dereference, and the result is itself a pointer
    // that still needs its own check.
    const KLVStatPtr stat = *promise.value();
    ASSERT_TRUE(stat);
    const auto params = lastParams("windStat_fullStatistics");
    EXPECT_EQ(params["lat"], "48.500000");
    EXPECT_EQ(params["lon"], "-3.250000");
    // A missing month is what sets a year request apart, as both kinds use the same RPC method.
    EXPECT_FALSE(params.contains("month"));

    ASSERT_EQ(stat->speedGrades().size(), 5u);
    EXPECT_TRUE(stat->speedGrades().back().isLastGrade());
    for (const auto& grade : stat->speedGrades()) EXPECT_EQ(grade.descriptions.size(), 5u);
    const auto years = stat->years();
    ASSERT_EQ(years.size(), 5u);
    // Year 0 comes first and holds the figures for all years together, so the five entries are
    // four single years and the total.
    EXPECT_EQ(years.front(), 0);
    for (std::int64_t year : years) {
        SCOPED_TRACE(year);
        const KLVStatYear* y = stat->statForYear(year);
        ASSERT_TRUE(y);
        EXPECT_EQ(y->windStat.dateKeys().size(), 12u);
        ASSERT_TRUE(y->tempStat);
        // A July day above 200 can only be kelvin, so this catches a conversion to Celsius on the
        // way in.
        EXPECT_GT(y->tempStat->dayTempKelvinForMonth(7), 200);
        float sum = 0;
        for (float share : *y->windStat.valuesForDateKey(7)) sum += share;
        // The values are shares of the month across the speed grades, so they add up to 1. The
        // margin allows for float rounding.
        EXPECT_NEAR(sum, 1, 0.001);
        EXPECT_TRUE(y->windRoseStat.valuesForAngleKey(337.5));
    }
}

TEST_F(KLVForecastHistoryServiceNetTest, OneMonthOverAllYears) {
    const auto promise = awaitSettled(service.loadMontHistoryForAllYearsForLocation(place, 12));
    ASSERT_TRUE(promise.isFulfilled());
    ASSERT_TRUE(*promise.value());
    EXPECT_EQ(lastParams("windStat_fullStatistics")["month"], "12");
    // A month request yields the same kind of statistics, but with 12 as the only key. No year
    // means the all-years entry.
    EXPECT_EQ((*promise.value())->statForYear(std::nullopt)->windStat.dateKeys(), (std::vector<float>{12}));
}

TEST_F(KLVForecastHistoryServiceNetTest, MonthSeriesSendsWholeSecondsAndItsChecksum) {
    const double from = 1561939200;  // 2019-07-01 00:00 GMT
    // The last second of the second day: 1561939200 + 172800 - 1 = 1562111999.
    const double to = from + 2 * 86400 - 1;
    const auto promise = awaitSettled(service.loadMonthHistoryForLocation(place, Date(from + 0.9), Date(to)));
    ASSERT_TRUE(promise.isFulfilled());
    const KlvHistDataJsonPtr data = *promise.value();
    ASSERT_TRUE(data);

    const auto params = lastParams("windStat_histData");
    EXPECT_EQ(params["tsFrom"], "1561939200") << "the fraction is dropped";
    EXPECT_EQ(params["tsTo"], "1562111999");
    // The checksum covers the prefix, latitude, longitude, start and end run together with no
    // separators, in the very text that is sent. The start must therefore lose its fraction before
    // hashing too.
    EXPECT_EQ(params["checksum"], MD5(KLVServicesConfig::value("windStatChecksumPrefix") +
                                      "48.500000-3.2500001561939200" + "1562111999"));

    ASSERT_EQ(data->dataItems().size(), 48u) << "one step an hour";
    EXPECT_EQ(data->startTimestamp(), 1561939200);
    // The end is the time of the last step, not of the range: 1561939200 + 47 * 3600 = 1562108400.
    EXPECT_EQ(data->endTimestamp(), 1562108400);
    const auto* t = data->dataItems()[0]->parameterWithType(KLVForecastParameterTypeTemperature,
                                                            KLVForecastModelTypeGFS27);
    ASSERT_TRUE(t);
    EXPECT_GT(t->value(), 200) << "kelvin";
}

TEST_F(KLVForecastHistoryServiceNetTest, WrongChecksumRejectsWithTheBackendsText) {
    ::setenv("KELVRA_WIND_STAT_CHECKSUM_PREFIX", "not-the-shared-text", 1);
    // The service was built before the variable was set, so the prefix is read when the request is
    // made. The variable is removed before the checks, so a failed assertion cannot leave it
    // behind for later tests.
    const auto promise = awaitSettled(service.loadMonthHistoryForLocation(place, Date(1561939200), Date(1561942800)));
    ::unsetenv("KELVRA_WIND_STAT_CHECKSUM_PREFIX");
    ASSERT_TRUE(promise.isRejected());
    EXPECT_EQ(promise.error()->description, "Wrong checksum");
}

}  // namespace
}  // namespace kelvra
