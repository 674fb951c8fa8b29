// The favourites a user's list starts with ($KELVRA_DEVBACKEND_FAVORITES): the list's parsing,
// and a first "saveUserFavorites" of any user answered with them, where what a client sends later
// wins.

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "devbackend/favorite_fixtures.h"
#include "devbackend_fixture.h"

namespace kelvra::testing {
namespace {

using nlohmann::json;

// Checks the parsing of the favourites list directly, then its effect through a backend process.
// The parsing test needs no server and shows which entries survive. The process test sets the
// variable, starts a backend and posts lists as two users, reading each merged reply through
// ids(), where a trailing "-" marks a removed record.
TEST(FavoriteFixtures, ListGivesSpotsAndMarkedStationsAndSkipsMalformedEntries) {
    const json records = devbackend::favoriteRecordsFromList(" 3, m7 ,x1,,m,12a,1");
    ASSERT_EQ(records.size(), 3u) << records;
    EXPECT_EQ(records[0], json({{"itemID", "3"}, {"type", "spot"}, {"modificationTimestamp", 1}, {"deleted", 0}}));
    EXPECT_EQ(records[1]["itemID"], "7");
    EXPECT_EQ(records[1]["type"], "meteostation");
    EXPECT_EQ(records[2]["itemID"], "1");
    EXPECT_TRUE(devbackend::favoriteRecordsFromList("").empty());
}

json saveFavorites(const DevBackendProcess& backend, const std::string& userID, const json& list) {
    httplib::Client client(backend.host(), backend.port());
    client.set_read_timeout(10, 0);
    const auto res = client.Post("/apiV9.php?method=saveUserFavorites&userID=" + userID,
                                 httplib::Params{{"favorites", list.dump()}});
    EXPECT_TRUE(res);
    // A failed post gives null JSON, and an unparsable body a discarded value instead of an
    // exception.
    return res ? json::parse(res->body, nullptr, false)["response"] : json();
}

std::string ids(const json& list) {
    std::string out;
    for (const auto& record : list) {
        out += record["itemID"].get<std::string>() + (record["deleted"] == 1 ? "-" : "") + " ";
    }
    return out;
}

TEST(FavoriteFixtures, EveryUsersFirstListHoldsThemAndNewerChangesWin) {
    ::setenv("KELVRA_DEVBACKEND_FAVORITES", "3,m7", 1);
    // The variable is set only around this construction, so that backends started by later tests
    // do not inherit the list.
    DevBackendProcess backend;
    ::unsetenv("KELVRA_DEVBACKEND_FAVORITES");

    EXPECT_EQ(ids(saveFavorites(backend, "device-a", json::array())), "3 7 ");
    // Timestamp 100 is newer than the 1 that list records carry, so the removal of spot 3 wins.
    // Its record stays in the reply with deleted set to 1, hence "3-".
    const json removal = {{{"itemID", "3"}, {"type", "spot"}, {"modificationTimestamp", 100}, {"deleted", 1}},
                          {{"itemID", "9"}, {"type", "spot"}, {"modificationTimestamp", 100}, {"deleted", 0}}};
    EXPECT_EQ(ids(saveFavorites(backend, "device-a", removal)), "3- 7 9 ");
    EXPECT_EQ(ids(saveFavorites(backend, "device-a", json::array())), "3- 7 9 ") << "seeded only once";
    EXPECT_EQ(ids(saveFavorites(backend, "1001", json::array())), "3 7 ") << "another user starts with them too";
}

}  // namespace
}  // namespace kelvra::testing
