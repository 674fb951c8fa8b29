#pragma once
// A development aid: watches the screen refresh through a display link and writes a console line
// whenever the gap between two frames exceeds one frame at 60 frames per second (16.7 ms, the gap
// cut to one decimal). Nothing in the application starts it.
//
// The display link belongs to the view layer, which this layer does not link: the view layer's
// side installs what makes one (`setDisplayLinkMaker`; the application's entry does at start-up).
// Without a maker `startLog` watches nothing. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvra {

class KLVDebugTickManager {
public:
    // A display link as the manager holds it: added to the main run loop when made, it calls its
    // frame block with each frame's time stamp (seconds) until invalidated.
    class DisplayLink {
    public:
        virtual ~DisplayLink() = default;
        virtual void invalidate() = 0;
    };
    using FrameBlock = std::function<void(double timestamp)>;
    using DisplayLinkMaker = std::function<std::shared_ptr<DisplayLink>(FrameBlock frame)>;
    static void setDisplayLinkMaker(DisplayLinkMaker maker);

    KLVDebugTickManager() = default;
    // Stops the log: the link never calls a manager that is gone.
    ~KLVDebugTickManager();
    KLVDebugTickManager(const KLVDebugTickManager&) = delete;
    KLVDebugTickManager& operator=(const KLVDebugTickManager&) = delete;

    // Makes the display link with `tick` as its action, keeps it and adds it to the main run
    // loop (it fires while the user scrolls too). A log already running is left as it is.
    void startLog();
    // Removes the display link and lets it go. The last frame time is kept: a restart measures
    // its first gap from the last frame before the stop.
    void stopLog();
    bool isLogging() const { return displayLink_ != nullptr; }
    const std::shared_ptr<DisplayLink>& displayLink() const { return displayLink_; }

    // Where the lines go (the console, standard error, unless set).
    void setConsole(std::function<void(const std::string& line)> console) { console_ = std::move(console); }

    // One frame at `timestamp` seconds. Returns the console line written, if any.
    std::optional<std::string> tick(double timestamp);

private:
    std::shared_ptr<DisplayLink> displayLink_;
    std::function<void(const std::string& line)> console_;
    double lastTime_ = 0;
    double firstTime_ = 0;
};

}  // namespace kelvra
