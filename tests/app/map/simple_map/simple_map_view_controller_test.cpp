// The simple map: when its overlay exists, freezing and unfreezing it, re-centring at layout and
// the map button's shape; and a headless picture of it with a wind field.

#include "app/map/klv_simple_map_view_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/settings/klv_color_profile_manager.h"
#include "app/wind_animation/klv_forecast_animation_manager.h"
#include "devbackend/base_map.h"
#include "gl_test_context.h"
#include "map_frame_bytes.h"
#include "platform/foundation/device_profile.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/button.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screens.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

// Follows the simple map's wind overlay through its life: made once drawing is on and data is
// there, paused, released behind a snapshot and made anew. SetUp gives a test a loaded controller
// of 320 by 200 outside any window and a small made-up wind frame, and a test that needs a window
// calls putInWindow(). manager() is null while there is no overlay, which is how the tests see it
// come and go. Other tests cover the camera and the map button, and the last one draws a picture
// with real tiles.
std::uint8_t simpleMapRamp(std::uint32_t column) { return static_cast<std::uint8_t>(column * 16); }

class SimpleMapTest : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        // A skip or a fatal failure in the base returns only from the base's own SetUp. Without
        // this check the code below would run on without a usable GL context.
        if (IsSkipped() || HasFatalFailure()) return;
        // At scale 1 a point is a pixel, whatever screen the machine has.
        Screen::mainScreen().setScale(1);
        controller = ViewController::create<KLVSimpleMapViewController>();
        controller->view()->setFrame(Rect(0, 0, 320, 200));
        // For columns 0 to 15 the ramp gives 0 to 240 in steps of 16, so the cast to a byte does
        // not wrap.
        frame = testing::windFrame(16, 8, 255, simpleMapRamp);
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        // The controller and the window go first and the queue is run after them, so that whatever
        // they left there is done before the base's TearDown.
        controller.reset();
        window.reset();
        pump();
        DeviceProfile::install(std::nullopt);
        Screen::mainScreen().setScale(std::nullopt);
        testing::GLContextTest::TearDown();
    }

    void putInWindow() {
        window = std::make_shared<Window>(Rect(0, 0, 320, 200));
        window->addSubview(controller->view());
        window->layoutIfNeeded();
    }
    void layout() {
        // Marks the view as needing layout, since layoutIfNeeded() alone does nothing when no
        // change is pending.
        controller->view()->setNeedsLayout();
        controller->view()->layoutIfNeeded();
    }
    // A plain pointer that is looked up anew on each call. It does not keep the overlay alive, so
    // it must not be used after a freeze.
    KLVForecastAnimationManager* manager() const { return controller->forecastAnimationManager().get(); }

    std::shared_ptr<KLVSimpleMapViewController> controller;
    std::shared_ptr<Window> window;
    std::shared_ptr<GFSMapData> frame;
};

TEST_F(SimpleMapTest, TheLoadedViewIsAStyledMapUnderAHiddenButton) {
    const auto& mapView = controller->mapView();
    ASSERT_TRUE(mapView);
    EXPECT_EQ(mapView->camera(), map::CameraPosition::cameraWithLatitude(36.00785827636719, -5.608327865600586, 4));
    EXPECT_EQ(mapView->minZoom(), 1);
    EXPECT_EQ(mapView->maxZoom(), 20);
    EXPECT_FALSE(mapView->settings().rotateGestures);
    EXPECT_FALSE(mapView->settings().tiltGestures);
    ASSERT_TRUE(mapView->mapStyle());
    EXPECT_EQ(mapView->mapStyle()->landColor(), Color::fromHex(0xEEF1EC));
    EXPECT_TRUE(controller->mapButton()->isHidden());
    // The last subview is drawn on top, so the button lies over the map.
    EXPECT_EQ(controller->view()->subviews().back(), controller->mapButton());
    controller->setShowMapButton(true);
    EXPECT_FALSE(controller->mapButton()->isHidden());

    // A style given before the view loads replaces the default one.
    auto embedded = ViewController::create<KLVSimpleMapViewController>();
    embedded->setMapStyle(map::MapStyle::styleWithJSONString(R"([{"stylers":[{"color":"#202020"}]}])").value());
    embedded->loadViewIfNeeded();
    ASSERT_TRUE(embedded->mapView()->mapStyle());
    EXPECT_EQ(embedded->mapView()->mapStyle()->landColor(), Color::fromHex(0x202020));
}

TEST_F(SimpleMapTest, TheOverlayComesOnlyWithDrawingAndDataAndDrawingOffKeepsIt) {
    controller->setWindAnimationEnabled(true);
    controller->setDrawingEnabled(true);
    EXPECT_FALSE(manager());
    // Both switches were set while there was nothing to draw. The data is what brings the overlay,
    // and the wind setting given earlier must reach it, as the checks below show.
    controller->setMapData(frame);
    ASSERT_TRUE(manager());
    EXPECT_TRUE(manager()->isAnimationEnabled());
    EXPECT_EQ(manager()->mapData(), frame);
    EXPECT_DOUBLE_EQ(manager()->forcedAlpha(), 0.8);
    EXPECT_TRUE(manager()->windAnimationEnabled());
    // The map's messages pass the overlay on the way to the simple map.
    EXPECT_EQ(controller->mapView()->delegate(), manager()->mapDelegateProxy());
    EXPECT_EQ(manager()->mapDelegate(), controller);

    KLVForecastAnimationManager* first = manager();
    controller->setDrawingEnabled(false);
    // The same pointer means the overlay was kept and only its animation stopped. Drawing can
    // therefore go off and on without building it again.
    EXPECT_EQ(manager(), first);
    EXPECT_FALSE(manager()->isAnimationEnabled());
    controller->setDrawingEnabled(true);
    EXPECT_EQ(manager(), first);
    EXPECT_TRUE(manager()->isAnimationEnabled());

    // Data while drawing is off makes no overlay either.
    auto other = ViewController::create<KLVSimpleMapViewController>();
    other->loadViewIfNeeded();
    other->setMapData(frame);
    EXPECT_FALSE(other->forecastAnimationManager());
}

TEST_F(SimpleMapTest, FreezingOutsideAWindowReleasesTheOverlayAndUnfreezingBuildsTheTextureAnew) {
    controller->setDrawingEnabled(true);
    controller->setMapData(frame);
    // Held weakly, so the test does not itself keep the released overlay alive.
    const std::weak_ptr<GLView> oldOverlay = manager()->forecastAnimationView();

    controller->createSnapshotAndReleaseAnimation();
    EXPECT_FALSE(manager());
    // The view is in no window here, so the overlay goes without a picture left in its place.
    EXPECT_FALSE(controller->snapshotView());
    EXPECT_TRUE(oldOverlay.expired());

    // A texture of the released context must not be drawn with.
    frame->setWorldTexture(std::make_shared<ForecastAnimationWorldTexture>(frame->bitmapData(), 16, 8, 255, nullptr));
    controller->recreateAnimationIfNeeded();
    ASSERT_TRUE(manager());
    EXPECT_TRUE(manager()->isAnimationEnabled());
    // The texture put on the frame above was taken off, so the new overlay cannot pick it up.
    EXPECT_EQ(frame->worldTexture(), nullptr);
    manager()->redraw();
    ASSERT_TRUE(manager()->backgroundDrawer()->worldTexture());
    // The redraw had to make a texture of its own. In GL a name of 0 stands for no texture.
    EXPECT_NE(manager()->backgroundDrawer()->worldTexture()->speedTexture(), 0u);
}

TEST_F(SimpleMapTest, FreezingInAWindowShowsOneSnapshotUntilUnfrozen) {
    // A snapshot is made only when the view is in a window.
    putInWindow();
    controller->setShowMapButton(true);
    controller->setDrawingEnabled(true);
    controller->setMapData(frame);

    controller->createSnapshotAndReleaseAnimation();
    const auto snapshot = controller->snapshotView();
    ASSERT_TRUE(snapshot);
    // The snapshot covers the whole view, the map button included.
    EXPECT_EQ(controller->view()->subviews().back(), snapshot);
    EXPECT_EQ(snapshot->frame(), controller->view()->bounds());
    EXPECT_FALSE(manager());

    // Freezing twice changes nothing: the same snapshot object stays.
    controller->createSnapshotAndReleaseAnimation();
    EXPECT_EQ(controller->snapshotView(), snapshot);

    controller->recreateAnimationIfNeeded();
    EXPECT_FALSE(controller->snapshotView());
    // The test's own reference outlives the controller's, so it can see that the snapshot has
    // really left the view tree.
    EXPECT_EQ(snapshot->superview(), nullptr);
    EXPECT_TRUE(manager());
    // The overlay was made anew after the button, yet the button must be on top again.
    EXPECT_EQ(controller->view()->subviews().back(), controller->mapButton());
}

TEST_F(SimpleMapTest, EveryLayoutBringsTheCameraBackToTheRememberedCentre) {
    layout();
    EXPECT_EQ(controller->mapView()->camera().target.latitude, KLVSimpleMapViewController::kStartLatitude);
    controller->centerAtCoordinate({52.1, 4.3}, true);
    EXPECT_EQ(controller->mapView()->camera(), map::CameraPosition::cameraWithLatitude(52.1, 4.3, 4));
    // Two passes show that the centre is remembered and not used up by the first layout. The zoom
    // comes back as well, from 9 to 4.
    for (int pass = 0; pass < 2; ++pass) {
        controller->mapView()->setCamera(map::CameraPosition::cameraWithLatitude(10, 20, 9));
        layout();
        EXPECT_EQ(controller->mapView()->camera(), map::CameraPosition::cameraWithLatitude(52.1, 4.3, 4));
    }
}

TEST_F(SimpleMapTest, TheMapButtonIsARoundedPillAboveTheBottomEdge) {
    struct Case {
        UserInterfaceIdiom idiom;
        double height;
    };
    // Only the pad gets the taller button; an unspecified idiom is treated like a phone.
    for (const Case& c : {Case{UserInterfaceIdiom::Phone, 25}, Case{UserInterfaceIdiom::Pad, 30},
                          Case{UserInterfaceIdiom::Unspecified, 25}}) {
        SCOPED_TRACE(static_cast<int>(c.idiom));
        DeviceProfile profile = DeviceProfile::defaultProfile();
        profile.idiom = c.idiom;
        DeviceProfile::install(profile);
        // The button takes its height from the profile during layout, so the profile has to be
        // installed before this.
        layout();
        const auto& button = controller->mapButton();
        EXPECT_EQ(button->frame().size.height, c.height);
        // Half the height rounds the ends fully: 12.5 for a height of 25 and 15 for 30.
        EXPECT_EQ(button->layer().cornerRadius(), c.height / 2);
        EXPECT_TRUE(button->clipsToBounds());
        EXPECT_EQ(button->frame().maxY(), 200 - 10);
        EXPECT_NEAR(button->frame().midX(), 160, 1e-9);
        EXPECT_GT(button->frame().size.width, 0);
    }
}

// The development backend's base map as the map's tiles.
class DevBackendBaseLayer : public map::SyncTileLayer {
public:
    // Atomic because the test reads it while tiles may be made on other threads.
    std::atomic<int> served{0};

protected:
    map::TileResult tileFor(unsigned x, unsigned y, unsigned zoom) override {
        const auto png = baseMap_.tilePNG(static_cast<int>(zoom), static_cast<int>(x), static_cast<int>(y));
        // Counted before the check, so a tile with no picture also counts as answered and the
        // test's wait does not depend on it.
        ++served;
        if (!png) return map::TileResult::noTile();
        auto image = Image::decode(*png);
        return image ? map::TileResult::withImage(*image) : map::TileResult::noTile();
    }

private:
    devbackend::BaseMap baseMap_{devbackend::BaseMap::defaultDataDir()};
};

TEST_F(SimpleMapTest, PictureOfTheSimpleMapWithAWindField) {
    Screen::mainScreen().setScale(2);
    // Replaces the controller from SetUp, so that this one is made at scale 2.
    controller = ViewController::create<KLVSimpleMapViewController>();
    window = std::make_shared<Window>(Rect(0, 0, 375, 260));
    controller->view()->setFrame(window->bounds());
    window->addSubview(controller->view());
    auto tiles = std::make_shared<DevBackendBaseLayer>();
    controller->mapView()->setBaseLayer(tiles);

    const net::Data bytes = testing::devBackendWindFrame(1.7e9);
    auto decoded = GFSMapData::initWithPNGData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(decoded.ok());
    // The colour sources and the built-in profiles are put in place before the frame is asked for
    // its colour functor below.
    KLVColorProfileManager::installForecastColorSources();
    KLVColorProfileManager::sharedManager().adoptBuiltInProfilesIfEmpty();
    const std::shared_ptr<GFSMapData> wind = decoded.value();
    controller->setColorFunctor(wind->klv_colorFunctorForCurrentLayer());
    controller->setMapData(wind);
    controller->setDrawingEnabled(true);
    controller->setShowMapButton(true);
    controller->mapButton()->setBackgroundColor(Color(0, 0, 0, 0.45));
    controller->bringMapButtonToFront();
    controller->centerAtCoordinate({36.0, -5.6}, false);
    window->layoutIfNeeded();

    // A first frame asks for the tiles of the view; then until they have come in.
    window->renderImage(2);
    // Waits for the first tile, because a count still at 0 would look settled to the loop below.
    RunLoop::runUntil([&] { return tiles->served.load() > 0; }, 20);
    int seen = -1;
    // Starting from -1 forces at least one round. The loop ends when a round of 150 ms brings no
    // further tile, and after 100 rounds, some 15 seconds of sleeping, in any case.
    for (int round = 0; round < 100 && seen != tiles->served.load(); ++round) {
        seen = tiles->served.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Runs the main queue, so that what arrived during the sleep is handled before the count
        // is looked at again.
        pump();
    }
    controller->redraw();
    const Image screen = window->renderImage(2);
    // 375 points at scale 2 make 750 pixels.
    ASSERT_EQ(screen.pixelWidth(), 750);
    EXPECT_TRUE(testing::saveScreen("simple-map.png", screen.pngData()));
    controller->setDrawingEnabled(false);
}

}  // namespace
}  // namespace kelvra
