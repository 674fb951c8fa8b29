#pragma once
// The development backend's base map: 256-pixel PNG tiles of a light map (sea, land and
// coastlines), at "/styles/basic2/{z}/{x}/{y}.png", rows numbered from the north.
//
// Land comes from the Natural Earth land polygons of the world-atlas package (TopoJSON files
// land-110m.json, land-50m.json and land-10m.json; the finer ones are used at higher zooms when
// present). The folder is $KELVRA_WORLD_ATLAS, else ~/.cache/kelvrapro/world-atlas (where
// scripts/bootstrap puts it; $XDG_CACHE_HOME stands for ~/.cache when set). Without the data
// every tile is plain sea.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvra::devbackend {

struct BaseMapColors {
    static constexpr std::uint32_t kSea = 0xAAD3DF;
    static constexpr std::uint32_t kLand = 0xF2EFE9;
    static constexpr std::uint32_t kCoast = 0x8EB4C4;
};

// Land as rings of points in Web Mercator world units (x east and y south, 0 … 1 across the world).
struct LandRing {
    std::vector<double> xy;  // x0, y0, x1, y1, ...; closed (the last point joins the first)
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

class LandShapes {
public:
    // Decodes the "land" object (or else the first object) of a TopoJSON topology: arcs with or
    // without delta encoding and the transform, polygons and multipolygons. An error text when the
    // document is no topology.
    static std::optional<LandShapes> fromTopoJSON(const nlohmann::json& topology, std::string* error = nullptr);
    static std::optional<LandShapes> fromFile(const std::filesystem::path& path, std::string* error = nullptr);

    const std::vector<LandRing>& rings() const { return rings_; }
    std::size_t pointCount() const;

private:
    std::vector<LandRing> rings_;
};

// Draws one tile: the RGBA pixels (256 × 256) of tile z/x/y with the land given, sea where there
// is none.
std::vector<std::uint8_t> renderBaseMapTile(const LandShapes* land, int z, int x, int y);

// The tiles of the backend: the data folder's land sets, read on first use, and a memory cache of
// encoded tiles. Thread-safe.
class BaseMap {
public:
    static constexpr int kTileSize = 256;
    // The deepest level served. The land data lies on a grid of 0.0036 degrees (about one pixel at
    // zoom 9), but its outlines are drawn afresh at every level, so a coast stays a crisp line at a
    // spot's zoom where an enlarged shallower tile would be blurred and stepped.
    static constexpr int kMaxZoom = 16;

    explicit BaseMap(std::optional<std::filesystem::path> dataDir);
    // The folder named by the environment (see above); none when no home is known.
    static std::optional<std::filesystem::path> defaultDataDir();

    // The PNG of a tile; none when the tile does not exist (zoom beyond 0 … kMaxZoom, x or y beyond
    // the level).
    std::optional<std::string> tilePNG(int z, int x, int y);
    // Whether land data was found (read it when not yet read).
    bool hasLand();

private:
    const LandShapes* landForZoom(int z);
    void load();

    std::optional<std::filesystem::path> dataDir_;
    std::once_flag loaded_;
    // Coarse to fine: 110m, 50m, 10m (absent ones left empty).
    std::unique_ptr<LandShapes> levels_[3];
    std::mutex cacheMutex_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const std::string>>> cache_;  // newest last
};

}  // namespace kelvra::devbackend
