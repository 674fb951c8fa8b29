/*
 * Turns a position into a time zone by looking for the nearest reference point in a quad tree. The
 * free functions go through the shared object, whose lookup gets the tree, searches it in widening
 * squares and resolves the zone name of the item found. The tree is the state that lookups share:
 * it is built behind a once flag and only read afterwards. Unusable data leaves fewer points in
 * the tree instead of raising an error.
 */
#include "app/core/zonara.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include "app/categories/safe_values.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/decimal.h"

namespace kelvra {
namespace {

constexpr const char* kTimezonesDB = "timezonesDB.json";

// Accepts both spellings of a coordinate, so 48.85 and "48.85" both count. A null pointer or any
// other JSON type gives none, and the caller then drops the entry.
std::optional<double> coordinateValue(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return parseDouble(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<nlohmann::json> readJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    // The last argument turns parse exceptions off: malformed text comes back as a discarded
    // value, which becomes none below.
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

}  // namespace

Zonara& Zonara::sharedInstance() {
    // Allocated once and never deleted, so a lookup made during static destruction still finds a
    // live object.
    static Zonara* shared = new Zonara();
    return *shared;
}

Zonara::Zonara() = default;

Zonara::Zonara(nlohmann::json entries) : entries_(std::move(entries)) {}

const ZonaraTree& Zonara::tree() {
    // Concurrent first callers wait here until one of them has built the tree. If the build
    // throws, the flag stays unset and the next call tries again.
    std::call_once(built_, [this] {
        const auto entries = entries_ ? entries_ : importDataBaseFromFile(kTimezonesDB);
        tree_ = p_prepareTreeWithTimeZones(entries ? *entries : nlohmann::json::array());
    });
    return *tree_;
}

std::optional<nlohmann::json> Zonara::importDataBaseFromFile(const std::string& name) {
    // The first path found settles the matter: a malformed file there gives none, without a try at
    // the build tree.
    if (auto path = Bundle::main().pathForResource(name); !path.empty()) return readJson(path);
#ifdef KELVRA_TIMEZONES_DB_BUILD_PATH
    // Not installed: the generated resources of the build tree.
    const Bundle generated("", "", "", std::filesystem::path(KELVRA_TIMEZONES_DB_BUILD_PATH).parent_path());
    if (auto path = generated.pathForResource(name); !path.empty()) return readJson(path);
#endif
    return std::nullopt;
}

std::unique_ptr<ZonaraTree> Zonara::p_prepareTreeWithTimeZones(const nlohmann::json& entries) {
    auto tree = std::make_unique<ZonaraTree>(QuadTreeRect{-180, -90, 180, 90});
    if (!entries.is_array()) return tree;
    for (const auto& entry : entries) {
        if (!entry.is_object()) continue;
        const auto lat = coordinateValue(klvValueForKey(entry, "latitude"));
        const auto lon = coordinateValue(klvValueForKey(entry, "longitude"));
        const auto* zone = klvValueForKey(entry, "zone");
        if (!lat || !lon || !zone || !zone->is_string()) continue;
        auto item = ZonaraItem::initWithLat(*lat, *lon, zone->get<std::string>());
        // The tree takes x before y, hence longitude first, while initWithLat takes the latitude
        // first.
        tree->insert(*lon, *lat, std::move(item));
    }
    return tree;
}

std::shared_ptr<const ZonaraItem> Zonara::closesZoneInfoWithLocation(const Location& location, const ZonaraTree& tree) {
    const double x = location.coordinate().longitude;
    const double y = location.coordinate().latitude;
    std::shared_ptr<const ZonaraItem> best;
    double bestDistance = std::numeric_limits<double>::max();
    bool found = false;
    // The half-size h grows by 2 degrees until a square holds a point. With the only point 5
    // degrees east, h = 2 and 4 find nothing and h = 6 finds it.
    for (double h = 2; h < 20 && !found; h += 2) {
        tree.search(QuadTreeRect{x - h, y - h, x + h, y + h}, [&](const std::shared_ptr<const ZonaraItem>& item) {
            found = true;
            const double d = location.distanceFromLocation(item->location());
            if (d < bestDistance) {
                bestDistance = d;
                best = item;
            }
        });
    }
    return best;
}

TimeZone Zonara::timeZoneWithLocation(const Location& location) {
    if (auto item = closesZoneInfoWithLocation(location, tree())) {
        if (auto zone = TimeZone::named(item->code())) return *zone;
    }
    return TimeZone::system();
}

TimeZone Zonara::timeZoneWithLocation(const Location& location, const std::optional<std::string>& countryCode) {
    if (!countryCode) return timeZoneWithLocation(location);
    if (auto item = closesZoneInfoWithLocation(location, tree())) {
        if (auto zone = TimeZone::named(item->code())) return *zone;
    }
    // Reached when no point is near or its zone name is unknown; the lookup runs again there and
    // ends in the system zone.
    return timeZoneWithLocation(location);
}

TimeZone timeZone(const Location& location) { return Zonara::sharedInstance().timeZoneWithLocation(location); }

TimeZone timeZone(const Placemark& placemark) {
    if (!placemark.location) return TimeZone::system();
    const auto* code = klvValueForKey(placemark.addressDictionary, "CountryCode");
    std::optional<std::string> countryCode;
    if (code && code->is_string()) countryCode = code->get<std::string>();
    return Zonara::sharedInstance().timeZoneWithLocation(*placemark.location, countryCode);
}

}  // namespace kelvra
