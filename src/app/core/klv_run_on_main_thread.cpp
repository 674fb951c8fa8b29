/*
 * Runs a block directly when already on the main thread and otherwise queues it there, ignoring
 * empty blocks.
 */
#include "app/core/klv_run_on_main_thread.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/thread_check.h"

namespace kelvra {

void KLVRunOnMainThread(std::function<void()> block) {
    if (!block) return;
    if (isMainThread()) {
        block();
        return;
    }
    MainQueue::shared().async(std::move(block));
}

}  // namespace kelvra
