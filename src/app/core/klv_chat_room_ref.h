#pragma once
// A reference to a chat room, as "kEventShouldShowChat" carries it.

#include <cstdint>
#include <string>

namespace kelvra {

inline constexpr const char* kEventShouldShowChat = "kEventShouldShowChat";
inline constexpr const char* kEventShouldShowSpot = "kEventShouldShowSpot";
inline constexpr const char* kEventShouldOpenMap = "kEventShouldOpenMap";

struct KLVChatRoomRef {
    std::string roomID;
    std::string title;
    std::string spotID;
    double distance = 0;  // from the spot; 0 for the spot's own rooms
    std::int64_t unreadCount = 0;  // messages not read yet, as the room list reports it
};

}  // namespace kelvra
