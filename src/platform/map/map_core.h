#pragma once
// The map view's state and behaviour without the view: camera and projection, zoom limits, base
// map and tile layers, markers, overlays drawn by the application, gestures turned into camera
// moves, animations on the foundation's clock, and the delegate's camera and tap reports. The map
// view feeds it its size and its gestures, and draws it.
//
// The core does not draw. A frame is drawn by readying it with `prepareFrame` (which asks the
// tile layers for the tiles of the view when the view changed) and then drawing the core with
// `MapRenderer::draw` (map_renderer.h), which only reads it.
//
// Camera reports: before the camera first changes after being idle, `mapViewWillMove` (gesture
// true when a user gesture moves it); after every change, `mapViewDidChangeCameraPosition`; and,
// once the camera has stopped (no gesture, no animation), `mapViewIdleAtCameraPosition` from the
// main queue. A camera set from inside a report is applied at once and reported after the
// report returns.
//
// Markers: any number may be on the map; a frame draws only those whose icons reach into the view
// (in z-index order, kept between frames). The selected marker shows its information window.
//
// My location: while enabled, the map follows the location source (which delivers only while the
// user has granted access) and draws the position as a blue dot; disabled, it forgets it.
//
// Animations step on a 60 Hz foundation timer on the main queue (`advanceAnimations` steps them
// too, for a host with a display link); tests step them with a virtual clock.
//
// Main thread only. The delegate is held weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/thread_check.h"
#include "platform/foundation/timer.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/map/camera.h"
#include "platform/map/camera_animation.h"
#include "platform/map/map_style.h"
#include "platform/map/marker.h"
#include "platform/map/tile_layer.h"

namespace kelvra {
class GraphicsContext;
class LocationSource;
class LocationSourceDelegate;
}

namespace kelvra::map {

class MapCore;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void mapViewWillMove(MapCore& map, bool gesture);
    virtual void mapViewDidChangeCameraPosition(MapCore& map, const CameraPosition& position);
    virtual void mapViewIdleAtCameraPosition(MapCore& map, const CameraPosition& position);
    virtual void mapViewDidTapAtCoordinate(MapCore& map, Coordinate coordinate);
    virtual void mapViewDidLongPressAtCoordinate(MapCore& map, Coordinate coordinate);
    // True when the delegate handled the tap; false lets the map select the marker (showing its
    // information window) and centre on it, unless the delegate moved the camera itself.
    virtual bool mapViewDidTapMarker(MapCore& map, const std::shared_ptr<Marker>& marker);
    virtual void mapViewDidTapInfoWindowOfMarker(MapCore& map, const std::shared_ptr<Marker>& marker);
};

struct MapUISettings {
    bool scrollGestures = true;
    bool zoomGestures = true;
    // Kept for the callers that switch them; the map never rotates or tilts.
    bool rotateGestures = true;
    bool tiltGestures = true;
    // Whether the map would take the touches of its gestures from enclosing scroll views; kept for
    // the callers that set it (switching a gesture off already leaves it to the views around).
    bool consumesGesturesInView = true;
};

class MapCore {
public:
    using OverlayDrawer = std::function<void(GraphicsContext&, const Projection&)>;
    using OverlayID = std::uint64_t;

    // Zoom per wheel step (one notch of a mouse wheel).
    static constexpr double kWheelZoomStep = 0.5;
    static constexpr double kFrameInterval = 1.0 / 60.0;

    explicit MapCore(const CameraPosition& camera = {});
    virtual ~MapCore();
    MapCore(const MapCore&) = delete;
    MapCore& operator=(const MapCore&) = delete;

    // ---- frame
    Size mapSize() const { return size_; }
    void setMapSize(Size size);
    // Pixels per point of the screen the map is drawn on (tiles are chosen for it).
    double screenScale() const { return screenScale_; }
    void setScreenScale(double scale);
    // Space at the edges that the camera's centre and fitting leave out (controls over the map).
    EdgeInsets padding() const { return padding_; }
    void setPadding(EdgeInsets padding);

    // ---- camera
    const CameraPosition& camera() const { return camera_; }
    void setCamera(const CameraPosition& camera);
    void moveCamera(const CameraUpdate& update);
    void animateToCameraPosition(const CameraPosition& camera);
    void animateWithCameraUpdate(const CameraUpdate& update);
    void animateToLocation(Coordinate target);
    void animateToZoom(float zoom);
    // Stops a running animation where it is (the camera then goes idle).
    void stopAnimation();
    bool isAnimating() const { return animation_.has_value(); }
    // The camera that shows the bounds inside the frame less the padding and the insets.
    std::optional<CameraPosition> cameraForBounds(const CoordinateBounds& bounds, EdgeInsets insets) const;
    Projection projection() const { return Projection(camera_, size_, padding_); }
    float minZoom() const { return minZoom_; }
    float maxZoom() const { return maxZoom_; }
    // Limits the zoom (within the kit's 0 … 22); the camera follows at once. A maximum below the
    // minimum is raised to it.
    void setMinZoom(float minZoom, float maxZoom);

    // ---- look
    MapUISettings& settings() { return settings_; }
    const MapUISettings& settings() const { return settings_; }
    // Normal for a new map: the base map of the "normal" style, when there is one.
    MapType mapType() const { return mapType_; }
    void setMapType(MapType type);
    // The base map by style name (see BaseMapCatalog); empty for none.
    const std::string& baseStyleName() const { return baseStyleName_; }
    void setBaseStyleName(const std::string& name);
    const std::optional<MapStyle>& mapStyle() const { return mapStyle_; }
    void setMapStyle(std::optional<MapStyle> style);
    // The colour under the tiles: the style's land colour, else a light grey.
    Color backgroundColor() const;
    bool isMyLocationEnabled() const { return myLocationEnabled_; }
    // Starts (or stops) following the location source; disabling forgets the position.
    void setMyLocationEnabled(bool enabled);
    // The last position the source delivered while enabled.
    std::optional<Coordinate> myLocation() const { return myLocation_; }
    void setMyLocation(std::optional<Coordinate> location);

    // ---- delegate
    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- content
    // The tile layers in the order they were added; the base map's layer is not among them.
    const std::vector<std::shared_ptr<TileLayer>>& tileLayers() const { return layers_; }
    // The base map's layer and then the tile layers by z-index (equal ones in the order added).
    std::vector<std::shared_ptr<TileLayer>> tileLayersInDrawingOrder() const;
    const std::shared_ptr<TileLayer>& baseLayer() const { return baseLayer_; }
    // Replaces the base map's layer (none: no base map).
    void setBaseLayer(std::shared_ptr<TileLayer> layer);
    const std::vector<std::shared_ptr<Marker>>& markers() const { return markers_; }
    // By z-index, equal ones in the order added.
    const std::vector<std::shared_ptr<Marker>>& markersInDrawingOrder() const;
    // The markers whose icons may reach into the rectangle (view points), in drawing order: those
    // standing within it or within the largest icon's size around it (a grid of the world finds
    // them without visiting the others).
    void markersNearRect(const Rect& rect, std::vector<Marker*>& out) const;
    // The marker whose information window is shown.
    const std::shared_ptr<Marker>& selectedMarker() const { return selectedMarker_; }
    void setSelectedMarker(std::shared_ptr<Marker> marker);
    // Whether the selected marker's information window shows: it has a title or a snippet, or
    // the window's content comes from elsewhere (a view of the map view).
    bool showsInfoWindow() const;
    // Where the information window stands in view points; nothing when none shows.
    std::optional<Rect> infoWindowFrame() const;
    // The size of information-window content drawn by someone else (the map view's view for the
    // selected marker): the map then leaves out its own window and keeps that room. None: the
    // map draws the title and the snippet.
    const std::optional<Size>& customInfoWindowSize() const { return customInfoWindowSize_; }
    void setCustomInfoWindowSize(std::optional<Size> size) { customInfoWindowSize_ = size; }
    // A drawing of the application's over the tiles (under the markers), with the map's current
    // projection. Higher z-indexes draw later.
    OverlayID addOverlay(OverlayDrawer drawer, int zIndex = 0);
    void removeOverlay(OverlayID id);
    // Takes every marker, tile layer and overlay off the map.
    void clear();

    // The tappable marker drawn topmost at a point.
    std::shared_ptr<Marker> markerAtPoint(Point point) const;

    // ---- input from the view's gestures (view points)
    void handlePanBegan();
    // The translation since the pan began.
    void handlePanChanged(Point translation);
    // The finger's velocity in points per second: the map glides on.
    void handlePanEnded(Point velocity);
    void handlePinchBegan(Point focus);
    // The scale since the pinch began, and where the fingers' centre is now.
    void handlePinchChanged(double scale, Point focus);
    void handlePinchEnded();
    // Zooms in one level about the point, animated.
    void handleDoubleTap(Point point);
    // Zooms out one level about the centre, animated.
    void handleTwoFingerTap();
    // Wheel steps (positive: away from the user, zoom in) about the point.
    void handleWheel(double steps, Point point);
    void handleTap(Point point);
    void handleLongPress(Point point);
    bool isGestureActive() const { return gestureActive_; }

    // ---- drawing
    // Called when the map needs drawing again (a tile arrived, the camera moved, content changed).
    void setMapDisplayHandler(std::function<void()> handler) { needsDisplayHandler_ = std::move(handler); }
    void setNeedsMapDisplay();
    void setNeedsTileUpdate();
    // Steps the running animation to the clock's time.
    void advanceAnimations();
    // Asks the tile layers for the tiles of the current view.
    void updateTileRequests();
    // Readies the map for drawing a frame: asks for the tiles of the view when the camera, the
    // frame, the screen scale or the tile layers changed since the last request. Call before
    // `MapRenderer::draw`.
    void prepareFrame();
    const std::vector<std::pair<OverlayID, std::pair<int, OverlayDrawer>>>& overlays() const { return overlays_; }

private:
    friend class TileLayer;
    friend class Marker;
    void addTileLayer(const std::shared_ptr<TileLayer>& layer);
    void removeTileLayer(TileLayer& layer);
    void tileLayerDidLoadTile(TileLayer& layer);
    void addMarker(const std::shared_ptr<Marker>& marker);
    void removeMarker(Marker& marker);
    void markerOrderChanged() { orderDirty_ = true; }
    void rebuildMarkerIndex() const;
    void startAppearFrames(double until);
    class LocationFollower;

    CameraContext cameraContext() const { return {camera_, size_, padding_, minZoom_, maxZoom_}; }
    void applyCamera(const CameraPosition& camera, bool gesture);
    void notifyCameraChanged();
    void scheduleIdle();
    void checkIdle();
    void startTransition(const CameraPosition& to, std::optional<CameraTransition::Focus> focus);
    void startFrames();
    void endAnimation();

    struct Animation {
        std::optional<CameraTransition> transition;
        Deceleration deceleration;
        MapPoint decelerationStart;
        double startTime = 0;
        bool gesture = false;
    };

    ThreadAffinity thread_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    CameraPosition camera_;
    Size size_;
    double screenScale_ = 1.0;
    EdgeInsets padding_;
    float minZoom_ = kMinZoomLevel;
    float maxZoom_ = kMaxZoomLevel;
    MapUISettings settings_;
    MapType mapType_ = MapType::Normal;
    std::string baseStyleName_;
    std::optional<MapStyle> mapStyle_;
    bool myLocationEnabled_ = false;
    std::optional<Coordinate> myLocation_;
    std::shared_ptr<LocationSource> locationSource_;
    std::shared_ptr<LocationSourceDelegate> locationFollower_;
    std::weak_ptr<MapViewDelegate> delegate_;

    std::shared_ptr<TileLayer> baseLayer_;
    std::string baseTemplate_;  // the address template of baseLayer_'s tiles
    std::vector<std::shared_ptr<TileLayer>> layers_;
    std::vector<std::shared_ptr<Marker>> markers_;
    mutable std::vector<std::shared_ptr<Marker>> drawingOrder_;
    mutable bool orderDirty_ = false;
    // (grid cell, place in the drawing order), sorted; and the largest icon side in points.
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> markerCells_;
    mutable double largestIcon_ = 0;
    std::shared_ptr<Marker> selectedMarker_;
    std::optional<Size> customInfoWindowSize_;
    std::shared_ptr<Timer> appearTimer_;
    double appearUntil_ = 0;
    std::vector<std::pair<OverlayID, std::pair<int, OverlayDrawer>>> overlays_;
    OverlayID nextOverlay_ = 1;

    // movement
    bool moving_ = false;          // willMove sent, idle not yet
    bool idlePending_ = false;
    bool notifyingChange_ = false;
    bool changeAgain_ = false;
    std::uint64_t cameraChanges_ = 0;
    bool gestureActive_ = false;
    MapPoint panStartCenter_;
    float pinchStartZoom_ = 0;
    MapPoint pinchFocus_;
    std::optional<Animation> animation_;
    std::shared_ptr<Timer> frameTimer_;

    std::function<void()> needsDisplayHandler_;
    bool tilesDirty_ = true;
};

}  // namespace kelvra::map
