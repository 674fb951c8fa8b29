/*
 * Maps wind speeds to colours through a calculator built from the profile's colour steps. The
 * calculator is made on first use or when the steps change, and the colour methods fetch it
 * through one locked accessor.
 */
#include "app/table/klv_forecast_table_profile.h"

namespace kelvra {

void KLVForecastTableProfile::setColorItems(ColorItems colorItems) {
    // The lists hold shared pointers, so this compares objects and not their speeds or colours. A
    // new list of equal steps in other objects still replaces the calculator.
    if (colorItems == colorItems_) return;
    colorItems_ = std::move(colorItems);
    std::lock_guard lock(calculatorMutex_);
    colorCalculator_ = std::make_shared<KLVWindColorCalculator>(colorItems_);
}

// Returns shared ownership, so a caller can finish its calculation on the old calculator even if
// setColorItems replaces it meanwhile. The lock covers only fetching or creating it, not the
// colour calculation.
std::shared_ptr<const KLVWindColorCalculator> KLVForecastTableProfile::colorCalculator() const {
    std::lock_guard lock(calculatorMutex_);
    if (!colorCalculator_) colorCalculator_ = std::make_shared<KLVWindColorCalculator>(colorItems_);
    return colorCalculator_;
}

Color KLVForecastTableProfile::colorForWindSpeedMS(double speedMS) const {
    return colorCalculator()->colorForSpeedMS(speedMS);
}

KLVColorStruct KLVForecastTableProfile::colorStructForWindSpeedMS(double speedMS) const {
    return colorCalculator()->colorStructForSpeedMS(speedMS);
}

KLVForecastTableProfile::ColorItems KLVForecastTableProfile::defaultColorItems() {
    return {
        KLVWindTablePreferencesColorItem::initWithSpeedMS(0, Color::blueColor()),
        KLVWindTablePreferencesColorItem::initWithSpeedMS(10, Color::redColor()),
        KLVWindTablePreferencesColorItem::initWithSpeedMS(20, Color::greenColor()),
        KLVWindTablePreferencesColorItem::initWithSpeedMS(30, Color::yellowColor()),
        KLVWindTablePreferencesColorItem::initWithSpeedMS(40, Color(0, 1, 1, 1)),
    };
}

std::optional<std::string> KLVForecastTableProfile::backendStringForForecastModelType(KLVForecastModelType model) {
    return KLVForecastModelBackendString(model);
}

}  // namespace kelvra
