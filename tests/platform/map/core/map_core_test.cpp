/*
 * Drives a MapCore through camera calls, gestures and taps, and checks both where the camera ends
 * up and what its delegate is told, in which order. The fixture owns a virtual clock, a recording
 * delegate and a 400 by 600 map; the delegate turns reports into short strings that are compared
 * as one line. Camera changes are reported during the call, while idle comes from the run loop, so
 * a test calls settle before expecting it. Animations advance only as runFrames moves the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../map_test_layers.h"
#include "platform/foundation/run_loop.h"
#include "platform/map/map_core.h"
#include "virtual_clock.h"

namespace kelvra::map {
namespace {

using kelvra::map::testing::runFrames;

// Writes down what the map reports. The two hooks let a test act on the map from inside a report,
// which is where reentrancy problems would appear.
class RecordingDelegate : public MapViewDelegate {
public:
    std::vector<std::string> events;
    // Holds every reported camera, including those that events folds into a single "change".
    std::vector<CameraPosition> changes;
    std::vector<Coordinate> taps;
    // The answer given to a marker tap: true tells the map that the tap is dealt with, so it
    // neither selects the marker nor centres on it.
    bool consumeMarkerTaps = false;
    std::function<void(MapCore&)> onChange;
    std::function<void(MapCore&, const std::shared_ptr<Marker>&)> onMarker;

    void mapViewWillMove(MapCore&, bool gesture) override { events.push_back(gesture ? "willMove(gesture)" : "willMove"); }
    void mapViewDidChangeCameraPosition(MapCore& map, const CameraPosition& c) override {
        // Consecutive changes are written once, so the expected text does not depend on how many
        // frames an animation took.
        if (events.empty() || events.back() != "change") events.push_back("change");
        changes.push_back(c);
        if (onChange) onChange(map);
    }
    void mapViewIdleAtCameraPosition(MapCore&, const CameraPosition&) override { events.push_back("idle"); }
    void mapViewDidTapAtCoordinate(MapCore&, Coordinate c) override {
        events.push_back("tap");
        taps.push_back(c);
    }
    // Long presses share the taps list with ordinary taps; only the event strings tell them apart.
    void mapViewDidLongPressAtCoordinate(MapCore&, Coordinate c) override {
        events.push_back("longPress");
        taps.push_back(c);
    }
    bool mapViewDidTapMarker(MapCore& map, const std::shared_ptr<Marker>& m) override {
        events.push_back("marker " + m->title());
        if (onMarker) onMarker(map, m);
        return consumeMarkerTaps;
    }
    void mapViewDidTapInfoWindowOfMarker(MapCore&, const std::shared_ptr<Marker>& m) override {
        events.push_back("info " + m->title());
    }
};

std::string joined(const std::vector<std::string>& events) {
    std::ostringstream out;
    for (std::size_t i = 0; i < events.size(); ++i) out << (i ? ", " : "") << events[i];
    return out.str();
}

class MapCoreTest : public ::testing::Test {
protected:
    // Setting up the map can itself cause reports. They are delivered by running the loop and then
    // thrown away, so each test starts with empty records.
    MapCoreTest() {
        map.setMapSize(Size(400, 600));
        map.setMinZoom(1, 20);
        map.setDelegate(delegate);
        RunLoop::runPending();
        delegate->events.clear();
        delegate->changes.clear();
    }
    void settle() { RunLoop::runPending(); }

    // Members are built in this order and destroyed in reverse, so the clock exists before the map
    // and outlasts it.
    kelvra::testing::ScopedVirtualClock clock;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    MapCore map{CameraPosition::cameraWithLatitude(46, 8, 10)};
};

TEST_F(MapCoreTest, CameraReportsWillMoveChangesAndOneIdle) {
    map.setCamera(CameraPosition::cameraWithLatitude(47, 9, 11));
    map.moveCamera(CameraUpdate::zoomIn());
    // Two moves before the loop runs count as one movement: a single willMove and two changes,
    // with idle held back until the loop gets its turn.
    EXPECT_EQ(joined(delegate->events), "willMove, change");
    EXPECT_EQ(delegate->changes.size(), 2u);
    settle();
    EXPECT_EQ(joined(delegate->events), "willMove, change, idle");

    // Setting the same camera reports nothing.
    delegate->events.clear();
    map.setCamera(map.camera());
    settle();
    EXPECT_TRUE(delegate->events.empty());

    // The zoom limits hold the camera, and narrowing them moves it.
    map.setCamera(CameraPosition::cameraWithLatitude(47, 9, 25));
    EXPECT_EQ(map.camera().zoom, 20.0f);
    map.setMinZoom(0, 9.4f);
    EXPECT_EQ(map.camera().zoom, 9.4f);
    // A minimum above the maximum does not leave an empty range: the maximum is raised to the
    // minimum, 5.
    map.setMinZoom(5, 3);
    EXPECT_EQ(map.maxZoom(), 5.0f);
}

// The hook sets the camera once more while zoom is below 12. The report for 11 asks for 12, which
// must be reported only after the first has returned; the report for 12 asks for nothing, and the
// chain ends.
TEST_F(MapCoreTest, CameraSetFromInsideAReportIsAppliedAndReportedAfterIt) {
    int depth = 0, maxDepth = 0;
    delegate->onChange = [&](MapCore& m) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (m.camera().zoom < 12) m.setCamera(CameraPosition::cameraWithTarget(m.camera().target, m.camera().zoom + 1));
        --depth;
    };
    map.setCamera(CameraPosition::cameraWithLatitude(46, 8, 11));
    EXPECT_EQ(map.camera().zoom, 12.0f);
    EXPECT_EQ(maxDepth, 1) << "no nested reports";
    EXPECT_EQ(delegate->changes.back().zoom, 12.0f);
}

TEST_F(MapCoreTest, PanMovesWithTheFingerThenGlidesAndGoesIdleAtRest) {
    const Coordinate start = map.camera().target;
    const Point grab(100, 100);
    const Coordinate grabbed = map.projection().coordinateForPoint(grab);

    map.handlePanBegan();
    map.handlePanChanged(Point(30, -20));
    // Translations count from the start of the pan, not from the last call: the grabbed point goes
    // from (100, 100) to (160, 60). Adding both steps up would give (190, 40).
    map.handlePanChanged(Point(60, -40));
    settle();
    EXPECT_EQ(joined(delegate->events), "willMove(gesture), change") << "no idle while the finger is down";
    // The coordinate that was under the finger stays under it.
    const Point moved = map.projection().pointForCoordinate(grabbed);
    EXPECT_NEAR(moved.x, 160, 1e-6);
    EXPECT_NEAR(moved.y, 60, 1e-6);

    const Point before = map.projection().pointForCoordinate(start);
    // At 800 points a second the glide lasts about 0.5 x ln(800 / 10), or 2.2 seconds. It is
    // therefore still running after 0.5 seconds and over after 3.5, having covered some 395
    // points.
    map.handlePanEnded(Point(800, 0));
    runFrames(clock, 0.5);
    EXPECT_TRUE(map.isAnimating()) << "still gliding";
    EXPECT_EQ(joined(delegate->events), "willMove(gesture), change");
    runFrames(clock, 3.0);
    EXPECT_FALSE(map.isAnimating());
    EXPECT_EQ(joined(delegate->events), "willMove(gesture), change, idle");
    const Point after = map.projection().pointForCoordinate(start);
    EXPECT_NEAR(after.x - before.x, Deceleration{Point(800, 0)}.totalOffset().x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-6);

    // A pan without speed goes idle at once; a pan on a map without scrolling does nothing.
    delegate->events.clear();
    map.handlePanBegan();
    map.handlePanChanged(Point(5, 5));
    // This speed of about 1.4 points a second is below the stopping speed, so no glide starts and
    // idle follows directly.
    map.handlePanEnded(Point(1, 1));
    settle();
    EXPECT_EQ(joined(delegate->events), "willMove(gesture), change, idle");
    delegate->events.clear();
    map.settings().scrollGestures = false;
    map.handlePanBegan();
    map.handlePanChanged(Point(50, 50));
    map.handlePanEnded(Point(900, 0));
    settle();
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(MapCoreTest, PinchDoubleTapAndWheelZoomAboutTheirPoint) {
    const Point focus(300, 200);
    const Coordinate under = map.projection().coordinateForPoint(focus);
    map.handlePinchBegan(focus);
    map.handlePinchChanged(2.0, focus);
    // Zoom is logarithmic: doubling the scale adds one level, 10 to 11.
    EXPECT_FLOAT_EQ(map.camera().zoom, 11);
    Point q = map.projection().pointForCoordinate(under);
    EXPECT_NEAR(q.x, focus.x, 1e-3);
    EXPECT_NEAR(q.y, focus.y, 1e-3);
    // A scale of a million would add almost 20 levels to the starting 10, so the limit has to
    // hold.
    map.handlePinchChanged(1e6, focus);
    EXPECT_EQ(map.camera().zoom, 20.0f) << "held at the maximum";
    map.handlePinchEnded();
    settle();
    EXPECT_EQ(delegate->events.back(), "idle");

    map.setCamera(CameraPosition::cameraWithLatitude(46, 8, 10));
    settle();
    delegate->events.clear();
    map.handleDoubleTap(focus);
    EXPECT_TRUE(map.isAnimating());
    runFrames(clock, 1.1);
    EXPECT_FLOAT_EQ(map.camera().zoom, 11);
    // The coordinate taken before the pinch still serves, because the camera was put back to the
    // same position before the double tap.
    q = map.projection().pointForCoordinate(under);
    EXPECT_NEAR(q.x, focus.x, 1e-3);
    EXPECT_NEAR(q.y, focus.y, 1e-3);
    EXPECT_EQ(joined(delegate->events), "willMove, change, idle");

    // The wheel acts at once, without frames: -2 takes the zoom from 11 to 10, about the same
    // point.
    map.handleWheel(-2, focus);
    EXPECT_FLOAT_EQ(map.camera().zoom, 10);
    q = map.projection().pointForCoordinate(under);
    EXPECT_NEAR(q.x, focus.x, 1e-3);
    map.handleTwoFingerTap();
    runFrames(clock, 1.1);
    EXPECT_FLOAT_EQ(map.camera().zoom, 9);

    map.settings().zoomGestures = false;
    map.handleDoubleTap(focus);
    map.handleWheel(3, focus);
    map.handlePinchBegan(focus);
    map.handlePinchChanged(4, focus);
    EXPECT_FLOAT_EQ(map.camera().zoom, 9);
}

TEST_F(MapCoreTest, AnimationsEndExactlyAtTheirCameraAndAGestureStopsThem) {
    const CameraPosition goal = CameraPosition::cameraWithLatitude(-33.86, 151.2, 7);
    map.animateToCameraPosition(goal);
    // Stops partway first, so that arriving at the goal is shown to come from the animation and
    // not from a jump.
    runFrames(clock, 0.1);
    EXPECT_TRUE(map.isAnimating());
    EXPECT_NE(map.camera(), goal);
    runFrames(clock, 1.0);
    // Compared exactly: the last step has to land on the goal itself, not on an interpolated value
    // close to it.
    EXPECT_EQ(map.camera(), goal);
    EXPECT_EQ(joined(delegate->events), "willMove, change, idle");

    delegate->events.clear();
    map.animateToLocation({0, 0});
    runFrames(clock, 0.1);
    // Putting a finger down is enough to stop the animation, before any movement. Lifting it
    // without speed then lets the map go idle.
    map.handlePanBegan();
    EXPECT_FALSE(map.isAnimating());
    map.handlePanEnded(Point());
    settle();
    EXPECT_EQ(delegate->events.back(), "idle");
    EXPECT_EQ(map.camera().zoom, 7.0f);

    // Fitting bounds through the map uses its size and padding.
    map.setPadding(EdgeInsets(0, 0, 100, 0));
    const CoordinateBounds box({45, 7}, {47, 9});
    auto fitted = map.cameraForBounds(box, EdgeInsets::uniform(25));
    ASSERT_TRUE(fitted);
    map.setCamera(*fitted);
    const Point ne = map.projection().pointForCoordinate(box.northEast());
    const Point sw = map.projection().pointForCoordinate(box.southWest());
    EXPECT_GE(ne.y, 25 - 1e-3);
    // The padding takes 100 points off the bottom of the 600, and the insets 25 from each side of
    // the rest, so the box must lie between y = 25 and y = 475.
    EXPECT_LE(sw.y, 600 - 100 - 25 + 1e-3);
}

TEST_F(MapCoreTest, TapsReachMarkersInfoWindowsAndTheMap) {
    auto low = Marker::markerWithPosition({46, 8});
    low->setTitle("low");
    low->setIcon(Image::withColor(Color::redColor(), Size(20, 20), 1));
    auto high = Marker::markerWithPosition({46, 8});
    high->setTitle("high");
    high->setSnippet("snippet");
    high->setIcon(Image::withColor(Color::blueColor(), Size(20, 20), 1));
    // The higher marker is put on the map first, so its place on top comes from its z index and
    // not from the order of adding.
    high->setZIndex(5);
    high->setMap(&map);
    low->setMap(&map);
    ASSERT_EQ(map.markers().size(), 2u);
    EXPECT_EQ(map.markersInDrawingOrder().back(), high);

    // The anchor (0.5, 1) stands on the coordinate: the icon lies just above the centre.
    const Point centre = map.projection().anchor();
    // Both icons cover this point, 10 points up a 20 point icon, and the one drawn last wins the
    // tap.
    EXPECT_EQ(map.markerAtPoint(Point(centre.x, centre.y - 10)), high);
    EXPECT_EQ(map.markerAtPoint(Point(centre.x, centre.y + 10)), nullptr);

    // A marker tap the delegate leaves to the map selects the marker and centres on it.
    map.setCamera(CameraPosition::cameraWithLatitude(45.99, 8.01, 10));
    settle();
    delegate->events.clear();
    const Point on = map.projection().pointForCoordinate({46, 8});
    map.handleTap(Point(on.x, on.y - 10));
    // Straight after the tap only the marker is on record. The centring runs as an animation, and
    // its reports come with the frames below.
    EXPECT_EQ(joined(delegate->events), "marker high");
    EXPECT_EQ(map.selectedMarker(), high);
    runFrames(clock, 1.1);
    EXPECT_NEAR(map.camera().target.latitude, 46, 1e-9);
    EXPECT_NEAR(map.camera().target.longitude, 8, 1e-9);

    // A tap on the information window.
    delegate->events.clear();
    // The marker is now centred, so the anchor is its foot: 20 points up clears the icon, and 20
    // more reach into the window above it.
    const Point inside(map.projection().anchor().x, map.projection().anchor().y - 20 - 20);
    map.handleTap(inside);
    EXPECT_EQ(joined(delegate->events), "info high");

    // A delegate that takes the tap, or moves the camera itself, keeps the map from centring.
    delegate->events.clear();
    // The hook starts its own animation but leaves the tap unconsumed, so the marker is still
    // selected while the camera goes where the delegate sent it.
    delegate->onMarker = [](MapCore& m, const std::shared_ptr<Marker>&) { m.animateToLocation({10, 10}); };
    map.setSelectedMarker(nullptr);
    map.handleTap(Point(map.projection().anchor().x, map.projection().anchor().y - 5));
    runFrames(clock, 1.1);
    EXPECT_NEAR(map.camera().target.latitude, 10, 1e-9);
    EXPECT_EQ(map.selectedMarker(), high);
    delegate->onMarker = nullptr;
    delegate->consumeMarkerTaps = true;
    map.setSelectedMarker(nullptr);
    map.setCamera(CameraPosition::cameraWithLatitude(46, 8, 10));
    map.handleTap(Point(map.projection().anchor().x, map.projection().anchor().y - 5));
    EXPECT_EQ(map.selectedMarker(), nullptr);

    // A tap beside the markers reports its coordinate; so does a long press.
    delegate->events.clear();
    delegate->taps.clear();
    const Point empty(50, 550);
    // Worked out before the tap, from the camera in force at that moment, so the reported
    // coordinates can be compared exactly.
    const Coordinate expected = map.projection().coordinateForPoint(empty);
    map.handleTap(empty);
    map.handleLongPress(empty);
    EXPECT_EQ(joined(delegate->events), "tap, longPress");
    ASSERT_EQ(delegate->taps.size(), 2u);
    EXPECT_EQ(delegate->taps[0], expected);
    EXPECT_EQ(delegate->taps[1], expected);

    // Off the map: not tapped, no longer selected.
    map.setSelectedMarker(high);
    // Taking a marker off the map also has to clear the selection, or the map would go on showing
    // a marker it no longer holds.
    high->setMap(nullptr);
    EXPECT_EQ(map.selectedMarker(), nullptr);
    EXPECT_EQ(map.markers().size(), 1u);
    low->setTappable(false);
    EXPECT_EQ(map.markerAtPoint(Point(map.projection().anchor().x, map.projection().anchor().y - 5)), nullptr);
    map.clear();
    EXPECT_TRUE(map.markers().empty());
    // Clearing works in both directions: the map drops its markers, and a marker still held by the
    // caller no longer points to the map.
    EXPECT_EQ(low->map(), nullptr);
}

TEST_F(MapCoreTest, DestroyedMapSendsNothingMore) {
    auto other = std::make_unique<MapCore>(CameraPosition::cameraWithLatitude(0, 0, 3));
    other->setMapSize(Size(100, 100));
    other->setDelegate(delegate);
    other->animateToZoom(6);
    // Long enough to have the animation under way, so the map is destroyed with frames still to
    // come.
    runFrames(clock, 0.05);
    auto marker = Marker::markerWithPosition({0, 0});
    marker->setMap(other.get());
    other.reset();
    // Cleared after the destruction, so only late reports would count. The fixture's own map
    // shares this delegate but is at rest and adds nothing.
    delegate->events.clear();
    runFrames(clock, 1.0);
    EXPECT_TRUE(delegate->events.empty());
    // The marker outlives its map, so its pointer back must be reset and not left dangling.
    EXPECT_EQ(marker->map(), nullptr);
}

}  // namespace
}  // namespace kelvra::map
