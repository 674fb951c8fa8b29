// Renders the catalogue's spot menu page headless for people to look at: the title variants, and
// the more menu of a favourite spot open on its card (spot_menu.png).

#include <gtest/gtest.h>

#include "app/ui_foundation/cards/action_sheet.h"
#include "app/ui_foundation/cards/card_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/screen.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Walks a view tree depth first and returns the first action sheet it meets, or null if there is
// none. The test below builds each catalogue scene in a window, runs its animations on a virtual
// clock and uses this search to tell whether the menu is open. It then saves the picture. The
// pointer belongs to the view tree, so it is good just as long as the window is.
const KlvActionSheetView* findSheet(const View& view) {
    if (auto sheet = dynamic_cast<const KlvActionSheetView*>(&view)) return sheet;
    for (const auto& child : view.subviews()) {
        if (auto sheet = findSheet(*child)) return sheet;
    }
    return nullptr;
}

TEST(SpotMenuPageTest, ShowsTheFavouriteSpotsMenuOverTheTitleVariants) {
    graphics::setScreenScale(2);
    const Size size(375, 812);
    struct Shot {
        const char* scene;
        const char* file;
    };
    for (const Shot& shot : {Shot{"spot-menu", "spot_menu_titles.png"}, Shot{"spot-menu:menu", "spot_menu.png"}}) {
        testing::ScopedVirtualClock clock;
        DeviceProfile::install(DeviceProfile::forWindowSize(size.width, size.height));
        Screen::mainScreen().reset();
        auto window = catalogue::makeWindow(shot.scene, size);
        ASSERT_TRUE(window.ok()) << shot.scene;
        auto& w = **window;
        // Sixty frames make one second, enough for the card to be open when it is searched for.
        // Layout follows the drained queue so that it sees that frame's changes.
        for (int i = 0; i < 60; ++i) {
            clock.advance(1.0 / 60);
            while (RunLoop::runPending() > 0) {
            }
            w.layoutIfNeeded();
        }
        const KlvActionSheetView* sheet = findSheet(w);
        if (std::string(shot.scene).find(":menu") != std::string::npos) {
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(sheet->actionButtons());
            std::vector<std::string> ids;
            for (const auto& button : *sheet->actionButtons()) ids.push_back(button->identifier());
            EXPECT_EQ(ids, (std::vector<std::string>{"share", "unFavorite", "map", "route", "offline", "changeProfile",
                                                     "history"}));
        } else {
            EXPECT_FALSE(sheet);
        }
        const Image image = w.renderImage(2);
        EXPECT_TRUE(testing::saveScreen(shot.file, image.pngData())) << shot.file;
    }
    // The device profile and the main screen are shared by the whole process, so they are put back
    // for the tests that follow.
    DeviceProfile::install(std::nullopt);
    Screen::mainScreen().reset();
}

}  // namespace
}  // namespace kelvra
