/*
 * Parses a frame's trailer, decodes its PNG into one (u, v) pair per pixel and answers coordinate
 * lookups on that grid, singly or in batches. initWithPNGData checks the header and passes the
 * bytes to the private constructor, whose prepareUVItems fills the buffers, sets the size and then
 * has GFSMapDataBilinear build its step tables. Some lookups pick the single cell of indexForLat;
 * the interpolating ones place a coordinate among grid nodes and blend up to four cells. A width
 * and height of zero mark a frame without buffers, which the lookups test before reading them.
 * cleanWorldTexture decodes again and replaces the buffers, so pointers and spans taken earlier
 * end there.
 */
#include "app/forecast/gfs_map_data.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <numbers>
#include <optional>
#include <ostream>

#include <spng.h>

#include "platform/foundation/numeric.h"

namespace kelvra {
namespace {

constexpr const char* kErrorDomain = "GFSMapData";
// One entry per hundredth of a degree, 360 × 100. The header spells the same 36000 in the types of
// sinTable and cosTable, so the two must change together.
constexpr std::size_t kDirectionCount = 36000;

Error frameError(std::string description) {
    return Error::make(kErrorDomain, 1, std::move(description));
}

// Assembles the value byte by byte, so it works at any address and on any host byte order. The
// trailer follows a PNG stream of arbitrary length and need not be aligned for floats.
float littleEndianFloat(const std::uint8_t* p) {
    const std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                               std::uint32_t(p[3]) << 24;
    return std::bit_cast<float>(bits);
}

struct DirectionTables {
    std::array<float, kDirectionCount> sin;
    std::array<float, kDirectionCount> cos;
};

// Built on first use; the language makes the initialisation of a local static safe when several
// threads decode at once. The tables are never deleted, so references to them stay valid until the
// process ends.
const DirectionTables& directionTables() {
    static const DirectionTables* tables = [] {
        auto* t = new DirectionTables();
        for (std::size_t k = 0; k < kDirectionCount; ++k) {
            // The angle is rounded to single precision in degrees and again in radians before the
            // sine is taken. Doing it all in double would change the last bits of table entries.
            const float degrees = static_cast<float>(static_cast<double>(k) / 100.0);
            const float theta = static_cast<float>(static_cast<double>(degrees) * std::numbers::pi / 180.0);
            t->sin[k] = std::sin(theta);
            t->cos[k] = std::cos(theta);
        }
        return t;
    }();
    return *tables;
}

// The table index of a green byte: the angle green / 255 × gmax in hundredths of a degree, cut
// toward zero and reduced modulo 360° (360° is north like 0°).
std::size_t directionIndex(std::uint8_t green, float gmax) {
    const float degrees = static_cast<float>(static_cast<double>(green) / 255.0 * static_cast<double>(gmax));
    const std::int64_t k = saturatingInt64(static_cast<double>(degrees * 100.0f));
    const std::int64_t n = static_cast<std::int64_t>(kDirectionCount);
    // The second modulo brings a negative remainder back into range: green 255 with gmax −90 gives
    // k = −9000, then 27000, the entry of 270°. With gmax 360 the same byte gives 36000, which
    // becomes entry 0.
    return static_cast<std::size_t>(((k % n) + n) % n);
}

// c × a / 255 rounded to the nearest integer, as a premultiplying draw stores it.
inline std::uint8_t premultiply(std::uint32_t c, std::uint32_t a) {
    // Works without a division: c = 200 and a = 128 give p = 25728, then (25728 + 100) >> 8 = 100,
    // where the exact quotient is 100.39.
    const std::uint32_t p = c * a + 128;
    return static_cast<std::uint8_t>((p + (p >> 8)) >> 8);
}

// Owns the decoder context for the length of one decode, so each early return in prepareUVItems
// frees it.
struct SpngContext {
    // The zlib checksum is left unchecked: the chunk checksums, which spng does check, already
    // cover every compressed byte.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
    ~SpngContext() {
        if (ctx) spng_ctx_free(ctx);
    }
};

}  // namespace

// --- Names ---

std::string KLVMapForecastLayerBackendString(KLVMapForecastLayer layer) {
    switch (layer) {
    case KLVMapForecastLayerWind: return "wind";
    case KLVMapForecastLayerPrate: return "prate";
    case KLVMapForecastLayerPrateHour: return "prate-hour";
    case KLVMapForecastLayerCurrent: return "current";
    case KLVMapForecastLayerGust: return "gust";
    }
    // Reached only by a value that is none of the enumerators, since each case above returns.
    std::fputs("backendString != nil\n", stderr);
    std::abort();
}

std::string GFSMapDataResoulutionBackendString(GFSMapDataResolution resolution) {
    switch (resolution) {
    case GFSMapDataResolutionLow: return "low";
    case GFSMapDataResolutionMid: return "mid";
    case GFSMapDataResolutionHigh: return "high";
    }
    std::fputs("false\n", stderr);
    std::abort();
}

std::string GFSMapData::typeByResolution(std::int64_t resolution) {
    switch (resolution) {
    case GFSMapDataResolutionMid: return "mid";
    case GFSMapDataResolutionHigh: return "high";
    default: return "low";
    }
}

std::array<float, GFSMapDataStructure::kFieldCount> GFSMapDataStructure::fields() const {
    return {lon1, lon2, lat1, lat2, dx, dy, rmax, gmax, bmax, amax, layerType, fromTs, toTs, generatedAtTs};
}

// Fills the struct by position, so the order here, in fields() and in the struct's declaration
// must stay the same; it is also the order of the floats in the trailer.
GFSMapDataStructure GFSMapDataStructure::fromFields(const std::array<float, kFieldCount>& f) {
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13]};
}

std::ostream& operator<<(std::ostream& os, const KLVMapDataUVItem& item) {
    return os << "(" << item.u << ", " << item.v << ")";
}

const std::array<float, 36000>& GFSMapData::sinTable() {
    return directionTables().sin;
}

const std::array<float, 36000>& GFSMapData::cosTable() {
    return directionTables().cos;
}

// The bilinear lookup. Each coordinate is placed in the grid first: the four nodes around it (their
// latitudes and longitudes the multiples of dy and dx below and above it), each node a cell of the
// frame as KLVMapDataUVItemClamped finds it, or none outside the frame. A node's row and column
// depend on its multiple alone, so the frame keeps them in tables; the arithmetic stays the one of
// a single lookup, so every value is the same however the lookups are made.
class GFSMapDataBilinear {
public:
    // Borrows the frame and keeps a raw pointer to its pairs. An instance must not outlive the
    // frame or be used across a new decode, which frees that buffer.
    explicit GFSMapDataBilinear(const GFSMapData& frame)
        : frame_(frame), s_(frame.structure_), items_(frame.uvItems_.get()), dy_(s_.dy), dx_(s_.dx) {}

    // Needs width_ and height_ already set, because rowStart and column compute with them; with a
    // height of zero, height_ − 1 would wrap around.
    static void makeTables(GFSMapData& frame) {
        const GFSMapDataBilinear grid(frame);
        const GFSMapDataStructure& s = frame.structure_;
        const auto table = [](double low, double high, double step, std::int64_t& first, auto placeOf) {
            std::vector<std::int64_t> places;
            // Two spare steps on each side also cover nodes just beyond the edges, stored as −1.
            // For latitudes −90 to 90 and a step of 0.5, the steps run from −182 to 182: 365
            // entries, the first two and the last two outside the frame.
            const double from = std::floor(low / step) - 2;
            const double to = std::ceil(high / step) + 2;
            // A very fine step would need a huge table. It is then left empty, and the lookups
            // compute each place instead, with the same result.
            if (!(to - from < static_cast<double>(kMaxTable))) return places;
            first = static_cast<std::int64_t>(from);
            places.resize(static_cast<std::size_t>(to - from) + 1);
            // The product is formed just as rowStartOfStep and columnOfStep form it when they fall
            // back to computing, so a stored place and a computed one agree to the last bit.
            for (std::size_t i = 0; i < places.size(); ++i) places[i] = placeOf((from + static_cast<double>(i)) * step);
            return places;
        };
        frame.rowStartOfStep_ = table(s.lat1, s.lat2, grid.dy_, frame.firstRowStep_,
                                      [&](double latitude) { return grid.rowStart(latitude); });
        // Spans at least −180 to 180 whatever the frame's edges, since column() moves longitudes
        // below −179.75 east by 360° and these may land inside the frame.
        frame.columnOfStep_ = table(std::min<double>(s.lon1, -180), std::max<double>(s.lon2, 180), grid.dx_,
                                    frame.firstColumnStep_, [&](double longitude) { return grid.column(longitude); });
    }

    // A coordinate's nodes: cell indices (−1: none) and the weights between them.
    struct Placement {
        enum class Kind : std::uint8_t { None, Node, Line, Square } kind = Kind::None;
        std::int64_t cells[4] = {-1, -1, -1, -1};
        double weight = 0;     // along the first pair of cells (a line's only weight)
        double offset = 0;     // a square: latitude above its southern nodes
        double separation = 0; // a square: latitude between its southern and northern nodes
    };

    // Finds the nodes and weights without reading the pairs, so that a batch can prefetch between
    // place and value. With steps of 0.5, latitude 10.2 and longitude 20.1 lie between 10 and 10.5
    // and between 20 and 20.5: weight 0.2, offset 0.2, separation 0.5.
    [[gnu::always_inline]] Placement place(double latitude, double longitude) const {
        Placement p;
        // Keeps NaN and infinity out of the arithmetic below; the placement stays None and value()
        // answers (0, 0).
        if (!std::isfinite(latitude) || !std::isfinite(longitude)) return p;
        const double y = latitude / dy_;
        const double x = longitude / dx_;
        const double ySouth = std::floor(y), yNorth = std::ceil(y);
        const double xWest = std::floor(x), xEast = std::ceil(x);
        const double lat0 = ySouth * dy_, lat1 = yNorth * dy_;
        const double lon0 = xWest * dx_, lon1 = xEast * dx_;
        // Floor and ceiling coincide when the coordinate sits on a multiple of the step. Such an
        // axis has no interval to divide by, so it is left out of the interpolation, and its cell
        // is found from the coordinate itself.
        if (lat0 == lat1 && lon0 == lon1) {
            p.kind = Placement::Kind::Node;
            p.cells[0] = cell(rowStart(latitude), column(longitude));
        } else if (lat0 != lat1 && lon0 != lon1) {
            p.kind = Placement::Kind::Square;
            const std::int64_t r0 = rowStartOfStep(ySouth), r1 = rowStartOfStep(yNorth);
            const std::int64_t c0 = columnOfStep(xWest), c1 = columnOfStep(xEast);
            // The order is south-west, south-east, north-west, north-east; value() relies on it to
            // blend along longitude first and then along latitude.
            p.cells[0] = cell(r0, c0);
            p.cells[1] = cell(r0, c1);
            p.cells[2] = cell(r1, c0);
            p.cells[3] = cell(r1, c1);
            p.weight = (longitude - lon0) / (lon1 - lon0);
            p.offset = latitude - lat0;
            p.separation = lat1 - lat0;
        } else if (lat0 == lat1) {
            p.kind = Placement::Kind::Line;
            const std::int64_t r = rowStart(latitude);
            p.cells[0] = cell(r, columnOfStep(xWest));
            p.cells[1] = cell(r, columnOfStep(xEast));
            p.weight = (longitude - lon0) / (lon1 - lon0);
        } else {
            p.kind = Placement::Kind::Line;
            const std::int64_t c = column(longitude);
            p.cells[0] = cell(rowStartOfStep(ySouth), c);
            p.cells[1] = cell(rowStartOfStep(yNorth), c);
            p.weight = (latitude - lat0) / (lat1 - lat0);
        }
        return p;
    }

    // Only a hint to the processor: it changes no result, and cells of −1 are skipped because they
    // have no address in the grid.
    [[gnu::always_inline]] void prefetch(const Placement& p) const {
        for (const std::int64_t c : p.cells) {
            if (c >= 0) __builtin_prefetch(items_ + c);
        }
    }

    [[gnu::always_inline]] std::pair<double, double> value(const Placement& p) const {
        const auto lerp = [](std::pair<double, double> a, std::pair<double, double> b, double t) {
            return std::pair<double, double>{a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)};
        };
        switch (p.kind) {
        case Placement::Kind::None: break;
        case Placement::Kind::Node: return at(p.cells[0]);
        case Placement::Kind::Line: return lerp(at(p.cells[0]), at(p.cells[1]), p.weight);
        case Placement::Kind::Square: {
            // For weight 0.2, offset 0.2 and separation 0.5, each row is taken a fifth of the way
            // east, and the result lies 0.2 / 0.5 = 0.4 of the way from the southern value to the
            // northern one.
            const auto south = lerp(at(p.cells[0]), at(p.cells[1]), p.weight);
            const auto north = lerp(at(p.cells[2]), at(p.cells[3]), p.weight);
            return {south.first + p.offset * (north.first - south.first) / p.separation,
                    south.second + p.offset * (north.second - south.second) / p.separation};
        }
        }
        return {0, 0};
    }

private:
    // Limits each table to about a million entries of eight bytes, or 8 MiB.
    static constexpr std::size_t kMaxTable = std::size_t{1} << 20;

    // The row start of a latitude, as KLVMapDataUVItemClamped places it.
    [[gnu::noinline]] std::int64_t rowStart(double latitude) const {
        // Negated so that NaN is refused as well as latitudes beyond the edges.
        if (!(latitude >= s_.lat1 && latitude <= s_.lat2)) return -1;
        // Rows are counted from the south and then flipped, as image row 0 is north. With lat1
        // −90, dy 0.5, height 361 and width 720, latitude 10.5 is 201 rows up, so image row 159,
        // and the row start is 114480. The minimum keeps lat2 inside an image with fewer rows than
        // its edges imply.
        const double rowFromSouth = std::max((latitude - s_.lat1) / s_.dy, 0.0);
        const std::uint64_t row =
            frame_.height_ - 1 - std::min(saturatingCast<std::uint64_t>(rowFromSouth), frame_.height_ - 1);
        return static_cast<std::int64_t>(row * frame_.width_);
    }
    [[gnu::noinline]] std::int64_t column(double longitude) const {
        // Must match the shift in KLVMapDataUVItemClamped, or the two lookups disagree near the
        // date line. Longitude −180 becomes 180 and is then tested against the frame's edges.
        if (longitude < -179.75) longitude += 360;
        if (!(longitude >= s_.lon1 && longitude <= s_.lon2)) return -1;
        const double column = std::max((longitude - s_.lon1) / s_.dx, 0.0);
        return static_cast<std::int64_t>(std::min(saturatingCast<std::uint64_t>(column), frame_.width_ - 1));
    }
    // The same of k × dy and k × dx, k a whole number.
    [[gnu::always_inline]] std::int64_t rowStartOfStep(double k) const {
        // The range test is done in floating point, before any cast, because a finite but absurd
        // coordinate can give a k that no 64-bit integer holds.
        const double i = k - static_cast<double>(frame_.firstRowStep_);
        if (i >= 0 && i < static_cast<double>(frame_.rowStartOfStep_.size())) {
            return frame_.rowStartOfStep_[static_cast<std::size_t>(i)];
        }
        return rowStart(k * dy_);
    }
    [[gnu::always_inline]] std::int64_t columnOfStep(double k) const {
        const double i = k - static_cast<double>(frame_.firstColumnStep_);
        if (i >= 0 && i < static_cast<double>(frame_.columnOfStep_.size())) {
            return frame_.columnOfStep_[static_cast<std::size_t>(i)];
        }
        return column(k * dx_);
    }
    // The row start is already multiplied by the width, so a plain sum is the index. If either
    // part is outside the frame, so is the cell.
    static std::int64_t cell(std::int64_t rowStart, std::int64_t column) {
        return rowStart < 0 || column < 0 ? -1 : rowStart + column;
    }
    std::pair<double, double> at(std::int64_t cell) const {
        // A node outside the frame counts as (0, 0), so interpolated values fade towards zero
        // between the last node inside and the first one outside.
        if (cell < 0) return {0, 0};
        return {items_[cell].u, items_[cell].v};
    }

    const GFSMapData& frame_;
    const GFSMapDataStructure& s_;
    const KLVMapDataUVItem* items_;
    double dy_;
    double dx_;
};

// --- Making a frame ---

void GFSMapData::FreeDeleter::operator()(void* p) const {
    // The buffers come from std::malloc in prepareUVItems and must go back through std::free, not
    // delete[].
    std::free(p);
}

Result<std::shared_ptr<GFSMapData>> GFSMapData::initWithPNGData(std::vector<std::uint8_t> pngData) {
    const std::size_t size = pngData.size();
    if (size < 4) return frameError("The frame is shorter than its trailer");
    const float count = littleEndianFloat(pngData.data() + size - 4);
    // The upper end is not tested here; a count too large for the data is caught by the offset
    // check below.
    if (!std::isfinite(count) || count < static_cast<float>(GFSMapDataStructure::kFieldCount) ||
        count != std::trunc(count)) {
        return frameError("The frame's header count is not a whole number of at least 14");
    }
    // The extra 1 is the count itself: 14 header floats take (14 + 1) × 4 = 60 bytes at the end of
    // the data.
    const std::uint64_t offset = saturatingCast<std::uint64_t>(static_cast<double>((count + 1.0f) * 4.0f));
    if (offset > size) return frameError("The frame's header starts before the frame");

    std::array<float, GFSMapDataStructure::kFieldCount> fields{};
    const std::uint8_t* header = pngData.data() + (size - offset);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Stays inside the data, because a count of at least 14 puts 60 bytes or more after this
        // pointer and the loop reads 56. Further header floats lie between these and the count.
        fields[i] = littleEndianFloat(header + 4 * i);
        if (!std::isfinite(fields[i])) return frameError("The frame's header holds a value that is not finite");
    }
    const GFSMapDataStructure structure = GFSMapDataStructure::fromFields(fields);
    // Later code divides by the steps and by the differences of the edges without testing them
    // again, so these checks must come before a frame exists.
    if (!(structure.dx > 0) || !(structure.dy > 0)) return frameError("The frame's grid steps are not positive");
    if (!(structure.lon2 > structure.lon1) || !(structure.lat2 > structure.lat1)) {
        return frameError("The frame's grid edges are out of order");
    }
    const std::size_t pngLength = size - static_cast<std::size_t>(offset);
    // Uses new because the constructor is private and std::make_shared could not reach it. The
    // length comes from the size taken earlier, as the vector is empty-handed once moved.
    return std::shared_ptr<GFSMapData>(new GFSMapData(std::move(pngData), structure, pngLength));
}

// The bytes, the PNG length and the header must be in place before prepareUVItems runs, since it
// reads all three.
GFSMapData::GFSMapData(std::vector<std::uint8_t> pngData, const GFSMapDataStructure& structure, std::size_t pngLength)
    : pngData_(std::move(pngData)), pngLength_(pngLength), structure_(structure) {
    prepareUVItems();
}

GFSMapData::~GFSMapData() = default;

// Starts by resetting the frame to 0 x 0 and stores the new size and buffers only after the last
// row has succeeded. Each early return therefore leaves an empty frame, never a partly decoded
// grid.
void GFSMapData::prepareUVItems() {
    width_ = 0;
    height_ = 0;
    bitmapData_.reset();
    uvItems_.reset();
    rowStartOfStep_.clear();
    columnOfStep_.clear();
    // Set ahead of the returns below, so a frame whose image cannot be decoded still reports the
    // maximum from its header.
    speedMax_ = structure_.rmax;

    // 1. The image, as red, green, blue, alpha bytes.
    SpngContext spng;
    if (!spng.ctx) return;
    spng_set_image_limits(spng.ctx, kMaxImageSide, kMaxImageSide);
    spng_set_chunk_limits(spng.ctx, pngLength_, 64u << 20);
    if (spng_set_png_buffer(spng.ctx, pngData_.data(), pngLength_) != 0) return;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(spng.ctx, &ihdr) != 0) return;
    // Multiplied in 64 bits so the product cannot wrap. The total needs its own limit besides the
    // side limit: 16384 × 1024 just passes, while 16384 × 16384 would be sixteen times too many.
    const std::uint64_t pixels = std::uint64_t(ihdr.width) * ihdr.height;
    if (pixels == 0 || pixels > kMaxImagePixels) return;
    std::size_t imageSize = 0;
    // The decoder's size must equal four bytes per pixel, since the row offsets and convert()
    // below assume exactly that layout.
    if (spng_decoded_image_size(spng.ctx, SPNG_FMT_RGBA8, &imageSize) != 0 || imageSize != pixels * 4) return;
    std::unique_ptr<std::uint8_t[], FreeDeleter> bitmap(static_cast<std::uint8_t*>(std::malloc(imageSize)));
    std::unique_ptr<KLVMapDataUVItem[], FreeDeleter> items(
        static_cast<KLVMapDataUVItem*>(std::malloc(pixels * sizeof(KLVMapDataUVItem))));
    if (!bitmap || !items) return;

    // 2. Premultiplied alpha, and the pairs: magnitude from red, direction from green; each row
    // as soon as it is decoded (while it is still in the cache), or the whole image after an
    // interlaced one is complete.
    const bool directions = layer() == KLVMapForecastLayerWind || layer() == KLVMapForecastLayerCurrent ||
                            layer() == KLVMapForecastLayerGust;
    std::array<float, 256> magnitude;
    std::array<float, 256> towardsX;  // −sin of the direction of each green byte
    std::array<float, 256> towardsY;  // −cos
    const DirectionTables& tables = directionTables();
    // A channel byte has only 256 values, so the scaling and the table index are worked out once
    // for each and a pixel costs only lookups. The minus signs turn the direction the flow comes
    // from into the one it goes to: from 90° (east), u is −m and v is about 0.
    for (std::uint32_t b = 0; b < 256; ++b) {
        magnitude[b] = static_cast<float>(static_cast<double>(b) / 255.0 * static_cast<double>(structure_.rmax));
        const std::size_t k = directionIndex(static_cast<std::uint8_t>(b), structure_.gmax);
        towardsX[b] = -tables.sin[k];
        towardsY[b] = -tables.cos[k];
    }
    const auto convert = [&](std::uint8_t* px, KLVMapDataUVItem* out, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i, px += 4, ++out) {
            const std::uint32_t a = px[3];
            // Opaque pixels would come out unchanged, so they skip the multiplication.
            if (a != 255) {
                px[0] = premultiply(px[0], a);
                px[1] = premultiply(px[1], a);
                px[2] = premultiply(px[2], a);
            }
            // Read after premultiplying, so transparency lowers the magnitude: red 200 at alpha
            // 128 counts as 100, and a fully transparent pixel gives zero. The direction below
            // uses the premultiplied green in the same way.
            const float m = magnitude[px[0]];
            if (directions) {
                out->u = towardsX[px[1]] * m;
                out->v = towardsY[px[1]] * m;
            } else {
                out->u = m;
                out->v = m;
            }
        }
    };
    // The rows of an interlaced image are spread over several passes and are final only at the
    // end, so they cannot be converted one by one.
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        if (spng_decode_image(spng.ctx, bitmap.get(), imageSize, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return;
        convert(bitmap.get(), items.get(), pixels);
    } else {
        if (spng_decode_image(spng.ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) return;
        const std::size_t rowBytes = std::size_t{4} * ihdr.width;
        for (std::uint32_t row = 0; row < ihdr.height; ++row) {
            std::uint8_t* line = bitmap.get() + rowBytes * row;
            const int status = spng_decode_row(spng.ctx, line, rowBytes);
            // The decoder reports the end of the image together with the last row, so that status
            // is a success there and a failure on any earlier row.
            if (status != 0 && !(status == SPNG_EOI && row + 1 == ihdr.height)) return;
            convert(line, items.get() + std::uint64_t{ihdr.width} * row, ihdr.width);
        }
    }
    width_ = ihdr.width;
    height_ = ihdr.height;
    bitmapData_ = std::move(bitmap);
    uvItems_ = std::move(items);
    // Comes last because the tables are computed from the new width and height.
    GFSMapDataBilinear::makeTables(*this);
}

// --- State ---

KLVMapForecastLayer GFSMapData::layer() const {
    const float type = structure_.layerType;
    // Small whole numbers are exact in single precision, so equality is enough; a value such as
    // 2.5 falls through to wind.
    if (type == 1.0f) return KLVMapForecastLayerPrate;
    if (type == 2.0f) return KLVMapForecastLayerPrateHour;
    if (type == 3.0f) return KLVMapForecastLayerCurrent;
    if (type == 4.0f) return KLVMapForecastLayerGust;
    return KLVMapForecastLayerWind;
}

void GFSMapData::setForcedLayer(std::int64_t forcedLayer) {
    if (forcedLayer == forcedLayer_) return;
    forcedLayer_ = forcedLayer;
    cleanWorldTexture();
}

// Frees the pairs and pixels before decoding, so no pointer from uvItemForLat or span from
// bitmapData may be kept across this call.
void GFSMapData::cleanWorldTexture() {
    worldTexture_.reset();
    prepareUVItems();
}

std::optional<Date> GFSMapData::fromDate() const {
    // The time is a single-precision float, which near 1.7 billion seconds can only hold multiples
    // of 128 seconds, so the date is approximate to about a minute.
    if (structure_.fromTs > 0) return Date(structure_.fromTs);
    return std::nullopt;
}

std::optional<Date> GFSMapData::generatedAtDate() const {
    if (structure_.generatedAtTs > 0) return Date(structure_.generatedAtTs);
    return std::nullopt;
}

// --- Lookups ---

std::uint64_t GFSMapData::indexForLat(double latitude, double longitude) const {
    // The 0 returned for an empty frame is not a usable index; callers test the size themselves
    // before reading.
    if (width_ == 0 || height_ == 0) return 0;
    // Unlike KLVMapDataUVItemClamped, this does not refuse coordinates outside the frame: they get
    // the nearest edge cell, and longitudes are not wrapped. The cell is cut, not rounded: with
    // lon1 −180 and dx 0.5, longitude 21.3 is 402.6 steps along and falls in column 402.
    const double rowFromSouth = std::max((latitude - structure_.lat1) / structure_.dy, 0.0);
    const double column = std::max((longitude - structure_.lon1) / structure_.dx, 0.0);
    const std::uint64_t row = std::min(saturatingCast<std::uint64_t>(rowFromSouth), height_ - 1);
    const std::uint64_t col = std::min(saturatingCast<std::uint64_t>(column), width_ - 1);
    return col + width_ * (height_ - 1 - row);
}

const KLVMapDataUVItem* GFSMapData::uvItemForLat(double latitude, double longitude) const {
    if (width_ == 0 || height_ == 0) return nullptr;
    return uvItems_.get() + indexForLat(latitude, longitude);
}

KLVMapDataUVItem GFSMapData::uvForCoordinate(LocationCoordinate2D coordinate) const {
    // A scratch record for the shared interpolation routine; only its elements 2 and 3, u and v,
    // are used.
    std::array<float, 8> vertex{};
    KLVMapDataInterpolatedUV(this, vertex, coordinate.latitude, coordinate.longitude);
    return {vertex[2], vertex[3]};
}

double GFSMapData::prateMMForCoordinate(LocationCoordinate2D coordinate) const {
    // Precipitation frames store the magnitude in both u and v, so either one is the amount.
    return uvForCoordinate(coordinate).u;
}

std::pair<double, double> GFSMapData::uvTexForCoordinate(LocationCoordinate2D coordinate) const {
    // The edges are widened to double before subtracting, and their difference is positive by the
    // check in initWithPNGData. The result is not clamped, so coordinates outside the frame give
    // values below 0 or above 1.
    const double s = (coordinate.longitude - structure_.lon1) / (static_cast<double>(structure_.lon2) - structure_.lon1);
    const double t = 1 - (coordinate.latitude - structure_.lat1) / (static_cast<double>(structure_.lat2) - structure_.lat1);
    return {s, t};
}

KLVColorStruct GFSMapData::dataForPivotCoordinate(LocationCoordinate2D coordinate) const {
    if (width_ == 0 || height_ == 0) return {};
    // These bytes are premultiplied, so red, green and blue already carry the pixel's alpha; only
    // the alpha channel is as decoded.
    const std::uint8_t* px = bitmapData_.get() + 4 * indexForLat(coordinate.latitude, coordinate.longitude);
    auto scaled = [](std::uint8_t byte, float max) { return static_cast<float>(byte / 255.0 * max); };
    return {scaled(px[0], structure_.rmax), scaled(px[1], structure_.gmax), scaled(px[2], structure_.bmax),
            scaled(px[3], structure_.amax)};
}

KLVColorFunctor GFSMapData::klv_colorFunctorForCurrentLayer() const {
    switch (layer()) {
    case KLVMapForecastLayerWind:
    case KLVMapForecastLayerGust:
        // The functions returned here capture nothing, so they remain usable after the frame is
        // gone.
        return [](double value) -> std::optional<Color> { return colorForWindSpeed(static_cast<float>(value)); };
    case KLVMapForecastLayerPrate:
    case KLVMapForecastLayerPrateHour:
        return [](double value) { return colorForPrecipitation(static_cast<float>(value)); };
    case KLVMapForecastLayerCurrent:
        break;
    }
    return {};
}

void GFSMapData::printValuesWithNearbyCoordinate(LocationCoordinate2D coordinate,
                                                 const std::function<void(const std::string&)>& log) const {
    auto write = [&log](const std::string& line) {
        if (log) {
            log(line);
        } else {
            std::cerr << line << '\n';
        }
    };
    // Works in single precision, unlike the bilinear lookup, so a printed node can differ slightly
    // from the one used there. On a grid line floor and ceiling coincide and the same node is
    // printed more than once.
    const float lat = static_cast<float>(coordinate.latitude);
    const float lon = static_cast<float>(coordinate.longitude);
    const float lat0 = std::floor(lat / structure_.dy) * structure_.dy;
    const float lat1 = std::ceil(lat / structure_.dy) * structure_.dy;
    const float lon0 = std::floor(lon / structure_.dx) * structure_.dx;
    const float lon1 = std::ceil(lon / structure_.dx) * structure_.dx;
    char buffer[256];
    write("---");
    std::snprintf(buffer, sizeof buffer, "Data nearby coord (%lf, %lf)", coordinate.latitude, coordinate.longitude);
    write(buffer);
    const std::pair<float, float> nodes[] = {{lat0, lon0}, {lat0, lon1}, {lat1, lon0}, {lat1, lon1}};
    for (const auto& [nodeLat, nodeLon] : nodes) {
        const KLVColorStruct data = dataForPivotCoordinate({nodeLat, nodeLon});
        std::snprintf(buffer, sizeof buffer, "(%lf, %lf) = %s", static_cast<double>(nodeLat), static_cast<double>(nodeLon),
                      KLVColorStructDescription(data).c_str());
        write(buffer);
    }
    write("---");
}

// --- Lookups for the animation ---

std::pair<double, double> KLVMapDataUVItemClamped(const GFSMapData* frame, double latitude, double longitude) {
    if (!frame || frame->width() == 0 || frame->height() == 0) return {0, 0};
    const GFSMapDataStructure& s = frame->structure();
    if (longitude < -179.75) longitude += 360;
    // Written so that NaN falls outside too.
    if (!(longitude >= s.lon1 && longitude <= s.lon2) || !(latitude >= s.lat1 && latitude <= s.lat2)) return {0, 0};
    // Not null here, because the size was tested at the top.
    const KLVMapDataUVItem* item = frame->uvItemForLat(latitude, longitude);
    return {item->u, item->v};
}

namespace {

// Leaves elements 0 and 1 alone: they hold the particle's screen point, which KLVMapDataUVForPoint
// reads.
void writeRecord(float* record, std::pair<double, double> uv) {
    record[2] = static_cast<float>(uv.first);
    record[3] = static_cast<float>(uv.second);
    record[4] = 0.7f;
    record[5] = 0.5f;
    record[6] = 0.0f;
    record[7] = 1.0f;
}

bool hasGrid(const GFSMapData* frame) {
    return frame && frame->width() != 0 && frame->height() != 0;
}

}  // namespace

void KLVMapDataInterpolatedUV(const GFSMapData* frame, std::span<float, 8> vertex, double latitude, double longitude) {
    std::pair<double, double> uv{0, 0};
    if (hasGrid(frame)) {
        const GFSMapDataBilinear grid(*frame);
        uv = grid.value(grid.place(latitude, longitude));
    }
    // Written even without a usable frame, so the record never keeps the pair of an earlier call.
    writeRecord(vertex.data(), uv);
}

void KLVMapDataInterpolatedUVs(const GFSMapData* frame, std::span<const LocationCoordinate2D> coordinates,
                               std::span<float> records, std::size_t stride) {
    const std::size_t count = coordinates.size();
    if (count == 0) return;
    // The last record needs only 8 floats, not a full stride: 3 records at stride 10 need 28,
    // since (28 − 8) / 10 = 2, while 27 floats stop the program. Testing the size first keeps the
    // subtraction from wrapping, and dividing avoids an overflowing product.
    if (stride < 8 || records.size() < 8 || (records.size() - 8) / stride < count - 1) {
        std::fputs("KLVMapDataInterpolatedUVs: records shorter than the coordinates\n", stderr);
        std::abort();
    }
    if (!hasGrid(frame)) {
        for (std::size_t i = 0; i < count; ++i) writeRecord(records.data() + i * stride, {0, 0});
        return;
    }
    const GFSMapDataBilinear grid(*frame);
    // A batch's cells are asked for from memory together, then read.
    constexpr std::size_t kBatch = 32;
    std::array<GFSMapDataBilinear::Placement, kBatch> placements;
    for (std::size_t first = 0; first < count; first += kBatch) {
        // The last batch may be short: 70 coordinates run as 32, 32 and 6.
        const std::size_t n = std::min(kBatch, count - first);
        for (std::size_t i = 0; i < n; ++i) {
            placements[i] = grid.place(coordinates[first + i].latitude, coordinates[first + i].longitude);
            grid.prefetch(placements[i]);
        }
        // A separate loop, so that the prefetches of the whole batch are under way before the
        // first pair is read; merging the two would lose that overlap.
        for (std::size_t i = 0; i < n; ++i) writeRecord(records.data() + (first + i) * stride, grid.value(placements[i]));
    }
}

void KLVMapDataUVForPoint(const KLVMapProjection& projection, const GFSMapData* frame, std::span<float, 8> vertex) {
    const LocationCoordinate2D coordinate =
        projection ? projection(Point(vertex[0], vertex[1])) : LocationCoordinate2D{std::nan(""), std::nan("")};
    KLVMapDataInterpolatedUV(frame, vertex, coordinate.latitude, coordinate.longitude);
}

}  // namespace kelvra
