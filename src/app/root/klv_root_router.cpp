/*
 * Opens links and shared reports as screens on the front navigation controller. Each entry point
 * first makes its screens through the functions in screens_, then hands them to onFront. An unset
 * function and a null result both count as no screen, and with no screen at all the navigation is
 * left untouched.
 */
#include "app/root/klv_root_router.h"

#include "app/core/klv_spot_id.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"

namespace kelvra {

namespace {
// The stored spot as the only screen above the main screen, both moves without animation.
void showAlone(NavigationController& front, const std::shared_ptr<ViewController>& spot) {
    // Popping first keeps repeated links from stacking spots on one another.
    front.popToRootViewControllerAnimated(false);
    front.pushViewController(spot, false);
}
}  // namespace

KLVRootRouter::KLVRootRouter(std::function<ZTMRevealViewController*()> revealViewController,
                             KLVRootRouterScreens screens)
    : reveal_(std::move(revealViewController)), screens_(std::move(screens)) {}

void KLVRootRouter::onFront(std::function<void(NavigationController& front)> open) const {
    // The reveal controller is looked up at each call; when there is none, the request is dropped.
    if (auto* reveal = reveal_ ? reveal_() : nullptr) {
        reveal->openOnFront([open = std::move(open)](YQNavigationController& front) { open(front); });
    }
}

void KLVRootRouter::pushEntityDetails(const KLVAppLink& link) {
    std::shared_ptr<ViewController> screen;
    // A station wins over a spot when a link has both. The spot text is parsed to a number and
    // written out again, so its factory gets only valid ids.
    if (link.meteostationID) {
        if (screens_.storedStation) screen = screens_.storedStation(*link.meteostationID);
    } else if (link.spotID) {
        const auto number = KLVSpotIDFromText(*link.spotID, "link", "spot");
        if (number && screens_.spotForecast) screen = screens_.spotForecast(std::to_string(*number));
    }
    if (!screen) return;
    onFront([screen](NavigationController& front) { front.pushViewController(screen, true); });
}

// Replaces what is above the main screen, where pushEntityDetails adds to it.
void KLVRootRouter::openSpotWithAppLink(const KLVAppLink& link) {
    const auto number = link.spotID ? KLVSpotIDFromText(*link.spotID, "link", "spot") : std::nullopt;
    auto spot = number && screens_.storedSpot ? screens_.storedSpot(*number) : nullptr;
    if (!spot) return;
    onFront([spot](NavigationController& front) { showAlone(front, spot); });
}

void KLVRootRouter::openReportWithParameters(const KLVWeatherReportSharingParameters& parameters) {
    // A report link whose spot is no spot id is refused whole: its report may not be the spot's.
    const auto number = KLVSpotIDFromText(parameters.spotID, "report link", "spot");
    if (!number) return;
    auto spot = screens_.storedSpot ? screens_.storedSpot(*number) : nullptr;
    auto report = screens_.report ? screens_.report(parameters.reportID) : nullptr;
    // Either screen is enough to go on.
    if (!spot && !report) return;
    onFront([spot, report](NavigationController& front) {
        // The spot goes in first, so that it lies beneath the presented report.
        if (spot) showAlone(front, spot);
        if (report) front.presentViewController(YQNavigationController::create(report), true);
    });
}

}  // namespace kelvra
