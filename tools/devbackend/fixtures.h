#pragma once
// The fixture world of the development backend: spots and weather stations on real coasts (the
// coordinates of well-known coastal places, names of our own), generated from a seed. The same seed
// always gives the same world; spot ids run from 1 (then comes the home map spot 23140) and station
// ids from "1" whatever the seed, so a test can ask for spot 42 without knowing the seed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvra::devbackend {

// The time the fixture catalogue was last changed (2024-01-01 00:00 UTC): the synchronisation
// dates that a copy of the catalogue carries (the spots database seed), so that a client holding
// it asks only for what changed later.
inline constexpr std::int64_t kFixtureCatalogueTimestamp = 1704067200;

// A well-known coastal place the fixtures are scattered around.
struct CoastalPlace {
    const char* name;        // for reading the table only; never shown
    double lat, lon;
    const char* timeZone;    // IANA id
    const char* countryCode; // ISO 3166-1 alpha-2
};
const std::vector<CoastalPlace>& coastalPlaces();

struct FixtureSpot {
    int id = 0;
    std::string name;
    double lat = 0, lon = 0;
    std::string timeZone;
    std::string countryCode;
    std::vector<std::string> types;  // backend type strings: "kite", "surf", "fish", "marina", ...
    int favoriteCount = 0;
    std::string aliases;

    // The backend's spot object: "id", "name", "lat", "lon", "tz_name", "types", "favoriteCount",
    // "aliases", "deleted".
    nlohmann::json toJson() const;
};

struct FixtureStation {
    std::string id;  // decimal text
    std::string name;
    double lat = 0, lon = 0;
    std::string timeZone;
    std::string countryCode;
    int favoriteCount = 0;
    bool disabled = false;

    // The backend's station object: "meteostationID", "name", "lat", "lon", "tz_name",
    // "favoriteCount", "disabled".
    nlohmann::json toJson() const;
};

class Fixtures {
public:
    // A spot outside the numbered run: the home screen's default map spot.
    static constexpr int kHomeMapSpotID = 23140;

    explicit Fixtures(std::uint64_t seed);

    std::uint64_t seed() const { return seed_; }
    const std::vector<FixtureSpot>& spots() const { return spots_; }
    const std::vector<FixtureStation>& stations() const { return stations_; }

    const FixtureSpot* spot(int id) const;
    const FixtureStation* station(const std::string& id) const;

    // Within radiusKm of the point, nearest first.
    std::vector<const FixtureSpot*> spotsNear(double lat, double lon, double radiusKm) const;
    std::vector<const FixtureStation*> stationsNear(double lat, double lon, double radiusKm) const;

    // Everything, for comparing two worlds and for the debug endpoint.
    nlohmann::json toJson() const;

private:
    std::uint64_t seed_;
    std::vector<FixtureSpot> spots_;
    std::vector<FixtureStation> stations_;
};

// Great-circle distance in kilometres.
double distanceKm(double lat1, double lon1, double lat2, double lon2);

}  // namespace kelvra::devbackend
