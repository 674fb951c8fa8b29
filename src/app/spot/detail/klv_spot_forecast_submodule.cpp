#include "app/spot/detail/klv_spot_forecast_submodule.h"

#include <typeinfo>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/data/klv_spot_data_source.h"
#include "app/offline/klv_forecast_executor.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/klv_spot_forecast_view_controller.h"

namespace kelvra {

KlvSpotForecastSubmodule KlvSpotForecastSubmodule::make() {
    auto interactor = KLVSpotForecastInteractor::create();
    interactor->spotsService = &KLVSpotDataSource::sharedDataSource();
    interactor->forecastService = KLVForecastExecutor::fullPipelineInstance();
    interactor->profileManager = &KLVColorProfileManager::sharedManager();
    interactor->windAlertsManager = &KLVWindAlertsManager::sharedInstance();
    interactor->abTestingService = &KLVABTestingService::sharedInstance();
    auto module = KLVSpotForecastModule::assemble(interactor);

    std::weak_ptr<KLVSpotForecastPresenter> presenter = module.presenter;
    std::weak_ptr<KLVSpotForecastInteractor> weakInteractor = interactor;
    KlvSpotForecastSubmodule submodule;
    submodule.viewController = module.view;
    submodule.configureWithSpotID = [presenter](const std::string& spotID) {
        if (auto p = presenter.lock()) p->configureWithSpotID(spotID);
    };
    submodule.configureWithCoordinate = [weakInteractor](KLVCoordinate2D coordinate, const std::string& name) {
        if (auto i = weakInteractor.lock()) i->configureWithCoordinate(coordinate, name);
    };
    submodule.currentProfile = [presenter]() -> KLVForecastTableProfile::Profile {
        auto p = presenter.lock();
        if (!p || !p->state()) return nullptr;
        return p->state()->selectedProfile();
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
    if (typeid(controller) != typeid(KLVSpotForecastViewController)) return std::nullopt;
    const auto& screen = static_cast<const KLVSpotForecastViewController&>(controller);
    if (!screen.output) return std::nullopt;
    return screen.output->spotID();
}

}  // namespace kelvra
