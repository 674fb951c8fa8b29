#pragma once
// The other users typing in a room. Each counts as typing until 7 s after their own last notice;
// the room hears when the set changes (a user arrives or users leave), never for a repeated notice.
//
// Threads: the main queue (notices come from the real-time channel there, and the expiry timer
// runs there on the foundation clock).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/klv_chat_models.h"
#include "platform/foundation/timer.h"

namespace kelvra {

class KLVChatUserTypingCollection;

class KLVChatUserTypingCollectionDelegate {
public:
    virtual ~KLVChatUserTypingCollectionDelegate() = default;
    virtual void userTypingCollectionDidChanges(KLVChatUserTypingCollection& collection) = 0;
};

class KLVChatUserTypingCollection {
public:
    static constexpr double kTypingInterval = 7.0;

    explicit KLVChatUserTypingCollection(std::shared_ptr<KLVChatUsersCache> usersCache)
        : usersCache_(std::move(usersCache)) {}
    ~KLVChatUserTypingCollection();
    KLVChatUserTypingCollection(const KLVChatUserTypingCollection&) = delete;
    KLVChatUserTypingCollection& operator=(const KLVChatUserTypingCollection&) = delete;

    void setDelegate(std::weak_ptr<KLVChatUserTypingCollectionDelegate> delegate) { delegate_ = std::move(delegate); }

    // A typing notice of `user`; none is ignored.
    void incrementUserTypingCounterForUser(const std::optional<KLVChatUser>& user);
    // The users typing now, as the users cache holds them (ids it does not know are left out).
    std::vector<KLVChatUser> users() const;

private:
    void p_expire();
    void p_scheduleLocked();
    void p_tellDelegate();

    std::shared_ptr<KLVChatUsersCache> usersCache_;
    std::weak_ptr<KLVChatUserTypingCollectionDelegate> delegate_;
    mutable std::recursive_mutex mutex_;
    std::map<std::string, double> tillToByUserId_;  // monotonic seconds
    std::shared_ptr<Timer> updateTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kelvra
