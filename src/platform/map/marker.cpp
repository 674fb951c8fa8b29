/*
 * Holds a marker's look and place and tells its map to redraw when one of the setters here changes
 * them. A marker is on at most one map at a time, and moving it goes through the map core's remove
 * and add calls.
 */
#include "platform/map/marker.h"

#include <algorithm>
#include <cmath>

#include "platform/map/map_core.h"

namespace kelvra::map {

std::shared_ptr<Marker> Marker::markerWithPosition(Coordinate position) {
    return std::make_shared<Marker>(Key{}, position);
}

void Marker::changed() {
    if (map_) map_->setNeedsMapDisplay();
}

void Marker::setPosition(Coordinate position) {
    position_ = position;
    changed();
}

void Marker::setIcon(std::optional<Image> icon) {
    icon_ = std::move(icon);
    changed();
}

Image Marker::displayedIcon() const {
    if (icon_ && !icon_->isNull()) return *icon_;
    // The fallback pin is looked up once, on first use, and shared by the markers without a usable
    // icon.
    static const Image pin = [] {
        auto named = Image::named("pin");
        return named ? *named : Image::placeholder(Size(26, 40));
    }();
    return pin;
}

void Marker::setGroundAnchor(Point anchor) {
    groundAnchor_ = anchor;
    changed();
}

void Marker::setInfoWindowAnchor(Point anchor) {
    infoWindowAnchor_ = anchor;
    changed();
}

void Marker::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void Marker::setSnippet(std::string snippet) {
    snippet_ = std::move(snippet);
    changed();
}

void Marker::setZIndex(int zIndex) {
    zIndex_ = zIndex;
    changed();
}

void Marker::setOpacity(float opacity) {
    // std::clamp would let NaN through, as its comparisons are false, so NaN becomes fully opaque.
    opacity_ = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    changed();
}

void Marker::setMap(MapCore* map) {
    if (map == map_) return;
    // Keeps the marker alive if the old map held the last reference to it. The marker must already
    // be owned by a shared_ptr, or shared_from_this throws.
    auto self = shared_from_this();
    if (map_) map_->removeMarker(*this);
    if (map) map->addMarker(self);
}

Rect Marker::iconRect(const Projection& projection) const {
    const Size size = displayedIcon().size();
    const Point p = projection.pointForCoordinate(position_);
    // A 26 × 40 icon anchored at (0.5, 1) on view point (100, 200) gets its top left corner at
    // (87, 160).
    return {p.x - groundAnchor_.x * size.width, p.y - groundAnchor_.y * size.height, size.width, size.height};
}

}  // namespace kelvra::map
