#pragma once
// The one way code on any thread hands user-interface work to the main thread.

#include <functional>

namespace kelvra {

// On the main thread the block runs at once, before the function returns (ahead of anything
// waiting on the main queue). On any other thread it is added to the main queue and runs later,
// on the main thread, after the work already queued; the function returns at once. An empty block
// does nothing. Callable from any thread.
void KLVRunOnMainThread(std::function<void()> block);

}  // namespace kelvra
