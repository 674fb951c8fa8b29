#include "app/search/klv_apple_places_search_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/core/zonara.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

std::optional<double> tableNumber(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A number, or the text of one (GeoNames' lists give coordinates as texts).
std::optional<double> gazetteerNumber(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The time-zone table's places and the cities, read once per run by whoever asks first (a search
// waits for a read under way). Never freed: a read on a worker may outlast the program's end.
const std::vector<LocalSearchPlace>& gazetteerPlaces() {
    static const auto* places = new std::vector<LocalSearchPlace>([] {
        const auto entries = Zonara::importDataBaseFromFile("timezonesDB.json");
        auto all = entries ? KLVApplePlacesSearchService::placesFromTimeZoneTable(*entries)
                           : std::vector<LocalSearchPlace>{};
        auto cities =
            KLVApplePlacesSearchService::placesFromCitiesFile(KLVApplePlacesSearchService::citiesFilePath());
        all.insert(all.end(), std::make_move_iterator(cities.begin()), std::make_move_iterator(cities.end()));
        return all;
    }());
    return *places;
}

}  // namespace

KLVApplePlacesSearchService& KLVApplePlacesSearchService::sharedInstance() {
    static KLVApplePlacesSearchService* service = [] {
        LocalSearch::shared().setPlacesProvider([] { return gazetteerPlaces(); });
        return new KLVApplePlacesSearchService(LocalSearch::shared());
    }();
    return *service;
}

void KLVApplePlacesSearchService::warmUp() {
    (void)sharedInstance();
    globalQueue(QualityOfService::Utility).async([] { (void)gazetteerPlaces(); });
}

std::vector<LocalSearchPlace> KLVApplePlacesSearchService::placesFromTimeZoneTable(const nlohmann::json& entries) {
    std::vector<LocalSearchPlace> places;
    if (!entries.is_array()) return places;
    for (const auto& entry : entries) {
        if (!entry.is_object()) continue;
        const auto zone = entry.find("zone");
        const auto lat = tableNumber(entry, "latitude");
        const auto lon = tableNumber(entry, "longitude");
        if (zone == entry.end() || !zone->is_string() || !lat || !lon) continue;
        std::string name = zone->get<std::string>();
        if (const auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
        std::replace(name.begin(), name.end(), '_', ' ');
        if (name.empty()) continue;
        places.push_back({std::move(name), LocationCoordinate2D{*lat, *lon}});
    }
    return places;
}

std::vector<LocalSearchPlace> KLVApplePlacesSearchService::placesFromCitiesTable(const nlohmann::json& entries) {
    std::vector<LocalSearchPlace> places;
    if (!entries.is_array()) return places;
    places.reserve(entries.size());
    for (const auto& entry : entries) {
        if (!entry.is_object()) continue;
        const auto name = entry.find("name");
        if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) continue;
        const auto lat = gazetteerNumber(entry, "lat");
        const auto lon = gazetteerNumber(entry, "lng");
        if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) continue;
        places.push_back({name->get<std::string>(), LocationCoordinate2D{*lat, *lon}});
    }
    return places;
}

std::filesystem::path KLVApplePlacesSearchService::citiesFilePath() {
    if (const char* dir = std::getenv("KELVRA_CITIES"); dir && *dir) return std::filesystem::path(dir) / "cities.json";
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
        return std::filesystem::path(cache) / "kelvrapro" / "cities" / "cities.json";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".cache" / "kelvrapro" / "cities" / "cities.json";
    }
    return {};
}

std::vector<LocalSearchPlace> KLVApplePlacesSearchService::placesFromCitiesFile(const std::filesystem::path& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const auto entries = nlohmann::json::parse(in, nullptr, false);
    if (entries.is_discarded()) {
        KLVLogMessage(2, __func__, nullptr, "Place search: the cities list %@ is not JSON", path.string());
        return {};
    }
    return placesFromCitiesTable(entries);
}

void KLVApplePlacesSearchService::spotSuggestionsByQuery(const std::string& text, SuggestionsBlock completion) {
    {
        std::lock_guard lock(mutex_);
        latestQuery_ = text;
        searchCompletionBlock_ = std::move(completion);
    }
    search_.completions(text, [this, text](const std::vector<LocalSearchCompletion>& results) {
        SuggestionsBlock block;
        {
            std::lock_guard lock(mutex_);
            if (text != latestQuery_) return;
            block = searchCompletionBlock_;
        }
        if (!block) return;
        std::vector<KLVSpotViewModel> spots;
        for (const auto& result : results) {
            if (!result.subtitle.empty()) continue;
            KLVSpotViewModel spot;
            spot.name = result.title;
            spot.simplifiedName = KLVSpotViewModel::simplifyName(result.title);
            spot.isSuggestion = true;
            spots.push_back(std::move(spot));
        }
        block(spots);
    });
}

void KLVApplePlacesSearchService::spotForSuggestion(const std::string& text, SpotBlock completion) {
    search_.search(text, [text, completion = std::move(completion)](const std::optional<LocalSearchPlace>& place,
                                                                      const std::optional<Error>& error) {
        if (!completion) return;
        if (!place) return completion(std::nullopt, error);
        KLVSpotViewModel spot;
        spot.name = text;
        spot.simplifiedName = KLVSpotViewModel::simplifyName(text);
        spot.lat = place->coordinate.latitude;
        spot.lon = place->coordinate.longitude;
        completion(spot, std::nullopt);
    });
}

}  // namespace kelvra
