#pragma once
// What the home screen's weather map widget loads: the wind frame of the global model (model 1,
// layer 0, low resolution) for the first available date, around the default spot "23140" and,
// while no frame is held, around the user; and the smart spot nearest to the user.
//
// One load runs at a time; a frame once held is not reloaded on a location change, only by the
// next start. The output hears everything on the main thread. Observation of
// "kEventLocationManagerDidUpdateLocation" runs from `start` until `stopObserveUserLocation` or the
// interactor's end.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/map/klv_map_forecast_adapter.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVWeatherMapWidgetInteractorOutput {
public:
    virtual ~KLVWeatherMapWidgetInteractorOutput() = default;
    virtual void didChangeUserLocation(const std::optional<Location>& location) = 0;
    virtual void didLoadNearbySpot(const std::optional<KLVSpotViewModel>& spot) = 0;
    virtual void didChangeMapData(const GFSMapDataRef& mapData, bool fromOffline) = 0;
    virtual void didFailWithError(const Error& error) = 0;
};

class KLVWeatherMapWidgetInteractorInput {
public:
    virtual ~KLVWeatherMapWidgetInteractorInput() = default;
    virtual void start() = 0;
    virtual void startObserveUserLocation() = 0;
    virtual void stopObserveUserLocation() = 0;
    // Authorised always (3) or when in use (4).
    virtual bool canUseLocation() const = 0;
    virtual bool isMapDataFromOffline() const = 0;
    // The location manager's position (the last stored one when none came in this process).
    virtual std::optional<Location> userLocation() const = 0;
    virtual GFSMapDataRef mapData() const = 0;
    virtual std::optional<KLVSpotViewModel> nearbySpot() const = 0;
    virtual std::optional<KLVSpotViewModel> defaultSpot() const = 0;
};

class KLVWeatherMapWidgetInteractor : public KLVWeatherMapWidgetInteractorInput,
                                      public std::enable_shared_from_this<KLVWeatherMapWidgetInteractor> {
public:
    static constexpr const char* kDefaultSpotID = "23140";
    // NSCocoaErrorDomain's largest code: no date to load.
    static constexpr long kNoDatesErrorCode = 2147483647;

    // What the interactor reads; every empty member takes the application's own (the shared
    // location manager and spot data source).
    struct Services {
        std::function<std::int32_t()> authorizationStatus;
        std::function<std::optional<Location>()> location;
        std::function<std::optional<KLVSpotViewModel>(const std::string& spotID)> spotByID;
        // Answers on any thread.
        std::function<void(KLVCoordinate2D location, std::function<void(const std::optional<KLVSpotViewModel>&)> block)>
            findNearbySmartSpot;
    };

    KLVWeatherMapWidgetInteractor();
    explicit KLVWeatherMapWidgetInteractor(Services services);
    ~KLVWeatherMapWidgetInteractor() override;

    std::weak_ptr<KLVWeatherMapWidgetInteractorOutput> output;
    std::shared_ptr<KLVMapForecastAdapterInterface> mapForecastAdapter;

    void start() override;
    void startObserveUserLocation() override;
    void stopObserveUserLocation() override;
    bool canUseLocation() const override;
    bool isMapDataFromOffline() const override { return isMapDataFromOffline_; }
    std::optional<Location> userLocation() const override;
    GFSMapDataRef mapData() const override { return mapData_; }
    std::optional<KLVSpotViewModel> nearbySpot() const override { return nearbySpot_; }
    std::optional<KLVSpotViewModel> defaultSpot() const override { return defaultSpot_; }
    bool isLoading() const { return isLoading_; }

private:
    void p_loadMapDataForCoordinate(LocationCoordinate2D coordinate);
    void p_didLoadDates(bool fromOffline, const std::vector<Date>& dates);
    void p_fail(const Error& error);
    void p_didChangeUserLocation();
    void p_updateNearbySpot();

    Services services_;
    bool observing_ = false;
    std::atomic<bool> isLoading_{false};
    bool isMapDataFromOffline_ = false;
    GFSMapDataRef mapData_;
    std::optional<KLVSpotViewModel> nearbySpot_;
    std::optional<KLVSpotViewModel> defaultSpot_;
};

}  // namespace kelvra
