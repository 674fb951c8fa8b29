/*
 * Supplies fixed chat data and the helpers that shape it into reply JSON. The two tables are
 * linked by id: each message names its author by the id of a user entry. Image paths stay free of
 * a host until resolveChatFixtureAddresses walks a finished reply and edits it in place.
 */
#include "devbackend/chat_room_fixtures.h"

#include <nlohmann/json.hpp>

namespace kelvra::devbackend {

const std::vector<ChatFixtureUser>& chatFixtureUsers() {
    static const std::vector<ChatFixtureUser> users = {
        {"cu-rider", "1001", "Ann Rider", ""},
        {"cu-marco", "u-3001", "Marco Wave", "/images/cards/4.png"},
    };
    return users;
}

const std::vector<ChatFixtureRoom>& chatFixtureRooms() {
    // Built once, on the first call, and shared by reference afterwards; messages run from 95
    // minutes ago down to 5, which keeps them oldest first.
    static const std::vector<ChatFixtureRoom> rooms = {
        {kChatSpotRoomID, "Spot 1 riders", "Spot chat", "1",
         {{"cu-marco", "Morning! Anyone out at the spot today?", 95, ""},
          {"cu-rider", "On my way, should be there in 20 minutes.", 90, ""},
          {"cu-marco", "Great, the wind is picking up nicely. Here's the view from the beach:", 40, ""},
          {"cu-marco", "Attachment", 39, "/images/cards/2.png"},
          {"cu-rider", "Looks perfect. Bringing the 9 m kite.", 12, ""},
          {"cu-marco", "See you on the water!", 5, ""}}},
    };
    return rooms;
}

nlohmann::json chatFixtureImageAttachment(const std::string& id, const std::string& path) {
    return {{"id", id}, {"preview", path}, {"url", path}, {"type", "image"}};
}

void resolveChatFixtureAddresses(nlohmann::json& reply, const std::string& host) {
    if (reply.is_array()) {
        for (auto& element : reply) resolveChatFixtureAddresses(element, host);
        return;
    }
    if (!reply.is_object()) return;
    for (auto it = reply.begin(); it != reply.end(); ++it) {
        const bool address = it.key() == "avatar_url" || it.key() == "preview" || it.key() == "url";
        if (address && it->is_string() && it->get<std::string>().starts_with("/"))
            *it = "http://" + host + it->get<std::string>();
        else resolveChatFixtureAddresses(*it, host);
    }
}

}  // namespace kelvra::devbackend
