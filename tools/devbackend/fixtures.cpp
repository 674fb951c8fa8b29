/*
 * Builds a repeatable set of spots and stations around a table of coastal places and answers
 * lookups by id or by distance. The constructor draws the coastal fixtures from one random stream,
 * so the order of the draws is part of the result: a draw added or removed shifts what is drawn
 * after it. It then reshapes the second and third spots and appends the home spot. The lookups
 * return pointers into the vectors, which hold only while the Fixtures object lives.
 */
#include "devbackend/fixtures.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <set>

#include "devbackend/random.h"

namespace kelvra::devbackend {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

const char* const kSyllables[] = {"ka", "lo", "mi", "ra", "ve", "sun", "tor", "bel", "mar", "vin", "do",
                                  "sel", "an", "ri", "ko", "ta", "nel", "sa", "gu", "fen", "or", "li",
                                  "bra", "zo", "pe", "wen", "cal", "dru", "hal", "ny", "qui", "es"};
// A few names carry letters beyond ASCII, as real place names do.
const char* const kAccentedSyllables[] = {"lé", "mü", "rå", "ño", "çe", "ø"};
// Each pattern must contain "%s": fill() replaces the first one, and std::string::replace throws
// std::out_of_range when there is none.
const char* const kSpotPatterns[] = {"%s Bay", "%s Point", "%s Beach", "%s Reef", "%s Cove", "%s Lagoon",
                                     "%s Flats", "%s Spit", "%s Sands", "Cape %s", "Port %s", "%s Head",
                                     "%s Shoal"};
// The ski resort's valley and the names it goes by.
constexpr CoastalPlace kResortPlace{"Chamonix", 45.924, 6.870, "Europe/Paris", "FR"};
const char* const kResortPatterns[] = {"%s Valley", "Col de %s", "Mont %s", "%s Peaks"};
const char* const kStationPatterns[] = {"%s Station", "%s Buoy", "%s Pier", "%s Lighthouse", "%s Harbour Mast",
                                        "%s Beach Station"};

std::string word(Random& r) {
    std::string w;
    const int count = r.chance(0.6) ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        if (r.chance(0.04))
            w += kAccentedSyllables[r.between(0, std::size(kAccentedSyllables) - 1)];
        else
            w += kSyllables[r.between(0, std::size(kSyllables) - 1)];
    }
    // Only an ASCII first letter is raised. A word that starts with "ño", "çe" or "ø" begins with
    // a byte of a UTF-8 sequence, which must stay as it is or the text would be broken.
    w[0] = static_cast<char>(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 'a' + 'A' : w[0]);
    return w;
}

std::string fill(const char* pattern, const std::string& w) {
    std::string out(pattern);
    out.replace(out.find("%s"), 2, w);
    return out;
}

// A unique name from the patterns; a clash gets the next free number.
std::string uniqueName(Random& r, const char* const* patterns, int patternCount, std::set<std::string>& used) {
    std::string name = fill(patterns[r.between(0, patternCount - 1)], word(r));
    std::string candidate = name;
    for (int n = 2; used.count(candidate); ++n) candidate = name + " " + std::to_string(n);
    used.insert(candidate);
    return candidate;
}

// Five decimals (about a metre), written the way they read.
double round5(double value) { return std::round(value * 1e5) / 1e5; }

// A point `km` away from (lat, lon) on the given bearing.
std::pair<double, double> offset(double lat, double lon, double km, double bearingDegrees) {
    const double b = bearingDegrees * kDegToRad;
    const double newLat = lat + km * std::cos(b) / 110.57;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is about
    // 55.7 km, so 10 km due east adds about 0.18 to the longitude. Near the poles the cosine
    // approaches zero and the result is of no use.
    const double newLon = lon + km * std::sin(b) / (111.32 * std::cos(lat * kDegToRad));
    return {round5(newLat), round5(newLon)};
}

std::vector<std::string> spotTypes(Random& r) {
    struct Odds { const char* type; double chance; };
    static const Odds odds[] = {{"kite", 0.45}, {"surf", 0.35}, {"windsurf", 0.25}, {"fish", 0.15},
                                {"marina", 0.10}, {"sup", 0.10},  {"brand-spot", 0.03}};
    std::vector<std::string> types;
    for (const auto& o : odds)
        if (r.chance(o.chance)) types.push_back(o.type);
    // The odds are drawn independently and all miss for about 18 spots in 100; this extra draw
    // ensures that no spot is left without a type.
    if (types.empty()) types.push_back(r.chance(0.5) ? "kite" : "surf");
    return types;
}

}  // namespace

double distanceKm(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
    const double dp = p2 - p1, dl = (lon2 - lon1) * kDegToRad;
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Haversine formula. Rounding can lift the root slightly above 1 for opposite points, where
    // asin would give NaN, hence the min. One degree of latitude comes out as about 111.2 km.
    return 2 * 6371.0 * std::asin(std::min(1.0, std::sqrt(a)));
}

// The country code stays internal: neither this object nor the station's carries it.
nlohmann::json FixtureSpot::toJson() const {
    return {{"id", id},          {"name", name},   {"lat", lat},
            {"lon", lon},        {"tz_name", timeZone}, {"types", types},
            {"favoriteCount", favoriteCount}, {"aliases", aliases}, {"deleted", false}};
}

nlohmann::json FixtureStation::toJson() const {
    return {{"meteostationID", id}, {"name", name}, {"lat", lat}, {"lon", lon}, {"tz_name", timeZone},
            {"favoriteCount", favoriteCount}, {"disabled", disabled}};
}

Fixtures::Fixtures(std::uint64_t seed) : seed_(seed) {
    Random r(mixHash(seed, 0xF1C7));
    std::set<std::string> spotNames, stationNames;
    for (const auto& place : coastalPlaces()) {
        const int spotCount = r.between(2, 4);
        for (int i = 0; i < spotCount; ++i) {
            FixtureSpot s;
            // Ids follow the position, starting at 1, which spot() relies on for its direct
            // lookup.
            s.id = static_cast<int>(spots_.size()) + 1;
            s.name = uniqueName(r, kSpotPatterns, std::size(kSpotPatterns), spotNames);
            std::tie(s.lat, s.lon) = offset(place.lat, place.lon, r.uniform(0.5, 8), r.uniform(0, 360));
            s.timeZone = place.timeZone;
            s.countryCode = place.countryCode;
            s.types = spotTypes(r);
            const double u = r.unit();
            // The cube favours small counts: a draw of 0.5 gives 375, one of 0.9 about 2187.
            s.favoriteCount = static_cast<int>(u * u * u * 3000);
            if (r.chance(0.15)) {
                std::string alias = word(r);
                std::transform(alias.begin(), alias.end(), alias.begin(),
                               [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
                s.aliases = alias;
            }
            spots_.push_back(std::move(s));
        }
        const int stationCount = r.between(1, 2);
        for (int i = 0; i < stationCount; ++i) {
            FixtureStation st;
            st.id = std::to_string(stations_.size() + 1);
            st.name = uniqueName(r, kStationPatterns, std::size(kStationPatterns), stationNames);
            std::tie(st.lat, st.lon) = offset(place.lat, place.lon, r.uniform(0.2, 5), r.uniform(0, 360));
            st.timeZone = place.timeZone;
            st.countryCode = place.countryCode;
            st.favoriteCount = static_cast<int>(r.unit() * r.unit() * 400);
            st.disabled = r.chance(0.05);
            stations_.push_back(std::move(st));
        }
    }
    // The third spot is a brand spot (its attributes carry the brand's text and page).
    if (spots_.size() >= 3 && std::find(spots_[2].types.begin(), spots_[2].types.end(), "brand-spot") == spots_[2].types.end())
        spots_[2].types.push_back("brand-spot");
    // The second spot is a ski resort (its attributes carry the lift altitudes and the region
    // "Haute-Savoie"; the spot screen heads its forecast with the snow panel). It lies where such a
    // resort is, in the Alps above Chamonix, under a mountain name, not on the coast it was drawn
    // for. Its own stream of draws leaves every other fixture as it was.
    if (spots_.size() >= 2) {
        // The reference must not be used beyond this block, since the later push_back of the home
        // spot may move the vector's elements. The id, favourite count and alias stay as drawn for
        // the coast.
        FixtureSpot& resort = spots_[1];
        Random mountain(mixHash(seed, 0x5C1));
        // No spot carries the coastal name any more, so it is released before the mountain name
        // enters the same set.
        spotNames.erase(resort.name);
        resort.name = uniqueName(mountain, kResortPatterns, std::size(kResortPatterns), spotNames);
        std::tie(resort.lat, resort.lon) = offset(kResortPlace.lat, kResortPlace.lon, mountain.uniform(1, 6),
                                                  mountain.uniform(0, 360));
        resort.timeZone = kResortPlace.timeZone;
        resort.countryCode = kResortPlace.countryCode;
        resort.types = {"ski-resort"};
    }
    // The home screen's default map spot, where the small map's camera starts (Tarifa).
    FixtureSpot home;
    // This id does not follow the position, so the home spot is appended last, where it cannot
    // shift the ids of the numbered run.
    home.id = kHomeMapSpotID;
    home.name = "Tarifa Los Lances";
    home.lat = 36.0143;
    home.lon = -5.6044;
    home.timeZone = "Europe/Madrid";
    home.countryCode = "ES";
    home.types = {"kite", "surf"};
    home.favoriteCount = 2400;
    spots_.push_back(std::move(home));
}

const FixtureSpot* Fixtures::spot(int id) const {
    // Numbered spots sit at index id - 1, so spot 42 is read from index 41, and the id comparison
    // confirms it. The home spot fails this test and is found by the scan below; an unknown id
    // gives null.
    if (id >= 1 && id <= static_cast<int>(spots_.size()) && spots_[static_cast<std::size_t>(id - 1)].id == id)
        return &spots_[static_cast<std::size_t>(id - 1)];
    for (const auto& s : spots_)
        if (s.id == id) return &s;
    return nullptr;
}

// Ids are compared as text, so "07" does not find station "7".
const FixtureStation* Fixtures::station(const std::string& id) const {
    for (const auto& s : stations_)
        if (s.id == id) return &s;
    return nullptr;
}

namespace {
template <typename T>
std::vector<const T*> near(const std::vector<T>& all, double lat, double lon, double radiusKm) {
    // The distance is kept beside each pointer so that sorting does not compute it again for every
    // comparison.
    std::vector<std::pair<double, const T*>> found;
    for (const auto& item : all) {
        const double d = distanceKm(lat, lon, item.lat, item.lon);
        if (d <= radiusKm) found.emplace_back(d, &item);
    }
    // Comparing the distance alone, with a stable sort, leaves equally distant items in id order,
    // so the answer is repeatable.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const T*> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}
}  // namespace

std::vector<const FixtureSpot*> Fixtures::spotsNear(double lat, double lon, double radiusKm) const {
    return near(spots_, lat, lon, radiusKm);
}

std::vector<const FixtureStation*> Fixtures::stationsNear(double lat, double lon, double radiusKm) const {
    return near(stations_, lat, lon, radiusKm);
}

nlohmann::json Fixtures::toJson() const {
    nlohmann::json spots = nlohmann::json::array(), stations = nlohmann::json::array();
    for (const auto& s : spots_) spots.push_back(s.toJson());
    for (const auto& s : stations_) stations.push_back(s.toJson());
    return {{"seed", seed_}, {"spots", std::move(spots)}, {"stations", std::move(stations)}};
}

}  // namespace kelvra::devbackend
