#pragma once
// Readers of the chat server's JSON objects into the chat models, the writers of messages and users
// back into JSON (the pending-message store keeps unsent messages in the written form; the
// real-time channel sends the typing user in it), and the chat information record.
//
// Readers are tolerant: a value of the wrong kind reads as absent; a text is read as it is and a
// number as its decimal text. Each class has a shared instance (`defaultParser`); new instances
// behave the same. Thread-safe.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/chat/klv_chat_models.h"
#include "platform/foundation/date_format.h"

namespace kelvra {

class KLVChatMessageAttachmentParser {
public:
    static const KLVChatMessageAttachmentParser& defaultParser();
    // An image attachment when "url" and "preview" are present and "type" is "image"; otherwise
    // one error line "Can't parse this attachments %@" and nothing.
    std::optional<KLVChatMessageImageAttachment> attachmentFromBackendObject(const nlohmann::json& object) const;
};

class KLVChatMessageParser {
public:
    KLVChatMessageParser();
    static const KLVChatMessageParser& defaultParser();

    // "yyyy-MM-dd HH:mm:ss.SSS" at offset 0 from GMT: writes the dates.
    const DateFormatter& dateFormatter() const { return dateFormatter_; }

    // None for anything but an object. "date" and "updated_at" are read in the formatter's layout
    // by a bounded reader (a fraction of 1 to 9 digits); any other text gives no date.
    std::optional<KLVChatMessage> messageFromBackendObject(const nlohmann::json& object) const;
    // "id", "idempotency_key", "reply_id", "text", "date", "updated_at", "author_id" (absent values as
    // null) and, for attachments that carry a server id and URL images, "attachments" in the
    // reader's shape, so that a stored photo message keeps its image.
    nlohmann::ordered_json backendObjectFromMessage(const KLVChatMessage& message) const;

private:
    DateFormatter dateFormatter_;
};

class KLVChatUserParser {
public:
    static const KLVChatUserParser& defaultParser();
    // None for anything but an object, and for a user without "id".
    std::optional<KLVChatUser> userFromBackendObject(const nlohmann::json& object) const;
    nlohmann::ordered_json backendObjectFromUser(const KLVChatUser& user) const;
};

struct KLVChatInfo {
    std::optional<std::string> chatId;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::uint64_t totalUsers = 0;
    bool isMuted = false;

    KLVChatInfo copyWithToggleIsMuted() const {
        KLVChatInfo copy = *this;
        copy.isMuted = !isMuted;
        return copy;
    }
    KLVChatInfo copyWithIsMuted(bool muted) const {
        KLVChatInfo copy = *this;
        copy.isMuted = muted;
        return copy;
    }
    friend bool operator==(const KLVChatInfo&, const KLVChatInfo&) = default;
};

class KLVChatChatInfoParser {
public:
    static const KLVChatChatInfoParser& defaultParser();
    // Reads the reply's "data"; always gives a record.
    KLVChatInfo chatInfoFromBackendObject(const nlohmann::json& reply) const;
};

// The marker of the events a room sends to its observers.
class KLVChatEvent {
public:
    virtual ~KLVChatEvent() = default;
};

class KLVChatUpdateChatInfoEvent final : public KLVChatEvent {
public:
    explicit KLVChatUpdateChatInfoEvent(KLVChatInfo chatInfo) : chatInfo_(std::move(chatInfo)) {}
    const KLVChatInfo& chatInfo() const { return chatInfo_; }

private:
    KLVChatInfo chatInfo_;
};

}  // namespace kelvra
