#pragma once
// The map screen's interactor: the dates for which frames exist, the frame of one date or one
// accumulation period, the readings of a pinned station, favourites, and a reload of the dates
// when offline mode switches. Every load goes through the map forecast adapter or the station
// service; the interactor itself touches neither network nor files.
//
// Only the newest request of each kind reaches the presenter: a frame load (by date or by period)
// rejects the one it replaces with the cancel error, which is dropped silently; a dates request
// cancels the frame load in flight (whose start notice then gets its stop notice) and replaces an
// older dates request, whose reply is dropped.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/map/klv_map_forecast_adapter.h"
#include "app/map/klv_new_map_protocols.h"

namespace kelvra {

class KLVOfflineModeDetectorInterface;
class KLVOfflineMapForecastServiceInterface;
class KLVMeteostationsServiceInterface;

class KLVNewMapInteractor final : public KLVNewMapInteractorInput,
                                  public std::enable_shared_from_this<KLVNewMapInteractor> {
public:
    KLVNewMapInteractor() = default;
    ~KLVNewMapInteractor() override;

    std::weak_ptr<KLVNewMapInteractorOutput> output;
    std::shared_ptr<KLVOfflineMapForecastServiceInterface> offlineMapForecastService;
    std::shared_ptr<KLVMapForecastAdapterInterface> mapForecastAdapter;
    std::shared_ptr<KLVMeteostationsServiceInterface> meteostationsService;

    const std::shared_ptr<KLVOfflineModeDetectorInterface>& offlineModeDetector() const { return offlineModeDetector_; }
    // Observes the detector's two notifications (ending the observation of an earlier detector).
    // Call it once the interactor is owned by a shared pointer.
    void setOfflineModeDetector(std::shared_ptr<KLVOfflineModeDetectorInterface> detector);

    // The ten accumulation periods of layer 1, as dates that many seconds after 1970: the last
    // 12, 24, 72, 120 and 240 hours, then the next ones.
    static const std::vector<Date>& accumulationPeriods();

    void loadDates() override;
    void loadMapDataForDate(Date date) override;
    void loadMeteostationDataForMeteostaionID(const std::string& meteostationID) override;
    void toggleFavoritesForSpotID(const std::string& spotID) override;
    void toggleFavoritesForMeteostationID(const std::string& meteostationID) override;

    KLVForecastModelType forecastModelType() const override;
    void setForecastModelType(KLVForecastModelType model) override;
    KLVMapForecastLayer layer() const override { return layer_; }
    void setLayer(KLVMapForecastLayer layer) override { layer_ = layer; }
    bool datesLoadedFromOffline() const override { return datesLoadedFromOffline_; }

    // The offline detector switched: reloads the dates when a pack exists and the current dates
    // came from the other source.
    void p_didChangeOfflineMode();

private:
    // Rejects the frame load in flight with the cancel error; true when one was pending.
    bool p_cancelFrameLoad();
    void p_watchFrameLoad(const Promise<GFSMapDataRef>& promise);

    std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector_;
    KLVMapForecastLayer layer_ = KLVMapForecastLayerWind;
    bool datesLoadedFromOffline_ = false;
    std::optional<Promise<GFSMapDataRef>> loadingPromise_;
    std::uint64_t datesGeneration_ = 0;
};

}  // namespace kelvra
