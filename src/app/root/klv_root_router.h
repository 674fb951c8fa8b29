#pragma once
// Opens entity screens over whatever is on screen, for requests from outside the screen hierarchy
// (links, user activities, related entities). It works on the front stack of the window's
// side-menu container, found at call time, once whatever is presented over the container is
// dismissed: the screen a link names is the one on top. Stored stations and spots are looked up
// through `screens`, which also makes the screens. A link whose spot id is not a whole number
// opens nothing and leaves a line. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/reports/klv_weather_report_sharing_service.h"
#include "app/root/klv_app_link.h"

namespace kelvra {

class ViewController;
class NavigationController;
class ZTMRevealViewController;


struct KLVRootRouterScreens {
    // The screen of a stored station; null when the station is not stored.
    std::function<std::shared_ptr<ViewController>(const std::string& stationID)> storedStation;
    // The spot forecast module for any spot id.
    std::function<std::shared_ptr<ViewController>(const std::string& spotID)> spotForecast;
    // The spot screen of a stored spot (by its number); null when not stored.
    std::function<std::shared_ptr<ViewController>(long long spotID)> storedSpot;
    std::function<std::shared_ptr<ViewController>(const std::string& reportID)> report;
};

class KLVRootRouter {
public:
    KLVRootRouter(std::function<ZTMRevealViewController*()> revealViewController, KLVRootRouterScreens screens);

    void pushEntityDetails(const KLVAppLink& link);
    void openSpotWithAppLink(const KLVAppLink& link);
    void openReportWithParameters(const KLVWeatherReportSharingParameters& parameters);

private:
    // Runs `open` with the front stack once nothing is presented over it (see
    // ZTMRevealViewController::openOnFront); nothing without a container.
    void onFront(std::function<void(NavigationController& front)> open) const;

    std::function<ZTMRevealViewController*()> reveal_;
    KLVRootRouterScreens screens_;
};

}  // namespace kelvra
