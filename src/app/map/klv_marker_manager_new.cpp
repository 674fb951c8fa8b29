/*
 * Turns a bulk load of spots and stations into map markers on request. A load builds a private
 * grid on a background queue, then swaps it in on the main queue together with the loading flag,
 * so a request sees either no markers or a finished grid. A request walks the grid cells under the
 * view, splits the objects into spots and stations by the filters, ranks each list, thins both
 * when zoomed out and wraps the survivors as markers. Filters, flag and grid share one lock, and
 * loadAnnotations needs a manager already owned by a shared pointer.
 */
#include "app/map/klv_marker_manager_new.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

namespace {

using SpotRef = std::shared_ptr<const KLVSpotViewModel>;

// An object of a request with its sort key: most favoured first, then in the order found.
struct Ranked {
    std::int32_t favorites;
    std::uint32_t order;
    // Points at the handle inside the grid's own cell, so it is valid only while that grid lives;
    // the request's lock keeps the grid from being replaced meanwhile.
    const SpotRef* object;
    // No two entries of a request share an order, so ties in favourites still sort the same way
    // under the unstable std::sort.
    bool operator<(const Ranked& other) const {
        return favorites != other.favorites ? favorites > other.favorites : order < other.order;
    }
};

// Whether a spot passes the tag filter: a shared tag bit, or no tag at all while the filter shows
// other sports.
bool spotPassesTags(const KLVSpotViewModel& spot, std::int64_t shownTags) {
    if ((spot.tags & shownTags) != 0) return true;
    // An untagged spot passes with the filter at 254, since 254 & 0x24 is 0x24, but not at 2,
    // where the result is 0.
    return spot.tags == 0 && (shownTags & KLVMarkerManagerNew::kOtherSpotTags) != 0;
}

// At most one object per cell of a cw × ch grid, most favoured first, at most `budget`.
void thinInto(const std::vector<Ranked>& sorted, double cw, double ch, std::size_t budget, std::vector<SpotRef>& out) {
    // A scratch grid that serves as the record of occupied cells; both sizes must be positive
    // because the key divides by them.
    KLVMarkerManagerGrid grid(cw, ch);
    std::size_t placed = 0;
    for (const Ranked& ranked : sorted) {
        if (placed >= budget) break;
        const SpotRef& object = *ranked.object;
        // The input is sorted, so whoever reached the cell first is at least as favoured as this
        // object; a skipped object uses no budget.
        if (grid.objectsForLat(object->lat, object->lon)) continue;
        grid.addObject(object);
        ++placed;
    }
    // Objects come out in the order of the cells, so the favourites ranking is lost from here on.
    for (auto& object : grid.allObjects()) out.push_back(std::move(object));
}

}  // namespace

std::string KLVMarkerTypeName(std::int32_t type) {
    switch (type) {
    case KLVMarkerTypeTopSpot: return "TopSpot";
    case KLVMarkerTypeTopMet: return "TopMet";
    case KLVMarkerTypeSpot: return "Spot";
    case KLVMarkerTypeMet: return "Met";
    case KLVMarkerTypeGroup: return "Group";
    default: return "";
    }
}

std::string KLVMarker::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "Marker: %.2fx%.2f ", coord.latitude, coord.longitude);
    return text + KLVMarkerTypeName(type);
}

std::shared_ptr<KLVMarkerManagerNew> KLVMarkerManagerNew::sharedManager() {
    static const auto instance = create();
    return instance;
}

std::shared_ptr<KLVMarkerManagerNew> KLVMarkerManagerNew::create(AnnotationLoader loader) {
    auto manager = std::make_shared<KLVMarkerManagerNew>(Key{}, std::move(loader));
    // Cannot move into the constructor: loading calls shared_from_this, which works only once a
    // shared pointer owns the manager.
    manager->loadAnnotations();
    return manager;
}

KLVMarkerManagerNew::KLVMarkerManagerNew(Key, AnnotationLoader loader)
    : loader_(loader ? std::move(loader) : AnnotationLoader(&KLVMarkerManagerNew::loadAnnotationsFromDatabase)),
      griddedAnnotations_(std::make_shared<KLVMarkerManagerGrid>(2, 2)) {}

std::vector<KLVSpotViewModel> KLVMarkerManagerNew::loadAnnotationsFromDatabase() {
    std::vector<KLVSpotViewModel> models;
    auto db = KLVRealmManager::realm();
    // Without a database the load still completes, with an empty grid, and the delegate is still
    // told.
    if (!db) return models;
    if (auto spots = db->objects<KLVSpot>().sorted("favoriteCount", false).all()) {
        models.reserve(spots->size());
        for (const auto& spot : *spots) models.push_back(spot.spotViewModel());
    }
    auto stations =
        db->objects<KLVMeteostation>().filter(store::field("disabled") == 0).sorted("favoriteCount", false).all();
    if (stations) {
        for (const auto& station : *stations) models.push_back(station.spotViewModel());
    }
    return models;
}

void KLVMarkerManagerNew::loadAnnotations() {
    std::lock_guard guard(lock_);
    // A call during a load is dropped, not queued. The flag is raised before the work is
    // dispatched, so two quick calls cannot both start one.
    if (isLoading_) return;
    isLoading_ = true;
    // The captured self keeps the manager alive until the result is delivered. The grid is filled
    // without the lock, as no other thread can see it yet.
    globalQueue(QualityOfService::Default).async([self = shared_from_this()] {
        auto grid = std::make_shared<KLVMarkerManagerGrid>(2, 2);
        for (auto& model : self->loader_()) grid->addObject(std::make_shared<const KLVSpotViewModel>(std::move(model)));
        MainQueue::shared().async([self, grid = std::move(grid)]() mutable { self->p_didLoad(std::move(grid)); });
    });
}

void KLVMarkerManagerNew::p_didLoad(std::shared_ptr<const KLVMarkerManagerGrid> grid) {
    {
        // The lock is released before the delegate is called, so its callback does not block other
        // threads that use the manager.
        std::lock_guard guard(lock_);
        griddedAnnotations_ = std::move(grid);
        isLoading_ = false;
    }
    if (auto target = delegate()) target->markerManagerReadyToWork(*this);
}

std::vector<KLVMarker> KLVMarkerManagerNew::markersForUpperLeft(KLVCoordinate2D upperLeft, KLVCoordinate2D bottomRight,
                                                                float zoom) {
    std::lock_guard guard(lock_);
    std::vector<KLVMarker> markers;
    if (isLoading_) return markers;

    double east = bottomRight.longitude;
    // Unfolds a view across the antimeridian: from 170 to -170, east becomes 190 and the width 20.
    // The grid walk accepts this form and matches an object at -175 as 185.
    if (east < upperLeft.longitude) east += 360;
    const double width = east - upperLeft.longitude;
    const double height = upperLeft.latitude - bottomRight.latitude;
    // A view without an area has no cells to spread markers over.
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return markers;

    // Filtered first, then sorted by favourites (ties keep the order of the walk): the same lists
    // as sorting everything first, with less to sort.
    std::vector<Ranked> spots;
    std::vector<Ranked> stations;
    std::uint32_t order = 0;
    griddedAnnotations_->forEachObjectInBounds(
        bottomRight.latitude, upperLeft.latitude, upperLeft.longitude, east, [&](const SpotRef& object) {
            const KLVSpotViewModel& model = *object;
            const Ranked ranked{model.favoriteCount, order++, &object};
            if (model.type == KLVSpotViewModelTypeSpot) {
                if (showsSpots_ && spotPassesTags(model, showSpotWithTags_)) spots.push_back(ranked);
            } else if (model.type != KLVSpotViewModelTypeMeteostation || showsMeteostations_) {
                stations.push_back(ranked);
            }
        });
    std::sort(spots.begin(), spots.end());
    std::sort(stations.begin(), stations.end());

    std::vector<SpotRef> marked;
    // Zoom 12 itself is still thinned.
    if (zoom > kThinningZoom) {
        for (const Ranked& ranked : spots) marked.push_back(*ranked.object);
        for (const Ranked& ranked : stations) marked.push_back(*ranked.object);
    } else {
        // A view 40 degrees wide gives 40 / 7, about 5.71, which rounds to cells of 8 degrees.
        // Cells sit on multiples of their size, not on the view's corner, so panning at the same
        // span does not shift them.
        const double cellWidth = round(static_cast<float>(width / 7));
        const double cellHeight = round(static_cast<float>(height / 7));
        thinInto(spots, cellWidth, cellHeight, kMaxThinnedSpots, marked);
        // Stations get their own grid and budget, so they never push out a spot in the same cell.
        thinInto(stations, cellWidth, cellHeight, kMaxThinnedStations, marked);
    }

    markers.reserve(marked.size());
    for (auto& model : marked) {
        const std::int32_t type = model->type != KLVSpotViewModelTypeSpot ? KLVMarkerTypeMet : KLVMarkerTypeSpot;
        // Read before the model is moved into the marker, which would leave the pointer null.
        const KLVCoordinate2D coord = model->coordinate();
        markers.push_back(KLVMarker{type, std::move(model), coord});
    }
    return markers;
}

bool KLVMarkerManagerNew::isLoading() const { return p_read(isLoading_); }
bool KLVMarkerManagerNew::showsSpots() const { return p_read(showsSpots_); }
void KLVMarkerManagerNew::setShowsSpots(bool shows) { p_write(showsSpots_, shows); }
std::int64_t KLVMarkerManagerNew::showSpotWithTags() const { return p_read(showSpotWithTags_); }
void KLVMarkerManagerNew::setShowSpotWithTags(std::int64_t tags) { p_write(showSpotWithTags_, tags); }
bool KLVMarkerManagerNew::showsMeteostations() const { return p_read(showsMeteostations_); }
void KLVMarkerManagerNew::setShowsMeteostations(bool shows) { p_write(showsMeteostations_, shows); }

// Only the weak pointer is copied under the lock; the result is null when no delegate was set or
// it is gone.
std::shared_ptr<KLVMarkerManagerNewDelegate> KLVMarkerManagerNew::delegate() const { return p_read(delegate_).lock(); }

void KLVMarkerManagerNew::setDelegate(std::weak_ptr<KLVMarkerManagerNewDelegate> delegate) {
    p_write(delegate_, std::move(delegate));
}

// The caller shares ownership, so a grid obtained here remains readable after a reload publishes
// another.
std::shared_ptr<const KLVMarkerManagerGrid> KLVMarkerManagerNew::griddedAnnotations() const {
    return p_read(griddedAnnotations_);
}

}  // namespace kelvra
