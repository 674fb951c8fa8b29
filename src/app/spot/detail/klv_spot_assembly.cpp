/*
 * Creates the parts of the spot screen and connects them, with the presenter in the middle: the
 * view and the interactor both report to it. The spot lookup goes to the interactor alone, and the
 * forecast module inside the screen is given a function that asks this interactor, so one lookup
 * can serve both.
 */
#include "app/spot/detail/klv_spot_assembly.h"

#include "app/data/klv_spot_data_source.h"
#include "app/spot/detail/klv_spot_interactor.h"
#include "app/spot/detail/klv_spot_presenter.h"
#include "app/spot/detail/klv_spot_router.h"
#include "app/spot/detail/klv_spot_view_controller.h"
#include "app/spot_info/klv_make_route_router.h"

namespace kelvra {

std::shared_ptr<KlvSpotViewController> KlvSpotAssembly::viewKlvSpotModuleWithConfig(KlvSpotModuleConfigPtr config) const {
    auto interactor = std::make_shared<KlvSpotInteractor>();
    interactor->lookUpSpot =
        services.lookUpSpot ? services.lookUpSpot
                            : KLVSpotLookup(KLVSpotLookup::servicesOf(KLVSpotDataSource::sharedDataSource())).function();
    interactor->windAlertService = windAlertService;
    auto view = std::make_shared<KlvSpotViewController>();
    view->environment = environment;
    auto router = std::make_shared<KlvSpotRouter>();
    router->viewControllerRef = view;
    router->actionSheetRouter = std::make_shared<KlvCardActionSheetRouter>(view);
    router->makeRouteRouterRef = std::make_shared<KLVMakeRouteRouter>(view);
    router->sharingService = sharingService;
    auto presenter = std::make_shared<KlvSpotPresenter>(interactor, router, view, std::move(config));
    // The forecast module shows the container's spot: it asks the container's interactor.
    KlvSpotForecastSubmodule::Services forecastServices;
    // Held weakly, so a forecast module that still has this function does not keep the interactor
    // alive. Once the interactor is gone, a request ends silently and neither block is called.
    std::weak_ptr<KlvSpotInteractor> weakInteractor = interactor;
    forecastServices.lookUpSpot = [weakInteractor](const std::string& spotID, KLVSpotFoundBlock found,
                                                   KLVSpotLookupFailedBlock failed) {
        if (auto container = weakInteractor.lock()) container->spotWithID(spotID, std::move(found), std::move(failed));
    };
    forecastServices.forecastService = services.forecastService;
    // The maker and the services are copied here, so changing the assembly afterwards does not
    // affect a screen already built. The module itself is made only when the presenter calls this.
    presenter->makeForecastSubmodule = [make = makeForecastSubmodule, forecastServices] {
        return make ? make(forecastServices) : KlvSpotForecastSubmodule::make(forecastServices);
    };
    presenter->environment = environment;
    view->delegate = presenter;
    view->moduleInput = presenter;
    interactor->delegate = presenter;
    return view;
}

}  // namespace kelvra
