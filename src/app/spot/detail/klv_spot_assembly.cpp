#include "app/spot/detail/klv_spot_assembly.h"

#include "app/spot_info/klv_make_route_router.h"
#include "app/spot/detail/klv_spot_interactor.h"
#include "app/spot/detail/klv_spot_presenter.h"
#include "app/spot/detail/klv_spot_router.h"
#include "app/spot/detail/klv_spot_view_controller.h"

namespace kelvra {

std::shared_ptr<KlvSpotViewController> KlvSpotAssembly::viewKlvSpotModuleWithConfig(KlvSpotModuleConfigPtr config) const {
    auto interactor = std::make_shared<KlvSpotInteractor>();
    interactor->storedSpot = storedSpot;
    interactor->spotService = spotService;
    interactor->windAlertService = windAlertService;
    auto view = std::make_shared<KlvSpotViewController>();
    view->environment = environment;
    auto router = std::make_shared<KlvSpotRouter>();
    router->viewControllerRef = view;
    router->actionSheetRouter = std::make_shared<KlvCardActionSheetRouter>(view);
    router->makeRouteRouterRef = std::make_shared<KLVMakeRouteRouter>(view);
    router->sharingService = sharingService;
    auto presenter = std::make_shared<KlvSpotPresenter>(interactor, router, view, std::move(config));
    presenter->makeForecastSubmodule = makeForecastSubmodule;
    presenter->environment = environment;
    view->delegate = presenter;
    view->moduleInput = presenter;
    interactor->delegate = presenter;
    return view;
}

}  // namespace kelvra
