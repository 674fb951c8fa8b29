#pragma once
// Which thread is the main thread, and the thread-affinity checks of main-thread-only types.
//
// The main thread is the thread that started the process (the one that runs static
// initialisation and `main`). Debug builds (KELVRA_DEBUG_CHECKS) stop the program with a message
// when a thread-bound object is used from another thread; other builds check nothing.

#include <thread>

namespace kelvra {

// True on the thread that started the process.
bool isMainThread();

namespace detail {
[[noreturn]] void threadAffinityViolation(const char* what);
}  // namespace detail

// Remembers the thread that made it; `check` asserts that the caller is on that thread.
class ThreadAffinity {
public:
    ThreadAffinity() : owner_(std::this_thread::get_id()) {}

    // Binds to the calling thread from now on (for objects made on one thread, then handed over).
    void rebind() { owner_ = std::this_thread::get_id(); }
    bool isOwnerThread() const { return owner_ == std::this_thread::get_id(); }

    void check([[maybe_unused]] const char* what) const {
#ifdef KELVRA_DEBUG_CHECKS
        if (!isOwnerThread()) detail::threadAffinityViolation(what);
#endif
    }

private:
    std::thread::id owner_;
};

// Asserts (debug builds only) that the caller runs on the main thread.
inline void checkMainThread([[maybe_unused]] const char* what) {
#ifdef KELVRA_DEBUG_CHECKS
    if (!isMainThread()) detail::threadAffinityViolation(what);
#endif
}

}  // namespace kelvra
