/*
 * Builds the rows of a spot's action sheet and turns a chosen row back into a menu option. A
 * static table holds the data of each option, and the free functions look it up by the option's
 * position. options() picks the entries from the spot, the wind alert and the A/B flag, and
 * actions() makes a row of each with the raw value as its id. KlvSpotShowMenu hands the rows to
 * the router and maps the returned id through the same table, so raw values must stay unique.
 */
#include "app/spot/detail/menu/klv_spot_menu_view_model.h"

#include <array>

#include "app/settings/cells/klv_color_profile_select_view.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytic_events.h"
#include "app/spot/detail/menu/klv_spot_title_view_model.h"
#include "app/styles/images.h"
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

namespace {

struct OptionInfo {
    KlvSpotMenuOption option;
    const char* rawValue;
    std::string (*event)();
    const char* titleKey;
    const char* iconName;
};

const std::array<OptionInfo, 10>& optionTable() {
    using E = KLVAnalyticEventsSpot;
    // The rows must stand in the order of the enum, since infoOf() uses the enum value as the
    // index: history has the value 6 and so is the seventh row. A new option needs its row at the
    // matching position and a larger array size. The table is built on the first call and lives
    // until the program ends, so references into it stay valid.
    static const std::array<OptionInfo, 10> table{{
        {KlvSpotMenuOption::share, "share", &E::menuShare, "spot_menu_share", "menu_action_share"},
        {KlvSpotMenuOption::unfavorite, "unFavorite", &E::menuUnFavorite, "unmark_as_favorite", "cmn_fav_btn_empty"},
        {KlvSpotMenuOption::map, "map", &E::menuMap, "spot_menu_map", "menu_action_map"},
        {KlvSpotMenuOption::route, "route", &E::menuRoute, "spot_menu_route", "menu_action_routes"},
        {KlvSpotMenuOption::offline, "offline", &E::menuOffline, "spot_menu_offline", "menu_action_offline"},
        {KlvSpotMenuOption::changeProfile, "changeProfile", &E::menuChangeProfile, "spot_menu_change_profile", ""},
        {KlvSpotMenuOption::history, "history", &E::menuForecastHistory, "spot_menu_history", "menu_action_history"},
        {KlvSpotMenuOption::enableWindAlert, "windAlertEnable", &E::menuWindAlertEnable, "spot_menu_wind_alert_enable",
         "menu_action_alert_on"},
        {KlvSpotMenuOption::disableWindAlert, "windAlertDisable", &E::menuWindAlertDisable,
         "spot_menu_wind_alert_disable", "menu_action_alert_off"},
        {KlvSpotMenuOption::specialOffers, "offers", &E::menuSpecialOffers, "spot_menu_special_offers",
         "menu_action_special_offers"},
    }};
    return table;
}

// There is no range check: the value must be one of the enumerators, or the index runs past the
// table.
const OptionInfo& infoOf(KlvSpotMenuOption option) { return optionTable()[static_cast<std::size_t>(option)]; }

}  // namespace

std::string KlvSpotMenuOptionRawValue(KlvSpotMenuOption option) { return infoOf(option).rawValue; }

std::optional<KlvSpotMenuOption> KlvSpotMenuOptionFromRawValue(std::string_view rawValue) {
    // The match is exact and case-sensitive: "unFavorite" gives unfavorite, "unfavorite" gives
    // nothing.
    for (const auto& info : optionTable()) {
        if (rawValue == info.rawValue) return info.option;
    }
    return std::nullopt;
}

std::string KlvSpotMenuOptionEventName(KlvSpotMenuOption option) { return infoOf(option).event(); }
std::string KlvSpotMenuOptionTitleKey(KlvSpotMenuOption option) { return infoOf(option).titleKey; }
std::string KlvSpotMenuOptionTitle(KlvSpotMenuOption option) { return localizedString(infoOf(option).titleKey); }
std::string KlvSpotMenuOptionIconName(KlvSpotMenuOption option) { return infoOf(option).iconName; }

KlvSpotMenuViewModelFromSpot::KlvSpotMenuViewModelFromSpot(KLVSpotViewModel spot,
                                                           std::optional<KLVWindAlert> windAlert,
                                                           std::shared_ptr<const KLVForecastTableProfile> profile,
                                                           const KLVABTestingServiceInterface* abTesting)
    : spot_(std::move(spot)), windAlert_(std::move(windAlert)), profile_(std::move(profile)), abTesting_(abTesting) {}

std::vector<KlvSpotMenuOption> KlvSpotMenuViewModelFromSpot::options() const {
    using O = KlvSpotMenuOption;
    // An empty id drops share, unfavorite and offline together. For example, a spot with an id
    // that is no favourite, with the flag on and an enabled alert, gives share, map, route,
    // offline, changeProfile, history, disableWindAlert, specialOffers.
    const bool hasID = !spot_.ID.empty();
    std::vector<O> options;
    if (hasID) options.push_back(O::share);
    if (hasID && spot_.favorited) options.push_back(O::unfavorite);
    options.push_back(O::map);
    options.push_back(O::route);
    if (hasID) options.push_back(O::offline);
    options.push_back(O::changeProfile);
    options.push_back(O::history);
    const KLVABTestingServiceInterface& ab = abTesting_ ? *abTesting_ : KLVABTestingService::sharedInstance();
    if (ab.hideMenuUnderTable()) {
        // The entry offers the opposite of the alert's present state, so at most one of the two
        // wind-alert options appears.
        if (windAlert_) options.push_back(windAlert_->enabled ? O::disableWindAlert : O::enableWindAlert);
        options.push_back(O::specialOffers);
    }
    return options;
}

std::vector<KlvActionSheetActionPtr> KlvSpotMenuViewModelFromSpot::actions() const {
    std::vector<KlvActionSheetActionPtr> actions;
    for (const KlvSpotMenuOption option : options()) {
        std::shared_ptr<KLVImageRefI> icon;
        if (option == KlvSpotMenuOption::changeProfile) {
            // The profile's icon; its built-in picture where the address has none to give.
            std::optional<std::string> url;
            // Each check relies on the one before it: the profile must exist before its address is
            // read, and the address must exist before it is dereferenced.
            if (profile_ && profile_->iconURL && KlvSpotIsWebImageURL(*profile_->iconURL)) url = profile_->iconURL;
            icon = KLVColorProfileIconRef(url);
        } else {
            icon = std::make_shared<KLVImageRefImage>(imageNamed(KlvSpotMenuOptionIconName(option), Color::blackColor()));
        }
        actions.push_back(std::make_shared<KlvActionSheetActionDefault>(KlvSpotMenuOptionRawValue(option),
                                                                         KlvSpotMenuOptionTitle(option), icon));
    }
    return actions;
}

void KlvSpotShowMenu(KlvActionSheetRouter& router, const KlvSpotMenuViewModel& menu,
                     std::function<void(KlvSpotMenuOption option)> didSelect) {
    // The rows are built before the sheet is shown and the callback holds only didSelect, so the
    // menu object need not outlive this call.
    router.presentActionSheet(menu.actions(), [didSelect = std::move(didSelect)](const std::string& actionId) {
        const auto option = KlvSpotMenuOptionFromRawValue(actionId);
        if (option && didSelect) didSelect(*option);
    });
}

}  // namespace kelvra
