#pragma once
// A colour profile: which rows the forecast table shows, in which order and for which model (its
// table rows), and which colour each wind speed gets (its colour steps, blended by a wind colour
// calculator). The same JSON object is read from and written to the stored list, the built-in
// "default_profiles.json" and the backend:
//
//   { "colorProfileID": "2" ("-1" for a profile the backend does not know yet),
//     "defaultProfile": 1 | 0, "isMainProfile": true (read only), "iconURL": "https://...",
//     "profileName": "...", "type": "predefined" | "userGenerated",
//     "tableRows": ["row_windSpeed_GFS", ...] (enabled rows only, in order),
//     "speedColors": [{"speedColor": "5.000000", "color": "#RRGGBB", "alpha": "0.83"}, ...] }
//
// Threads: the colour functions may be called from any thread; everything else belongs to the
// thread that owns the profile (the main thread for the manager's profiles).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/forecast/color_utils.h"
#include "app/forecast/forecast_model.h"
#include "app/table/model/klv_forecast_table_row.h"
#include "app/table/model/klv_wind_color_calculator.h"
#include "app/table/model/klv_wind_table_preferences_color_item.h"

namespace kelvra {

class KLVForecastTableProfile {
public:
    using ColorItems = std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>>;
    using Rows = std::vector<KLVForecastTableRow>;
    using Profile = std::shared_ptr<KLVForecastTableProfile>;
    // The text of a speed (m/s) in the user's wind-speed unit.
    using SpeedText = std::function<std::string(float speedMS)>;

    KLVForecastTableProfile() = default;
    KLVForecastTableProfile(const KLVForecastTableProfile&) = delete;
    KLVForecastTableProfile& operator=(const KLVForecastTableProfile&) = delete;

    bool isColorIDisLocal = false;  // the id was made here and is not known to the backend yet
    bool isDefaultProfile = false;  // the profile the user chose as current
    bool isMainProfile = false;
    std::int32_t type = 1;  // 1 predefined, 2 user-made, 0 the history profile
    std::optional<std::string> colorProfileID;
    std::optional<std::string> iconURL;
    std::optional<std::string> name;
    Rows tableRows;  // every row in display order, enabled or not

    // --- JSON -------------------------------------------------------------------------------
    // Never fails: bad row strings and unsupported rows are logged and skipped, missing keys take
    // defaults, and every supported row that the JSON does not name follows its rows, disabled.
    static Profile initWithDict(const nlohmann::json& dict);
    // The profiles shipped with the application ("default_profiles.json"); empty when the file is
    // missing or not a list.
    static std::vector<Profile> builtInProfiles();
    nlohmann::json dictionaryRepresentation() const;

    // --- Colours ------------------------------------------------------------------------------
    const ColorItems& colorItems() const { return colorItems_; }
    // Storing other steps than the ones held replaces the calculator (its cache starts empty).
    void setColorItems(ColorItems colorItems);
    // Edits a step: with an original step, the step at the original's speed takes the new colour
    // and speed (nothing when there is none); without, the step at the new speed does, or the new
    // step is added. Then finalizeColorItems.
    void addColorItem(const std::shared_ptr<KLVWindTablePreferencesColorItem>& item,
                      const std::shared_ptr<KLVWindTablePreferencesColorItem>& originalItem,
                      const SpeedText& speedText = {});
    // Sorts the steps, adds end steps at 0 and 40 m/s (with the colour of the nearest step) where
    // needed, and drops each step that shows the same text as the step kept before it. The texts
    // come from `speedText`, by default the session's wind-speed unit.
    void finalizeColorItems(const SpeedText& speedText = {});

    // The colour of a speed in m/s from the calculator over the colour steps (made on first use).
    Color colorForWindSpeedMS(double speedMS) const;
    KLVColorStruct colorStructForWindSpeedMS(double speedMS) const;
    std::shared_ptr<const KLVWindColorCalculator> colorCalculator() const;

    // --- Rows ---------------------------------------------------------------------------------
    Rows activeTableRows() const;
    std::optional<KLVForecastTableRow> firstEnabledRowForType(std::int64_t type) const;
    bool containsRow(std::int64_t rowType) const { return firstEnabledRowForType(rowType).has_value(); }
    // Enabled or not.
    bool containsRowWithModel(std::uint64_t model) const;

    // --- Copies and identity --------------------------------------------------------------------
    // Same type and icon, copies of every row and step; no id, no name, default flags.
    Profile copy() const;
    // A user-made copy named `name` with a fresh local id and the default icon; rows without model
    // get GFS.
    Profile copyForCustomProfileWithName(const std::string& name) const;
    // Same type and the same id; a profile without id equals none.
    bool isEqual(const KLVForecastTableProfile& other) const;
    std::size_t hash() const;

    // --- Class operations -----------------------------------------------------------------------
    // The 113 rows (type, model) a profile may hold, all disabled, in their fixed order.
    static const Rows& supportedRows();
    // The profile of the spot history screens: id "history", type 0, six enabled GFS rows.
    static Profile profileForHistory();
    // Blue at 0 m/s, red at 10, green at 20, yellow at 30 and cyan at 40.
    static ColorItems defaultColorItems();
    static const std::string& defaultIconURL();
    // The built-in picture of a profile icon address: "spot_details_select_profile_" + the
    // address's last path component in lower case, or + nothing when that is not a plain file name.
    static std::string builtInIconName(const std::optional<std::string>& iconURL);
    // "Custom #" for type 2, none otherwise.
    static std::optional<std::string> profileNameWithType(std::int32_t type);
    static std::string userGeneratedProfileNameWithIDX(std::int32_t index);
    static std::optional<std::string> titleForForecastModelType(std::uint64_t model);
    static std::optional<std::string> backendStringForForecastModelType(KLVForecastModelType model);
    static const std::vector<KLVForecastModelType>& allForecastModels();

private:
    void storeColorItems(ColorItems colorItems, bool force);

    ColorItems colorItems_;
    mutable std::mutex calculatorMutex_;
    mutable std::shared_ptr<const KLVWindColorCalculator> colorCalculator_;
};

}  // namespace kelvra
