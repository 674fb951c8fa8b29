#include "app/spot/forecast/klv_spot_forecast_view_controller.h"

namespace kelvra {

void KLVSpotForecastViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    const std::int64_t appearances = incrementAppearanceCount ? incrementAppearanceCount() : 0;
    floatingButtonEnabled_ = KLVSpotForecastFloatingButton::isEnabled(floatingButtonFlags, appearances);
    if (output) output->didTriggerViewReadyEvent();
}

void KLVSpotForecastViewController::didEndLoading() {}

KLVSpotForecastModule KLVSpotForecastModule::assemble(std::shared_ptr<KLVSpotForecastInteractor> interactor) {
    KLVSpotForecastModule module;
    module.view = std::make_shared<KLVSpotForecastViewController>();
    module.presenter = std::make_shared<KLVSpotForecastPresenter>();
    module.interactor = std::move(interactor);
    module.router = std::make_shared<KLVSpotForecastRouter>();
    module.router->transitionHandler = module.view;
    module.view->output = module.presenter;
    module.presenter->view = module.view;
    module.presenter->interactor = module.interactor;
    module.presenter->router = module.router;
    if (module.interactor) module.interactor->output = module.presenter;
    return module;
}

}  // namespace kelvra
