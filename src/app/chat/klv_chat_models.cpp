/*
 * Creates outgoing messages, resolves their links to the shared caches, and fills the containers
 * that carry messages and users. A message holds weak links to a messages cache and a users cache,
 * so reply() and author() look their object up at the moment of the call and give nothing once the
 * cache is gone. In the users cache an id has to enter through addUsers first; updateUsers touches
 * only ids recorded there.
 */
#include "app/chat/klv_chat_models.h"

#include <cmath>

#include "app/chat/klv_chat_messages_collection.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

constexpr const char* kImageMessageText = "Attachment";
constexpr const char* kLocalIdPrefix = "ios-";

std::string optionalText(const std::optional<std::string>& value) { return value ? *value : "(null)"; }

}  // namespace

KLVChatMessageImageAttachment KLVChatMessageImageAttachment::attachWithImage(const Image& image) {
    auto ref = std::make_shared<KLVImageRefImage>(image);
    return {std::nullopt, ref, ref};
}

KLVChatMessageImageAttachment KLVChatMessageImageAttachment::attachWithId(std::optional<std::string> id,
                                                                          std::shared_ptr<KLVImageRefI> previewImage,
                                                                          std::shared_ptr<KLVImageRefI> originalImage) {
    return {std::move(id), std::move(previewImage), std::move(originalImage)};
}

// The fields are listed by hand so that the two cache links stay out. A field added to the struct
// must be added here too, or copies silently lose it; copy assignment goes through this
// constructor as well.
KLVChatMessage::KLVChatMessage(const KLVChatMessage& other)
    : id(other.id),
      localId(other.localId),
      createdDate(other.createdDate),
      updatedDate(other.updatedDate),
      text(other.text),
      replyId(other.replyId),
      authorId(other.authorId),
      status(other.status),
      attachments(other.attachments) {}

KLVChatMessage& KLVChatMessage::operator=(const KLVChatMessage& other) {
    if (this == &other) return *this;
    // Copying first and moving afterwards leaves the target unchanged if the copy throws. The
    // links the target held before are dropped too, so a caller that still needs them has to set
    // them again.
    KLVChatMessage copy(other);
    *this = std::move(copy);
    messagesCache_.reset();
    usersCache_.reset();
    return *this;
}

std::string KLVChatMessage::newLocalId() { return kLocalIdPrefix + uuidString(); }

KLVChatMessage KLVChatMessage::messageWithText(std::string text) {
    KLVChatMessage message;
    message.localId = newLocalId();
    message.text = std::move(text);
    message.createdDate = Date::now();
    return message;
}

KLVChatMessage KLVChatMessage::messageWithImage(const Image& image) {
    KLVChatMessage message = messageWithText(kImageMessageText);
    message.attachments.push_back(KLVChatMessageImageAttachment::attachWithImage(image));
    return message;
}

std::optional<KLVChatMessage> KLVChatMessage::reply() const {
    // lock() keeps the cache alive until the lookup is done, even if its owner lets go of it
    // meanwhile.
    auto cache = messagesCache_.lock();
    if (!cache || !replyId) return std::nullopt;
    return cache->messageForId(*replyId);
}

std::optional<KLVChatUser> KLVChatMessage::author() const {
    auto cache = usersCache_.lock();
    if (!cache || !authorId) return std::nullopt;
    return cache->userForId(*authorId);
}

std::string KLVChatMessage::description() const {
    std::string out = "<KLVChatMessage id=" + optionalText(id) + " localId=" + optionalText(localId);
    out += " created=" + (createdDate ? std::to_string(createdDate->seconds) : std::string("(null)"));
    out += " updated=" + (updatedDate ? std::to_string(updatedDate->seconds) : std::string("(null)"));
    out += " textLength=" + (this->text ? std::to_string(this->text->size()) : std::string("(null)"));
    out += " replyId=" + optionalText(replyId) + " authorId=" + optionalText(authorId);
    out += std::string(" status=") + (status == kStatusLocal ? "local" : "remote");
    out += " attachments=" + std::to_string(attachments.size()) + ">";
    return out;
}

KLVChatMessageRef::KLVChatMessageRef(const KLVChatMessage& message)
    : id(message.id), localId(message.localId), createdTime(message.createdDate ? message.createdDate->seconds : 0) {}

bool KLVChatMessageRef::isEqual(const KLVChatMessageRef& other) const {
    // Two server ids decide alone, even when the local ids agree. A pending message with local id
    // "ios-A" and the server's copy with id "7" and local id "ios-A" fall through to the local ids
    // and are equal. If neither kind of id is present on both sides, the answer is false.
    if (id && other.id) return *id == *other.id;
    if (localId && other.localId) return *localId == *other.localId;
    return false;
}

// A creation time of 7199 seconds gives 1 and 7200 gives 2; a message without a date gives 0.
std::uint64_t KLVChatMessageRef::hash() const { return saturatingCast<std::uint64_t>(createdTime / 3600.0); }

void KLVChatMessagesBatchBuilder::addMessage(const std::optional<KLVChatMessage>& message) {
    if (!message) return;
    // The first element creates the list, so a batch that received none holds no list instead of
    // an empty one. The two methods below do the same.
    if (!batch_.messages) batch_.messages.emplace();
    batch_.messages->push_back(*message);
}

void KLVChatMessagesBatchBuilder::addRefMessage(const std::optional<KLVChatMessage>& message) {
    if (!message) return;
    if (!batch_.refMessages) batch_.refMessages.emplace();
    batch_.refMessages->push_back(*message);
}

void KLVChatMessagesBatchBuilder::addRefUsers(const std::optional<KLVChatUser>& user) {
    if (!user) return;
    if (!batch_.refUsers) batch_.refUsers.emplace();
    batch_.refUsers->push_back(*user);
}

std::optional<KLVChatUser> KLVChatUsersCache::userForId(const std::string& id) const {
    const auto it = users_.find(id);
    if (it == users_.end()) return std::nullopt;
    return it->second;
}

void KLVChatUsersCache::addUsers(const std::vector<KLVChatUser>& users) {
    // The insertion succeeds only for an id not yet recorded, so when one list names an id twice,
    // the first entry is stored.
    for (const auto& user : users)
        if (seenIds_.insert(user.id).second) users_[user.id] = user;
}

std::vector<std::string> KLVChatUsersCache::updateUsers(const std::vector<KLVChatUser>& users) {
    std::vector<std::string> replaced;
    // An id listed twice is replaced twice: the last entry stays, and the id appears twice in the
    // result.
    for (const auto& user : users) {
        if (!seenIds_.count(user.id)) continue;
        users_[user.id] = user;
        replaced.push_back(user.id);
    }
    return replaced;
}

}  // namespace kelvra
