/*
 * Turns a comma-separated favourites list into JSON records, and builds the process-wide starting
 * list from the environment on first use.
 */
#include "devbackend/favorite_fixtures.h"

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

namespace kelvra::devbackend {

nlohmann::json favoriteRecordsFromList(std::string_view list) {
    nlohmann::json records = nlohmann::json::array();
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        // The mark is cut off before the digit check, so "m7" becomes item "7" of type
        // "meteostation", and a lone "m" is left empty and skipped.
        const bool station = !entry.empty() && entry.front() == 'm';
        if (station) entry.remove_prefix(1);
        if (entry.empty() || entry.find_first_not_of("0123456789") != std::string_view::npos) continue;
        // The oldest stamp: anything the application sends for the same item wins.
        records.push_back({{"itemID", std::string(entry)},
                           {"type", station ? "meteostation" : "spot"},
                           {"modificationTimestamp", 1},
                           {"deleted", 0}});
    }
    return records;
}

// The static is initialised once, even with concurrent first calls, so later changes to the
// variable go unseen and the reference stays valid.
const nlohmann::json& startingFavorites() {
    static const nlohmann::json records = [] {
        const char* list = std::getenv("KELVRA_DEVBACKEND_FAVORITES");
        return favoriteRecordsFromList(list ? list : "");
    }();
    return records;
}

}  // namespace kelvra::devbackend
