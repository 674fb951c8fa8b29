#pragma once
// A colour profile: which colour each wind speed gets (its colour steps, blended by a wind colour
// calculator) and, later, which rows the forecast table shows.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/forecast/color_utils.h"
#include "app/forecast/forecast_model.h"
#include "app/table/klv_wind_color_calculator.h"
#include "app/table/klv_wind_table_preferences_color_item.h"

namespace kelvra {

class KLVForecastTableProfile {
public:
    using ColorItems = std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>>;

    KLVForecastTableProfile() = default;

    bool isColorIDisLocal = false;
    bool isDefaultProfile = false;  // the profile the user chose as current
    bool isMainProfile = false;
    std::int32_t type = 1;  // 1 predefined, 2 user-made, 0 the history profile
    std::string colorProfileID;
    std::string name;

    const ColorItems& colorItems() const { return colorItems_; }
    // Storing other steps than the ones held replaces the calculator (its cache starts empty).
    void setColorItems(ColorItems colorItems);

    // The colour of a speed in m/s from the calculator over the colour steps (made on first use).
    Color colorForWindSpeedMS(double speedMS) const;
    KLVColorStruct colorStructForWindSpeedMS(double speedMS) const;

    // Blue at 0 m/s, red at 10, green at 20, yellow at 30 and cyan at 40.
    static ColorItems defaultColorItems();
    static std::optional<std::string> backendStringForForecastModelType(KLVForecastModelType model);

private:
    std::shared_ptr<const KLVWindColorCalculator> colorCalculator() const;

    ColorItems colorItems_;
    mutable std::mutex calculatorMutex_;
    mutable std::shared_ptr<const KLVWindColorCalculator> colorCalculator_;
};

}  // namespace kelvra
