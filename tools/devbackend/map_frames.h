#pragma once
// Map forecast frames of the development backend, made from its synthetic weather: the frame dates
// of "getTimePeriod" and the frames of "mapDataPng", a PNG whose pixels carry the field followed by
// the header floats and their count, as the application decodes them. It knows nothing of
// the server: the methods that answer with it are in map_frame_methods.cpp.
//
// Grids cover the globe: "low" 1°, "mid" 0.5°, "high" 0.25° (1440 x 721 pixels); longitudes run
// from −180 + step to 180, latitudes from −90 to 90, row 0 at the north. Red is the magnitude
// (red / 255 × rmax, rmax the frame's largest value rounded up), green the direction the wind or
// current comes from (green / 255 × 360°), blue 0, alpha 255.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devbackend/weather.h"

namespace kelvra::devbackend {

// Seconds between two frame moments of a model; a frame stands for that long after its moment.
inline constexpr double kMapFrameStep = 3 * 3600;

struct MapGrid {
    double lon1 = 0, lon2 = 0, lat1 = 0, lat2 = 0, dx = 0, dy = 0;
    std::uint32_t width = 0, height = 0;
};

// The grid of "low", "mid" or "high"; nothing for any other name.
std::optional<MapGrid> mapGridForResolution(const std::string& resolution);

// The layer code of "wind" (0), "prate" (1), "prate-hour" (2), "current" (3) or "gust" (4).
std::optional<int> mapLayerCode(const std::string& parameter);

struct MapFrameRequest {
    int layer = 0;       // mapLayerCode
    int variant = 1;     // weather variant of the model
    MapGrid grid;
    double time = 0;     // the forecast moment, seconds since 1970
    double generatedAt = 0;
    // "prate" (layer 1): the hours of precipitation summed, those ending at `time`.
    int accumulatedHours = 3;
    // Asked between rows: true gives the frame up (a stopping backend has no one to send it to).
    std::function<bool()> abandoned;
};

// PNG bytes (RGBA, 8 bits) of W × H pixels, rows from the top.
std::string encodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);
// The PNG followed by the 14 header floats and their count, little-endian.
std::string appendMapTrailer(std::string png, const std::array<float, 14>& header);

// A whole frame; empty when the request's `abandoned` said so before it was done.
std::string mapFrame(const WeatherModel& weather, const MapFrameRequest& request);

// The frame moments of a model at `now`: the current hour, then every 3 hours to a week after.
std::vector<double> mapFrameTimes(double now);
// Whether there is a frame for `time`: any whole hour from a day before the current hour to the
// last of mapFrameTimes(now), so that a list fetched earlier still finds its frames.
bool isMapFrameTime(double now, double time);

// The moment and the summed hours of a frame asked for by period: `period` hours from the current
// hour (negative: back into the past). A "prate" frame sums the hours between the current hour
// and that moment and stands at the later of the two; other layers show the moment itself.
void applyMapFramePeriod(MapFrameRequest& request, double now, long long period);

}  // namespace kelvra::devbackend
