#pragma once
// Opens a route to a place in a maps application. On the desktop the only maps application is the
// web map, so the route opens there in the browser at once; there is nothing to choose between.
// The router refers to its screen without keeping it alive: once the screen is gone it does
// nothing. Main thread only.

#include <memory>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class KLVMakeRouteRouterInterface {
public:
    virtual ~KLVMakeRouteRouterInterface() = default;
    virtual void makeRouteToLocation(KLVCoordinate2D location) = 0;
};

class KLVMakeRouteRouter : public KLVMakeRouteRouterInterface {
public:
    KLVMakeRouteRouter() = default;
    explicit KLVMakeRouteRouter(const std::shared_ptr<ViewController>& viewController)
        : viewController_(viewController) {}

    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const std::shared_ptr<ViewController>& controller) { viewController_ = controller; }

    // The web map's directions to the location (from wherever the user is).
    static std::string routeURLForLocation(KLVCoordinate2D location);
    void makeRouteToLocation(KLVCoordinate2D location) override;

private:
    std::weak_ptr<ViewController> viewController_;
};

}  // namespace kelvra
