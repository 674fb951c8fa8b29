// What the history service makes of a reply's "response".
#include "app/spot_info/history/model/klv_forecast_history_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvra {
namespace {

TEST(KLVForecastHistoryReplyTest, OnlyObjectsOfTheRightShapeGiveAResult) {
    // The two results do not depend on each other. "windStat" has to be an object with "grades" in
    // it, even an empty array, while "stat" only has to be an object. A wrong type or a missing
    // key gives a null result and no exception.
    const struct {
        const char* response;
        bool stat;
        bool hist;
    } cases[] = {
        {R"({"windStat": {"grades": [], "gradesDescription": []}, "stat": {"0": {}}})", true, true},
        {R"({"windStat": [1, 2]})", false, false},
        {R"({"windStat": {"fullStat": {}}})", false, false},  // no "grades"
        {R"({"stat": []})", false, false},
        {R"({"stat": null})", false, false},
        {R"({})", false, false},
        {R"([])", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        const auto response = std::optional<nlohmann::json>(nlohmann::json::parse(c.response));
        EXPECT_EQ(static_cast<bool>(KLVForecastHistoryAPIService::statFromResponse(response)), c.stat);
        EXPECT_EQ(static_cast<bool>(KLVForecastHistoryAPIService::histDataFromResponse(response)), c.hist);
    }
    // A response that is absent altogether is a different input from an empty JSON object, and it
    // gives null as well.
    EXPECT_FALSE(KLVForecastHistoryAPIService::statFromResponse(std::nullopt));
    EXPECT_FALSE(KLVForecastHistoryAPIService::histDataFromResponse(std::nullopt));
}

}  // namespace
}  // namespace kelvra
