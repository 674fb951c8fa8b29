/*
 * Builds the forecast module and wraps its presenter in plain functions, so the spot container can
 * drive it without knowing its classes. Each function looks the presenter up again when called.
 * The second part goes the other way and reads the spot id back from a screen of unknown type.
 */
#include "app/spot/detail/klv_spot_forecast_submodule.h"

#include <typeinfo>

#include "app/spot/forecast/klv_spot_forecast_assembly.h"

namespace kelvra {

KlvSpotForecastSubmodule KlvSpotForecastSubmodule::make(const Services& services) {
    KLVSpotForecastAssembly::Services forecastServices;
    forecastServices.lookUpSpot = services.lookUpSpot;
    forecastServices.forecastService = services.forecastService;
    auto screen = KLVSpotForecastAssembly(std::move(forecastServices)).viewSpotForecast();
    // The functions below copy this weak reference; a strong one would let a stored function keep
    // the presenter alive after its screen is gone.
    std::weak_ptr<KLVSpotForecastPresenter> presenter = screen->moduleInput;
    KlvSpotForecastSubmodule submodule;
    submodule.viewController = screen;
    submodule.configureWithSpotID = [presenter](const std::string& spotID) {
        if (auto p = presenter.lock()) p->configureWithSpotID(spotID);
    };
    submodule.configureWithCoordinate = [presenter](KLVCoordinate2D coordinate, const std::string& name) {
        if (auto p = presenter.lock()) p->configureWithCoordinate(coordinate, name);
    };
    submodule.currentProfile = [presenter]() -> KLVForecastTableProfile::Profile {
        auto p = presenter.lock();
        // A null profile stands both for a presenter that is gone and for one that has no profile
        // yet.
        return p ? p->currentProfile() : nullptr;
    };
    submodule.routeToSpotInfo = [presenter] {
        if (auto p = presenter.lock()) p->routeToSpotInfo();
    };
    submodule.routeToMap = [presenter] {
        if (auto p = presenter.lock()) p->routeToMap();
    };
    submodule.routeToChangeProfile = [presenter] {
        if (auto p = presenter.lock()) p->routeToChangeProfile();
    };
    return submodule;
}

std::optional<std::string> KlvSpotForecastScreenSpotID(const ViewController& controller) {
    // The exact type match is also what makes the static cast below valid.
    if (typeid(controller) != typeid(KLVSpotForecastViewController)) return std::nullopt;
    const auto& screen = static_cast<const KLVSpotForecastViewController&>(controller);
    auto input = screen.moduleInput.lock();
    if (!input) return std::nullopt;
    return input->spotID();
}

}  // namespace kelvra
