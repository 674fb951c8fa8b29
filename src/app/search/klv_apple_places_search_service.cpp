/*
 * Answers place-name queries and resolves a chosen name to a coordinate through LocalSearch, over
 * a list joined from the time-zone table and an optional cities file. The shared service installs
 * a provider that builds this list when the search asks for it. A suggestion query stores its text
 * and block under `mutex_`, and its answer is delivered only while that text is still the stored
 * one; resolving a single name keeps no such state. The cities are read with simdjson's on-demand
 * parser, which finds damage only as it walks, so each step of the parsing is checked.
 */
#include "app/search/klv_apple_places_search_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "app/analytics/klv_log.h"
#include "app/core/zonara.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

// Unlike `gazetteerNumber`, this refuses a number written as text.
std::optional<double> tableNumber(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A coordinate of the cities list: a number, or the whole text of one (GeoNames' lists give them
// as texts).
std::optional<double> gazetteerNumber(simdjson::ondemand::value value) {
    // The type is asked first because an on-demand value is meant to be read once, not tried as
    // one type and then another.
    simdjson::ondemand::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) return std::nullopt;
    double number = 0;
    if (type == simdjson::ondemand::json_type::number) {
        if (value.get_double().get(number) != simdjson::SUCCESS) return std::nullopt;
    } else if (type == simdjson::ondemand::json_type::string) {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be the number: "38.72" passes, while "38.72N", " 38.72" and an empty
        // text do not.
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // from_chars accepts "inf" and "nan". A NaN would slip through the range test in
    // `placesFromCities`, since comparing it with 90 is false.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// The towns of a cities list; nullopt when the text is not a whole JSON array.
std::optional<std::vector<LocalSearchPlace>> placesFromCities(const simdjson::padded_string& json) {
    // Nothing may follow the array (the parser reads no further than where the array ends).
    const std::string_view text(json.data(), json.size());
    // Refuses blank text as well as text such as `[...] x`, where the array itself would parse
    // without complaint.
    if (const auto last = text.find_last_not_of(" \t\r\n"); last == std::string_view::npos || text[last] != ']') {
        return std::nullopt;
    }
    // The document and the values taken from it read through the parser and the text, so both must
    // outlive the loop below.
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    if (parser.iterate(json).get(document) != simdjson::SUCCESS) return std::nullopt;
    simdjson::ondemand::array entries;
    if (document.get_array().get(entries) != simdjson::SUCCESS) return std::nullopt;
    std::vector<LocalSearchPlace> places;
    for (auto item : entries) {
        simdjson::ondemand::value entry;
        // Damage inside the array discards the whole list, towns already collected included, so a
        // cut-off file does not pass for a shorter one.
        if (item.get(entry) != simdjson::SUCCESS) return std::nullopt;
        simdjson::ondemand::object object;
        if (entry.get_object().get(object) != simdjson::SUCCESS) continue;  // not an entry: skipped
        std::string name;
        std::optional<double> lat, lon;
        // The fields may come in any order, and keys other than the three below are passed over.
        // When a key is repeated, the last one counts.
        for (auto field : object) {
            std::string_view key;
            if (field.unescaped_key().get(key) != simdjson::SUCCESS) return std::nullopt;
            simdjson::ondemand::value value;
            if (field.value().get(value) != simdjson::SUCCESS) return std::nullopt;
            if (key == "name") {
                std::string_view nameText;
                // A name that is not text becomes empty, which leaves the entry out below.
                name = value.get_string().get(nameText) == simdjson::SUCCESS ? std::string(nameText) : std::string();
            } else if (key == "lat") {
                lat = gazetteerNumber(value);
            } else if (key == "lng") {
                lon = gazetteerNumber(value);
            }
        }
        // The limits themselves are kept: latitude 90 and longitude 180 pass, 90.1 does not.
        if (name.empty() || !lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) continue;
        places.push_back({std::move(name), LocationCoordinate2D{*lat, *lon}});
    }
    return places;
}

// The time-zone table's places and the cities, read afresh for the search that indexes them (it
// keeps its own copy, so nothing else holds them).
std::vector<LocalSearchPlace> gazetteerPlaces() {
    const auto entries = Zonara::importDataBaseFromFile("timezonesDB.json");
    // Without the table the list holds the cities alone, and without the cities file the table's
    // places alone.
    auto all = entries ? KLVApplePlacesSearchService::placesFromTimeZoneTable(*entries) : std::vector<LocalSearchPlace>{};
    auto cities = KLVApplePlacesSearchService::placesFromCitiesFile(KLVApplePlacesSearchService::citiesFilePath());
    all.reserve(all.size() + cities.size());
    all.insert(all.end(), std::make_move_iterator(cities.begin()), std::make_move_iterator(cities.end()));
    return all;
}

}  // namespace

KLVApplePlacesSearchService& KLVApplePlacesSearchService::sharedInstance() {
    // Made once, on first use, and not destroyed, so search callbacks that hold `this` stay valid.
    // The provider is installed before the service can be used.
    static KLVApplePlacesSearchService* service = [] {
        LocalSearch::shared().setPlacesProvider([] { return gazetteerPlaces(); });
        return new KLVApplePlacesSearchService(LocalSearch::shared());
    }();
    return *service;
}

void KLVApplePlacesSearchService::warmUp() {
    // The first call queues the reading; later calls, from whichever thread, queue nothing.
    static std::once_flag once;
    std::call_once(once, [] {
        auto& search = sharedInstance().search_;
        // An empty query answers nothing; asking it reads and indexes the places on the worker.
        globalQueue(QualityOfService::Utility).async([&search] { search.completions("", {}); });
    });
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
        // "America/Argentina/Buenos_Aires" becomes "Buenos_Aires" here and "Buenos Aires" below. A
        // zone without a slash keeps its whole name.
        if (const auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
        std::replace(name.begin(), name.end(), '_', ' ');
        // A zone that ends in a slash has no last part and is left out.
        if (name.empty()) continue;
        places.push_back({std::move(name), LocationCoordinate2D{*lat, *lon}});
    }
    return places;
}

std::vector<LocalSearchPlace> KLVApplePlacesSearchService::placesFromCitiesText(std::string_view json) {
    // The copy adds the padding simdjson needs after the text. Damaged text gives an empty list
    // without the log line `placesFromCitiesFile` writes.
    return placesFromCities(simdjson::padded_string(json)).value_or(std::vector<LocalSearchPlace>{});
}

std::filesystem::path KLVApplePlacesSearchService::citiesFilePath() {
    // A variable set to an empty text counts as unset. The first one with a value decides, even if
    // no file is there: KELVRA_CITIES=/data gives /data/cities.json.
    if (const char* dir = std::getenv("KELVRA_CITIES"); dir && *dir) return std::filesystem::path(dir) / "cities.json";
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
        return std::filesystem::path(cache) / "kelvrapro" / "cities" / "cities.json";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".cache" / "kelvrapro" / "cities" / "cities.json";
    }
    // `placesFromCitiesFile` takes an empty path to mean that there is no list.
    return {};
}

std::vector<LocalSearchPlace> KLVApplePlacesSearchService::placesFromCitiesFile(const std::filesystem::path& path) {
    if (path.empty()) return {};
    // Taking an error code keeps a failed check from throwing. A missing file is no error, as the
    // list is optional, so only bad content is logged.
    std::error_code missing;
    if (!std::filesystem::is_regular_file(path, missing)) return {};
    simdjson::padded_string json;
    if (simdjson::padded_string::load(path.string()).get(json) != simdjson::SUCCESS) return {};
    auto places = placesFromCities(json);
    if (!places) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Place search: the cities list %@ is not JSON", path.string());
        return {};
    }
    return std::move(*places);
}

void KLVApplePlacesSearchService::spotSuggestionsByQuery(const std::string& text, SuggestionsBlock completion) {
    {
        // Text and block change together, so an answer cannot pair one query's text with another's
        // block. The lock ends before the search starts, because the answer takes it too.
        std::lock_guard lock(mutex_);
        latestQuery_ = text;
        searchCompletionBlock_ = std::move(completion);
    }
    search_.completions(text, [this, text](const std::vector<LocalSearchCompletion>& results) {
        SuggestionsBlock block;
        {
            std::lock_guard lock(mutex_);
            // If "Lis" is followed by "Lisb", an answer to "Lis" finds "Lisb" stored and is
            // dropped. When the same text is asked twice, the block of the later call is the one
            // used.
            if (text != latestQuery_) return;
            // Copied out so that it runs without the lock and may itself start a new query.
            block = searchCompletionBlock_;
        }
        if (!block) return;
        std::vector<KLVSpotViewModel> spots;
        for (const auto& result : results) {
            if (!result.subtitle.empty()) continue;
            KLVSpotViewModel spot;
            spot.name = result.title;
            spot.simplifiedName = KLVSpotViewModel::simplifyName(result.title);
            // Only the names are filled in. The coordinate comes from `spotForSuggestion` once a
            // suggestion is chosen.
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
        // A miss hands on the search's own error, if it gave one, along with no spot.
        if (!place) return completion(std::nullopt, error);
        KLVSpotViewModel spot;
        // The spot keeps the text that was asked for, so it matches the suggestion the user chose,
        // and only the coordinate comes from the place.
        spot.name = text;
        spot.simplifiedName = KLVSpotViewModel::simplifyName(text);
        spot.lat = place->coordinate.latitude;
        spot.lon = place->coordinate.longitude;
        completion(spot, std::nullopt);
    });
}

}  // namespace kelvra
