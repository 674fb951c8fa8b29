#pragma once
// Dispatch queues: the main queue, the global queues by quality of service, serial queues,
// dispatch groups and once-guards.
//
// Every queue runs the tasks posted to it exactly once, on the thread the queue stands for:
//  - `MainQueue::shared()` runs its tasks on the main thread, in the order they were posted, when
//    its pump drains it (the desktop host from its event loop; tests through `RunLoop`).
//  - `globalQueue(qos)` runs tasks concurrently on a shared pool of worker threads; tasks of a
//    higher quality of service start first.
//  - a `SerialQueue` runs one task at a time, in the order they were posted, on the pool.
// The pool has a fixed number of threads (one per core, at least four): a task that blocks for long
// (waiting for another queue with `sync`, or for I/O) holds one of them while it waits.
// A task posted to a queue cannot be taken back; code that may give up on its work checks a flag
// of its own when the task runs (timers, operations and promises do that for you).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kelvra {

using Task = std::function<void()>;

enum class QualityOfService { UserInteractive, UserInitiated, Default, Utility, Background };

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    virtual ~DispatchQueue() = default;
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // Posts `task` and returns at once. Callable from any thread.
    virtual void async(Task task) = 0;
    // Runs `task` on this queue and waits for it. When the caller already runs on this queue the
    // task runs at once (no deadlock). Waiting on the main queue from a background thread needs
    // the main thread to be pumping.
    void sync(const Task& task);
    // True while the calling thread runs a task of this queue (for the main queue: on the main
    // thread).
    virtual bool isCurrent() const;

    const std::string& label() const { return label_; }

protected:
    explicit DispatchQueue(std::string label) : label_(std::move(label)) {}
    // Runs `task` marked as running on this queue (for isCurrent).
    void runTask(Task& task);

private:
    std::string label_;
};

// The queue of the main thread. Posts are thread-safe; the pump drains it on the main thread.
class MainQueue final : public DispatchQueue {
public:
    static MainQueue& shared();

    void async(Task task) override;
    bool isCurrent() const override;

    // The pump: `wake` is called (on the posting thread, coalesced) whenever the queue needs
    // draining; the host then calls `drain()` on the main thread. Pass an empty function to remove.
    void setWakeHandler(std::function<void()> wake);
    // Runs the tasks waiting now (at most `limit`), in order, on the main thread; tasks posted
    // meanwhile wait for the next drain. Returns how many ran. Main thread only.
    std::size_t drain(std::size_t limit = static_cast<std::size_t>(-1));
    // Waits (real time, at most `seconds`) until a task is waiting. Returns whether one is.
    bool waitForTask(double seconds);
    std::size_t pendingCount() const;

private:
    MainQueue();
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
    std::function<void()> wake_;
    bool wakePending_ = false;
};

// The shared concurrent queue of a quality of service. The queues live until the process ends.
DispatchQueue& globalQueue(QualityOfService qos = QualityOfService::Default);

// Runs one task at a time in posting order on the worker pool. Made only through `create`; a queue
// stays alive while tasks wait on it.
class SerialQueue final : public DispatchQueue {
public:
    static std::shared_ptr<SerialQueue> create(std::string label,
                                               QualityOfService qos = QualityOfService::Default);

    void async(Task task) override;

private:
    struct Key {};

public:
    SerialQueue(Key, std::string label, QualityOfService qos);

private:
    void drain();

    QualityOfService qos_;
    std::mutex mutex_;
    std::deque<Task> tasks_;
    bool scheduled_ = false;
};

// Counts work in flight; `notify` runs a task on a queue once the count falls to zero.
class DispatchGroup {
public:
    DispatchGroup();

    void enter();
    void leave();
    // enter(), post `task` to `queue`, leave() when it has run.
    void async(DispatchQueue& queue, Task task);
    // Posts `task` to `queue` when the group is empty (at once when it is empty now). Each notify
    // fires once.
    void notify(DispatchQueue& queue, Task task);
    // Blocks (real time, at most `seconds`) until the group is empty. Returns whether it is.
    // Never call on the main thread while the group waits for main-queue work.
    bool wait(double seconds);

private:
    struct State;
    static void leave(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

// A once-guard: `dispatchOnce(token, f)` runs `f` the first time only, and every caller returns
// after it has run.
using OnceToken = std::once_flag;
template <typename F>
void dispatchOnce(OnceToken& token, F&& f) {
    std::call_once(token, std::forward<F>(f));
}

}  // namespace kelvra
