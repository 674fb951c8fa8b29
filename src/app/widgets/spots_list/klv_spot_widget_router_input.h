#pragma once
// The routes every spot, station or report list opens: the spot screen (by view model, by
// identifier or for a point), the station screen, the map, the search screen (growing from the
// tapped view) and a weather report.

#include <string>

#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class View;

class KLVSpotWidgetRouterInput {
public:
    virtual ~KLVSpotWidgetRouterInput() = default;
    virtual void presentSpotDetails(const KLVSpotViewModel& spot) = 0;
    virtual void presentSpotDetailsForSpotID(const std::string& spotID) = 0;
    // The forecast of the point, with no spot identifier.
    virtual void presentSpotDetailsForLocation(KLVCoordinate2D coordinate) = 0;
    virtual void presentMeteostationDetails(const KLVSpotViewModel& station) = 0;
    virtual void presentMeteostationDetailsForMeteostationID(const std::string& stationID) = 0;
    virtual void presentMap() = 0;
    virtual void presentSearchFromView(View* view) = 0;
    virtual void presentReport(const std::string& reportID) = 0;
};

// The router of the spots-list widgets.
class KLVSpotsWidgetRouterInput : public virtual KLVSpotWidgetRouterInput {};

}  // namespace kelvra
