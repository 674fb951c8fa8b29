// Renders the catalogue's cards and transitions headless for people to look at: the action sheet
// on its card (phone and tablet), the overlay card with the keyboard up, and, through the page's
// rows (they animate in), the system choice and the slide-up sheet.

#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/ui/navigation_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/screen.h"
#include "screens.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

struct Shot {
    const char* scene;
    Size size;
    const char* file;
    // A row of the page to tap (its screen animates in), or none.
    const char* row = nullptr;
};

TEST(TransitionsScreensTest, RendersEachScene) {
    graphics::setScreenScale(2);
    const Shot shots[] = {
        {"transitions:sheet", {375, 812}, "transitions_card_sheet.png"},
        {"transitions:sheet", {1024, 768}, "transitions_card_tablet.png"},
        {"transitions:overlay-keyboard", {375, 667}, "transitions_overlay_keyboard.png"},
        {"transitions", {375, 812}, "transitions_choice.png", "The same as a system choice"},
        {"transitions", {375, 812}, "transitions_slideup.png", "Slide-up sheet"},
    };
    for (const auto& shot : shots) {
        testing::ScopedVirtualClock clock;
        DeviceProfile::install(DeviceProfile::forWindowSize(shot.size.width, shot.size.height));
        Screen::mainScreen().reset();
        Keyboard::shared().reset();
        auto window = catalogue::makeWindow(shot.scene, shot.size);
        ASSERT_TRUE(window.ok()) << shot.scene;
        auto& w = **window;
        if (shot.row) {
            auto navigation = std::dynamic_pointer_cast<NavigationController>(w.rootViewController());
            ASSERT_TRUE(navigation);
            auto* list = dynamic_cast<catalogue::ListViewController*>(navigation->topViewController().get());
            ASSERT_TRUE(list);
            ASSERT_TRUE(list->rowNamed(shot.row)) << shot.row;
            list->rowNamed(shot.row)->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        }
        for (int i = 0; i < 60; ++i) {
            clock.advance(1.0 / 60);
            while (RunLoop::runPending() > 0) {
            }
            w.layoutIfNeeded();
        }
        const Image image = w.renderImage(2);
        EXPECT_EQ(image.pixelWidth(), static_cast<int>(shot.size.width * 2));
        EXPECT_TRUE(testing::saveScreen(shot.file, image.pngData())) << shot.file;
        Keyboard::shared().reset();
    }
    DeviceProfile::install(std::nullopt);
    Screen::mainScreen().reset();
}

}  // namespace
}  // namespace kelvra
