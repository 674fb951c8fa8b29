#pragma once
// A development aid: fed one time stamp per displayed frame, writes a console line whenever the
// gap between two frames exceeds one frame at 60 frames per second (16.7 ms, the gap cut to one
// decimal). Nothing starts it; the host's frame callback calls `tick`.

#include <optional>
#include <string>

namespace kelvra {

class KLVDebugTickManager {
public:
    void startLog() { running_ = true; }
    // Keeps the last frame time: a restart measures its first gap from the last frame before.
    void stopLog() { running_ = false; }
    bool isLogging() const { return running_; }

    // One frame at `timestamp` seconds. Returns the console line written, if any.
    std::optional<std::string> tick(double timestamp);

private:
    bool running_ = false;
    double lastTime_ = 0;
    double firstTime_ = 0;
};

}  // namespace kelvra
