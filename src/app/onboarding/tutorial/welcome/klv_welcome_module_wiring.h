#pragma once
// The wiring of a page module without assembly parameters: view controller, interactor, router and
// presenter made new; the router's transition handler is the view controller; the presenter gets
// view (as `ViewInput`), interactor and router; interactor and view controller output to the
// presenter.

#include <memory>

namespace kelvra {

template <class View, class ViewInput, class Interactor, class Router, class Presenter>
std::shared_ptr<View> KLVWirePageModule() {
    auto view = std::make_shared<View>();
    auto interactor = std::make_shared<Interactor>();
    auto router = std::make_shared<Router>();
    router->transitionHandler = view;
    auto presenter = std::make_shared<Presenter>();
    presenter->view = std::static_pointer_cast<ViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    view->output = presenter;
    return view;
}

}  // namespace kelvra
