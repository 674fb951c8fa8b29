#pragma once
// The desktop host: a Qt application with one phone-sized canvas that shows the window's root
// view (mouse as finger). Headless, it renders the same canvas into PNG files and quits.

#include "host/host_options.h"

namespace kelvra::host {

// Runs the host until its window closes (or, headless, until the frames are written).
// Returns the process exit code.
int runDesktopHost(const HostOptions& options, int& argc, char** argv);

}  // namespace kelvra::host
