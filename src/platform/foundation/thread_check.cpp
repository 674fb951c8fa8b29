#include "platform/foundation/thread_check.h"

#include <cstdio>
#include <cstdlib>

namespace kelvra {
namespace {

// Initialised during static initialisation, which runs on the thread that starts the process.
const std::thread::id gMainThread = std::this_thread::get_id();

}  // namespace

bool isMainThread() { return std::this_thread::get_id() == gMainThread; }

namespace detail {

void threadAffinityViolation(const char* what) {
    std::fprintf(stderr, "kelvra: thread affinity violated: %s used off its thread\n",
                 what ? what : "object");
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail
}  // namespace kelvra
