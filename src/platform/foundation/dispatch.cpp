/*
 * Runs posted closures in one of two places: on a pool of detached worker threads, which serves
 * the global and serial queues, or on the main thread, where drain() empties a deque. A global
 * queue hands each task straight to the pool, while a serial queue keeps its own deque and submits
 * one drain of itself at a time. A post to the main queue asks the host for a wake, and the host
 * or RunLoop then drains it. sync and DispatchGroup reach a queue through its async. The mutexes
 * are released before a task or the wake handler runs, so either may post again.
 */
#include "platform/foundation/dispatch.h"
#include "platform/foundation/worker_idle.h"

#include <cxxabi.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <queue>
#include <thread>
#include <vector>

#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/first_frame_hold.h"
#include "platform/foundation/main_queue_stalls.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_check.h"

namespace kelvra {
namespace {

// Null on a thread that runs no queue's task; runTask sets it and isCurrent compares it.
thread_local const DispatchQueue* tCurrentQueue = nullptr;

// The threads behind the global and serial queues. Higher quality of service first, then FIFO.
class WorkerPool {
public:
    static WorkerPool& shared() {
        // Detached workers keep using the mutex and condition variables during process exit, so
        // the pool must not be destroyed with the other statics.
        static WorkerPool* pool = new WorkerPool();  // lives until the process ends
        return *pool;
    }

    // Waits until no task waits or runs, at most `seconds`; whether that was reached.
    bool waitUntilIdle(double seconds) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, std::chrono::duration<double>(seconds),
                              [this] { return items_.empty() && running_ == 0; });
    }

    // Waits until idle, at most `seconds`; then starts nothing more and waits, at most `seconds`
    // again, for the tasks already running to end (a tile decode, say, which must not outlive the
    // toolkit). Whether none runs any more.
    bool stop(double seconds) {
        // The two waits have separate limits: stop(2) can take up to 4 seconds. The first lets
        // queued tasks finish; once stopped_ is set, only running_ matters, since items left in
        // the queue will not start.
        waitUntilIdle(seconds);
        std::unique_lock lock(mutex_);
        stopped_ = true;
        return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return running_ == 0; });
    }

    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    void submit(QualityOfService qos, Task task) {
        {
            std::lock_guard lock(mutex_);
            // The sequence number is taken under the same lock as the push, so tasks of equal rank
            // start in the order they were submitted.
            items_.push(Item{static_cast<int>(qos), next_++, std::move(task)});
        }
        cv_.notify_one();
    }

private:
    struct Item {
        int rank;  // smaller is more urgent
        std::uint64_t seq;
        Task task;
    };
    // priority_queue keeps its greatest element on top, so the comparison is turned round:
    // "greater" means "runs later". Rank 2, seq 5 counts as later than rank 0, seq 9, so the
    // latter starts first.
    struct Later {
        bool operator()(const Item& a, const Item& b) const {
            return a.rank != b.rank ? a.rank > b.rank : a.seq > b.seq;
        }
    };

    WorkerPool() {
        // hardware_concurrency() may return 0 when the count is unknown; that, like two cores,
        // gives four threads.
        const unsigned n = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) {
            std::thread([this] {
                // Named before its priority is looked at: the first-frame hold recognises
                // background threads by the "kelvra-" prefix.
                pthread_setname_np(pthread_self(), "kelvra-worker");
                first_frame_detail::lowerStartingThread();
                work();
            }).detach();
        }
    }

    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                // After stop() the condition stays false even with items queued, so a worker that
                // finishes its task sleeps here and takes no other.
                cv_.wait(lock, [this] { return !items_.empty() && !stopped_; });
                // top() gives only const access. Moving the task out leaves rank and seq as they
                // were, so the heap order still holds for pop().
                task = std::move(const_cast<Item&>(items_.top()).task);
                items_.pop();
                // Counted under the lock that removed the item; otherwise waitUntilIdle could see
                // an empty queue and no running task in between.
                ++running_;
            }
            task();
            task = nullptr;  // what the task held goes before the pool counts it done
            {
                std::lock_guard lock(mutex_);
                --running_;
                // A stopped pool counts as idle with items still queued, because stop() waits for
                // the running tasks alone.
                if (running_ == 0 && (items_.empty() || stopped_)) idle_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    int running_ = 0;
    bool stopped_ = false;
    std::priority_queue<Item, std::vector<Item>, Later> items_;
    std::uint64_t next_ = 0;
};

class GlobalQueue final : public DispatchQueue {
public:
    GlobalQueue(std::string label, QualityOfService qos) : DispatchQueue(std::move(label)), qos_(qos) {}

    void async(Task task) override {
        // The raw `this` stays valid because globalQueue never frees its queues. The lambda is
        // mutable because runTask takes a non-const Task.
        WorkerPool::shared().submit(qos_, [this, task = std::move(task)]() mutable { runTask(task); });
    }

private:
    QualityOfService qos_;
};

}  // namespace

bool waitForWorkersIdle(double seconds) { return WorkerPool::shared().waitUntilIdle(seconds); }

bool stopWorkers(double seconds) { return WorkerPool::shared().stop(seconds); }

// DispatchQueue

void DispatchQueue::runTask(Task& task) {
    // Restored rather than cleared, since a task can run inside another, as when a main-queue task
    // pumps RunLoop.
    const DispatchQueue* previous = tCurrentQueue;
    tCurrentQueue = this;
    task();
    tCurrentQueue = previous;
}

bool DispatchQueue::isCurrent() const { return tCurrentQueue == this; }

void DispatchQueue::sync(const Task& task) {
    // Once the workers have stopped (the process is ending) nothing else runs on their queues: the
    // caller runs the task itself rather than wait for ever.
    if (isCurrent() || (this != &MainQueue::shared() && WorkerPool::shared().stopped())) {
        task();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // The main thread waits: what it waits for does not give way to it.
    const bool mainWaits = firstFrameAwaited() && isMainThread();
    // Capturing by reference is sound because this frame waits below until the lambda has set
    // `done`.
    async([&] {
        if (mainWaits) {
            // Ends with this block, so the worker's priority is settled before the caller is
            // woken.
            first_frame_detail::NormalPriorityScope normal;
            task();
        } else {
            task();
        }
        // Notifying under the lock keeps `cv` alive: the caller cannot see `done`, return and
        // destroy it before notify_one has finished.
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

// MainQueue

namespace {

// The stall watch of the main queue (main thread only).
struct StallWatch {
    double threshold = 0;
    MainQueueStallHandler handler;
};

StallWatch& stallWatch() {
    static StallWatch watch;
    return watch;
}

// The type of the function the running task ran for someone else (MainQueueTaskNaming).
thread_local const std::type_info* tInnerTaskType = nullptr;

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    // The demangled text is malloc'ed and must be freed here; free accepts the null of a failed
    // call, where the mangled name is used instead.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : type.name();
    std::free(readable);
    return name;
}

// Runs a main-queue task, timed when a stall handler is set.
template <typename Run>
void runWatched(Task& task, Run run) {
    if (!stallWatch().handler) {
        run(task);
        return;
    }
    // Drops a name left by an earlier untimed task, which would otherwise be reported for this
    // one.
    tInnerTaskType = nullptr;
    const auto started = std::chrono::steady_clock::now();
    run(task);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const std::type_info* inner = std::exchange(tInnerTaskType, nullptr);
    // The threshold is read after the run, so a change made by the task itself already applies.
    if (milliseconds < stallWatch().threshold) return;
    // The handler may replace itself: it runs from a copy.
    const MainQueueStallHandler handler = stallWatch().handler;
    if (handler) handler(MainQueueStall{inner ? readableTypeName(*inner) : mainQueueTaskName(task), milliseconds});
}

}  // namespace

void setMainQueueStallHandler(double thresholdMilliseconds, MainQueueStallHandler handler) {
    stallWatch() = StallWatch{thresholdMilliseconds, std::move(handler)};
}

void setMainQueueStallLogging(bool on) {
    if (!on) {
        setMainQueueStallHandler(0, nullptr);
        return;
    }
    setMainQueueStallHandler(kMainQueueStallLogMilliseconds, [](const MainQueueStall& stall) {
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.1f", stall.milliseconds);
        diagnosticLog(DiagnosticLevel::info, "main-queue task " + stall.name + " took " + duration + " ms");
    });
}

std::string mainQueueTaskName(const Task& task) { return task ? readableTypeName(task.target_type()) : "(empty)"; }

MainQueueTaskNaming::MainQueueTaskNaming(const Task& inner) {
    // Keeping only the address is enough: type_info objects live until the program ends.
    if (inner) tInnerTaskType = &inner.target_type();
}

MainQueueTaskNaming::MainQueueTaskNaming(const std::type_info& inner) { tInnerTaskType = &inner; }

MainQueue::MainQueue() : DispatchQueue("main") {
    // A handler set before the main queue was first used (a test's, say) stays.
    if (stallWatch().handler) return;
#ifdef NDEBUG
    const char* setting = std::getenv("KELVRA_MAIN_STALL_LOG");
    if (setting != nullptr && std::string_view(setting) == "1") setMainQueueStallLogging(true);
#else
    setMainQueueStallLogging(true);
#endif
}

MainQueue& MainQueue::shared() {
    // Held by a shared_ptr that is never released, so that shared_from_this works.
    static auto* owner = new std::shared_ptr<MainQueue>(new MainQueue());
    return **owner;
}

bool MainQueue::isCurrent() const { return isMainThread(); }

void MainQueue::async(Task task) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // One wake covers every post until the next drain: three posts in a row call the handler
        // once.
        if (wake_ && !wakePending_) {
            wakePending_ = true;
            wake = wake_;
        }
    }
    posted_.notify_all();
    if (wake) wake();
}

void MainQueue::setWakeHandler(std::function<void()> wake) {
    bool needed = false;
    {
        std::lock_guard lock(mutex_);
        wake_ = std::move(wake);
        // A wake still pending was sent to the former handler. The new one is called for tasks
        // already waiting, which might otherwise sit until the next post.
        wakePending_ = false;
        if (wake_ && !tasks_.empty()) {
            wakePending_ = true;
            needed = true;
        }
    }
    if (needed) wake_();
}

std::size_t MainQueue::drain(std::size_t limit) {
    checkMainThread("MainQueue::drain");
    std::size_t ran = 0;
    std::size_t available;
    {
        std::lock_guard lock(mutex_);
        // Cleared before any task runs, so that a post made during the drain asks for a new wake.
        wakePending_ = false;
        // Fixes the amount of work up front: with 3 tasks waiting, a fourth posted by one of them
        // stays for the next drain, and a task that keeps reposting itself cannot trap the loop.
        available = std::min(limit, tasks_.size());
    }
    while (ran < available) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            // A task may have drained the queue itself through RunLoop, leaving fewer than were
            // counted.
            if (tasks_.empty()) break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        ++ran;
        runWatched(task, [this](Task& t) { runTask(t); });
    }
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        // Covers tasks left by `limit`: after drain(2) with 5 waiting, no post may follow to wake
        // the host for the other 3.
        if (wake_ && !wakePending_ && !tasks_.empty()) {
            wakePending_ = true;
            wake = wake_;
        }
    }
    if (wake) wake();
    return ran;
}

bool MainQueue::waitForTask(double seconds) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                            [this] { return !tasks_.empty(); });
}

std::size_t MainQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

// RunLoop

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    checkMainThread("RunLoop::runUntil");
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(
                                                    duration<double>(std::max(0.0, timeoutSeconds)));
    auto& main = MainQueue::shared();
    for (;;) {
        main.drain();
        if (done()) return true;
        const double left = duration<double>(deadline - steady_clock::now()).count();
        if (left <= 0) return done();
        // Waits at most 50 ms at a time, so a condition changed without a main-queue post is still
        // noticed. With a timeout of 0.12 s and no posts the waits are about 0.05, 0.05 and 0.02
        // s.
        main.waitForTask(std::min(left, 0.05));
    }
}

std::size_t RunLoop::runPending() { return MainQueue::shared().drain(); }

// Global queues

DispatchQueue& globalQueue(QualityOfService qos) {
    // Indexed by the enum value, so the labels must keep the order of QualityOfService. The queues
    // are held by shared_ptr because DispatchGroup::notify calls shared_from_this on them.
    static std::shared_ptr<GlobalQueue>* queues = [] {
        static const char* labels[] = {"global.user-interactive", "global.user-initiated",
                                       "global.default", "global.utility", "global.background"};
        auto* q = new std::shared_ptr<GlobalQueue>[5];
        for (int i = 0; i < 5; ++i)
            q[i] = std::make_shared<GlobalQueue>(labels[i], static_cast<QualityOfService>(i));
        return q;
    }();
    return *queues[static_cast<int>(qos)];
}

// SerialQueue

SerialQueue::SerialQueue(Key, std::string label, QualityOfService qos)
    : DispatchQueue(std::move(label)), qos_(qos) {}

// The queue must be owned by a shared_ptr, since async and drain call shared_from_this.
std::shared_ptr<SerialQueue> SerialQueue::create(std::string label, QualityOfService qos) {
    return std::make_shared<SerialQueue>(Key{}, std::move(label), qos);
}

void SerialQueue::async(Task task) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // scheduled_ means a drain is submitted or running. Only the post that finds it false
        // submits one, so two workers never drain the same queue and its tasks cannot overlap.
        schedule = !scheduled_;
        scheduled_ = true;
    }
    if (schedule) {
        auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
        // The captured pointer keeps the queue alive until the drain ends, even if its owner lets
        // go.
        WorkerPool::shared().submit(qos_, [self] { self->drain(); });
    }
}

void SerialQueue::drain() {
    // A batch at a time, so that one busy serial queue does not hold a worker for ever.
    for (int i = 0; i < 64; ++i) {
        // Once the workers stop, what waits here stays queued, as in the pool itself.
        if (i > 0 && WorkerPool::shared().stopped()) return;
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                // Cleared under the lock that found the deque empty, so a post arriving next
                // submits a new drain instead of relying on this one.
                scheduled_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        runTask(task);
    }
    // scheduled_ stays true over the handover. After exactly 64 tasks the next drain finds nothing
    // and clears it.
    auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
    WorkerPool::shared().submit(qos_, [self] { self->drain(); });
}

// DispatchGroup

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable empty;
    long count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> waiting;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() { leave(state_); }

void DispatchGroup::leave(const std::shared_ptr<State>& state) {
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> fire;
    {
        std::lock_guard lock(state->mutex);
        if (state->count == 0) return;  // unbalanced leave: ignored
        if (--state->count > 0) return;
        // Taken out under the lock, so each notification is posted once, and posted after
        // unlocking.
        fire.swap(state->waiting);
    }
    state->empty.notify_all();
    for (auto& [queue, task] : fire) queue->async(std::move(task));
}

void DispatchGroup::async(DispatchQueue& queue, Task task) {
    // Counted before posting, so a wait or notify that follows cannot find the group empty while
    // the task is still queued.
    enter();
    queue.async([state = state_, task = std::move(task)] {
        task();
        leave(state);
    });
}

void DispatchGroup::notify(DispatchQueue& queue, Task task) {
    {
        std::lock_guard lock(state_->mutex);
        // Test and append share one lock, so the last leave cannot slip between them and strand
        // the task.
        if (state_->count > 0) {
            state_->waiting.emplace_back(queue.shared_from_this(), std::move(task));
            return;
        }
    }
    queue.async(std::move(task));
}

bool DispatchGroup::wait(double seconds) {
    std::unique_lock lock(state_->mutex);
    return state_->empty.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                                  [this] { return state_->count == 0; });
}

}  // namespace kelvra
