#pragma once

namespace kelvra {

// Waits until the worker threads behind the global and serial queues have no task waiting or
// running, at most `seconds`; whether they got there. The program calls it before it takes down
// what background work may still use (the toolkit's image readers, say).
bool waitForWorkersIdle(double seconds);

}  // namespace kelvra
