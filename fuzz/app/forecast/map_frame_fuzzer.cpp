// Any bytes as a map frame: the trailer checks, the PNG decode and every lookup must end without a
// crash or a sanitizer report. Inputs whose first byte is odd get a well-formed trailer appended, so
// that most runs reach the PNG decoder; the others are taken as they are.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/forecast/gfs_map_data.h"

namespace {

void appendFloat(std::vector<std::uint8_t>& bytes, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void exercise(kelvra::GFSMapData& frame) {
    const kelvra::GFSMapDataStructure& s = frame.structure();
    const double lats[] = {s.lat1, s.lat2, (s.lat1 + s.lat2) / 2, s.lat1 - 1, s.lat2 + s.dy, -90, 90};
    const double lons[] = {s.lon1, s.lon2, (s.lon1 + s.lon2) / 2, s.lon2 + s.dx, -179.9, 180};
    std::array<float, 8> vertex{};
    for (double lat : lats) {
        for (double lon : lons) {
            (void)frame.uvItemForLat(lat, lon);
            (void)frame.dataForPivotCoordinate({lat, lon});
            (void)frame.uvTexForCoordinate({lat, lon});
            (void)kelvra::KLVMapDataUVItemClamped(&frame, lat, lon);
            kelvra::KLVMapDataInterpolatedUV(&frame, vertex, lat, lon);
        }
    }
    std::uint64_t sum = 0;
    for (std::uint8_t b : frame.bitmapData()) sum += b;
    for (const auto& item : frame.uvItems()) sum += item.u > 0;
    (void)sum;
    (void)frame.fromDate();
    (void)frame.generatedAtDate();
    (void)frame.klv_colorFunctorForCurrentLayer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        const float header[14] = {-2, 2, -1, 1, 0.5f, 0.5f, 40, 360, 1, 1, static_cast<float>((data[0] >> 1) % 6), 1.7e9f, 0, 0};
        for (float f : header) appendFloat(bytes, f);
        appendFloat(bytes, 14);
    }
    auto frame = kelvra::GFSMapData::initWithPNGData(std::move(bytes));
    if (frame.ok()) exercise(*frame.value());
    return 0;
}
