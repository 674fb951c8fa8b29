#include "app/root/klv_root_router.h"

#include <charconv>

#include "app/root/ztm_reveal_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"

namespace kelvra {

namespace {
// The leading integer of the id ("12abc" gives 12), or none.
std::optional<long long> integerValue(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    long long v = 0;
    const char* begin = s.data() + i;
    const char* end = s.data() + s.size();
    if (begin < end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || ptr == begin) return std::nullopt;
    return v;
}
}  // namespace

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
        if (screens_.spotForecast) screen = screens_.spotForecast(*link.spotID);
    }
    if (auto* nav = front(); nav && screen) nav->pushViewController(screen, true);
}

void KLVRootRouter::openStoredSpot(const std::string& spotID) {
    const auto number = integerValue(spotID);
    if (!number || !screens_.storedSpot) return;
    auto screen = screens_.storedSpot(*number);
    auto* nav = front();
    if (!screen || !nav) return;
    nav->popToRootViewControllerAnimated(false);
    nav->pushViewController(screen, false);
}

void KLVRootRouter::openSpotWithAppLink(const KLVAppLink& link) {
    if (link.spotID) openStoredSpot(*link.spotID);
}

void KLVRootRouter::openReportWithParameters(const KLVWeatherReportSharingParameters& parameters) {
    openStoredSpot(parameters.spotID);
    auto* nav = front();
    if (!nav || !screens_.report) return;
    auto report = screens_.report(parameters.reportID);
    if (!report) return;
    nav->presentViewController(YQNavigationController::create(report), true);
}

}  // namespace kelvra
