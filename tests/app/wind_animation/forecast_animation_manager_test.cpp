// The forecast overlay of a map view: where it goes, the delegate proxy's order, the setters that
// refresh it, and what releasing the manager leaves behind.

#include "app/wind_animation/klv_forecast_animation_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gl_test_context.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/screen.h"
#include "pump.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

std::uint8_t managerRamp(std::uint32_t column) { return static_cast<std::uint8_t>(column * 16); }

// Writes each message it hears, with what the overlay looked like at that moment.
class RecordingMapDelegate : public map::MapViewDelegate {
public:
    std::function<std::string()> overlayState;
    std::vector<std::string> heard;
    bool answerMarkerTap = true;

    void mapViewWillMove(map::MapCore&, bool) override { heard.push_back("willMove"); }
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
        if (IsSkipped() || HasFatalFailure()) return;
        Screen::mainScreen().setScale(1);
        root = View::create(Rect(0, 0, 120, 80));
        below = View::create(Rect(0, 0, 10, 10));
        above = View::create(Rect(0, 0, 10, 10));
        mapView = map::MapView::mapWithFrame(Rect(0, 0, 120, 80), map::CameraPosition::cameraWithTarget({20, 10}, 2));
        mapView->setMapStyle(map::MapStyle::styleWithJSONString(R"([{"featureType":"landscape","stylers":[{"color":"#ffffff"}]}])").value());
        root->addSubview(below);
        root->addSubview(mapView);
        root->addSubview(above);
        delegate = std::make_shared<RecordingMapDelegate>();
        frame = testing::windFrame(16, 8, 255, managerRamp);
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        manager.reset();
        pump();
        Screen::mainScreen().setScale(std::nullopt);
        testing::GLContextTest::TearDown();
    }

    void makeManager() {
        manager = std::make_unique<KLVForecastAnimationManager>(mapView, delegate);
        ASSERT_TRUE(manager->forecastAnimationView());
        delegate->overlayState = [this] {
            // Whether the overlay already covers the camera now shown, and whether it is drawing.
            const auto* drawer = manager->backgroundDrawer();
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
    const auto overlay = manager->forecastAnimationView();
    ASSERT_EQ(root->subviews().size(), 4u);
    EXPECT_EQ(root->subviews()[1], mapView);
    EXPECT_EQ(root->subviews()[2], overlay);
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.7);
    EXPECT_EQ(mapView->delegate(), manager->mapDelegateProxy());

    manager->setMapData(frame);
    manager->startAnimation();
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
    manager->forecastAnimationView()->stopAnimation();  // the display link stopped, as on a hidden screen

    mapView->setCamera(map::CameraPosition::cameraWithTarget({-10, 40}, 3));
    pump();
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"willMove", "change current", "idle current+drawing"}));

    delegate->heard.clear();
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
    manager->setMapData(testing::windFrame(16, 8, 255, managerRamp));
    EXPECT_TRUE(drawer->shouldRedraw());
}

TEST_F(ForecastAnimationManagerTest, TheFieldShowsAtTheForcedAlphaAndZeroShowsOnlyTheMap) {
    makeManager();
    manager->setColorFunctor(testing::solidColor(Color(0, 0, 1, 1)));
    manager->setMapData(frame);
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
        EXPECT_NEAR(pixel.red, 1 - alpha, 0.02);
        EXPECT_NEAR(pixel.blue, 1, 0.02);
    }
    EXPECT_EQ(root->snapshotImage(1).pngData(), mapOnly.pngData());
}

}  // namespace
}  // namespace kelvra
