#include "app/search/klv_apple_places_search_service.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/core/zonara.h"

namespace kelvra {
namespace {

std::optional<double> tableNumber(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

KLVApplePlacesSearchService& KLVApplePlacesSearchService::sharedInstance() {
    static KLVApplePlacesSearchService* service = [] {
        LocalSearch::shared().setPlacesProvider([] {
            const auto entries = Zonara::importDataBaseFromFile("timezonesDB.json");
            return entries ? placesFromTimeZoneTable(*entries) : std::vector<LocalSearchPlace>{};
        });
        return new KLVApplePlacesSearchService(LocalSearch::shared());
    }();
    return *service;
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
