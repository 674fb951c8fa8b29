/*
 * Opens a route to a point in a navigation app. makeRouteToLocation builds a URL for each
 * candidate and keeps those that canOpenURL accepts: with none it does nothing, a single one is
 * opened at once, and several lead to an alert with a button for each. Questions to the system,
 * such as the user's position or the device kind, go through the functions in environment_;
 * standard() fills them in, and an unset one is tested for before its call.
 */
#include "app/spot_info/klv_make_route_router.h"

#include <cmath>

#include "app/analytics/klv_both_loggers.h"
#include "app/core/yq_location_manager.h"
#include "app/data/klv_services_config.h"
#include "app/styles/app_theme.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/percent_encoding.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"

namespace kelvra {

namespace {

// The order here is also the order of the alert's buttons. A navigator added here needs its case
// in p_urlToLocation, or it gets no URL and is dropped, and its cases in the title and event
// switches, or those strings are empty.
constexpr int kRouteCandidates[] = {KLVNavigatorType::yandexNavi, KLVNavigatorType::appleMaps,
                                    KLVNavigatorType::googleMaps};

std::string routeDegrees(double value) { return stringWithFormat("%.6f", {FormatArg(value)}); }

// "<lat>,<lon>" encoded for a URL query: the comma is allowed there and stays.
std::string routeQueryPoint(KLVCoordinate2D point) {
    return percentEncoded(routeDegrees(point.latitude)) + "," + percentEncoded(routeDegrees(point.longitude));
}

// NaN or infinity would otherwise be printed into the URL as text.
bool routePointIsFinite(KLVCoordinate2D point) { return std::isfinite(point.latitude) && std::isfinite(point.longitude); }

}  // namespace

KLVMakeRouteEnvironment KLVMakeRouteEnvironment::standard() {
    KLVMakeRouteEnvironment environment;
    environment.canOpenURL = [](const std::string& url) { return Application::canOpenURL(url); };
    environment.openURL = [](const std::string& url) { Application::shared().openExternalURL(url); };
    // A missing manager, a disabled one and a position not yet known all give nullopt; the route
    // is then built without an origin.
    environment.authorisedLocation = []() -> std::optional<KLVCoordinate2D> {
        auto manager = YQLocationManager::manager();
        if (!manager || !manager->enabled()) return std::nullopt;
        auto location = manager->location();
        if (!location) return std::nullopt;
        return KLVCoordinate2D{location->coordinate().latitude, location->coordinate().longitude};
    };
    environment.isPad = [] { return DeviceProfile::current().isPad(); };
    // The theme is read at each call, so an alert follows the one in force when it is shown. No
    // theme counts as not light.
    environment.lightColorTheme = [] {
        auto theme = KLVAppTheme::colorTheme();
        return theme && theme->type == KLVColorThemeType::Light;
    };
    environment.logEvent = [](const std::string& name) {
        KLVLogEventOnBothLoggers(name);
    };
    return environment;
}

std::string KLVMakeRouteRouter::titleKeyForNavigator(int navigator) {
    switch (navigator) {
        case KLVNavigatorType::yandexNavi: return "navi_app_yandex_navi";
        case KLVNavigatorType::appleMaps: return "navi_app_apple_maps";
        case KLVNavigatorType::googleMaps: return "navi_app_google_maps";
        default: return {};
    }
}

std::string KLVMakeRouteRouter::eventForNavigator(int navigator) {
    switch (navigator) {
        case KLVNavigatorType::yandexNavi: return "route_to_yandex_navi";
        case KLVNavigatorType::appleMaps: return "route_to_apple_maps";
        case KLVNavigatorType::googleMaps: return "route_to_google_maps";
        default: return {};
    }
}

// A non-finite location or an unknown navigator gives nullopt, which the callers here treat like
// an app that cannot be opened.
std::optional<std::string> KLVMakeRouteRouter::p_urlToLocation(KLVCoordinate2D location, int navigator) const {
    if (!routePointIsFinite(location)) return std::nullopt;
    const std::string lat = routeDegrees(location.latitude);
    const std::string lon = routeDegrees(location.longitude);
    switch (navigator) {
        case KLVNavigatorType::yandexNavi:
            return "yandexnavi://build_route_on_map?lat_to=" + lat + "&lon_to=" + lon;
        case KLVNavigatorType::appleMaps:
            return "http://" + KLVServicesConfig::value("appleMapsRouteHost") + "/maps?daddr=" + lat + "," + lon;
        case KLVNavigatorType::googleMaps: {
            std::string url = "https://" + KLVServicesConfig::value("googleMapsRouteHost") +
                              "/maps/dir/?api=1&destination=" + routeQueryPoint(location);
            const auto origin = environment_.authorisedLocation ? environment_.authorisedLocation() : std::nullopt;
            // The origin is optional: without a usable position of the user the URL keeps its
            // destination alone.
            if (origin && routePointIsFinite(*origin)) url += "&origin=" + routeQueryPoint(*origin);
            return url;
        }
        default: return std::nullopt;
    }
}

// A non-finite location gives an empty list, since no URL can be built for it, and so ends
// makeRouteToLocation without an alert.
std::vector<int> KLVMakeRouteRouter::p_checkAvailableNavi(KLVCoordinate2D location) const {
    std::vector<int> available;
    for (const int navigator : kRouteCandidates) {
        const auto url = p_urlToLocation(location, navigator);
        if (url && environment_.canOpenURL && environment_.canOpenURL(*url)) available.push_back(navigator);
    }
    return available;
}

// Builds the URL and asks canOpenURL again instead of reusing the earlier check, so the origin is
// the current one. True means that the URL was accepted and passed on to openURL if that is set;
// whether the app really opened is not reported.
bool KLVMakeRouteRouter::p_makeRouteToLocation(KLVCoordinate2D location, int navigator) {
    const auto url = p_urlToLocation(location, navigator);
    if (!url || !environment_.canOpenURL || !environment_.canOpenURL(*url)) return false;
    if (environment_.openURL) environment_.openURL(*url);
    return true;
}

void KLVMakeRouteRouter::makeRouteToLocation(KLVCoordinate2D location) {
    const auto available = p_checkAvailableNavi(location);
    // With a single candidate there is nothing to choose, so the alert is skipped; this path logs
    // no event.
    if (available.size() == 1) {
        p_makeRouteToLocation(location, available.front());
    } else if (available.size() > 1) {
        p_presentAlert(location, available);
    }
}

std::shared_ptr<AlertController> KLVMakeRouteRouter::p_presentAlert(KLVCoordinate2D location,
                                                                     const std::vector<int>& availableTypes) {
    // The screen is held weakly; once it is gone there is nothing to present on and the result is
    // null.
    auto presenter = viewController_.lock();
    if (!presenter) return nullptr;
    // On an iPad an action sheet needs a popover anchor, and none is set here, so the centred
    // alert style is used there.
    const bool pad = environment_.isPad && environment_.isPad();
    auto alert = AlertController::create(std::nullopt, std::nullopt,
                                         pad ? AlertController::Style::Alert : AlertController::Style::ActionSheet);
    // The style is forced for the light theme alone; otherwise the alert keeps its default
    // appearance.
    if (environment_.lightColorTheme && environment_.lightColorTheme()) {
        alert->setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
    }
    // The alert can outlive the router, so its buttons hold the router weakly and a late tap does
    // nothing. Location and navigator are captured by value and stay valid until the tap.
    std::weak_ptr<KLVMakeRouteRouter> weak = weak_from_this();
    for (const int navigator : availableTypes) {
        alert->addAction(AlertAction::create(
            localizedString(titleKeyForNavigator(navigator)), AlertAction::Style::Default,
            [weak, location, navigator](AlertAction&) {
                auto self = weak.lock();
                if (!self) return;
                // Logged before the route is attempted, so the event records the user's choice
                // even if the app then fails to open.
                if (self->environment_.logEvent) self->environment_.logEvent(eventForNavigator(navigator));
                self->p_makeRouteToLocationWithTryingAlternatives(location, navigator);
            }));
    }
    alert->addAction(AlertAction::create(localizedString("cancel"), AlertAction::Style::Cancel));
    presenter->presentViewController(alert, true);
    return alert;
}

}  // namespace kelvra
