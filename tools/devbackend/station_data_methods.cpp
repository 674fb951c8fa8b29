// Weather-station readings, from the synthetic weather's true variant at each station's place:
//
//   getMeteostationData         "meteostationID"   "response": [rows]
//   latestDataForMeteostations  POST {"meteostations_ids": [ids], "models_match_rate": bool}
//                               "response": {"data_for_meteostations": [{"meteostation_id",
//                               "data": [rows of the last 3 hours],
//                               "model_match_rates": [{"model", "rate"}]}]}
//
// A row every 10 minutes (on the 600 s grid), oldest first, over the last 24 hours: "timestamp"
// (seconds since 1970), "wind_avg", "wind_min", "wind_max" (m/s), "wind_direction" (degrees the
// wind comes from), "temperature" (K) and "pressure" (Pa). Station "2" has an 8-hour pause in its
// readings (from 16 to 8 hours ago) and station "3" sends none at all.
//
// The match rate of a forecast model offered at the station's place is 100 less 12 per m/s of the
// model's mean wind error over the last 24 hours, with one decimal, from 0 to 100; rates come only
// when "models_match_rate" is true. Unknown stations are left out of the multi-station answer and
// refused by the single one with "Meteostation not found".

#include <algorithm>
#include <cmath>
#include <string>

#include "devbackend/backend.h"
#include "devbackend/fixtures.h"
#include "devbackend/forecasts.h"
#include "devbackend/weather.h"

namespace kelvra::devbackend {
namespace {

constexpr double kStationStep = 600;
constexpr double kStationHistory = 24 * 3600;
constexpr double kStationLatestSpan = 3 * 3600;
const std::string kStationWithGap = "2";
constexpr double kStationGapFrom = 16 * 3600;  // before the newest row
constexpr double kStationGapTo = 8 * 3600;
const std::string kStationWithoutRows = "3";

// To `decimals` places, without the binary noise of multiplying back (95.3, not 95.30000000000001).
double roundedTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The station's rows from `since` (exclusive) up to now.
nlohmann::json stationRows(const Backend& backend, const FixtureStation& station, double since) {
    nlohmann::json rows = nlohmann::json::array();
    if (station.id == kStationWithoutRows) return rows;
    const double last = std::floor(backend.now() / kStationStep) * kStationStep;
    const int count = static_cast<int>(kStationHistory / kStationStep);
    for (int i = count - 1; i >= 0; --i) {
        const double t = last - i * kStationStep;
        if (t <= since) continue;
        if (station.id == kStationWithGap && t > last - kStationGapFrom && t < last - kStationGapTo) continue;
        const Weather w = backend.weather().at(station.lat, station.lon, t);
        rows.push_back({{"timestamp", static_cast<long long>(t)},
                        {"wind_avg", roundedTo(w.windSpeed, 1)},
                        {"wind_min", roundedTo(w.windSpeed * 0.7, 1)},
                        {"wind_max", roundedTo(w.windGust, 1)},
                        {"wind_direction", std::round(w.windDirection)},
                        {"temperature", roundedTo(w.temperature + 273.15, 2)},
                        {"pressure", std::round(w.pressure * 100)}});
    }
    return rows;
}

nlohmann::json stationMatchRates(const Backend& backend, const FixtureStation& station) {
    nlohmann::json rates = nlohmann::json::array();
    const double last = std::floor(backend.now() / 3600) * 3600;
    for (const std::string& model : availableModelsAt(station.lat, station.lon)) {
        const auto variant = modelVariant(model);
        if (!variant || model == "sst" || model == "rtofs") continue;
        double error = 0;
        for (int h = 0; h < 24; ++h) {
            const double t = last - h * 3600;
            error += std::abs(backend.weather().at(station.lat, station.lon, t, *variant).windSpeed -
                              backend.weather().at(station.lat, station.lon, t).windSpeed);
        }
        const double rate = std::clamp(100 - 12 * error / 24, 0.0, 100.0);
        rates.push_back({{"model", model}, {"rate", roundedTo(rate, 1)}});
    }
    return rates;
}

const Family kStationData("station_data", [](Registry& r) {
    r.method("getMeteostationData", [](const RpcCall& call) {
        const FixtureStation* station = call.backend().fixtures().station(call.param("meteostationID"));
        if (!station) return RpcReply::failure("Meteostation not found");
        return RpcReply::success(stationRows(call.backend(), *station, -1));
    });

    r.method("latestDataForMeteostations", [](const RpcCall& call) {
        const auto body = nlohmann::json::parse(call.request().body, nullptr, false);
        if (!body.is_object()) return RpcReply::failure("Invalid request body");
        const auto ids = body.find("meteostations_ids");
        if (ids == body.end() || !ids->is_array()) return RpcReply::failure("meteostations_ids are required");
        const auto withRates = body.find("models_match_rate");
        const bool rates = withRates != body.end() && withRates->is_boolean() && withRates->get<bool>();
        const double since = call.backend().now() - kStationLatestSpan;
        nlohmann::json stations = nlohmann::json::array();
        for (const auto& id : *ids) {
            if (!id.is_string()) continue;
            const FixtureStation* station = call.backend().fixtures().station(id.get<std::string>());
            if (!station) continue;
            nlohmann::json entry = {{"meteostation_id", station->id}, {"data", stationRows(call.backend(), *station, since)}};
            if (rates) entry["model_match_rates"] = stationMatchRates(call.backend(), *station);
            stations.push_back(std::move(entry));
        }
        return RpcReply::success({{"data_for_meteostations", stations}});
    });
});

}  // namespace
}  // namespace kelvra::devbackend
