#pragma once
// The notification centre: named events from any part of the program to whoever listens.
//
// Delivery:
//  - `post` delivers synchronously, on the posting thread, to the observers registered when the
//    post began, in the order they registered.
//  - `postAsync` delivers the same way later, on the main queue.
//  - an observer registered with a queue gets its calls posted to that queue instead.
// Removal: once `removeObserver` returns, the removed observer gets no further call (a call already
// running on another thread finishes). Observers held weakly stop being called when they die.

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/dispatch.h"

namespace kelvra {

struct Notification {
    std::string name;
    // What the poster attached (usually itself, as a shared_ptr); read with `objectAs`.
    std::any object;
    // The identity of `object`, which observers may filter on.
    const void* sender = nullptr;
    nlohmann::json userInfo;

    template <typename O>
    std::shared_ptr<O> objectAs() const {
        if (auto* p = std::any_cast<std::shared_ptr<O>>(&object)) return *p;
        return nullptr;
    }
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observes `name` (an empty name: every notification) from `sender` (nullptr: from anyone).
    // The returned token is the observer: pass it to removeObserver. The registration lasts until
    // then, whether the token is kept or not. `queue` nullptr: called on the posting thread.
    const void* addObserverForName(const std::string& name, const void* sender, DispatchQueue* queue,
                                   Handler handler);

    // `observer` is held weakly: calls stop when it dies. `handler` gets the observer alive.
    template <typename O>
    void addObserver(const std::shared_ptr<O>& observer, const std::string& name,
                     std::function<void(O&, const Notification&)> handler, const void* sender = nullptr) {
        std::weak_ptr<O> weak = observer;
        add(observer.get(), std::weak_ptr<void>(observer), name, sender, nullptr,
            [weak, handler = std::move(handler)](const Notification& n) {
                if (auto strong = weak.lock()) handler(*strong, n);
            });
    }

    // An observer known only by its address: it must remove itself before it goes away.
    void addObserver(const void* observer, const std::string& name, Handler handler,
                     const void* sender = nullptr);

    // Removes every registration of `observer`.
    void removeObserver(const void* observer);
    // Removes the registrations of `observer` for `name` (and `sender`, when not nullptr).
    void removeObserver(const void* observer, const std::string& name, const void* sender = nullptr);

    void post(Notification notification);
    void post(const std::string& name, nlohmann::json userInfo = nullptr);
    template <typename O>
    void post(const std::string& name, const std::shared_ptr<O>& object, nlohmann::json userInfo = nullptr) {
        post(Notification{name, std::any(object), object.get(), std::move(userInfo)});
    }

    // As `post`, delivered later on the main queue.
    void postAsync(Notification notification);
    void postAsync(const std::string& name, nlohmann::json userInfo = nullptr);

    // The number of registrations (dead weak observers included until the next post prunes them).
    std::size_t observerCount() const;

private:
    struct Registration {
        const void* observer;
        std::weak_ptr<void> alive;  // empty when not held weakly
        bool weak;
        std::string name;
        const void* sender;
        std::shared_ptr<DispatchQueue> queue;
        Handler handler;
        std::atomic<bool> removed{false};
    };

    void add(const void* observer, std::weak_ptr<void> alive, const std::string& name,
             const void* sender, DispatchQueue* queue, Handler handler);
    static void deliver(const std::shared_ptr<Registration>& r, const Notification& n);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace kelvra
