// The map frame methods, answered from the synthetic weather (map_frames.h): "getTimePeriod"
// ("model"; the frame moments as texts of seconds) and "mapDataPng" ("model", "parameter", "type",
// and "ts", one of the frame moments, or "period" in hours from the current hour, summed for
// "prate"; the raw frame as "image/png").

#include <cmath>
#include <string>
#include <utility>

#include "devbackend/backend.h"
#include "devbackend/forecasts.h"
#include "devbackend/map_frames.h"

namespace kelvra::devbackend {
namespace {

const Family kMapFrames("map_frames", [](Registry& r) {
    r.method("getTimePeriod", [](const RpcCall& call) {
        if (!modelVariant(call.param("model"))) return RpcReply::failure("Unknown model");
        nlohmann::json list = nlohmann::json::array();
        for (double t : mapFrameTimes(call.backend().now())) list.push_back(std::to_string(static_cast<long long>(t)));
        return RpcReply::success({{"timePeriod", list}});
    });
    r.method("mapDataPng", [](const RpcCall& call) {
        const auto variant = modelVariant(call.param("model"));
        if (!variant) return RpcReply::failure("Unknown model");
        const auto layer = mapLayerCode(call.param("parameter"));
        if (!layer) return RpcReply::failure("Unknown parameter");
        const auto grid = mapGridForResolution(call.has("type") ? call.param("type") : "low");
        if (!grid) return RpcReply::failure("Unknown type");
        const double now = call.backend().now();
        MapFrameRequest request;
        request.layer = *layer;
        request.variant = *variant;
        request.grid = *grid;
        request.generatedAt = std::floor(now / 21600) * 21600;  // the model run of the last six hours
        if (call.has("ts")) {
            const auto ts = call.integer("ts");
            if (!ts || *ts < 0) return RpcReply::failure("Invalid ts");
            if (!isMapFrameTime(now, static_cast<double>(*ts))) return RpcReply::failure("No map data for ts");
            request.time = static_cast<double>(*ts);
        } else if (call.has("period")) {
            // Hours from the current hour; a "prate" frame sums them.
            const auto period = call.integer("period");
            if (!period || *period < -240 || *period > 240) return RpcReply::failure("Invalid period");
            applyMapFramePeriod(request, now, *period);
        } else {
            request.time = std::floor(now / kMapFrameStep) * kMapFrameStep;
        }
        const Backend& backend = call.backend();
        request.abandoned = [&backend] { return backend.stopping(); };
        std::string frame = mapFrame(backend.weather(), request);
        if (frame.empty()) return RpcReply::failure("Stopping");
        return RpcReply::raw(std::move(frame), "image/png");
    });
});

}  // namespace
}  // namespace kelvra::devbackend
