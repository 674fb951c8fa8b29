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
    static void registerStyle(const std::string& name, const std::string& urlTemplate);
    static void removeStyle(const std::string& name);
    static std::optional<std::string> templateForStyle(std::string_view name);
};

}  // namespace kelvra::map
