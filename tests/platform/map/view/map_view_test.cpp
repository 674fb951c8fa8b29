/*
 * Drives a map view through window pointer events, direct wheel and pinch calls and window
 * drawing, and checks the camera, the delegate's events and the pixels. Time comes from a virtual
 * clock, so a gesture or an animation moves on only when a test advances it. Work posted to the
 * run loop needs RunLoop::runPending() before its result can be checked. Pointer events take
 * window points while projections take map points, and the two differ by the map's origin of (20,
 * 50).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../map_test_layers.h"
#include "platform/foundation/run_loop.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra::map {
namespace {

using testing::ColorLayer;
using testing::runFrames;

// Keeps the delegate calls in order as short strings. Only taps and long presses add a coordinate,
// so the two vectors do not run in step.
class MapHeard : public MapViewDelegate {
public:
    std::vector<std::string> events;
    std::vector<Coordinate> coordinates;
    void mapViewWillMove(MapCore&, bool gesture) override { events.push_back(gesture ? "willMove(gesture)" : "willMove"); }
    void mapViewIdleAtCameraPosition(MapCore&, const CameraPosition&) override { events.push_back("idle"); }
    void mapViewDidTapAtCoordinate(MapCore&, Coordinate c) override {
        events.push_back("tap");
        coordinates.push_back(c);
    }
    void mapViewDidLongPressAtCoordinate(MapCore&, Coordinate c) override {
        events.push_back("longPress");
        coordinates.push_back(c);
    }
};

// A map of 300 × 400 at (20, 50) in a phone window.
class MapViewTest : public ::testing::Test {
protected:
    // The run loop is drained at the end so that work posted during setup does not run in the
    // middle of a test.
    MapViewTest() {
        window->setFrame(Rect(0, 0, 375, 812));
        map = MapView::mapWithFrame(Rect(20, 50, 300, 400), CameraPosition::cameraWithLatitude(36, -5.6, 10));
        map->setMinZoom(1, 20);
        map->setDelegate(heard);
        window->addSubview(map);
        window->layoutIfNeeded();
        RunLoop::runPending();
    }

    // A press, moves and a release at window points, `step` seconds apart.
    void drag(std::vector<Point> points, double step) {
        // The first point is only the press, and the release comes at the last point one step
        // later. Repeating the last point makes the finger rest before it lifts, which is how a
        // caller avoids a flick.
        window->handlePointer(PointerPhase::Down, points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            clock.advance(step);
            window->handlePointer(PointerPhase::Moved, points[i]);
        }
        clock.advance(step);
        window->handlePointer(PointerPhase::Up, points.back());
    }
    void click(Point at) {
        window->handlePointer(PointerPhase::Down, at);
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, at);
    }

    kelvra::testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<MapView> map;
    std::shared_ptr<MapHeard> heard = std::make_shared<MapHeard>();
};

TEST_F(MapViewTest, DraggingMovesTheMapUnderTheFinger) {
    EXPECT_EQ(map->mapSize(), Size(300, 400));
    const Point grabAt(100, 100);  // in the map view
    // The press at window (120, 150) is (100, 100) in the map once the origin (20, 50) is taken
    // off.
    const Coordinate grabbed = map->projection().coordinateForPoint(grabAt);
    // Slow moves: the finger stops before it lifts, so the map does not glide.
    drag({Point(120, 150), Point(140, 160), Point(170, 170), Point(200, 180), Point(200, 180)}, 0.2);
    runFrames(clock, 0.1);
    const Point now = map->projection().pointForCoordinate(grabbed);
    // The finger travels from (120, 150) to (200, 180), so the grabbed place moves by (80, 30)
    // from (100, 100) to (180, 130).
    EXPECT_NEAR(now.x, 180, 0.5);
    EXPECT_NEAR(now.y, 130, 0.5);
    EXPECT_EQ(heard->events.front(), "willMove(gesture)");
    EXPECT_EQ(heard->events.back(), "idle");

    // A flick glides on after the finger lifts.
    const Coordinate before = map->camera().target;
    // 15 points every 0.016 s is more than 900 points a second, and there is no rest before the
    // release.
    drag({Point(200, 300), Point(215, 300), Point(230, 300), Point(245, 300)}, 0.016);
    const Coordinate lifted = map->camera().target;
    EXPECT_TRUE(map->isAnimating());
    runFrames(clock, 3);
    EXPECT_FALSE(map->isAnimating());
    // Dragging right brings the west into view, so the longitude falls during the drag and falls
    // further in the glide.
    EXPECT_LT(map->camera().target.longitude, lifted.longitude);
    EXPECT_LT(lifted.longitude, before.longitude);

    // Without scrolling the drag does nothing to the map.
    map->settings().scrollGestures = false;
    const CameraPosition still = map->camera();
    drag({Point(120, 150), Point(160, 150), Point(200, 150)}, 0.1);
    runFrames(clock, 1);
    EXPECT_EQ(map->camera(), still);
}

TEST_F(MapViewTest, TapsLongPressesDoubleTapsAndTheWheel) {
    // Window (80, 120) is (60, 70) in the map, the place used by all the gestures of this test.
    const Coordinate under = map->projection().coordinateForPoint(Point(60, 70));
    click(Point(80, 120));
    clock.advance(0.4);  // the double tap fails, the tap is recognised
    RunLoop::runPending();
    ASSERT_EQ(heard->events, (std::vector<std::string>{"tap"}));
    EXPECT_NEAR(heard->coordinates[0].latitude, under.latitude, 1e-9);
    EXPECT_NEAR(heard->coordinates[0].longitude, under.longitude, 1e-9);

    heard->events.clear();
    window->handlePointer(PointerPhase::Down, Point(80, 120));
    // A hold of 0.6 s is long enough for the long press; the release after it must not add a tap.
    clock.advance(0.6);
    RunLoop::runPending();
    window->handlePointer(PointerPhase::Up, Point(80, 120));
    EXPECT_EQ(heard->events, (std::vector<std::string>{"longPress"}));

    heard->events.clear();
    click(Point(80, 120));
    // The second click comes 0.1 s later, well inside the 0.4 s after which a single tap was
    // recognised above, so no tap is reported.
    clock.advance(0.1);
    click(Point(80, 120));
    runFrames(clock, 1.1);
    EXPECT_FLOAT_EQ(map->camera().zoom, 11);
    const Point kept = map->projection().pointForCoordinate(under);
    // The zoom goes from 10 to 11 around the tapped place, which therefore keeps its point on the
    // map.
    EXPECT_NEAR(kept.x, 60, 1e-3);
    EXPECT_NEAR(kept.y, 70, 1e-3);
    EXPECT_EQ(heard->events, (std::vector<std::string>{"willMove", "idle"}));

    map->scrollWheel(-4, Point(60, 70));
    // Four wheel units backwards take two levels off, from 11 to 9.
    EXPECT_FLOAT_EQ(map->camera().zoom, 9);
    map->pinch(GestureRecognizerState::Began, 1, Point(60, 70));
    // A scale of 4 is two doublings, so the zoom goes from 9 to 11. Ending at the same scale adds
    // nothing more.
    map->pinch(GestureRecognizerState::Changed, 4, Point(60, 70));
    map->pinch(GestureRecognizerState::Ended, 4, Point(60, 70));
    EXPECT_FLOAT_EQ(map->camera().zoom, 11);
    const Point pinched = map->projection().pointForCoordinate(under);
    EXPECT_NEAR(pinched.x, 60, 1e-3);
}

TEST_F(MapViewTest, TheWindowShowsTheMapsTilesAndRedrawsWhenTheyArrive) {
    auto layer = std::make_shared<ColorLayer>([](const TileID&) { return Color::greenColor(); });
    layer->setMap(map.get());
    window->renderImage(1);  // the first drawing asks for the tiles
    EXPECT_FALSE(window->needsDisplay());
    RunLoop::runPending();
    EXPECT_TRUE(window->needsDisplay()) << "tiles arrived";
    const Image image = window->renderImage(1);
    // The centre of the map in window points: 20 + 150 and 50 + 200.
    auto inside = image.pixelColor(170, 250);
    ASSERT_TRUE(inside);
    EXPECT_NEAR(inside->green, 1, 0.02);
    EXPECT_NEAR(inside->red, 0, 0.02);
    auto outside = image.pixelColor(10, 10);
    ASSERT_TRUE(outside);
    EXPECT_LT(outside->green, 0.9) << "nothing drawn outside the map view";
}

}  // namespace
}  // namespace kelvra::map
