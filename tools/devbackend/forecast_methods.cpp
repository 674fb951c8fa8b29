// The forecast methods, answered from the synthetic weather (forecasts.h): "forecastConstructor"
// (a JSON body of the request; the full reply for a place and the models asked for) and
// "forecastForSpots" ("spot_ids", "model", "from_ts", "to_ts"; the bare hourly steps of one model
// for each spot, null for an unknown id).

#include <algorithm>
#include <string>

#include "devbackend/backend.h"
#include "devbackend/forecasts.h"

namespace kelvra::devbackend {
namespace {

// The false argument turns parse exceptions off: a broken or empty body gives a discarded value,
// which is not an object, so the is_object() tests below answer with a failure.
nlohmann::json bodyOf(const RpcCall& call) {
    return nlohmann::json::parse(call.request().body, nullptr, false);
}

const Family kForecasts("forecasts", [](Registry& r) {
    r.method("forecastConstructor", [](const RpcCall& call) {
        const nlohmann::json body = bodyOf(call);
        if (!body.is_object()) return RpcReply::failure("Invalid request body");
        // Only the presence is tested here; a value that is not a number passes and is read by
        // fromBody() as 0.
        if (!body.contains("lat") || !body.contains("lon")) return RpcReply::failure("lat and lon are required");
        ForecastRequest request = ForecastRequest::fromBody(body, call.backend().fixtures());
        request.host = call.request().get_header_value("Host");
        return RpcReply::success(forecastReply(call.backend().weather(), request, call.backend().now()));
    });
    r.method("forecastForSpots", [](const RpcCall& call) {
        const nlohmann::json body = bodyOf(call);
        if (!body.is_object()) return RpcReply::failure("Invalid request body");
        ForecastRequest request = ForecastRequest::fromBody(body, call.backend().fixtures());
        // fromBody() chose three hours unless "period" was "1h"; this method always steps by the
        // hour.
        request.step = 3600;
        const auto model = body.find("model");
        // Where the model is not offered at a spot, its steps are still listed, but without that
        // model's keys.
        request.models = {model != body.end() && model->is_string() ? model->get<std::string>() : "gfs27"};
        nlohmann::json list = nlohmann::json::array();
        const auto ids = body.find("spot_ids");
        if (ids != body.end() && ids->is_array()) {
            for (const auto& id : *ids) {
                if (!id.is_string() && !id.is_number_integer()) continue;
                const std::string text = id.is_string() ? id.get<std::string>() : std::to_string(id.get<long long>());
                const FixtureSpot* spot = nullptr;
                // Fewer than ten digits keep the value at 999999999 or below, which fits
                // std::stoi; other text, such as "-1" or "abc", leaves the spot null.
                if (!text.empty() && text.size() < 10 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                    spot = call.backend().fixtures().spot(std::stoi(text));
                }
                nlohmann::json entry = {{"spot_id", text}, {"forecast", nullptr}};
                if (spot) {
                    // The one request is reused with only the place changed, so each spot gets the
                    // same model and time range.
                    request.lat = spot->lat;
                    request.lon = spot->lon;
                    entry["forecast"] = forecastSteps(call.backend().weather(), request, call.backend().now());
                }
                list.push_back(std::move(entry));
            }
        }
        return RpcReply::success({{"forecast_for_spots", std::move(list)}});
    });
});

}  // namespace
}  // namespace kelvra::devbackend
