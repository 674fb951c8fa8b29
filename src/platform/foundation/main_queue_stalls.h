#pragma once
// Main-thread stalls: the main queue can hand every task that held the main thread for long to a
// handler, with the task's name and how long it ran (real time). The stall log is such a handler:
// it logs each main-queue task over 16 ms ("main-queue task NAME took N ms", info level). It is on
// from the start in debug builds and wherever the environment sets KELVRA_MAIN_STALL_LOG=1; test
// programs write the same lines to standard error. Set and read on the main thread.

#include <functional>
#include <string>
#include <typeinfo>

#include "platform/foundation/dispatch.h"

namespace kelvra {

// A main-queue task that held the main thread: what it was (its function's type, which names the
// function or lambda that made it) and how long it ran, in milliseconds of real time.
struct MainQueueStall {
    std::string name;
    double milliseconds = 0;
};
using MainQueueStallHandler = std::function<void(const MainQueueStall& stall)>;

// Tasks over this many milliseconds are logged where the stall log is on.
inline constexpr double kMainQueueStallLogMilliseconds = 16;

// Hands every main-queue task that ran `thresholdMilliseconds` or longer to `handler`, on the main
// thread right after it ran; an empty handler stops watching. Replaces the stall log.
void setMainQueueStallHandler(double thresholdMilliseconds, MainQueueStallHandler handler);
// Turns the stall log on or off.
void setMainQueueStallLogging(bool on);
// The readable name of a task: its function's type, demangled.
std::string mainQueueTaskName(const Task& task);

// Made by a task that runs a function for someone else (a timer runs its block): a stall of the
// running main-queue task is then named after that function, not after the wrapper.
class MainQueueTaskNaming {
public:
    explicit MainQueueTaskNaming(const Task& inner);
    // The type of the function run (a callback of another signature).
    explicit MainQueueTaskNaming(const std::type_info& inner);
};

}  // namespace kelvra
