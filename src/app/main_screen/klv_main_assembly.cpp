/*
 * Wires the home screen's objects together and returns only the view controller, so the caller's
 * hold on it keeps the others alive.
 */
#include "app/main_screen/klv_main_assembly.h"

#include "app/main_screen/klv_main_interactor.h"
#include "app/main_screen/klv_main_presenter.h"

namespace kelvra {

std::shared_ptr<KLVMainViewController> KLVMainAssembly::viewMain(std::shared_ptr<KLVMainEnvironment> environment,
                                                                 std::shared_ptr<KLVMainWidgetFactory> factory,
                                                                 KLVMainRouterScreens screens) {
    if (!environment) environment = makeKLVMainServicesEnvironment();
    // Taken before the shared pointer is moved into the presenter; the view's closure holds the
    // environment weakly and answers false once it is gone.
    std::weak_ptr<KLVMainEnvironment> env = environment;
    auto view = std::make_shared<KLVMainViewController>([env] {
        auto e = env.lock();
        return e && e->abSearchIconMain();
    });
    auto interactor = std::make_shared<KLVMainInteractor>();
    auto router = std::make_shared<KLVMainRouter>(std::move(screens));
    auto presenter = KLVMainPresenter::create(std::move(environment), std::move(factory));
    // These links are all in place before the caller gets the view and can show it.
    router->transitionHandler = view;
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    view->output = presenter;
    return view;
}

}  // namespace kelvra
