#include "app/chat/klv_chat_user_typing_collection.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

KLVChatUserTypingCollection::~KLVChatUserTypingCollection() {
    if (updateTimer_) updateTimer_->invalidate();
}

void KLVChatUserTypingCollection::incrementUserTypingCounterForUser(const std::optional<KLVChatUser>& user) {
    if (!user) return;
    std::unique_lock lock(mutex_);
    if (usersCache_) usersCache_->addUsers({*user});
    const bool known = tillToByUserId_.contains(user->id);
    tillToByUserId_[user->id] = Clock::current().monotonic() + kTypingInterval;
    p_scheduleLocked();
    lock.unlock();
    if (!known) p_tellDelegate();
}

// One timer, due when the earliest entry runs out.
void KLVChatUserTypingCollection::p_scheduleLocked() {
    if (updateTimer_) {
        updateTimer_->invalidate();
        updateTimer_.reset();
    }
    if (tillToByUserId_.empty()) return;
    double earliest = tillToByUserId_.begin()->second;
    for (const auto& [id, till] : tillToByUserId_) earliest = std::min(earliest, till);
    std::weak_ptr<bool> alive = alive_;
    updateTimer_ = Timer::scheduled(std::max(0.0, earliest - Clock::current().monotonic()), false, MainQueue::shared(),
                                    [this, alive] {
                                        if (alive.lock()) p_expire();
                                    });
}

void KLVChatUserTypingCollection::p_expire() {
    std::unique_lock lock(mutex_);
    const auto before = tillToByUserId_.size();
    const double now = Clock::current().monotonic();
    std::erase_if(tillToByUserId_, [&](const auto& entry) { return entry.second <= now; });
    const bool changed = tillToByUserId_.size() != before;
    p_scheduleLocked();
    lock.unlock();
    if (changed) p_tellDelegate();
}

void KLVChatUserTypingCollection::p_tellDelegate() {
    if (auto delegate = delegate_.lock()) delegate->userTypingCollectionDidChanges(*this);
}

std::vector<KLVChatUser> KLVChatUserTypingCollection::users() const {
    std::lock_guard lock(mutex_);
    std::vector<KLVChatUser> users;
    if (!usersCache_) return users;
    for (const auto& [id, till] : tillToByUserId_)
        if (auto user = usersCache_->userForId(id)) users.push_back(std::move(*user));
    return users;
}

}  // namespace kelvra
