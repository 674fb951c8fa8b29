#pragma once
// Gives a map view the application's own map style (colours and the visibility of map features),
// shipped as the resource "map_style_new_2020.json" in the map kit's style format. A caller creates
// a styler, uses it once and drops it.
//
// The style may be read on any thread; it is set on the map view on the main thread (at once when
// called there, else queued on the main queue, keeping the map view alive until then). A missing or
// unreadable style is not reported: the map view is left with no style, so it shows the kit's
// default look.

#include <filesystem>
#include <memory>

namespace kelvra::map {
class MapCore;
}

namespace kelvra {

class KLVMapStyler {
public:
    static constexpr const char* kDefaultStyleResource = "map_style_new_2020";
    static constexpr const char* kStyleExtension = "json";

    void applyDefaultStyleOnMap(const std::shared_ptr<map::MapCore>& mapView) const;
    // The style in the resource "<name>.json" (as the default one).
    void applyStyleResourceOnMap(const std::shared_ptr<map::MapCore>& mapView, const char* name) const;
    // The style in the file at `path`; an empty path or a file that is not a style gives no style.
    void applyStyleFileOnMap(const std::shared_ptr<map::MapCore>& mapView, const std::filesystem::path& path) const;
};

}  // namespace kelvra
