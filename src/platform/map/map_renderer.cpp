#include "platform/map/map_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text_layout.h"
#include "platform/map/map_core.h"
#include "platform/map/tile_coverage.h"

namespace kelvra::map {

namespace {

constexpr double kInfoMaxWidth = 240;
constexpr double kInfoPadding = 10;
constexpr double kInfoTip = 10;

AttributedString infoTitle(const Marker& m) {
    TextAttributes a;
    a.font = Font::boldSystemFont(15);
    a.foregroundColor = Color::blackColor();
    return AttributedString(m.title(), a);
}

AttributedString infoSnippet(const Marker& m) {
    TextAttributes a;
    a.font = Font::systemFont(13);
    a.foregroundColor = Color::darkGrayColor();
    return AttributedString(m.snippet(), a);
}

// Edges on whole device pixels, so that neighbouring tiles meet without a seam.
Rect snapped(const Rect& r, double scale) {
    auto s = [scale](double v) { return std::round(v * scale) / scale; };
    const double x0 = s(r.minX()), y0 = s(r.minY()), x1 = s(r.maxX()), y1 = s(r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

void drawInfoWindow(GraphicsContext& ctx, const Marker& marker, const Projection& projection) {
    const Rect box = MapRenderer::infoWindowRect(marker, projection);
    const double tipX = std::clamp(box.midX(), box.minX() + 12, box.maxX() - 12);
    Path bubble = Path::roundedRect(box, 8);
    Path tip;
    tip.moveTo({tipX - kInfoTip, box.maxY()});
    tip.lineTo({tipX, box.maxY() + kInfoTip});
    tip.lineTo({tipX + kInfoTip, box.maxY()});
    tip.close();
    ctx.save();
    ctx.setShadow(Size(0, 1), 4, Color(0, 0, 0, 0.3));
    ctx.setFillColor(Color::whiteColor());
    ctx.fillPath(bubble);
    ctx.fillPath(tip);
    ctx.restore();
    const double width = box.width() - 2 * kInfoPadding;
    double y = box.minY() + kInfoPadding;
    if (!marker.title().empty()) {
        const AttributedString title = infoTitle(marker);
        const Size s = boundingSizeForWidth(title, width);
        ctx.drawText(title, Rect(box.minX() + kInfoPadding, y, width, s.height));
        y += s.height;
    }
    if (!marker.snippet().empty()) {
        const AttributedString snippet = infoSnippet(marker);
        const Size s = boundingSizeForWidth(snippet, width);
        ctx.drawText(snippet, Rect(box.minX() + kInfoPadding, y, width, s.height));
    }
}

}  // namespace

int MapRenderer::tileZoomForLayer(const TileLayer& layer, double cameraZoom, double screenScale) {
    const int unclamped = tileZoomFor(cameraZoom, screenScale, layer.tileSize(), 0, 30);
    if (unclamped < layer.minimumZoom()) return -1;
    return std::min(unclamped, layer.maximumZoom());
}

void MapRenderer::drawTileLayer(GraphicsContext& ctx, const Projection& projection, double screenScale,
                                const TileLayer& layer) {
    if (!(layer.opacity() > 0)) return;
    const int z = tileZoomForLayer(layer, projection.camera().zoom, screenScale);
    if (z < 0) return;
    const Rect view(0, 0, projection.size().width, projection.size().height);
    const double alpha = layer.opacity();
    for (const TileID& tile : tilesCoveringRect(projection, z, view)) {
        const Rect rect = snapped(rectForTile(projection, tile), screenScale);
        if (auto cached = layer.cachedTile(tile)) {
            if (cached->kind == TileResult::Kind::image) ctx.drawImage(cached->image, rect, BlendMode::Normal, alpha);
            continue;
        }
        // A stand-in from a lower level while the tile loads.
        TileID up = tile;
        for (int k = 0; k < kFallbackLevels && up.z > 0; ++k) {
            up = up.parent();
            auto cached = layer.cachedTile(up);
            if (!cached) continue;
            if (cached->kind == TileResult::Kind::image) {
                ctx.save();
                ctx.clipToRect(rect);
                ctx.drawImage(cached->image, snapped(rectForTile(projection, up), screenScale), BlendMode::Normal, alpha);
                ctx.restore();
            }
            break;
        }
    }
}

Rect MapRenderer::infoWindowRect(const Marker& marker, const Projection& projection) {
    const double inner = kInfoMaxWidth - 2 * kInfoPadding;
    double width = 0, height = 0;
    if (!marker.title().empty()) {
        const Size s = boundingSizeForWidth(infoTitle(marker), inner);
        width = std::max(width, s.width);
        height += s.height;
    }
    if (!marker.snippet().empty()) {
        const Size s = boundingSizeForWidth(infoSnippet(marker), inner);
        width = std::max(width, s.width);
        height += s.height;
    }
    width = std::ceil(std::min(inner, width)) + 2 * kInfoPadding;
    height = std::ceil(height) + 2 * kInfoPadding;
    const Rect icon = marker.iconRect(projection);
    const Point tip{icon.minX() + marker.infoWindowAnchor().x * icon.width(),
                    icon.minY() + marker.infoWindowAnchor().y * icon.height()};
    return {tip.x - width / 2, tip.y - kInfoTip - height, width, height};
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

    for (const auto& marker : map.markersInDrawingOrder()) {
        const Rect rect = marker->iconRect(projection);
        if (!rect.intersects(view) || !(marker->opacity() > 0)) continue;
        ctx.drawImage(marker->displayedIcon(), rect, BlendMode::Normal, marker->opacity());
    }
    if (const auto& selected = map.selectedMarker(); selected && selected->hasInfoWindow()) {
        drawInfoWindow(ctx, *selected, projection);
    }
    ctx.restore();
}

}  // namespace kelvra::map
