#pragma once
// Keeps the tile layers of the downloaded offline map regions on one map view while offline mode
// is on. No region can be downloaded yet, so there is no region to draw and the manager attaches
// nothing; the map screen makes one for its map view and keeps it as long as it lives. Main thread
// only.

#include <cstddef>
#include <memory>

namespace kelvra {

class KLVOfflineModeDetectorInterface;
namespace map {
class MapCore;
}  // namespace map

class KLVOfflineMapLayerManager {
public:
    KLVOfflineMapLayerManager(std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector,
                              std::weak_ptr<map::MapCore> mapView);

    const std::shared_ptr<KLVOfflineModeDetectorInterface>& offlineModeDetector() const { return offlineModeDetector_; }
    std::shared_ptr<map::MapCore> mapView() const { return mapView_.lock(); }
    // The layers attached to the map view.
    std::size_t layerCount() const { return 0; }

private:
    std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector_;
    std::weak_ptr<map::MapCore> mapView_;
};

}  // namespace kelvra
