#pragma once
// Place suggestions for the spot lists, from the platform's local search: one spot view model per
// suggested town or region (`name` = its title, `isSuggestion` set; places with a subtitle, such
// as a town's streets, are left out), and a suggestion resolved to its coordinate. Only the
// latest query's answers reach its completion: an answer to an older text is dropped. The shared service gives the local search the places of the built-in time-zone
// table (the last part of each zone's name, "America/Sao_Paulo" -> "Sao Paulo"). Answers arrive on
// the main queue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/map/local_search.h"

namespace kelvra {

class KLVApplePlacesSearchService {
public:
    using SuggestionsBlock = std::function<void(const std::vector<KLVSpotViewModel>& suggestions)>;
    using SpotBlock = std::function<void(const std::optional<KLVSpotViewModel>& spot, const std::optional<Error>& error)>;

    // Over the shared local search, fed with the time-zone table's places.
    static KLVApplePlacesSearchService& sharedInstance();

    explicit KLVApplePlacesSearchService(LocalSearch& search) : search_(search) {}

    void spotSuggestionsByQuery(const std::string& text, SuggestionsBlock completion);
    // Replaces the previous query; asking the same text again gives a fresh answer.
    // With a hit: a view model at the place's coordinate named `text`.
    void spotForSuggestion(const std::string& text, SpotBlock completion);

    // The places of the time-zone table entries ({"zone": "Europe/Lisbon", "latitude", "longitude"}).
    static std::vector<LocalSearchPlace> placesFromTimeZoneTable(const nlohmann::json& entries);

private:
    LocalSearch& search_;
    std::mutex mutex_;
    std::string latestQuery_;
    SuggestionsBlock searchCompletionBlock_;
};

}  // namespace kelvra
