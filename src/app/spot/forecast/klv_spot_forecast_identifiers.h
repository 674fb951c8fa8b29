#pragma once
// The identifiers of the spot forecast screen's view models. The form builder gives them to the
// view models it makes, the view controller pins by them and the presenter binds its action
// handlers to them. They are compared as whole strings, case-sensitively.

#include <string>

namespace kelvra {

class KLVSpotForecastIdentifiersEnum {
public:
    KLVSpotForecastIdentifiersEnum() = delete;

    static const std::string& rose();                            // "forecast-rose"
    static const std::string& snowWidget();                      // "forecast-snowWidget"
    static const std::string& liteWidget();                      // "forecast-liteWidget"
    static const std::string& kelvraBar();                       // "forecast-kelvraBar"
    static const std::string& forecastTable();                   // "forecast-table"
    static const std::string& forecastUpdateTime();              // "forecast-updateTime"
    static const std::string& spotHistory();                     // "forecast-spotHistoryButton"
    static const std::string& spotInfo();                        // "forecast-spotInfoButton"
    static const std::string& spotInfoWebPage();                 // "forecast-spotInfoButton-webPage"
    static const std::string& spotInfoWebPageEmpty();            // "forecast-spotInfoButton-webPage-empty"
    static const std::string& chatButton();                      // "forecast-chat"
    static const std::string& windAlertSwitch();                 // "forecast-windAlert"
    static const std::string& routeToButton();                   // "forecast-routeTo"
    static const std::string& forecastLoadingError();            // "forecast-loading-error"
    static const std::string& modelPicker();                     // "forecast-model-picker"
    static const std::string& forecastOptions();                 // "forecast-options"
    static const std::string& selectedProfile();                 // "forecast-selected-profile"
    static const std::string& spotPhotoGalleryWidgetCarousel();  // "forecast-spot-photo-gallery-widget-carousel"
    static const std::string& spotPhotoGalleryWidgetHeader();    // "forecast-spot-photo-gallery-widget-header"
    static const std::string& kelvraCommunityButton();           // "forecast-kelvra-community"
};

}  // namespace kelvra
