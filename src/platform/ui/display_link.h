#pragma once
// A per-frame callback, as the phone's display link: once added to the main run loop it calls its
// block on every frame tick (60 Hz on the foundation's clock, on the main queue) until it is
// invalidated. While added it keeps itself (and what its block holds) alive. After invalidate()
// the block is never called again and is released.

#include <functional>
#include <memory>

namespace kelvra {

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;
    static std::shared_ptr<DisplayLink> create(Callback callback);

    // Starts the calls (from the next frame tick). Adding twice changes nothing.
    void addToMainRunLoop();
    void invalidate();
    bool isValid() const { return valid_; }
    // A paused link stays added but is not called.
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // 0: every frame; otherwise at most this many calls per second.
    int preferredFramesPerSecond() const { return preferredFramesPerSecond_; }
    void setPreferredFramesPerSecond(int fps) { preferredFramesPerSecond_ = fps < 0 ? 0 : fps; }

    // During a call: the monotonic time of this frame, of the next one, and the frame interval.
    double timestamp() const { return timestamp_; }
    double targetTimestamp() const { return targetTimestamp_; }
    double duration() const { return duration_; }

    // Called by the animation engine on each frame.
    void fire(double now, double interval);

    struct Key {};
    DisplayLink(Key, Callback callback) : callback_(std::move(callback)) {}

private:
    Callback callback_;
    bool valid_ = true;
    bool added_ = false;
    bool paused_ = false;
    int preferredFramesPerSecond_ = 0;
    double timestamp_ = 0;
    double targetTimestamp_ = 0;
    double duration_ = 0;
    double lastFire_ = -1;
};

}  // namespace kelvra
