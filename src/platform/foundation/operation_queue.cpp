/*
 * Runs operations on a dispatch queue within limits of width, priority and dependencies. An added
 * operation waits in pending until schedule() moves it to running and hands it to the target;
 * runFromQueue() executes it and finishWith() ends it. Ending a started operation frees its slot
 * and calls schedule() again, and the queues of dependent operations are rescheduled too, so
 * nothing polls. Operations point back to the core weakly, while dispatched blocks own it.
 * schedule() takes an operation's mutex while holding the core's, so code holding an operation's
 * mutex must not call into the core.
 */
#include "platform/foundation/operation_queue.h"

#include <algorithm>

namespace kelvra {

struct OperationQueueCore : std::enable_shared_from_this<OperationQueueCore> {
    OperationQueueCore(std::shared_ptr<DispatchQueue> t, int w) : target(std::move(t)), width(w) {}

    void add(const std::shared_ptr<Operation>& op) {
        {
            std::lock_guard lock(op->mutex_);
            // Silently drops an operation that has started or finished, or that already belongs to
            // a queue whose core is still alive.
            if (!op->queue_.expired() || op->state_.load() != Operation::State::Pending) return;
            op->queue_ = weak_from_this();
        }
        {
            std::lock_guard lock(mutex);
            pending.push_back(op);
        }
        // A cancel() that ran before the push above found nothing in pending to remove, so it is
        // made good here.
        if (op->isCancelled()) {
            cancelPending(op);
            return;
        }
        schedule();
    }

    // Starts as many ready operations as the width allows: highest priority first, then in the
    // order they were added.
    void schedule() {
        std::vector<std::shared_ptr<Operation>> start;
        {
            std::lock_guard lock(mutex);
            // A negative width means no limit and 0 starts nothing; with width 2 and one running,
            // one more is picked.
            while (!suspended && (width < 0 || running.size() < static_cast<std::size_t>(width))) {
                auto best = pending.end();
                for (auto it = pending.begin(); it != pending.end(); ++it) {
                    if (!(*it)->isReady()) continue;
                    // The strict comparison keeps the earlier of two equals: of Low, High, High
                    // the second entry wins.
                    if (best == pending.end() || (*it)->queuePriority() > (*best)->queuePriority()) best = it;
                }
                if (best == pending.end()) break;
                // Counted as running before it is dispatched, so blocks still waiting on the
                // target also use up the width.
                running.push_back(*best);
                start.push_back(std::move(*best));
                pending.erase(best);
            }
        }
        for (auto& op : start) {
            // Holding self keeps the core alive until runFromQueue() returns, even if the
            // OperationQueue is destroyed meanwhile; queue_ alone would not.
            target->async([self = shared_from_this(), op] { op->runFromQueue(); });
        }
    }

    void operationEnded(const Operation* op) {
        {
            std::lock_guard lock(mutex);
            auto it = std::find_if(running.begin(), running.end(),
                                   [op](const auto& r) { return r.get() == op; });
            if (it != running.end()) running.erase(it);
        }
        changed.notify_all();
        schedule();
    }

    // Takes a cancelled operation out before it starts. Returns whether it was waiting here.
    void cancelPending(const std::shared_ptr<Operation>& op) {
        bool found = false;
        {
            std::lock_guard lock(mutex);
            auto it = std::find(pending.begin(), pending.end(), op);
            if (it != pending.end()) {
                pending.erase(it);
                found = true;
            }
        }
        if (!found) return;
        // Must run without the core's mutex: finishing can reach schedule() on this same core
        // through a dependent, and the mutex is not recursive.
        op->finishWith(false);
        changed.notify_all();
    }

    std::vector<std::shared_ptr<Operation>> operations(bool includeRunning) {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<Operation>> all(pending.begin(), pending.end());
        if (includeRunning) all.insert(all.end(), running.begin(), running.end());
        return all;
    }

    std::shared_ptr<DispatchQueue> target;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Operation>> pending;
    std::vector<std::shared_ptr<Operation>> running;
    int width;
    bool suspended = false;
};

// Operation

void Operation::cancel() {
    cancelled_.store(true);
    std::shared_ptr<OperationQueueCore> core;
    {
        std::lock_guard lock(mutex_);
        core = queue_.lock();
    }
    if (core) core->cancelPending(shared_from_this());
}

void Operation::addDependency(const std::shared_ptr<Operation>& operation) {
    if (!operation || operation.get() == this) return;
    {
        std::lock_guard lock(mutex_);
        dependencies_.push_back(operation);
    }
    // The two mutexes are taken one after the other, not nested, so calls linking operations in
    // opposite directions cannot deadlock here. The link back is weak, so it creates no ownership
    // cycle.
    std::lock_guard lock(operation->mutex_);
    operation->dependents_.push_back(weak_from_this());
}

void Operation::setCompletionBlock(Task block) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(block);
}

bool Operation::isReady() const {
    std::lock_guard lock(mutex_);
    return std::all_of(dependencies_.begin(), dependencies_.end(),
                       [](const auto& dep) { return dep->isFinished(); });
}

void Operation::waitUntilFinished() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return isFinished(); });
}

void Operation::finish() { finishWith(true); }

void Operation::runFromQueue() {
    // Set even for a cancelled operation: finishWith() frees the slot taken in schedule() only if
    // the previous state was Executing.
    state_.store(State::Executing);
    if (isCancelled()) {
        finishWith(false);
        return;
    }
    main();
    if (!isAsynchronous()) finishWith(true);
}

void Operation::finishWith(bool runCompletion) {
    std::shared_ptr<OperationQueueCore> core;
    std::vector<std::weak_ptr<Operation>> dependents;
    Task completion;
    State previous;
    {
        std::lock_guard lock(mutex_);
        // The exchange lets just the first caller through, so a cancel racing with finish() cannot
        // run the completion block twice.
        previous = state_.exchange(State::Finished);
        if (previous == State::Finished) return;
        core = queue_.lock();
        dependents.swap(dependents_);
        // Moved out so that the block runs without mutex_ held and may itself call methods that
        // lock it.
        completion.swap(completion_);
        dependencies_.clear();  // finished: nothing to wait for, and no references kept
    }
    // The completion block runs before the queue and the waiters learn of the end, so that
    // waiting for the queue also waits for the completion blocks.
    if (runCompletion && completion) completion();
    completion = nullptr;
    {
        std::lock_guard lock(mutex_);  // pairs with the wait in waitUntilFinished
    }
    finished_.notify_all();
    // An operation cancelled while pending was already erased by cancelPending() and holds no
    // slot.
    if (core && previous == State::Executing) core->operationEnded(this);
    for (auto& weak : dependents) {
        auto dependent = weak.lock();
        if (!dependent) continue;
        std::shared_ptr<OperationQueueCore> other;
        {
            std::lock_guard lock(dependent->mutex_);
            other = dependent->queue_.lock();
        }
        // The dependent may still wait for others; schedule() checks isReady() again before
        // starting it.
        if (other) other->schedule();
    }
}

// OperationQueue

OperationQueue::OperationQueue(std::string name, QualityOfService qos)
    : OperationQueue(std::move(name), globalQueue(qos).shared_from_this(),
                     kDefaultMaxConcurrentOperationCount) {}

OperationQueue::OperationQueue(std::string name, std::shared_ptr<DispatchQueue> target, int width)
    : name_(std::move(name)), core_(std::make_shared<OperationQueueCore>(std::move(target), width)) {}

OperationQueue::~OperationQueue() {
    // Iterates over a copy, because cancel() erases from pending during the loop.
    for (auto& op : core_->operations(false)) op->cancel();
}

OperationQueue& OperationQueue::mainQueue() {
    // Allocated and not deleted, so it stays usable while static objects are destroyed at exit.
    static auto* queue = new OperationQueue("main", MainQueue::shared().shared_from_this(), 1);
    return *queue;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (operation) core_->add(operation);
}

std::shared_ptr<Operation> OperationQueue::addOperation(Task block) {
    auto op = std::make_shared<BlockOperation>(std::move(block));
    core_->add(op);
    return op;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard lock(core_->mutex);
        // Lowering the width stops nothing: with 4 running and a new width of 2, starts resume
        // once fewer than 2 are left.
        core_->width = count < 0 ? kDefaultMaxConcurrentOperationCount : count;
    }
    core_->schedule();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->width;
}

void OperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard lock(core_->mutex);
        core_->suspended = suspended;
    }
    if (!suspended) core_->schedule();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(core_->mutex);
    return core_->suspended;
}

void OperationQueue::cancelAllOperations() {
    for (auto& op : core_->operations(true)) op->cancel();
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->pending.size() + core_->running.size();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(core_->mutex);
    core_->changed.wait(lock, [this] { return core_->pending.empty() && core_->running.empty(); });
}

}  // namespace kelvra
