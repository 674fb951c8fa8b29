#pragma once

// A few threads kept for splitting one large pixel fill into horizontal bands. The calling
// thread takes bands too, so a call never waits for a worker that is busy elsewhere: it just
// does more of the bands itself. Calls from several threads at once are safe; each call returns
// when all of its bands are done.

namespace kelvra::graphics_detail {

// Threads that may work on one call's bands, the caller included (1 when there are no workers):
// at most one a core the process may run on, as the first call finds them.
int bandThreadCount();

// Calls `work(band, context)` once for each band in [0, bands), spread over the workers and the
// calling thread, and returns when every call has returned. `work` must not throw.
void runBands(int bands, void (*work)(int band, void* context), void* context);

}  // namespace kelvra::graphics_detail
