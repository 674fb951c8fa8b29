#pragma once
// The desktop host: a Qt application with one phone-sized canvas that shows the window's root
// view (mouse as finger). Headless, it renders the same canvas into PNG files and quits.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "host/host_options.h"
#include "host/instance_channel.h"

class QWidget;

namespace kelvra {
class ApplicationDelegate;
class Window;
}

namespace kelvra::host {

// Makes the application's delegate; the host launches the application with it (not for the
// catalogue). Empty: an empty window.
using DelegateMaker = std::function<std::shared_ptr<ApplicationDelegate>()>;

// Runs the host until its window closes (or, headless, until the frames are written).
// An interactive run first hands its requests (or, without any, "activate") to an instance that
// is already running and then ends with 0; else it listens on the single-instance channel and
// hands what arrives there to the application (bringing the window to the front for all but push
// payloads). The options' URL, push payload and activity go to the application right after its
// launch. Native views (nativeViewHost()) sit on the canvas; a picture taken where there is a
// display shows them too. Returns the process exit code.
// `firstFrameDrawn` runs once on the main thread when the window's first frame is drawn (shown on
// the canvas; headless, as soon as the window is made, since its pictures wait for the program to
// settle).
int runDesktopHost(const HostOptions& options, int& argc, char** argv, DelegateMaker makeDelegate = {},
                   std::function<void()> firstFrameDrawn = {});

// Maps `bytes` of fresh heap of the calling thread's allocator in at once and hands them back to the
// allocator, which serves the next allocations from them: those then take no page fault each on
// their first touch (the start's share of the main thread's heap, about 5 MB up to the first
// frame). A small block after the run stays taken, so that the run does not go back to the system.
void prefaultHeap(std::size_t bytes);

// The request of the options (URL, --push file, --activity) as channel messages; `error` is set
// when a file or a JSON text cannot be read.
std::vector<InstanceMessage> requestsFromOptions(const HostOptions& options, std::string& error);

// Hands one message to the application (main thread).
void deliverToApplication(const InstanceMessage& message);

// Sends `requests` (none: one "activate") to the instance listening at `socket`; false when none
// took them all.
bool handOverToRunningInstance(const std::filesystem::path& socket, const std::vector<InstanceMessage>& requests);

// The host's canvas widget showing `window` at `scale` (mouse, wheel, Ctrl+wheel and touchpad
// zoom gestures, keys), for tests that send it Qt events. Needs a Qt application.
std::unique_ptr<QWidget> makeHostCanvas(std::shared_ptr<Window> window, int widthPoints, int heightPoints, double scale);

}  // namespace kelvra::host
