#pragma once
// The favourites that every user's list starts with (signed in or not, since the application
// synchronises its favourites at every start), so that a fresh program shows a favourites list.
// Read once from $KELVRA_DEVBACKEND_FAVORITES: a comma-separated list of spot ids, with station ids
// marked "m" ("3,1,m7": spots 3 and 1, station 7). Unset or empty: none. A list is keyed by item
// id, as the application's is: give a spot and a station of the same id and only the later stays.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kelvra::devbackend {

// The records ({"itemID", "type": "spot" or "meteostation", "modificationTimestamp": 1,
// "deleted": 0}) of such a list; malformed entries are left out.
nlohmann::json favoriteRecordsFromList(std::string_view list);
// Those of $KELVRA_DEVBACKEND_FAVORITES, read at the first call.
const nlohmann::json& startingFavorites();

}  // namespace kelvra::devbackend
