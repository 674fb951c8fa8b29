#pragma once
// The rows of the units settings screen: for each setting a header and a segmented control whose
// selection is read from the session, then the rider's weight slider. The builder reads the
// session once per call; the weight row keeps the temperature unit it was built with (pounds
// under Fahrenheit) until the list is built again.
//
// Also the slider look of that weight row. Main thread only.

#include <memory>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/styles/slider_cell_style.h"

namespace kelvra {

class YQSession;

// Control and header identifiers. The pressure control keeps its historical spelling.
inline constexpr const char* KLVUnitsWidgetSelectorID = "widget-selector";
inline constexpr const char* KLVUnitsFavWidgetSelectorID = "fav-widget-selector";
inline constexpr const char* KLVUnitsSpeedSelectorID = "speed-selector";
inline constexpr const char* KLVUnitsTempSelectorID = "temp-selector";
inline constexpr const char* KLVUnitsPressureSelectorID = "pressuse-selector";
inline constexpr const char* KLVUnitsDistanceSelectorID = "distance-selector";
inline constexpr const char* KLVUnitsHeightSelectorID = "height-selector";
inline constexpr const char* KLVUnitsPrateSelectorID = "prate-selector";
inline constexpr const char* KLVUnitsTimeSelectorID = "time-selector";
inline constexpr const char* KLVUnitsForecastSelectorID = "forecast-selector";
inline constexpr const char* KLVUnitsWeightSelectorID = "weight-selector";

// The weight slider row's look. A new record on every call, from the current themes.
class KLVSettingsSliderCellStyle {
public:
    KLVSettingsSliderCellStyle() = delete;
    static KLVSliderCellStyle::Ref settingsStyle();
};

class KLVUnitsSettingsViewModelBuilder {
public:
    // null: the shared session.
    explicit KLVUnitsSettingsViewModelBuilder(std::shared_ptr<YQSession> session = nullptr);

    KLVViewModelArray viewModels();

    // "<your weight> <whole number> <unit>": the kilograms, or the pounds when `pounds`, cut
    // toward zero.
    static std::string weightText(float kilograms, bool pounds);

private:
    std::shared_ptr<YQSession> session_;
};

}  // namespace kelvra
