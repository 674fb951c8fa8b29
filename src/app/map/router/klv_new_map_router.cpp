/*
 * Opens screens from the map, resolving the weak handler at the start of each show method and
 * doing nothing when it is gone. The spot, station and layers screens also need the handler's
 * navigation controller; the others are presented modally. The settings sheet takes a longer path:
 * showMapSettings stores a new animator before presenting, the two transition callbacks hand that
 * animator back with its direction set, and a queued step may raise the sheet once its rows can be
 * measured.
 */
#include "app/map/router/klv_new_map_router.h"

#include <algorithm>
#include <cmath>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/search/klv_search_assembly.h"
#include "app/settings/editor/klv_select_color_profiles_view_controller.h"
#include "app/spot/detail/spot_detail_wireframe.h"
#include "app/stations/klv_meteostation_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/transitions/slideup_animator.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

void KLVNewMapRouter::showForecastForSpot(const KLVSpotViewModel& spot) {
    auto handler = transitionHandler.lock();
    auto* nav = handler ? handler->navigationController() : nullptr;
    if (!nav) return;
    KLVSpotViewModel shown = spot;
    if (spot.ID.empty()) {
        // A free point: only where it is and what kind it is.
        shown = KLVSpotViewModel();
        shown.type = spot.type;
        shown.lat = spot.lat;
        shown.lon = spot.lon;
    }
    SpotDetailWireframe().showSpot(shown, *nav);
}

void KLVNewMapRouter::showMeteostaion(const KLVSpotViewModel& station) {
    auto handler = transitionHandler.lock();
    if (auto* nav = handler ? handler->navigationController() : nullptr) {
        KLVMeteostationViewController::presentMeteostation(station, *nav);
    }
}

void KLVNewMapRouter::showColorProfileEdit() {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    auto editor = KLVSelectColorProfilesViewController::showModalFromViewController(
        *handler, [](const std::vector<KLVColorProfileManager::Profile>& profiles) {
            // The profiles are stored before the notice goes out, so a listener that reads the
            // manager finds the new ones.
            KLVColorProfileManager::sharedManager().setColorProfiles(profiles);
            KLVColorProfileManager::sharedManager().notifyAboutChanges();
        });
    editor->scrollToColorsEditing();
}

void KLVNewMapRouter::showOfflineSettingsFromSpot(const std::optional<KLVSpotViewModel>& spot) {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    // The assembly's call needs an actual spot, so without one the screen is created directly.
    auto screen = spot ? KLVOfflineSettingsAssembly().viewOfflineSettingsFromSpot(*spot)
                       : std::make_shared<KLVOfflineSettingsViewController>(std::nullopt);
    auto nav = YQNavigationController::create(screen);
    // The map's navigation controller presents when there is one; a handler outside any presents
    // by itself.
    if (auto* own = handler->navigationController()) {
        own->presentViewController(nav, true);
    } else {
        handler->presentViewController(nav, true);
    }
    KLVLogEventOnBothLoggers("map_offline_mode_click");
}

void KLVNewMapRouter::presentSearchWithModuleOutput(std::shared_ptr<KLVSearchModuleOutput> output) {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    auto search = KLVSearchAssembly().viewSearch();
    // Set before the screen is presented, so a result picked at once already has a receiver.
    search->moduleInput()->setModuleOutput(output);
    handler->presentViewController(YQNavigationController::create(search), true);
}

void KLVNewMapRouter::showMapSettings() {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    auto sheet = KlvMapSettingsAssembly().moduleWithConfig(std::make_shared<KlvMapSettingsModuleConfig>());
    sheet->moduleInput->setDelegate(std::static_pointer_cast<KlvMapSettingsModuleDelegate>(handler));
    sheet->setModalPresentationStyle(ModalPresentationStyle::Custom);
    // The same test flag adds the color profile row to the sheet, so the starting height has to
    // follow it. The animator must be stored before the presentation below, whose transition asks
    // this router for it.
    animator = KLVSlideupAnimator::initWithMaxHeight(
        KLVSlideupAnimator::mapSettingsHeight(KLVABTestingService::sharedInstance().abSelectColorProfileInSettings()));
    // Needs the router to be owned by a shared_ptr; otherwise weak_from_this is empty and the
    // sheet gets no transitioning delegate.
    sheet->setTransitioningDelegate(weak_from_this());
    handler->presentViewController(sheet, true);
    // The list comes in on the next turn of the main queue; then the sheet rises as far as its
    // rows and the screen's bottom inset need (the home indicator and larger text would otherwise
    // cut the opacity slider off), never lower than its usual height.
    std::weak_ptr<KlvMapSettingsViewController> weakSheet = sheet;
    // Weak, so that the queued step keeps alive neither a closed sheet nor an animator that a
    // newer sheet has replaced.
    std::weak_ptr<KLVSlideupAnimator> weakAnimator = animator;
    MainQueue::shared().async([weakSheet, weakAnimator] {
        auto shown = weakSheet.lock();
        auto slideup = weakAnimator.lock();
        View* container = shown && shown->isViewLoaded() ? shown->view()->superview() : nullptr;
        if (!slideup || !container) return;
        const Rect frame = shown->view()->frame();
        // Rounded up so that a fraction cannot cut the last row: 402.3 of content and an inset of
        // 34 give 437.
        const double needed =
            std::ceil(shown->contentHeightForWidth(frame.width()) + container->safeAreaInsets().bottom);
        if (needed <= slideup->maxHeight()) return;
        slideup->setMaxHeight(needed);
        // Moves the top edge and keeps the size: in a container ending at 844, a needed height of
        // 437 puts the top at 407.
        shown->view()->setFrame(Rect(frame.minX(), container->bounds().maxY() - needed, frame.width(), frame.height()));
    });
}

void KLVNewMapRouter::showMapLayersSettings() {
    auto handler = transitionHandler.lock();
    auto* nav = handler ? handler->navigationController() : nullptr;
    if (!nav) return;
    auto filter = KlvMapSettingsLayersSelectionAssembly().moduleWithConfig(
        std::make_shared<KlvMapSettingsLayersSelectionModuleConfig>());
    filter->moduleInput->setDelegate(std::static_pointer_cast<KlvMapSettingsLayersSelectionModuleDelegate>(handler));
    nav->pushViewController(filter, true);
}

std::shared_ptr<AnimatedTransitioning> KLVNewMapRouter::animationControllerForPresented(
    const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&) {
    // One animator serves both directions, so the flag is set just before it is handed out; with
    // no animator the result is null.
    if (animator) animator->appearing = true;
    return animator;
}

std::shared_ptr<AnimatedTransitioning> KLVNewMapRouter::animationControllerForDismissed(
    const std::shared_ptr<ViewController>&) {
    if (animator) animator->appearing = false;
    return animator;
}

}  // namespace kelvra
