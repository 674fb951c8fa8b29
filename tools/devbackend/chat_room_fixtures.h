#pragma once
// The spot chat room the screenshots and manual runs open: "chat-spot-1", the room of spot 1, where
// the fixture account rider@kelvra.example (application user "1001") talks with one other rider.
// It has a photo message and an avatar picture for the other rider (the fixture account has none,
// so its initials show). Addresses are kept relative ("/images/cards/N.png") and made absolute for
// the host a reply goes to.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kelvra::devbackend {

inline constexpr const char* kChatSpotRoomID = "chat-spot-1";

struct ChatFixtureUser {
    std::string id;          // chat user id
    std::string externalId;  // application user id
    std::string name;
    std::string avatarPath;  // relative address, empty for none
};

struct ChatFixtureMessage {
    std::string authorId;  // chat user id
    std::string text;
    double minutesAgo = 0;
    std::string photoPath;  // relative address of an image attachment, empty for none
};

struct ChatFixtureRoom {
    std::string id, title, subtitle, spotID;
    std::vector<ChatFixtureMessage> messages;  // oldest first
};

const std::vector<ChatFixtureUser>& chatFixtureUsers();
const std::vector<ChatFixtureRoom>& chatFixtureRooms();

// The attachment object of the wire format for an image at the (relative) address.
nlohmann::json chatFixtureImageAttachment(const std::string& id, const std::string& path);
// Rewrites every relative "avatar_url", "preview" and "url" in the reply to "http://HOST/...".
void resolveChatFixtureAddresses(nlohmann::json& reply, const std::string& host);

}  // namespace kelvra::devbackend
