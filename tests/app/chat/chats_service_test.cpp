// The spots' chat rooms: reading the backend's reply, the requests, the per-spot cache and the
// visit times.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_query.h"
#include "app/chat/klv_chats_service.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_request_builder.h"
#include "platform/foundation/user_defaults.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using nlohmann::json;

// Writes each room as roomID/spotID/title, with a space between rooms. An empty field stays
// visible as adjoining slashes: a room without a spot gives "c1//A".
std::string roomsText(const std::vector<KLVChatRoomRef>& rooms) {
    std::string out;
    for (const auto& r : rooms) out += (out.empty() ? "" : " ") + r.roomID + "/" + r.spotID + "/" + r.title;
    return out;
}

TEST(KLVChatsAPIServiceTest, ReadsTheSpotsRoomsElseTheNearbyOnes) {
    // The spot id is a number here and text in the cases below; both must come out as text.
    const json nearby = json::array({{{"roomID", "n1"}, {"spotID", 9}, {"title", "Near"}}});
    struct Case {
        const char* name;
        json response;
        const char* rooms;
    };
    // The nearby list is used when the spot's own list yields no usable room, not just when it is
    // empty: "x" is no object and the room "r" has no title, so both are dropped and "n1" is
    // returned. An absent title drops a room, while a null one keeps it with an empty title.
    const std::vector<Case> cases = {
        {"the spot's rooms win",
         {{"chatRooms", json::array({{{"roomID", "r1"}, {"spotID", "7"}, {"title", "One"}},
                                     {{"roomID", "r2"}, {"spotID", "7"}, {"title", "Two"}}})},
          {"chatRoomsNearby", nearby}},
         "r1/7/One r2/7/Two"},
        {"no rooms of its own", {{"chatRooms", json::array()}, {"chatRoomsNearby", nearby}}, "n1/9/Near"},
        {"no valid room of its own", {{"chatRooms", json::array({"x", {{"roomID", "r"}}})}, {"chatRoomsNearby", nearby}}, "n1/9/Near"},
        {"\"chatID\" only when \"roomID\" is absent",
         {{"chatRooms", json::array({{{"chatID", "c1"}, {"title", "A"}}, {{"roomID", "r1"}, {"chatID", "c2"}, {"title", "B"}}})}},
         "c1//A r1//B"},
        {"without title dropped, null title empty",
         {{"chatRooms", json::array({{{"roomID", "r1"}}, {{"roomID", "r2"}, {"title", nullptr}}})}},
         "r2//"},
        {"nothing at all", json::object(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(roomsText(KLVChatsAPIService::roomsFromResponse(c.response)), c.rooms) << c.name;

    // Five rooms above the bound are offered. The last one kept has the index bound - 1, which
    // shows that the surplus is cut from the end and the order is kept.
    json many = json::array();
    for (std::size_t i = 0; i < kKLVChatMaxListItems + 5; ++i) many.push_back({{"roomID", std::to_string(i)}, {"title", "T"}});
    const auto rooms = KLVChatsAPIService::roomsFromResponse(json{{"chatRooms", many}});
    ASSERT_EQ(rooms.size(), kKLVChatMaxListItems) << "no more rooms than the bound";
    EXPECT_EQ(rooms.back().roomID, std::to_string(kKLVChatMaxListItems - 1));

    // A count sent as numeric text is accepted, but a boolean is not read as 1.
    EXPECT_EQ(KLVChatsAPIService::unreadCountFromResponse(json{{"unreadMessageCount", "3"}}), 3.0);
    EXPECT_EQ(KLVChatsAPIService::unreadCountFromResponse(json{{"unreadMessageCount", true}}), std::nullopt);
}

TEST(KLVChatsAPIServiceTest, IdsArePercentEncodedInTheRequests) {
    KLVChatsAPIService service(
        std::make_shared<KLVAPIRequestBuilder>(std::make_shared<KLVAPIInstanceConfig>("http://map.test", "http://backend.test/api")));
    // Unescaped, the "&" would end the spot id and start a parameter of its own.
    EXPECT_EQ(service.requestForChatsForSpotID("12&x=1"), "http://backend.test/api?method=getChatroomsForSpot&spotID=12%26x%3D1");
    // The time is rounded to whole seconds, not cut: 1000.6 becomes 1001.
    EXPECT_EQ(service.requestForUnrereadedCountForChatID("c 1", Date(1000.6)),
              "http://backend.test/api?method=getUnreadMessageCountForChat&chatID=c%201&timestamp=1001");
}

// Answers with whatever `answer` holds at the time of the call, and notes the spot ids that got
// this far. A load served from the cache therefore shows as no new entry in `asked`.
class ScriptedChatsAPI final : public KLVChatsAPIServiceInterface {
public:
    Promise<std::vector<KLVChatRoomRef>> loadChatsForSpotID(const std::string& spotID) override {
        asked.push_back(spotID);
        return Promise<std::vector<KLVChatRoomRef>>::resolved(answer);
    }
    Promise<std::optional<double>> loadUnreadMessagesCountForChatID(const std::string&, Date) override {
        return Promise<std::optional<double>>::resolved(std::nullopt);
    }
    std::vector<KLVChatRoomRef> answer;
    std::vector<std::string> asked;
};

TEST(KLVChatsServiceTest, KeepsOnlyAnswersWithRoomsAndRecordsTheLastVisit) {
    testing::TempDir dir;
    // The service gets a plain pointer to the defaults, so they are declared first and outlive it.
    UserDefaults defaults(dir / "defaults.json");
    auto api = std::make_shared<ScriptedChatsAPI>();
    KLVChatsService service(api, &defaults);

    awaitSettled(service.loadChatsForSpotID("7"));
    awaitSettled(service.loadChatsForSpotID("7"));
    EXPECT_EQ(api->asked.size(), 2u) << "an empty answer is asked again";

    api->answer = {KLVChatRoomRef{"r1", "Room", "7"}};
    awaitSettled(service.loadChatsForSpotID("7"));
    // The third load reached the backend and stored its rooms; this fourth one comes from the
    // cache, so the count stays at 3. Even a cached answer is not ready on return, so callers see
    // the same order of events either way.
    auto cached = service.loadChatsForSpotID("7");
    EXPECT_TRUE(cached.isPending()) << "delivered later on the main queue";
    EXPECT_EQ(roomsText(*awaitSettled(cached).value()), "r1/7/Room");
    EXPECT_EQ(api->asked.size(), 3u);

    // With the virtual clock in place, the two visits differ by exactly the 2.5 seconds advanced,
    // and the second mark must overwrite the first.
    testing::ScopedVirtualClock clock;
    service.markChatMessagesAsRead("r1");
    const auto first = service.visitTimestamp("r1");
    clock.advance(2.5);
    service.markChatMessagesAsRead("r1");
    EXPECT_DOUBLE_EQ(*service.visitTimestamp("r1") - *first, 2.5);
    EXPECT_TRUE(defaults.contains("chatVisitTimestamp_r1"));
}

}  // namespace
}  // namespace kelvra
