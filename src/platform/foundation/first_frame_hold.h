#pragma once
// While the window's first frame is being made, the program's other threads give way to the main
// thread, and main-thread work that no first frame shows waits for it.
//
//  - holdUntilFirstFrame() (the host, on the main thread, before the launch) lowers the priority of
//    the program's own background threads (its queues' workers, transfers and timers: the threads
//    named "kelvra-...") to the lowest; the workers lower themselves as they start, and a thread
//    started by a lowered thread is lowered too. Called again, it lowers the background threads
//    started since. The threads that help the main thread draw (the toolkit's pool, the drawing's
//    bands) keep their priority, since the main thread waits for them; a task the main thread waits
//    for (DispatchQueue::sync) runs at the normal priority.
//  - runAfterFirstFrame(task) runs `task` at once when no first frame is awaited; else it waits and
//    goes to the main queue once the frame is drawn.
//  - releaseFirstFrameHold() (after the first frame, or when the host gives up waiting for one)
//    puts every lowered thread back at the main thread's priority and posts the waiting work to the
//    main queue, in the order it came. Later calls do nothing until the next hold.
//
// A priority is lowered only where the process may raise it back afterwards (a thread's nice value
// goes down only with CAP_SYS_NICE or a large enough RLIMIT_NICE): without that the threads keep
// their priority, and the waiting work waits all the same.

#include "platform/foundation/dispatch.h"

namespace kelvra {

// The nice value the other threads run at during the hold.
inline constexpr int kFirstFrameHeldNice = 19;

void holdUntilFirstFrame();
void releaseFirstFrameHold();
// Whether a hold is on (the first frame not drawn yet).
bool firstFrameAwaited();
// Whether the hold lowers the other threads' priority (it may raise them back).
bool firstFrameHoldLowersThreads();
void runAfterFirstFrame(Task task);

namespace first_frame_detail {
// A queue's thread, as it starts: lowered when a hold is on.
void lowerStartingThread();
// The calling thread at the normal priority for the scope's life (a task the main thread waits
// for), lowered again afterwards while the hold lasts.
class NormalPriorityScope {
public:
    NormalPriorityScope();
    ~NormalPriorityScope();
    NormalPriorityScope(const NormalPriorityScope&) = delete;
    NormalPriorityScope& operator=(const NormalPriorityScope&) = delete;

private:
    bool raised_ = false;
};
}  // namespace first_frame_detail

}  // namespace kelvra
