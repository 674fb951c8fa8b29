#pragma once
// The service of the spots' chat rooms, as the spot screen uses it.

#include <memory>
#include <string>
#include <vector>

#include "app/core/klv_chat_room_ref.h"
#include "platform/foundation/promise.h"

namespace kelvra {

class KLVChatsServiceInterface {
public:
    virtual ~KLVChatsServiceInterface() = default;
    // The spot's chat rooms; the promise settles on the service's queue.
    virtual Promise<std::vector<KLVChatRoomRef>> loadChatsForSpotID(const std::string& spotID) = 0;
    virtual void markChatMessagesAsRead(const std::string& roomID) = 0;
};

}  // namespace kelvra
