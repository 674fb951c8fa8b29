// The spot chat room of the development backend: listed for spot 1, signed into by the fixture
// account as its own chat user, with two authors, an avatar and a photo whose addresses point at
// the host that was asked.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "devbackend_fixture.h"

namespace kelvra::testing {
namespace {

using nlohmann::json;

// Follows one client through the spot chat room on its own backend process: the room list, the
// sign-in, then a page of messages. The token from the sign-in is passed to the get helper for the
// later reads. The page is then walked twice, over messages and over users, to count authors,
// photos and avatars and to check where their addresses point.
TEST(DevBackendChatRoomFixtures, SpotOneHasARoomWithTwoRidersAPhotoAndAnAvatar) {
    DevBackendProcess backend;
    httplib::Client client{backend.host(), backend.port()};
    client.set_read_timeout(10, 0);
    const auto get = [&](const std::string& path, const std::string& token = {}) {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto r = client.Get(path, headers);
        // No reply gives null and bad JSON a discarded value; contains is false for both, so the
        // check on rooms stops the test.
        return r ? json::parse(r->body, nullptr, false) : json();
    };

    const auto rooms = get("/apiV9.php?method=getChatroomsForSpot&spotID=1");
    ASSERT_TRUE(rooms.contains("response")) << rooms.dump();
    bool listed = false;
    for (const auto& room : rooms["response"]["chatRooms"]) listed |= room.value("roomID", "") == "chat-spot-1";
    EXPECT_TRUE(listed) << rooms.dump();

    auto signIn = client.Post("/chat/api/v1/login/anonymous", json{{"user_id", "1001"}}.dump(), "application/json");
    ASSERT_TRUE(signIn);
    const std::string token = json::parse(signIn->body).value("token", "");
    EXPECT_EQ(get("/chat/api/v1/users/me", token)["name"], "Ann Rider");

    const auto page = get("/chat/api/v1/chats/chat-spot-1/messages", token)["data"];
    // The port differs from run to run, so addresses can match only if built from the host and
    // port asked.
    const std::string prefix = "http://" + backend.host() + ":" + std::to_string(backend.port()) + "/images/cards/";
    // A set, because one author may write several messages.
    std::set<std::string> authors;
    int photos = 0;
    for (const auto& m : page["messages"]) {
        authors.insert(m["author_id"].get<std::string>());
        for (const auto& a : m["attachments"]) {
            ++photos;
            EXPECT_TRUE(a["preview"].get<std::string>().starts_with(prefix)) << a.dump();
            EXPECT_TRUE(a["url"].get<std::string>().starts_with(prefix)) << a.dump();
        }
    }
    EXPECT_EQ(authors.size(), 2u);
    EXPECT_EQ(photos, 1);
    int avatars = 0;
    // Users without a picture have a non-string avatar_url and are skipped.
    for (const auto& [id, user] : page["users"].items())
        if (user["avatar_url"].is_string()) {
            ++avatars;
            EXPECT_TRUE(user["avatar_url"].get<std::string>().starts_with(prefix)) << user.dump();
        }
    EXPECT_EQ(avatars, 1);
}

}  // namespace
}  // namespace kelvra::testing
