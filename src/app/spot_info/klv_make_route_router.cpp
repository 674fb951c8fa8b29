#include "app/spot_info/klv_make_route_router.h"

#include "platform/foundation/format.h"
#include "platform/ui/application.h"

namespace kelvra {

std::string KLVMakeRouteRouter::routeURLForLocation(KLVCoordinate2D location) {
    return stringWithFormat("https://www.openstreetmap.org/directions?route=%%3B%.6f%%2C%.6f",
                            {FormatArg(location.latitude), FormatArg(location.longitude)});
}

void KLVMakeRouteRouter::makeRouteToLocation(KLVCoordinate2D location) {
    if (viewController_.expired()) return;
    Application::shared().openExternalURL(routeURLForLocation(location));
}

}  // namespace kelvra
