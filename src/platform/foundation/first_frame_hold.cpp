#include "platform/foundation/first_frame_hold.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kelvra {
namespace {

struct Hold {
    std::mutex mutex;
    std::atomic<bool> awaited{false};
    bool lowering = false;  // the other threads' priorities are lowered
    pid_t holder = 0;       // the main thread
    int normalNice = 0;     // the holder's nice value, which every thread goes back to
    std::vector<Task> waiting;
};

Hold& hold() {
    static auto* state = new Hold;  // lives to the end: worker threads may ask late
    return *state;
}

pid_t currentThreadID() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool setNice(pid_t thread, int nice) { return ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0; }

// The nice value of a thread; nothing when it has ended.
std::optional<int> niceOf(pid_t thread) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (nice == -1 && errno != 0) return std::nullopt;
    return nice;
}

// Whether a thread is one of the program's own background threads (its workers, transfers and
// timers): the threads that help the main thread draw (the toolkit's, the drawing's bands) keep
// their priority, since the main thread waits for them.
bool isBackgroundThread(pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(thread));
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    char name[32] = {};
    const bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    return read && std::strncmp(name, "kelvra-", 7) == 0;
}

// The threads of this process, as the system lists them now.
std::vector<pid_t> processThreads() {
    std::vector<pid_t> threads;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) return threads;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0) threads.push_back(static_cast<pid_t>(id));
    }
    ::closedir(dir);
    return threads;
}

// Whether a nice value raised now may be lowered back to `nice` later: tried on the caller, one
// step below its value and back at once.
bool mayLowerNiceTo(pid_t self, int nice) {
    if (nice <= -20 || !setNice(self, nice - 1)) return false;
    setNice(self, nice);
    return true;
}

// The background threads lowered, or every lowered thread back at the normal priority (also those
// a lowered thread started, whatever they are). Under the hold's lock.
void setOtherThreads(const Hold& state, bool lower) {
    for (const pid_t thread : processThreads()) {
        if (thread == state.holder) continue;
        const auto now = niceOf(thread);
        if (!now) continue;
        if (lower && *now != kFirstFrameHeldNice && isBackgroundThread(thread)) setNice(thread, kFirstFrameHeldNice);
        if (!lower && *now == kFirstFrameHeldNice) setNice(thread, state.normalNice);
    }
}

}  // namespace

void holdUntilFirstFrame() {
    Hold& state = hold();
    std::lock_guard lock(state.mutex);
    if (!state.awaited.load()) {
        state.holder = currentThreadID();
        state.normalNice = niceOf(state.holder).value_or(0);
        state.lowering = state.normalNice < kFirstFrameHeldNice && mayLowerNiceTo(state.holder, state.normalNice);
        state.awaited.store(true);
    }
    if (state.lowering) setOtherThreads(state, true);
}

void releaseFirstFrameHold() {
    Hold& state = hold();
    std::vector<Task> waiting;
    {
        std::lock_guard lock(state.mutex);
        if (!state.awaited.load()) return;
        state.awaited.store(false);
        if (state.lowering) setOtherThreads(state, false);
        state.lowering = false;
        waiting = std::exchange(state.waiting, {});
    }
    // One task each, so that the window stays responsive between them.
    for (auto& task : waiting) MainQueue::shared().async(std::move(task));
}

bool firstFrameAwaited() { return hold().awaited.load(); }

bool firstFrameHoldLowersThreads() {
    Hold& state = hold();
    std::lock_guard lock(state.mutex);
    return state.awaited.load() && state.lowering;
}

void runAfterFirstFrame(Task task) {
    if (!task) return;
    Hold& state = hold();
    {
        std::lock_guard lock(state.mutex);
        if (state.awaited.load()) {
            state.waiting.push_back(std::move(task));
            return;
        }
    }
    task();
}

namespace first_frame_detail {

void lowerStartingThread() {
    Hold& state = hold();
    if (!state.awaited.load()) return;
    std::lock_guard lock(state.mutex);
    if (state.awaited.load() && state.lowering) setNice(currentThreadID(), kFirstFrameHeldNice);
}

NormalPriorityScope::NormalPriorityScope() {
    Hold& state = hold();
    if (!state.awaited.load()) return;
    std::lock_guard lock(state.mutex);
    if (!state.awaited.load() || !state.lowering) return;
    const pid_t self = currentThreadID();
    if (self == state.holder || niceOf(self) != kFirstFrameHeldNice) return;
    raised_ = setNice(self, state.normalNice);
}

NormalPriorityScope::~NormalPriorityScope() {
    if (!raised_) return;
    Hold& state = hold();
    std::lock_guard lock(state.mutex);
    if (state.awaited.load() && state.lowering) setNice(currentThreadID(), kFirstFrameHeldNice);
}

}  // namespace first_frame_detail

}  // namespace kelvra
