#include "app/accounts/klv_authentication_manager.h"

#include "platform/foundation/notification_center.h"

namespace kelvra {

void KLVProfileManager::syncUser(std::shared_ptr<KLVUser>, Completion completion) {
    if (completion) completion(Error::make("KLVAppErrorDomain", 1000, "The user synchronisation is not available"));
}

std::shared_ptr<KLVUser> KLVAuthenticationManager::user() const {
    std::lock_guard lock(mutex_);
    return user_;
}

void KLVAuthenticationManager::setUser(std::shared_ptr<KLVUser> user) {
    {
        std::lock_guard lock(mutex_);
        user_ = std::move(user);
    }
    updateState();
}

std::uint64_t KLVAuthenticationManager::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void KLVAuthenticationManager::setLoggingIn(bool loggingIn) {
    {
        std::lock_guard lock(mutex_);
        loggingIn_ = loggingIn;
    }
    updateState();
}

bool KLVAuthenticationManager::isFirstRun() const {
    std::lock_guard lock(mutex_);
    return isFirstRun_;
}

void KLVAuthenticationManager::setIsFirstRun(bool firstRun) {
    std::lock_guard lock(mutex_);
    isFirstRun_ = firstRun;
}

std::shared_ptr<KLVProfileManager> KLVAuthenticationManager::profileManager() const {
    std::lock_guard lock(mutex_);
    return profileManager_.lock();
}

void KLVAuthenticationManager::setProfileManager(std::weak_ptr<KLVProfileManager> manager) {
    std::lock_guard lock(mutex_);
    profileManager_ = std::move(manager);
}

std::uint64_t KLVAuthenticationManager::computeState() const {
    if (loggingIn_) return StateLoggingIn;
    if (user_ && !user_->userID.empty() && user_->isRegistered) return StateRegistered;
    return StateNone;
}

void KLVAuthenticationManager::updateState() {
    bool changed;
    {
        std::lock_guard lock(mutex_);
        const auto next = computeState();
        changed = next != state_;
        state_ = next;
    }
    if (changed) NotificationCenter::defaultCenter().post("auth_state_changed");
}

}  // namespace kelvra
