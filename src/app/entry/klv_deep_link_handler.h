#pragma once
// Receives the parameter dictionary of every deep link the deep-link attribution package reports,
// logs the attribution of the install, and routes the link by its "action":
//   "openSpot" with "spotID"            the spot's screen (root router)
//   "openMeteoStation" with "meteoID"   the station's screen
//   "openChat" with "chatID", "spotID"  "kEventShouldShowChat" with the room
//   "map" with "lat", "lon", "zoom"     "kEventShouldOpenMap" (a position unless lat or lon is 0)
//   anything else                       report sharing: "openReport" with "spot" and "reportId"
// Values are read as text or as numbers (a number becomes its decimal text, null the empty text).
// A spot id is a whole number (see klv_spot_id.h) or the link opens nothing. A link that opens
// nothing (unknown action, a missing or unusable id) leaves one info line "Ignored deep link with
// action ACTION: REASON".
// Main thread only; events are posted synchronously.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/root/klv_root_router.h"

namespace kelvra {

class KLVRootRouter;

// The owner of the root router: the application delegate.
class KLVRootRouterProvider {
public:
    virtual ~KLVRootRouterProvider() = default;
    virtual KLVRootRouter& rootRouter() = 0;
};

// The zoom range of the map screen; a link's zoom is clamped to it as it comes in.
inline constexpr double kKLVDeepLinkMinMapZoom = 1;
inline constexpr double kKLVDeepLinkMaxMapZoom = 20;
// A link's zoom as stored: 0 (none) for 0 and NaN, else clamped to the map's zoom range.
double KLVDeepLinkMapZoom(double zoom);

class KLVDeepLinkHandler {
public:
    explicit KLVDeepLinkHandler(std::weak_ptr<KLVRootRouterProvider> appDelegate);

    void handleDeepLinkParameters(const nlohmann::json& params);
    // The attribution log: both event loggers get the link's tags, channel, campaign, feature,
    // creation source, the screen's size in pixels and the device model.
    void p_logNewUser(const nlohmann::json& params);

private:
    std::weak_ptr<KLVRootRouterProvider> appDelegate_;
};

}  // namespace kelvra
