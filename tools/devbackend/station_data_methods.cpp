// One weather station's recent readings, from the synthetic weather's true variant at the
// station's place:
//
//   getMeteostationData  "meteostationID"  {"meteostationID", "data": [rows]}
//
// One row an hour over the last 24 hours, oldest first: "timestamp" (seconds since 1970),
// "wind_avg", "wind_min", "wind_max" (m/s), "wind_direction" (degrees the wind comes from),
// "temperature" (degrees Celsius) and "pressure" (hPa). An unknown station is refused with
// "Meteostation not found".

#include <cmath>
#include <string>

#include "devbackend/backend.h"
#include "devbackend/fixtures.h"
#include "devbackend/weather.h"

namespace kelvra::devbackend {
namespace {

constexpr double kStationHour = 3600;
constexpr int kStationRows = 24;

const Family kStationData("station_data", [](Registry& r) {
    r.method("getMeteostationData", [](const RpcCall& call) {
        const std::string id = call.param("meteostationID");
        const FixtureStation* station = call.backend().fixtures().station(id);
        if (!station) return RpcReply::failure("Meteostation not found");
        const double last = std::floor(call.backend().now() / kStationHour) * kStationHour;
        nlohmann::json rows = nlohmann::json::array();
        for (int i = kStationRows - 1; i >= 0; --i) {
            const double t = last - i * kStationHour;
            const Weather w = call.backend().weather().at(station->lat, station->lon, t);
            rows.push_back({{"timestamp", static_cast<long long>(t)},
                            {"wind_avg", w.windSpeed},
                            {"wind_min", w.windSpeed * 0.7},
                            {"wind_max", w.windGust},
                            {"wind_direction", w.windDirection},
                            {"temperature", w.temperature},
                            {"pressure", w.pressure}});
        }
        return RpcReply::success({{"meteostationID", id}, {"data", rows}});
    });
});

}  // namespace
}  // namespace kelvra::devbackend
