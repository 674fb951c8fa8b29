#include <gtest/gtest.h>

#include <cmath>

#include "platform/map/camera.h"
#include "platform/map/camera_animation.h"

namespace kelvra::map {
namespace {

struct FitRow {
    const char* name;
    Coordinate southWest, northEast;
    EdgeInsets insets;
    EdgeInsets padding;
};

// Fitting a box puts the box's corners on the insets: the side that limits the zoom touches both
// of its insets, the other side lies centred between its own.
TEST(CameraFitTest, BoxCornersLandOnTheInsets) {
    const Size size(375, 300);
    const FitRow rows[] = {
        {"wide box", {40, -10}, {45, 20}, EdgeInsets::uniform(25), {}},
        {"tall box", {-30, 10}, {30, 12}, EdgeInsets::uniform(25), {}},
        {"uneven insets", {51, 3}, {53, 7}, EdgeInsets(10, 60, 40, 5), {}},
        {"padding and insets", {51, 3}, {53, 7}, EdgeInsets(10, 20, 30, 40), EdgeInsets(27, 0, 91, 0)},
        {"across the 180th meridian", {-20, 170}, {-10, -170}, EdgeInsets::uniform(25), {}},
        {"southern hemisphere", {-45, 165}, {-35, 178}, EdgeInsets::uniform(0), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CoordinateBounds bounds(row.southWest, row.northEast);
        auto camera = cameraForBounds(bounds, row.insets, size, row.padding, 1, 20);
        ASSERT_TRUE(camera);
        const Projection p(*camera, size, row.padding);
        const Point sw = p.pointForCoordinate(bounds.southWest());
        const Point ne = p.pointForCoordinate(bounds.northEast());
        const double left = row.padding.left + row.insets.left;
        const double right = size.width - row.padding.right - row.insets.right;
        const double top = row.padding.top + row.insets.top;
        const double bottom = size.height - row.padding.bottom - row.insets.bottom;
        constexpr double kTolerance = 2e-3;  // the zoom is single precision
        // Inside the inset rectangle, centred in it.
        EXPECT_GE(sw.x, left - kTolerance);
        EXPECT_LE(ne.x, right + kTolerance);
        EXPECT_GE(ne.y, top - kTolerance);
        EXPECT_LE(sw.y, bottom + kTolerance);
        EXPECT_NEAR(sw.x - left, right - ne.x, kTolerance);
        EXPECT_NEAR(ne.y - top, bottom - sw.y, kTolerance);
        // And one side touching.
        const bool widthLimits = std::abs(sw.x - left) < kTolerance && std::abs(ne.x - right) < kTolerance;
        const bool heightLimits = std::abs(ne.y - top) < kTolerance && std::abs(sw.y - bottom) < kTolerance;
        EXPECT_TRUE(widthLimits || heightLimits) << sw << " " << ne;
    }
}

TEST(CameraFitTest, PointsLimitsAndImpossibleFits) {
    const Size size(320, 300);
    const CoordinateBounds point({52.52, 13.405}, {52.52, 13.405});
    auto camera = cameraForBounds(point, EdgeInsets::uniform(25), size, {}, 1, 20);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->zoom, 20.0f);
    EXPECT_NEAR(camera->target.latitude, 52.52, 1e-9);
    EXPECT_NEAR(camera->target.longitude, 13.405, 1e-9);

    // A box too large for zoom 5 stays at the minimum; a tiny one stops at the maximum.
    const CoordinateBounds world({-60, -170}, {60, 170});
    EXPECT_EQ(cameraForBounds(world, {}, size, {}, 5, 20)->zoom, 5.0f);
    const CoordinateBounds tiny({52.52, 13.405}, {52.5201, 13.4051});
    EXPECT_EQ(cameraForBounds(tiny, {}, size, {}, 1, 10)->zoom, 10.0f);

    EXPECT_FALSE(cameraForBounds(CoordinateBounds(), {}, size, {}, 1, 20));
    EXPECT_FALSE(cameraForBounds(world, EdgeInsets(0, 200, 0, 120), size, {}, 1, 20)) << "no width left";
    EXPECT_FALSE(cameraForBounds(world, {}, Size(), {}, 1, 20));
}

TEST(CameraUpdateTest, UpdatesApplyToTheCurrentCameraWithinTheLimits) {
    CameraContext context{CameraPosition::cameraWithLatitude(48, 11, 8), Size(400, 600), EdgeInsets(), 1, 20};

    EXPECT_EQ(CameraUpdate::zoomIn().cameraFrom(context).zoom, 9.0f);
    EXPECT_EQ(CameraUpdate::zoomTo(25).cameraFrom(context).zoom, 20.0f);
    EXPECT_EQ(CameraUpdate::zoomBy(-10).cameraFrom(context).zoom, 1.0f);
    const CameraPosition targeted = CameraUpdate::setTarget({-50, 200}).cameraFrom(context);
    EXPECT_EQ(targeted.target, (Coordinate{-50, -160}));
    EXPECT_EQ(targeted.zoom, 8.0f);
    EXPECT_EQ(CameraUpdate::setTarget({95, 0}, 3).cameraFrom(context).target.latitude, kMaxLatitude);

    // Zooming about a point keeps the coordinate under it.
    const Point at(50, 500);
    const Coordinate under = context.projection().coordinateForPoint(at);
    const CameraPosition zoomed = CameraUpdate::zoomBy(1.5f, at).cameraFrom(context);
    EXPECT_EQ(zoomed.zoom, 9.5f);
    const Point after = Projection(zoomed, context.size).pointForCoordinate(under);
    EXPECT_NEAR(after.x, at.x, 1e-6);
    EXPECT_NEAR(after.y, at.y, 1e-6);

    // Scrolling by (100, −50) brings the point (300, 250) to the centre.
    const Coordinate ahead = context.projection().coordinateForPoint({300, 250});
    const CameraPosition scrolled = CameraUpdate::scrollBy(100, -50).cameraFrom(context);
    EXPECT_NEAR(scrolled.target.latitude, ahead.latitude, 1e-9);
    EXPECT_NEAR(scrolled.target.longitude, ahead.longitude, 1e-9);

    // NaN from a caller keeps the current values.
    const CameraPosition nan = CameraUpdate::setTarget({NAN, 3}, NAN).cameraFrom(context);
    EXPECT_EQ(nan.target, context.camera.target);
    EXPECT_EQ(nan.zoom, 8.0f);
}

TEST(CameraAnimationTest, EasingGlideAndFocusedTransitions) {
    EXPECT_EQ(easeInOut(0), 0);
    EXPECT_EQ(easeInOut(1), 1);
    EXPECT_DOUBLE_EQ(easeInOut(0.5), 0.5);
    EXPECT_EQ(easeInOut(-1), 0);
    EXPECT_LT(easeInOut(0.25), 0.25);

    // A flick at 1000 pt/s glides about v·τ with τ = −1 / (1000 ln 0.998) ≈ 0.4995 s, and stops
    // when the speed drops below 10 pt/s.
    Deceleration glide{Point(1000, -500)};
    const double tau = -1 / (1000 * std::log(0.998));
    const double speed = std::hypot(1000.0, 500.0);
    EXPECT_NEAR(glide.duration(), tau * std::log(speed / Deceleration::kStopSpeed), 1e-9);
    EXPECT_NEAR(glide.totalOffset().x, 1000 * tau * (1 - Deceleration::kStopSpeed / speed), 1e-6);
    EXPECT_NEAR(glide.totalOffset().y, -500 * tau * (1 - Deceleration::kStopSpeed / speed), 1e-6);
    EXPECT_EQ(glide.offsetAt(100), glide.totalOffset());
    EXPECT_EQ(Deceleration{Point(3, 4)}.duration(), 0) << "too slow to glide";

    // A zoom about a point keeps that point's coordinate in place at every step.
    const Size size(400, 400);
    const CameraPosition from = CameraPosition::cameraWithLatitude(10, 10, 5);
    const Point at(300, 120);
    const Projection p0(from, size);
    const Coordinate under = p0.coordinateForPoint(at);
    const CameraPosition to = CameraUpdate::zoomBy(1, at).cameraFrom({from, size, {}, 0, 22});
    const CameraTransition tr(from, to, 0.3, size, {}, CameraTransition::Focus{at, p0.mapPointForPoint(at)});
    for (double t : {0.0, 0.1, 0.2, 0.3}) {
        const Point q = Projection(tr.cameraAt(t), size).pointForCoordinate(under);
        EXPECT_NEAR(q.x, at.x, 1e-3) << t;
        EXPECT_NEAR(q.y, at.y, 1e-3) << t;
    }
    EXPECT_EQ(tr.cameraAt(0.3), to);

    // Without a focus the target travels the short way round the world.
    const CameraTransition across(CameraPosition::cameraWithLatitude(0, 170, 3), CameraPosition::cameraWithLatitude(0, -170, 3),
                                  1.0, size, {});
    EXPECT_NEAR(std::abs(across.cameraAt(0.5).target.longitude), 180, 1e-9);
}

}  // namespace
}  // namespace kelvra::map
