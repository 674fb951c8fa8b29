#pragma once
// Push registration. So far it records the registration requests (the desktop has no push
// service; payloads are delivered by the host in-process). Thread-safe.

#include <mutex>
#include <vector>

namespace kelvra {

class YQRemoteNotificationCenter {
public:
    static YQRemoteNotificationCenter& sharedCenter();

    // With `force` false, only when a registration happened before.
    void registerForRemoteNotificationForce(bool force);
    bool isRegistered() const;
    // The `force` flag of every request so far.
    std::vector<bool> registrationRequests() const;

private:
    mutable std::mutex mutex_;
    bool registered_ = false;
    std::vector<bool> requests_;
};

}  // namespace kelvra
