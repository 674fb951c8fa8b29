/*
 * Computes with map boxes and builds changed copies of region records. A box gives a tile count,
 * summed over zoom levels, and from that count comes an estimate of the download size. Boxes also
 * go to and from a comma-separated text whose order, longitude first, is the reverse of the
 * coordinate's own field order. The mutate methods leave the region they are called on untouched
 * and return a copy, so a caller must keep the result for a change to last.
 */
#include "app/offline/klv_offline_region.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"
#include "platform/foundation/error.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

// The arguments come south-west first but the box's fields start with north-east, hence the swap.
KLVBBox KLVBBoxMake(KLVCoordinate2D southWest, KLVCoordinate2D northEast) { return {northEast, southWest}; }

KLVBBox KLVBBoxZero() { return {}; }

namespace {

// What the map server's packs weigh, as measured: the zipped tile file a fixed part and about
// 600 bytes a tile (more over land, less over open sea), the world wind forecast (57 frames of
// half a degree) about 15 MB.
constexpr double kZippedBytesPerTile = 600;
constexpr double kZipBaseBytes = 100 * 1024;
constexpr double kWorldForecastBytes = 15e6;

// Web Mercator's square world ends at this latitude; nearer the poles the projection runs off
// towards infinity.
constexpr double kMaxMercatorLatitude = 85.0511287798066;

double tileX(double longitude, double tiles) {
    // Longitude 180 computes to `tiles`, one past the last column, so the clamp puts it in column
    // `tiles - 1`.
    return std::clamp(std::floor((longitude + 180) / 360 * tiles), 0.0, tiles - 1);
}

// Rows count from the north: at zoom 1 the equator gives y = 1, the first row of the southern
// half.
double tileY(double latitude, double tiles) {
    const double phi = std::clamp(latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude) * M_PI / 180;
    const double y = (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / M_PI) / 2 * tiles;
    return std::clamp(std::floor(y), 0.0, tiles - 1);
}

}  // namespace

std::uint64_t KLVOfflineRegionTileCount(const KLVBBox& box, int minZoom, int maxZoom) {
    const double coordinates[] = {box.southWest.latitude, box.southWest.longitude, box.northEast.latitude,
                                  box.northEast.longitude};
    // NaN passes through `std::clamp` unchanged, so it must be caught before the sums; such a box
    // counts 0 tiles.
    if (std::any_of(std::begin(coordinates), std::end(coordinates), [](double v) { return !std::isfinite(v); }))
        return 0;
    const double west = std::clamp(box.southWest.longitude, -180.0, 180.0);
    const double east = std::clamp(box.northEast.longitude, -180.0, 180.0);
    double count = 0;
    for (int zoom = std::max(minZoom, 0); zoom <= std::min(maxZoom, 30); ++zoom) {
        const double tiles = std::ldexp(1.0, zoom);
        // West greater than east means the box crosses the 180 degree meridian, so columns run
        // from west to the edge and on from column 0. At zoom 2, from 170 to -170, that is 4 - 3 +
        // 0 + 1 = 2 columns.
        const double columns = west <= east ? tileX(east, tiles) - tileX(west, tiles) + 1
                                            : tiles - tileX(west, tiles) + tileX(east, tiles) + 1;
        // The southern edge has the larger row number, so the plain difference would be negative.
        const double rows = std::abs(tileY(box.southWest.latitude, tiles) - tileY(box.northEast.latitude, tiles)) + 1;
        count += columns * rows;
    }
    return saturatingCast<std::uint64_t>(count);
}

std::int64_t KLVOfflineRegionEstimatedDownloadBytes(const KLVBBox& box, int maxZoom) {
    const double tiles = static_cast<double>(KLVOfflineRegionTileCount(box, 0, maxZoom));
    // A single tile gives 102400 + 600 + 15000000 = 15103000 bytes; the fixed parts count even
    // when there are no tiles.
    return saturatingCast<std::int64_t>(kZipBaseBytes + tiles * kZippedBytesPerTile + kWorldForecastBytes);
}

// The north-west corner; the swapped variant below gives the south-east one.
KLVCoordinate2D KLVOfflineRegionCoordinateMake(const KLVBBox& box) {
    return {box.northEast.latitude, box.southWest.longitude};
}

KLVCoordinate2D KLVOfflineRegionCoordinateMakeSwapped(const KLVBBox& box) {
    return {box.southWest.latitude, box.northEast.longitude};
}

std::string KLVBBoxString(const KLVBBox& box) {
    // Like "%lf" in the C locale, whatever locale the process runs in.
    std::string out;
    for (const double value : {box.southWest.longitude, box.southWest.latitude, box.northEast.longitude,
                               box.northEast.latitude}) {
        if (!out.empty()) out += ',';
        // The largest double takes 309 digits before the point, so with sign, point and six
        // decimals it still fits.
        char buffer[400];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        out.append(buffer, ec == std::errc() ? end : buffer);
    }
    return out;
}

KLVBBox KLVBBoxFromString(const std::string& string) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto comma = string.find(',', start);
        parts.push_back(string.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Empty text yields one empty part, so it too becomes the zero box.
    if (parts.size() != 4) return KLVBBoxZero();
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = doubleValueSafe(nlohmann::json(parts[static_cast<std::size_t>(i)]));
    // "10,50,20,60" becomes south-west latitude 50, longitude 10 and north-east latitude 60,
    // longitude 20.
    return KLVBBoxMake({v[1], v[0]}, {v[3], v[2]});
}

KLVOfflineRegion::KLVOfflineRegion(std::string identifier, KLVBBox bbox)
    : identifier_(std::move(identifier)), bbox_(bbox) {}

KLVOfflineRegion::KLVOfflineRegion(std::string identifier, KLVBBox bbox, KLVOfflineRegionState state,
                                   std::optional<std::string> lastError, std::optional<std::string> mapVersion,
                                   std::optional<std::string> remoteFileURL,
                                   std::optional<std::filesystem::path> localFileURL, std::uint64_t zipExpectedBytes,
                                   std::uint64_t expectedBytes, std::uint64_t receivedBytes)
    : identifier_(std::move(identifier)), bbox_(bbox), state_(state), lastError_(std::move(lastError)),
      mapVersion_(std::move(mapVersion)), remoteFileURL_(std::move(remoteFileURL)),
      localFileURL_(std::move(localFileURL)), zipExpectedBytes_(zipExpectedBytes), expectedBytes_(expectedBytes),
      receivedBytes_(receivedBytes) {}

// The state and local file are kept; the received count restarts at 0 because it belonged to the
// earlier download.
KLVOfflineRegion KLVOfflineRegion::mutateWithAPIResponse(const KLVOfflineRegionAPIResponse& response) const {
    KLVOfflineRegion copy = *this;
    copy.mapVersion_ = response.mapVersion;
    copy.remoteFileURL_ = response.mbtilesURL;
    copy.zipExpectedBytes_ = response.zipfilesizeBytes;
    copy.expectedBytes_ = response.filesizeBytes;
    copy.receivedBytes_ = 0;
    copy.lastError_.reset();
    return copy;
}

// Null clears the stored message; the state stays the same either way.
KLVOfflineRegion KLVOfflineRegion::mutateWithError(const Error* error) const {
    KLVOfflineRegion copy = *this;
    copy.lastError_ = error ? std::optional<std::string>(error->description) : std::nullopt;
    return copy;
}

KLVOfflineRegion KLVOfflineRegion::mutateWithReceivedBytes(std::uint64_t receivedBytes) const {
    KLVOfflineRegion copy = *this;
    copy.receivedBytes_ = receivedBytes;
    copy.lastError_.reset();
    return copy;
}

// Of the mutate methods, only this one changes the state, so file path and downloaded state are
// set together.
KLVOfflineRegion KLVOfflineRegion::mutateWithLocalFileURL(const std::filesystem::path& localFileURL) const {
    KLVOfflineRegion copy = *this;
    copy.localFileURL_ = localFileURL;
    copy.state_ = KLVOfflineRegionStateDownloaded;
    copy.lastError_.reset();
    return copy;
}

}  // namespace kelvra
