#pragma once
// Forecast replies of the development backend, made from its synthetic weather: the object that
// "forecastConstructor" answers under "response" (time steps with the keys of every model asked
// for, tides, sun, moon and solunar data, spot attributes, snow report, model update times and the
// models available at the place), and the bare step arrays of "forecastForSpots". It knows
// nothing of the server: the methods that answer with it are in forecast_methods.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devbackend/fixtures.h"
#include "devbackend/weather.h"

namespace kelvra::devbackend {

struct ForecastRequest {
    double lat = 0, lon = 0;
    std::vector<std::string> models;          // backend names; "all_base" for every model of the place
    std::vector<std::string> forecastFields;  // "waves", "tides", "uvi", "solunar", "spot_attributes", "currents", "snow_report"
    int step = 3600;                          // 3600 or 10800
    double fromTs = 0;                        // 0: a day before now
    double toTs = 0;                          // 0: open (ten days after the start)
    const FixtureSpot* spot = nullptr;
    std::string host;                         // the server as the client reached it ("Host")

    // From a request body ({"models", "forecast_fields", "lat", "lon", "period", "from_ts", "to_ts",
    // "spot_id"}); values of the wrong type are ignored.
    static ForecastRequest fromBody(const nlohmann::json& body, const Fixtures& fixtures);
};

// The backend names of the models offered at a place, in the backend's order.
std::vector<std::string> availableModelsAt(double lat, double lon);

// The weather variant of a model's backend name ("gfs27" gives 1); nothing for an unknown name.
std::optional<int> modelVariant(const std::string& backendName);

// The reply object of "forecastConstructor".
nlohmann::json forecastReply(const WeatherModel& weather, const ForecastRequest& request, double now);

// The time steps alone, for one model.
nlohmann::json forecastSteps(const WeatherModel& weather, const ForecastRequest& request, double now);

}  // namespace kelvra::devbackend
