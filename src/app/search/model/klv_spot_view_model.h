#pragma once
// The view model in which spots and weather stations travel between threads and screens. It is a
// plain value: the data layer fills it from its entities (KLVSpot::spotViewModel,
// KLVMeteostation::spotViewModel), and everything that crosses threads carries it instead of an
// entity.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/time_zone.h"

namespace kelvra {

class Location;  // platform/services/location_source.h

// A position on the earth, in degrees.
struct KLVCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const KLVCoordinate2D&, const KLVCoordinate2D&) = default;
};

// Great-circle distance in metres between two positions (mean earth radius).
double KLVDistanceInMeters(KLVCoordinate2D a, KLVCoordinate2D b);

// Kind of a view model.
enum KLVSpotViewModelType : std::int32_t { KLVSpotViewModelTypeSpot = 0, KLVSpotViewModelTypeMeteostation = 1 };

class KLVSpotViewModel {
public:
    std::string ID;
    std::string name;
    double lat = 0;
    double lon = 0;
    std::int32_t type = KLVSpotViewModelTypeSpot;
    std::int32_t favoriteCount = 0;
    std::int32_t tags = 0;
    // The name as shown in lists, after `simplifyName`.
    std::string simplifiedName;
    // Name of the place's time zone (empty when unknown).
    std::string timeZoneName;
    bool disabled = false;
    bool favorited = false;
    bool isBrandSpot = false;  // a spot of a business partner
    bool pinned = false;        // the favourite is pinned (favourite lists)
    bool isSuggestion = false;  // stands for a place-search suggestion
    // When the favourite was last changed (favourite lists), seconds since 1970.
    std::int32_t modificationTimestamp = 0;

    // Marks an offset not computed yet.
    static constexpr std::int64_t kTimezoneOffsetUnset = -100000;

    KLVCoordinate2D coordinate() const { return {lat, lon}; }
    // A location of `lat` and `lon` (no accuracy, stamped now).
    Location location() const;
    // Seconds from GMT of the place's time zone. Computed on the first read and then held: from
    // `timeZoneName` when it names a known zone, else from the coordinate's zone in the time-zone
    // table.
    std::int64_t timezoneOffset() const;
    void setTimezoneOffset(std::int64_t offset) { timezoneOffset_ = offset; }
    // The held offset, `kTimezoneOffsetUnset` before the first read.
    std::int64_t heldTimezoneOffset() const { return timezoneOffset_; }
    // The place's time zone: the named one, else the coordinate's. Each lookup by coordinate is
    // reported to the crash reporter as a non-fatal "kelvra.error.forecast" -1001.
    std::optional<TimeZone> timeZone() const;
    // Distance in metres from the user's current position; 0 without one.
    float distanceMeter() const;

    // Whether the favourites hold this spot or station, asked of the favourite store installed
    // with `setFavoriteLookup`; without one, the `favorited` field.
    bool isFavorited() const;
    using FavoriteLookup = std::function<bool(const KLVSpotViewModel& model)>;
    // The favourites code installs its store here (an empty function removes it).
    static void setFavoriteLookup(FavoriteLookup lookup);

    // Equal identifiers make equal view models; a view model without an identifier equals only
    // itself. Spots and stations share one identifier space.
    friend bool operator==(const KLVSpotViewModel& a, const KLVSpotViewModel& b) {
        return &a == &b || (!a.ID.empty() && a.ID == b.ID);
    }

    // When the lower-cased text begins with "united states" or "russian federation", that
    // beginning becomes "USA" or "Russia"; otherwise the text unchanged.
    static std::string simplifyName(const std::string& name);

    // Search type 0: the list unchanged; 1: spots only; 2: stations only; any other: none.
    static std::optional<std::vector<KLVSpotViewModel>> filterSpots(const std::vector<KLVSpotViewModel>& spots,
                                                                    std::int64_t searchType);
    // Nearest first (a stable sort).
    static std::vector<KLVSpotViewModel> sortSpotsByDistanceFromLocation(std::vector<KLVSpotViewModel> spots,
                                                                         KLVCoordinate2D location);
    // The entries with a favourite count of 50 or more by distance, then the others by distance
    // (each place, a kind and identifier, once; none that is among the first group). Without
    // such entries: the distance sort of the whole list.
    static std::vector<KLVSpotViewModel> sortSpotsBySmartWithDistanceFromLocation(
        std::vector<KLVSpotViewModel> spots, KLVCoordinate2D location);
    // Highest favourite count first (stable).
    static std::vector<KLVSpotViewModel> sortSpotsByFavCount(std::vector<KLVSpotViewModel> spots);
    // Most recently changed first (stable).
    static std::vector<KLVSpotViewModel> sortSpotsByModificationTimestamp(std::vector<KLVSpotViewModel> spots);

private:
    std::optional<TimeZone> p_namedTimeZone() const;

    mutable std::int64_t timezoneOffset_ = kTimezoneOffsetUnset;
    mutable std::optional<TimeZone> timeZone_;
};

// The favourite-count order as a sort descriptor.
bool KLVSpotSortByFavCount(const KLVSpotViewModel& a, const KLVSpotViewModel& b);

std::ostream& operator<<(std::ostream& os, const KLVSpotViewModel& model);

// A sort descriptor applied to view models: true when `a` goes before `b`. Descriptors of a list
// apply in order; the first that tells the two apart decides.
using KLVSpotViewModelSortDescriptor = std::function<bool(const KLVSpotViewModel& a, const KLVSpotViewModel& b)>;

// Stable sort by the descriptors (nothing when the list is empty).
void KLVSortSpotViewModels(std::vector<KLVSpotViewModel>& spots,
                           const std::vector<KLVSpotViewModelSortDescriptor>& descriptors);

}  // namespace kelvra

template <>
struct std::hash<kelvra::KLVSpotViewModel> {
    std::size_t operator()(const kelvra::KLVSpotViewModel& m) const noexcept { return std::hash<std::string>{}(m.ID); }
};
