#pragma once
// One load of a spots-list widget, as the interactor hands it to the presenter: the spots in
// display order (already cut to the query's limit), the distances and reports by spot, and the
// spots with wind alerts. A new state is made for every load; a state is never changed after it
// has been sent.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/reports/model/klv_weather_report.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

struct KLVSpotsWidgetState {
    // Widgets send states of their own kinds (the builders tell them apart).
    virtual ~KLVSpotsWidgetState() = default;

    // Spots and stations are numbered apart (spot 1 and station 1 are two places), so a list keys
    // its places by kind and identifier: a spot by its identifier, a station by its identifier
    // marked as a station's, a place suggestion by its name.
    static std::string keyForSpot(const KLVSpotViewModel& spot) {
        if (spot.isSuggestion) return spot.name;
        if (spot.type == KLVSpotViewModelTypeMeteostation) return keyForMeteostationID(spot.ID);
        return spot.ID;
    }
    static std::string keyForMeteostationID(const std::string& meteostationID) {
        return "meteostation:" + meteostationID;
    }

    std::vector<KLVSpotViewModel> spots;
    // Metres from the current position, by `keyForSpot`; none for place suggestions.
    std::map<std::string, double> distances;
    // The latest report per spot identifier.
    std::map<std::string, KLVWeatherReportPtr> reportsBySpotID;
    // Identifiers of the spots that have a wind alert.
    std::set<std::string> windAlertsEnabled;
    // Used by the favourites widget only.
    bool isLoadingSpotsForecasts = false;
    bool isLoadingMeteostationsData = false;
    bool canRefresh = false;
};

using KLVSpotsWidgetStatePtr = std::shared_ptr<const KLVSpotsWidgetState>;

}  // namespace kelvra
