#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "../map_test_layers.h"
#include "platform/map/tile_coverage.h"

namespace kelvra::map {
namespace {

// Every tile of the level that shares area with the view, by testing each tile of a window two
// tiles wider than the view on every side.
std::set<TileID> oracle(const Projection& p, int z, const Rect& view) {
    std::set<TileID> out;
    const int n = TileID::tilesPerSide(z);
    const MapPoint a = p.mapPointForPoint({view.minX(), view.minY()});
    const MapPoint b = p.mapPointForPoint({view.maxX(), view.maxY()});
    const int x0 = static_cast<int>(std::floor(a.x * n)) - 2, x1 = static_cast<int>(std::ceil(b.x * n)) + 2;
    const int y0 = std::max(0, static_cast<int>(std::floor(a.y * n)) - 2);
    const int y1 = std::min(n - 1, static_cast<int>(std::ceil(b.y * n)) + 2);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Rect r = rectForTile(p, {z, x, y});
            const double w = std::min(r.maxX(), view.maxX()) - std::max(r.minX(), view.minX());
            const double h = std::min(r.maxY(), view.maxY()) - std::max(r.minY(), view.minY());
            if (w > 1e-6 && h > 1e-6) out.insert({z, x, y});
        }
    }
    return out;
}

TEST(TileCoverageTest, ExactTilesForAnAlignedView) {
    // Zoom 2 centred on (0, 0): a 512-point view is exactly the middle four tiles.
    const Projection p(CameraPosition::cameraWithLatitude(0, 0, 2), Size(512, 512));
    const auto tiles = tilesCoveringRect(p, 2, Rect(0, 0, 512, 512));
    EXPECT_EQ(std::set<TileID>(tiles.begin(), tiles.end()),
              (std::set<TileID>{{2, 1, 1}, {2, 2, 1}, {2, 1, 2}, {2, 2, 2}}));
    // Rows beyond the poles are left out; the columns go on round the world: 600 points centred on
    // 180° span x −0.17 … 2.17 world widths.
    const Projection world(CameraPosition::cameraWithLatitude(0, 180, 0), Size(600, 600));
    const auto around = tilesCoveringRect(world, 0, Rect(0, 0, 600, 600));
    EXPECT_EQ(std::set<TileID>(around.begin(), around.end()),
              (std::set<TileID>{{0, -1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}}));
}

TEST(TileCoverageTest, RequestedTilesExactlyCoverRandomViewsNearestFirst) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-84, 84), lon(-180, 180), zoom(0, 12), side(1, 900);
    for (int i = 0; i < 300; ++i) {
        const float z = static_cast<float>(zoom(rng));
        const Size size(side(rng), side(rng));
        const Projection p(CameraPosition::cameraWithLatitude(lat(rng), lon(rng), z), size);
        const Rect view(0, 0, size.width, size.height);
        const int level = static_cast<int>(std::floor(z + 0.5));
        const auto tiles = tilesCoveringRect(p, level, view);
        const std::set<TileID> got(tiles.begin(), tiles.end());
        ASSERT_EQ(got.size(), tiles.size()) << "duplicates";
        ASSERT_EQ(got, oracle(p, level, view)) << "view " << size << " at " << p.camera();
        for (std::size_t k = 1; k < tiles.size(); ++k) {
            auto distance = [&](const TileID& t) { return rectForTile(p, t).center().distanceTo(p.anchor()); };
            ASSERT_LE(distance(tiles[k - 1]), distance(tiles[k]) + 1e-6) << "nearest first";
        }
    }
}

TEST(TileCoverageTest, TileLevelFollowsScreenScaleTileSizeAndLimits) {
    struct Row {
        double zoom, scale;
        int tileSize, minZoom, maxZoom, level;
    } rows[] = {
        {10, 1, 256, 0, 22, 10}, {10.49, 1, 256, 0, 22, 10}, {10.5, 1, 256, 0, 22, 11},
        {10, 2, 256, 0, 22, 11},  // 256-pixel tiles are 128 points on a scale-2 screen
        {10, 2, 512, 0, 22, 10},  {9.4, 2, 256, 0, 10, 10}, {15, 2, 256, 0, 10, 10},
        {0.2, 1, 256, 3, 22, 3},  {NAN, 1, 256, 0, 22, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(tileZoomFor(r.zoom, r.scale, r.tileSize, r.minZoom, r.maxZoom), r.level)
            << r.zoom << " @" << r.scale << " " << r.tileSize;
    }
}

}  // namespace
}  // namespace kelvra::map
