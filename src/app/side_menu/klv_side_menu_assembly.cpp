/*
 * Builds the parts of the menu and joins them by hand: the presenter receives the view, interactor
 * and router, then becomes the output of both the interactor and the view. The build without
 * arguments only picks the program's screens and goes on through the other one, so both give the
 * same wiring.
 */
#include "app/side_menu/klv_side_menu_assembly.h"

#include "app/core/yq_session.h"
#include "app/side_menu/klv_menu_interactor.h"
#include "app/side_menu/klv_menu_presenter.h"
#include "app/side_menu/klv_menu_router.h"
#include "app/side_menu/klv_menu_view_controller.h"

namespace kelvra {

KLVMenuAssembly::KLVMenuAssembly(KLVMenuScreens screens, std::shared_ptr<KLVAuthenticationManager> authManager,
                                 UserDefaults& defaults)
    : screens_(std::move(screens)), authManager_(std::move(authManager)), defaults_(defaults) {}

std::shared_ptr<KLVMenuViewController> KLVMenuAssembly::viewMenu() const {
    auto view = std::make_shared<KLVMenuViewController>();
    auto interactor = std::make_shared<KLVMenuInteractor>(authManager_, defaults_);
    auto router = std::make_shared<KLVMenuRouter>(screens_, authManager_);
    router->transitionHandler = view;

    auto presenter = std::make_shared<KLVMenuPresenter>();
    presenter->view = std::static_pointer_cast<KLVMenuViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;

    interactor->output = presenter;
    // The output is set before observing starts, so a change reported during this very call
    // already has a presenter to reach.
    interactor->startObserving();
    view->output = presenter;
    return view;
}

std::shared_ptr<ViewController> KLVSideMenuAssembly::build() { return build(KLVMenuScreens::programScreens()); }

std::shared_ptr<ViewController> KLVSideMenuAssembly::build(KLVMenuScreens screens) {
    auto session = YQSession::session();
    return KLVMenuAssembly(std::move(screens), session->authManager(), session->defaults()).viewMenu();
}

}  // namespace kelvra
