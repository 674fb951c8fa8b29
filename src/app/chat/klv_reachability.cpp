/*
 * Turns the monitor's two callbacks into calls of the registered blocks. Both lead to one function
 * that asks the monitor for its present state and picks the list by the answer, so which blocks
 * run doesn't depend on which callback fired. Adding a block doesn't call it, even when its state
 * already holds.
 */
#include "app/chat/klv_reachability.h"

namespace kelvra {

std::shared_ptr<KLVReachability> KLVReachability::initWithReachability(std::shared_ptr<net::ReachabilityMonitor> monitor,
                                                                       DispatchQueue& queue) {
    auto wrapper = std::make_shared<KLVReachability>(Key{}, std::move(monitor), queue);
    // The wrapper owns the monitor and the monitor keeps this handler, so a strong capture would
    // tie both in a cycle.
    std::weak_ptr<KLVReachability> weak = wrapper;
    auto changed = [weak] {
        if (auto self = weak.lock()) self->p_changed();
    };
    wrapper->monitor_->setReachableHandler(changed);
    wrapper->monitor_->setUnreachableHandler(changed);
    return wrapper;
}

void KLVReachability::p_changed() {
    const bool reachable = monitor_->isReachable();
    // Recursive, since a block called under it may come back into p_add on the same thread.
    std::lock_guard lock(mutex_);
    // A block may register another: call over a copy.
    const auto blocks = reachable ? reachableBlocks_ : unreachableBlocks_;
    if (!blocks) return;
    for (const auto& block : *blocks)
        if (block) block(*this);
}

void KLVReachability::addReachableBlock(Block block) { p_add(reachableBlocks_, std::move(block)); }
void KLVReachability::addUnreachableBlock(Block block) { p_add(unreachableBlocks_, std::move(block)); }

void KLVReachability::p_add(std::optional<std::vector<Block>>& list, Block block) {
    std::lock_guard lock(mutex_);
    if (!list) {
        list.emplace();
        // One notifier serves both lists.
        if (!started_) {
            started_ = true;
            monitor_->startNotifier(queue_);
        }
    }
    list->push_back(std::move(block));
}

}  // namespace kelvra
