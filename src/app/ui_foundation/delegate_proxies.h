#pragma once
// Observer lists that bend the one-delegate pattern.
//
// KLVMultidelegateProxy<Listener>: a service keeps one as its delegate; any number of listeners
// register with it and every message reaches each live one. Listeners are held weakly: one that
// is released without removing itself is skipped. The list is copied under its lock and the
// listeners are called outside it, so a listener may add or remove listeners while it is called
// and registration is safe from any thread.
//
// KLVInterceptedProxy<Protocol>: an interceptor answers first every message it implements; the
// target gets the rest. Both are held weakly; a message whose receiver is gone is swallowed and
// answers nothing. A message is a callable taking `Protocol&` and returning std::optional<R>:
// std::nullopt means "this receiver does not implement it".

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kelvra {

template <class Listener>
class KLVMultidelegateProxy {
public:
    void addTarget(const std::shared_ptr<Listener>& target) {
        if (!target) return;
        std::lock_guard lock(mutex_);
        pruneLocked();
        for (const auto& weak : targets_)
            if (weak.lock() == target) return;
        targets_.push_back(target);
    }

    void removeTarget(const Listener* target) {
        std::lock_guard lock(mutex_);
        targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                      [&](const std::weak_ptr<Listener>& weak) {
                                          auto strong = weak.lock();
                                          return !strong || strong.get() == target;
                                      }),
                       targets_.end());
    }

    // The live listeners at this moment (kept alive by the returned list).
    std::vector<std::shared_ptr<Listener>> snapshot() const {
        std::vector<std::shared_ptr<Listener>> live;
        std::lock_guard lock(mutex_);
        live.reserve(targets_.size());
        for (const auto& weak : targets_)
            if (auto strong = weak.lock()) live.push_back(std::move(strong));
        return live;
    }

    // True when at least one listener is alive.
    bool hasTargets() const { return !snapshot().empty(); }

    // Calls `message(listener)` on every live listener, outside the lock.
    template <class F>
    void forEach(F&& message) const {
        for (const auto& listener : snapshot()) message(*listener);
    }

private:
    void pruneLocked() {
        targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                      [](const std::weak_ptr<Listener>& weak) { return weak.expired(); }),
                       targets_.end());
    }

    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<Listener>> targets_;
};

template <class Protocol>
class KLVInterceptedProxy {
public:
    KLVInterceptedProxy(std::weak_ptr<Protocol> target, std::weak_ptr<Protocol> interceptor)
        : target_(std::move(target)), interceptor_(std::move(interceptor)) {}

    std::shared_ptr<Protocol> target() const { return target_.lock(); }
    std::shared_ptr<Protocol> interceptor() const { return interceptor_.lock(); }

    // Sends `message` to the interceptor; when it does not implement it (answers nullopt), to the
    // target. Answers nullopt when neither live receiver implements it.
    template <class F>
    auto send(F&& message) const -> decltype(message(std::declval<Protocol&>())) {
        if (auto interceptor = interceptor_.lock()) {
            auto answer = message(*interceptor);
            if (answer) return answer;
        }
        if (auto target = target_.lock()) return message(*target);
        return std::nullopt;
    }

private:
    std::weak_ptr<Protocol> target_;
    std::weak_ptr<Protocol> interceptor_;
};

}  // namespace kelvra
