#include <gtest/gtest.h>

#include "app/forecast/spherical_mercator.h"

namespace kelvra {
namespace {

constexpr double kEdge = 85.0511287798066;

TEST(KLVSphericalMercator, PixelsAndCoordinates) {
    const KLVSphericalMercator mercator(256);
    struct PxCase {
        double lat, lon;
        std::uint32_t zoom;
        Point px;
    };
    const PxCase pxCases[] = {
        {0, 0, 0, {128, 128}},
        {60, 30, 3, {1195, 595}},
        {90, 180, 0, {256, -74}},    // the latitude clamp keeps y finite; y is not raised to 0
        {-90, -180, 0, {0, 256}},    // capped at the world's size
        {-60, -30, 3, {853, 1453}},
    };
    for (const PxCase& c : pxCases) {
        EXPECT_EQ(mercator.px({c.lat, c.lon}, c.zoom), c.px) << c.lat << "," << c.lon << " z" << c.zoom;
    }
    struct LlCase {
        Point px;
        std::uint32_t zoom;
        double lat, lon;
    };
    const LlCase llCases[] = {
        {{128, 128}, 0, 0, 0},
        {{0, 256}, 0, -kEdge, -180},
        {{256, 0}, 0, kEdge, 180},
        {{1024, 1024}, 3, 0, 0},
    };
    for (const LlCase& c : llCases) {
        const LocationCoordinate2D ll = mercator.ll(c.px, c.zoom);
        EXPECT_NEAR(ll.latitude, c.lat, 1e-12) << c.px.x << "," << c.px.y;
        EXPECT_NEAR(ll.longitude, c.lon, 1e-12);
    }
}

TEST(KLVSphericalMercator, TileBoxes) {
    const KLVSphericalMercator mercator(256);
    const KLVBBox world = mercator.bboxForX(0, 0, 0);
    EXPECT_NEAR(world.northEast.latitude, kEdge, 1e-12);
    EXPECT_NEAR(world.northEast.longitude, 180, 1e-12);
    EXPECT_NEAR(world.southWest.latitude, -kEdge, 1e-12);
    EXPECT_NEAR(world.southWest.longitude, -180, 1e-12);
    // Zoom 1, tile (1, 0): the north-east quarter.
    const KLVBBox quarter = mercator.bboxForX(1, 0, 1);
    EXPECT_NEAR(quarter.southWest.latitude, 0, 1e-12);
    EXPECT_NEAR(quarter.southWest.longitude, 0, 1e-12);
    EXPECT_NEAR(quarter.northEast.latitude, kEdge, 1e-12);
    EXPECT_NEAR(quarter.northEast.longitude, 180, 1e-12);
    EXPECT_EQ(mercator.tileSize(), 256);
}

}  // namespace
}  // namespace kelvra
