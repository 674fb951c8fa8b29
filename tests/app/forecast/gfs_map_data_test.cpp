/*
 * Checks how a map frame, a PNG image followed by a trailer of header floats, becomes values that
 * can be looked up by coordinate. Frames are made from a pixel function, encoded with a chosen
 * header and decoded again, so expected values follow from the bytes put in. The header gives the
 * grid's edges and steps, the full-scale value of the channels and the layer, which decides
 * whether red and green mean speed and direction or red alone is a magnitude. Above that come cell
 * lookup, bilinear interpolation, projected points and batches, the last compared bit for bit with
 * a plainly written reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "app/forecast/gfs_map_data.h"
#include "map_frame_encoder.h"

namespace kelvra {
namespace {

using testing::appendFloat;
using testing::encodeFrame;
using testing::encodeRGBA;
using testing::gridHeader;

// Opaque by default, because decoding premultiplies the colours by alpha: with 255 the red and
// green bytes come back unchanged.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A frame of W × H pixels; `pixel` gets (column, row counted from the south).
std::vector<std::uint8_t> makeFrame(std::uint32_t w, std::uint32_t h, const GFSMapDataStructure& header,
                                    const std::function<Rgba(std::uint32_t, std::uint32_t)>& pixel) {
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t row = 0; row < h; ++row) {
        for (std::uint32_t col = 0; col < w; ++col) {
            // Image rows are written from north to south while the callback counts from the south,
            // hence the flip: with h = 5 the first row written asks for row 4.
            const Rgba p = pixel(col, h - 1 - row);
            rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
        }
    }
    return encodeFrame(w, h, rgba, header);
}

// Uses EXPECT because ASSERT macros work only in functions returning void. A failed decode
// therefore returns null, and callers check the pointer before using the frame.
std::shared_ptr<GFSMapData> decode(std::vector<std::uint8_t> bytes) {
    auto frame = GFSMapData::initWithPNGData(std::move(bytes));
    EXPECT_TRUE(frame.ok()) << (frame.ok() ? "" : frame.error().description);
    return frame.ok() ? frame.value() : nullptr;
}

// 8 × 5 pixels over lon 0..1.75, lat 10..11, steps 0.25; a magnitude frame with rmax 255, so that
// a pixel's value is its red byte.
GFSMapDataStructure smallGrid(float layerType = 2, float rmax = 255, float gmax = 360) {
    // The longitudes span 7 steps of 0.25 and the latitudes 4, which gives the 8 × 5 nodes. With
    // rmax 255 a red byte of 12 decodes to 12 / 255 × 255 = 12.
    return gridHeader(0, 1.75f, 10, 11, 0.25f, 0.25f, rmax, gmax, layerType);
}

TEST(GFSMapData, RejectsMalformedTrailers) {
    const std::vector<std::uint8_t> png = encodeRGBA(1, 1, {1, 2, 3, 255});
    auto withTrailer = [&](const std::function<void(GFSMapDataStructure&)>& edit) {
        GFSMapDataStructure header = smallGrid();
        edit(header);
        return testing::appendTrailer(png, header);
    };
    auto withCount = [&](float count) {
        auto bytes = testing::appendTrailer(png, smallGrid());
        // The trailer ends with its count: replaced by the one given.
        bytes.erase(bytes.end() - std::min<std::ptrdiff_t>(4, std::ssize(bytes)), bytes.end());
        // Puts back as many bytes as were removed, so the count is the one thing that differs from
        // a valid trailer.
        appendFloat(bytes, count);
        return bytes;
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The count is checked before it is used as a size: 13 is too small, 14.5 is not whole, 1e6
    // would need 4,000,000 bytes, and 3e38 does not fit any standard integer type, so converting
    // it first would be undefined. The grid cases require positive steps and an upper edge beyond
    // the lower one, since lookups divide by the steps.
    const Case cases[] = {
        {"empty", {}},
        {"three bytes", {1, 2, 3}},
        {"count 13", withCount(13)},
        {"count 14.5", withCount(14.5f)},
        {"count NaN", withCount(std::numeric_limits<float>::quiet_NaN())},
        {"count infinite", withCount(inf)},
        {"count beyond the data", withCount(1e6f)},
        {"count beyond float range", withCount(3e38f)},
        {"infinite rmax", withTrailer([&](auto& h) { h.rmax = inf; })},
        {"NaN generation time", withTrailer([&](auto& h) { h.generatedAtTs = std::numeric_limits<float>::quiet_NaN(); })},
        {"dx 0", withTrailer([](auto& h) { h.dx = 0; })},
        {"dy negative", withTrailer([](auto& h) { h.dy = -0.25f; })},
        {"lon2 = lon1", withTrailer([](auto& h) { h.lon2 = h.lon1; })},
        {"lat2 < lat1", withTrailer([](auto& h) { h.lat2 = h.lat1 - 1; })},
    };
    for (const Case& c : cases) {
        const auto frame = GFSMapData::initWithPNGData(c.bytes);
        // Must stop on success, as the next line reads the error, which exists only in a failed
        // result.
        ASSERT_FALSE(frame.ok()) << c.name;
        EXPECT_EQ(frame.error().domain, "GFSMapData") << c.name;
    }
    // Extra header floats are ignored.
    EXPECT_TRUE(GFSMapData::initWithPNGData(testing::appendTrailer(png, smallGrid(), {7, 8, 9})).ok());
}

TEST(GFSMapData, UndecodableImageGivesAnEmptyFrameThatAnswersZero) {
    GFSMapDataStructure header = smallGrid(0, 40);
    header.fromTs = 1700000000;
    const std::vector<std::uint8_t> notPng{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    // A PNG that claims to be far larger than the limits.
    std::vector<std::uint8_t> huge = encodeRGBA(1, 1, {1, 2, 3, 255});
    // Offset 16 follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type.
    // Setting the top byte turns width 1 into 0x7F000001, or 2130706433 pixels.
    huge[16] = 0x7F;  // IHDR width, big-endian
    for (const auto& image : {notPng, huge, std::vector<std::uint8_t>{}}) {
        // The trailer is valid in these cases, so a frame is still made: a bad image is not an
        // error as a bad trailer is. Header values such as the maximum speed and the dates stay
        // readable.
        auto frame = decode(testing::appendTrailer(image, header));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width(), 0u);
        EXPECT_EQ(frame->height(), 0u);
        EXPECT_TRUE(frame->uvItems().empty());
        EXPECT_EQ(frame->speedMax(), 40);
        EXPECT_TRUE(frame->fromDate().has_value());
        // Of the lookups here this one returns a pointer, and it is null for an empty frame; the
        // others answer with zeros.
        EXPECT_EQ(frame->uvItemForLat(10.5, 1), nullptr);
        EXPECT_EQ(frame->uvForCoordinate({10.5, 1}), KLVMapDataUVItem{});
        EXPECT_EQ(KLVMapDataUVItemClamped(frame.get(), 10.5, 1), (std::pair<double, double>{0, 0}));
        EXPECT_EQ(frame->dataForPivotCoordinate({10.5, 1}), KLVColorStruct{});
    }
}

TEST(GFSMapData, DirectionPixels) {
    struct Case {
        std::uint8_t red, green;
        float rmax, gmax;
        double u, v;
    };
    // Speed is red / 255 × rmax and the angle green / 255 × gmax. The angle says where the flow
    // comes from, so u = −sin × speed and v = −cos × speed. In the last case 51 / 255 × 10 = 2 and
    // the angle is −360°, which wraps to 0°, giving (−0, −2).
    const Case cases[] = {
        {255, 0, 40, 360, -0.0, -40},   // from the north, blowing south
        {255, 255, 40, 90, -40, 0},     // from the east
        {255, 255, 40, 360, -0.0, -40}, // 360° is north again
        {255, 128, 40, 360, 40 * std::sin(128 / 255.0 * 2 * std::numbers::pi) * -1,
         40 * std::cos(128 / 255.0 * 2 * std::numbers::pi) * -1},
        {0, 77, 40, 360, 0, 0},
        {51, 255, 10, -360, -0.0, -2},  // a negative angle wraps too
    };
    for (const Case& c : cases) {
        auto frame = decode(makeFrame(1, 1, gridHeader(0, 1, 0, 1, 1, 1, c.rmax, c.gmax, 0),
                                      [&](auto, auto) { return Rgba{c.red, c.green}; }));
        ASSERT_TRUE(frame);
        const KLVMapDataUVItem item = frame->uvItems()[0];
        // The tables hold hundredths of a degree: 40 m/s × 0.01° is 0.007 m/s.
        EXPECT_NEAR(item.u, c.u, 0.01) << int(c.red) << "/" << int(c.green);
        EXPECT_NEAR(item.v, c.v, 0.01) << int(c.red) << "/" << int(c.green);
        // EXPECT_NEAR cannot tell −0 from 0, so the sign is tested by itself. It comes from
        // negating sin 0 × speed; zero speed is left out, since its expected pair is plain zeros.
        if (c.u == 0 && c.red != 0) {
            EXPECT_TRUE(std::signbit(item.u));  // −0
        }
    }
}

TEST(GFSMapData, LayersAndMagnitudeFrames) {
    struct Case {
        float layerType;
        KLVMapForecastLayer layer;
        bool directions;
    };
    // Only the whole numbers 0 to 4 name a layer here; 2.5 and −1 fall back to wind, and with it
    // to direction decoding.
    const Case cases[] = {
        {0, KLVMapForecastLayerWind, true},        {1, KLVMapForecastLayerPrate, false},
        {2, KLVMapForecastLayerPrateHour, false}, {3, KLVMapForecastLayerCurrent, true},
        {4, KLVMapForecastLayerGust, true},       {2.5f, KLVMapForecastLayerWind, true},
        {-1, KLVMapForecastLayerWind, true},
    };
    for (const Case& c : cases) {
        auto frame = decode(makeFrame(1, 1, gridHeader(0, 1, 0, 1, 1, 1, 10, 360, c.layerType),
                                      [](auto, auto) { return Rgba{255, 0}; }));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->layer(), c.layer);
        // The same pixel, red 255 and green 0 with rmax 10, reads as speed 10 from the north, (−0,
        // −10), or as the magnitude 10 stored in both u and v.
        const KLVMapDataUVItem expected = c.directions ? KLVMapDataUVItem{-0.0f, -10} : KLVMapDataUVItem{10, 10};
        EXPECT_EQ(frame->uvItems()[0], expected) << c.layerType;
        EXPECT_EQ(static_cast<bool>(frame->klv_colorFunctorForCurrentLayer()), c.layer != KLVMapForecastLayerCurrent);
    }
}

TEST(GFSMapData, SyntheticFrameDecodesToTheValuesItWasMadeFrom) {
    // Width and height differ, so mixing up rows and columns cannot go unnoticed.
    const std::uint32_t w = 37, h = 23;
    auto red = [](std::uint32_t c, std::uint32_t r) { return static_cast<std::uint8_t>((c * 37 + r * 11) % 256); };
    // Modulo 255 keeps green at 254 or below, so the angle stays under a full turn: 254 / 255 ×
    // 360 is about 358.6°.
    auto green = [](std::uint32_t c, std::uint32_t r) { return static_cast<std::uint8_t>((c * 13 + r * 29) % 255); };
    // Steps of 0.5 are exact in binary, so the node coordinates computed in the loop hit the nodes
    // exactly and the comparison on a node can demand equality.
    const GFSMapDataStructure header = gridHeader(-10, -10 + 0.5f * (w - 1), 40, 40 + 0.5f * (h - 1), 0.5f, 0.5f, 40, 360, 0);
    auto frame = decode(makeFrame(w, h, header, [&](auto c, auto r) { return Rgba{red(c, r), green(c, r), 7, 255}; }));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width(), w);
    ASSERT_EQ(frame->height(), h);
    for (std::uint32_t r = 0; r < h; ++r) {
        for (std::uint32_t c = 0; c < w; ++c) {
            const double speed = red(c, r) / 255.0 * 40;
            const double from = green(c, r) / 255.0 * 360 * std::numbers::pi / 180;
            const double lat = 40 + 0.5 * r;
            const double lon = -10 + 0.5 * c;
            const KLVMapDataUVItem item = *frame->uvItemForLat(lat, lon);
            EXPECT_NEAR(item.u, -std::sin(from) * speed, 0.01) << c << "," << r;
            EXPECT_NEAR(item.v, -std::cos(from) * speed, 0.01) << c << "," << r;
            // On a node the interpolation is the node's own pair.
            EXPECT_EQ(frame->uvForCoordinate({lat, lon}), item);
        }
    }
    EXPECT_EQ(frame->bitmapData().size(), std::size_t(w) * h * 4);
}

TEST(GFSMapData, PremultipliedBitmapAndChannelValues) {
    GFSMapDataStructure header = smallGrid(2, 100, 360);
    header.bmax = 50;
    header.amax = 2;
    auto frame = decode(makeFrame(8, 5, header, [](auto, auto) { return Rgba{255, 200, 100, 128}; }));
    ASSERT_TRUE(frame);
    const auto bitmap = frame->bitmapData();
    EXPECT_EQ(bitmap[0], 128);  // 255 × 128 / 255
    EXPECT_EQ(bitmap[1], 100);  // 200 × 128 / 255 = 100.4
    EXPECT_EQ(bitmap[2], 50);   // 100 × 128 / 255 = 50.2
    EXPECT_EQ(bitmap[3], 128);
    EXPECT_FLOAT_EQ(frame->uvItems()[0].u, 128 / 255.0 * 100);  // the pairs come from the premultiplied bytes
    // The channels are scaled from the premultiplied, rounded bytes too: green is 100 / 255 × 360,
    // about 141.2, not 200 / 255 × 360. Alpha itself is not multiplied.
    const KLVColorStruct channels = frame->dataForPivotCoordinate({10.5, 1});
    EXPECT_FLOAT_EQ(channels.r, 128 / 255.0 * 100);
    EXPECT_FLOAT_EQ(channels.g, 100 / 255.0 * 360);
    EXPECT_FLOAT_EQ(channels.b, 50 / 255.0 * 50);
    EXPECT_FLOAT_EQ(channels.a, 128 / 255.0 * 2);
}

TEST(GFSMapData, PixelIndexIsKeptInsideTheGrid) {
    // Red encodes the cell as column + 10 × row from the south, so a looked-up value reveals which
    // node was read.
    auto frame = decode(makeFrame(8, 5, smallGrid(), [](auto c, auto r) { return Rgba{std::uint8_t(c + 10 * r)}; }));
    ASSERT_TRUE(frame);
    struct Case {
        double lat, lon;
        std::uint64_t index;
    };
    // The index counts rows from the north, so the south-west corner is 8 × 4 = 32. For (10.3,
    // 0.6) the column is floor(0.6 / 0.25) = 2 and the row from the south floor(0.3 / 0.25) = 1,
    // the fourth from the top: 2 + 8 × 3 = 26. Coordinates outside move to the nearest edge, and
    // NaN ends up at the south-west corner.
    const Case cases[] = {
        {10, 0, 32},        // south-west corner: bottom row, first column
        {11, 1.75, 7},      // north-east corner: top row, last column
        {9, -5, 32},        // south of lat1 and west of lon1
        {12, 3, 7},         // north of the top row and east of the last column
        {10.3, 0.6, 2 + 8 * 3},
        {std::nan(""), std::nan(""), 32},
    };
    for (const Case& c : cases) EXPECT_EQ(frame->indexForLat(c.lat, c.lon), c.index) << c.lat << "," << c.lon;

    // 12 is column 2 in row 1. Unlike the index, which is pulled back into the grid, this lookup
    // answers zeros for a coordinate outside, for NaN and for a null frame.
    EXPECT_EQ(KLVMapDataUVItemClamped(frame.get(), 10.3, 0.6), (std::pair<double, double>{12, 12}));
    EXPECT_EQ(KLVMapDataUVItemClamped(frame.get(), 11.01, 0.6), (std::pair<double, double>{0, 0}));  // above lat2
    EXPECT_EQ(KLVMapDataUVItemClamped(frame.get(), 10.3, 1.8), (std::pair<double, double>{0, 0}));   // east of lon2
    EXPECT_EQ(KLVMapDataUVItemClamped(frame.get(), std::nan(""), 0.6), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(KLVMapDataUVItemClamped(nullptr, 10.3, 0.6), (std::pair<double, double>{0, 0}));
}

TEST(GFSMapData, LongitudesWestOfTheDateLineWrapAround) {
    // −179.9 becomes 180.1 by adding 360. That lies beyond an east edge of 180, giving 0, but
    // inside one of 181, giving the red byte 9.
    auto value = [](float lon2) {
        auto frame = decode(makeFrame(4, 2, gridHeader(170, lon2, 0, 1, 4, 1, 255, 360, 2), [](auto, auto) { return Rgba{9}; }));
        return KLVMapDataUVItemClamped(frame.get(), 0.5, -179.9).first;  // taken as 180.1
    };
    EXPECT_EQ(value(180), 0);
    EXPECT_EQ(value(181), 9);
}

TEST(GFSMapData, BilinearInterpolationBetweenNodes) {
    // Node values (red = value): (10, 0.25) = 10, (10, 0.5) = 30, (10.25, 0.25) = 50, (10.25, 0.5) = 130.
    auto frame = decode(makeFrame(8, 5, smallGrid(), [](std::uint32_t c, std::uint32_t r) {
        if (r == 0 && c == 1) return Rgba{10};
        if (r == 0 && c == 2) return Rgba{30};
        if (r == 1 && c == 1) return Rgba{50};
        if (r == 1 && c == 2) return Rgba{130};
        return Rgba{0};
    }));
    ASSERT_TRUE(frame);
    struct Case {
        double lat, lon, value;
    };
    // In the last case the longitude lies (0.3 − 0.25) / 0.25 = 0.2 of the way between the nodes,
    // so p = 10 + 0.2 × 20 = 14 and q = 50 + 0.2 × 80 = 66. The latitude lies 0.1 / 0.25 = 0.4 of
    // the way between them.
    const Case cases[] = {
        {10.25, 0.5, 130},   // on a node
        {10, 0.375, 20},     // halfway along a row: the mean
        {10.125, 0.25, 30},  // halfway along a column
        {10.1, 0.3, 34.8},   // p = 14, q = 66, 14 + 0.4 × 52
    };
    for (const Case& c : cases) {
        // Elements 0 and 1 hold the screen position and must survive; 2 and 3 receive the pair and
        // 4 to 7 fixed values. The nines show that these are really written.
        std::array<float, 8> vertex{1, 2, 9, 9, 9, 9, 9, 9};
        KLVMapDataInterpolatedUV(frame.get(), vertex, c.lat, c.lon);
        EXPECT_NEAR(vertex[2], c.value, 1e-4) << c.lat << "," << c.lon;
        EXPECT_NEAR(vertex[3], c.value, 1e-4);
        EXPECT_EQ((std::array<float, 6>{vertex[0], vertex[1], vertex[4], vertex[5], vertex[6], vertex[7]}),
                  (std::array<float, 6>{1, 2, 0.7f, 0.5f, 0, 1}));
        EXPECT_NEAR(frame->prateMMForCoordinate({c.lat, c.lon}), c.value, 1e-4);
    }
    // Nodes outside the grid count as 0: halfway between lat 11 (last row) and 11.25 (outside).
    auto edge = decode(makeFrame(8, 5, smallGrid(), [](auto, auto) { return Rgba{100}; }));
    // The value thus fades to 0 over one step beyond the edge, where the plain cell lookup would
    // drop to 0 at once.
    EXPECT_NEAR(edge->uvForCoordinate({11.125, 1}).u, 50, 1e-4);

    // Through a projection from screen points.
    std::array<float, 8> vertex{0.3f, 10.1f};
    // The point is taken from the first two elements of the vertex, x then y, and the projection
    // returns latitude from y. The tolerance is wider because 0.3f and 10.1f are already rounded.
    KLVMapDataUVForPoint([](Point p) { return LocationCoordinate2D{p.y, p.x}; }, frame.get(), vertex);
    EXPECT_NEAR(vertex[2], 34.8, 1e-3);
}

// The bilinear value written plainly: the four nodes at the multiples of dy and dx around the
// coordinate, each read as the cell lookup reads it. The fast lookups must give its bits.
std::pair<float, float> plainBilinear(const GFSMapData& frame, double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return {0, 0};
    const double dy = frame.structure().dy;
    const double dx = frame.structure().dx;
    // The nodes are multiples of the steps counted from 0, not from the grid's corner. For
    // latitude 10.1 and dy 0.25 they are 40 × 0.25 = 10 and 41 × 0.25 = 10.25.
    const double lat0 = std::floor(latitude / dy) * dy, lat1 = std::ceil(latitude / dy) * dy;
    const double lon0 = std::floor(longitude / dx) * dx, lon1 = std::ceil(longitude / dx) * dx;
    const auto at = [&](double la, double lo) { return KLVMapDataUVItemClamped(&frame, la, lo); };
    const auto lerp = [](std::pair<double, double> p, std::pair<double, double> q, double t) {
        return std::pair<double, double>{p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)};
    };
    std::pair<double, double> r;
    // A coordinate on a node row or column has equal floor and ceiling there, and dividing by
    // their difference would be 0 / 0. Hence the separate branches, which interpolate along the
    // other axis or not at all.
    if (lat0 == lat1 && lon0 == lon1) {
        r = at(latitude, longitude);
    } else if (lat0 != lat1 && lon0 != lon1) {
        const double a = (longitude - lon0) / (lon1 - lon0);
        const auto p = lerp(at(lat0, lon0), at(lat0, lon1), a);
        const auto q = lerp(at(lat1, lon0), at(lat1, lon1), a);
        // Multiplies before dividing, unlike lerp, which takes the finished fraction. The two
        // forms can round differently, so folding this into lerp could break the bitwise
        // comparison.
        r = {p.first + (latitude - lat0) * (q.first - p.first) / (lat1 - lat0),
             p.second + (latitude - lat0) * (q.second - p.second) / (lat1 - lat0)};
    } else if (lat0 == lat1) {
        r = lerp(at(latitude, lon0), at(latitude, lon1), (longitude - lon0) / (lon1 - lon0));
    } else {
        r = lerp(at(lat0, longitude), at(lat1, longitude), (latitude - lat0) / (lat1 - lat0));
    }
    // Narrowed to float once, at the end; the steps before are in double, and rounding earlier
    // could change the last bits.
    return {static_cast<float>(r.first), static_cast<float>(r.second)};
}

TEST(GFSMapData, OneAndBatchedBilinearLookupsGiveThePlainValuesBitForBit) {
    const auto pixel = [](std::uint32_t c, std::uint32_t r) {
        // The casts wrap modulo 256, so neighbouring nodes differ strongly: at column 36, row 22
        // red is 1579 − 6 × 256 = 43.
        return Rgba{std::uint8_t(37 * c + 11 * r + 5), std::uint8_t(53 * c + 29 * r), 0, 255};
    };
    struct Grid {
        const char* name;
        std::uint32_t w, h;
        GFSMapDataStructure header;
    };
    const Grid grids[] = {
        // Odd steps, edges off the multiples of the steps, across the date line (west longitudes
        // wrap), a direction frame so that u and v differ.
        {"odd steps", 37, 23, gridHeader(170.1f, 180.9f, -3.05f, 4.65f, 0.3f, 0.35f, 31, 360, 0)},
        {"quarter degrees", 24, 16, gridHeader(-3, 2.75f, 40, 43.75f, 0.25f, 0.25f, 20, 360, 0)},
        // Tenths, which floats hold inexactly: nodes fall just beside whole rows and columns.
        {"tenths", 20, 12, gridHeader(-0.7f, 1.2f, 0.3f, 1.4f, 0.1f, 0.1f, 20, 360, 0)},
        // Steps so fine that the multiples of dx met west to east are placed by computing, not
        // from a table.
        {"fine steps", 9, 7, gridHeader(0.5f, 0.5000008f, 0.25f, 0.2500006f, 1e-7f, 1e-7f, 20, 360, 0)},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        auto frame = decode(makeFrame(g.w, g.h, g.header, pixel));
        ASSERT_TRUE(frame);
        const GFSMapDataStructure& s = g.header;
        std::vector<LocationCoordinate2D> points;
        std::mt19937 random(3);
        // Two steps past each edge, so that some points have all four nodes inside the grid, some
        // a part of them and some none.
        std::uniform_real_distribution<double> lat(s.lat1 - 2 * s.dy, s.lat2 + 2 * s.dy);
        std::uniform_real_distribution<double> lon(s.lon1 - 2 * s.dx, s.lon2 + 2 * s.dx);
        for (int i = 0; i < 3000; ++i) points.push_back({lat(random), lon(random)});
        // On nodes, on node rows and columns, at the edges, west of the date line, far away and
        // not numbers.
        for (int k = -2; k < 8; ++k) {
            const double nodeLat = s.lat1 + k * static_cast<double>(s.dy), nodeLon = s.lon1 + k * static_cast<double>(s.dx);
            // Differs from the node coordinate when the edge is not a multiple of the step: with
            // lat1 −3.05 and dy 0.35, k = 0 gives ceil(−8.71) × 0.35 = −2.8 instead of −3.05.
            // Interpolation switches branches at these multiples.
            const double multipleLat = std::ceil(s.lat1 / s.dy + k) * s.dy, multipleLon = std::ceil(s.lon1 / s.dx + k) * s.dx;
            points.insert(points.end(), {{nodeLat, nodeLon}, {multipleLat, multipleLon}, {multipleLat, lon(random)},
                                         {lat(random), multipleLon}, {multipleLat, multipleLon - 360}});
        }
        // At 1e300 the row or column number is far beyond any integer type, so a fast lookup has
        // to limit it before converting; NaN and infinity give zeros.
        const double far = 1e300, nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
        points.insert(points.end(), {{s.lat1, s.lon1}, {s.lat2, s.lon2}, {-0.0, -0.0}, {lat(random), -179.8},
                                     {far, lon(random)}, {lat(random), -far}, {1e9, 1e9}, {nan, s.lon1}, {s.lat1, inf}});

        // Two floats wider than the eight elements of a vertex, so the nines left in elements 8
        // and 9 prove that the batch does not write into the gap between records.
        constexpr std::size_t kStride = 10;
        std::vector<float> records(points.size() * kStride, 9.0f);
        KLVMapDataInterpolatedUVs(frame.get(), points, records, kStride);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [u, v] = plainBilinear(*frame, points[i].latitude, points[i].longitude);
            std::array<float, 8> one{};
            KLVMapDataInterpolatedUV(frame.get(), one, points[i].latitude, points[i].longitude);
            const float* batched = records.data() + i * kStride;
            // Compared as integers, since floats treat 0 and −0 as equal and a NaN as unequal to
            // itself.
            const auto bits = [](float a, float b) { return std::pair{std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)}; };
            ASSERT_EQ(bits(one[2], one[3]), bits(u, v)) << points[i].latitude << "," << points[i].longitude;
            ASSERT_EQ(bits(batched[2], batched[3]), bits(u, v)) << points[i].latitude << "," << points[i].longitude;
            ASSERT_EQ((std::array<float, 6>{batched[4], batched[5], batched[6], batched[7], batched[8], batched[9]}),
                      (std::array<float, 6>{0.7f, 0.5f, 0, 1, 9, 9}));
        }
    }
    // No frame: zeros.
    std::vector<float> records(10, 9.0f);
    const LocationCoordinate2D point{1, 1};
    // Without a frame the pair is still overwritten, so a caller does not keep old values; element
    // 8 stays as it was.
    KLVMapDataInterpolatedUVs(nullptr, {&point, 1}, records, 10);
    EXPECT_EQ((std::array<float, 3>{records[2], records[3], records[8]}), (std::array<float, 3>{0, 0, 9}));
}

TEST(GFSMapData, DatesTextureCoordinatesAndDiagnostics) {
    GFSMapDataStructure header = smallGrid();
    // A start time of 0 means that there is none, so fromDate() is empty instead of 1970.
    header.fromTs = 0;
    header.toTs = 1234;
    header.generatedAtTs = 1700000000;
    auto frame = decode(makeFrame(8, 5, header, [](auto, auto) { return Rgba{51, 0, 0, 255}; }));
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->fromDate().has_value());
    // Header times are floats, which at this size advance in steps of 128 seconds. 1700000000 is
    // 128 × 13281250 and so is held exactly.
    EXPECT_EQ(frame->generatedAtDate(), Date(1700000000.0f));
    // Both coordinates are fractions of the grid's span, the second measured from the north: 0.875
    // / 1.75 = 0.5 and (11 − 10.25) / 1 = 0.75.
    const auto [s, t] = frame->uvTexForCoordinate({10.25, 0.875});
    EXPECT_DOUBLE_EQ(s, 0.5);
    EXPECT_DOUBLE_EQ(t, 0.75);

    std::vector<std::string> lines;
    frame->printValuesWithNearbyCoordinate({10.1, 0.3}, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "---");
    EXPECT_EQ(lines[1], "Data nearby coord (10.100000, 0.300000)");
    EXPECT_EQ(lines[2], "(10.000000, 0.250000) = r=51.000000, g=0.000000, b=0.000000, a=1.000000");
    EXPECT_EQ(lines[6], "---");

    // Forcing a layer decodes again (still from the header's layer); the same value does nothing.
    frame->setForcedLayer(3);
    EXPECT_EQ(frame->forcedLayer(), 3);
    EXPECT_EQ(frame->layer(), KLVMapForecastLayerPrateHour);
    // Still 8 × 5 pairs: decoding again replaces the earlier ones and does not append to them.
    EXPECT_EQ(frame->uvItems().size(), 40u);
    frame->cleanWorldTexture();
    EXPECT_EQ(frame->worldTexture(), nullptr);
    // Dropping the texture leaves the decoded pairs in place, so lookups go on working.
    EXPECT_FLOAT_EQ(frame->uvItems()[0].u, 51);
}

TEST(GFSMapData, BackendStrings) {
    EXPECT_EQ(KLVMapForecastLayerBackendString(KLVMapForecastLayerWind), "wind");
    EXPECT_EQ(KLVMapForecastLayerBackendString(KLVMapForecastLayerPrate), "prate");
    EXPECT_EQ(KLVMapForecastLayerBackendString(KLVMapForecastLayerPrateHour), "prate-hour");
    EXPECT_EQ(KLVMapForecastLayerBackendString(KLVMapForecastLayerCurrent), "current");
    EXPECT_EQ(KLVMapForecastLayerBackendString(KLVMapForecastLayerGust), "gust");
    EXPECT_EQ(GFSMapDataResoulutionBackendString(GFSMapDataResolutionLow), "low");
    EXPECT_EQ(GFSMapDataResoulutionBackendString(GFSMapDataResolutionMid), "mid");
    EXPECT_EQ(GFSMapDataResoulutionBackendString(GFSMapDataResolutionHigh), "high");
    EXPECT_EQ(GFSMapData::typeByResolution(1), "mid");
    EXPECT_EQ(GFSMapData::typeByResolution(2), "high");
    // A resolution given as a plain number falls back to "low" when it is out of range, whereas
    // the functions taking an enum stop the program on an unknown value.
    EXPECT_EQ(GFSMapData::typeByResolution(7), "low");
    EXPECT_EQ(GFSMapData::typeByResolution(-1), "low");
    // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
    // so the abort does not end the test run.
    EXPECT_DEATH(KLVMapForecastLayerBackendString(static_cast<KLVMapForecastLayer>(5)), "backendString != nil");
    EXPECT_DEATH(GFSMapDataResoulutionBackendString(static_cast<GFSMapDataResolution>(3)), "false");
}

TEST(GFSMapData, DirectionTables) {
    const auto& sine = GFSMapData::sinTable();
    const auto& cosine = GFSMapData::cosTable();
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(cosine[0], 1);
    // The index is the angle in hundredths of a degree: 9000 is 90°, 18000 is 180°, and 35999 is
    // 359.99°, the last before a full turn.
    EXPECT_NEAR(sine[9000], 1, 1e-7);
    EXPECT_NEAR(cosine[18000], -1, 1e-7);
    EXPECT_NEAR(sine[35999], std::sin(359.99 * std::numbers::pi / 180), 1e-6);
}

}  // namespace
}  // namespace kelvra
