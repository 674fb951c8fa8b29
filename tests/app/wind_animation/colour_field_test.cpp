// The colour field end to end: a frame through the world texture, the background drawer, the
// view's drawable and its read-back into the view's content.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "gl_test_context.h"
#include "platform/ui/screen.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

std::uint8_t redRamp(std::uint32_t column) { return static_cast<std::uint8_t>(column); }

class ColourFieldTest : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Screen::mainScreen().setScale(2);
        view = GLView::initWithFrame<testing::ColourFieldView>(Rect(0, 0, 200, 100));
        ASSERT_TRUE(view);
        view->drawer = std::make_unique<ForecastAnimationBackgroundDrawer>(view);
    }
    void TearDown() override {
        view.reset();
        Screen::mainScreen().setScale(std::nullopt);
        testing::GLContextTest::TearDown();
    }
    std::shared_ptr<testing::ColourFieldView> view;
};

TEST_F(ColourFieldTest, ARedRampFrameReadsBackAsItsColourFunction) {
    // 256 columns over the world, red = column: the value grows linearly eastwards.
    const auto frame = testing::windFrame(256, 8, 255, redRamp);
    ASSERT_TRUE(frame);
    view->drawer->setBgColorFunctor(testing::rampColors(255));
    const map::Projection projection(map::CameraPosition::cameraWithTarget({10, 0}, 1), Size(200, 100));
    view->layoutIfNeeded();
    view->updateViewport(projection, frame);
    view->drawView();

    const Image& shown = view->presentedImage();
    ASSERT_EQ(shown.pixelWidth(), 400);
    ASSERT_EQ(shown.pixelHeight(), 200);
    double worst = 0;
    // The rows' vertices lie at y = 0 … 99: the field covers the view down to its last point.
    for (int py = 4; py < 198; py += 13) {
        for (int px = 4; px < 396; px += 7) {
            const auto at = projection.coordinateForPoint({(px + 0.5) / 2, (py + 0.5) / 2});
            // The red at that longitude, as the grid's pixel centres interpolate it.
            const double red = std::clamp((at.longitude + 180) / 360 * 256 - 0.5, 0.0, 255.0);
            const Color expected = *testing::rampColors(255)(red);
            const Color got = *shown.pixelColor(px, py);
            worst = std::max({worst, std::abs(got.red - expected.red), std::abs(got.green - expected.green),
                              std::abs(got.blue - expected.blue), std::abs(got.alpha - expected.alpha)});
        }
    }
    EXPECT_LE(worst, 2.0 / 255) << "worst component difference " << worst * 255 << "/255";
}

std::uint8_t stepAtTheMiddle(std::uint32_t column) { return column < 128 ? 100 : 101; }

TEST_F(ColourFieldTest, BetweenTwoGridPointsTheColourChangesSmoothlyNotInBlocks) {
    // Two neighbouring grid points one step apart, and colours that jump from black to white
    // between those two values: only the field's own interpolation can make the shades between.
    const auto frame = testing::windFrame(256, 8, 255, stepAtTheMiddle);
    ASSERT_TRUE(frame);
    view->drawer->setBgColorFunctor([](double value) -> std::optional<Color> {
        return value < 100.5 ? Color(0, 0, 0, 1) : Color(1, 1, 1, 1);
    });
    // At zoom 9 a grid cell (1.4°) is about 500 points wide: the view sits inside the two cells
    // around the step at longitude 0.
    const map::Projection projection(map::CameraPosition::cameraWithTarget({0, 0}, 9), Size(200, 100));
    view->layoutIfNeeded();
    view->updateViewport(projection, frame);
    view->drawView();

    const Image& shown = view->presentedImage();
    int previous = -1, biggestJump = 0;
    std::set<int> shades;
    for (int px = 0; px < 400; ++px) {
        const int red = static_cast<int>(std::lround(shown.pixelColor(px, 100)->red * 255));
        if (previous >= 0) {
            EXPECT_GE(red, previous) << "x " << px << ": the field grows eastwards";
            biggestJump = std::max(biggestJump, red - previous);
        }
        previous = red;
        shades.insert(red);
    }
    EXPECT_GE(shades.size(), 40u) << "a gradient, not a few flat blocks";
    EXPECT_LE(biggestJump, 8) << "no edge between blocks";
}

TEST_F(ColourFieldTest, WithoutAColourFunctionTheFieldIsTransparent) {
    const auto frame = testing::windFrame(16, 8, 20, redRamp);
    view->drawer->setBgColorFunctor(nullptr);  // a transparent table: the field draws nothing visible
    view->layoutIfNeeded();
    view->updateViewport(map::Projection(map::CameraPosition::cameraWithTarget({0, 0}, 1), Size(200, 100)), frame);
    view->drawView();
    view->drawView();
    EXPECT_GE(view->frames, 2);
    EXPECT_EQ(view->presentedImage().pixelColor(200, 100)->alpha, 0);
}

}  // namespace
}  // namespace kelvra
