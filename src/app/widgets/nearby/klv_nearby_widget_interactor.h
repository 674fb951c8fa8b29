#pragma once
// Loads the spots and stations around the user for a nearby query: the box of 1.5 degrees on each
// side of the position, kept to the query's search type, sorted smart and cut to 50. The last
// non-empty result is remembered in the shared spots cache under its position key, so a reload at
// the same position and type asks the data source nothing. Without permission it sends the
// matching banner state; permitted but with no position at all it loads nothing and sends an
// empty state, and the next location update loads.
//
// Main thread, apart from the data source's own queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/spots_list/klv_spots_widget_interactor.h"

namespace kelvra {

// The permission steps the nearby presenter adds to the spots-list interactor input.
class KLVNearbyWidgetInteractorInput {
public:
    virtual ~KLVNearbyWidgetInteractorInput() = default;
    // YES while the user was never asked.
    virtual bool canRequestGPSEnable() const = 0;
    virtual void enableGPS() = 0;
};

class KLVNearbyWidgetInteractor : public KLVSpotsWidgetInteractor, public KLVNearbyWidgetInteractorInput {
public:
    using BoxBlock = std::function<void(const std::vector<KLVSpotViewModel>& list)>;

    // What the nearby load works with; every empty member takes the application's own.
    struct NearbyServices {
        // The location manager's authorisation status (0 not determined, 1 restricted, 2 denied,
        // 3 and 4 authorised).
        std::function<std::int32_t()> authorizationStatus;
        std::function<void()> requestWhenInUseAuthorization;
        // The spot data source's spots and stations between two corners; answers on any thread.
        std::function<void(KLVCoordinate2D from, KLVCoordinate2D to, BoxBlock block)> spotsInBox;
    };

    static constexpr const char* kLastLocationKey = "last-location";
    static constexpr const char* kLastLocationSpotsKey = "last-location-spots";
    static constexpr double kBoxHalfSide = 1.5;
    static constexpr std::uint64_t kNearbyLimit = 50;

    KLVNearbyWidgetInteractor();
    KLVNearbyWidgetInteractor(Services services, NearbyServices nearby);

    // "%lf,%lf-%i": latitude, longitude, search type.
    static std::string locationKey(KLVCoordinate2D position, std::int32_t searchType);

    bool canRequestGPSEnable() const override;
    void enableGPS() override;
    void reloadSpots() override;

private:
    void p_loadNearby(const std::shared_ptr<const KLVSpotsWidgetNearbyQuery>& query);

    NearbyServices nearby_;
};

}  // namespace kelvra
