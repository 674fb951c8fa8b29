/*
 * Keeps registrations in the order they were made and passes each posted notification to those
 * that match. Matches are copied under the mutex and called after it is released, so a handler may
 * itself post, add or remove observers. Removal both takes a registration off the list and flags
 * it, and the flag is read just before each call. That stops calls already picked by a running
 * post or waiting on a queue.
 */
#include "platform/foundation/notification_center.h"

#include <algorithm>

namespace kelvra {

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* center = new NotificationCenter();  // lives until the process ends
    return *center;
}

void NotificationCenter::add(const void* observer, std::weak_ptr<void> alive, const std::string& name,
                             const void* sender, DispatchQueue* queue, Handler handler) {
    auto r = std::make_shared<Registration>();
    r->observer = observer;
    // Recorded once here, because an empty weak_ptr also reports expired: without this flag,
    // observers not held weakly would look dead to deliver() and post().
    r->weak = !alive.expired();
    r->alive = std::move(alive);
    r->name = name;
    r->sender = sender;
    // The registration shares ownership of the queue, which therefore outlives the caller's raw
    // pointer.
    r->queue = queue ? queue->shared_from_this() : nullptr;
    r->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(r));
}

const void* NotificationCenter::addObserverForName(const std::string& name, const void* sender,
                                                   DispatchQueue* queue, Handler handler) {
    // The token is a fresh address that nothing else uses.
    auto token = std::make_shared<char>();
    const void* id = token.get();
    // The handler captures the token, so its address stays allocated, and thus unique, as long as
    // the registration exists. After removal the address may be reused.
    add(id, {}, name, sender, queue, [token, handler = std::move(handler)](const Notification& n) {
        handler(n);
    });
    return id;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler,
                                     const void* sender) {
    add(observer, {}, name, sender, nullptr, std::move(handler));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::vector<std::shared_ptr<Registration>> gone;
    {
        std::lock_guard lock(mutex_);
        // The stable form keeps the remaining registrations in the order they were made, which is
        // the order post() delivers in.
        auto it = std::stable_partition(registrations_.begin(), registrations_.end(),
                                        [&](const auto& r) { return r->observer != observer; });
        for (auto i = it; i != registrations_.end(); ++i) (*i)->removed.store(true);
        gone.assign(std::make_move_iterator(it), std::make_move_iterator(registrations_.end()));
        registrations_.erase(it, registrations_.end());
    }
    // `gone` releases the handlers outside the lock.
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const void* sender) {
    // Declared outside the locked scope: destroying a handler can run destructors of what it
    // captured, and one that called back into the centre would deadlock on the mutex.
    std::vector<std::shared_ptr<Registration>> gone;
    {
        std::lock_guard lock(mutex_);
        auto it = std::stable_partition(registrations_.begin(), registrations_.end(), [&](const auto& r) {
            // The name must match exactly, so an empty name removes just the registrations made
            // with an empty name, not those for other names.
            return !(r->observer == observer && r->name == name && (!sender || r->sender == sender));
        });
        for (auto i = it; i != registrations_.end(); ++i) (*i)->removed.store(true);
        gone.assign(std::make_move_iterator(it), std::make_move_iterator(registrations_.end()));
        registrations_.erase(it, registrations_.end());
    }
}

void NotificationCenter::deliver(const std::shared_ptr<Registration>& r, const Notification& n) {
    if (r->removed.load()) return;
    // The observer can still die after this check, which is why the handler made by the weak
    // addObserver locks its own pointer again.
    if (r->weak && r->alive.expired()) return;
    r->handler(n);
}

void NotificationCenter::post(Notification notification) {
    std::vector<std::shared_ptr<Registration>> targets;
    std::vector<std::shared_ptr<Registration>> dead;
    {
        std::lock_guard lock(mutex_);
        // Dead weak observers are pruned on each post, even one whose name matches nobody.
        auto it = std::stable_partition(registrations_.begin(), registrations_.end(),
                                        [](const auto& r) { return !(r->weak && r->alive.expired()); });
        dead.assign(std::make_move_iterator(it), std::make_move_iterator(registrations_.end()));
        registrations_.erase(it, registrations_.end());
        for (const auto& r : registrations_) {
            if (!r->name.empty() && r->name != notification.name) continue;
            // A registration with a sender filter is skipped when the notification carries no
            // sender.
            if (r->sender && r->sender != notification.sender) continue;
            targets.push_back(r);
        }
    }
    if (targets.empty()) return;
    // One immutable copy serves all targets, and queued calls keep it alive after this function
    // has returned.
    auto shared = std::make_shared<const Notification>(std::move(notification));
    for (const auto& r : targets) {
        if (r->queue) {
            r->queue->async([r, shared] { deliver(r, *shared); });
        } else {
            deliver(r, *shared);
        }
    }
}

void NotificationCenter::post(const std::string& name, nlohmann::json userInfo) {
    post(Notification{name, {}, nullptr, std::move(userInfo)});
}

void NotificationCenter::postAsync(Notification notification) {
    // The observers are chosen when the task runs, so one added in the meantime is called too. The
    // task holds a plain `this`, so the centre must still exist then.
    MainQueue::shared().async([this, n = std::move(notification)]() mutable { post(std::move(n)); });
}

void NotificationCenter::postAsync(const std::string& name, nlohmann::json userInfo) {
    postAsync(Notification{name, {}, nullptr, std::move(userInfo)});
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return registrations_.size();
}

}  // namespace kelvra
