#include "app/entry/klv_application_screens.h"

#include "app/spot/detail/klv_spot_assembly.h"
#include "app/spot/detail/klv_spot_view_controller.h"
#include "app/spot/forecast/klv_spot_forecast_assembly.h"

namespace kelvra {

KLVRootScreens KLVApplicationRootScreens() {
    KLVRootScreens screens = KLVRootScreens::standIns();
    screens.spot = [](const std::string& spotID) -> std::shared_ptr<ViewController> {
        return KlvSpotAssembly().viewKlvSpotModuleWithConfig(KlvSpotModuleConfig::initWithSpotId(spotID));
    };
    screens.spotForecast = [](const std::string& spotID) -> std::shared_ptr<ViewController> {
        auto screen = KLVSpotForecastAssembly().viewSpotForecast();
        if (auto input = screen->moduleInput.lock()) input->configureWithSpotID(spotID);
        return screen;
    };
    return screens;
}

KLVMainRouterScreens KLVApplicationMainScreens() {
    KLVMainRouterScreens screens = KLVMainRouterScreens::standIns();
    screens.spot = [](const std::string& spotID) -> std::shared_ptr<ViewController> {
        return KlvSpotAssembly().viewKlvSpotModuleWithConfig(KlvSpotModuleConfig::initWithSpotId(spotID));
    };
    screens.place = [](double lat, double lon, const std::string& name) -> std::shared_ptr<ViewController> {
        return KlvSpotAssembly().viewKlvSpotModuleWithConfig(KlvSpotModuleConfig::initWithCoordinate({lat, lon}, name));
    };
    return screens;
}

}  // namespace kelvra
