/*
 * Builds the screens for a spot's history, native information and web page, and connects their
 * parts before handing the view controller back. The history screen is made once per assembly and
 * finished by a process-wide wiring function. The other two get a fresh view, interactor, router
 * and presenter on each call, joined here with the presenter in the middle.
 */
#include "app/spot_info/klv_spot_info_assemblies.h"

#include "app/data/klv_spot_data_source.h"

namespace kelvra {

namespace {
// Constructed on first use, so wiring can be installed from any start-up code regardless of static
// initialisation order.
KLVSpotHistoryAssembly::ModuleWiring& spotHistoryModuleWiring() {
    static KLVSpotHistoryAssembly::ModuleWiring wiring;
    return wiring;
}
}  // namespace

void KLVSpotHistoryAssembly::setModuleWiring(ModuleWiring wiring) { spotHistoryModuleWiring() = std::move(wiring); }

std::shared_ptr<KLVSpotHistoryViewController> KLVSpotHistoryAssembly::viewSpotHistory() {
    if (!view_) {
        view_ = std::make_shared<KLVSpotHistoryViewController>();
        // Runs once per assembly, after view_ is set, so moduleInput() already works inside the
        // wiring. Wiring installed later does not reach a view made earlier.
        if (const auto& wiring = spotHistoryModuleWiring()) wiring(view_);
    }
    return view_;
}

std::shared_ptr<KLVSpotHistoryViewController> KLVSpotHistoryAssembly::viewSpotHistoryForSpot(const KLVSpotViewModel& spot) {
    auto view = viewSpotHistory();
    // The id wins when present; the coordinate is used only for a spot without one.
    if (!spot.ID.empty()) {
        view->configureWithSpotID(spot.ID);
    } else {
        view->configureWithCoordinate(spot.coordinate());
    }
    return view;
}

std::shared_ptr<KLVSpotInfoViewController> KLVSpotInfoAssembly::viewSpotInfo() {
    auto view = std::make_shared<KLVSpotInfoViewController>();
    auto interactor = std::make_shared<KLVSpotInfoInteractor>(
        service_ ? service_ : std::shared_ptr<KLVSpotInfoServiceInterface>(KLVSpotInfoService::sharedInstance()));
    auto router = std::make_shared<KLVSpotInfoRouter>();
    auto presenter = std::make_shared<KLVSpotInfoPresenter>();
    router->transitionHandler = view;
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->router = router;
    // The interactor refers to the presenter weakly, so the view's hold on it is what keeps
    // answers arriving.
    interactor->setOutput(presenter);
    view->setOutput(presenter);
    view->setModuleInput(presenter);
    view_ = view;
    return view;
}

std::shared_ptr<KlvSpotInfoWebViewController> KlvSpotInfoWebAssembly::moduleWithSpotId(const std::string& spotID) {
    auto interactor = std::make_shared<KlvSpotInfoWebInteractor>(KLVSpotDataSource::sharedDataSource());
    auto view = std::make_shared<KlvSpotInfoWebViewController>();
    auto router = std::make_shared<KlvSpotInfoWebRouter>();
    auto presenter = std::make_shared<KlvSpotInfoWebPresenter>(KlvSpotInfoWebPresenterDependency{interactor, router, view});
    interactor->spotId = spotID;
    view->delegate = presenter;
    view->moduleInput = presenter;
    interactor->delegate = presenter;
    router->viewController = view;
    return view;
}

}  // namespace kelvra
