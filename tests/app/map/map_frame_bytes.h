#pragma once
// Map frames for the map tests: the development backend's frames, and small decodable frames of an
// exact size.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "devbackend/map_frames.h"
#include "devbackend/weather.h"
#include "platform/net/url_request.h"

namespace kelvra::testing {

// A whole-world wind frame of the development backend ("low", 360 x 181).
inline net::Data devBackendWindFrame(double time, int layer = 0) {
    devbackend::MapFrameRequest request;
    request.layer = layer;
    request.grid = *devbackend::mapGridForResolution("low");
    request.time = time;
    request.generatedAt = time;
    static const devbackend::WeatherModel weather{1};
    const std::string bytes = devbackend::mapFrame(weather, request);
    return net::Data(bytes.begin(), bytes.end());
}

// A decodable frame of exactly `size` bytes (at least 130): a small PNG, 0 to 3 bytes after its end
// that the decoder does not read, then header floats (the ones after the first 14 are ignored).
inline net::Data decodableFrameOfSize(std::size_t size) {
    const std::vector<std::uint8_t> rgba(4 * 4 * 4, 200);
    std::string bytes = devbackend::encodePng(4, 4, rgba);
    if (size < bytes.size() + 4 * 15) return {};
    bytes.append((size - bytes.size()) % 4, '\0');
    const std::size_t floats = (size - bytes.size()) / 4 - 1;
    bytes = devbackend::appendMapTrailer(bytes, {-180, 180, -90, 90, 1, 1, 10, 360, 0, 1, 0, 0, 0, 0});
    // The count goes last, after the ignored floats.
    bytes.resize(bytes.size() - 4);
    bytes.append(4 * (floats - 14), '\0');
    const float count = static_cast<float>(floats);
    const auto* raw = reinterpret_cast<const char*>(&count);
    bytes.append(raw, raw + 4);
    return net::Data(bytes.begin(), bytes.end());
}

}  // namespace kelvra::testing
