#pragma once
// The single source of the spot and station markers of the full-screen map. At its first use it
// reads every spot and every enabled weather station (most favoured first) into a grid of 2° × 2°
// cells; the map then asks it, from a background queue, for the markers of the visible region at
// the camera's zoom. The answer is filtered by the map's layer settings (spots on or off, the
// sport tags to show, stations on or off) and, at zoom 12 and below, thinned to at most one spot
// and one station per cell of about a seventh of the view, at most 15 spots and 10 stations, the
// most favoured first. Above zoom 12 every filtered spot and station is marked.
//
// Threads: every member may be called from any thread; the filters, the loading flag and the grid
// are guarded by one recursive lock, which a marker request holds for its whole run. Loading runs
// on a background queue into a grid of its own, which is published on the main queue; the
// delegate is told there, once per load.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/map/klv_marker_manager_grid.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

enum KLVMarkerType : std::int32_t {
    KLVMarkerTypeTopSpot = 0,
    KLVMarkerTypeTopMet = 1,
    KLVMarkerTypeSpot = 2,
    KLVMarkerTypeMet = 3,
    KLVMarkerTypeGroup = 4,
};

// "TopSpot", "TopMet", "Spot", "Met", "Group".
std::string KLVMarkerTypeName(std::int32_t type);

// One marker to draw.
struct KLVMarker {
    std::int32_t type = KLVMarkerTypeSpot;
    std::shared_ptr<const KLVSpotViewModel> spotViewModel;
    KLVCoordinate2D coord;

    // "Marker: %.2fx%.2f %@" with latitude, longitude and the type's name.
    std::string description() const;
};

class KLVMarkerManagerNew;

class KLVMarkerManagerNewDelegate {
public:
    virtual ~KLVMarkerManagerNewDelegate() = default;
    virtual void markerManagerReadyToWork(KLVMarkerManagerNew& manager) { (void)manager; }
};

class KLVMarkerManagerNew : public std::enable_shared_from_this<KLVMarkerManagerNew> {
public:
    // Every spot, then every enabled station, each most favoured first, on the loading thread.
    using AnnotationLoader = std::function<std::vector<KLVSpotViewModel>()>;

    static constexpr std::int64_t kAllSpotTags = 254;
    static constexpr std::int64_t kOtherSpotTags = 0x24;  // 4 | 32: an untagged spot counts as other
    static constexpr float kThinningZoom = 12;
    static constexpr std::size_t kMaxThinnedSpots = 15;
    static constexpr std::size_t kMaxThinnedStations = 10;

    // The process's manager over the spots database, made (and loading) on first use.
    static std::shared_ptr<KLVMarkerManagerNew> sharedManager();
    // A manager over `loader` (the spots database when empty) that starts loading at once.
    static std::shared_ptr<KLVMarkerManagerNew> create(AnnotationLoader loader = {});
    // The spots database's spots and enabled stations, most favoured first.
    static std::vector<KLVSpotViewModel> loadAnnotationsFromDatabase();

    // Starts loading on a background queue unless a load is under way.
    void loadAnnotations();

    // The markers of the view whose top-left and bottom-right corners are given, at `zoom`;
    // empty while loading, and for a view without a finite, positive width and height.
    std::vector<KLVMarker> markersForUpperLeft(KLVCoordinate2D upperLeft, KLVCoordinate2D bottomRight, float zoom);

    static double round(double value) { return KLVMarkerManagerRoundToPowerOfTwo(value); }

    bool isLoading() const;
    bool showsSpots() const;
    void setShowsSpots(bool shows);
    std::int64_t showSpotWithTags() const;
    void setShowSpotWithTags(std::int64_t tags);
    bool showsMeteostations() const;
    void setShowsMeteostations(bool shows);

    std::shared_ptr<KLVMarkerManagerNewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<KLVMarkerManagerNewDelegate> delegate);

    // The loaded grid (empty until loading has finished).
    std::shared_ptr<const KLVMarkerManagerGrid> griddedAnnotations() const;

    struct Key {};
    KLVMarkerManagerNew(Key, AnnotationLoader loader);

private:
    void p_didLoad(std::shared_ptr<const KLVMarkerManagerGrid> grid);
    // A field read or written under the lock.
    template <typename T>
    T p_read(const T& field) const {
        std::lock_guard guard(lock_);
        return field;
    }
    template <typename T>
    void p_write(T& field, T value) {
        std::lock_guard guard(lock_);
        field = std::move(value);
    }

    const AnnotationLoader loader_;
    mutable std::recursive_mutex lock_;
    std::shared_ptr<const KLVMarkerManagerGrid> griddedAnnotations_;
    bool isLoading_ = false;
    bool showsSpots_ = true;
    std::int64_t showSpotWithTags_ = kAllSpotTags;
    bool showsMeteostations_ = true;
    std::weak_ptr<KLVMarkerManagerNewDelegate> delegate_;
};

}  // namespace kelvra
