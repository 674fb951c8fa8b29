/*
 * Builds the interactor, fills in routers the caller did not pass, and joins both to a presenter
 * before the view learns of it. The interactor's output is a weak pointer, so presenter and
 * interactor do not hold each other alive.
 */
#include "app/map/module/klv_new_map_module.h"

#include "app/map/klv_map_forecast_adapter.h"
#include "app/map/router/klv_new_map_router.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "app/stations/klv_meteostation_service.h"
#include "app/ui_foundation/popups/popup_router.h"

namespace kelvra {

KLVNewMapServices KLVNewMapServices::shared() {
    // Filled by position: the order must follow the fields of KLVNewMapServices.
    return {KLVOfflineModeDetector::sharedInstance(), KLVOfflineMapForecastService::sharedInstance(),
            KLVMapForecastAdapter::sharedInstance(), KlvMeteostationService::sharedInstance()};
}

std::shared_ptr<KLVNewMapPresenter> KLVNewMapModuleWiring::wireAroundView(
    const std::shared_ptr<KLVNewMapViewInput>& view, const KLVNewMapServices& services,
    std::shared_ptr<KLVNewMapRouterInput> router, std::shared_ptr<KLVPopupRouterInput> popupRouter) {
    auto interactor = std::make_shared<KLVNewMapInteractor>();
    interactor->offlineMapForecastService = services.offlineMapForecastService;
    // Registers handlers through weak_from_this, so it works only after make_shared above.
    interactor->setOfflineModeDetector(services.offlineModeDetector);
    interactor->mapForecastAdapter = services.mapForecastAdapter;
    interactor->meteostationsService = services.meteostationsService;

    if (!router) {
        auto newRouter = std::make_shared<KLVNewMapRouter>();
        // Null when the view does not implement the transition interface; the popup router's view
        // controller below is found the same way.
        newRouter->transitionHandler = std::dynamic_pointer_cast<KLVNewMapTransitionHandler>(view);
        router = std::move(newRouter);
    }
    if (!popupRouter) {
        auto newPopupRouter = std::make_shared<KLVPopupRouter>();
        newPopupRouter->setViewController(std::dynamic_pointer_cast<ViewController>(view));
        popupRouter = std::move(newPopupRouter);
    }

    auto presenter = std::make_shared<KLVNewMapPresenter>();
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->router = std::move(router);
    presenter->popupRouter = std::move(popupRouter);

    interactor->output = presenter;
    // From here the view can call the presenter, so its fields are set first.
    view->setOutput(presenter);
    view->setModuleInput(presenter);
    return presenter;
}

}  // namespace kelvra
