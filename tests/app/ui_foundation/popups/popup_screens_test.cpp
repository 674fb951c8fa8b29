// Renders the popups page's scenes headless: <build>/screens/popup_<scene>.png, and
// docs/screens/ of the source tree when KELVRA_UPDATE_DOCS=1 is set.
#include "host/catalogue/catalogue.h"
#include "platform/graphics/engine.h"
#include "popup_fixture.h"
#include "screens.h"

#include <algorithm>

namespace kelvra {
namespace {

class PopupScreensTest : public PopupTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PopupScreensTest, RendersTheScene) {
    graphics::setScreenScale(2);
    window.reset();
    auto made = catalogue::makeWindow(std::string("popups:") + GetParam(), Size(375, 812));
    ASSERT_TRUE(made) << made.error().description;
    window = *made;
    pass(0.5);  // presentations and slides have ended; the HUD and banner are still up
    const Image image = window->renderImage(2);
    ASSERT_EQ(image.pixelWidth(), 750);
    const auto png = image.pngData();
    ASSERT_GT(png.size(), 10000u);
    std::string name = std::string("popup_") + GetParam() + ".png";
    std::replace(name.begin(), name.end(), '-', '_');
    EXPECT_TRUE(testing::saveScreen(name, png));
}

INSTANTIATE_TEST_SUITE_P(Scenes, PopupScreensTest,
                         ::testing::Values("alert", "card", "dark", "dialog", "hud", "hud-saved", "banner"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace kelvra
