#pragma once
// Map types, styles and the catalogue of base maps.
//
// A style is a JSON document: an array of rules {"featureType", "elementType", "stylers": [...]}.
// The raster map uses what a raster map can: the colour of the land geometry (feature type "all"
// or "landscape", element type "all", "geometry" or "geometry.fill") becomes the colour under the
// tiles. The rules are kept as given.
//
// Base maps are raster tile sets known by name: the application registers a URL template for a
// style name ("normal", "satellite", "hybrid", "terrain", or its own), and a map draws the tiles of
// the style its map type or style name picks. With no template for the name the map shows its
// background colour.
//
// Built in, unless a template is registered for the name: "basic2", the light base map of the
// map-data server, at $KELVRA_BACKEND_URL/styles/basic2/{z}/{x}/{y}.png (none while the variable
// is unset); the standard map ("normal") is that same base map, as the desktop has no other.
// The basic map has tiles down to zoom 10, the depth of its land data (offline packs stop there
// too); deeper views show its zoom-10 tiles enlarged.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "platform/geometry/color.h"

namespace kelvra::map {

enum class MapType { None, Normal, Satellite, Hybrid, Terrain };

// "normal", "satellite", "hybrid", "terrain"; empty for None.
std::string_view styleNameForMapType(MapType type);

class MapStyle {
public:
    static Result<MapStyle> styleWithJSONString(std::string_view json);
    static Result<MapStyle> styleWithContentsOfFile(const std::filesystem::path& path);

    const nlohmann::json& rules() const { return rules_; }
    std::optional<Color> landColor() const { return landColor_; }

private:
    nlohmann::json rules_;
    std::optional<Color> landColor_;
};

class BaseMapCatalog {
public:
    static constexpr const char* kBasicStyle = "basic2";
    // The deepest zoom level of the basic map's tiles (the development backend draws them down to it).
    static constexpr int kBasicStyleMaxZoom = 16;
    // "<base>/styles/basic2/{z}/{x}/{y}.png" for a server's base address (trailing slashes dropped).
    static std::string basicStyleTemplate(std::string_view baseURL);
    // The deepest zoom level of a template's tiles: kBasicStyleMaxZoom for a basic-map template,
    // else the map's deepest zoom.
    static int maximumZoomForTemplate(std::string_view urlTemplate);

    static void registerStyle(const std::string& name, const std::string& urlTemplate);
    static void removeStyle(const std::string& name);
    static std::optional<std::string> templateForStyle(std::string_view name);
};

}  // namespace kelvra::map
