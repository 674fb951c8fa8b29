// The development backend's base map: TopoJSON land decoded and drawn into tiles, and the tiles
// served (plain sea without the world-atlas data; with it, when the machine has it).

#include "devbackend/base_map.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdlib.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <spng.h>

#include "devbackend_fixture.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using devbackend::BaseMap;
using devbackend::BaseMapColors;
using devbackend::LandShapes;
using devbackend::renderBaseMapTile;
using nlohmann::json;

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }
Rgb rgb(std::uint32_t hex) { return {static_cast<int>(hex >> 16 & 0xFF), static_cast<int>(hex >> 8 & 0xFF), static_cast<int>(hex & 0xFF)}; }
Rgb pixel(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// A quantised topology (delta-encoded arcs, transform to degrees) of one square of land from
// 10°W to 10°E and 10°S to 10°N with a square lake from 2°W to 2°E and 2°S to 2°N, the lake's arc
// used backwards; and an island across the date line from 170°E to 170°W, 40°N to 50°N.
json squareTopology() {
    // Units of 0.1°, origin at 180°W 90°S.
    auto at = [](double lon, double lat) { return std::make_pair(std::lround((lon + 180) * 10), std::lround((lat + 90) * 10)); };
    auto arc = [&](std::vector<std::pair<double, double>> points) {
        json out = json::array();
        long px = 0, py = 0;
        for (auto [lon, lat] : points) {
            auto [x, y] = at(lon, lat);
            out.push_back({x - px, y - py});
            px = x;
            py = y;
        }
        return out;
    };
    json topology = {{"type", "Topology"},
                     {"transform", {{"scale", {0.1, 0.1}}, {"translate", {-180, -90}}}},
                     {"arcs",
                      {arc({{-10, -10}, {-10, 10}, {10, 10}}), arc({{10, 10}, {10, -10}, {-10, -10}}),
                       arc({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-2, -2}}),
                       arc({{170, 40}, {170, 50}, {-170, 50}, {-170, 40}, {170, 40}})}},
                     {"objects",
                      {{"land",
                        {{"type", "GeometryCollection"},
                         {"geometries",
                          {{{"type", "MultiPolygon"}, {"arcs", {{{0, 1}, {~2}}}}},
                           {{"type", "Polygon"}, {"arcs", {{3}}}},
                           {{"type", "Point"}, {"coordinates", {0, 0}}}}}}}}}};
    return topology;
}

TEST(BaseMapTiles, LandLakesAndCoastsFallWhereTheyLie) {
    std::string error;
    auto land = LandShapes::fromTopoJSON(squareTopology(), &error);
    ASSERT_TRUE(land) << error;
    // The island crossing the date line is drawn again beyond the world's edge.
    EXPECT_EQ(land->rings().size(), 4u);

    // Zoom 2, tile 2/1/1 and 2/2/1 meet at 0°; 10° of longitude is 256 × 4 / 36 ≈ 28.4 pixels.
    const auto east = renderBaseMapTile(&*land, 2, 2, 1);
    const auto west = renderBaseMapTile(&*land, 2, 1, 1);
    const Rgb ground = rgb(BaseMapColors::kLand), sea = rgb(BaseMapColors::kSea);
    EXPECT_EQ(pixel(east, 20, 245), ground);   // about 7°E, 3°N
    EXPECT_EQ(pixel(west, 235, 245), ground);  // about 7°W
    EXPECT_EQ(pixel(east, 2, 254), sea);       // in the lake
    EXPECT_EQ(pixel(east, 60, 245), sea);      // east of the land
    EXPECT_EQ(pixel(east, 20, 150), sea);      // far north of it
    // The coast: the edge at 10°E is darker than land or sea.
    const Rgb coast = pixel(east, 28, 240);
    EXPECT_NE(coast, ground);
    EXPECT_NE(coast, sea);

    // At zoom 14 the coast at 10°E is still drawn at that zoom, not enlarged from a shallower
    // tile: land and sea lie within three pixels of it on either side (tile row 8191 lies just
    // north of the equator).
    const double coastPixel = (10.0 + 180) / 360 * std::ldexp(256.0, 14);
    const int tileX = static_cast<int>(coastPixel / 256);
    const int coastX = static_cast<int>(std::lround(coastPixel)) - tileX * 256;
    ASSERT_GT(coastX, 3);
    ASSERT_LT(coastX, 252);
    const auto deep = renderBaseMapTile(&*land, 14, tileX, 8191);
    EXPECT_EQ(pixel(deep, coastX - 3, 128), ground);
    EXPECT_EQ(pixel(deep, coastX + 3, 128), sea);

    // The island on both sides of the date line, and no band across the world between its halves.
    const auto eastEdge = renderBaseMapTile(&*land, 2, 3, 1);
    const auto westEdge = renderBaseMapTile(&*land, 2, 0, 1);
    EXPECT_EQ(pixel(eastEdge, 250, 112), ground);  // about 178°E, 45°N
    EXPECT_EQ(pixel(westEdge, 5, 112), ground);    // about 178°W
    EXPECT_EQ(pixel(westEdge, 128, 112), sea);
    // Without land, plain sea.
    const auto plain = renderBaseMapTile(nullptr, 0, 0, 0);
    EXPECT_EQ(pixel(plain, 128, 128), sea);
}

TEST(BaseMapTiles, DocumentsThatAreNoTopologyAreRefusedWithAReason) {
    const struct {
        const char* name;
        json document;
    } cases[] = {
        {"not a topology", json{{"type", "FeatureCollection"}}},
        {"no objects", json{{"type", "Topology"}, {"arcs", json::array()}}},
        {"arc index out of range",
         json{{"type", "Topology"}, {"arcs", json::array()}, {"objects", {{"land", {{"type", "Polygon"}, {"arcs", {{{5}}}}}}}}}},
        {"malformed transform",
         json{{"type", "Topology"}, {"transform", {{"scale", "x"}}}, {"arcs", json::array()}, {"objects", {{"a", json::object()}}}}},
        {"point not a pair", json{{"type", "Topology"}, {"arcs", {{{1}}}}, {"objects", {{"a", json::object()}}}}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(LandShapes::fromTopoJSON(c.document, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

std::optional<std::vector<std::uint8_t>> decodePNG(const std::string& bytes) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    std::size_t size = 0;
    std::optional<std::vector<std::uint8_t>> out;
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0 && size == 256 * 256 * 4) {
        out.emplace(size);
        if (spng_decode_image(ctx, out->data(), size, SPNG_FMT_RGBA8, 0) != 0) out.reset();
    }
    spng_ctx_free(ctx);
    return out;
}

// Points the backend at a data folder for the life of the object.
class AtlasDir {
public:
    explicit AtlasDir(const std::string& dir) {
        if (const char* old = getenv("KELVRA_WORLD_ATLAS")) old_ = old;
        setenv("KELVRA_WORLD_ATLAS", dir.c_str(), 1);
    }
    ~AtlasDir() {
        if (old_) setenv("KELVRA_WORLD_ATLAS", old_->c_str(), 1); else unsetenv("KELVRA_WORLD_ATLAS");
    }

private:
    std::optional<std::string> old_;
};

TEST(BaseMapServer, WithoutDataEveryTileIsPlainSeaAndMissingOrDeeperTilesAre404) {
    testing::TempDir empty;
    AtlasDir atlas(empty.path().string());
    testing::DevBackendProcess backend;
    httplib::Client client(backend.host(), backend.port());
    auto reply = client.Get("/styles/basic2/4/3/5.png");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "image/png");
    auto pixels = decodePNG(reply->body);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixel(*pixels, 0, 0), rgb(BaseMapColors::kSea));
    EXPECT_EQ(pixel(*pixels, 200, 100), rgb(BaseMapColors::kSea));
    // Tiles go down to zoom 16, where the outlines are still drawn at the asked zoom.
    auto deepest = client.Get("/styles/basic2/16/65535/65535.png");
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->status, 200);
    for (const char* path : {"/styles/basic2/4/16/0.png", "/styles/basic2/2/0/4.png", "/styles/basic2/17/0/0.png"}) {
        auto missing = client.Get(path);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << path;
    }
}

// With the world-atlas data that scripts/bootstrap fetches (skipped on a machine without it).
TEST(BaseMapServer, WithTheWorldAtlasTheWorldHasItsContinents) {
    const auto dir = BaseMap::defaultDataDir();
    if (!dir || !std::filesystem::exists(*dir / "land-110m.json")) GTEST_SKIP() << "no world-atlas data";
    BaseMap map(dir);
    auto world = map.tilePNG(0, 0, 0);
    ASSERT_TRUE(world);
    auto pixels = decodePNG(*world);
    ASSERT_TRUE(pixels);
    auto at = [&](double lon, double lat) {
        const double y = 0.5 - std::log(std::tan(M_PI / 4 + lat * M_PI / 360)) / (2 * M_PI);
        return pixel(*pixels, static_cast<int>((lon + 180) / 360 * 256), static_cast<int>(y * 256));
    };
    EXPECT_EQ(at(20, 5), rgb(BaseMapColors::kLand));      // Africa
    EXPECT_EQ(at(-100, 45), rgb(BaseMapColors::kLand));   // North America
    EXPECT_EQ(at(-150, 0), rgb(BaseMapColors::kSea));     // the Pacific
    EXPECT_EQ(at(-30, -30), rgb(BaseMapColors::kSea));    // the South Atlantic
    EXPECT_EQ(at(0, -80), rgb(BaseMapColors::kLand));     // Antarctica, closed along the pole
    // The same tile again comes from memory, byte for byte.
    EXPECT_EQ(map.tilePNG(0, 0, 0), world);
}

}  // namespace
}  // namespace kelvra
