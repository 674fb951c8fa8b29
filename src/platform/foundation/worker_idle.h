#pragma once

namespace kelvra {

// Waits until the worker threads behind the global and serial queues have no task waiting or
// running, at most `seconds`; whether they got there. The program calls it before it takes down
// what background work may still use (the toolkit's image readers, say).
bool waitForWorkersIdle(double seconds);

// For the process's end: waits as waitForWorkersIdle does, then lets no further task start on the
// worker threads (tasks still queued stay queued; `sync` on a queue they serve runs the task on the
// caller) and waits, at most `seconds` again, for the tasks still running to end. Work that finishes
// late, such as a download whose image would be decoded, then never meets statics or a toolkit being
// taken down. Whether no task runs any more.
bool stopWorkers(double seconds);

}  // namespace kelvra
