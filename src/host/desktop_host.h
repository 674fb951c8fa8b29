#pragma once
// The desktop host: a Qt application with one phone-sized canvas that shows the window's root
// view (mouse as finger). Headless, it renders the same canvas into PNG files and quits.

#include <functional>
#include <memory>

#include "host/host_options.h"
#include "host/instance_channel.h"

namespace kelvra {
class ApplicationDelegate;
}

namespace kelvra::host {

// Makes the application's delegate; the host launches the application with it (not for the
// catalogue). Empty: an empty window.
using DelegateMaker = std::function<std::shared_ptr<ApplicationDelegate>()>;

// Runs the host until its window closes (or, headless, until the frames are written).
// An interactive run listens on the single-instance channel (when no other instance does) and
// hands what arrives there to the application. The options' URL, push payload and activity go to
// the application right after its launch. Returns the process exit code.
int runDesktopHost(const HostOptions& options, int& argc, char** argv, DelegateMaker makeDelegate = {});

// The request of the options (URL, --push file, --activity) as channel messages; `error` is set
// when a file or a JSON text cannot be read.
std::vector<InstanceMessage> requestsFromOptions(const HostOptions& options, std::string& error);

// Hands one message to the application (main thread).
void deliverToApplication(const InstanceMessage& message);

}  // namespace kelvra::host
