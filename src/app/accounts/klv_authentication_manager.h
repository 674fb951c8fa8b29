#pragma once
// The owner of the current user, and the manager that sends the user record to the backend.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/accounts/klv_user.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVProfileManager {
public:
    using Completion = std::function<void(std::optional<Error> error)>;
    virtual ~KLVProfileManager() = default;

    // Sends the user data to the backend's user synchronisation and calls the completion (when
    // there is one) with the outcome. Without a backend client the completion gets an error.
    virtual void syncUser(std::shared_ptr<KLVUser> user, Completion completion);
};

class KLVAuthenticationManager {
public:
    enum State : std::uint64_t { StateNone = 0, StateLoggingIn = 1, StateRegistered = 2 };

    virtual ~KLVAuthenticationManager() = default;

    std::shared_ptr<KLVUser> user() const;
    // Replaces the current user and recomputes the state; a changed state posts
    // "auth_state_changed" (no object).
    void setUser(std::shared_ptr<KLVUser> user);

    // 1 while a log-in runs, else 2 for a registered user with a user id, else 0.
    std::uint64_t state() const;
    void setLoggingIn(bool loggingIn);

    // True when this process created the installation identifier.
    bool isFirstRun() const;
    void setIsFirstRun(bool firstRun);

    std::shared_ptr<KLVProfileManager> profileManager() const;
    void setProfileManager(std::weak_ptr<KLVProfileManager> manager);

private:
    std::uint64_t computeState() const;  // caller holds mutex_
    void updateState();

    mutable std::mutex mutex_;
    std::shared_ptr<KLVUser> user_;
    bool loggingIn_ = false;
    bool isFirstRun_ = false;
    std::uint64_t state_ = StateNone;
    std::weak_ptr<KLVProfileManager> profileManager_;
};

}  // namespace kelvra
