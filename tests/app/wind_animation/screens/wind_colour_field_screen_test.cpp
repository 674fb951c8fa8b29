// The wind colour field of a development-backend frame at alpha 0.7 over the backend's base map,
// composited by the view tree as the map screen shows it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/settings/klv_color_profile_manager.h"
#include "base_map_view.h"
#include "gl_test_context.h"
#include "map_frame_bytes.h"
#include "platform/map/mercator.h"
#include "platform/ui/screen.h"
#include "screens.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

class WindColourFieldScreen : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Screen::mainScreen().setScale(2);
    }
    void TearDown() override {
        Screen::mainScreen().setScale(std::nullopt);
        testing::GLContextTest::TearDown();
    }
};

TEST_F(WindColourFieldScreen, DevBackendFrameOverTheBaseMap) {
    const Size size(375, 812);
    const map::Projection projection(map::CameraPosition::cameraWithTarget({30, -10}, 2), size);
    const net::Data bytes = testing::devBackendWindFrame(1.7e9);
    auto decoded = GFSMapData::initWithPNGData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(decoded.ok());
    // The wind colours of the built-in colour profile, as the settings install them at start-up.
    KLVColorProfileManager::installForecastColorSources();
    KLVColorProfileManager::sharedManager().adoptBuiltInProfilesIfEmpty();
    const std::shared_ptr<GFSMapData> frame = decoded.value();

    auto root = View::create(Rect(Point(0, 0), size));
    root->setBackgroundColor(Color::fromHex(0xAAD3DF));
    root->addSubview(std::make_shared<testing::BaseMapView>(Rect(Point(0, 0), size), projection, 3));
    auto field = GLView::initWithFrame<testing::ColourFieldView>(Rect(Point(0, 0), size));
    ASSERT_TRUE(field);
    field->setAlpha(0.7);
    root->addSubview(field);
    field->drawer = std::make_unique<ForecastAnimationBackgroundDrawer>(field);
    field->drawer->setBgColorFunctor(frame->klv_colorFunctorForCurrentLayer());
    field->layoutIfNeeded();
    field->updateViewport(projection, frame);
    field->drawView();
    ASSERT_FALSE(field->presentedImage().isNull());

    const Image screen = root->snapshotImage(2);
    ASSERT_EQ(screen.pixelWidth(), 750);
    ASSERT_EQ(screen.pixelHeight(), 1624);
    EXPECT_TRUE(testing::saveScreen("wind-colour-field.png", screen.pngData()));

    // Every point shows the field over the map: opaque, and not the bare sea colour.
    const Color centre = *screen.pixelColor(375, 812);
    EXPECT_NEAR(centre.alpha, 1, 1e-9);
    const Color sea = Color::fromHex(0xAAD3DF);
    EXPECT_GT(std::abs(centre.red - sea.red) + std::abs(centre.green - sea.green) + std::abs(centre.blue - sea.blue),
              0.05);
}

}  // namespace
}  // namespace kelvra
