#include "app/offline/klv_offline_map_layer_manager.h"

#include <utility>

namespace kelvra {

KLVOfflineMapLayerManager::KLVOfflineMapLayerManager(std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector,
                                                     std::weak_ptr<map::MapCore> mapView)
    : offlineModeDetector_(std::move(offlineModeDetector)), mapView_(std::move(mapView)) {}

}  // namespace kelvra
