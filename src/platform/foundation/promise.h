#pragma once
// Promise<T>: a value or an error that arrives later, with continuations on named queues.
//
// A promise is settled once: fulfilled with a value, rejected with an `Error`, or cancelled.
//  - `then(queue, f)` runs `f(value)` on `queue` (default: the main queue) once the promise is
//    fulfilled, and gives a promise of what `f` returns (a promise `f` returns is waited for).
//    A rejection skips `f` and passes the error on to the next promise.
//  - `catchError(queue, f)` runs `f(error)` on `queue` (default: the main queue) once the promise
//    is rejected.
//  - Cancelling settles silently: no `then` or `catch` runs, the continuations (and what they
//    captured) are released at once, and every promise chained after it is cancelled too.
//    Rejecting with a cancellation error (`Error::isCancelled()`) cancels.
// Promises are handles: copies share one state. All members may be called from any thread.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"

namespace kelvra {

template <typename T>
class Promise;

namespace detail {

template <typename T>
struct PromiseValue {
    using type = T;
};
template <>
struct PromiseValue<void> {
    using type = std::monostate;
};

template <typename R>
struct PromiseUnwrap {
    using type = R;
    static constexpr bool isPromise = false;
};
template <typename U>
struct PromiseUnwrap<Promise<U>> {
    using type = U;
    static constexpr bool isPromise = true;
};

template <typename T, typename F>
struct ThenResult {
    using type = std::invoke_result_t<F&, const T&>;
};
template <typename F>
struct ThenResult<void, F> {
    using type = std::invoke_result_t<F&>;
};

enum class PromiseStatus { Pending, Fulfilled, Rejected, Cancelled };

template <typename T>
struct PromiseState {
    using Value = typename PromiseValue<T>::type;
    using Continuation = std::function<void(const std::shared_ptr<PromiseState>&)>;

    std::mutex mutex;
    PromiseStatus status = PromiseStatus::Pending;
    std::optional<Value> value;
    std::optional<Error> error;
    std::vector<Continuation> continuations;

    // Settles and runs the continuations outside the lock; they are released afterwards.
    template <typename Set>
    static bool settle(const std::shared_ptr<PromiseState>& self, Set&& set) {
        std::vector<Continuation> run;
        {
            std::lock_guard lock(self->mutex);
            if (self->status != PromiseStatus::Pending) return false;
            set(*self);
            run.swap(self->continuations);
        }
        for (auto& c : run) c(self);
        return true;
    }

    static void add(const std::shared_ptr<PromiseState>& self, Continuation c) {
        {
            std::lock_guard lock(self->mutex);
            if (self->status == PromiseStatus::Pending) {
                self->continuations.push_back(std::move(c));
                return;
            }
        }
        c(self);
    }
};

}  // namespace detail

template <typename T>
class Promise {
    using State = detail::PromiseState<T>;

public:
    using value_type = T;
    using Value = typename State::Value;

    // A pending promise.
    Promise() : state_(std::make_shared<State>()) {}

    static Promise resolved(Value value) {
        Promise p;
        p.fulfill(std::move(value));
        return p;
    }
    static Promise resolved() requires std::is_void_v<T> { return resolved(Value{}); }
    // A promise that is rejected from the start.
    static Promise rejected(Error error) {
        Promise p;
        p.reject(std::move(error));
        return p;
    }

    // Each returns false when the promise was already settled (the call then changes nothing).
    bool fulfill(Value value) const {
        return State::settle(state_, [&](State& s) {
            s.status = detail::PromiseStatus::Fulfilled;
            s.value.emplace(std::move(value));
        });
    }
    bool fulfill() const requires std::is_void_v<T> { return fulfill(Value{}); }
    bool reject(Error error) const {
        if (error.isCancelled()) return cancel();
        return State::settle(state_, [&](State& s) {
            s.status = detail::PromiseStatus::Rejected;
            s.error.emplace(std::move(error));
        });
    }
    bool cancel() const {
        return State::settle(state_, [](State& s) { s.status = detail::PromiseStatus::Cancelled; });
    }

    bool isPending() const { return status() == detail::PromiseStatus::Pending; }
    bool isFulfilled() const { return status() == detail::PromiseStatus::Fulfilled; }
    bool isRejected() const { return status() == detail::PromiseStatus::Rejected; }
    bool isCancelled() const { return status() == detail::PromiseStatus::Cancelled; }
    // The value once fulfilled, the error once rejected.
    std::optional<Value> value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    std::optional<Error> error() const {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }

    template <typename F>
    auto then(F&& f) const {
        return then(MainQueue::shared(), std::forward<F>(f));
    }

    template <typename F>
    auto then(DispatchQueue& queue, F&& f) const {
        using R = typename detail::ThenResult<T, std::decay_t<F>>::type;
        using Unwrap = detail::PromiseUnwrap<R>;
        using U = typename Unwrap::type;
        Promise<U> next;
        State::add(state_, [next, fn = std::forward<F>(f), q = queue.shared_from_this()](
                               const std::shared_ptr<State>& s) mutable {
            switch (s->status) {
                case detail::PromiseStatus::Fulfilled:
                    q->async([next, fn = std::move(fn), s]() mutable {
                        try {
                            if constexpr (Unwrap::isPromise) {
                                invoke(fn, s).pipeTo(next);
                            } else if constexpr (std::is_void_v<R>) {
                                invoke(fn, s);
                                next.fulfill();
                            } else {
                                next.fulfill(invoke(fn, s));
                            }
                        } catch (const std::exception& e) {
                            next.reject(Error::make("kelvra.promise", 1, e.what()));
                        }
                    });
                    break;
                case detail::PromiseStatus::Rejected:
                    next.reject(*s->error);
                    break;
                default:
                    next.cancel();
                    break;
            }
        });
        return next;
    }

    template <typename F>
    Promise catchError(F&& f) const {
        return catchError(MainQueue::shared(), std::forward<F>(f));
    }

    // Returns this promise, so that a chain may go on.
    template <typename F>
    Promise catchError(DispatchQueue& queue, F&& f) const {
        State::add(state_, [fn = std::forward<F>(f), q = queue.shared_from_this()](
                               const std::shared_ptr<State>& s) mutable {
            if (s->status != detail::PromiseStatus::Rejected) return;
            q->async([fn = std::move(fn), s]() mutable { fn(static_cast<const Error&>(*s->error)); });
        });
        return *this;
    }

    // Runs `f()` on `queue` once the promise is fulfilled or rejected (not when cancelled).
    template <typename F>
    Promise ensure(DispatchQueue& queue, F&& f) const {
        State::add(state_, [fn = std::forward<F>(f), q = queue.shared_from_this()](
                               const std::shared_ptr<State>& s) mutable {
            if (s->status == detail::PromiseStatus::Cancelled) return;
            q->async([fn = std::move(fn)]() mutable { fn(); });
        });
        return *this;
    }

    // Settles `other` as this promise settles (on the settling thread).
    void pipeTo(const Promise& other) const {
        State::add(state_, [other](const std::shared_ptr<State>& s) {
            switch (s->status) {
                case detail::PromiseStatus::Fulfilled: other.fulfill(*s->value); break;
                case detail::PromiseStatus::Rejected: other.reject(*s->error); break;
                default: other.cancel(); break;
            }
        });
    }

private:
    template <typename F>
    static decltype(auto) invoke(F& fn, const std::shared_ptr<State>& s) {
        if constexpr (std::is_void_v<T>) {
            return fn();
        } else {
            return fn(static_cast<const T&>(*s->value));
        }
    }

    detail::PromiseStatus status() const {
        std::lock_guard lock(state_->mutex);
        return state_->status;
    }

    std::shared_ptr<State> state_;
};

}  // namespace kelvra
