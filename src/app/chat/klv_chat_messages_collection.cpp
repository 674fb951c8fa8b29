/*
 * Turns message batches into one room's list of shared message objects. A batch is copied, goes
 * through the cache (updateMessages, then addMessages) and then through p_insert, which keeps only
 * references sorted by time. messages() looks each reference up in the cache again, so a newer
 * copy shows up without a change to the references. The cache's maps hold the current copies,
 * while its exist sets, which decide what counts as known, grow only in addMessages. Replacing,
 * inserting or hiding a message drops the built vector, and the next messages() call rebuilds it.
 */
#include "app/chat/klv_chat_messages_collection.h"

#include <algorithm>

namespace kelvra {

std::optional<std::string> klvChat_messageKey(const KLVChatMessage& message) {
    if (message.id) return message.id;
    return message.localId;
}

// --- Cache -----------------------------------------------------------------------------------------

std::optional<KLVChatMessage> KLVChatMessagesCache::messageForId(const std::string& key) const {
    const auto found = messagePtrForId(key);
    if (!found) return std::nullopt;
    KLVChatMessage copy(*found);
    copy.adoptLinks(*found);
    return copy;
}

KLVChatMessagePtr KLVChatMessagesCache::messagePtrForId(const std::string& key) const {
    if (auto found = messagePtrForServerId(key)) return found;
    return messagePtrForLocalId(key);
}

KLVChatMessagePtr KLVChatMessagesCache::messagePtrForServerId(const std::string& id) const {
    const auto it = messageById_.find(id);
    return it == messageById_.end() ? nullptr : it->second;
}

KLVChatMessagePtr KLVChatMessagesCache::messagePtrForLocalId(const std::string& localId) const {
    const auto it = messageByLocalId_.find(localId);
    return it == messageByLocalId_.end() ? nullptr : it->second;
}

// Overwrites whatever the keys held and leaves the exist sets alone. When S1 replaces a pending
// L1, updateMessages files it under both keys, but S1 counts as known only once addMessages has
// run.
void KLVChatMessagesCache::p_file(const KLVChatMessagePtr& message) {
    if (message->id) messageById_[*message->id] = message;
    if (message->localId) messageByLocalId_[*message->localId] = message;
}

KLVChatMessagePtr KLVChatMessagesCache::p_cachedCopyOf(const KLVChatMessage& message) const {
    // The server id decides first. A copy with id S1 and local id L1 that finds nothing under S1
    // falls back to L1, which is how it meets the pending message.
    if (message.id)
        if (auto cached = messagePtrForServerId(*message.id)) return cached;
    if (!message.localId) return nullptr;
    auto cached = messagePtrForLocalId(*message.localId);
    // Another message that the server knows under another id is not this one.
    if (cached && cached->id && message.id && *cached->id != *message.id) return nullptr;
    return cached;
}

bool KLVChatMessagesCache::p_replace(const KLVChatMessagePtr& message) {
    const auto cached = p_cachedCopyOf(*message);
    if (!cached) return false;
    // A cached copy without a server id gives way whatever its time. One with a server id yields
    // only to a strictly later update: cached at 100, a copy at 100 is dropped and one at 101 is
    // filed.
    if (cached->id && cached->updateTime() >= message->updateTime()) return false;
    p_file(message);
    return true;
}

std::set<std::string> KLVChatMessagesCache::updateMessages(const std::vector<KLVChatMessagePtr>& messages) {
    std::set<std::string> updated;
    for (const auto& message : messages) {
        if (!message) continue;
        // One known key is enough here, while addMessages passes over a message only when all its
        // keys are known. A server copy with a new id therefore still reaches its pending message.
        const bool known = (message->id && existIds_.count(*message->id)) ||
                           (message->localId && existLocalIds_.count(*message->localId));
        if (!known) continue;
        // The link back is weak because the cache owns its messages through shared pointers; a
        // strong one would form a cycle.
        message->setMessagesCache(weak_from_this());
        // Once the server id has replaced the old copy, the local id finds this same object, which
        // is not older than itself. A message with both keys is thus reported by its server id
        // alone.
        for (const auto* key : {&message->id, &message->localId})
            if (*key && p_replace(message)) updated.insert(**key);
    }
    return updated;
}

std::set<std::string> KLVChatMessagesCache::addMessages(const std::vector<KLVChatMessagePtr>& messages) {
    std::set<std::string> added;
    for (const auto& message : messages) {
        if (!message || (!message->id && !message->localId)) continue;
        // Taken in already under every key it has: the update step decides about newer copies,
        // so an older copy never files itself over a newer one.
        const bool idKnown = !message->id || existIds_.count(*message->id);
        // A missing key counts as known, so only a key the message has and the cache lacks leads
        // to filing. With L1 known and S1 new, the copy is filed and S1 joins the set.
        const bool localIdKnown = !message->localId || existLocalIds_.count(*message->localId);
        if (idKnown && localIdKnown) continue;
        message->setMessagesCache(weak_from_this());
        p_file(message);
        if (message->id) {
            existIds_.insert(*message->id);
            added.insert(*message->id);
        }
        if (message->localId) {
            existLocalIds_.insert(*message->localId);
            added.insert(*message->localId);
        }
    }
    return added;
}

// --- List ------------------------------------------------------------------------------------------

KLVChatMessagesCollection::KLVChatMessagesCollection(std::shared_ptr<KLVChatMessagesCache> messagesCache,
                                                     std::shared_ptr<KLVChatUsersCache> usersCache)
    : messagesCache_(std::move(messagesCache)), usersCache_(std::move(usersCache)) {}

void KLVChatMessagesCollection::addMessages(const std::vector<KLVChatMessage>& messages) {
    addMessagesBatch(KLVChatMessagesBatch{messages, std::nullopt, std::nullopt});
}

void KLVChatMessagesCollection::addMessagesBatch(const KLVChatMessagesBatch& batch) {
    std::lock_guard lock(mutex_);
    const std::weak_ptr<const KLVChatUsersCache> users = usersCache_;
    auto linked = [&](const std::optional<std::vector<KLVChatMessage>>& list) {
        std::vector<KLVChatMessagePtr> out;
        if (!list) return out;
        out.reserve(list->size());
        for (const auto& message : *list) {
            // Links are set on a copy of the caller's message, and it is this copy that the cache
            // goes on to share.
            auto ptr = std::make_shared<const KLVChatMessage>(message);
            ptr->setUsersCache(users);
            out.push_back(std::move(ptr));
        }
        return out;
    };
    const auto messages = linked(batch.messages);
    const auto replies = linked(batch.refMessages);

    // Updating comes before adding. The other way round, addMessages would file the server's copy
    // of a pending message first, and updateMessages would then compare that copy with itself and
    // report no change.
    const auto updatedSet = messagesCache_->updateMessages(messages);
    const bool filed = !messagesCache_->addMessages(messages).empty();
    // Referenced messages are only filed for lookup: they do not reach p_insert, so they get no
    // place in the list and no report.
    messagesCache_->addMessages(replies);

    const auto delegate = delegate_.lock();
    if (batch.refUsers && !batch.refUsers->empty()) {
        usersCache_->addUsers(*batch.refUsers);
        const auto userIds = usersCache_->updateUsers(*batch.refUsers);
        // This call comes before p_insert, so a delegate that reads the list here does not yet
        // find the batch's new entries.
        if (delegate && !userIds.empty()) delegate->messagesCollectionDidUpdateUsers(*this, userIds);
    }

    const auto inserted = p_insert(messages);
    // p_insert drops the built vector only when it adds an entry. A server copy that merely
    // upgrades a pending entry adds none, so the reset has to happen here too.
    if (filed || !updatedSet.empty()) builtMessages_.reset();
    if (!delegate) return;
    if (!inserted.empty()) delegate->messagesCollectionDidInsertMessages(*this, inserted);
    if (!updatedSet.empty())
        delegate->messagesCollectionDidUpdateMessages(*this, std::vector<std::string>(updatedSet.begin(), updatedSet.end()));
}

std::vector<std::string> KLVChatMessagesCollection::p_insert(const std::vector<KLVChatMessagePtr>& messages) {
    // A message without a date takes its place by arrival: right after the newest dated message
    // of its batch, or at the end of the list for a batch without one; several keep the order
    // they came in.
    std::optional<double> arrivalTime;
    // Takes the newest date of the batch: with dates 100, none and 300, the undated message gets
    // 300. With no date in the batch the last listed time serves, and 0 if the list is empty.
    for (const auto& message : messages)
        if (message->createdDate && (!arrivalTime || message->createdDate->seconds > *arrivalTime))
            arrivalTime = message->createdDate->seconds;
    if (!arrivalTime && !refs_.empty()) arrivalTime = refs_.back().createdTime;

    std::vector<KLVChatMessageRef> added;
    std::vector<bool> undated;  // per entry of `added`
    for (const auto& message : messages) {
        KLVChatMessageRef ref(*message);
        if (!message->createdDate) ref.createdTime = arrivalTime.value_or(0);
        // A reference with neither id can never be shown (nothing is filed for it).
        if (!ref.id && !ref.localId) continue;
        if (ref.id && refIds_.count(*ref.id)) continue;
        // The counts tell a repeat from a new entry. With L1 pending, a copy with S1 upgrades that
        // entry; with L1 already sent as S1, a copy without a server id is skipped, but one with
        // S2 becomes an entry of its own.
        if (ref.localId) {
            const auto use = refLocalIds_.find(*ref.localId);
            // Equal to a listed reference with that local id unless both have (different) server ids.
            if (use != refLocalIds_.end() && (use->second.pending > 0 || (!ref.id && use->second.sent > 0))) {
                if (ref.id) {
                    // The server's copy of a pending message: the entry keeps its place and now
                    // also answers to the server id.
                    auto upgrade = [&](std::vector<KLVChatMessageRef>& list) {
                        for (auto& listed : list) {
                            if (listed.id || listed.localId != ref.localId) continue;
                            listed.id = ref.id;
                            return true;
                        }
                        return false;
                    };
                    // The pending copy may have come earlier in this same batch, in which case it
                    // is still in `added` and not yet in refs_.
                    if (!upgrade(refs_)) upgrade(added);
                    // With a server id present, only a pending count above zero leads here, so the
                    // count cannot drop below zero.
                    --use->second.pending;
                    ++use->second.sent;
                    refIds_.insert(*ref.id);
                }
                continue;
            }
        }
        // Known at once, so that a repeat within the batch is one entry too.
        if (ref.id) refIds_.insert(*ref.id);
        if (ref.localId) ++(ref.id ? refLocalIds_[*ref.localId].sent : refLocalIds_[*ref.localId].pending);
        added.push_back(std::move(ref));
        undated.push_back(!message->createdDate);
    }
    if (added.empty()) return {};

    // Keys are taken before the references are moved out below, so they follow batch order, not
    // time order. An entry upgraded within the batch already gives its server id.
    std::vector<std::string> keys;
    keys.reserve(added.size());
    for (const auto& ref : added) keys.push_back(ref.id ? *ref.id : *ref.localId);

    auto byTime = [](const KLVChatMessageRef& a, const KLVChatMessageRef& b) { return a.createdTime < b.createdTime; };
    // The dated ones by time, then the undated ones in arrival order (their time is the newest of
    // the batch, so the order stays sorted).
    std::vector<KLVChatMessageRef> byArrival;
    std::vector<KLVChatMessageRef> dated;
    dated.reserve(added.size());
    for (std::size_t i = 0; i < added.size(); ++i) (undated[i] ? byArrival : dated).push_back(std::move(added[i]));
    std::stable_sort(dated.begin(), dated.end(), byTime);
    added = std::move(dated);
    added.insert(added.end(), std::make_move_iterator(byArrival.begin()), std::make_move_iterator(byArrival.end()));
    std::vector<KLVChatMessageRef> merged;
    merged.reserve(refs_.size() + added.size());
    // On equal times std::merge takes from the first range, so listed entries stay ahead of new
    // ones. Both ranges must already be sorted by time.
    std::merge(std::make_move_iterator(refs_.begin()), std::make_move_iterator(refs_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()), std::back_inserter(merged),
               byTime);
    refs_ = std::move(merged);
    builtMessages_.reset();
    return keys;
}

void KLVChatMessagesCollection::hideMessageWithId(const std::string& messageId) {
    std::lock_guard lock(mutex_);
    if (messageId.empty()) return;
    // The key is stored without checking that such a message is listed, so one that arrives later
    // under it is hidden as well.
    hiddenMessageIds_.insert(messageId);
    builtMessages_.reset();
    if (auto delegate = delegate_.lock()) delegate->messagesCollectionDidUpdateMessages(*this, {messageId});
}

std::vector<KLVChatMessagePtr> KLVChatMessagesCollection::messages() const {
    std::lock_guard lock(mutex_);
    // The optional tells "not built" from "built and empty", so an empty list is not rebuilt on
    // each call.
    if (builtMessages_) return *builtMessages_;
    std::vector<KLVChatMessagePtr> built;
    built.reserve(refs_.size());
    for (const auto& ref : refs_) {
        // p_insert lists no reference without a key, so the local id is set whenever the server id
        // is not.
        auto message = ref.id ? messagesCache_->messagePtrForServerId(*ref.id) : messagesCache_->messagePtrForLocalId(*ref.localId);
        if (!message) continue;
        const auto& key = message->id ? message->id : message->localId;
        if (!hiddenMessageIds_.empty() && key && hiddenMessageIds_.count(*key)) continue;
        built.push_back(std::move(message));
    }
    builtMessages_ = built;
    return built;
}

}  // namespace kelvra
