#pragma once
// The chat's value types: a message with its image attachments, a chat user, the light reference
// by which message lists order and de-duplicate messages, the batch in which messages arrive, the
// users cache through which a message finds its author, and the me-user source.
//
// A message is pending while it has no server `id`; it meets the server's copy of itself through
// its `localId`, which travels to the server as the send request's idempotency key.
// Threads: values may be read from any thread; a users cache is used on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/foundation/date.h"
#include "platform/graphics/image.h"

namespace kelvra {

struct KLVChatMessage;
class KLVChatUsersCache;
struct KLVChatUser;

// Where a message looks up the message it replies to (the room's messages cache,
// klv_chat_messages_collection.h).
class KLVChatMessagesCache;

struct KLVChatMessageImageAttachment {
    std::optional<std::string> id;  // the server's file id; none before the upload
    std::shared_ptr<KLVImageRefI> previewImage;
    std::shared_ptr<KLVImageRefI> originalImage;

    // Not yet uploaded: one in-memory reference to the image in both places.
    static KLVChatMessageImageAttachment attachWithImage(const Image& image);
    static KLVChatMessageImageAttachment attachWithId(std::optional<std::string> id,
                                                      std::shared_ptr<KLVImageRefI> previewImage,
                                                      std::shared_ptr<KLVImageRefI> originalImage);
};

struct KLVChatMessage {
    // Status values; the chat itself never sets them.
    static constexpr std::int64_t kStatusLocal = 1;

    std::optional<std::string> id;
    std::optional<std::string> localId;
    std::optional<Date> createdDate;
    std::optional<Date> updatedDate;
    std::optional<std::string> text;
    std::optional<std::string> replyId;
    std::optional<std::string> authorId;
    std::int64_t status = 0;
    std::vector<KLVChatMessageImageAttachment> attachments;

    KLVChatMessage() = default;
    // Copies carry the values, never the cache links.
    KLVChatMessage(const KLVChatMessage& other);
    KLVChatMessage& operator=(const KLVChatMessage& other);
    KLVChatMessage(KLVChatMessage&&) = default;
    KLVChatMessage& operator=(KLVChatMessage&&) = default;

    // A new message written on this device: a fresh local id, the text, created now.
    static KLVChatMessage messageWithText(std::string text);
    // A new photo message: a fresh local id, one attachment of the image, the text "Attachment".
    static KLVChatMessage messageWithImage(const Image& image);
    // "ios-" followed by a new UUID's 36 upper-case characters.
    static std::string newLocalId();

    bool isPending() const { return !id.has_value(); }
    // `updatedDate` in seconds since 1970; 0 without one.
    double updateTime() const { return updatedDate ? updatedDate->seconds : 0; }
    // The message replied to, from the messages cache; none when either is missing.
    std::optional<KLVChatMessage> reply() const;
    // The author, from the users cache; none when either is missing.
    std::optional<KLVChatUser> author() const;

    // The links are not part of the value and may be set on a message held as const.
    void setMessagesCache(std::weak_ptr<const KLVChatMessagesCache> cache) const { messagesCache_ = std::move(cache); }
    void setUsersCache(std::weak_ptr<const KLVChatUsersCache> cache) const { usersCache_ = std::move(cache); }
    // Takes both links of `other` (a copy does not carry them).
    void adoptLinks(const KLVChatMessage& other) const {
        messagesCache_ = other.messagesCache_;
        usersCache_ = other.usersCache_;
    }

    // Every field, for debug logs (the text's length only, never the text).
    std::string description() const;

private:
    mutable std::weak_ptr<const KLVChatMessagesCache> messagesCache_;
    mutable std::weak_ptr<const KLVChatUsersCache> usersCache_;
};

// Messages are built by changing a copy; the mutable kind adds nothing.
using KLVChatMutableMessage = KLVChatMessage;

struct KLVChatUser {
    std::string id;  // the chat server's user id
    std::optional<std::string> externalId;  // the application's user id
    std::optional<std::string> name;
    std::optional<std::string> previewAvatarURL;
    std::optional<Date> lastActivityDate;

    friend bool operator==(const KLVChatUser&, const KLVChatUser&) = default;
};
using KLVChatMutableUser = KLVChatUser;

// The identity of a message in ordered sets: equal when both have server ids and they are equal,
// else when both have local ids and they are equal; the hash is the whole hour of creation, so two
// references are one entry only within the same hour.
struct KLVChatMessageRef {
    std::optional<std::string> id;
    std::optional<std::string> localId;
    double createdTime = 0;  // seconds since 1970; 0 without a date

    KLVChatMessageRef() = default;
    explicit KLVChatMessageRef(const KLVChatMessage& message);

    bool isEqual(const KLVChatMessageRef& other) const;
    std::uint64_t hash() const;
    bool operator==(const KLVChatMessageRef& other) const { return isEqual(other); }
};

struct KLVChatMessageRefHash {
    std::size_t operator()(const KLVChatMessageRef& ref) const { return static_cast<std::size_t>(ref.hash()); }
};

struct KLVChatMessagesBatch {
    std::optional<std::vector<KLVChatMessage>> messages;
    std::optional<std::vector<KLVChatMessage>> refMessages;
    std::optional<std::vector<KLVChatUser>> refUsers;
};

// Collects a batch; absent elements are ignored.
class KLVChatMessagesBatchBuilder {
public:
    void addMessage(const std::optional<KLVChatMessage>& message);
    void addRefMessage(const std::optional<KLVChatMessage>& message);
    void addRefUsers(const std::optional<KLVChatUser>& user);
    KLVChatMessagesBatch build() const { return batch_; }
    // The batch collected, without a copy; the builder is left empty.
    KLVChatMessagesBatch take() { return std::exchange(batch_, {}); }
    std::size_t messageCount() const { return batch_.messages ? batch_.messages->size() : 0; }

private:
    KLVChatMessagesBatch batch_;
};

// The users every room shares, by id.
class KLVChatUsersCache {
public:
    std::optional<KLVChatUser> userForId(const std::string& id) const;
    // Stores the users not seen before; known users keep their stored copy.
    void addUsers(const std::vector<KLVChatUser>& users);
    // Replaces the users seen before; returns their ids in list order. Unknown users are ignored.
    std::vector<std::string> updateUsers(const std::vector<KLVChatUser>& users);

private:
    std::map<std::string, KLVChatUser> users_;
    std::set<std::string> seenIds_;
};

// Who the device user is, asked by a room for the author of what it sends.
class KLVChatMeUserSource {
public:
    virtual ~KLVChatMeUserSource() = default;
    virtual std::optional<KLVChatUser> object() const = 0;
};

class KLVChatMeUserSourceDefault final : public KLVChatMeUserSource {
public:
    using Block = std::function<std::optional<KLVChatUser>()>;
    explicit KLVChatMeUserSourceDefault(Block block) : block_(std::move(block)) {}
    std::optional<KLVChatUser> object() const override { return block_ ? block_() : std::nullopt; }

private:
    Block block_;
};

}  // namespace kelvra
