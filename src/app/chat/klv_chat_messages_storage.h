#pragma once
// The pending messages: every message whose send has not yet succeeded, kept on disk so that it
// survives a failed request or the end of the program. A room saves a message just before sending
// it, removes it once the server accepted it, and sends again what is left for its chat.
//
// The file ("klvChat.realm" in the caches folder) holds one entity per message, keyed by the
// message's local id, with the message in the writer's JSON form (its server attachments
// included, so that a photo message keeps its image).
// Threads: any; each call opens the calling thread's instance and writes in its own transaction.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/klv_chat_models.h"
#include "platform/store/database.h"

namespace kelvra {

struct KLVChatMessageRealmModel {
    std::string messageLocalId;
    std::optional<std::string> chatId;
    std::optional<store::Blob> jsonData;

    static constexpr const char* primaryKey() { return "messageLocalId"; }
    void setupWithMessage(const KLVChatMessage& message, const std::string& chatId);
    // None when the JSON is missing or does not read back.
    std::optional<KLVChatMessage> message() const;
};

class KLVChatMessagesStorageI {
public:
    virtual ~KLVChatMessagesStorageI() = default;
    virtual std::vector<KLVChatMessage> messagesForChatId(const std::string& chatId) const = 0;
    // Replaces a stored message with the same local id.
    virtual void saveMessage(const KLVChatMessage& message, const std::string& chatId) = 0;
    virtual void removeMessageWithLocalId(const std::string& localId) = 0;
};

class KLVChatMessagesStorage final : public KLVChatMessagesStorageI {
public:
    static constexpr const char* kDefaultFilename = "klvChat.realm";
    static constexpr std::uint64_t kSchemaVersion = 1;

    // The file of that name in the caches folder.
    static KLVChatMessagesStorage initWithFilename(const std::string& filename);
    explicit KLVChatMessagesStorage(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    const std::filesystem::path& fileURL() const { return fileURL_; }

    std::vector<KLVChatMessage> messagesForChatId(const std::string& chatId) const override;
    void saveMessage(const KLVChatMessage& message, const std::string& chatId) override;
    void removeMessageWithLocalId(const std::string& localId) override;

private:
    std::filesystem::path fileURL_;
};

}  // namespace kelvra
