/*
 * Turns a position into an OpenStreetMap directions address and has the application open it.
 */
#include "app/spot/detail/klv_make_route_router.h"

#include <charconv>

#include "platform/ui/application.h"

namespace kelvra {

std::string KLVMakeRouteRouter::directionsURL(KLVCoordinate2D location) {
    // Written without the locale's decimal separator.
    auto number = [](double value) {
        char buffer[32];
        // Six decimals are written; a number too long for the buffer becomes 0.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        return ec == std::errc() ? std::string(buffer, end) : std::string("0");
    };
    // The escaped semicolon leaves the start empty: 54.5, 18.25 gives
    // route=%3B54.500000%2C18.250000.
    return "https://www.openstreetmap.org/directions?route=%3B" + number(location.latitude) + "%2C" +
           number(location.longitude);
}

void KLVMakeRouteRouter::makeRouteToLocation(KLVCoordinate2D location) {
    Application::shared().openExternalURL(directionsURL(location));
}

}  // namespace kelvra
