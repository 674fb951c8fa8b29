/*
 * Turns coordinates into view points and back for a flat, north-up map, and works out the camera
 * that a change or a set of bounds leads to. A projection derives its anchor, centre and scale
 * once from camera, frame and padding, and its conversions shift and scale between those two
 * spaces. Bounds treat longitude as a circle, so a west edge greater than the east one is normal.
 * Camera updates hold a deferred function that runs against the map's context when applied, and
 * its result then passes through the shared clamping, which also replaces NaN.
 */
#include "platform/map/camera.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kelvra::map {

namespace {

// Degrees east from `from` to `to`, in 0 … 360.
double eastwardSpan(double from, double to) {
    // fmod keeps the sign of its first argument, hence the correction below: from 170 to -170
    // gives -340, then 20.
    double d = std::fmod(to - from, 360.0);
    if (d < 0) d += 360.0;
    return d;
}

// Both edges count as inside. With west 170 and east -170 the range crosses the 180th meridian, so
// passing either test is enough: 175 and -175 are in, 0 is out. Only `lon` is wrapped here; the
// edges must already be.
bool longitudeWithin(double lon, double west, double east) {
    lon = wrapLongitude(lon);
    if (west <= east) return lon >= west && lon <= east;
    return lon >= west || lon <= east;
}

// Raising `hi` to at least `lo` keeps std::clamp's precondition, so the minimum wins when the
// limits contradict each other: 10 and 5 give 10. NaN passes through unchanged and has to be
// replaced beforehand.
float clampZoom(double zoom, float minZoom, float maxZoom) {
    const float lo = std::max(minZoom, kMinZoomLevel);
    const float hi = std::max(lo, std::min(maxZoom, kMaxZoomLevel));
    return std::clamp(static_cast<float>(zoom), lo, hi);
}

}  // namespace

// Bearing and viewing angle are left out, so cameras differing only in those print alike.
std::ostream& operator<<(std::ostream& os, const CameraPosition& c) {
    return os << "Camera(" << c.target.latitude << ", " << c.target.longitude << " z" << c.zoom << ")";
}

// ---- CoordinateBounds

CoordinateBounds::CoordinateBounds(Coordinate a, Coordinate b) : valid_(true) {
    const double la = wrapLongitude(a.longitude), lb = wrapLongitude(b.longitude);
    southWest_.latitude = std::min(a.latitude, b.latitude);
    northEast_.latitude = std::max(a.latitude, b.latitude);
    // For 170 and -170 the span is 20, so `a` is the west edge; with the two swapped it is 340 and
    // `b` becomes west, giving the same bounds. At exactly 180 both ways are equally long and `a`
    // stays west.
    if (eastwardSpan(la, lb) <= 180.0) {
        southWest_.longitude = la;
        northEast_.longitude = lb;
    } else {
        southWest_.longitude = lb;
        northEast_.longitude = la;
    }
}

// Left corners give only the west edge and right corners only the east edge. The two are never
// ordered against each other, so a region across the 180th meridian keeps its west greater than
// its east.
CoordinateBounds::CoordinateBounds(const VisibleRegion& r) : valid_(true) {
    southWest_ = {std::min(r.nearLeft.latitude, r.nearRight.latitude),
                  std::min(r.nearLeft.longitude, r.farLeft.longitude)};
    northEast_ = {std::max(r.farLeft.latitude, r.farRight.latitude),
                  std::max(r.nearRight.longitude, r.farRight.longitude)};
}

CoordinateBounds CoordinateBounds::includingCoordinate(Coordinate c) const {
    if (!valid_) return CoordinateBounds(c, c);
    CoordinateBounds out = *this;
    out.southWest_.latitude = std::min(southWest_.latitude, c.latitude);
    out.northEast_.latitude = std::max(northEast_.latitude, c.latitude);
    const double lon = wrapLongitude(c.longitude);
    if (!longitudeWithin(lon, southWest_.longitude, northEast_.longitude)) {
        // Compares the gap beyond the east edge with the gap before the west edge and moves the
        // nearer one; a tie moves the east edge. For bounds 10 to 20 and longitude -10 the gaps
        // are 330 and 20, so west becomes -10.
        if (eastwardSpan(northEast_.longitude, lon) <= eastwardSpan(lon, southWest_.longitude)) {
            out.northEast_.longitude = lon;
        } else {
            out.southWest_.longitude = lon;
        }
    }
    return out;
}

CoordinateBounds CoordinateBounds::includingBounds(const CoordinateBounds& other) const {
    // Without this check the default corners of invalid bounds would be taken in as real
    // coordinates.
    if (!other.valid_) return *this;
    return includingCoordinate(other.southWest_).includingCoordinate(other.northEast_);
}

bool CoordinateBounds::containsCoordinate(Coordinate c) const {
    return valid_ && c.latitude >= southWest_.latitude && c.latitude <= northEast_.latitude &&
           longitudeWithin(c.longitude, southWest_.longitude, northEast_.longitude);
}

bool CoordinateBounds::intersectsBounds(const CoordinateBounds& o) const {
    if (!valid_ || !o.valid_) return false;
    if (o.southWest_.latitude > northEast_.latitude || o.northEast_.latitude < southWest_.latitude) return false;
    // Two arcs of a circle overlap exactly when the west edge of one lies in the other, which also
    // covers arcs across the 180th meridian. Touching edges count as overlap.
    return longitudeWithin(o.southWest_.longitude, southWest_.longitude, northEast_.longitude) ||
           longitudeWithin(southWest_.longitude, o.southWest_.longitude, o.northEast_.longitude);
}

std::ostream& operator<<(std::ostream& os, const CoordinateBounds& b) {
    if (!b.isValid()) return os << "Bounds(invalid)";
    return os << "Bounds(sw " << b.southWest().latitude << ", " << b.southWest().longitude << "; ne "
              << b.northEast().latitude << ", " << b.northEast().longitude << ")";
}

// ---- Projection

Projection::Projection(const CameraPosition& camera, Size size, EdgeInsets padding)
    : camera_(camera), size_(size), padding_(padding) {
    // targetKeeping repeats this formula and must stay in step with it, or focused zooms and
    // fitted bounds would land off their point.
    anchor_ = {padding.left + (size.width - padding.horizontal()) / 2,
               padding.top + (size.height - padding.vertical()) / 2};
    center_ = mapPointForCoordinate(camera.target);
    scale_ = worldSize(camera.zoom);
}

Point Projection::pointForMapPoint(MapPoint p) const {
    return {anchor_.x + (p.x - center_.x) * scale_, anchor_.y + (p.y - center_.y) * scale_};
}

MapPoint Projection::mapPointForPoint(Point p) const {
    return {center_.x + (p.x - anchor_.x) / scale_, center_.y + (p.y - anchor_.y) / scale_};
}

Point Projection::pointForCoordinate(Coordinate c) const {
    MapPoint mp = mapPointForCoordinate(c);
    // Moves the coordinate to the world copy nearest the centre. Otherwise a place just across the
    // 180th meridian from the target would land almost a whole world width away.
    mp.x = center_.x + shortestDeltaX(center_.x, mp.x);
    return pointForMapPoint(mp);
}

Coordinate Projection::coordinateForPoint(Point p) const { return coordinateForMapPoint(mapPointForPoint(p)); }

// Tested in view points, edges included, so a coordinate that shows only under the padding is not
// contained.
bool Projection::containsCoordinate(Coordinate c) const {
    const Rect inner = Rect(0, 0, size_.width, size_.height).inset(padding_);
    const Point p = pointForCoordinate(c);
    return p.x >= inner.minX() && p.x <= inner.maxX() && p.y >= inner.minY() && p.y <= inner.maxY();
}

VisibleRegion Projection::visibleRegion() const {
    const Rect inner = Rect(0, 0, size_.width, size_.height).inset(padding_);
    VisibleRegion r{coordinateForPoint({inner.minX(), inner.maxY()}), coordinateForPoint({inner.maxX(), inner.maxY()}),
                    coordinateForPoint({inner.minX(), inner.minY()}), coordinateForPoint({inner.maxX(), inner.minY()})};
    // Once a full world fits across, wrapped corner longitudes no longer describe the width: 512
    // points at zoom 0 span two worlds, and both edges would wrap to the same longitude. The fixed
    // edges make bounds built from this region cover every longitude.
    if (inner.width() / scale_ >= 1.0) {  // the whole world across
        r.nearLeft.longitude = r.farLeft.longitude = -180.0;
        r.nearRight.longitude = r.farRight.longitude = 180.0;
    }
    return r;
}

// Mercator stretches distances with latitude, so the result depends on the latitude of `at` as
// well as on the zoom; its longitude plays no part.
double Projection::pointsForMeters(double meters, Coordinate at) const {
    return meters / metersPerPoint(at.latitude, camera_.zoom);
}

// ---- camera fitting and limits

Coordinate targetKeeping(MapPoint focus, Point at, double zoom, Size size, EdgeInsets padding) {
    const Point anchor{padding.left + (size.width - padding.horizontal()) / 2,
                       padding.top + (size.height - padding.vertical()) / 2};
    const double scale = worldSize(zoom);
    return coordinateForMapPoint({focus.x - (at.x - anchor.x) / scale, focus.y - (at.y - anchor.y) / scale});
}

std::optional<CameraPosition> cameraForBounds(const CoordinateBounds& bounds, EdgeInsets insets, Size size,
                                              EdgeInsets padding, float minZoom, float maxZoom) {
    if (!bounds.isValid()) return std::nullopt;
    const double innerWidth = size.width - padding.horizontal() - insets.horizontal();
    const double innerHeight = size.height - padding.vertical() - insets.vertical();
    // Written as negated comparisons so that NaN sizes are rejected too.
    if (!(innerWidth > 0) || !(innerHeight > 0)) return std::nullopt;
    const Point innerCenter{padding.left + insets.left + innerWidth / 2, padding.top + insets.top + innerHeight / 2};
    const MapPoint sw = mapPointForCoordinate(bounds.southWest());
    const MapPoint ne = mapPointForCoordinate(bounds.northEast());
    double west = sw.x, east = ne.x;
    if (east < west) east += 1.0;  // across the 180th meridian
    const double boxWidth = east - west, boxHeight = sw.y - ne.y;

    double zoom = kMaxZoomLevel;
    if (boxWidth > 0 || boxHeight > 0) {
        // A side without extent gives infinity, leaving the other side to decide. An inner width
        // of 1024 and a box width of 0.5 give 1024 / (0.5 × 256) = 8, so zoom 3; the smaller ratio
        // wins so that both sides fit.
        const double sx = boxWidth > 0 ? innerWidth / (boxWidth * kTileSize) : INFINITY;
        const double sy = boxHeight > 0 ? innerHeight / (boxHeight * kTileSize) : INFINITY;
        zoom = std::log2(std::min(sx, sy));
    }
    const float z = clampZoom(zoom, minZoom, maxZoom);
    // The middle is taken in map points, not degrees, because Mercator spaces latitudes unevenly.
    // The target must be computed with the clamped zoom, since the offset from uneven insets
    // depends on the scale.
    const MapPoint middle{(west + east) / 2, (ne.y + sw.y) / 2};
    return CameraPosition::cameraWithTarget(targetKeeping(middle, innerCenter, z, size, padding), z);
}

CameraPosition clampedCamera(const CameraPosition& camera, float minZoom, float maxZoom,
                             const CameraPosition& fallback) {
    CameraPosition out = camera;
    // NaN has to go before the clamps, which would let it through.
    if (std::isnan(out.zoom)) out.zoom = fallback.zoom;
    out.zoom = clampZoom(out.zoom, minZoom, maxZoom);
    // One unusable component replaces the whole target, so latitude and longitude always come from
    // the same camera. An infinite latitude is not caught here because the clamp below brings it
    // to the limit.
    if (std::isnan(out.target.latitude) || std::isnan(out.target.longitude) || std::isinf(out.target.longitude)) {
        out.target = fallback.target;
    }
    out.target.latitude = std::clamp(out.target.latitude, -kMaxLatitude, kMaxLatitude);
    out.target.longitude = wrapLongitude(out.target.longitude);
    if (std::isnan(out.bearing)) out.bearing = 0;
    if (std::isnan(out.viewingAngle)) out.viewingAngle = 0;
    return out;
}

// ---- CameraUpdate

CameraPosition CameraUpdate::cameraFrom(const CameraContext& context) const {
    // A default-constructed update has no function and yields the current camera, clamped. The
    // factories can store raw values because limits and NaN are handled here.
    return clampedCamera(apply_ ? apply_(context) : context.camera, context.minZoom, context.maxZoom, context.camera);
}

CameraUpdate CameraUpdate::setTarget(Coordinate target) {
    CameraUpdate u;
    u.apply_ = [target](const CameraContext& c) {
        CameraPosition out = c.camera;
        out.target = target;
        return out;
    };
    return u;
}

CameraUpdate CameraUpdate::setTarget(Coordinate target, float zoom) {
    CameraUpdate u;
    u.apply_ = [target, zoom](const CameraContext& c) {
        CameraPosition out = c.camera;
        out.target = target;
        out.zoom = zoom;
        return out;
    };
    return u;
}

CameraUpdate CameraUpdate::setCamera(const CameraPosition& camera) {
    CameraUpdate u;
    u.apply_ = [camera](const CameraContext&) { return camera; };
    return u;
}

CameraUpdate CameraUpdate::zoomTo(float zoom) {
    CameraUpdate u;
    u.apply_ = [zoom](const CameraContext& c) {
        CameraPosition out = c.camera;
        out.zoom = zoom;
        return out;
    };
    return u;
}

// A NaN point marks a zoom without focus: the target stays and no focus point is reported.
CameraUpdate CameraUpdate::zoomBy(float delta) { return zoomBy(delta, Point(NAN, NAN)); }
CameraUpdate CameraUpdate::zoomIn() { return zoomBy(1); }
CameraUpdate CameraUpdate::zoomOut() { return zoomBy(-1); }

CameraUpdate CameraUpdate::zoomBy(float delta, Point point) {
    CameraUpdate u;
    const bool focused = !std::isnan(point.x) && !std::isnan(point.y);
    if (focused) u.focus_ = point;
    u.apply_ = [delta, point, focused](const CameraContext& c) {
        CameraPosition out = c.camera;
        // Clamped before the target is computed. At the maximum zoom a further zoom in then leaves
        // the target in place instead of shifting it for a scale that is never reached.
        out.zoom = clampZoom(c.camera.zoom + delta, c.minZoom, c.maxZoom);
        if (focused) {
            const MapPoint focus = c.projection().mapPointForPoint(point);
            out.target = targetKeeping(focus, point, out.zoom, c.size, c.padding);
        }
        return out;
    };
    return u;
}

CameraUpdate CameraUpdate::scrollBy(double dx, double dy) {
    CameraUpdate u;
    u.apply_ = [dx, dy](const CameraContext& c) {
        const Projection p = c.projection();
        CameraPosition out = c.camera;
        const MapPoint m = p.center();
        const double s = p.scale();
        // Map y grows downwards, so a positive `dy` moves the target south. At scale 1024, a `dx`
        // of 256 moves it a quarter of the world east.
        out.target = coordinateForMapPoint({m.x + dx / s, m.y + dy / s});
        return out;
    };
    return u;
}

CameraUpdate CameraUpdate::fitBounds(const CoordinateBounds& bounds, EdgeInsets insets) {
    CameraUpdate u;
    // The fit is computed when the update runs, so it uses the frame size and padding of that
    // moment.
    u.apply_ = [bounds, insets](const CameraContext& c) {
        auto fitted = cameraForBounds(bounds, insets, c.size, c.padding, c.minZoom, c.maxZoom);
        return fitted ? *fitted : c.camera;
    };
    return u;
}

}  // namespace kelvra::map
