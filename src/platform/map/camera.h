#pragma once
// Camera, projection and coordinate bounds of a map view.
//
// The camera looks straight down (no tilt) with north up: `bearing` and `viewingAngle` are kept
// as set but the map is always drawn with both at 0. Its `target` appears at the centre of the
// map's frame less its padding (the anchor). Zoom is fractional: at zoom z the world is
// 256 × 2^z points wide.

#include <functional>
#include <iosfwd>
#include <optional>

#include "platform/geometry/geometry.h"
#include "platform/map/mercator.h"

namespace kelvra::map {

struct CameraPosition {
    Coordinate target;
    float zoom = 0;
    double bearing = 0;
    double viewingAngle = 0;

    static CameraPosition cameraWithTarget(Coordinate target, float zoom) { return {target, zoom, 0, 0}; }
    static CameraPosition cameraWithLatitude(double latitude, double longitude, float zoom) {
        return {{latitude, longitude}, zoom, 0, 0};
    }

    friend bool operator==(const CameraPosition&, const CameraPosition&) = default;
};
std::ostream& operator<<(std::ostream& os, const CameraPosition& c);

// The corners of the part of the map that a projection shows (inside the padding).
struct VisibleRegion {
    Coordinate nearLeft;   // bottom left
    Coordinate nearRight;  // bottom right
    Coordinate farLeft;    // top left
    Coordinate farRight;   // top right

    friend bool operator==(const VisibleRegion&, const VisibleRegion&) = default;
};

// A rectangle of latitudes and longitudes. The longitudes run east from `southWest` to
// `northEast`; when the west one is greater the bounds cross the 180th meridian.
class CoordinateBounds {
public:
    // Invalid bounds: they contain nothing, and including a coordinate makes them that point.
    CoordinateBounds() = default;
    // The smallest bounds holding both coordinates (the narrower of the two ways round).
    CoordinateBounds(Coordinate a, Coordinate b);
    // The bounds holding the four corners of a region.
    explicit CoordinateBounds(const VisibleRegion& region);

    bool isValid() const { return valid_; }
    Coordinate northEast() const { return northEast_; }
    Coordinate southWest() const { return southWest_; }

    // These bounds grown the short way to hold the coordinate (or the other bounds).
    CoordinateBounds includingCoordinate(Coordinate c) const;
    CoordinateBounds includingBounds(const CoordinateBounds& other) const;
    bool containsCoordinate(Coordinate c) const;
    bool intersectsBounds(const CoordinateBounds& other) const;

    friend bool operator==(const CoordinateBounds&, const CoordinateBounds&) = default;

private:
    bool valid_ = false;
    Coordinate northEast_;
    Coordinate southWest_;
};
std::ostream& operator<<(std::ostream& os, const CoordinateBounds& b);

// What the camera sees: the camera, the frame's size and padding. A value; it does not follow
// later camera changes.
class Projection {
public:
    Projection() = default;
    Projection(const CameraPosition& camera, Size size, EdgeInsets padding = {});

    const CameraPosition& camera() const { return camera_; }
    Size size() const { return size_; }
    EdgeInsets padding() const { return padding_; }
    // Where the camera's target appears: the centre of the frame less the padding.
    Point anchor() const { return anchor_; }
    // Points per map unit (the world's size at the camera's zoom).
    double scale() const { return scale_; }

    // The point of a coordinate, on the copy of the world nearest the camera's target.
    Point pointForCoordinate(Coordinate c) const;
    // The coordinate under a point (latitude clamped to ±kMaxLatitude, longitude wrapped).
    Coordinate coordinateForPoint(Point p) const;
    bool containsCoordinate(Coordinate c) const;
    VisibleRegion visibleRegion() const;
    // How many points the distance makes on the map at the coordinate.
    double pointsForMeters(double meters, Coordinate at) const;

    // Map points and view points without wrapping.
    Point pointForMapPoint(MapPoint p) const;
    MapPoint mapPointForPoint(Point p) const;
    MapPoint center() const { return center_; }

private:
    CameraPosition camera_;
    Size size_;
    EdgeInsets padding_;
    Point anchor_;
    MapPoint center_;
    double scale_ = kTileSize;
};

// The camera that shows `bounds` as large as possible inside the frame less its padding and
// `insets`, its zoom limited to minZoom … maxZoom (bounds of a single point get maxZoom). The
// bounds' centre lies at the centre of that inner rectangle; the side that limits the zoom touches
// the insets. Nothing for invalid bounds or when the inner rectangle is empty.
std::optional<CameraPosition> cameraForBounds(const CoordinateBounds& bounds, EdgeInsets insets, Size size,
                                              EdgeInsets padding, float minZoom, float maxZoom);

// What a camera update needs to know of its map.
struct CameraContext {
    CameraPosition camera;
    Size size;
    EdgeInsets padding;
    float minZoom = kMinZoomLevel;
    float maxZoom = kMaxZoomLevel;

    Projection projection() const { return Projection(camera, size, padding); }
};

// A change of the camera, applied to the camera a map has when it runs.
class CameraUpdate {
public:
    static CameraUpdate setTarget(Coordinate target);
    static CameraUpdate setTarget(Coordinate target, float zoom);
    static CameraUpdate setCamera(const CameraPosition& camera);
    static CameraUpdate zoomIn();
    static CameraUpdate zoomOut();
    static CameraUpdate zoomTo(float zoom);
    static CameraUpdate zoomBy(float delta);
    // Zooms keeping the coordinate under `point` where it is.
    static CameraUpdate zoomBy(float delta, Point point);
    // Moves the map's content by (−dx, −dy): the camera looks dx points further right.
    static CameraUpdate scrollBy(double dx, double dy);
    // The camera of `cameraForBounds` (the current camera when there is none).
    static CameraUpdate fitBounds(const CoordinateBounds& bounds, EdgeInsets insets = EdgeInsets::uniform(64));

    // The camera after the update, zoom clamped to the context's limits.
    CameraPosition cameraFrom(const CameraContext& context) const;
    // For zooms about a point: that point (the animation keeps its coordinate under it).
    std::optional<Point> focusPoint() const { return focus_; }

private:
    std::function<CameraPosition(const CameraContext&)> apply_;
    std::optional<Point> focus_;
};

// The camera's zoom and target limited as a map limits them: zoom to minZoom … maxZoom (and the
// kit's range), latitude to ±kMaxLatitude, longitude wrapped. NaN values keep the current ones.
CameraPosition clampedCamera(const CameraPosition& camera, float minZoom, float maxZoom,
                             const CameraPosition& fallback = {});

// The target that puts map point `focus` at view point `at` at zoom `zoom`.
Coordinate targetKeeping(MapPoint focus, Point at, double zoom, Size size, EdgeInsets padding);

}  // namespace kelvra::map
