#pragma once
// One map forecast frame of the map-data server, decoded into a grid of (u, v) pairs.
//
// A frame is a PNG image whose pixels encode the values, followed by a trailer of little-endian
// single-precision floats: N header floats (the first 14 are GFSMapDataStructure, further ones are
// ignored), then N itself. Red carries the magnitude (red / 255 × rmax), green the direction the
// wind comes from (green / 255 × gmax degrees) in wind, current and gust frames; blue and alpha are
// only scaled on request. Pixel (column c, row r) has row 0 at the top (north).
//
// Frames come from the network, so `initWithPNGData` checks the trailer and the header before use
// and refuses a frame whose trailer is malformed (count below 14 or not whole, header outside the
// data, a non-finite header float, dx or dy not positive, lon2 <= lon1 or lat2 <= lat1). A PNG that
// cannot be decoded (or is larger than the limits below) gives a 0 x 0 frame: its header is kept,
// and every lookup answers (0, 0) without touching the empty buffers.
//
// Threads: a frame may be created on any queue. The PNG decode runs on the calling thread (the
// decoder keeps no shared state), so nothing waits for the main queue and the main thread may wait
// for a decode elsewhere. Once made, a frame is only read, from any thread; `cleanWorldTexture`
// and `setForcedLayer` change it and are called on the main thread while no one else reads it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/forecast/color_gradient.h"
#include "app/forecast/color_utils.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/geometry/geometry.h"
#include "platform/services/location_source.h"

namespace kelvra {

// The wind animation's texture of one frame; the frame only holds it.
class ForecastAnimationWorldTexture;

// The field of a frame, as the server names it.
enum KLVMapForecastLayer : std::int64_t {
    KLVMapForecastLayerWind = 0,
    KLVMapForecastLayerPrate = 1,      // precipitation amount
    KLVMapForecastLayerPrateHour = 2,  // precipitation per hour
    KLVMapForecastLayerCurrent = 3,    // sea currents
    KLVMapForecastLayerGust = 4,
};

enum GFSMapDataResolution : std::int64_t {
    GFSMapDataResolutionLow = 0,
    GFSMapDataResolutionMid = 1,
    GFSMapDataResolutionHigh = 2,
};

// "wind", "prate", "prate-hour", "current", "gust". Any other value is a programming error: the
// program stops with "backendString != nil".
std::string KLVMapForecastLayerBackendString(KLVMapForecastLayer layer);
// "low", "mid", "high". Any other value stops the program ("false").
std::string GFSMapDataResoulutionBackendString(GFSMapDataResolution resolution);

// The 14 header floats of a frame, in this order.
struct GFSMapDataStructure {
    float lon1 = 0;  // west edge, degrees
    float lon2 = 0;  // east edge
    float lat1 = 0;  // south edge
    float lat2 = 0;  // north edge
    float dx = 0;    // longitude step between neighbouring pixels
    float dy = 0;    // latitude step between neighbouring rows
    float rmax = 0;  // value of red 255
    float gmax = 0;  // value of green 255 (degrees for direction frames)
    float bmax = 0;
    float amax = 0;
    float layerType = 0;  // KLVMapForecastLayer as a float
    float fromTs = 0;     // Unix time of the forecast moment; <= 0 when absent
    float toTs = 0;
    float generatedAtTs = 0;

    static constexpr std::size_t kFieldCount = 14;
    std::array<float, kFieldCount> fields() const;
    static GFSMapDataStructure fromFields(const std::array<float, kFieldCount>& fields);
};

// One pair of the grid.
struct KLVMapDataUVItem {
    float u = 0;
    float v = 0;

    friend bool operator==(const KLVMapDataUVItem&, const KLVMapDataUVItem&) = default;
};

std::ostream& operator<<(std::ostream& os, const KLVMapDataUVItem& item);

// Turns a screen point of the map view into a coordinate (the map kit's current projection).
using KLVMapProjection = std::function<LocationCoordinate2D(Point screenPoint)>;

class GFSMapData {
public:
    // Images above these sizes are not decoded (the frame becomes 0 x 0).
    static constexpr std::uint32_t kMaxImageSide = 16384;
    static constexpr std::uint64_t kMaxImagePixels = 4096ull * 4096ull;

    // Reads the trailer, then decodes the grid. A malformed trailer gives an Error of domain
    // "GFSMapData" (code 1) that says what is wrong.
    static Result<std::shared_ptr<GFSMapData>> initWithPNGData(std::vector<std::uint8_t> pngData);

    GFSMapData(const GFSMapData&) = delete;
    GFSMapData& operator=(const GFSMapData&) = delete;
    ~GFSMapData();

    const std::vector<std::uint8_t>& pngData() const { return pngData_; }
    const GFSMapDataStructure& structure() const { return structure_; }
    std::uint64_t width() const { return width_; }
    std::uint64_t height() const { return height_; }
    // W × H × 4 bytes: red, green, blue, alpha (premultiplied) per pixel, rows from the top.
    std::span<const std::uint8_t> bitmapData() const { return {bitmapData_.get(), bitmapSize()}; }
    // W × H pairs in the same order.
    std::span<const KLVMapDataUVItem> uvItems() const { return {uvItems_.get(), pixelCount()}; }
    float speedMax() const { return speedMax_; }

    // The layer of `layerType`: exactly 1, 2, 3 or 4 give that layer, anything else wind.
    KLVMapForecastLayer layer() const;
    // −1 until set. Setting another value decodes the grid again (the decoder still reads the
    // layer from the header); the same value does nothing.
    std::int64_t forcedLayer() const { return forcedLayer_; }
    void setForcedLayer(std::int64_t forcedLayer);

    const std::shared_ptr<ForecastAnimationWorldTexture>& worldTexture() const { return worldTexture_; }
    void setWorldTexture(std::shared_ptr<ForecastAnimationWorldTexture> texture) { worldTexture_ = std::move(texture); }
    // Drops the world texture and the buffers and decodes the grid again from pngData.
    void cleanWorldTexture();

    // The pixel index of a coordinate: rows and columns counted from lat1 and lon1, cut to whole
    // numbers and kept inside the grid (the southernmost row is the bottom row of the image).
    std::uint64_t indexForLat(double latitude, double longitude) const;
    // The pair at indexForLat; nullptr for a 0 x 0 frame.
    const KLVMapDataUVItem* uvItemForLat(double latitude, double longitude) const;

    // Bilinear (u, v) between grid nodes.
    KLVMapDataUVItem uvForCoordinate(LocationCoordinate2D coordinate) const;
    // The interpolated u: the amount of a precipitation frame.
    double prateMMForCoordinate(LocationCoordinate2D coordinate) const;
    // (s, t) = ((lon − lon1) / (lon2 − lon1), 1 − (lat − lat1) / (lat2 − lat1)).
    std::pair<double, double> uvTexForCoordinate(LocationCoordinate2D coordinate) const;
    // The four channels of the pixel at indexForLat scaled by rmax, gmax, bmax and amax; zeros for
    // a 0 x 0 frame.
    KLVColorStruct dataForPivotCoordinate(LocationCoordinate2D coordinate) const;

    std::optional<Date> fromDate() const;
    std::optional<Date> generatedAtDate() const;

    // The colour block of the frame's layer: wind speed colours for wind and gust, precipitation
    // colours for both precipitation layers, none (empty) for currents.
    KLVColorFunctor klv_colorFunctorForCurrentLayer() const;

    // Writes the channel values of the four nodes around the coordinate, one line per call of
    // `log` (the standard error stream when empty).
    void printValuesWithNearbyCoordinate(LocationCoordinate2D coordinate,
                                         const std::function<void(const std::string&)>& log = {}) const;

    // "mid" for 1, "high" for 2, "low" for anything else.
    static std::string typeByResolution(std::int64_t resolution);

    // The direction tables: sin and cos of k / 100 degrees, k in 0..35999.
    static const std::array<float, 36000>& sinTable();
    static const std::array<float, 36000>& cosTable();

private:
    struct FreeDeleter {
        void operator()(void* p) const;
    };
    GFSMapData(std::vector<std::uint8_t> pngData, const GFSMapDataStructure& structure, std::size_t pngLength);

    void prepareUVItems();
    std::size_t pixelCount() const { return static_cast<std::size_t>(width_ * height_); }
    std::size_t bitmapSize() const { return pixelCount() * 4; }

    std::vector<std::uint8_t> pngData_;
    std::size_t pngLength_ = 0;  // the PNG stream: the bytes before the trailer
    GFSMapDataStructure structure_;
    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    std::unique_ptr<std::uint8_t[], FreeDeleter> bitmapData_;
    std::unique_ptr<KLVMapDataUVItem[], FreeDeleter> uvItems_;
    // Where the bilinear lookup's grid nodes fall, made with the grid: the row start (row × width,
    // −1 outside the frame) of the latitude k × dy and the column (−1 outside) of the longitude
    // k × dx, for k from the first step on. Other k are placed by computing.
    std::vector<std::int64_t> rowStartOfStep_;
    std::int64_t firstRowStep_ = 0;
    std::vector<std::int64_t> columnOfStep_;
    std::int64_t firstColumnStep_ = 0;
    friend class GFSMapDataBilinear;
    float speedMax_ = 0;
    std::int64_t forcedLayer_ = -1;
    std::shared_ptr<ForecastAnimationWorldTexture> worldTexture_;
};

// The pair of the cell at a coordinate: (0, 0) without a frame, for an empty frame and outside
// [lat1, lat2] × [lon1, lon2] (longitudes below −179.75 are taken 360° further east).
std::pair<double, double> KLVMapDataUVItemClamped(const GFSMapData* frame, double latitude, double longitude);
// Bilinear (u, v) at a coordinate into a particle vertex record (screen x, screen y, u, v, then
// 0.7, 0.5, 0, 1).
void KLVMapDataInterpolatedUV(const GFSMapData* frame, std::span<float, 8> vertex, double latitude, double longitude);
// The same for many coordinates: record i is the `stride` floats from records[i × stride] (at
// least 8), written as KLVMapDataInterpolatedUV writes its record. The grid cells of a batch are
// fetched ahead of its arithmetic, so this is faster than one lookup at a time.
void KLVMapDataInterpolatedUVs(const GFSMapData* frame, std::span<const LocationCoordinate2D> coordinates,
                               std::span<float> records, std::size_t stride);
// The same at the record's screen point, through the map's projection.
void KLVMapDataUVForPoint(const KLVMapProjection& projection, const GFSMapData* frame, std::span<float, 8> vertex);

}  // namespace kelvra
