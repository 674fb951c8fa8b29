/*
 * Keeps one ordered table of named install steps, and runs, lists and checks that table.
 * Installing walks it from top to bottom, sets a process-wide flag and then checks the result; the
 * check walks the same table and asks each entry that has a probe whether its hook is set at that
 * moment. Entries without a probe count as present once the flag is set. A new seam joins
 * installing, listing and checking by being added to the table once.
 */
#include "app/entry/klv_start_up_wiring.h"

#include <cstdio>
#include <cstdlib>

#include "app/accounts/profile/klv_user_profile_assembly.h"
#include "app/accounts/service/klv_api_authentication_backend.h"
#include "app/accounts/service/klv_api_profile_backend.h"
#include "app/core/klv_screen_routes.h"
#include "app/data/klv_api.h"
#include "app/data/klv_spot_data_source.h"
#include "app/entry/klv_application_screens.h"
#include "app/entry/klv_start_up_seams.h"
#include "app/forecast/color_utils.h"
#include "app/offers/klv_special_offer_compact_cell.h"
#include "app/onboarding/stories/klv_onboarding_start_up.h"
#include "app/onboarding/tour/klv_meet_kelvra_widget.h"
#include "app/posts/components/kbk_community_cells.h"
#include "app/reports/klv_add_report_module.h"
#include "app/root/klv_app_link.h"
#include "app/search/klv_search_cell.h"
#include "app/search/screen/klv_search_module.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/detail/klv_spot_sharing_service.h"
#include "app/spot/detail/spot_detail_wireframe.h"
#include "app/spot_info/history/module/klv_spot_history_module.h"
#include "app/spot_info/klv_spot_info_readers.h"
#include "app/stations/klv_meteostation_view_controller.h"
#include "app/stations/klv_nearby_meteostations.h"
#include "app/table/view/klv_forecast_table_cell.h"
#include "app/widgets/favorites/klv_favorites_widget_presenter.h"
#include "app/widgets/klv_carousel_cell.h"
#include "app/widgets/poll/klv_poll_widget.h"
#include "app/widgets/today/module/klv_today_forecast_widget.h"
#include "app/widgets/what_is/klv_what_is_banner_cell.h"

namespace kelvra {

namespace {

// One row of the table. Both members are plain function pointers, so the lambdas in the table
// cannot capture anything: what an install needs from the caller has to come through `wiring`.
struct Seam {
    const char* name;
    void (*install)(const KLVStartUpWiring& wiring);
    // Whether it is in place now; none: in place once the wiring ran.
    bool (*inPlace)() = nullptr;
};

// The form kit keeps every row a feature adds: they are added once per process.
void addFeatureRows(const KLVStartUpWiring&) {
    // The initialiser of a local static runs on the first call only, so a second
    // `KLVInstallStartUpWiring` passes through here without adding the rows again.
    static const bool added = [] {
        KLVForecastTableCell::registerDefaultRow();
        KLVCarouselCell::registerDefaultRow();
        KlvWhatIsBannerCell::registerDefaultRow();
        KLVMeetKelvraCell::registerDefaultRow();
        KlvKbkReporterCell::registerDefaultRows();
        KLVSpecialOfferCompactCell::registerDefaultRow();
        KLVFavoritesWidgetAssembly::registerDefaultRows();
        KLVTodayForecastWidgetAssembly::registerDefaultRows();
        KLVPollWidgetAssembly::registerDefaultRows();
        KLVSearchCell::registerDefaultRow();
        return true;
    }();
    (void)added;
}

// Built on first use. The order of the entries is the order of installation and also the order in
// which names are listed and reported as missing.
const std::vector<Seam>& seams() {
    static const std::vector<Seam> list = {
        // The data layer's hooks first: the analytics and session seams, before any logger is used.
        {"backend hooks", [](const KLVStartUpWiring&) { KLVInstallBackendHooks(); }},
        {"authentication backend", [](const KLVStartUpWiring&) { KLVInstallAuthenticationBackend(); }},
        {"profile backend", [](const KLVStartUpWiring&) { KLVInstallProfileBackend(); }},
        {"layer seams", [](const KLVStartUpWiring&) { KLVConnectStartUpSeams(); }},
        {"map module", [](const KLVStartUpWiring&) { KLVInstallMapModuleWiring(); }},
        {"spot history module", [](const KLVStartUpWiring&) { KLVInstallSpotHistoryModuleWiring(); }},
        {"forecast colour sources", [](const KLVStartUpWiring&) { KLVColorProfileManager::installForecastColorSources(); },
         [] { return hasWindSpeedColorSource(); }},
        {"spot information readers", [](const KLVStartUpWiring&) { KLVInstallSpotInfoReaders(); }},
        {"built-in colour profiles",
         [](const KLVStartUpWiring&) { KLVColorProfileManager::sharedManager().adoptBuiltInProfilesIfEmpty(); },
         [] { return !KLVColorProfileManager::sharedManager().colorProfiles().empty(); }},
        {"feature rows", addFeatureRows},
        // It adds the stories row too: once per process, as the other rows.
        {"onboarding",
         [](const KLVStartUpWiring&) {
             // The comma expression runs the installation for its effect and yields true, which
             // gives the static something to hold and ties the call to its one-time
             // initialisation.
             static const bool installed = (KLVInstallOnboarding(), true);
             (void)installed;
         }},
        {"search module", [](const KLVStartUpWiring&) { KLVSearchModuleAssembly::install(); }},
        {"profile route",
         [](const KLVStartUpWiring&) {
             // Only the maker is handed over here; the profile screen itself is built when the
             // maker is called with a user ID.
             KLVScreenRoutes::setProfileScreenMaker(
                 [](const std::string& userID) { return KLVUserProfileAssembly::viewUserProfileForUserID(userID); });
         },
         [] { return KLVScreenRoutes::hasProfileScreenMaker(); }},
        {"spot route",
         [](const KLVStartUpWiring&) {
             // Each opening uses a wireframe of its own, so nothing is kept between two calls of
             // the route.
             KLVScreenRoutes::setSpotOpener([](const std::string& spotID, NavigationController& navigation, bool animated) {
                 SpotDetailWireframe().showSpotID(spotID, navigation, animated);
             });
         },
         [] { return KLVScreenRoutes::hasSpotOpener(); }},
        {"add-report route",
         [](const KLVStartUpWiring&) {
             // The return type is spelled out because one branch returns `nullptr` and the other
             // the screen, from which a lambda could not deduce a single type.
             KLVScreenRoutes::setAddReportScreenMaker([](const std::string& spotID) -> std::shared_ptr<ViewController> {
                 const auto spot = KLVSpotDataSource::sharedDataSource().spotByID(spotID);
                 // An ID that the shared data source does not know yields no screen, so whoever
                 // calls the maker has to expect a null pointer.
                 if (!spot) return nullptr;
                 auto screen = KLVAddReportAssembly().viewAddReport();
                 // The route carries nothing but a spot ID, so the form is set up with the spot
                 // and without GFS data.
                 if (auto input = screen->moduleInput()) input->configureWithGFSData(nullptr, *spot);
                 return screen;
             });
         },
         [] { return KLVScreenRoutes::hasAddReportScreenMaker(); }},
        {"station share",
         [](const KLVStartUpWiring&) {
             KLVMeteostationViewController::setShareHook([](const KLVSpotViewModel& station) {
                 return KLVSpotSharingService::sharedInstance()->shareMeteostation(station);
             });
         }},
        {"station links",
         [](const KLVStartUpWiring& wiring) {
             // Two of the three functions are fixed: one builds a link from a station ID, the
             // other reads the ID back out of a link. The third is the caller's and may be empty,
             // which is why the probe below looks at `linkForMeteostation` and not at the opener.
             KLVNearbyMeteostationsAppLinks::install(
                 {[](const std::string& id, const std::string& prefix) {
                      return KLVAppLinkBuilder::appLinkForMeteostationID(id, prefix).urlString();
                  },
                  [](const std::string& text) { return KLVAppLink::fromURLString(text).meteostationID; },
                  wiring.openMeteostationLink});
         },
         [] { return static_cast<bool>(KLVNearbyMeteostationsAppLinks::installed().linkForMeteostation); }},
    };
    return list;
}

// False until an installation has gone through the whole table, and not set back afterwards.
bool& wired() {
    static bool value = false;
    return value;
}

}  // namespace

void KLVInstallStartUpWiring(const KLVStartUpWiring& wiring) {
    for (const auto& seam : seams()) seam.install(wiring);
    // This has to come before the check: while the flag is false every seam counts as missing, and
    // the next line would stop the program.
    wired() = true;
    KLVRequireStartUpWiring("start-up");
}

std::vector<std::string> KLVStartUpSeamNames() {
    std::vector<std::string> names;
    for (const auto& seam : seams()) names.emplace_back(seam.name);
    return names;
}

std::vector<std::string> KLVMissingStartUpSeams() {
    std::vector<std::string> missing;
    for (const auto& seam : seams()) {
        // Before the first installation this lists the whole table. Later only a failing probe
        // adds a name: if just the profile screen maker was cleared, the result is "profile route"
        // alone.
        const bool inPlace = wired() && (!seam.inPlace || seam.inPlace());
        if (!inPlace) missing.emplace_back(seam.name);
    }
    return missing;
}

void KLVRequireStartUpWiring(std::string_view who) {
    const auto missing = KLVMissingStartUpSeams();
    if (missing.empty()) return;
    std::string names;
    // The separator goes in front of each name but the first, as in "profile route, spot route".
    for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
    // A string view need not end in a zero byte, so its length is passed as the precision of
    // `%.*s`.
    std::fprintf(stderr, "%.*s: start-up seams missing: %s\n", static_cast<int>(who.size()), who.data(), names.c_str());
    // `abort` need not write out buffered output, so the line is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace kelvra
