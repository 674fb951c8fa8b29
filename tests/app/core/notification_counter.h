/*
 * Subscribes to one notification name on construction and unsubscribes on destruction, so
 * observing lasts exactly as long as the object. The callback changes only atomics, which lets a
 * test read the totals while posts arrive on other threads.
 */
#pragma once
// Counts the posts of one notification, and on which thread they arrived, while it lives.

#include <atomic>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/thread_check.h"

namespace kelvra::testing {

class NotificationCounter {
public:
    explicit NotificationCounter(const std::string& name) {
        token_ = NotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr, [this](const Notification& n) {
            ++count_;
            if (!isMainThread()) ++offMain_;
            // Kept for comparing addresses only; the counter does not keep the sender alive.
            lastSender_ = n.sender;
        });
    }
    ~NotificationCounter() { NotificationCenter::defaultCenter().removeObserver(token_); }
    // The callback holds this object's address, so a copy would not be observed itself and would
    // remove the same token a second time.
    NotificationCounter(const NotificationCounter&) = delete;
    NotificationCounter& operator=(const NotificationCounter&) = delete;

    int count() const { return count_; }
    int offMainCount() const { return offMain_; }
    const void* lastSender() const { return lastSender_; }

private:
    const void* token_ = nullptr;
    std::atomic<int> count_{0};
    std::atomic<int> offMain_{0};
    std::atomic<const void*> lastSender_{nullptr};
};

}  // namespace kelvra::testing
