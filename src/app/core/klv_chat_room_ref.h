#pragma once
// A reference to a chat room, as "kEventShouldShowChat" carries it.

#include <string>

namespace kelvra {

inline constexpr const char* kEventShouldShowChat = "kEventShouldShowChat";
inline constexpr const char* kEventShouldShowSpot = "kEventShouldShowSpot";
inline constexpr const char* kEventShouldOpenMap = "kEventShouldOpenMap";

struct KLVChatRoomRef {
    std::string roomID;
    std::string title;
    // The spot the room belongs to (a deep link names it; empty when unknown).
    std::string spotID;
};

}  // namespace kelvra
