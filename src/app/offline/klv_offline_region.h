#pragma once
// Offline map regions: the bounding box of a region and its text form, the immutable record of
// one region with its copying mutations, and the map server's answer to a tile-set request.
//
// A region has two states: created without a tile file (`KLVOfflineRegionStateNotDownloaded`) and
// ready with its unpacked MBTiles file (`KLVOfflineRegionStateDownloaded`); every other stage of
// its download shows in which fields are filled. Records are values: every change makes a copy.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

struct Error;

struct KLVBBox {
    KLVCoordinate2D northEast;  // the greater latitude, the eastern longitude
    KLVCoordinate2D southWest;  // the smaller latitude, the western longitude
    friend bool operator==(const KLVBBox&, const KLVBBox&) = default;
};

KLVBBox KLVBBoxMake(KLVCoordinate2D southWest, KLVCoordinate2D northEast);
KLVBBox KLVBBoxZero();
// The north-west corner.
KLVCoordinate2D KLVOfflineRegionCoordinateMake(const KLVBBox& box);
// The south-east corner.
KLVCoordinate2D KLVOfflineRegionCoordinateMakeSwapped(const KLVBBox& box);
// "west,south,east,north", six digits after the point each ("2.100000,41.300000,2.300000,41.500000").
std::string KLVBBoxString(const KLVBBox& box);
// The box of the text form; `KLVBBoxZero` unless there are exactly four comma-separated parts. A
// part that is no number reads 0.
KLVBBox KLVBBoxFromString(const std::string& string);

// The map tiles of zoom `minZoom` to `maxZoom` (both included) that cover the box: Web Mercator
// tiles, latitudes clamped to the projection's limit; a box whose western longitude lies east of
// its eastern one crosses the 180th meridian.
std::uint64_t KLVOfflineRegionTileCount(const KLVBBox& box, int minZoom, int maxZoom);
// About how many bytes an offline map of the box downloads before the user asks for it: its zipped
// tiles of zoom 0 to `maxZoom` and the world wind forecast that comes with every offline map.
std::int64_t KLVOfflineRegionEstimatedDownloadBytes(const KLVBBox& box, int maxZoom);

enum class KLVOfflineRegionState : std::uint64_t {
    KLVOfflineRegionStateNotDownloaded = 0,
    KLVOfflineRegionStateDownloaded = 1,
};
inline constexpr auto KLVOfflineRegionStateNotDownloaded = KLVOfflineRegionState::KLVOfflineRegionStateNotDownloaded;
inline constexpr auto KLVOfflineRegionStateDownloaded = KLVOfflineRegionState::KLVOfflineRegionStateDownloaded;

struct KLVOfflineRegionAPIResponse {
    std::string mbtilesURL;      // download address of the zipped tile file
    std::string mapVersion;
    std::uint64_t filesizeBytes = 0;
    std::uint64_t zipfilesizeBytes = 0;
};

class KLVOfflineRegion {
public:
    KLVOfflineRegion(std::string identifier, KLVBBox bbox);
    KLVOfflineRegion(std::string identifier, KLVBBox bbox, KLVOfflineRegionState state,
                     std::optional<std::string> lastError, std::optional<std::string> mapVersion,
                     std::optional<std::string> remoteFileURL, std::optional<std::filesystem::path> localFileURL,
                     std::uint64_t zipExpectedBytes, std::uint64_t expectedBytes, std::uint64_t receivedBytes);

    const std::string& identifier() const { return identifier_; }
    KLVOfflineRegionState state() const { return state_; }
    const KLVBBox& bbox() const { return bbox_; }
    const std::optional<std::string>& remoteFileURL() const { return remoteFileURL_; }
    const std::optional<std::filesystem::path>& localFileURL() const { return localFileURL_; }
    std::uint64_t zipExpectedBytes() const { return zipExpectedBytes_; }
    std::uint64_t expectedBytes() const { return expectedBytes_; }
    std::uint64_t receivedBytes() const { return receivedBytes_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    const std::optional<std::string>& mapVersion() const { return mapVersion_; }

    // The server prepared the tile set: its address, version and sizes; nothing received yet.
    KLVOfflineRegion mutateWithAPIResponse(const KLVOfflineRegionAPIResponse& response) const;
    // The error's description becomes `lastError`; none clears it.
    KLVOfflineRegion mutateWithError(const Error* error) const;
    KLVOfflineRegion mutateWithReceivedBytes(std::uint64_t receivedBytes) const;
    // The tile file is in place: state 1, no error.
    KLVOfflineRegion mutateWithLocalFileURL(const std::filesystem::path& localFileURL) const;

    friend bool operator==(const KLVOfflineRegion&, const KLVOfflineRegion&) = default;

private:
    std::string identifier_;
    KLVBBox bbox_;
    KLVOfflineRegionState state_ = KLVOfflineRegionStateNotDownloaded;
    std::optional<std::string> lastError_;
    std::optional<std::string> mapVersion_;
    std::optional<std::string> remoteFileURL_;
    std::optional<std::filesystem::path> localFileURL_;
    std::uint64_t zipExpectedBytes_ = 0;
    std::uint64_t expectedBytes_ = 0;
    std::uint64_t receivedBytes_ = 0;
};

}  // namespace kelvra
