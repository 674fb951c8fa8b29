#pragma once
// Opens a route to a place in a maps application. The candidates, in this order:
//
//   1 Yandex Navigator  yandexnavi://build_route_on_map?lat_to=<lat>&lon_to=<lon>
//   3 Apple Maps        http://<appleMapsRouteHost>/maps?daddr=<lat>,<lon>
//   4 Google Maps       https://<googleMapsRouteHost>/maps/dir/?api=1&destination=<lat>,<lon>
//                       then &origin=<lat>,<lon> of the user's position while location use is
//                       authorised
//
// coordinates with six decimals, latitude first. A kind is available when the opener can open its
// address; the system's opener takes web addresses only, so here Apple Maps and Google Maps are
// offered. One available kind opens at once (no sheet, no event); several are offered in a sheet
// (an action sheet on a phone, a centred alert on a tablet, forced light in the light colour
// theme) that logs the chosen kind's event to both event loggers before opening it, with a cancel
// choice last; none does nothing. The router refers to its screen without keeping it alive: once
// the screen is gone it presents nothing. Keep the router in a shared_ptr: the sheet's choices
// refer to it weakly. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class AlertController;

// Navigator kinds (the numbers are the kinds' own).
namespace KLVNavigatorType {
constexpr int yandexNavi = 1;
constexpr int appleMaps = 3;
constexpr int googleMaps = 4;
}  // namespace KLVNavigatorType

// What the router asks of the platform; tests replace single members.
struct KLVMakeRouteEnvironment {
    // Whether an address can be opened, and opening it.
    std::function<bool(const std::string& url)> canOpenURL;
    std::function<void(const std::string& url)> openURL;
    // The user's position while location use is authorised; none otherwise.
    std::function<std::optional<KLVCoordinate2D>()> authorisedLocation;
    std::function<bool()> isPad;
    std::function<bool()> lightColorTheme;
    // Both event loggers.
    std::function<void(const std::string& name)> logEvent;

    // The system's opener, the shared location manager, the device profile, the colour theme and
    // the shared event loggers.
    static KLVMakeRouteEnvironment standard();
};

class KLVMakeRouteRouterInterface {
public:
    virtual ~KLVMakeRouteRouterInterface() = default;
    virtual void makeRouteToLocation(KLVCoordinate2D location) = 0;
};

class KLVMakeRouteRouter : public KLVMakeRouteRouterInterface, public std::enable_shared_from_this<KLVMakeRouteRouter> {
public:
    explicit KLVMakeRouteRouter(const std::shared_ptr<ViewController>& viewController = nullptr,
                                KLVMakeRouteEnvironment environment = KLVMakeRouteEnvironment::standard())
        : viewController_(viewController), environment_(std::move(environment)) {}

    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const std::shared_ptr<ViewController>& controller) { viewController_ = controller; }

    void makeRouteToLocation(KLVCoordinate2D location) override;

    // The available kinds, in candidate order.
    std::vector<int> p_checkAvailableNavi(KLVCoordinate2D location) const;
    // The kind's route address; none for an unknown kind or a coordinate that is not finite.
    std::optional<std::string> p_urlToLocation(KLVCoordinate2D location, int navigator) const;
    // Opens the kind's address when it can be opened; whether it was.
    bool p_makeRouteToLocation(KLVCoordinate2D location, int navigator);
    bool p_makeRouteToLocationWithTryingAlternatives(KLVCoordinate2D location, int navigator) {
        return p_makeRouteToLocation(location, navigator);
    }
    // Presents the choice on the view controller; the controller presented, or none.
    std::shared_ptr<AlertController> p_presentAlert(KLVCoordinate2D location, const std::vector<int>& availableTypes);

    // The title key and the event of a kind (empty for an unknown kind).
    static std::string titleKeyForNavigator(int navigator);
    static std::string eventForNavigator(int navigator);

private:
    std::weak_ptr<ViewController> viewController_;
    KLVMakeRouteEnvironment environment_;
};

}  // namespace kelvra
