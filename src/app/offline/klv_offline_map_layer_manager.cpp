/*
 * Attaches one file-backed layer per downloaded region to a map view while offline mode is on and
 * detaches them when it goes off. Two sources drive it: detector notifications recheck all regions
 * through p_updateLayersForAllRegions, and service calls bring single regions through
 * ServiceListener, which hops to the main queue. Both paths compare against layerByID_, the record
 * of attached layers, and change it, so it must be touched on the main thread only.
 */
#include "app/offline/klv_offline_map_layer_manager.h"

#include <utility>

#include "app/offline/klv_offline_map_layer.h"
#include "app/offline/klv_offline_map_service_interface.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/map/map_core.h"

namespace kelvra {

// Registered with the service in the manager's place: moves each call to the main queue and drops
// it when the manager is gone by then.
class KLVOfflineMapLayerManager::ServiceListener final : public KLVOfflineMapServiceDelegate {
public:
    // Queued work shares this box, not the manager: the box outlives both the listener and the
    // manager for as long as work is waiting, and a null inside tells late work to do nothing.
    explicit ServiceListener(KLVOfflineMapLayerManager* manager)
        : alive_(std::make_shared<KLVOfflineMapLayerManager*>(manager)) {}
    void managerGone() { *alive_ = nullptr; }

    void offlineMapServiceDidUpdateRegion(KLVOfflineMapServiceInterface&, const KLVOfflineRegion& region) override {
        // Progress and errors change nothing here; only a ready region is passed on.
        if (region.state() != KLVOfflineRegionStateDownloaded) return;
        // The region is captured by value, because the work runs after this call has returned.
        onMain([region](KLVOfflineMapLayerManager& m) { m.offlineMapServiceDidUpdateRegion(region); });
    }
    void offlineMapServiceDidDeleteRegion(KLVOfflineMapServiceInterface&,
                                          const std::optional<KLVOfflineRegion>& region) override {
        onMain([region](KLVOfflineMapLayerManager& m) { m.offlineMapServiceDidDeleteRegion(region); });
    }

private:
    template <class F>
    void onMain(F work) {
        MainQueue::shared().async([alive = alive_, work = std::move(work)] {
            if (*alive) work(**alive);
        });
    }
    // Read and cleared on the main thread only.
    std::shared_ptr<KLVOfflineMapLayerManager*> alive_;
};

// Registration comes before the first pass, so a change that falls between the two is not missed.
// Handling a region twice does no harm, as p_updateLayersForRegions compares with what is
// attached.
KLVOfflineMapLayerManager::KLVOfflineMapLayerManager(std::shared_ptr<KLVOfflineMapServiceInterface> mapService,
                                                     std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector,
                                                     std::weak_ptr<map::MapCore> mapView)
    : mapService_(std::move(mapService)), offlineModeDetector_(std::move(offlineModeDetector)),
      mapView_(std::move(mapView)), listener_(std::make_shared<ServiceListener>(this)) {
    if (mapService_) mapService_->addDelegate(listener_);
    p_subscribeToDetector();
    p_updateLayersForAllRegions();
}

KLVOfflineMapLayerManager::KLVOfflineMapLayerManager(std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector,
                                                     std::weak_ptr<map::MapCore> mapView)
    : KLVOfflineMapLayerManager(KLVOfflineMapServiceInterface::madeSharedService(), std::move(offlineModeDetector),
                                std::move(mapView)) {}

// The box is cleared first, so service calls already queued for the main thread do nothing. The
// observer must go too, since its handler holds a bare this.
KLVOfflineMapLayerManager::~KLVOfflineMapLayerManager() {
    listener_->managerGone();
    if (mapService_) mapService_->removeDelegate(listener_.get());
    p_unsubscriveFromDetector();
    for (auto& [id, layer] : layerByID_) layer->setMap(nullptr);
}

// Without a detector the manager counts as online and shows no layers.
bool KLVOfflineMapLayerManager::offline() const {
    return offlineModeDetector_ && offlineModeDetector_->offlineModeActive();
}

void KLVOfflineMapLayerManager::p_subscribeToDetector() {
    for (const char* name :
         {KLVOfflineModeDetectorEnableOfflineModeNotification, KLVOfflineModeDetectorDisableOfflineModeNotification}) {
        NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const Notification&) { p_updateLayersForAllRegions(); }, offlineModeDetector_.get());
    }
}

void KLVOfflineMapLayerManager::p_unsubscriveFromDetector() { NotificationCenter::defaultCenter().removeObserver(this); }

void KLVOfflineMapLayerManager::offlineMapServiceDidUpdateRegion(const KLVOfflineRegion& region) {
    if (region.state() != KLVOfflineRegionStateDownloaded) return;
    p_updateLayersForRegions({region});
}

void KLVOfflineMapLayerManager::offlineMapServiceDidDeleteRegion(const std::optional<KLVOfflineRegion>& region) {
    if (region) p_removeLayerWithID(region->identifier());
}

void KLVOfflineMapLayerManager::p_updateLayersForAllRegions() {
    p_updateZoomSettings();
    p_updateLayersForRegions(mapService_ ? mapService_->regions() : std::vector<KLVOfflineRegion>{});
}

// While online the list is ignored and all layers go. While offline only the regions passed in are
// compared: a new file gets a layer, a lost file loses it, and a changed path gets a fresh layer,
// since a layer keeps the file it opened. Layers of regions not in the list stay.
void KLVOfflineMapLayerManager::p_updateLayersForRegions(const std::vector<KLVOfflineRegion>& regions) {
    if (!offline()) {
        if (!layerByID_.empty()) p_removeAllLayers();
        return;
    }
    for (const auto& region : regions) {
        const auto it = layerByID_.find(region.identifier());
        const auto& file = region.localFileURL();
        if (it == layerByID_.end()) {
            if (file) p_createLayerForRegion(region);
        } else if (!file) {
            p_removeLayerWithID(region.identifier());
        } else if (*file != it->second->fileURL()) {
            p_removeLayerWithID(region.identifier());
            p_createLayerForRegion(region);
        }
    }
}

void KLVOfflineMapLayerManager::p_createLayerForRegion(const KLVOfflineRegion& region) {
    if (region.identifier().empty() || !region.localFileURL()) return;
    auto layer = std::make_shared<KLVOfflineMapLayer>(*region.localFileURL());
    if (auto view = mapView_.lock()) layer->setMap(view.get());
    // Counted before the insert: the first layer gets 1, the second 2.
    layer->setZIndex(static_cast<int>(layerByID_.size()) + 1);
    layerByID_[region.identifier()] = std::move(layer);
}

// An unknown identifier is ignored, so the deletion of a region that had no layer needs no check
// by the caller.
void KLVOfflineMapLayerManager::p_removeLayerWithID(const std::string& identifier) {
    const auto it = layerByID_.find(identifier);
    if (it == layerByID_.end()) return;
    it->second->setMap(nullptr);
    layerByID_.erase(it);
}

void KLVOfflineMapLayerManager::p_removeAllLayers() {
    p_updateZoomSettings();
    // A moved-from map has no promised content, hence the clear() before the layers are detached.
    auto layers = std::move(layerByID_);
    layerByID_.clear();
    for (auto& [id, layer] : layers) layer->setMap(nullptr);
}

// Regions count here in whatever state they are: offline with one region still downloading also
// limits the zoom to 9.4.
void KLVOfflineMapLayerManager::p_updateZoomSettings() {
    auto view = mapView_.lock();
    if (!view) return;
    const bool anyRegion = mapService_ && !mapService_->regions().empty();
    view->setMinZoom(0, anyRegion && offline() ? kOfflineMaximumZoom : kOnlineMaximumZoom);
}

}  // namespace kelvra
