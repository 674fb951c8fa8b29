#pragma once
// A thread-safe list of recorded values, for tests that watch callbacks arrive from other threads.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace kelvra::testing {

template <typename T>
class Recorder {
public:
    void add(T value) {
        // Notified under the lock: a waiter may destroy the recorder as soon as it wakes.
        std::lock_guard lock(mutex_);
        values_.push_back(std::move(value));
        changed_.notify_all();
    }

    std::vector<T> values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return values_.size();
    }

    // Waits until at least `count` values arrived; the timeout only guards against a hang.
    bool waitForCount(std::size_t count, double timeoutSeconds = 10.0) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                 [&] { return values_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<T> values_;
};

// A gate that worker tasks wait at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    // Returns false when the timeout (a guard against a hang) passes first.
    bool wait(double timeoutSeconds = 10.0) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace kelvra::testing
