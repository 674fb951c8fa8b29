/*
 * Supplies the fixed identifier strings of the forecast screen, one accessor per string. Each
 * accessor builds its string in a function-local static on the first call and returns a const
 * reference to that same object afterwards, so no call after the first allocates. C++ makes that
 * first construction thread-safe, and the reference stays valid until static destruction at
 * program exit.
 */
#include "app/spot/forecast/klv_spot_forecast_identifiers.h"

namespace kelvra {

// A local static, rather than a namespace-level string, also works when another file's static
// initialiser asks for the identifier before this file's globals would have been built.
const std::string& KLVSpotForecastIdentifiersEnum::rose() {
    static const std::string kIdentifier = "forecast-rose";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::snowWidget() {
    static const std::string kIdentifier = "forecast-snowWidget";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::liteWidget() {
    static const std::string kIdentifier = "forecast-liteWidget";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::kelvraBar() {
    static const std::string kIdentifier = "forecast-kelvraBar";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::forecastTable() {
    static const std::string kIdentifier = "forecast-table";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::forecastUpdateTime() {
    static const std::string kIdentifier = "forecast-updateTime";
    return kIdentifier;
}

// The text can't be derived from the accessor's name: this one ends in "Button" though the method
// doesn't, while routeToButton() gives "forecast-routeTo" without it.
const std::string& KLVSpotForecastIdentifiersEnum::spotHistory() {
    static const std::string kIdentifier = "forecast-spotHistoryButton";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::spotInfo() {
    static const std::string kIdentifier = "forecast-spotInfoButton";
    return kIdentifier;
}

// Begins with the whole text of spotInfo() and is itself the beginning of spotInfoWebPageEmpty(),
// so a prefix test would confuse the three; only full equality tells them apart.
const std::string& KLVSpotForecastIdentifiersEnum::spotInfoWebPage() {
    static const std::string kIdentifier = "forecast-spotInfoButton-webPage";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::spotInfoWebPageEmpty() {
    static const std::string kIdentifier = "forecast-spotInfoButton-webPage-empty";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::chatButton() {
    static const std::string kIdentifier = "forecast-chat";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::windAlertSwitch() {
    static const std::string kIdentifier = "forecast-windAlert";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::routeToButton() {
    static const std::string kIdentifier = "forecast-routeTo";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::forecastLoadingError() {
    static const std::string kIdentifier = "forecast-loading-error";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::modelPicker() {
    static const std::string kIdentifier = "forecast-model-picker";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::forecastOptions() {
    static const std::string kIdentifier = "forecast-options";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::selectedProfile() {
    static const std::string kIdentifier = "forecast-selected-profile";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::spotPhotoGalleryWidgetCarousel() {
    static const std::string kIdentifier = "forecast-spot-photo-gallery-widget-carousel";
    return kIdentifier;
}

// Shares everything up to the last word with the carousel's identifier; the two must stay
// different for the header and the carousel to be told apart.
const std::string& KLVSpotForecastIdentifiersEnum::spotPhotoGalleryWidgetHeader() {
    static const std::string kIdentifier = "forecast-spot-photo-gallery-widget-header";
    return kIdentifier;
}

const std::string& KLVSpotForecastIdentifiersEnum::kelvraCommunityButton() {
    static const std::string kIdentifier = "forecast-kelvra-community";
    return kIdentifier;
}

}  // namespace kelvra
