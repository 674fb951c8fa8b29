#pragma once
// The time zone of a place from its coordinates.
//
// A table of reference points, each tagged with a zone name, is shipped as the resource
// "timezonesDB.json" (generated at build time from tzdata's zone1970.tab). The zone of a position is
// that of the nearest reference point inside the first of a series of growing squares around it
// that holds any point; when none is found, or the platform does not know the point's zone, the
// system time zone. The table is read and indexed once, on the first lookup; lookups may come from
// any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/core/point_quad_tree.h"
#include "platform/foundation/time_zone.h"
#include "platform/services/location_source.h"

namespace kelvra {

class ZonaraItem {
public:
    ZonaraItem(Location location, std::string code) : location_(std::move(location)), code_(std::move(code)) {}
    static std::shared_ptr<const ZonaraItem> initWithLat(double lat, double lon, std::string code) {
        return std::make_shared<const ZonaraItem>(Location(lat, lon, 0, Date()), std::move(code));
    }

    const Location& location() const { return location_; }
    const std::string& code() const { return code_; }
    // x = longitude, y = latitude.
    std::pair<double, double> point() const { return {location_.coordinate().longitude, location_.coordinate().latitude}; }

private:
    Location location_;
    std::string code_;
};

using ZonaraTree = PointQuadTree<std::shared_ptr<const ZonaraItem>>;

class Zonara {
public:
    // The shared object over the built-in table.
    static Zonara& sharedInstance();

    // Over the built-in table ("timezonesDB.json").
    Zonara();
    // Over the given entries (a JSON array as in the table), for tests.
    explicit Zonara(nlohmann::json entries);
    Zonara(const Zonara&) = delete;
    Zonara& operator=(const Zonara&) = delete;

    TimeZone timeZoneWithLocation(const Location& location);
    // The same zone: the country code does not narrow the search.
    TimeZone timeZoneWithLocation(const Location& location, const std::optional<std::string>& countryCode);

    // The index of the table, built on the first call.
    const ZonaraTree& tree();

    // The parsed JSON of a resource (the application's resources, then the generated ones of the
    // build tree); none when it is missing or malformed.
    static std::optional<nlohmann::json> importDataBaseFromFile(const std::string& name);
    // An index over (-180, -90, 180, 90) of the entries with a numeric "latitude" and "longitude"
    // (numbers or numeric texts) in range and a "zone" text.
    static std::unique_ptr<ZonaraTree> p_prepareTreeWithTimeZones(const nlohmann::json& entries);
    // The nearest item within the first square (half-sizes 2, 4, ... 18 degrees) that holds any.
    static std::shared_ptr<const ZonaraItem> closesZoneInfoWithLocation(const Location& location, const ZonaraTree& tree);

private:
    std::optional<nlohmann::json> entries_;  // none: read the resource
    std::once_flag built_;
    std::unique_ptr<ZonaraTree> tree_;
};

// The zone of a location (the shared Zonara).
TimeZone timeZone(const Location& location);
// The zone of a placemark: its location's, whatever its "CountryCode"; the system zone without a
// location.
TimeZone timeZone(const Placemark& placemark);

}  // namespace kelvra
