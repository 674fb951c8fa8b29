#pragma once
// The chat's view of the internet connection: blocks registered for "became reachable" and
// "became unreachable", called in the order they were added each time the monitor reports a
// change. The monitor's notifier starts with the first block of either kind and runs for good.
//
// Threads: blocks run on the queue the notifier was started on (the main queue unless given),
// under the wrapper's lock; registering is allowed from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/net/reachability.h"

namespace kelvra {

class KLVReachabilityI {
public:
    using Block = std::function<void(KLVReachabilityI&)>;
    virtual ~KLVReachabilityI() = default;
    virtual void addReachableBlock(Block block) = 0;
    virtual void addUnreachableBlock(Block block) = 0;
    // 0 not reachable, 1 over the cellular network, 2 over Wi-Fi (any reachable network here).
    virtual int status() const = 0;
};

class KLVReachability final : public KLVReachabilityI, public std::enable_shared_from_this<KLVReachability> {
public:
    static std::shared_ptr<KLVReachability> initWithReachability(std::shared_ptr<net::ReachabilityMonitor> monitor,
                                                                 DispatchQueue& queue = MainQueue::shared());

    void addReachableBlock(Block block) override;
    void addUnreachableBlock(Block block) override;
    int status() const override { return monitor_->isReachable() ? 2 : 0; }

    struct Key {};
    KLVReachability(Key, std::shared_ptr<net::ReachabilityMonitor> monitor, DispatchQueue& queue)
        : monitor_(std::move(monitor)), queue_(queue) {}

private:
    void p_changed();
    void p_add(std::optional<std::vector<Block>>& list, Block block);

    std::shared_ptr<net::ReachabilityMonitor> monitor_;
    DispatchQueue& queue_;
    std::recursive_mutex mutex_;
    std::optional<std::vector<Block>> reachableBlocks_;
    std::optional<std::vector<Block>> unreachableBlocks_;
    bool started_ = false;
};

}  // namespace kelvra
