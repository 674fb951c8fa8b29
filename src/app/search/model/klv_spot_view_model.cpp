/*
 * Computes what the spot and station view model derives from its plain fields, and builds the
 * filtered and ordered lists made of such models. The time-zone readers are const but fill mutable
 * members on the first call, so a read can write to the object. Favourite state comes from one
 * process-wide function, guarded by a lock. The list functions take or copy their input and return
 * a new list, while KLVSortSpotViewModels reorders the caller's vector. The sorts are stable, so
 * entries that compare equal keep their incoming order.
 */
#include "app/search/model/klv_spot_view_model.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <ostream>
#include <set>
#include <utility>

#include "app/categories/localized_string.h"
#include "app/core/yq_location_manager.h"
#include "app/core/zonara.h"
#include "platform/foundation/error.h"
#include "platform/services/crash_reporter.h"
#include "platform/services/location_source.h"

namespace kelvra {
namespace {

constexpr double kEarthRadiusMeters = 6371008.8;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// The prefix must already be lower-case, as only the text is folded. Bytes outside A to Z are
// compared unchanged, so UTF-8 text is left intact.
bool startsWithIgnoringAsciiCase(const std::string& text, const std::string& lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

std::mutex& favoriteLookupLock() {
    static std::mutex lock;
    return lock;
}

// Hold favoriteLookupLock() while reading or writing the slot; the function-local static guards
// only its own construction, not later use.
KLVSpotViewModel::FavoriteLookup& favoriteLookupSlot() {
    static KLVSpotViewModel::FavoriteLookup lookup;
    return lookup;
}

}  // namespace

Location KLVSpotViewModel::location() const { return Location(lat, lon); }

std::optional<TimeZone> KLVSpotViewModel::p_namedTimeZone() const {
    if (timeZoneName.empty()) return std::nullopt;
    return TimeZone::named(timeZoneName);
}

std::int64_t KLVSpotViewModel::timezoneOffset() const {
    // The marker is about -27.8 hours, beyond any real zone offset, so 0 (GMT) still counts as a
    // held value.
    if (timezoneOffset_ != kTimezoneOffsetUnset) return timezoneOffset_;
    if (auto named = p_namedTimeZone()) {
        // Keeping the zone as well lets a later timeZone() return without resolving the name
        // again. The coordinate branch below leaves timeZone_ as it is.
        timeZone_ = named;
        timezoneOffset_ = named->secondsFromGMT();
    } else {
        timezoneOffset_ = kelvra::timeZone(location()).secondsFromGMT();
    }
    return timezoneOffset_;
}

std::optional<TimeZone> KLVSpotViewModel::timeZone() const {
    if (timeZone_) return timeZone_;
    if (auto named = p_namedTimeZone()) {
        timeZone_ = named;
        return timeZone_;
    }
    // The namespace has to be spelled out because the member timeZone() hides the free function.
    // Once this is stored, later calls return at the top, so the report below is made once for
    // this object.
    timeZone_ = kelvra::timeZone(location());
    Error report = Error::make("kelvra.error.forecast", -1001,
                               YQLocalizedString::stringForKey("No timezone for coordinates."));
    report.userInfo = {{"description", report.description}, {"lat", lat}, {"lon", lon}};
    CrashReporter::shared()->recordError(report);
    return timeZone_;
}

float KLVSpotViewModel::distanceMeter() const {
    auto manager = YQLocationManager::manager();
    // Without a manager the result is 0, which a caller cannot tell from standing at the spot.
    return manager ? static_cast<float>(manager->metersToLat(lat, lon)) : 0.0f;
}

bool KLVSpotViewModel::isFavorited() const {
    // The function is copied under the lock and called after its release. The mutex is not
    // recursive, so a lookup that itself came back to isFavorited or setFavoriteLookup would
    // otherwise deadlock. The copy also stays valid if another thread replaces the lookup
    // meanwhile.
    FavoriteLookup lookup;
    {
        std::lock_guard<std::mutex> guard(favoriteLookupLock());
        lookup = favoriteLookupSlot();
    }
    return lookup ? lookup(*this) : favorited;
}

void KLVSpotViewModel::setFavoriteLookup(FavoriteLookup lookup) {
    std::lock_guard<std::mutex> guard(favoriteLookupLock());
    favoriteLookupSlot() = std::move(lookup);
}

double KLVDistanceInMeters(KLVCoordinate2D a, KLVCoordinate2D b) {
    const double p1 = a.latitude * kDegToRad, p2 = b.latitude * kDegToRad;
    const double dp = p2 - p1, dl = (b.longitude - a.longitude) * kDegToRad;
    // Haversine formula, which stays accurate for points close together. One degree of longitude
    // on the equator gives about 111,195 m.
    const double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would return NaN and
    // upset the distance sort. With 1.0 as the first argument, std::min also turns a NaN into 1.0,
    // so such a coordinate gets half the circumference, about 20,015 km, and sorts towards the
    // end.
    return 2 * kEarthRadiusMeters * std::asin(std::min(1.0, std::sqrt(h)));
}

std::string KLVSpotViewModel::simplifyName(const std::string& name) {
    static const std::pair<std::string, std::string> kPrefixes[] = {{"united states", "USA"},
                                                                    {"russian federation", "Russia"}};
    for (const auto& [prefix, replacement] : kPrefixes) {
        // The match covers whole bytes one for one, so the prefix length is also where the rest of
        // the original begins: "United States, Texas" becomes "USA, Texas".
        if (startsWithIgnoringAsciiCase(name, prefix)) return replacement + name.substr(prefix.size());
    }
    return name;
}

std::optional<std::vector<KLVSpotViewModel>> KLVSpotViewModel::filterSpots(const std::vector<KLVSpotViewModel>& spots,
                                                                           std::int64_t searchType) {
    if (searchType == 0) return spots;
    if (searchType != 1 && searchType != 2) return std::nullopt;
    // Search types are the kinds shifted by one, since 0 means everything: 1 selects kind 0 and 2
    // selects kind 1.
    const std::int32_t wanted = searchType == 1 ? KLVSpotViewModelTypeSpot : KLVSpotViewModelTypeMeteostation;
    std::vector<KLVSpotViewModel> out;
    std::copy_if(spots.begin(), spots.end(), std::back_inserter(out),
                 [&](const KLVSpotViewModel& s) { return s.type == wanted; });
    return out;
}

std::vector<KLVSpotViewModel> KLVSpotViewModel::sortSpotsByDistanceFromLocation(std::vector<KLVSpotViewModel> spots,
                                                                                KLVCoordinate2D location) {
    std::vector<std::pair<double, KLVSpotViewModel>> keyed;
    keyed.reserve(spots.size());
    // Each distance is computed once here instead of twice in every comparison.
    for (auto& s : spots) keyed.emplace_back(KLVDistanceInMeters(location, s.coordinate()), std::move(s));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<KLVSpotViewModel> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

std::vector<KLVSpotViewModel> KLVSpotViewModel::sortSpotsBySmartWithDistanceFromLocation(
    std::vector<KLVSpotViewModel> spots, KLVCoordinate2D location) {
    std::vector<KLVSpotViewModel> popular;
    // Popular entries are copied, not moved, because the fallback and the second loop still read
    // the whole input.
    for (const auto& s : spots)
        if (s.favoriteCount >= 50) popular.push_back(s);
    if (popular.empty()) return sortSpotsByDistanceFromLocation(std::move(spots), location);
    // The others form a set: one per place, none that is among the popular ones. A place is its
    // kind and identifier, since spots and stations are numbered apart.
    std::set<std::pair<std::int32_t, std::string>> seen;
    // Seeding the set with the popular places keeps them out of the second group, including a copy
    // of the same place that carries a count below 50.
    for (const auto& s : popular) seen.emplace(s.type, s.ID);
    std::vector<KLVSpotViewModel> rest;
    for (auto& s : spots)
        if (seen.emplace(s.type, s.ID).second) rest.push_back(std::move(s));
    auto out = sortSpotsByDistanceFromLocation(std::move(popular), location);
    // Popularity outranks distance: a spot with 50 favourites 200 km away comes before one with 49
    // a kilometre away.
    for (auto& s : sortSpotsByDistanceFromLocation(std::move(rest), location)) out.push_back(std::move(s));
    return out;
}

bool KLVSpotSortByFavCount(const KLVSpotViewModel& a, const KLVSpotViewModel& b) {
    // The comparison must stay strict; with >= two equal counts would each precede the other,
    // which std::stable_sort does not allow.
    return a.favoriteCount > b.favoriteCount;
}

std::vector<KLVSpotViewModel> KLVSpotViewModel::sortSpotsByFavCount(std::vector<KLVSpotViewModel> spots) {
    std::stable_sort(spots.begin(), spots.end(), KLVSpotSortByFavCount);
    return spots;
}

std::vector<KLVSpotViewModel> KLVSpotViewModel::sortSpotsByModificationTimestamp(std::vector<KLVSpotViewModel> spots) {
    std::stable_sort(spots.begin(), spots.end(), [](const KLVSpotViewModel& a, const KLVSpotViewModel& b) {
        return a.modificationTimestamp > b.modificationTimestamp;
    });
    return spots;
}

std::ostream& operator<<(std::ostream& os, const KLVSpotViewModel& m) {
    return os << "{" << (m.type == KLVSpotViewModelTypeSpot ? "spot " : "station ") << m.ID << " \"" << m.name
              << "\" (" << m.lat << ", " << m.lon << ") fav " << m.favoriteCount << " tags " << m.tags << "}";
}

void KLVSortSpotViewModels(std::vector<KLVSpotViewModel>& spots,
                           const std::vector<KLVSpotViewModelSortDescriptor>& descriptors) {
    if (descriptors.empty() || spots.size() < 2) return;
    std::stable_sort(spots.begin(), spots.end(), [&](const KLVSpotViewModel& a, const KLVSpotViewModel& b) {
        for (const auto& d : descriptors) {
            // Asking in both directions tells "after" from "equal". With two counts of 60,
            // KLVSpotSortByFavCount says false both ways and the next descriptor decides. Each
            // descriptor must be a non-empty function and a strict order.
            if (d(a, b)) return true;
            if (d(b, a)) return false;
        }
        return false;
    });
}

}  // namespace kelvra
