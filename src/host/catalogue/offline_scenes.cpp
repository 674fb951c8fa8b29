/*
 * Puts the offline settings screen over a catalogue page and feeds it made-up map states. Each
 * scene first goes through one helper, which presents the screen in a navigation controller of its
 * own and waits for its view to load. A scene that shows a state then hands a filled info record
 * to the screen's output, so the status arrives after the wait. The region scene pushes a further
 * screen inside the presented controller and makes the same output its delegate.
 */
#include "host/catalogue/offline_scenes.h"

#include "app/offline/klv_offline_settings_assembly.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

namespace {

// What pressing the menu's Offline row opens, presented over the page without animation: the
// settings screen in its own navigation controller.
std::shared_ptr<KLVOfflineSettingsViewController> pressOfflineRow(ViewController& page) {
    auto settings = KLVOfflineSettingsAssembly().viewOfflineSettingsFromSpot(std::nullopt);
    auto nav = YQNavigationController::create(settings);
    nav->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    page.presentViewController(nav, false);
    // Lets the run loop turn until the settings view has loaded, so a status sent by the caller
    // comes after that. The outcome of the wait is not checked: the screen is returned either way.
    RunLoop::runUntil([&] { return settings->isViewLoaded(); }, 2);
    return settings;
}

// Shows a status of the offline map and spots on the settings screen.
void showStatus(ViewController& page, const KLVOfflineSettingsMapInfo& info) {
    auto settings = pressOfflineRow(page);
    // With no output there is nothing to receive the status, and the screen stays as it opened.
    if (settings && settings->output) settings->output->didLoadMapInfo(info);
}

}  // namespace

std::vector<Scene> sideMenuOfflineScenes() {
    std::vector<Scene> scenes;
    scenes.push_back({"offline", "the Offline row pressed: the offline settings screen",
                      [](ViewController& page) { pressOfflineRow(page); }});
    scenes.push_back({"offline-downloading", "the offline settings screen while the map downloads, spots synced",
                      [](ViewController& page) {
                          KLVOfflineSettingsMapInfo info;
                          info.state = 1;
                          // 4 of 38 MiB is about a tenth of the map; the second notice below
                          // raises it to 14 of 38, a little over a third.
                          info.receivedBytes = 4 * 1048576;
                          info.expectedBytes = 38 * 1048576;
                          info.spotSyncEnabled = true;
                          info.spotLastSyncDate = Date(1767258000);
                          info.favSpotsCount = 6;
                          auto settings = pressOfflineRow(page);
                          if (!settings || !settings->output) return;
                          settings->output->didLoadMapInfo(info);
                          // a later progress notice: the map row alone is reloaded
                          info.receivedBytes = 14 * 1048576;
                          settings->output->didLoadMapInfo(info);
                      }});
    scenes.push_back({"offline-done", "the offline settings screen with the map and forecasts on the device",
                      [](ViewController& page) {
                          KLVOfflineSettingsMapInfo info;
                          info.state = 2;
                          info.forecastDate = Date(1767258000);
                          // 864000 after forecastDate, which is ten days counted in seconds.
                          info.forecaseLastDate = Date(1768122000);
                          info.favSpotsCount = 51;
                          showStatus(page, info);
                      }});
    scenes.push_back({"offline-region", "the region selection pushed from the map download button",
                      [](ViewController& page) {
                          auto settings = pressOfflineRow(page);
                          auto screen = std::make_shared<KLVOfflineRegionSelectionViewController>();
                          screen->delegate = settings->output;
                          // This is the controller made in pressOfflineRow, not the page's own, so
                          // the region screen lands on top of the settings screen.
                          if (auto* nav = settings->navigationController()) nav->pushViewController(screen, false);
                      }});
    return scenes;
}

}  // namespace kelvra::catalogue
