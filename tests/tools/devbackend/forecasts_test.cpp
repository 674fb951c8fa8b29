// The development backend's forecast replies, read by the application's own reply parser.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/forecast/gfs_data_storage_parser.h"
#include "devbackend/forecasts.h"
#include "devbackend_fixture.h"

namespace kelvra {
namespace {

using json = nlohmann::json;
using testing::DevBackendProcess;
using testing::DevBackendOptions;

// Posts forecast requests to a backend process whose clock is set to this moment, and feeds the
// replies to the application's parser. The first test checks a full reply: its length, models,
// extra fields, and two values against the backend's own weather endpoint. The second covers the
// shorter reply for a list of spots, and the third the refusals. Expected counts and dates follow
// from this constant, so changing it means working them out again.
constexpr double kNow = 1718000000;  // 2024-06-10 06:13 UTC

json post(DevBackendProcess& backend, const std::string& method, const json& body) {
    httplib::Client client(backend.host(), backend.port());
    const auto result = client.Post("/apiV9.php?method=" + method, body.dump(), "application/json");
    if (!result || result->status != 200) return json();
    // A reply that is missing or not 200 has already become null JSON. A body that does not parse
    // becomes a discarded value here, without an exception.
    return json::parse(result->body, nullptr, false);
}

TEST(DevBackendForecasts, ForecastConstructorReplyParsesIntoAFullSeries) {
    DevBackendOptions options;
    options.now = kNow;
    DevBackendProcess backend(options);
    // Period, start and place decide the counts checked below. NAM is asked for on purpose at a
    // place in Europe, to see it left out.
    const json body = {{"models", {"gfs27", "ecmwf", "iconglobal", "ecmwf_ens", "nam"}},
                       {"forecast_fields", {"waves", "tides", "uvi", "solunar", "spot_attributes", "currents", "snow_report"}},
                       {"lat", 43.3},
                       {"lon", 5.4},
                       {"period", "1h"},
                       {"from_ts", kNow - 86400},
                       {"to_ts", 0}};
    const json envelope = post(backend, "forecastConstructor", body);
    ASSERT_EQ(envelope.value("status", ""), "success");
    const json& reply = envelope["response"];

    // Goes through the JSON text, while the end of the test passes the decoded object. Both roads
    // must agree.
    const auto series = gfsStorageWithJsonText(reply.dump());
    ASSERT_TRUE(series);
    const auto& items = series->gfsDataItems();
    ASSERT_EQ(items.size(), 241u);  // ten days of hours, both ends in
    EXPECT_EQ(series->period(), 3600);
    // The current time rounded down to the hour: 1718000000 less 800 seconds is 1717999200, 06:00
    // UTC.
    EXPECT_EQ(series->forecastDate(), Date(1717999200));

    // Every model asked for that the place offers (not NAM in Europe), the ensemble's six series,
    // and the extra fields.
    for (const auto model : {KLVForecastModelTypeGFS27, KLVForecastModelTypeECMWF, KLVForecastModelTypeIconGlobal,
                             KLVForecastModelTypeECMWFEns, KLVForecastModelTypeECMWFEns90}) {
        EXPECT_TRUE(series->existsAnyValueForType(KLVForecastParameterTypeWindSpeed, model)) << model;
    }
    EXPECT_FALSE(series->existsAnyValueForModelType(KLVForecastModelTypeNAM));
    for (const auto type : {KLVForecastParameterTypeUVIndex, KLVForecastParameterTypeSwellSize, KLVForecastParameterTypeCurrentSpeed,
                            KLVForecastParameterTypeCloudLow, KLVForecastParameterTypeFeelsLike, KLVForecastParameterTypePrecipitation}) {
        EXPECT_TRUE(series->existsAnyValueForType(type, KLVForecastModelTypeGFS27)) << type;
    }
    EXPECT_TRUE(series->isHZEROCIconGloAvailable());
    EXPECT_TRUE(series->isTideAvailable());
    EXPECT_TRUE(series->isWavesAvailable());
    // Ten days of hours with both ends in touch eleven dates, hence 11 sun items and 11 * 24 = 264
    // solunar hours.
    EXPECT_EQ(series->sunItems().size(), 11u);
    EXPECT_FALSE(series->moonItems().empty());
    EXPECT_EQ(series->solunarItems().size(), 11u * 24);
    EXPECT_TRUE(series->updatedDateForModel(KLVForecastModelTypeIconGlobal));
    ASSERT_FALSE(series->availableModels().empty());
    EXPECT_EQ(series->availableModels().back(), KLVForecastModelTypeGFSPlus);

    // The stored values are what the backend's weather says, in the stored units.
    const double t = items[30]->utcts();
    // Asks the same process for the weather at the time of step 30, with model=1, the variant
    // behind gfs27. Comparing with the endpoint keeps the test independent of the seed.
    const json weather = [&] {
        httplib::Client client(backend.host(), backend.port());
        const auto r = client.Get("/_devbackend/weather?lat=43.3&lon=5.4&model=1&time=" + std::to_string(static_cast<long long>(t)));
        return json::parse(r->body);
    }();
    // The small tolerances leave room for values rounded in the reply.
    EXPECT_NEAR(items[30]->doubleValueForType(KLVForecastParameterTypeWindSpeed, KLVForecastModelTypeGFS27),
                weather["windSpeed"].get<double>(), 0.02);
    // The endpoint speaks Celsius and the series holds Kelvin, so 20 degrees must be stored as
    // 293.15.
    EXPECT_NEAR(items[30]->doubleValueForType(KLVForecastParameterTypeTemperature, KLVForecastModelTypeGFS27),
                weather["temperature"].get<double>() + 273.15, 0.01);

    // The decoded road gives the same series.
    const auto decoded = GFSDataStorage::gfsStorageWithDict(reply);
    ASSERT_EQ(decoded->gfsDataItems().size(), items.size());
    // A spot check at one step: the same number of parameters has to come out of both roads.
    EXPECT_EQ(decoded->gfsDataItems()[100]->parameters().size(), items[100]->parameters().size());
}

TEST(DevBackendForecasts, ForecastForSpotsGivesBareStepArrays) {
    DevBackendOptions options;
    options.now = kNow;
    DevBackendProcess backend(options);
    const json envelope = post(backend, "forecastForSpots",
                               {{"spot_ids", {"1", "999999"}}, {"model", "gfs27"}, {"from_ts", kNow}, {"to_ts", kNow + 86400}});
    ASSERT_EQ(envelope.value("status", ""), "success");
    const json& list = envelope["response"]["forecast_for_spots"];
    ASSERT_EQ(list.size(), 2u);
    // An unknown spot keeps its place in the list with a null forecast, so the answers still line
    // up with the ids asked for.
    EXPECT_TRUE(list[1]["forecast"].is_null());
    GFSDataStorageParser parser;
    // The option has to be set before the parse call below. The array holds steps only, without
    // the envelope of models and extra fields that the full reply has.
    parser.setParseOnlyGFS(true);
    const auto series = parser.gfsStorageFromForecastArray(list[0]["forecast"]);
    ASSERT_TRUE(series);
    // A day of hourly steps with both ends in: 24 + 1.
    EXPECT_EQ(series->gfsDataItems().size(), 25u);
    EXPECT_TRUE(series->existsAnyValueForType(KLVForecastParameterTypeWindSpeed, KLVForecastModelTypeGFS27));
}

TEST(DevBackendForecasts, BadRequestsAreRefused) {
    DevBackendProcess backend;
    // The body must be an object, and the next request shows that a latitude alone is not enough.
    // Both refusals come as a 200 reply with an error status inside, because post() would
    // otherwise drop the body.
    EXPECT_EQ(post(backend, "forecastConstructor", json::array()).value("status", ""), "error");
    EXPECT_EQ(post(backend, "forecastConstructor", {{"lat", 1}}).value("status", ""), "error");
}

}  // namespace
}  // namespace kelvra
