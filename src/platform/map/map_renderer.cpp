#include "platform/map/map_renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_layout.h"
#include "platform/map/info_window.h"
#include "platform/map/map_core.h"
#include "platform/map/tile_coverage.h"
#include "platform/map/tile_layer.h"

namespace kelvra::map {

namespace {

// Edges on whole device pixels, so that neighbouring tiles meet without a seam.
Rect snapped(const Rect& r, double scale) {
    auto s = [scale](double v) { return std::round(v * scale) / scale; };
    const double x0 = s(r.minX()), y0 = s(r.minY()), x1 = s(r.maxX()), y1 = s(r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

void drawInfoWindow(GraphicsContext& ctx, const Marker& marker, const Projection& projection) {
    const Rect box = infoWindowRect(marker, projection);
    const double tipX = std::clamp(box.midX(), box.minX() + 12, box.maxX() - 12);
    Path bubble = Path::roundedRect(box, 8);
    Path tip;
    tip.moveTo({tipX - kInfoWindowTip, box.maxY()});
    tip.lineTo({tipX, box.maxY() + kInfoWindowTip});
    tip.lineTo({tipX + kInfoWindowTip, box.maxY()});
    tip.close();
    ctx.save();
    ctx.setShadow(Size(0, 1), 4, Color(0, 0, 0, 0.3));
    ctx.setFillColor(Color::whiteColor());
    ctx.fillPath(bubble);
    ctx.fillPath(tip);
    ctx.restore();
    const double width = box.width() - 2 * kInfoWindowPadding;
    double y = box.minY() + kInfoWindowPadding;
    if (!marker.title().empty()) {
        const AttributedString title = infoWindowTitle(marker);
        const Size s = boundingSizeForWidth(title, width);
        ctx.drawText(title, Rect(box.minX() + kInfoWindowPadding, y, width, s.height));
        y += s.height;
    }
    if (!marker.snippet().empty()) {
        const AttributedString snippet = infoWindowSnippet(marker);
        const Size s = boundingSizeForWidth(snippet, width);
        ctx.drawText(snippet, Rect(box.minX() + kInfoWindowPadding, y, width, s.height));
    }
}

// Tiles drawn larger than their pixels are drawn from a copy with a one-pixel border taken from
// their neighbours, so that the smoothing across a tile's edge blends into the next tile instead
// of stepping at the seam. Keyed by the pixels of the tile and of its neighbours; forgotten
// wholesale when it grows large (main thread only, as the map).
class BorderedTileCache {
public:
    const Image& bordered(const TileLayer& layer, const TileID& tile, const Image& image) {
        Key key{};
        const Image* around[9];
        for (int dy = -1, i = 0; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx, ++i) {
                around[i] = nullptr;
                if (dx == 0 && dy == 0) {
                    around[i] = &image;
                } else if (auto next = layer.cachedTile({tile.z, tile.x + dx, tile.y + dy});
                           next && next->kind == TileResult::Kind::image &&
                           next->image.pixelWidth() == image.pixelWidth() &&
                           next->image.pixelHeight() == image.pixelHeight()) {
                    neighbours_[i] = next->image;
                    around[i] = &neighbours_[i];
                }
                key.pixels[i] = around[i] ? around[i]->data() : nullptr;
            }
        }
        auto it = entries_.find(key);
        if (it != entries_.end()) return it->second.second;
        if (entries_.size() >= 64) entries_.clear();
        const double w = image.pixelWidth(), h = image.pixelHeight();
        Image out = renderImage(Size(w + 2, h + 2), 1, false, [&](GraphicsContext& ctx) {
            for (int dy = -1, i = 0; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx, ++i) {
                    if (dx == 0 && dy == 0) continue;
                    // Without a neighbour the tile's own edge, one pixel out.
                    if (around[i]) ctx.drawImage(*around[i], Rect(1 + dx * w, 1 + dy * h, w, h));
                    else ctx.drawImage(image, Rect(1 + dx, 1 + dy, w, h));
                }
            }
            ctx.drawImage(image, Rect(1, 1, w, h));
        });
        std::vector<Image> kept;
        for (const Image* source : around)
            if (source) kept.push_back(*source);
        return entries_.emplace(key, std::make_pair(std::move(kept), std::move(out))).first->second.second;
    }

private:
    struct Key {
        const void* pixels[9];
        bool operator==(const Key& o) const { return std::equal(pixels, pixels + 9, o.pixels); }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = 0;
            for (const void* p : k.pixels) h = h * 31 + std::hash<const void*>()(p);
            return h;
        }
    };
    Image neighbours_[9];
    // The sources are kept so that their addresses are not reused while the entry lives.
    std::unordered_map<Key, std::pair<std::vector<Image>, Image>, KeyHash> entries_;
};

BorderedTileCache& borderedTiles() {
    static BorderedTileCache cache;
    return cache;
}

}  // namespace

void MapRenderer::drawTileLayer(GraphicsContext& ctx, const Projection& projection, double screenScale,
                                const TileLayer& layer) {
    if (!(layer.opacity() > 0)) return;
    const int z = tileZoomForLayer(layer, projection.camera().zoom, screenScale);
    if (z < 0) return;
    const Rect view(0, 0, projection.size().width, projection.size().height);
    const double alpha = layer.opacity();
    // A tile whose pixels meet the device's one to one is copied in pixel space (much cheaper
    // than a scaled draw).
    const double scale = ctx.scale() > 0 ? ctx.scale() : 1;
    const AffineTransform ctm = ctx.ctm();
    const bool upright = ctm.a == 1 && ctm.b == 0 && ctm.c == 0 && ctm.d == 1;
    auto draw = [&](const Image& image, const Rect& rect) {
        const double w = rect.width() * scale, h = rect.height() * scale;
        if (upright && std::abs(w - image.pixelWidth()) < 0.01 && std::abs(h - image.pixelHeight()) < 0.01 &&
            image.orientation() == ImageOrientation::Up) {
            ctx.save();
            ctx.scaleBy(1 / scale, 1 / scale);
            ctx.drawImage(image, Rect(std::round(rect.minX() * scale), std::round(rect.minY() * scale), w, h),
                          BlendMode::Normal, alpha);
            ctx.restore();
            return;
        }
        ctx.drawImage(image, rect, BlendMode::Normal, alpha);
    };
    // An enlarged tile: its bordered copy, one source pixel larger on every side, clipped to it.
    auto drawEnlarged = [&](const TileID& tile, const Image& image, const Rect& rect) {
        const double w = image.pixelWidth(), h = image.pixelHeight();
        if (!(w > 0 && h > 0) || rect.width() * scale <= w + 0.5) {
            draw(image, rect);
            return;
        }
        const Image& bordered = borderedTiles().bordered(layer, tile, image);
        const double px = rect.width() / w, py = rect.height() / h;
        ctx.save();
        ctx.clipToRect(rect);
        ctx.drawImage(bordered, Rect(rect.minX() - px, rect.minY() - py, rect.width() + 2 * px, rect.height() + 2 * py),
                      BlendMode::Normal, alpha);
        ctx.restore();
    };
    for (const TileID& tile : tilesCoveringRect(projection, z, view)) {
        const Rect rect = snapped(rectForTile(projection, tile), screenScale);
        const auto cached = layer.cachedTile(tile);
        if (cached && cached->kind == TileResult::Kind::image) {
            drawEnlarged(tile, cached->image, rect);
            continue;
        }
        if (cached && !layer.fillsMissingTilesFromParents()) continue;  // no tile: the layers below show
        // A stand-in from a lower level, enlarged: while the tile loads, or where the source has
        // none and the layer fills such places from its parents.
        TileID up = tile;
        for (int k = 0; k < TileLayer::kStandInLevels && up.z > 0; ++k) {
            up = up.parent();
            auto parent = layer.cachedTile(up);
            if (!parent) continue;
            if (parent->kind == TileResult::Kind::image) {
                ctx.save();
                ctx.clipToRect(rect);
                ctx.drawImage(parent->image, snapped(rectForTile(projection, up), screenScale), BlendMode::Normal, alpha);
                ctx.restore();
                break;
            }
            if (!layer.fillsMissingTilesFromParents()) break;
        }
    }
}

// Icons redrawn at a device scale, so that drawing them is a plain copy of pixels. Keyed by the
// icon's pixels and the scale; forgotten wholesale when it grows large.
class IconCache {
public:
    const Image& iconAtScale(const Image& icon, double scale) {
        if (std::abs(icon.scale() - scale) < 1e-9 && icon.orientation() == ImageOrientation::Up && !icon.isResizable()) {
            return icon;
        }
        const Key key{icon.data(), scale};
        auto it = entries_.find(key);
        if (it != entries_.end()) return it->second.second;
        if (entries_.size() >= 256) entries_.clear();
        const Size size = icon.size();
        Image redrawn = renderImage(size, scale, false, [&](GraphicsContext& ctx) { ctx.drawImage(icon, Rect(Point(), size)); });
        return entries_.emplace(key, std::make_pair(icon, std::move(redrawn))).first->second.second;
    }

private:
    struct Key {
        const void* data;
        double scale;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.data) ^ (std::hash<double>()(k.scale) << 1);
        }
    };
    // The source is kept so that its address is not reused while the entry lives.
    std::unordered_map<Key, std::pair<Image, Image>, KeyHash> entries_;
};

IconCache& iconCache() {
    static IconCache cache;  // main thread only, as the map
    return cache;
}

void MapRenderer::drawMarkers(GraphicsContext& ctx, const MapCore& map, const Projection& projection) {
    const Size size = map.mapSize();
    static std::vector<Marker*> markers;  // main thread only, as the map; kept to spare allocations
    map.markersNearRect(Rect(Point(), size), markers);
    if (markers.empty()) return;
    const double now = Clock::current().monotonic();
    const double scale = ctx.scale() > 0 ? ctx.scale() : 1;
    // Pixel space: a plain translation when the map is drawn upright and unscaled.
    const AffineTransform ctm = ctx.ctm();
    const bool upright = ctm.a == 1 && ctm.b == 0 && ctm.c == 0 && ctm.d == 1;
    ctx.save();
    if (upright) ctx.scaleBy(1 / scale, 1 / scale);
    for (const Marker* marker : markers) {
        const float opacity = marker->opacity();
        if (!(opacity > 0)) continue;
        const Image& icon = marker->displayedIcon();
        const Size iconSize = icon.size();
        const Point p = marker->pointIn(projection);
        const Point anchor = marker->groundAnchor();
        const double left = p.x - anchor.x * iconSize.width, top = p.y - anchor.y * iconSize.height;
        if (left > size.width || top > size.height || left + iconSize.width < 0 || top + iconSize.height < 0) continue;
        const double grow = marker->appearScale(now);
        if (!(grow > 0)) continue;
        if (upright && grow == 1) {
            const Image& pixels = iconCache().iconAtScale(icon, scale);
            const Rect rect(std::round(left * scale), std::round(top * scale), pixels.pixelWidth(), pixels.pixelHeight());
            if (opacity >= 1) {
                ctx.drawImage(pixels, rect);
            } else {
                ctx.drawImage(pixels, rect, BlendMode::Normal, opacity);
            }
            continue;
        }
        // Growing out of the ground anchor.
        const Rect rect(p.x - anchor.x * iconSize.width * grow, p.y - anchor.y * iconSize.height * grow,
                        iconSize.width * grow, iconSize.height * grow);
        const double k = upright ? scale : 1;
        ctx.drawImage(icon, Rect(rect.minX() * k, rect.minY() * k, rect.width() * k, rect.height() * k), BlendMode::Normal,
                      opacity);
    }
    ctx.restore();
}

void MapRenderer::draw(GraphicsContext& ctx, const MapCore& map) {
    const Projection projection = map.projection();
    const Size size = map.mapSize();
    const Rect view(0, 0, size.width, size.height);
    ctx.save();
    ctx.clipToRect(view);
    ctx.setFillColor(map.backgroundColor());
    ctx.fillRect(view);

    for (const auto& layer : map.tileLayersInDrawingOrder()) drawTileLayer(ctx, projection, map.screenScale(), *layer);

    for (const auto& [id, overlay] : map.overlays()) {
        if (!overlay.second) continue;
        ctx.save();
        overlay.second(ctx, projection);
        ctx.restore();
    }

    if (map.isMyLocationEnabled() && map.myLocation()) {
        const Point p = projection.pointForCoordinate(*map.myLocation());
        ctx.setFillColor(Color::whiteColor());
        ctx.fillEllipse(Rect(p.x - 9, p.y - 9, 18, 18));
        ctx.setFillColor(Color::systemBlueColor());
        ctx.fillEllipse(Rect(p.x - 6.5, p.y - 6.5, 13, 13));
    }

    drawMarkers(ctx, map, projection);
    if (const auto& selected = map.selectedMarker();
        selected && selected->hasInfoWindow() && !map.customInfoWindowSize()) {
        drawInfoWindow(ctx, *selected, projection);
    }
    ctx.restore();
}

}  // namespace kelvra::map
