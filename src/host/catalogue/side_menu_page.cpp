/*
 * Assembles the side menu behind a plain front screen and offers it as a catalogue page with
 * offline and settings scenes. The reveal container holds the menu as its rear controller and the
 * navigation stack as its front, and the settings scenes find the menu's router through that same
 * container.
 */
#include "host/catalogue/side_menu_page.h"

#include "app/side_menu/klv_menu_presenter.h"
#include "app/side_menu/klv_menu_view_controller.h"
#include "app/side_menu/klv_side_menu_assembly.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/offline_scenes.h"
#include "host/catalogue/settings_scenes.h"

namespace kelvra::catalogue {

Page sideMenuPage();

std::shared_ptr<ZTMRevealViewController> makeSideMenuDemo() {
    // The cast is unchecked: build must return a KLVMenuViewController. The presenter's cast is
    // checked, and without a match the menu just lacks the two sample items.
    auto menu = std::static_pointer_cast<KLVMenuViewController>(KLVSideMenuAssembly::build());
    if (auto presenter = std::dynamic_pointer_cast<KLVMenuPresenter>(menu->output)) {
        presenter->didLoadRemoteItems(nlohmann::json::parse(R"([
            {"key": "catalogue_sample_shop", "title": "Kite shop", "url": "https://www.kelvrapro.example/shop",
             "forceBadge": true},
            {"key": "catalogue_sample_school", "title": "Kite schools", "url": "https://www.kelvrapro.example/schools"}
        ])"));
    }
    auto front = std::make_shared<KLVBaseViewController>();
    front->setTitle("Home");
    auto nav = YQNavigationController::create(front);
    auto reveal = std::make_shared<ZTMRevealViewController>(menu, nav);
    // The container gets the same stack that it already has as its front controller.
    reveal->setYqNavigationController(nav);
    reveal->setFrontViewPosition(FrontViewPosition::Open, false);
    return reveal;
}

Page sideMenuPage() {
    Page page;
    page.name = "side-menu";
    page.title = "Side menu";
    page.description = "the side menu, open: profile, offline, settings and two remote items (one badged)";
    page.make = [] { return makeSideMenuDemo(); };
    page.scenes = sideMenuOfflineScenes();
    // Settings scenes follow the offline ones; they are moved out of a temporary list that lives
    // until the loop ends.
    for (auto& scene : sideMenuSettingsScenes()) page.scenes.push_back(std::move(scene));
    return page;
}

}  // namespace kelvra::catalogue
