/*
 * Drives the open side menu to the screens behind it, one scene at a time. A scene receives the
 * page's controller, reaches the menu's router through the reveal container and the presenter,
 * calls it, and then runs the run loop until the presented stack has settled. The consent scene
 * skips the router and presents its screen itself. A failed lookup gives null and the scene simply
 * does less.
 */
#include "host/catalogue/settings_scenes.h"

#include "app/root/ztm_reveal_view_controller.h"
#include "app/settings/app_settings/klv_app_settings_assembly.h"
#include "app/settings/gdpr/klv_gdpr_assembly.h"
#include "app/settings/units/klv_units_settings_assembly.h"
#include "app/side_menu/klv_menu_presenter.h"
#include "app/side_menu/klv_menu_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra::catalogue {

namespace {

// The menu's router, as a press on one of its rows reaches it.
std::shared_ptr<KLVMenuRouterInput> settingsMenuRouter(ViewController& page) {
    // Each cast depends on the one before it, so a page that is not a reveal container, another
    // rear controller or another kind of presenter all end in a null router, which callers must
    // check.
    auto* reveal = dynamic_cast<ZTMRevealViewController*>(&page);
    auto* menu = reveal ? dynamic_cast<KLVMenuViewController*>(reveal->rearViewController()) : nullptr;
    auto presenter = menu ? std::dynamic_pointer_cast<KLVMenuPresenter>(menu->output) : nullptr;
    return presenter ? presenter->router : nullptr;
}

// The root of the stack the menu presented, once it is on screen and its transition has ended.
template <class Screen>
std::shared_ptr<Screen> presentedSettingsScreen(ViewController& page) {
    std::shared_ptr<Screen> screen;
    RunLoop::runUntil(
        [&] {
            // The check overwrites screen on every pass, so the caller gets what the last pass
            // found: null if nothing was presented, or if the top of the stack was not a Screen.
            auto* nav = dynamic_cast<NavigationController*>(page.presentedViewController().get());
            screen = nav ? std::dynamic_pointer_cast<Screen>(nav->topViewController()) : nullptr;
            // A presented controller can be found before its view is loaded or its transition is
            // over; a push at that moment would overlap the running presentation.
            return screen && screen->isViewLoaded() && !ViewController::isTransitionRunning();
        },
        2);
    return screen;
}

std::shared_ptr<KLVAppSettingsViewController> pressSettingsRow(ViewController& page) {
    if (auto router = settingsMenuRouter(page)) router->presentSettings();
    return presentedSettingsScreen<KLVAppSettingsViewController>(page);
}

}  // namespace

std::vector<Scene> sideMenuSettingsScenes() {
    std::vector<Scene> scenes;
    scenes.push_back({"settings", "the Settings row pressed: the application settings screen",
                      [](ViewController& page) { pressSettingsRow(page); }});
    scenes.push_back({"settings-units", "the units settings pushed from the application settings screen",
                      [](ViewController& page) {
                          auto settings = pressSettingsRow(page);
                          if (settings && settings->navigationController()) {
                              // Pushed without animation, so this scene needs no second wait.
                              settings->navigationController()->pushViewController(
                                  KLVUnitsSettingsAssembly::viewSettings(), false);
                          }
                      }});
    scenes.push_back({"legal", "the Legal information row pressed: the legal information screen",
                      [](ViewController& page) {
                          if (auto router = settingsMenuRouter(page)) router->presentLegalInfo();
                          // Asking for a plain ViewController accepts whatever screen is on top.
                          // The result is dropped; the call is here for its wait.
                          presentedSettingsScreen<ViewController>(page);
                      }});
    scenes.push_back({"gdpr", "the consent screen (nothing opens it in the application yet)",
                      [](ViewController& page) {
                          // The wait looks only at the top of a navigation controller. Presented
                          // bare, the consent screen would never be found and the wait would run
                          // to its limit.
                          auto nav = YQNavigationController::create(KLVGDPRAssembly::viewGDPR());
                          nav->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
                          page.presentViewController(nav, false);
                          presentedSettingsScreen<KLVGDPRViewController>(page);
                      }});
    return scenes;
}

}  // namespace kelvra::catalogue
