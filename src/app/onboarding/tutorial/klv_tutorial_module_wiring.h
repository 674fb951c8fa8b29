#pragma once
// The wiring every tutorial page module shares: the router's transition handler is the view
// controller; the presenter gets view (as `ViewInput`), interactor and router; interactor and view
// controller output to the presenter. Returns the presenter for what a module sets on it besides.

#include <memory>

namespace kelvra {

template <class ViewInput, class Router, class Presenter, class View, class Interactor>
std::shared_ptr<Presenter> KLVWirePageModule(const std::shared_ptr<View>& view, const std::shared_ptr<Interactor>& interactor) {
    auto router = std::make_shared<Router>();
    router->transitionHandler = view;
    auto presenter = std::make_shared<Presenter>();
    presenter->view = std::static_pointer_cast<ViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    view->output = presenter;
    return presenter;
}

// A page module without assembly parameters: view controller and interactor made new.
template <class View, class ViewInput, class Interactor, class Router, class Presenter>
std::shared_ptr<View> KLVWirePageModule() {
    auto view = std::make_shared<View>();
    KLVWirePageModule<ViewInput, Router, Presenter>(view, std::make_shared<Interactor>());
    return view;
}

}  // namespace kelvra
