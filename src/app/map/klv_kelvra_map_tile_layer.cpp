#include "app/map/klv_kelvra_map_tile_layer.h"

#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_services_config.h"
#include "platform/map/map_style.h"

namespace kelvra {

std::string KLVKelvraMapTileLayer::tileServerBaseURL() {
    if (auto override = KLVBackendURLOverride()) return *override;
    return "https://" + KLVServicesConfig::value("backendMapHost");
}

std::string KLVKelvraMapTileLayer::tileUrlForX(unsigned long x, unsigned long y, unsigned long zoom) {
    return tileServerBaseURL() + "/styles/basic2/" + std::to_string(zoom) + "/" + std::to_string(x) + "/" +
           std::to_string(y) + ".png";
}

std::shared_ptr<map::URLTileLayer> KLVKelvraMapTileLayer::basic() {
    auto layer = map::URLTileLayer::tileLayerWithURLConstructor(
        [](unsigned x, unsigned y, unsigned zoom) -> std::optional<std::string> { return tileUrlForX(x, y, zoom); });
    // The server's tiles stop at its deepest level: deeper views enlarge them, and a tile it lacks
    // shows its parent rather than the map kit's base map.
    layer->setZoomRange(0, map::BaseMapCatalog::kBasicStyleMaxZoom);
    layer->setFillsMissingTilesFromParents(true);
    return layer;
}

}  // namespace kelvra
