/*
 * Checks the Web Mercator arithmetic under the map: turning coordinates into view points and back,
 * the region a view shows, metres to points, the wrapping of longitudes and tiles, and bounds that
 * may cross the 180th meridian. A projection here is built from a camera, a view size and optional
 * padding, and is then only queried, so the tests share no state. Expected values are either fixed
 * numbers scaled by the zoom or the input itself after a round trip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/map/camera.h"
#include "platform/map/mercator.h"

namespace kelvra::map {
namespace {

// A projection whose view is the whole world at `zoom`, so that view points are world pixels.
Projection worldAt(double zoom) {
    // The camera looks at (0, 0), which falls in the middle of the view. With a side of one world
    // width the view's corner is therefore world pixel (0, 0); at zoom 0 the target lands on (128,
    // 128).
    const double side = worldSize(zoom);
    return Projection(CameraPosition::cameraWithLatitude(0, 0, static_cast<float>(zoom)), Size(side, side));
}

struct ProjectionRow {
    double latitude, longitude;
    double x0, y0;  // world pixels at zoom 0 (exact Web Mercator)
};

TEST(ProjectionTest, MatchesWebMercatorAtZoomZeroAndThree) {
    const ProjectionRow rows[] = {
        {0, 0, 128, 128},
        {kMaxLatitude, -180, 0, 0},
        {-kMaxLatitude, 180, 256, 256},
        {85.0511287798066, 0, 128, 0},
        {-85.0511287798066, 0, 128, 256},
        {45, 90, 192, 92.089609450292472},
        {-45, -135, 32, 163.91039054970753},
        {-33.8688, 151.2093, 235.52661333333332, 153.6236163734467},
        {60.1699, 24.9384, 145.73397333333333, 74.100049486193203},
        // Beyond the limit the latitude is held at it.
        {89.9, 0, 128, 0},
        {-90, 0, 128, 256},
    };
    for (int zoom : {0, 3}) {
        const Projection p = worldAt(zoom);
        // World pixels double with each zoom level, so the zoom 0 columns are multiplied by 1 and
        // by 8: x 192 becomes 1536 at zoom 3. The tolerance grows by the same factor.
        const double k = std::exp2(zoom);
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " at " << row.latitude << ", " << row.longitude);
            const Point point = p.pointForCoordinate({row.latitude, row.longitude});
            // The world's last column and the first are the same meridian: 180° comes out as −180°.
            const double x = row.longitude == 180 ? 0 : row.x0 * k;
            EXPECT_NEAR(point.x, x, 1e-9 * k);
            EXPECT_NEAR(point.y, row.y0 * k, 1e-9 * k);
        }
    }
}

TEST(ProjectionTest, PointsAndCoordinatesRoundTrip) {
    const Size size(375, 700);
    for (float zoom : {0.0f, 3.0f, 10.5f, 20.0f}) {
        for (double lat : {-85.0, -60.0, -1e-7, 0.0, 33.3, 84.99}) {
            for (double lon : {-179.999, -90.0, 0.0, 12.345678, 179.999}) {
                // Unequal padding moves the anchor off the middle of the view, here to (197.5,
                // 340), so both directions must apply the same offset to cancel out.
                const Projection p(CameraPosition::cameraWithLatitude(lat, lon, zoom), size, EdgeInsets(10, 20, 30, 0));
                // A little off the target, so that the scale matters too. The largest latitude,
                // 84.991, stays below the Mercator limit; beyond it the latitude would be held and
                // could not come back.
                const Coordinate c{lat + 0.001, lon - 0.001};
                const Coordinate back = p.coordinateForPoint(p.pointForCoordinate(c));
                EXPECT_NEAR(back.latitude, c.latitude, 1e-9) << "z" << zoom;
                // From −179.999 the step west reaches the date line, where the result may come
                // back as 180 instead of −180. Wrapping the difference makes 360° count as 0.
                EXPECT_NEAR(wrapLongitude(back.longitude - c.longitude), 0, 1e-9) << "z" << zoom;
            }
        }
    }
    // And a point of the view through a coordinate back to the point.
    const Projection p(CameraPosition::cameraWithLatitude(47.5, 8.5, 12.25f), size);
    for (Point q : {Point(0, 0), Point(375, 700), Point(12.5, 600.25)}) {
        const Point back = p.pointForCoordinate(p.coordinateForPoint(q));
        EXPECT_NEAR(back.x, q.x, 1e-6);
        EXPECT_NEAR(back.y, q.y, 1e-6);
    }
}

TEST(ProjectionTest, TargetSitsAtTheCentreOfThePaddedFrameAndTheNearestWorldCopyIsUsed) {
    // The insets are top, left, bottom, right: x is the middle of 0 to 250, y the middle of 100 to
    // 600.
    const Projection padded(CameraPosition::cameraWithLatitude(10, 20, 5), Size(300, 600), EdgeInsets(100, 0, 0, 50));
    EXPECT_EQ(padded.anchor(), Point(125, 350));
    const Point target = padded.pointForCoordinate({10, 20});
    EXPECT_NEAR(target.x, 125, 1e-9);
    EXPECT_NEAR(target.y, 350, 1e-9);

    // Across the 180th meridian: 179° E lies two degrees west of 179° W.
    const Projection p(CameraPosition::cameraWithLatitude(0, -179, 4), Size(400, 400));
    // The world is 4096 points wide at zoom 4, about 11.38 per degree, so 179° belongs near x 177.
    // The copy on the other side would be 358° east, far outside the view.
    const double pointsPerDegree = worldSize(4) / 360;
    EXPECT_NEAR(p.pointForCoordinate({0, 179}).x, 200 - 2 * pointsPerDegree, 1e-9);
    EXPECT_NEAR(p.coordinateForPoint({200 - 2 * pointsPerDegree, 200}).longitude, 179, 1e-9);
}

TEST(ProjectionTest, VisibleRegionAndMetres) {
    // The view is 128 points wide in a 256-point world, so it shows half of the longitudes, −90 to
    // 90.
    const Projection p(CameraPosition::cameraWithLatitude(0, 0, 0), Size(128, 64));
    const VisibleRegion r = p.visibleRegion();
    EXPECT_NEAR(r.farLeft.longitude, -90, 1e-9);
    EXPECT_NEAR(r.nearRight.longitude, 90, 1e-9);
    EXPECT_NEAR(r.farLeft.latitude, -r.nearLeft.latitude, 1e-9);
    const CoordinateBounds bounds(r);
    EXPECT_TRUE(bounds.containsCoordinate({0, 0}));
    EXPECT_FALSE(bounds.containsCoordinate({0, 100}));

    // Wider than the world: every longitude.
    const VisibleRegion all = Projection(CameraPosition::cameraWithLatitude(0, 30, 0), Size(600, 100)).visibleRegion();
    // Compared exactly, because the edges are the limits themselves and not positions worked out
    // around the camera's 30°.
    EXPECT_EQ(all.farLeft.longitude, -180);
    EXPECT_EQ(all.farRight.longitude, 180);

    // 156543.034 m per point at the equator at zoom 0, half as many at 60°.
    EXPECT_NEAR(p.pointsForMeters(156543.03392804096, {0, 0}), 1.0, 1e-12);
    EXPECT_NEAR(p.pointsForMeters(156543.03392804096, {60, 0}), 2.0, 1e-9);
    const Projection z10(CameraPosition::cameraWithLatitude(0, 0, 10), Size(100, 100));
    // At zoom 10 a point covers 1/1024 of its zoom 0 length, about 152.87 m, so 10 km is about
    // 65.4 points.
    EXPECT_NEAR(z10.pointsForMeters(10000, {0, 0}), 10000 / (156543.03392804096 / 1024), 1e-9);
}

TEST(MercatorTest, WrapsLongitudesAndTiles) {
    struct Row {
        double in, out;
    } rows[] = {{0, 0}, {180, 180}, {-180, -180}, {181, -179}, {540, 180}, {-190, 170}, {725, 5}};
    // Both −180 and 180 are kept as they are; values outside move by whole turns, as 725 − 720 =
    // 5.
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(wrapLongitude(r.in), r.out) << r.in;
    // Only the column wraps, modulo the 4 columns of zoom 2: −1 becomes 3 and 9 becomes 1.
    EXPECT_EQ((TileID{2, -1, 3}.wrapped()), (TileID{2, 3, 3}));
    EXPECT_EQ((TileID{2, 9, 0}.wrapped()), (TileID{2, 1, 0}));
    EXPECT_EQ((TileID{3, 5, 6}.parent()), (TileID{2, 2, 3}));
    // Halving rounds down, so column −1 stays in the world copy to the west; division rounding
    // towards zero would give 0.
    EXPECT_EQ((TileID{3, -1, 6}.parent()), (TileID{2, -1, 3}));
}

struct BoundsRow {
    Coordinate a, b;
    Coordinate southWest, northEast;
};

// Two corners may come in either order. Longitudes 170 and −170 are 20° apart over the date line
// and 340° the other way, so the west edge is 170 and is numerically greater than the east edge.
TEST(CoordinateBoundsTest, TakesTheNarrowerWayRoundAndGrowsTheShortWay) {
    const BoundsRow rows[] = {
        {{10, 20}, {-5, 40}, {-5, 20}, {10, 40}},
        {{10, 40}, {-5, 20}, {-5, 20}, {10, 40}},
        {{0, 170}, {1, -170}, {0, 170}, {1, -170}},  // across the 180th meridian
        {{0, -170}, {1, 170}, {0, 170}, {1, -170}},
        {{3, 7}, {3, 7}, {3, 7}, {3, 7}},
    };
    for (const auto& r : rows) {
        const CoordinateBounds b(r.a, r.b);
        EXPECT_EQ(b.southWest(), r.southWest) << b;
        EXPECT_EQ(b.northEast(), r.northEast) << b;
    }
    const CoordinateBounds across({0, 170}, {1, -170});
    EXPECT_TRUE(across.containsCoordinate({0.5, 179}));
    EXPECT_TRUE(across.containsCoordinate({0.5, -175}));
    EXPECT_FALSE(across.containsCoordinate({0.5, 0}));

    // Bounds made without corners are invalid and contain nothing; the first coordinate included
    // becomes both corners.
    CoordinateBounds grown;
    EXPECT_FALSE(grown.isValid());
    EXPECT_FALSE(grown.containsCoordinate({0, 0}));
    grown = grown.includingCoordinate({10, 10});
    EXPECT_EQ(grown, CoordinateBounds({10, 10}, {10, 10}));
    // Longitude −5 is 15° west of the west edge at 10 but 325° east of the edge at 30, so the box
    // grows westwards.
    grown = grown.includingCoordinate({-10, 30}).includingCoordinate({0, -5});
    EXPECT_EQ(grown.southWest(), (Coordinate{-10, -5}));
    EXPECT_EQ(grown.northEast(), (Coordinate{10, 30}));
    // −170° lies 170° west of 0° but 180° east of 10°; 170° lies 160° east of 10°.
    EXPECT_EQ(CoordinateBounds({0, 0}, {0, 10}).includingCoordinate({0, -170}).southWest().longitude, -170);
    EXPECT_EQ(CoordinateBounds({0, 0}, {0, 10}).includingCoordinate({0, 170}).northEast().longitude, 170);
    EXPECT_TRUE(across.intersectsBounds(CoordinateBounds({0, 175}, {2, 178})));
    // The latitudes overlap here, so it is the longitudes alone that keep the two apart.
    EXPECT_FALSE(across.intersectsBounds(CoordinateBounds({0, 10}, {2, 20})));
}

}  // namespace
}  // namespace kelvra::map
