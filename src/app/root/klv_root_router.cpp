#include "app/root/klv_root_router.h"

#include "app/core/klv_spot_id.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"

namespace kelvra {

KLVRootRouter::KLVRootRouter(std::function<ZTMRevealViewController*()> revealViewController,
                             KLVRootRouterScreens screens)
    : reveal_(std::move(revealViewController)), screens_(std::move(screens)) {}

NavigationController* KLVRootRouter::front() const {
    auto* reveal = reveal_ ? reveal_() : nullptr;
    return reveal ? reveal->yqNavigationController() : nullptr;
}

void KLVRootRouter::pushEntityDetails(const KLVAppLink& link) {
    std::shared_ptr<ViewController> screen;
    if (link.meteostationID) {
        if (screens_.storedStation) screen = screens_.storedStation(*link.meteostationID);
    } else if (link.spotID) {
        const auto number = KLVSpotIDFromText(*link.spotID, "link", "spot");
        if (number && screens_.spotForecast) screen = screens_.spotForecast(std::to_string(*number));
    }
    if (auto* nav = front(); nav && screen) nav->pushViewController(screen, true);
}

void KLVRootRouter::openStoredSpot(std::int32_t spotID) {
    if (!screens_.storedSpot) return;
    auto screen = screens_.storedSpot(spotID);
    auto* nav = front();
    if (!screen || !nav) return;
    nav->popToRootViewControllerAnimated(false);
    nav->pushViewController(screen, false);
}

void KLVRootRouter::openSpotWithAppLink(const KLVAppLink& link) {
    if (!link.spotID) return;
    if (const auto number = KLVSpotIDFromText(*link.spotID, "link", "spot")) openStoredSpot(*number);
}

void KLVRootRouter::openReportWithParameters(const KLVWeatherReportSharingParameters& parameters) {
    // A report link whose spot is no spot id is refused whole: its report may not be the spot's.
    const auto number = KLVSpotIDFromText(parameters.spotID, "report link", "spot");
    if (!number) return;
    openStoredSpot(*number);
    auto* nav = front();
    if (!nav || !screens_.report) return;
    auto report = screens_.report(parameters.reportID);
    if (!report) return;
    nav->presentViewController(YQNavigationController::create(report), true);
}

}  // namespace kelvra
