/*
 * Holds a map's camera, layers, markers and selection, and turns gestures and animation frames
 * into camera changes. After construction these changes meet in applyCamera, which limits the
 * camera, reports it to the delegate and marks the tiles dirty; checkIdle later closes the move.
 * Content changes ask for a redraw through setNeedsMapDisplay, and prepareFrame refreshes the tile
 * requests when they are dirty. Timers and queued tasks hold a weak reference to the alive flag
 * and test it before they touch the map.
 */
#include "platform/map/map_core.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/map/info_window.h"
#include "platform/map/tile_coverage.h"
#include "platform/services/location_source.h"

namespace kelvra::map {

void MapViewDelegate::mapViewWillMove(MapCore&, bool) {}
void MapViewDelegate::mapViewDidChangeCameraPosition(MapCore&, const CameraPosition&) {}
void MapViewDelegate::mapViewIdleAtCameraPosition(MapCore&, const CameraPosition&) {}
void MapViewDelegate::mapViewDidTapAtCoordinate(MapCore&, Coordinate) {}
void MapViewDelegate::mapViewDidLongPressAtCoordinate(MapCore&, Coordinate) {}
// False means not handled, so handleTap goes on to select the marker and centre on it.
bool MapViewDelegate::mapViewDidTapMarker(MapCore&, const std::shared_ptr<Marker>&) { return false; }
void MapViewDelegate::mapViewDidTapInfoWindowOfMarker(MapCore&, const std::shared_ptr<Marker>&) {}

// Hands the location source's positions to the map (main queue).
class MapCore::LocationFollower : public LocationSourceDelegate {
public:
    LocationFollower(MapCore& map, std::weak_ptr<bool> alive) : map_(map), alive_(std::move(alive)) {}
    void locationManagerDidUpdateLocations(LocationSource&, const std::vector<Location>& locations) override {
        auto alive = alive_.lock();
        // The alive flag must be tested first: map_ is a plain reference and may not be touched
        // once the map is gone.
        if (!alive || !*alive || locations.empty() || !map_.myLocationEnabled_) return;
        const auto& c = locations.back().coordinate();
        map_.setMyLocation(Coordinate{c.latitude, c.longitude});
    }
    void locationManagerDidChangeAuthorizationStatus(LocationSource&, LocationAuthorizationStatus) override {}

private:
    MapCore& map_;
    std::weak_ptr<bool> alive_;
};

MapCore::MapCore(const CameraPosition& camera) {
    // Set directly rather than through applyCamera, so building a map starts no move and reports
    // nothing.
    camera_ = clampedCamera(camera, minZoom_, maxZoom_);
    // The standard map, as a new map view shows it.
    setMapType(MapType::Normal);
}

// The flag is cleared first, so tasks still waiting on the main queue do nothing when they run.
// Markers are shared and may outlive the map, so their back pointers are cleared.
MapCore::~MapCore() {
    *alive_ = false;
    if (locationSource_) locationSource_->stopUpdatingLocation();
    if (frameTimer_) frameTimer_->invalidate();
    if (appearTimer_) appearTimer_->invalidate();
    if (baseLayer_) baseLayer_->detach();
    for (auto& layer : layers_) layer->detach();
    for (auto& marker : markers_) marker->map_ = nullptr;
}

// ---- frame

void MapCore::setMapSize(Size size) {
    thread_.check("MapCore");
    if (size == size_) return;
    size_ = size;
    setNeedsTileUpdate();
}

void MapCore::setScreenScale(double scale) {
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0) || scale == screenScale_) return;
    screenScale_ = scale;
    setNeedsTileUpdate();
}

void MapCore::setPadding(EdgeInsets padding) {
    if (padding == padding_) return;
    padding_ = padding;
    setNeedsTileUpdate();
}

// ---- camera

void MapCore::setCamera(const CameraPosition& camera) {
    thread_.check("MapCore");
    // Must come before the new camera, or the next animation frame would overwrite it.
    stopAnimation();
    applyCamera(camera, false);
}

void MapCore::moveCamera(const CameraUpdate& update) { setCamera(update.cameraFrom(cameraContext())); }

void MapCore::animateToCameraPosition(const CameraPosition& camera) {
    // Limiting the end first fits the easing and the duration to a camera the map can reach;
    // otherwise the move could hit a zoom limit halfway and stop short.
    startTransition(clampedCamera(camera, minZoom_, maxZoom_, camera_), std::nullopt);
}

void MapCore::animateWithCameraUpdate(const CameraUpdate& update) {
    std::optional<CameraTransition::Focus> focus;
    // The map point is read from the camera as it stands now, and cameraAt then holds that place
    // under the same view point.
    if (auto point = update.focusPoint()) focus = CameraTransition::Focus{*point, projection().mapPointForPoint(*point)};
    startTransition(update.cameraFrom(cameraContext()), focus);
}

void MapCore::animateToLocation(Coordinate target) { animateWithCameraUpdate(CameraUpdate::setTarget(target)); }
void MapCore::animateToZoom(float zoom) { animateWithCameraUpdate(CameraUpdate::zoomTo(zoom)); }

void MapCore::startTransition(const CameraPosition& to, std::optional<CameraTransition::Focus> focus) {
    thread_.check("MapCore");
    stopAnimation();
    // There is nothing to animate, but a move already under way still needs its idle check.
    if (to == camera_) {
        scheduleIdle();
        return;
    }
    Animation a;
    a.transition.emplace(camera_, to, transitionDuration(camera_, to, size_), size_, padding_, focus);
    // Monotonic time, so a change of the wall clock cannot make the animation jump.
    a.startTime = Clock::current().monotonic();
    animation_ = std::move(a);
    startFrames();
}

void MapCore::startFrames() {
    if (frameTimer_) frameTimer_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    frameTimer_ = Timer::scheduled(kFrameInterval, true, MainQueue::shared(), [alive, this] {
        if (auto a = alive.lock(); a && *a) advanceAnimations();
    });
}

void MapCore::advanceAnimations() {
    if (!animation_) return;
    const double t = Clock::current().monotonic() - animation_->startTime;
    if (animation_->transition) {
        const CameraTransition& tr = *animation_->transition;
        // Read before applyCamera, whose delegate calls may stop the animation and destroy what
        // `tr` refers to.
        const bool done = t >= tr.duration();
        applyCamera(tr.cameraAt(t), false);
        if (done) endAnimation();
        return;
    }
    const Deceleration& d = animation_->deceleration;
    const bool done = t >= d.duration();
    const Point offset = d.offsetAt(t);
    const double scale = worldSize(camera_.zoom);
    CameraPosition next = camera_;
    // Dividing view points by the world's size in points gives map units. The minus sign is there
    // because content gliding right moves the centre left. The offset counts from the glide's
    // start, so rounding doesn't add up over frames.
    next.target = coordinateForMapPoint(
        {animation_->decelerationStart.x - offset.x / scale, animation_->decelerationStart.y - offset.y / scale});
    applyCamera(next, animation_->gesture);
    if (done) endAnimation();
}

void MapCore::stopAnimation() {
    if (!animation_) return;
    endAnimation();
}

// Leaves moving_ set and only queues the idle check. A new animation or gesture that starts before
// the check runs continues the same move, with no idle report in between.
void MapCore::endAnimation() {
    animation_.reset();
    if (frameTimer_) {
        frameTimer_->invalidate();
        frameTimer_.reset();
    }
    scheduleIdle();
}

std::optional<CameraPosition> MapCore::cameraForBounds(const CoordinateBounds& bounds, EdgeInsets insets) const {
    return map::cameraForBounds(bounds, insets, size_, padding_, minZoom_, maxZoom_);
}

void MapCore::setMinZoom(float minZoom, float maxZoom) {
    // std::clamp would let NaN through, so it is replaced by the widest limit first.
    if (std::isnan(minZoom)) minZoom = kMinZoomLevel;
    if (std::isnan(maxZoom)) maxZoom = kMaxZoomLevel;
    minZoom_ = std::clamp(minZoom, kMinZoomLevel, kMaxZoomLevel);
    // Clamped against the new minimum, so a maximum below the minimum becomes equal to it and the
    // range cannot turn inside out.
    maxZoom_ = std::clamp(maxZoom, minZoom_, kMaxZoomLevel);
    const CameraPosition limited = clampedCamera(camera_, minZoom_, maxZoom_, camera_);
    if (limited != camera_) applyCamera(limited, false);
}

void MapCore::applyCamera(const CameraPosition& requested, bool gesture) {
    // Compared after limiting, so pushing on against a zoom limit reports no change.
    const CameraPosition next = clampedCamera(requested, minZoom_, maxZoom_, camera_);
    if (next == camera_) return;
    if (!moving_) {
        // Set before the delegate is called, so a camera change made inside that call doesn't
        // announce the move a second time. The delegate still sees the old camera here.
        moving_ = true;
        if (auto d = delegate()) d->mapViewWillMove(*this, gesture);
    }
    camera_ = next;
    // handleTap compares this count before and after its callbacks to learn whether one of them
    // moved the camera.
    ++cameraChanges_;
    setNeedsTileUpdate();
    notifyCameraChanged();
    scheduleIdle();
}

void MapCore::notifyCameraChanged() {
    // A nested change just leaves a mark; the outer loop then reports the latest camera_, so
    // reports don't pile up on the stack.
    if (notifyingChange_) {
        changeAgain_ = true;
        return;
    }
    notifyingChange_ = true;
    // A delegate that moves the camera from inside the report hears of it once more; a few rounds
    // at most, so that two parties correcting each other cannot loop for ever.
    for (int round = 0; round < 8; ++round) {
        changeAgain_ = false;
        if (auto d = delegate()) d->mapViewDidChangeCameraPosition(*this, camera_);
        if (!changeAgain_) break;
    }
    notifyingChange_ = false;
}

void MapCore::scheduleIdle() {
    // One queued check serves the requests made before it runs.
    if (idlePending_) return;
    idlePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    MainQueue::shared().async([alive, this] {
        if (auto a = alive.lock(); a && *a) checkIdle();
    });
}

void MapCore::checkIdle() {
    idlePending_ = false;
    // Dropping the check is fine while a gesture or animation runs, because the end of either
    // queues another.
    if (gestureActive_ || animation_ || !moving_) return;
    // Cleared before the report, so a delegate that moves the camera from it begins a new move
    // with its own will-move call.
    moving_ = false;
    if (auto d = delegate()) d->mapViewIdleAtCameraPosition(*this, camera_);
}

// ---- look

void MapCore::setMapType(MapType type) {
    mapType_ = type;
    setBaseStyleName(std::string(styleNameForMapType(type)));
}

void MapCore::setBaseStyleName(const std::string& name) {
    baseStyleName_ = name;
    std::shared_ptr<TileLayer> layer;
    // An empty name, or one without a template, ends with no base layer.
    auto urlTemplate = name.empty() ? std::nullopt : BaseMapCatalog::templateForStyle(name);
    // Another name for the same tiles keeps the layer and what it has loaded.
    if (urlTemplate && baseLayer_ && *urlTemplate == baseTemplate_) return;
    if (urlTemplate) {
        layer = URLTileLayer::tileLayerWithTemplate(*urlTemplate);
        layer->setZoomRange(0, BaseMapCatalog::maximumZoomForTemplate(*urlTemplate));
        layer->setFillsMissingTilesFromParents(true);  // nothing lies under the base map
    }
    setBaseLayer(std::move(layer));
    // Must follow setBaseLayer, which clears the remembered template when it swaps layers.
    baseTemplate_ = urlTemplate.value_or("");
}

void MapCore::setBaseLayer(std::shared_ptr<TileLayer> layer) {
    if (layer == baseLayer_) return;
    // A layer handed in directly has no known template. Keeping the old one would make
    // setBaseStyleName take this layer for that style's tiles and return early.
    baseTemplate_.clear();
    // A layer already on a map leaves it first, so it isn't held both as the base and as an
    // ordinary layer.
    if (layer && layer->map()) layer->setMap(nullptr);
    if (baseLayer_) baseLayer_->detach();
    baseLayer_ = std::move(layer);
    if (baseLayer_) baseLayer_->attachTo(this);
    setNeedsTileUpdate();
}

void MapCore::setMapStyle(std::optional<MapStyle> style) {
    mapStyle_ = std::move(style);
    setNeedsMapDisplay();
}

Color MapCore::backgroundColor() const {
    if (mapStyle_ && mapStyle_->landColor()) return *mapStyle_->landColor();
    return Color::fromHex(0xE8E6E1);
}

void MapCore::setMyLocationEnabled(bool enabled) {
    thread_.check("MapCore");
    if (enabled == myLocationEnabled_) return;
    // Set before the source starts or stops: the follower drops positions while this is false, so
    // one arriving after switching off is ignored.
    myLocationEnabled_ = enabled;
    if (enabled) {
        locationFollower_ = std::make_shared<LocationFollower>(*this, alive_);
        locationSource_ = LocationSource::create();
        // Set before updates start, so the first position has somewhere to go.
        locationSource_->setDelegate(locationFollower_);
        locationSource_->startUpdatingLocation();
    } else {
        if (locationSource_) locationSource_->stopUpdatingLocation();
        locationSource_.reset();
        locationFollower_.reset();
        // Forgotten so that switching on again doesn't show an old position.
        myLocation_.reset();
    }
    setNeedsMapDisplay();
}

void MapCore::setMyLocation(std::optional<Coordinate> location) {
    myLocation_ = location;
    if (myLocationEnabled_) setNeedsMapDisplay();
}

// ---- content

void MapCore::addTileLayer(const std::shared_ptr<TileLayer>& layer) {
    layers_.push_back(layer);
    layer->attachTo(this);
    setNeedsTileUpdate();
}

void MapCore::removeTileLayer(TileLayer& layer) {
    if (&layer == baseLayer_.get()) {
        setBaseLayer(nullptr);
        return;
    }
    auto it = std::find_if(layers_.begin(), layers_.end(), [&](const auto& l) { return l.get() == &layer; });
    if (it == layers_.end()) return;
    // Holds a reference past the erase, so the layer is still alive for detach.
    auto keep = *it;
    layers_.erase(it);
    keep->detach();
    setNeedsMapDisplay();
}

void MapCore::tileLayerDidLoadTile(TileLayer&) { setNeedsMapDisplay(); }

std::vector<std::shared_ptr<TileLayer>> MapCore::tileLayersInDrawingOrder() const {
    std::vector<std::shared_ptr<TileLayer>> out = layers_;
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->zIndex() < b->zIndex(); });
    // Inserted after the sort, so the base lies at the bottom whatever zIndex the other layers
    // have. Among those, equal values keep the order in which they were added.
    if (baseLayer_) out.insert(out.begin(), baseLayer_);
    return out;
}

void MapCore::addMarker(const std::shared_ptr<Marker>& marker) {
    markers_.push_back(marker);
    marker->map_ = this;
    orderDirty_ = true;
    // -1 stands for no appear animation.
    marker->appearStart_ = -1;
    if (marker->appearAnimation_ == MarkerAnimation::Pop) {
        marker->appearStart_ = Clock::current().monotonic();
        startAppearFrames(marker->appearStart_ + Marker::kAppearDuration);
    }
    setNeedsMapDisplay();
}

void MapCore::startAppearFrames(double until) {
    // One timer serves the markers that are appearing; a later one just moves the end further out.
    appearUntil_ = std::max(appearUntil_, until);
    if (appearTimer_) return;
    std::weak_ptr<bool> alive = alive_;
    appearTimer_ = Timer::scheduled(kFrameInterval, true, MainQueue::shared(), [alive, this] {
        auto a = alive.lock();
        if (!a || !*a) return;
        // The redraw below still runs on this last tick, so the finished look gets drawn after the
        // time is up.
        if (Clock::current().monotonic() >= appearUntil_ && appearTimer_) {
            appearTimer_->invalidate();
            appearTimer_.reset();
        }
        setNeedsMapDisplay();
    });
}

void MapCore::removeMarker(Marker& marker) {
    auto it = std::find_if(markers_.begin(), markers_.end(), [&](const auto& m) { return m.get() == &marker; });
    if (it == markers_.end()) return;
    // Otherwise the information window would stay up for a marker no longer on the map.
    if (selectedMarker_.get() == &marker) selectedMarker_.reset();
    (*it)->map_ = nullptr;
    (*it)->appearStart_ = -1;
    markers_.erase(it);
    orderDirty_ = true;
    setNeedsMapDisplay();
}

namespace {
// The marker grid: 256 × 256 cells over the world.
constexpr int kMarkerGridLevel = 8;
constexpr std::uint32_t kMarkerGridSide = 1u << kMarkerGridLevel;
// Beyond this many cells a search visits every marker instead.
constexpr std::size_t kMaxCellsSearched = 2048;

std::uint32_t gridColumn(double x) {
    // The world repeats sideways, so 1.25 and 0.25 both give column 64, and -0.25 gives 192. The
    // min below catches a tiny negative x whose wrapped value rounds to 1, which would be column
    // 256.
    const double wrapped = x - std::floor(x);
    return std::min(kMarkerGridSide - 1, static_cast<std::uint32_t>(wrapped * kMarkerGridSide));
}
// Rows don't wrap: a y above or below the world falls into the first or last row.
std::uint32_t gridRow(double y) {
    return static_cast<std::uint32_t>(std::clamp(y * kMarkerGridSide, 0.0, kMarkerGridSide - 1.0));
}
}  // namespace

// Fills the caches that drawing and hit testing share. A marker's rank is its index in
// drawingOrder_, and markerCells_ pairs a cell number with that rank, sorted so that a run of
// cells can be found by binary search. At x 0.5, y 0.25 the cell is 64 × 256 + 128 = 16512.
void MapCore::rebuildMarkerIndex() const {
    drawingOrder_ = markers_;
    std::stable_sort(drawingOrder_.begin(), drawingOrder_.end(),
                     [](const auto& a, const auto& b) { return a->zIndex() < b->zIndex(); });
    markerCells_.clear();
    markerCells_.reserve(drawingOrder_.size());
    largestIcon_ = 0;
    for (std::uint32_t i = 0; i < drawingOrder_.size(); ++i) {
        const Marker& m = *drawingOrder_[i];
        markerCells_.emplace_back(gridRow(m.mapPoint_.y) * kMarkerGridSide + gridColumn(m.mapPoint_.x), i);
        const Size icon = m.displayedIcon().size();
        // The longest icon side on the map, by which markersNearRect widens its search.
        largestIcon_ = std::max({largestIcon_, icon.width, icon.height});
    }
    std::sort(markerCells_.begin(), markerCells_.end());
    orderDirty_ = false;
}

const std::vector<std::shared_ptr<Marker>>& MapCore::markersInDrawingOrder() const {
    // The size test notices additions and removals alone. A changed zIndex, position or icon must
    // set orderDirty_, or stale cells are searched.
    if (orderDirty_ || drawingOrder_.size() != markers_.size()) rebuildMarkerIndex();
    return drawingOrder_;
}

// Gives candidates in drawing order, not exact hits; the caller must still test the icon's
// rectangle.
void MapCore::markersNearRect(const Rect& rect, std::vector<Marker*>& out) const {
    out.clear();
    const auto& ordered = markersInDrawingOrder();
    if (ordered.empty()) return;
    const Projection p = projection();
    // Cells record a marker's position, while its icon may reach into the rectangle from outside,
    // so the search area grows by the largest icon.
    const double margin = largestIcon_ + 1;
    const MapPoint a = p.mapPointForPoint({rect.minX() - margin, rect.minY() - margin});
    const MapPoint b = p.mapPointForPoint({rect.maxX() + margin, rect.maxY() + margin});
    // One extra column, since a span rarely starts on a cell edge: 2.56 cells wide becomes 3 + 1 =
    // 4.
    const double columns = std::ceil((b.x - a.x) * kMarkerGridSide) + 1;
    const std::uint32_t row0 = gridRow(a.y), row1 = gridRow(b.y);
    // 64 columns by 32 rows is 2048 cells and still searched; 33 rows visits the whole list.
    // Staying below 256 columns also keeps a wrapped row from meeting a cell twice, so no marker
    // is listed twice.
    if (columns * (row1 - row0 + 1) > static_cast<double>(kMaxCellsSearched) || columns >= kMarkerGridSide) {
        for (const auto& m : ordered) out.push_back(m.get());
        return;
    }
    // Columns may run past the world's edge: the copies of the world wrap round.
    const std::uint32_t column0 = gridColumn(a.x), count = static_cast<std::uint32_t>(columns);
    std::vector<std::uint32_t> ranks;
    auto collect = [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
        const std::uint32_t first = row * kMarkerGridSide + from, last = row * kMarkerGridSide + to;
        // Rank 0 sorts before any other in a cell, so the search lands on the first cell's first
        // entry.
        auto it = std::lower_bound(markerCells_.begin(), markerCells_.end(), std::make_pair(first, 0u));
        for (; it != markerCells_.end() && it->first <= last; ++it) ranks.push_back(it->second);
    };
    for (std::uint32_t row = row0; row <= row1; ++row) {
        if (column0 + count <= kMarkerGridSide) {
            collect(row, column0, column0 + count - 1);
        } else {
            // From column 250 with a count of 10, this takes 250 … 255 and the next call 0 … 3.
            collect(row, column0, kMarkerGridSide - 1);
            collect(row, 0, column0 + count - 1 - kMarkerGridSide);
        }
    }
    // Found cell by cell, the ranks are out of order; sorting them restores the drawing order that
    // markerAtPoint relies on.
    std::sort(ranks.begin(), ranks.end());
    out.reserve(ranks.size());
    for (std::uint32_t r : ranks) out.push_back(ordered[r].get());
}

bool MapCore::showsInfoWindow() const {
    // A custom content size is enough, even when the marker has no information window of its own.
    return selectedMarker_ && (customInfoWindowSize_ || selectedMarker_->hasInfoWindow());
}

std::optional<Rect> MapCore::infoWindowFrame() const {
    if (!showsInfoWindow()) return std::nullopt;
    return infoWindowRect(*selectedMarker_, projection(), customInfoWindowSize_);
}

void MapCore::setSelectedMarker(std::shared_ptr<Marker> marker) {
    // A marker that isn't on this map counts as null, so passing one clears the selection.
    if (marker && marker->map() != this) marker.reset();
    if (marker == selectedMarker_) return;
    selectedMarker_ = std::move(marker);
    setNeedsMapDisplay();
}

MapCore::OverlayID MapCore::addOverlay(OverlayDrawer drawer, int zIndex) {
    const OverlayID id = nextOverlay_++;
    overlays_.push_back({id, {zIndex, std::move(drawer)}});
    // Sorted on insertion, so drawing can walk the list as it is; equal zIndex values keep the
    // order of adding.
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    setNeedsMapDisplay();
    return id;
}

void MapCore::removeOverlay(OverlayID id) {
    std::erase_if(overlays_, [id](const auto& o) { return o.first == id; });
    setNeedsMapDisplay();
}

void MapCore::clear() {
    // Walks copies, because taking a marker or layer off the map changes the member list during
    // the loop. The base layer isn't in layers_ and stays.
    auto markers = markers_;
    for (auto& m : markers) m->setMap(nullptr);
    auto layers = layers_;
    for (auto& l : layers) l->setMap(nullptr);
    overlays_.clear();
    selectedMarker_.reset();
    // This cache holds references too and would keep the removed markers alive.
    drawingOrder_.clear();
    setNeedsMapDisplay();
}

std::shared_ptr<Marker> MapCore::markerAtPoint(Point point) const {
    const Projection p = projection();
    std::vector<Marker*> near;
    markersNearRect(Rect(point.x, point.y, 0, 0), near);
    // Goes backwards so that the marker drawn on top wins. One that isn't tappable lets the tap
    // reach the marker beneath it.
    for (auto it = near.rbegin(); it != near.rend(); ++it) {
        if ((*it)->isTappable() && (*it)->iconRect(p).contains(point)) return (*it)->shared_from_this();
    }
    return nullptr;
}

// ---- gestures

void MapCore::handlePanBegan() {
    if (!settings_.scrollGestures) return;
    stopAnimation();
    gestureActive_ = true;
    panStartCenter_ = projection().center();
}

void MapCore::handlePanChanged(Point translation) {
    if (!settings_.scrollGestures || !gestureActive_) return;
    const double scale = worldSize(camera_.zoom);
    CameraPosition next = camera_;
    // The translation is the total since the pan began, so it is taken from the starting centre.
    // In a world 1024 points wide, 256 points to the right lowers the centre's x by 0.25.
    next.target = coordinateForMapPoint({panStartCenter_.x - translation.x / scale, panStartCenter_.y - translation.y / scale});
    applyCamera(next, true);
}

void MapCore::handlePanEnded(Point velocity) {
    if (!settings_.scrollGestures || !gestureActive_) return;
    gestureActive_ = false;
    Animation a;
    a.deceleration.velocity = velocity;
    // At 10 points per second or less there is no glide, and the move ends here.
    if (!(a.deceleration.duration() > 0) || std::isnan(velocity.x) || std::isnan(velocity.y)) {
        scheduleIdle();
        return;
    }
    a.decelerationStart = projection().center();
    a.startTime = Clock::current().monotonic();
    a.gesture = true;
    // With gestureActive_ already off, it is this animation that holds back the idle report until
    // the glide ends.
    animation_ = std::move(a);
    startFrames();
}

void MapCore::handlePinchBegan(Point focus) {
    if (!settings_.zoomGestures) return;
    stopAnimation();
    gestureActive_ = true;
    pinchStartZoom_ = camera_.zoom;
    // The place under the fingers at the start; later steps keep it under them as they move.
    pinchFocus_ = projection().mapPointForPoint(focus);
}

void MapCore::handlePinchChanged(double scale, Point focus) {
    if (!settings_.zoomGestures || !gestureActive_ || !(scale > 0)) return;
    CameraPosition next = camera_;
    // A zoom level doubles the world, so a scale of 2 adds 1 and 0.5 takes 1 away. Limited here,
    // before the target is worked out: a target computed for a zoom that applyCamera then cuts
    // would make the map slide at the limit.
    next.zoom = std::clamp(static_cast<float>(pinchStartZoom_ + std::log2(scale)), minZoom_, maxZoom_);
    // Without scrolling the map zooms about its centre.
    const Point at = settings_.scrollGestures ? focus : projection().anchor();
    const MapPoint keep = settings_.scrollGestures ? pinchFocus_ : projection().center();
    next.target = targetKeeping(keep, at, next.zoom, size_, padding_);
    applyCamera(next, true);
}

void MapCore::handlePinchEnded() {
    if (!gestureActive_) return;
    gestureActive_ = false;
    scheduleIdle();
}

void MapCore::handleDoubleTap(Point point) {
    if (!settings_.zoomGestures) return;
    animateWithCameraUpdate(settings_.scrollGestures ? CameraUpdate::zoomBy(1, point) : CameraUpdate::zoomIn());
}

void MapCore::handleTwoFingerTap() {
    if (!settings_.zoomGestures) return;
    animateWithCameraUpdate(CameraUpdate::zoomOut());
}

void MapCore::handleWheel(double steps, Point point) {
    if (!settings_.zoomGestures || !(std::abs(steps) > 0) || std::isnan(steps)) return;
    const float delta = static_cast<float>(steps * kWheelZoomStep);
    // A running animation would overwrite the wheel's zoom on its next frame.
    stopAnimation();
    applyCamera(
        (settings_.scrollGestures ? CameraUpdate::zoomBy(delta, point) : CameraUpdate::zoomBy(delta)).cameraFrom(cameraContext()),
        true);
    scheduleIdle();
}

void MapCore::handleTap(Point point) {
    const auto delegate = this->delegate();
    // Tested before the markers, so a tap on the window doesn't reach an icon behind it.
    if (auto frame = infoWindowFrame(); frame && frame->contains(point)) {
        // A copy, so the marker stays alive and valid if the delegate clears the selection.
        auto marker = selectedMarker_;
        if (delegate) delegate->mapViewDidTapInfoWindowOfMarker(*this, marker);
        return;
    }
    if (auto marker = markerAtPoint(point)) {
        // Noted before the callbacks run, to tell afterwards whether one of them moved the camera.
        const std::uint64_t changesBefore = cameraChanges_;
        const bool animatingBefore = animation_.has_value();
        if (auto handler = marker->tapHandler(); handler && handler(marker)) return;
        const bool handled = marker->map() == this && delegate && delegate->mapViewDidTapMarker(*this, marker);
        // A callback may have taken the marker off the map, and then it must not be selected.
        if (handled || marker->map() != this) return;
        setSelectedMarker(marker);
        const bool delegateMoved = cameraChanges_ != changesBefore || (animation_.has_value() && !animatingBefore);
        // A camera move made by a callback wins over centring on the marker.
        if (!delegateMoved) animateToLocation(marker->position());
        return;
    }
    if (selectedMarker_) setSelectedMarker(nullptr);
    if (delegate) delegate->mapViewDidTapAtCoordinate(*this, projection().coordinateForPoint(point));
}

void MapCore::handleLongPress(Point point) {
    if (auto d = delegate()) d->mapViewDidLongPressAtCoordinate(*this, projection().coordinateForPoint(point));
}

// ---- drawing

void MapCore::setNeedsMapDisplay() {
    if (needsDisplayHandler_) needsDisplayHandler_();
}

// Sets a flag instead of asking for tiles at once, so several changes before a frame cost one
// pass.
void MapCore::setNeedsTileUpdate() {
    tilesDirty_ = true;
    setNeedsMapDisplay();
}

void MapCore::updateTileRequests() {
    // Cleared first, so a change made while layers are being updated isn't lost but waits for the
    // next frame.
    tilesDirty_ = false;
    const Projection p = projection();
    const Rect view(0, 0, size_.width, size_.height);
    for (const auto& layer : tileLayersInDrawingOrder()) {
        const int z = tileZoomForLayer(*layer, camera_.zoom, screenScale_);
        // The empty list replaces what the layer wanted before, so it doesn't go on wanting tiles
        // from another zoom.
        if (z < 0) {
            layer->updateWantedTiles({});
            continue;
        }
        layer->updateWantedTiles(tilesCoveringRect(p, z, view));
    }
}

void MapCore::prepareFrame() {
    if (tilesDirty_) updateTileRequests();
}

}  // namespace kelvra::map
