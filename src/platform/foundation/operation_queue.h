#pragma once
// Operations and operation queues: units of work with dependencies, priorities and cancellation,
// run at most N at a time.
//
// Threads: an operation queue runs its operations on a global queue of its quality of service
// (`OperationQueue::mainQueue()` runs them one at a time on the main queue). An operation's
// completion block runs on the thread that finished it, once `isFinished()` is true and before
// the queue, the waiters and the dependent operations learn of the end.
// Cancelling: an operation cancelled before it started never runs `main` and never calls its
// completion block; it counts as finished at once, so operations that depend on it may start.
// An operation already running only learns of it through `isCancelled()`.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"

namespace kelvra {

enum class OperationQueuePriority : int { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

class OperationQueue;
struct OperationQueueCore;

class Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // The work. A synchronous operation is finished when `main` returns. An asynchronous one
    // (`isAsynchronous()` true) stays executing, holding its place in the queue's width, until it
    // calls `finish()`.
    virtual void main() {}
    virtual bool isAsynchronous() const { return false; }

    // Cancels the operation (see the file comment). Subclasses that override it call this one.
    virtual void cancel();

    // Not started before all dependencies have finished (or were cancelled before they started).
    // Add dependencies before the operation is added to a queue.
    void addDependency(const std::shared_ptr<Operation>& operation);
    void setQueuePriority(OperationQueuePriority priority) { priority_.store(priority); }
    OperationQueuePriority queuePriority() const { return priority_.load(); }
    // Runs once when the operation finishes after it has started; never for an operation
    // cancelled before it started.
    void setCompletionBlock(Task block);

    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return state_.load() == State::Executing; }
    bool isFinished() const { return state_.load() == State::Finished; }
    bool isReady() const;

    // Blocks (real time) until the operation has finished. Never on the queue's own thread.
    void waitUntilFinished();

protected:
    // Marks an asynchronous operation finished: runs the completion block, then frees its place
    // in the queue and releases the operations depending on it. Later calls do nothing.
    void finish();

private:
    friend class OperationQueue;
    friend struct OperationQueueCore;
    enum class State { Pending, Executing, Finished };

    // Called by the queue on its executing thread.
    void runFromQueue();
    void finishWith(bool runCompletion);

    std::atomic<State> state_{State::Pending};
    std::atomic<bool> cancelled_{false};
    std::atomic<OperationQueuePriority> priority_{OperationQueuePriority::Normal};
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::shared_ptr<Operation>> dependencies_;
    std::vector<std::weak_ptr<Operation>> dependents_;
    Task completion_;
    std::weak_ptr<OperationQueueCore> queue_;
};

// An operation that runs one block.
class BlockOperation : public Operation {
public:
    explicit BlockOperation(Task block) : block_(std::move(block)) {}
    void main() override {
        if (block_) block_();
    }

private:
    Task block_;
};

class OperationQueue {
public:
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;  // no limit but the pool's

    explicit OperationQueue(std::string name = {},
                            QualityOfService qos = QualityOfService::Default);
    // Cancels the operations that have not started; running ones finish on their own.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // The queue bound to the main thread: one operation at a time, on the main queue.
    static OperationQueue& mainQueue();

    void addOperation(std::shared_ptr<Operation> operation);
    std::shared_ptr<Operation> addOperation(Task block);

    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;
    // A suspended queue starts nothing new; running operations go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;
    // Cancels every operation of the queue: those not started never run, running ones see
    // isCancelled().
    void cancelAllOperations();
    // Operations added and not yet finished.
    std::size_t operationCount() const;
    const std::string& name() const { return name_; }

    // Blocks (real time) until every operation added so far has finished.
    void waitUntilAllOperationsAreFinished();

private:
    OperationQueue(std::string name, std::shared_ptr<DispatchQueue> target, int width);
    std::string name_;
    std::shared_ptr<OperationQueueCore> core_;
};

}  // namespace kelvra
