/*
 * Turns chat messages into display rows, using the session user's id and chat name to tell own
 * messages from others. The session is reached through replaceable functions that look it up on
 * each call, so the builder keeps no copy of the user. The list method reads id and name once and
 * hands both to the per-message method, which picks the row's type and author name from them.
 */
#include "app/chat/room/klv_chat_room_view_model_builder.h"

#include "app/accounts/klv_authentication_manager.h"
#include "app/core/yq_session.h"

namespace kelvra {

KLVChatRoomSessionSource KLVChatRoomSessionSource::shared() {
    KLVChatRoomSessionSource source;
    // The session is looked up inside each function rather than captured, so without one the id is
    // absent, the name empty and a nickname is dropped.
    source.userID = []() -> std::optional<std::string> {
        auto session = YQSession::session();
        return session ? session->userID() : std::nullopt;
    };
    source.chatName = []() -> std::string {
        auto session = YQSession::session();
        auto manager = session ? session->authManager() : nullptr;
        auto user = manager ? manager->user() : nullptr;
        return user ? user->chatName() : std::string();
    };
    source.setChatNickname = [](const std::string& nickname) {
        if (auto session = YQSession::session()) session->setChatNickname(nickname);
    };
    return source;
}

ChatViewModels KLVChatRoomViewModelBuilder::viewModelsForMessages(const std::vector<KLVChatMessagePtr>& messages) const {
    // The session is asked once per list: every row of one list shows the same own name.
    const auto sessionUserID = session_.userID ? session_.userID() : std::nullopt;
    const auto sessionChatName = session_.chatName ? session_.chatName() : std::string();
    ChatViewModels rows;
    rows.reserve(messages.size());
    for (const auto& message : messages) {
        // Null messages are skipped, so the result can be shorter than the input and row indexes
        // need not match message indexes.
        if (message) rows.push_back(p_viewModelForMessage(*message, sessionUserID, sessionChatName));
    }
    return rows;
}

std::shared_ptr<ChatRoomMessageViewModel> KLVChatRoomViewModelBuilder::p_viewModelForMessage(
    const KLVChatMessage& message, const std::optional<std::string>& sessionUserID,
    const std::string& sessionChatName) const {
    const auto author = message.author();
    const auto externalId = author ? author->externalId : std::nullopt;
    // Both ids must be present; comparing the optionals directly would make two missing ids equal
    // and show an unknown author's message as own.
    const bool own = externalId && sessionUserID && *externalId == *sessionUserID;

    auto row = std::make_shared<ChatRoomMessageViewModel>();
    // The local id stands in when there is no id; with neither, the event ID is empty.
    row->eventID = message.id.value_or(message.localId.value_or(std::string()));
    row->date = message.createdDate;
    row->authorID = externalId.value_or(std::string());
    row->authorDisplayName = own ? sessionChatName : (author ? author->name.value_or(std::string()) : std::string());
    row->text = message.text.value_or(std::string());
    if (author && author->previewAvatarURL && !author->previewAvatarURL->empty()) row->avatarImageRef = KLVImageRefUrl::refWithURL(*author->previewAvatarURL);
    if (!message.attachments.empty()) {
        row->previewImageRef = message.attachments.front().previewImage;
        row->originalImageRef = message.attachments.front().originalImage;
    }
    row->type = own ? ChatRoomMessageViewModel::kTypeOutgoing : ChatRoomMessageViewModel::kTypeIncoming;
    return row;
}

}  // namespace kelvra
