// The forecast overlay of a map view: where it goes, the delegate proxy's order, the setters that
// refresh it, and what releasing the manager leaves behind.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/wind_animation/forecast_animation_background_drawer.h"
#include "app/wind_animation/forecast_animation_wind_tail_drawer.h"
#include "app/wind_animation/klv_forecast_animation_manager.h"
#include "app/wind_animation/vertex_data.h"
#include "gl_test_context.h"
#include "map_frame_encoder.h"
#include "platform/foundation/run_loop.h"
#include "platform/gl/gl_context.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/screen.h"
#include "pump.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

// The frames made with this ramp are 16 columns wide, so red runs from 0 to 15 * 16 = 240 and each
// column carries a wind of its own. A 17th column would wrap round to 0 and repeat the first.
std::uint8_t managerRamp(std::uint32_t column) { return static_cast<std::uint8_t>(column * 16); }
// Full red: the frame's top speed, from the north everywhere.
std::uint8_t managerFull(std::uint32_t) { return 255; }

// Writes each message it hears, with what the overlay looked like at that moment.
class RecordingMapDelegate : public map::MapViewDelegate {
public:
    // Has to be set before the map sends a camera message: calling an empty std::function throws.
    // makeManager() fills it in.
    std::function<std::string()> overlayState;
    std::vector<std::string> heard;
    // What the delegate returns for a marker tap. Trying both values shows that the proxy hands
    // the answer back rather than a fixed one.
    bool answerMarkerTap = true;

    void mapViewWillMove(map::MapCore&, bool) override { heard.push_back("willMove"); }
    // The overlay's state is read while the message is being delivered, not afterwards, so the
    // recorded text tells whether the manager had already dealt with the same camera change.
    void mapViewDidChangeCameraPosition(map::MapCore&, const map::CameraPosition&) override {
        heard.push_back("change " + overlayState());
    }
    void mapViewIdleAtCameraPosition(map::MapCore&, const map::CameraPosition&) override {
        heard.push_back("idle " + overlayState());
    }
    void mapViewDidTapAtCoordinate(map::MapCore&, map::Coordinate) override { heard.push_back("tap"); }
    void mapViewDidLongPressAtCoordinate(map::MapCore&, map::Coordinate) override { heard.push_back("longPress"); }
    bool mapViewDidTapMarker(map::MapCore&, const std::shared_ptr<map::Marker>&) override {
        heard.push_back("marker");
        return answerMarkerTap;
    }
    void mapViewDidTapInfoWindowOfMarker(map::MapCore&, const std::shared_ptr<map::Marker>&) override {
        heard.push_back("infoWindow");
    }
};

class ForecastAnimationManagerTest : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        // A skip or fatal failure in the base's SetUp returns from that function alone, so it has
        // to be asked about here before anything is built on the context.
        if (IsSkipped() || HasFatalFailure()) return;
        // One pixel per point: sizes and positions in points can then be compared directly with
        // drawable widths and image pixels.
        Screen::mainScreen().setScale(1);
        root = View::create(Rect(0, 0, 120, 80));
        below = View::create(Rect(0, 0, 10, 10));
        above = View::create(Rect(0, 0, 10, 10));
        mapView = map::MapView::mapWithFrame(Rect(0, 0, 120, 80), map::CameraPosition::cameraWithTarget({20, 10}, 2));
        // White land has red 1, so a blue overlay above it leaves a red of one minus its opacity.
        // The opacity test relies on this.
        mapView->setMapStyle(map::MapStyle::styleWithJSONString(R"([{"featureType":"landscape","stylers":[{"color":"#ffffff"}]}])").value());
        // The map gets a sibling on either side, so an overlay put at the very top or bottom of
        // the root would be told apart from one put directly above the map.
        root->addSubview(below);
        root->addSubview(mapView);
        root->addSubview(above);
        delegate = std::make_shared<RecordingMapDelegate>();
        frame = testing::windFrame(16, 8, 255, managerRamp);
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        // The manager goes first, while the map view, its siblings and the GL context are still
        // there for it to detach from. The screen is shared by the whole process, so its scale is
        // put back as well.
        manager.reset();
        pump();
        Screen::mainScreen().setScale(std::nullopt);
        testing::GLContextTest::TearDown();
    }

    // A failing ASSERT in here ends this helper and not the calling test, and overlayState then
    // stays unset.
    void makeManager() {
        manager = std::make_unique<KLVForecastAnimationManager>(mapView, delegate);
        ASSERT_TRUE(manager->forecastAnimationView());
        delegate->overlayState = [this] {
            // Whether the overlay already covers the camera now shown, and whether it is drawing.
            const auto* drawer = manager->backgroundDrawer();
            // The west edges are compared exactly, with no tolerance, and nothing else is. A
            // camera moved straight north or south at the same zoom would still read as "current",
            // so a test that counts on "stale" must move the camera in longitude or change its
            // zoom.
            const double west = map::CoordinateBounds(mapView->projection().visibleRegion()).southWest().longitude;
            return std::string(drawer && drawer->boundingBox().left == west ? "current" : "stale") +
                   (manager->forecastAnimationView()->isAnimating() ? "+drawing" : "");
        };
    }

    std::shared_ptr<View> root, below, above;
    std::shared_ptr<map::MapView> mapView;
    std::shared_ptr<RecordingMapDelegate> delegate;
    std::shared_ptr<GFSMapData> frame;
    std::unique_ptr<KLVForecastAnimationManager> manager;
};

TEST_F(ForecastAnimationManagerTest, OverlayGoesJustAboveTheMapViewAndReleasingTakesItAway) {
    makeManager();
    // This reference keeps the overlay alive after the manager is gone, so that its superview and
    // animation state can still be looked at.
    const auto overlay = manager->forecastAnimationView();
    ASSERT_EQ(root->subviews().size(), 4u);
    EXPECT_EQ(root->subviews()[1], mapView);
    EXPECT_EQ(root->subviews()[2], overlay);
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.7);
    EXPECT_EQ(mapView->delegate(), manager->mapDelegateProxy());

    manager->setMapData(frame);
    manager->startAnimation();
    // The texture is put on the frame by hand, with the frame's own 16 by 8 size and top value
    // 255. The null check below then proves that the release removed it, since there was certainly
    // one to remove.
    frame->setWorldTexture(std::make_shared<ForecastAnimationWorldTexture>(frame->bitmapData(), 16, 8, 255, nullptr));
    manager.reset();
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_FALSE(overlay->isAnimating());
    EXPECT_EQ(frame->worldTexture(), nullptr);
    // The screen's delegate hears the map directly again.
    EXPECT_EQ(mapView->delegate(), delegate);
}

TEST_F(ForecastAnimationManagerTest, CameraMessagesReachTheManagerFirstAndTheRestGoStraightThrough) {
    makeManager();
    manager->setMapData(frame);
    manager->startAnimation();
    // With the link stopped beforehand, "+drawing" in the idle message can come only from the
    // manager starting it again. The change message without it shows that the restart waits for
    // the camera to come to rest.
    manager->forecastAnimationView()->stopAnimation();  // the display link stopped, as on a hidden screen

    mapView->setCamera(map::CameraPosition::cameraWithTarget({-10, 40}, 3));
    pump();
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"willMove", "change current", "idle current+drawing"}));

    delegate->heard.clear();
    // From here the proxy is called directly, without gestures on the map, so what is heard is
    // exactly what the proxy passes on.
    const auto proxy = mapView->delegate();
    const auto marker = map::Marker::markerWithPosition({1, 2});
    proxy->mapViewDidTapAtCoordinate(*mapView, {1, 2});
    proxy->mapViewDidLongPressAtCoordinate(*mapView, {1, 2});
    proxy->mapViewDidTapInfoWindowOfMarker(*mapView, marker);
    for (const bool answer : {true, false}) {
        delegate->answerMarkerTap = answer;
        EXPECT_EQ(proxy->mapViewDidTapMarker(*mapView, marker), answer);
    }
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"tap", "longPress", "infoWindow", "marker", "marker"}));

    // A delegate that has gone swallows the messages; the manager still follows the camera.
    delegate.reset();
    // With nobody left to answer, the proxy reports the marker tap as not handled.
    EXPECT_FALSE(proxy->mapViewDidTapMarker(*mapView, marker));
    mapView->setCamera(map::CameraPosition::cameraWithTarget({5, 5}, 3));
    pump();
    EXPECT_EQ(manager->backgroundDrawer()->boundingBox().left,
              map::CoordinateBounds(mapView->projection().visibleRegion()).southWest().longitude);
}

TEST_F(ForecastAnimationManagerTest, TheSameMapDataAgainChangesNothingAnotherFrameRedraws) {
    makeManager();
    manager->setMapData(frame);
    const auto* drawer = manager->backgroundDrawer();
    ASSERT_TRUE(drawer->shouldRedraw());
    manager->forecastAnimationView()->drawView();
    ASSERT_FALSE(drawer->shouldRedraw());

    manager->setMapData(frame);
    EXPECT_FALSE(drawer->shouldRedraw());
    // Same size, same values, but another object: frames are told apart by identity and not by
    // content, so this one counts as new.
    manager->setMapData(testing::windFrame(16, 8, 255, managerRamp));
    EXPECT_TRUE(drawer->shouldRedraw());
}

TEST_F(ForecastAnimationManagerTest, TheFieldShowsAtTheForcedAlphaAndZeroShowsOnlyTheMap) {
    makeManager();
    manager->setColorFunctor(testing::solidColor(Color(0, 0, 1, 1)));
    manager->setMapData(frame);
    // The reference picture is taken with the overlay hidden but its data already set, so the
    // overlay is the one difference between it and the later snapshots.
    const Image mapOnly = [&] {
        manager->forecastAnimationView()->setHidden(true);
        Image image = root->snapshotImage(1);
        manager->forecastAnimationView()->setHidden(false);
        return image;
    }();
    // Blue over the white land: red falls with the overlay's opacity.
    for (const double alpha : {0.7, 0.4, 0.0}) {
        SCOPED_TRACE(alpha);
        manager->setForcedAlpha(alpha);
        manager->redraw();
        const Color pixel = *root->snapshotImage(1).pixelColor(60, 40);
        // At 0.7 the red is 0.3, at 0.4 it is 0.6 and at 0 it is 1. Blue stays at 1 throughout,
        // because both the field and the land have it in full.
        EXPECT_NEAR(pixel.red, 1 - alpha, 0.02);
        EXPECT_NEAR(pixel.blue, 1, 0.02);
    }
    // The loop ends at alpha 0, so this snapshot must match the bare map byte for byte, which is
    // stricter than the tolerance on the one pixel above.
    EXPECT_EQ(root->snapshotImage(1).pngData(), mapOnly.pngData());
}

// The display link's frames are drawn and composed on the render queue and presented when done;
// the particles move on at the tick, on the main thread, and ticks while a frame is out do nothing.
// A viewport change meanwhile reaches the drawers once the frame is presented.
TEST_F(ForecastAnimationManagerTest, ALinkedTickDrawsOffTheMainThreadAndPresentsWhenDrawn) {
    makeManager();
    manager->setColorFunctor(testing::rampColors(255));
    manager->setMapData(testing::windFrame(16, 8, 10, managerFull));
    manager->setWindAnimationEnabled(true);
    const auto overlay = manager->forecastAnimationView();
    const auto* tail = overlay->windWithTailDrawer();
    ASSERT_TRUE(tail);
    // A direct frame first: it gives a presented image against which the linked frame can be seen
    // to be still missing, and later to have arrived.
    overlay->drawView();
    const auto presented = [&] { return overlay->presentedImage().pngData(); };
    const auto direct = presented();
    overlay->startAnimation();
    const auto tick = [&] { overlay->displayLink()->fire(1.0, 1.0 / 60); };
    tick();
    ASSERT_TRUE(overlay->isRenderingOffMainThread());
    EXPECT_EQ(presented(), direct) << "not presented before it is drawn";
    // Read after the tick, so the step of that tick is already in it. The second tick must leave
    // this point as it is.
    const Point head = tail->tailPoint(0, 0);
    const EdgeInsets box = overlay->boundingBox();
    // Each edge moves by one, so the box differs from the old one on all sides and the moment the
    // drawers receive it can be seen.
    const EdgeInsets moved{box.top + 1, box.left + 1, box.bottom + 1, box.right + 1};
    overlay->setMapViewport(overlay->mapViewport(), moved, 0.25, 0.25, overlay->mapData(), manager->projection());
    EXPECT_EQ(manager->backgroundDrawer()->boundingBox(), box) << "the drawers are left alone meanwhile";
    tick();
    EXPECT_EQ(tail->tailPoint(0, 0), head) << "no step while the frame is out";
    // The limit makes a frame that never finishes fail the test instead of hanging it.
    ASSERT_TRUE(RunLoop::runUntil([&] { return !overlay->isRenderingOffMainThread(); }, 10));
    const auto first = presented();
    EXPECT_NE(first, direct) << "the particles moved on by the direct frame";
    EXPECT_EQ(manager->backgroundDrawer()->boundingBox(), moved) << "passed on once presented";
    tick();
    EXPECT_NE(tail->tailPoint(0, 0), head) << "moved on at the next tick";
    // The tick just before has sent another frame out, so this call meets the case of a direct
    // draw while one is still being rendered.
    overlay->drawView();
    EXPECT_FALSE(overlay->isRenderingOffMainThread());
    EXPECT_NE(presented(), first) << "a direct frame waits for the one out, then draws at once";
    overlay->stopAnimation();
}

// A layout while the display link runs leaves the frame of the new size to the next tick.
TEST_F(ForecastAnimationManagerTest, ALayoutWhileAnimatingLeavesTheFrameToTheNextTick) {
    makeManager();
    manager->setMapData(frame);
    const auto overlay = manager->forecastAnimationView();
    overlay->drawView();
    ASSERT_EQ(overlay->presentedImage().pixelWidth(), 120);
    overlay->startAnimation();
    // The layout gives the drawable its new size at once, while the presented image keeps the old
    // one: 100 against 120 pixels until the next tick's frame is done.
    overlay->setFrame(Rect(0, 0, 100, 60));
    overlay->layoutIfNeeded();
    EXPECT_EQ(overlay->drawableWidth(), 100);
    EXPECT_EQ(overlay->presentedImage().pixelWidth(), 120) << "not drawn in the layout";
    overlay->displayLink()->fire(1.0, 1.0 / 60);
    ASSERT_TRUE(overlay->isRenderingOffMainThread());
    // Blocks until the frame is done and presented, so the new width can be checked straight
    // afterwards without running the run loop.
    overlay->waitForRendering();
    EXPECT_EQ(overlay->presentedImage().pixelWidth(), 100);
    overlay->stopAnimation();
}

TEST_F(ForecastAnimationManagerTest, AWindOf10MovesParticles0_75AFrameAtZoom4And0_5Below) {
    makeManager();
    manager->setMapData(testing::windFrame(16, 8, 10, managerFull));
    // The wind of 10 times the 0.075 passed below gives 0.75 points at zoom 4. At 3.9, just under
    // the threshold, the step is two thirds of that, 0.5.
    for (const auto& [zoom, step] : {std::pair{4.0f, 0.75}, std::pair{3.9f, 0.5}}) {
        mapView->setCamera(map::CameraPosition::cameraWithTarget({20, 10}, zoom));
        pump();
        VertexData vertex;
        vertex.x = 60;
        vertex.y = 40;
        manager->vertexForFieldPoint(&vertex);
        EXPECT_NEAR(vertex.u, 0, 1e-3);
        EXPECT_NEAR(vertex.v, -10, 1e-3);
        EXPECT_EQ((std::array{vertex.r, vertex.g, vertex.b, vertex.a}), (std::array{0.7f, 0.5f, 0.0f, 1.0f}));
        manager->newVertexes(&vertex, 1, 0.075);
        EXPECT_FLOAT_EQ(vertex.x, 60);
        // View points count downwards and v is negative for a wind blowing south, so the
        // particle's y grows: 40 becomes 40.75 or 40.5.
        EXPECT_NEAR(vertex.y, 40 + step, 1e-5) << zoom;
        EXPECT_NEAR(vertex.v, -10, 1e-3) << "looked up again at the new place";
    }
}

// A step over many particles looks them up in batches: each record gets what a lookup of its own
// gives, and its live and age fields stay.
TEST_F(ForecastAnimationManagerTest, AStepOverManyParticlesLooksEachUpAsOnAlone) {
    makeManager();
    manager->setMapData(frame);
    pump();
    // 15 columns by 10 rows. x runs from -4 to 112.2 and y from -3 to 78.9, so the first column
    // and the first row lie outside the view and the batch mixes points inside and outside it.
    std::vector<VertexData> moved(150);
    for (std::size_t i = 0; i < moved.size(); ++i) {
        moved[i].x = static_cast<float>(i % 15) * 8.3f - 4;
        moved[i].y = static_cast<float>(i / 15) * 9.1f - 3;
        moved[i].u = static_cast<float>(i % 7) - 3;
        moved[i].v = static_cast<float>(i % 5) - 2;
        moved[i].live = 1;
        // The index serves as a mark: a record written back to the wrong place would show up in
        // the comparison.
        moved[i].step = static_cast<float>(i);
    }
    // Copied before the batch moves the records, so both ways start from the same positions and
    // winds.
    std::vector<VertexData> alone = moved;
    manager->newVertexes(moved.data(), static_cast<int>(moved.size()), 0.5);
    for (std::size_t i = 0; i < alone.size(); ++i) {
        manager->newVertexes(&alone[i], 1, 0.5);
        // The fields are compared exactly, without tolerance: batching may not change even the
        // last bit of a lookup.
        const auto fields = [](const VertexData& d) {
            return std::array{d.x, d.y, d.u, d.v, d.r, d.g, d.b, d.a, d.live, d.step};
        };
        ASSERT_EQ(fields(moved[i]), fields(alone[i])) << i;
    }
}

TEST_F(ForecastAnimationManagerTest, SettingAValueAgainRefreshesNothingAnotherValueRefreshes) {
    makeManager();
    manager->setMapData(frame);
    const auto* drawer = manager->backgroundDrawer();
    // Each entry sets either the value already there or a different one. The type swaps as 1 -
    // type, so 0 and 1 change places; the switch uses "changed != enabled", which keeps the value
    // for false and flips it for true; the alpha is halved, which needs it to be above 0.
    const struct {
        const char* name;
        std::function<void(bool changed)> set;
    } setters[] = {
        {"type", [this](bool changed) { manager->setVisualizationType(changed ? 1 - manager->visualizationType() : manager->visualizationType()); }},
        {"switch", [this](bool changed) { manager->setWindAnimationEnabled(changed != manager->windAnimationEnabled()); }},
        {"alpha", [this](bool changed) { manager->setForcedAlpha(changed ? manager->forcedAlpha() / 2 : manager->forcedAlpha()); }},
    };
    for (const auto& setter : setters) {
        for (const bool changed : {false, true}) {
            // Drawing clears the redraw mark left by the setter before, so the check below sees
            // this setter alone. The values themselves carry over: the switch and the alpha are
            // tried with type 1 still set.
            manager->forecastAnimationView()->drawView();
            ASSERT_FALSE(drawer->shouldRedraw());
            setter.set(changed);
            EXPECT_EQ(drawer->shouldRedraw(), changed) << setter.name;
        }
    }
}

TEST_F(ForecastAnimationManagerTest, BarbsReplaceTheParticlesOverTheFieldAndGoWithType0) {
    makeManager();
    const auto overlay = manager->forecastAnimationView();
    manager->setColorFunctor(testing::solidColor(Color(0, 0, 1, 1)));
    manager->setMapData(frame);
    manager->setWindAnimationEnabled(true);
    EXPECT_TRUE(overlay->shouldShowWindAnimation);
    EXPECT_EQ(manager->burbsView(), nullptr);

    manager->setVisualizationType(1);
    EXPECT_FALSE(overlay->shouldShowWindAnimation);
    ASSERT_TRUE(manager->burbsView());
    // The order is now below, map, overlay, barbs, above.
    EXPECT_EQ(root->subviews()[3], manager->burbsView()) << "just above the overlay";
    EXPECT_TRUE(manager->burbsView()->burbs().empty()) << "80 points high: no row fits";
    overlay->drawView();
    EXPECT_NE(overlay->presentedImage().pixelColor(60, 40)->alpha, 0) << "the colour field stays";

    // The switch goes off while the barbs are showing, so the return to type 0 has to follow the
    // switch and must not simply bring the particles back.
    manager->setWindAnimationEnabled(false);
    manager->setVisualizationType(0);
    EXPECT_EQ(manager->burbsView(), nullptr);
    EXPECT_EQ(root->subviews().size(), 4u);
    EXPECT_FALSE(overlay->shouldShowWindAnimation) << "the switch is off";
    manager->setVisualizationType(7);  // an unknown type changes nothing
    EXPECT_EQ(manager->burbsView(), nullptr);
}

TEST_F(ForecastAnimationManagerTest, TwoMapsReadTheWindThroughTheirOwnProjection) {
    makeManager();
    // Same size, zoom and latitude as the first map, with the longitude alone differing, so the
    // same view point falls on another column of the ramp.
    auto otherMap = map::MapView::mapWithFrame(Rect(0, 0, 120, 80), map::CameraPosition::cameraWithTarget({20, 150}, 2));
    root->addSubview(otherMap);
    KLVForecastAnimationManager other(otherMap, delegate);
    manager->setMapData(frame);
    other.setMapData(frame);
    // The west of the first map and the east of the second: different columns of the ramp.
    VertexData here, there;
    here.x = there.x = 60;
    here.y = there.y = 40;
    // The other manager refreshes last before the first reads, and the first manager before the
    // second reads. If the projection were shared, one of them would read through the other's
    // camera.
    other.redraw();
    manager->vertexForFieldPoint(&here);
    other.vertexForFieldPoint(&there);
    const double expectedHere = std::abs(here.v);
    manager->redraw();
    other.vertexForFieldPoint(&there);
    VertexData again = here;
    manager->vertexForFieldPoint(&again);
    EXPECT_EQ(again.v, here.v);
    EXPECT_NE(std::abs(there.v), expectedHere);
    EXPECT_EQ(other.projection()->camera().target.longitude, 150);
}

TEST_F(ForecastAnimationManagerTest, TheWindIsReadWhereTheProjectionPutsEachPoint) {
    // Speed grows with latitude and longitude: a point read at another place reads another wind.
    std::vector<std::uint8_t> rgba;
    // Two steps of red per row and one per column, so a slip along either axis changes the wind
    // read. The sum reaches 178 + 179 = 357 and starts again from 0 at 256.
    for (std::uint32_t row = 0; row < 90; ++row)
        for (std::uint32_t col = 0; col < 180; ++col)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>((row * 2 + col) % 256), 64, 0, 255});
    auto varied = GFSMapData::initWithPNGData(
        testing::encodeFrame(180, 90, rgba, testing::gridHeader(-180, 180, -90, 90, 2, 2, 40, 360, 0)));
    ASSERT_TRUE(varied.ok());
    makeManager();
    manager->setMapData(varied.value());
    // The first camera, a pan along the rows (east), one across them (north) and a zoom: each read
    // goes through the camera now shown.
    const map::CameraPosition cameras[] = {
        mapView->camera(), map::CameraPosition::cameraWithTarget({20, 14}, 2),
        map::CameraPosition::cameraWithTarget({26, 14}, 2), map::CameraPosition::cameraWithTarget({26, 14}, 3)};
    for (const map::CameraPosition& camera : cameras) {
        mapView->setCamera(camera);
        pump();
        // Taken after the pump, once the manager has heard of the new camera, so both sides of the
        // comparison use the same one.
        const map::Projection projection = mapView->projection();
        // Inside the view, a fifth of its height above and below, and far outside.
        for (const Point point :
             {Point(0, 0), Point(60.3, 40.1), Point(119, 79.9), Point(33, -16), Point(90, 96), Point(10, -500)}) {
            VertexData read;
            read.x = static_cast<float>(point.x);
            read.y = static_cast<float>(point.y);
            // Copied before the read, so the reference starts from the same x and y and holds no
            // result of the manager's.
            VertexData expected = read;
            manager->vertexForFieldPoint(&read);
            // The reference asks the projection for this very point, without the manager in
            // between. It works on eight floats in a row starting at x, so the first eight fields
            // of VertexData must stay together and in their order.
            KLVMapDataUVForPoint([&](Point p) { return projection.coordinateForPoint(p); }, varied.value().get(),
                                 std::span<float, 8>(&expected.x, 8));
            EXPECT_NEAR(read.u, expected.u, 1e-3) << camera << " at " << point.x << "," << point.y;
            EXPECT_NEAR(read.v, expected.v, 1e-3) << camera << " at " << point.x << "," << point.y;
        }
    }
}

TEST(ForecastAnimationManagerWithoutEGL, BarbsAndTheWindWorkWithoutAnOverlay) {
    // This setting outlives the test's own objects, which is why it is turned back at the end for
    // the tests that follow.
    GLContext::setUnavailableForTesting(true);
    auto root = View::create(Rect(0, 0, 200, 120));
    auto mapView = map::MapView::mapWithFrame(Rect(0, 0, 200, 120), map::CameraPosition::cameraWithTarget({0, 0}, 4));
    root->addSubview(mapView);
    {
        // An empty delegate and no overlay at once: starting the animation and redrawing must cope
        // with both missing. The inner block ends the manager's life before the root's subviews
        // are counted.
        KLVForecastAnimationManager manager(mapView, std::weak_ptr<map::MapViewDelegate>());
        EXPECT_EQ(manager.forecastAnimationView(), nullptr);
        manager.setMapData(testing::windFrame(16, 8, 10, managerFull));
        manager.setVisualizationType(1);
        manager.startAnimation();
        manager.redraw();
        ASSERT_TRUE(manager.burbsView());
        ASSERT_EQ(manager.burbsView()->burbs().size(), 3u);
        // A north wind of 10 m/s: 19.4 knots, shown as 20, turned a quarter to the right.
        EXPECT_EQ(manager.burbsView()->burbs()[0]->prevKnotsTrimmed(), 20);
        // North counts as 360 here, and the quarter turn is added without wrapping: 360 + 90 =
        // 450, not 90.
        EXPECT_NEAR(manager.burbsView()->burbs()[0]->directionDeg(), 450, 1e-6);
    }
    // The map alone remains, so releasing the manager has taken the barbs view out of the root
    // too.
    EXPECT_EQ(root->subviews().size(), 1u);
    GLContext::setUnavailableForTesting(false);
}

}  // namespace
}  // namespace kelvra
