// A spot added through "addNewSpot" reaches every client's next spot synchronisation.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "devbackend/fixtures.h"
#include "devbackend_fixture.h"

namespace kelvra::testing {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture object for each test, and with it a new backend, so both tests
// can start from a catalogue with no additions.
class AddNewSpotTest : public ::testing::Test {
protected:
    // `query` starts with the method's name and goes into the URL as it stands, so its values must
    // already be percent-encoded. A body that is not JSON gives a discarded value instead of an
    // exception, and a failed request is recorded as a failure and gives null.
    json rpc(const std::string& query) {
        httplib::Client client(backend.host(), backend.port());
        client.set_read_timeout(10, 0);
        const auto res = client.Get("/apiV9.php?method=" + query);
        EXPECT_TRUE(res);
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    // What a client that last synchronised at `since` is sent.
    json changedPublicSpots(long long since = devbackend::kFixtureCatalogueTimestamp) {
        return rpc("getPublicSpots&page=0&timestamp=" + std::to_string(since))["response"];
    }

    DevBackendProcess backend;
};

TEST_F(AddNewSpotTest, TheNewSpotComesWithTheNextSynchronisation) {
    ASSERT_TRUE(changedPublicSpots()["spots"].empty()) << "nothing changed since the catalogue";

    // The ampersand has to be sent as %26, or it would end the name and start another parameter.
    const json added = rpc("addNewSpot&name=Bay%20%26%20Beach&lat=43.500000&lon=-16.250000");
    ASSERT_EQ(added["status"], "success") << added;
    const int id = added["response"]["ID"].get<int>();

    const json sync = changedPublicSpots();
    ASSERT_EQ(sync["spots"].size(), 1u) << sync;
    const json& spot = sync["spots"][0];
    EXPECT_EQ(spot["id"], id);
    EXPECT_EQ(spot["name"], "Bay & Beach");
    // 43.5 and -16.25 have exact binary forms, so the round trip through text loses nothing.
    EXPECT_DOUBLE_EQ(spot["lat"].get<double>(), 43.5);
    EXPECT_DOUBLE_EQ(spot["lon"].get<double>(), -16.25);
    EXPECT_EQ(spot["deleted"], false);
    EXPECT_GT(sync["timestamp"].get<long long>(), devbackend::kFixtureCatalogueTimestamp);
    // A client that synchronised after the addition gets nothing new.
    EXPECT_TRUE(changedPublicSpots(sync["timestamp"].get<long long>())["spots"].empty());

    EXPECT_EQ(rpc("addNewSpot&name=Second&lat=1&lon=2")["response"]["ID"], id + 1) << "ids are not reused";
}

TEST_F(AddNewSpotTest, RefusedCallsAddNothing) {
    // In turn: an empty name, no latitude, a latitude that is no number, one beyond 90 and a
    // longitude beyond -180.
    for (const char* query : {"addNewSpot&name=&lat=1&lon=2", "addNewSpot&name=A&lon=2", "addNewSpot&name=A&lat=x&lon=2",
                              "addNewSpot&name=A&lat=91&lon=2", "addNewSpot&name=A&lat=1&lon=-181"}) {
        SCOPED_TRACE(query);
        const json reply = rpc(query);
        EXPECT_EQ(reply["status"], "error");
        EXPECT_FALSE(reply.contains("response") && reply["response"].contains("ID"));
    }
    // Asked once after all five calls, so a spot added by any of them would show here.
    EXPECT_TRUE(changedPublicSpots()["spots"].empty());
}

}  // namespace
}  // namespace kelvra::testing
