/*
 * Picks the tile level for a camera zoom, lists the tiles of that level that cover a rectangle,
 * and places a tile back in the view. The level feeds the list, and a level of −1 gives an empty
 * list.
 */
#include "platform/map/tile_coverage.h"

#include <algorithm>
#include <cmath>

#include "platform/map/tile_layer.h"

namespace kelvra::map {

int tileZoomFor(double cameraZoom, double screenScale, int tileSizePixels, int minZoom, int maxZoom) {
    if (!(screenScale > 0)) screenScale = 1;
    if (tileSizePixels <= 0) tileSizePixels = static_cast<int>(kTileSize);
    // Each doubling of screen pixels per tile pixel adds a level: zoom 10 at scale 2 gives 11 with
    // 256-pixel tiles and 10 with 512-pixel ones.
    double z = cameraZoom + std::log2(kTileSize * screenScale / tileSizePixels);
    if (std::isnan(z)) z = 0;
    // Clamped before the cast, because converting a double that does not fit an int is undefined.
    // Halves round up: 10.5 gives 11.
    const int level = static_cast<int>(std::floor(std::clamp(z, -1.0, 64.0) + 0.5));
    const int lo = std::max(minZoom, 0);
    // Keeps hi at or above lo, which std::clamp requires, and at most 30, so that 1 << z fits an
    // int.
    const int hi = std::max(lo, std::min(maxZoom, 30));
    return std::clamp(level, lo, hi);
}

int tileZoomForLayer(const TileLayer& layer, double cameraZoom, double screenScale) {
    // Worked out without the layer's own limits, so that a view below its lowest level can be told
    // apart from one at that level.
    const int unclamped = tileZoomFor(cameraZoom, screenScale, layer.tileSize(), 0, 30);
    if (unclamped < layer.minimumZoom()) return -1;
    return std::min(unclamped, layer.maximumZoom());
}

std::vector<TileID> tilesCoveringRect(const Projection& projection, int z, const Rect& rect) {
    std::vector<TileID> out;
    if (rect.isEmpty() || z < 0 || z > 30) return out;
    const double n = TileID::tilesPerSide(z);
    const MapPoint a = projection.mapPointForPoint({rect.minX(), rect.minY()});
    const MapPoint b = projection.mapPointForPoint({rect.maxX(), rect.maxY()});
    // A tile whose edge only touches the rectangle shares no area with it; the tolerance keeps a
    // rounding error on an edge from adding a row or column.
    constexpr double kEdge = 1e-9;
    // At level 2, a rectangle from x = 0.25 to 0.5 scales to 1 … 2 and gives column 1 alone.
    const double x0 = std::floor(a.x * n + kEdge), x1 = std::ceil(b.x * n - kEdge) - 1;
    const double y0 = std::max(0.0, std::floor(a.y * n + kEdge));
    const double y1 = std::min(n - 1, std::ceil(b.y * n - kEdge) - 1);
    if (x1 < x0 || y1 < y0) return out;
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 1e6) return out;  // a degenerate projection
    const MapPoint c = projection.mapPointForPoint(projection.anchor());
    struct Ranked {
        double distance;
        TileID tile;
    };
    std::vector<Ranked> ranked;
    for (double y = y0; y <= y1; ++y) {
        for (double x = x0; x <= x1; ++x) {
            const double dx = (x + 0.5) / n - c.x, dy = (y + 0.5) / n - c.y;
            ranked.push_back({dx * dx + dy * dy, TileID{z, static_cast<int>(x), static_cast<int>(y)}});
        }
    }
    // The order matters to a layer that starts a limited number of loads from the front of the
    // list. Ties stay in row order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& l, const Ranked& r) { return l.distance < r.distance; });
    out.reserve(ranked.size());
    for (const auto& r : ranked) out.push_back(r.tile);
    return out;
}

// The tile is not wrapped, so a copy of the world gets its own place. Neighbours pass the same map
// point for a shared edge, as spans are powers of two.
Rect rectForTile(const Projection& projection, const TileID& tile) {
    const MapPoint o = tile.origin();
    const Point p0 = projection.pointForMapPoint(o);
    const Point p1 = projection.pointForMapPoint({o.x + tile.span(), o.y + tile.span()});
    return {p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
}

}  // namespace kelvra::map
