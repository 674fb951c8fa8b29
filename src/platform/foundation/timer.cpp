/*
 * Holds pending timers in one map sorted by deadline and then by a rising sequence number, so
 * equal deadlines fire in the order they were queued. A detached thread sleeps until the first
 * deadline and calls fireDue, which posts due timers to their own queues; with a virtual clock
 * that thread fires nothing, and the calls come from clockChanged or Timer::scheduled. Blocks run
 * on the queue, outside the scheduler's locks. Where both locks are needed, firing_ is taken
 * before mutex_.
 */
#include "platform/foundation/timer.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/main_queue_stalls.h"

namespace kelvra {

// Keeps the scheduled timers by deadline and posts them when they fall due.
class TimerScheduler {
public:
    // The first call creates the scheduler and its thread. Callers that must not start them go
    // through ifRunning, which gives null until then.
    static TimerScheduler& shared() {
        static TimerScheduler* scheduler = [] {
            auto* s = new TimerScheduler();  // lives until the process ends
            instance_.store(s);
            return s;
        }();
        return *scheduler;
    }
    static TimerScheduler* ifRunning() { return instance_.load(); }

    void add(const std::shared_ptr<Timer>& timer, double deadline) {
        {
            std::lock_guard lock(mutex_);
            timer->deadline_ = deadline;
            timer->sequence_ = ++sequence_;
            timers_.emplace(std::make_pair(deadline, timer->sequence_), timer);
        }
        changed_.notify_all();
    }

    // The map key is rebuilt from the timer's own fields, so deadline_ and sequence_ may change
    // only under mutex_ and together with the map entry.
    void remove(Timer& timer) {
        std::lock_guard lock(mutex_);
        timers_.erase(std::make_pair(timer.deadline_, timer.sequence_));
    }

    // Posts every timer whose deadline has passed, earliest first; repeating ones are put back.
    void fireDue() {
        std::lock_guard firing(firing_);  // keeps posts in deadline order across threads
        std::vector<std::shared_ptr<Timer>> due;
        {
            std::lock_guard lock(mutex_);
            const double now = Clock::current().monotonic();
            while (!timers_.empty() && timers_.begin()->first.first <= now) {
                auto timer = std::move(timers_.begin()->second);
                timers_.erase(timers_.begin());
                if (!timer->isValid()) continue;
                if (timer->repeats_) {
                    // Skips the deadlines already missed: with deadline 10, interval 2 and now 15,
                    // missed is 2 and the next deadline is 10 + 3 * 2 = 16. The result lies after
                    // now, so the loop does not pick the same timer again.
                    const double missed = std::floor((now - timer->deadline_) / timer->interval_);
                    timer->deadline_ += (missed + 1) * timer->interval_;
                    timer->sequence_ = ++sequence_;
                    timers_.emplace(std::make_pair(timer->deadline_, timer->sequence_), timer);
                }
                due.push_back(std::move(timer));
            }
        }
        // Posted after mutex_ is released, so timers can be added or removed meanwhile.
        for (auto& timer : due) timer->post();
    }

    // Timers due by the new reading go out first; then the thread is woken, because its current
    // wait was computed from the old one.
    void clockChanged() {
        fireDue();
        changed_.notify_all();
    }

private:
    TimerScheduler() {
        std::thread([this] {
            pthread_setname_np(pthread_self(), "kelvra-timers");
            work();
        }).detach();
    }

    void work() {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                const Clock& clock = Clock::current();
                if (timers_.empty() || clock.isVirtual()) {
                    changed_.wait(lock);
                } else {
                    // Sleeps an hour at most; a wakeup before the deadline finds nothing due and
                    // the loop computes the wait anew.
                    const double wait = timers_.begin()->first.first - clock.monotonic();
                    if (wait > 0)
                        changed_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 3600.0)));
                }
                if (Clock::current().isVirtual()) continue;  // only `advance` fires virtual timers
            }
            fireDue();
        }
    }

    static inline std::atomic<TimerScheduler*> instance_{nullptr};
    std::mutex firing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<double, unsigned long long>, std::shared_ptr<Timer>> timers_;
    unsigned long long sequence_ = 0;
};

namespace detail {
void clockChanged() {
    if (auto* scheduler = TimerScheduler::ifRunning()) scheduler->clockChanged();
}
}  // namespace detail

// The lower bound keeps a repeating interval above zero, which fireDue divides by.
Timer::Timer(Key, double interval, bool repeats, std::shared_ptr<DispatchQueue> queue, Task block)
    : interval_(repeats ? std::max(interval, 1e-4) : interval),
      repeats_(repeats),
      queue_(std::move(queue)),
      block_(std::make_shared<Task>(std::move(block))) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, DispatchQueue& queue, Task block) {
    if (!std::isfinite(interval)) interval = repeats ? 1e-4 : 0;
    auto timer = std::make_shared<Timer>(Key{}, interval, repeats, queue.shared_from_this(), std::move(block));
    // Nothing to wait for, so the block goes straight to the queue and the scheduler is not
    // started.
    if (!repeats && interval <= 0) {
        timer->post();
        return timer;
    }
    auto& scheduler = TimerScheduler::shared();
    scheduler.add(timer, Clock::current().monotonic() + timer->interval_);
    // A virtual clock does not wake the timer thread; a deadline of 0 s is due at once.
    if (Clock::current().isVirtual()) scheduler.fireDue();
    return timer;
}

void Timer::invalidate() {
    // The exchange lets one caller do the cleanup; later calls, and calls after a one-shot has
    // run, return here.
    if (!valid_.exchange(false)) return;
    {
        std::lock_guard lock(mutex_);
        block_.reset();
    }
    // A timer that was never queued still has sequence_ 0, while queued ones start at 1, so
    // removing it matches no entry.
    if (auto* scheduler = TimerScheduler::ifRunning()) scheduler->remove(*this);
}

void Timer::post() {
    // The captured pointer keeps the timer alive until the queue has run it, even if nobody else
    // holds it.
    queue_->async([self = shared_from_this()] { self->run(); });
}

void Timer::run() {
    // This second reference keeps the task alive while it runs, even if the block invalidates its
    // own timer.
    std::shared_ptr<Task> block;
    {
        std::lock_guard lock(mutex_);
        if (!valid_.load()) return;
        block = block_;
        if (!repeats_) {
            // Cleared before the block runs, so isValid is already false inside a one-shot's
            // block.
            valid_.store(false);
            block_.reset();
        }
    }
    if (block && *block) {
        const MainQueueTaskNaming naming(*block);
        (*block)();
    }
}

std::shared_ptr<Timer> dispatchAfter(double seconds, DispatchQueue& queue, Task block) {
    return Timer::scheduled(seconds, false, queue, std::move(block));
}

}  // namespace kelvra
