#pragma once
// A room's messages: the messages cache, which files every message under its server id and its
// local id so that the server's copy of a pending message replaces it and later versions replace
// earlier ones, and the ordered, de-duplicated message list built over it.
//
// A message key is the server id, or the local id of a message without one. A pending message and
// the server's copy of it are one entry of the list whatever their creation times (they meet
// through the local id); the entry keeps the place of the first copy. Messages are listed by
// creation time; one without a date (the server's could not be read) by arrival, after the newest
// dated message of its batch, or at the end of the list when its batch has none.
// Threads: a merge, building `messages` and hiding take the list's lock (re-entrant); the delegate
// is called while it is held.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/chat/klv_chat_models.h"

namespace kelvra {

using KLVChatMessagePtr = std::shared_ptr<const KLVChatMessage>;

// The key of a message: its server id, else its local id, else none.
std::optional<std::string> klvChat_messageKey(const KLVChatMessage& message);

class KLVChatMessagesCache : public std::enable_shared_from_this<KLVChatMessagesCache> {
public:
    virtual ~KLVChatMessagesCache() = default;

    // A copy of the message filed under `key` (with its links): the one with that server id, else
    // the one with that local id; none when there is none.
    virtual std::optional<KLVChatMessage> messageForId(const std::string& key) const;
    // The filed message itself.
    KLVChatMessagePtr messagePtrForId(const std::string& key) const;
    // The message filed under that server id, or under that local id: server ids and local ids
    // are kept apart, so that a local id equal to another message's server id finds neither.
    KLVChatMessagePtr messagePtrForServerId(const std::string& id) const;
    KLVChatMessagePtr messagePtrForLocalId(const std::string& localId) const;

    // Replaces known messages by newer copies (a copy that has a server id and is not older is
    // kept); gives the keys replaced. Messages none of whose keys is known are left alone.
    std::set<std::string> updateMessages(const std::vector<KLVChatMessagePtr>& messages);
    // Files messages not yet taken in under their keys; gives the keys filed.
    std::set<std::string> addMessages(const std::vector<KLVChatMessagePtr>& messages);

    // The server ids and the local ids taken in.
    const std::unordered_set<std::string>& existIds() const { return existIds_; }
    const std::unordered_set<std::string>& existLocalIds() const { return existLocalIds_; }
    // Entries filed, under server ids and local ids.
    std::size_t count() const { return messageById_.size() + messageByLocalId_.size(); }

private:
    // The filed message the new copy stands for: the one with its server id, else the one with its
    // local id while that one has no server id or the same one.
    KLVChatMessagePtr p_cachedCopyOf(const KLVChatMessage& message) const;
    bool p_replace(const KLVChatMessagePtr& message);
    void p_file(const KLVChatMessagePtr& message);

    std::unordered_map<std::string, KLVChatMessagePtr> messageById_;
    std::unordered_map<std::string, KLVChatMessagePtr> messageByLocalId_;
    std::unordered_set<std::string> existIds_;
    std::unordered_set<std::string> existLocalIds_;
};

class KLVChatMessagesCollection;

// Every operation is optional; keys are message keys, or user ids for the users.
class KLVChatMessagesCollectionDelegate {
public:
    virtual ~KLVChatMessagesCollectionDelegate() = default;
    virtual void messagesCollectionDidInsertMessages(KLVChatMessagesCollection&, const std::vector<std::string>&) {}
    virtual void messagesCollectionDidUpdateMessages(KLVChatMessagesCollection&, const std::vector<std::string>&) {}
    virtual void messagesCollectionDidRemoveMessages(KLVChatMessagesCollection&, const std::vector<std::string>&) {}
    virtual void messagesCollectionDidUpdateUsers(KLVChatMessagesCollection&, const std::vector<std::string>&) {}
};

class KLVChatMessagesCollection {
public:
    KLVChatMessagesCollection(std::shared_ptr<KLVChatMessagesCache> messagesCache,
                              std::shared_ptr<KLVChatUsersCache> usersCache);

    void setDelegate(std::weak_ptr<KLVChatMessagesCollectionDelegate> delegate) { delegate_ = std::move(delegate); }

    // Merges a batch: newer copies replace known messages (reported as updated), new messages are
    // inserted in creation order (reported as inserted), named users go to the users cache.
    void addMessagesBatch(const KLVChatMessagesBatch& batch);
    void addMessages(const std::vector<KLVChatMessage>& messages);
    // Hides the message with that key (its server id, or its local id while it has none) for the
    // life of the list (reported as updated).
    void hideMessageWithId(const std::string& messageId);

    // The visible messages, oldest first; built once per change.
    std::vector<KLVChatMessagePtr> messages() const;
    bool isEmpty() const { return messages().empty(); }

    const std::shared_ptr<KLVChatMessagesCache>& messagesCache() const { return messagesCache_; }
    const std::shared_ptr<KLVChatUsersCache>& usersCache() const { return usersCache_; }

private:
    std::vector<std::string> p_insert(const std::vector<KLVChatMessagePtr>& messages);

    std::shared_ptr<KLVChatMessagesCache> messagesCache_;
    std::shared_ptr<KLVChatUsersCache> usersCache_;
    std::weak_ptr<KLVChatMessagesCollectionDelegate> delegate_;
    mutable std::recursive_mutex mutex_;
    // How many listed references carry a local id, without and with a server id.
    struct LocalIdUse {
        int pending = 0;
        int sent = 0;
    };
    // Sorted by creation time; the server ids and local ids they carry.
    std::vector<KLVChatMessageRef> refs_;
    std::unordered_set<std::string> refIds_;
    std::unordered_map<std::string, LocalIdUse> refLocalIds_;
    std::unordered_set<std::string> hiddenMessageIds_;
    mutable std::optional<std::vector<KLVChatMessagePtr>> builtMessages_;
};

}  // namespace kelvra
