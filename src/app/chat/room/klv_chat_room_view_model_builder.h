#pragma once
// Turns the room's messages into message rows for the room screen. A message is the device user's
// own when its author's application id equals the session's user id; own messages show the
// session user's chat name whatever name the author record carries.
// Threads: any (the session source is read on the calling thread).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/klv_chat_messages_collection.h"
#include "app/chat/room/chat_room_view_models.h"

namespace kelvra {

// Who the device user is, as the session tells it.
struct KLVChatRoomSessionSource {
    // The session's user id (`userID` of the session).
    std::function<std::optional<std::string>()> userID;
    // The current user record's chat name: the nickname, else the full name ("" without a user).
    std::function<std::string()> chatName;
    // Stores the nickname as the session's chat nickname (also in the user record, synchronised).
    std::function<void(const std::string&)> setChatNickname;

    // Over the shared session.
    static KLVChatRoomSessionSource shared();
};

class KLVChatRoomViewModelBuilder {
public:
    explicit KLVChatRoomViewModelBuilder(KLVChatRoomSessionSource session = KLVChatRoomSessionSource::shared())
        : session_(std::move(session)) {}

    // One message row per message, in the same order.
    ChatViewModels viewModelsForMessages(const std::vector<KLVChatMessagePtr>& messages) const;

    std::shared_ptr<ChatRoomMessageViewModel> p_viewModelForMessage(const KLVChatMessage& message,
                                                                    const std::optional<std::string>& sessionUserID,
                                                                    const std::string& sessionChatName) const;

private:
    KLVChatRoomSessionSource session_;
};

}  // namespace kelvra
