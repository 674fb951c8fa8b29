// The station methods of the development backend: a day of 10-minute rows, a station with a pause
// and one without rows, and the latest 3 hours of several stations with their model match rates.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devbackend/forecasts.h"
#include "devbackend_fixture.h"

namespace kelvra::testing {
namespace {

using nlohmann::json;

constexpr double kStationsNow = 1718000100;
constexpr long long kNewestRow = 1717999800;

class StationDataMethods : public ::testing::Test {
protected:
    static DevBackendOptions options() {
        DevBackendOptions o;
        o.now = kStationsNow;
        return o;
    }
    json rows(const std::string& id) {
        httplib::Client client(backend.host(), backend.port());
        const auto res = client.Get("/apiV9.php?method=getMeteostationData&meteostationID=" + id);
        EXPECT_TRUE(res);
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    json latest(const std::string& body) {
        httplib::Client client(backend.host(), backend.port());
        const auto res = client.Post("/apiV9.php?method=latestDataForMeteostations", body, "application/json");
        EXPECT_TRUE(res);
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    static std::vector<long long> timestamps(const json& rows) {
        std::vector<long long> out;
        for (const auto& row : rows) out.push_back(row["timestamp"].get<long long>());
        return out;
    }

    DevBackendProcess backend{options()};
};

TEST_F(StationDataMethods, ADayOfRowsEveryTenMinutes) {
    const json reply = rows("1");
    ASSERT_EQ(reply["status"], "success") << reply;
    const json& day = reply["response"];
    const auto times = timestamps(day);
    ASSERT_EQ(times.size(), 144u);
    EXPECT_EQ(times.back(), kNewestRow);
    for (std::size_t i = 1; i < times.size(); ++i) ASSERT_EQ(times[i] - times[i - 1], 600) << i;
    const json& row = day.back();
    for (const char* key : {"wind_avg", "wind_min", "wind_max", "wind_direction", "temperature", "pressure"}) {
        EXPECT_TRUE(row[key].is_number()) << key;
    }
    EXPECT_GT(row["temperature"].get<double>(), 230) << "kelvin";
    EXPECT_GT(row["pressure"].get<double>(), 90000) << "pascal";
    EXPECT_LE(row["wind_min"].get<double>(), row["wind_avg"].get<double>());

    // Station 2 pauses 8 hours; station 3 has no rows; an unknown station is refused.
    const auto paused = timestamps(rows("2")["response"]);
    long long longest = 0;
    for (std::size_t i = 1; i < paused.size(); ++i) longest = std::max(longest, paused[i] - paused[i - 1]);
    EXPECT_EQ(longest, 8 * 3600);
    EXPECT_EQ(paused.back(), kNewestRow);
    EXPECT_EQ(rows("3")["response"], json::array());
    EXPECT_EQ(rows("no-such-station")["description"], "Meteostation not found");
}

TEST_F(StationDataMethods, LatestDataOfSeveralStations) {
    const json reply = latest(R"({"meteostations_ids": ["1", "x", "3", "1"], "models_match_rate": true})");
    ASSERT_EQ(reply["status"], "success") << reply;
    const json& stations = reply["response"]["data_for_meteostations"];
    ASSERT_EQ(stations.size(), 3u) << "unknown ids are left out, repeated ones answered again";
    EXPECT_EQ(stations[0]["meteostation_id"], "1");
    EXPECT_EQ(stations[1]["meteostation_id"], "3");
    const auto times = timestamps(stations[0]["data"]);
    ASSERT_EQ(times.size(), 18u);
    EXPECT_GT(times.front(), kStationsNow - 3 * 3600);
    EXPECT_EQ(stations[1]["data"], json::array());

    const json& rates = stations[0]["model_match_rates"];
    ASSERT_FALSE(rates.empty());
    for (const auto& rate : rates) {
        EXPECT_TRUE(devbackend::modelVariant(rate["model"].get<std::string>())) << rate;
        EXPECT_GE(rate["rate"].get<double>(), 0);
        EXPECT_LE(rate["rate"].get<double>(), 100);
    }

    const json noRates = latest(R"({"meteostations_ids": ["1"], "models_match_rate": false})");
    EXPECT_FALSE(noRates["response"]["data_for_meteostations"][0].contains("model_match_rates"));
    for (const char* body : {"not json", R"({"models_match_rate": true})", R"({"meteostations_ids": "1"})"}) {
        EXPECT_EQ(latest(body)["status"], "error") << body;
    }
}

}  // namespace
}  // namespace kelvra::testing
