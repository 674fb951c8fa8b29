/*
 * The three calls chain: the default style becomes a resource name, the name becomes a path in the
 * main bundle, and the path becomes a parsed style that is handed to the map view.
 */
#include "app/map/klv_map_styler.h"

#include <optional>
#include <string>

#include "app/core/klv_run_on_main_thread.h"
#include "platform/foundation/bundle.h"
#include "platform/map/map_core.h"
#include "platform/map/map_style.h"

namespace kelvra {

void KLVMapStyler::applyDefaultStyleOnMap(const std::shared_ptr<map::MapCore>& mapView) const {
    applyStyleResourceOnMap(mapView, kDefaultStyleResource);
}

void KLVMapStyler::applyStyleResourceOnMap(const std::shared_ptr<map::MapCore>& mapView, const char* name) const {
    applyStyleFileOnMap(mapView, Bundle::main().pathForResource(std::string(name) + "." + kStyleExtension));
}

void KLVMapStyler::applyStyleFileOnMap(const std::shared_ptr<map::MapCore>& mapView,
                                       const std::filesystem::path& path) const {
    if (!mapView) return;
    std::optional<map::MapStyle> style;
    if (!path.empty()) {
        auto loaded = map::MapStyle::styleWithContentsOfFile(path);
        if (loaded.ok()) style = std::move(loaded.value());
    }
    // The lambda is mutable so that the captured style can be moved out when it runs; a const
    // capture would be copied instead.
    KLVRunOnMainThread([mapView, style = std::move(style)]() mutable { mapView->setMapStyle(std::move(style)); });
}

}  // namespace kelvra
