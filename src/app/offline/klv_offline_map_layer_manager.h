#pragma once
// Keeps one tile layer per ready offline map region on one map view while offline mode is on, and
// limits the view's zoom to what the regions hold (0 … 9.4) while offline with any region. The map
// screen makes one for its map view and keeps it as long as it lives.
//
// Threads: made and used on the main thread. The offline mode events arrive there; the region
// service's calls, which come from its background queues, are moved to the main queue before they
// touch the layers or the map view.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/offline/klv_offline_region.h"

namespace kelvra {

class KLVOfflineMapLayer;
class KLVOfflineMapServiceDelegate;
class KLVOfflineMapServiceInterface;
class KLVOfflineModeDetectorInterface;
namespace map {
class MapCore;
}  // namespace map

class KLVOfflineMapLayerManager {
public:
    static constexpr float kOfflineMaximumZoom = 9.4f;
    static constexpr float kOnlineMaximumZoom = 22.0f;

    // Registers with the service and the detector's events and shows the layers that apply now.
    // A null service stands for one without regions.
    KLVOfflineMapLayerManager(std::shared_ptr<KLVOfflineMapServiceInterface> mapService,
                              std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector,
                              std::weak_ptr<map::MapCore> mapView);
    // Over the service that start-up made (`KLVOfflineMapServiceInterface::madeSharedService`).
    KLVOfflineMapLayerManager(std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector,
                              std::weak_ptr<map::MapCore> mapView);
    ~KLVOfflineMapLayerManager();
    KLVOfflineMapLayerManager(const KLVOfflineMapLayerManager&) = delete;
    KLVOfflineMapLayerManager& operator=(const KLVOfflineMapLayerManager&) = delete;

    const std::shared_ptr<KLVOfflineMapServiceInterface>& mapService() const { return mapService_; }
    const std::shared_ptr<KLVOfflineModeDetectorInterface>& offlineModeDetector() const { return offlineModeDetector_; }
    std::shared_ptr<map::MapCore> mapView() const { return mapView_.lock(); }
    // The layers attached to the map view, by region identifier.
    const std::map<std::string, std::shared_ptr<KLVOfflineMapLayer>>& layerByID() const { return layerByID_; }
    std::size_t layerCount() const { return layerByID_.size(); }

    // Main thread: what the service's calls become once they reach the main queue.
    void offlineMapServiceDidUpdateRegion(const KLVOfflineRegion& region);
    void offlineMapServiceDidDeleteRegion(const std::optional<KLVOfflineRegion>& region);

private:
    class ServiceListener;

    void p_updateLayersForAllRegions();
    void p_updateLayersForRegions(const std::vector<KLVOfflineRegion>& regions);
    void p_createLayerForRegion(const KLVOfflineRegion& region);
    void p_removeLayerWithID(const std::string& identifier);
    void p_removeAllLayers();
    void p_updateZoomSettings();
    void p_subscribeToDetector();
    void p_unsubscriveFromDetector();
    bool offline() const;

    std::shared_ptr<KLVOfflineMapServiceInterface> mapService_;
    std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector_;
    std::weak_ptr<map::MapCore> mapView_;
    std::map<std::string, std::shared_ptr<KLVOfflineMapLayer>> layerByID_;
    std::shared_ptr<ServiceListener> listener_;
};

}  // namespace kelvra
