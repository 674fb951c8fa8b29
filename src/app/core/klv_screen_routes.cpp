/*
 * Holds one replaceable function per route to a screen, so callers can open screens without
 * depending on their classes. Setters overwrite the installed function, and the make and open
 * methods call it if there is one, otherwise returning null or false.
 */
#include "app/core/klv_screen_routes.h"

#include <utility>

namespace kelvra {

namespace {

// A function-local static is constructed on first use, so installing a maker does not depend on
// the initialisation order of other source files.
KLVScreenRoutes::ProfileScreenMaker& installedProfileScreenMaker() {
    static KLVScreenRoutes::ProfileScreenMaker maker;
    return maker;
}

KLVScreenRoutes::SpotOpener& installedSpotOpener() {
    static KLVScreenRoutes::SpotOpener opener;
    return opener;
}

KLVScreenRoutes::AddReportScreenMaker& installedAddReportScreenMaker() {
    static KLVScreenRoutes::AddReportScreenMaker maker;
    return maker;
}

}  // namespace

// Passing an empty function uninstalls the maker, after which hasProfileScreenMaker returns false.
void KLVScreenRoutes::setProfileScreenMaker(ProfileScreenMaker maker) { installedProfileScreenMaker() = std::move(maker); }

void KLVScreenRoutes::setSpotOpener(SpotOpener opener) { installedSpotOpener() = std::move(opener); }

void KLVScreenRoutes::setAddReportScreenMaker(AddReportScreenMaker maker) {
    installedAddReportScreenMaker() = std::move(maker);
}

std::shared_ptr<ViewController> KLVScreenRoutes::makeAddReportScreen(const std::string& spotID) {
    const auto& maker = installedAddReportScreenMaker();
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // call.
    return maker ? maker(spotID) : nullptr;
}

bool KLVScreenRoutes::hasAddReportScreenMaker() { return static_cast<bool>(installedAddReportScreenMaker()); }

bool KLVScreenRoutes::hasProfileScreenMaker() { return static_cast<bool>(installedProfileScreenMaker()); }

bool KLVScreenRoutes::hasSpotOpener() { return static_cast<bool>(installedSpotOpener()); }

std::shared_ptr<ViewController> KLVScreenRoutes::makeProfileScreen(const std::string& userID) {
    const auto& maker = installedProfileScreenMaker();
    return maker ? maker(userID) : nullptr;
}

bool KLVScreenRoutes::openSpot(const std::string& spotID, NavigationController& navigation, bool animated) {
    const auto& opener = installedSpotOpener();
    if (!opener) return false;
    opener(spotID, navigation, animated);
    // True means only that the opener was called; it returns nothing, so its outcome is not
    // reported here.
    return true;
}

}  // namespace kelvra
