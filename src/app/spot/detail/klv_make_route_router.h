#pragma once
// Opens a route to a place in a maps application: on the desktop, the directions page of
// OpenStreetMap in the browser, with the place as the destination.

#include <memory>
#include <string>

#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class ViewController;

class KLVMakeRouteRouter {
public:
    explicit KLVMakeRouteRouter(std::weak_ptr<ViewController> viewController) : viewController(std::move(viewController)) {}
    virtual ~KLVMakeRouteRouter() = default;

    std::weak_ptr<ViewController> viewController;

    virtual void makeRouteToLocation(KLVCoordinate2D location);
    static std::string directionsURL(KLVCoordinate2D location);
};

}  // namespace kelvra
