// The map overlay as the map screen shows it, headless and seeded, over the development backend's
// base map: particles after 120 frames, the barbs, and particles across the antimeridian. Written as
// PNGs for people to look at (wind-particles.png, wind-barbs.png, wind-antimeridian.png).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/forecast/gfs_map_data.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/wind_animation/klv_forecast_animation_manager.h"
#include "base_map_view.h"
#include "gl_test_context.h"
#include "map_frame_bytes.h"
#include "platform/foundation/dispatch.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/screen.h"
#include "screens.h"

namespace kelvra {
namespace {

class WindAnimationScreens : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Screen::mainScreen().setScale(2);
        auto engine = std::make_shared<std::minstd_rand>(2024);
        KLVSetWindRandomSource([engine] { return static_cast<int>((*engine)() & 0x7fffffff); });
        // One frame for the suite: the backend's weather is the same for every test.
        static const net::Data bytes = testing::devBackendWindFrame(1.7e9);
        auto decoded = GFSMapData::initWithPNGData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(decoded.ok());
        frame = decoded.value();
        KLVColorProfileManager::installForecastColorSources();
        KLVColorProfileManager::sharedManager().adoptBuiltInProfilesIfEmpty();
    }
    void TearDown() override {
        manager.reset();
        KLVSetWindRandomSource(nullptr);
        Screen::mainScreen().setScale(std::nullopt);
        testing::GLContextTest::TearDown();
    }

    // The base map, the (hidden) map view that gives the camera, and the manager over it.
    void showMap(map::CameraPosition camera, int tileZoom, int type) {
        root = View::create(Rect(Point(0, 0), size));
        root->setBackgroundColor(Color::fromHex(0xAAD3DF));
        root->addSubview(std::make_shared<testing::BaseMapView>(Rect(Point(0, 0), size),
                                                                map::Projection(camera, size), tileZoom));
        auto mapView = map::MapView::mapWithFrame(Rect(Point(0, 0), size), camera);
        mapView->setHidden(true);
        root->addSubview(mapView);
        manager = std::make_unique<KLVForecastAnimationManager>(mapView, std::weak_ptr<map::MapViewDelegate>());
        ASSERT_TRUE(manager->forecastAnimationView());
        manager->setColorFunctor(frame->klv_colorFunctorForCurrentLayer());
        manager->setWindAnimationEnabled(true);
        manager->setVisualizationType(type);
        manager->setMapData(frame);
        manager->layoutSubviews();
    }

    // The frames of the display link, one after the other.
    void drawFrames(int count) {
        for (int i = 0; i < count; ++i) manager->forecastAnimationView()->drawView();
    }

    // Pixels where the particles lighten the field: the overlay with and without them.
    int particlePixels() {
        const Image withParticles = manager->forecastAnimationView()->presentedImage();
        manager->forecastAnimationView()->shouldShowWindAnimation = false;
        manager->forecastAnimationView()->setNeedsPresent();
        drawFrames(1);
        const Image field = manager->forecastAnimationView()->presentedImage();
        manager->forecastAnimationView()->shouldShowWindAnimation = true;
        int lighter = 0;
        for (int y = 0; y < field.pixelHeight(); y += 2)
            for (int x = 0; x < field.pixelWidth(); x += 2)
                lighter += withParticles.pixelColor(x, y)->red > field.pixelColor(x, y)->red + 0.1;
        return lighter;
    }

    const Size size{375, 812};
    std::shared_ptr<GFSMapData> frame;
    std::shared_ptr<View> root;
    std::unique_ptr<KLVForecastAnimationManager> manager;
};

TEST_F(WindAnimationScreens, ParticlesAfter120Frames) {
    showMap(map::CameraPosition::cameraWithTarget({30, -10}, 2), 3, 0);
    drawFrames(120);
    EXPECT_TRUE(testing::saveScreen("wind-particles.png", root->snapshotImage(2).pngData()));
    EXPECT_GT(particlePixels(), 1500);
}

TEST_F(WindAnimationScreens, BarbsOverTheField) {
    showMap(map::CameraPosition::cameraWithTarget({36, -5.6}, 4), 4, 1);
    drawFrames(1);
    ASSERT_TRUE(manager->burbsView());
    EXPECT_EQ(manager->burbsView()->burbs().size(), 6u * 14u);
    EXPECT_TRUE(testing::saveScreen("wind-barbs.png", root->snapshotImage(2).pngData()));
}

TEST_F(WindAnimationScreens, ParticlesAcrossTheAntimeridian) {
    showMap(map::CameraPosition::cameraWithTarget({-20, 180}, 2.5f), 3, 0);
    drawFrames(120);
    EXPECT_TRUE(testing::saveScreen("wind-antimeridian.png", root->snapshotImage(2).pngData()));
    EXPECT_GT(particlePixels(), 1500);
}

// The display link's frames, drawn off the main thread with the step between them on the main
// thread, show what frames drawn directly show.
TEST_F(WindAnimationScreens, LinkedFramesShowWhatDirectFramesShow) {
    std::vector<std::uint8_t> shown[2];
    for (const bool linked : {false, true}) {
        auto engine = std::make_shared<std::minstd_rand>(7);
        KLVSetWindRandomSource([engine] { return static_cast<int>((*engine)() & 0x7fffffff); });
        showMap(map::CameraPosition::cameraWithTarget({30, -10}, 2), 3, 0);
        const auto overlay = manager->forecastAnimationView();
        overlay->startAnimation();
        for (int i = 0; i < 40; ++i) {
            if (!linked) {
                overlay->drawView();
                continue;
            }
            overlay->displayLink()->fire(i / 60.0, 1.0 / 60);
            ASSERT_TRUE(overlay->isRenderingOffMainThread());
            overlay->waitForRendering();
        }
        shown[linked] = overlay->presentedImage().rgbaPixels();
        manager.reset();
        MainQueue::shared().drain();
    }
    EXPECT_FALSE(shown[0].empty());
    EXPECT_TRUE(shown[0] == shown[1]);
}

}  // namespace
}  // namespace kelvra
