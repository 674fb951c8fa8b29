#pragma once
// The more menu of the spot screen: which entries it offers for a spot, in which order, with which
// titles and icons. Each entry is a KlvSpotMenuOption whose raw value is the id of its action-sheet
// row; the chosen id comes back from the sheet and turns into the option again.
//
// Main thread (the titles are localised, the icons drawn, when `actions()` is asked).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "app/ui_foundation/cards/action_sheet.h"

namespace kelvra {

class KLVABTestingServiceInterface;

// In display order of a full menu.
enum class KlvSpotMenuOption {
    share,
    unfavorite,
    map,
    route,
    offline,
    changeProfile,
    history,
    enableWindAlert,
    disableWindAlert,
    specialOffers,
};

// "share", "unFavorite", "map", "route", "offline", "changeProfile", "history", "windAlertEnable",
// "windAlertDisable", "offers".
std::string KlvSpotMenuOptionRawValue(KlvSpotMenuOption option);
// None for any other string.
std::optional<KlvSpotMenuOption> KlvSpotMenuOptionFromRawValue(std::string_view rawValue);
// The analytics event logged when the entry is chosen (not the raw value).
std::string KlvSpotMenuOptionEventName(KlvSpotMenuOption option);
std::string KlvSpotMenuOptionTitleKey(KlvSpotMenuOption option);
// The localised text of the title key ("" when the key is unknown).
std::string KlvSpotMenuOptionTitle(KlvSpotMenuOption option);
// The built-in icon's name; empty for changeProfile, whose icon is the colour profile's own.
std::string KlvSpotMenuOptionIconName(KlvSpotMenuOption option);

class KlvSpotMenuViewModel {
public:
    virtual ~KlvSpotMenuViewModel() = default;
    virtual std::vector<KlvActionSheetActionPtr> actions() const = 0;
};

// Made for one press of the more button.
class KlvSpotMenuViewModelFromSpot : public KlvSpotMenuViewModel {
public:
    // A null profile (the forecast has none yet) reads as a profile without an icon. A null A/B
    // service means the shared one.
    KlvSpotMenuViewModelFromSpot(KLVSpotViewModel spot, std::optional<KLVWindAlert> windAlert,
                                 std::shared_ptr<const KLVForecastTableProfile> profile,
                                 const KLVABTestingServiceInterface* abTesting = nullptr);

    const KLVSpotViewModel& spot() const { return spot_; }
    const std::optional<KLVWindAlert>& windAlert() const { return windAlert_; }
    const std::shared_ptr<const KLVForecastTableProfile>& profile() const { return profile_; }

    // The entries in display order: share and unfavorite and offline only for a spot with an id
    // (unfavorite only when it is a favourite); map, route, changeProfile and history always; with
    // the "hide menu under table" flag on, the wind-alert entry (when an alert is given) and offers
    // last.
    std::vector<KlvSpotMenuOption> options() const;
    // One row per option: id the raw value, the localised title, and the icon (the profile's icon
    // URL for changeProfile, fetched only when it is an http(s) address; the built-in icon in
    // black for every other).
    std::vector<KlvActionSheetActionPtr> actions() const override;

private:
    KLVSpotViewModel spot_;
    std::optional<KLVWindAlert> windAlert_;
    std::shared_ptr<const KLVForecastTableProfile> profile_;
    const KLVABTestingServiceInterface* abTesting_;
};

// Shows the menu's actions through the router; the chosen row comes back as its option (an id that
// is no option is dropped).
void KlvSpotShowMenu(KlvActionSheetRouter& router, const KlvSpotMenuViewModel& menu,
                     std::function<void(KlvSpotMenuOption option)> didSelect);

}  // namespace kelvra
