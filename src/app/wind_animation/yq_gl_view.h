#pragma once
// Debugging aids of the GL overlay: a view that shows a frames-per-second counter, and a check of
// GL's error flag. Nothing in the program uses them; they are kept for diagnosing the overlay.

#include <cstdint>
#include <memory>

#include "platform/ui/view.h"

namespace kelvra {

class Label;
class Timer;

// Touches pass through it except on its subviews. Its owner advances `fps` once per drawn frame;
// the view shows the count once a second and starts it again.
class YQGLView : public View {
public:
    using View::View;
    ~YQGLView() override;

    bool showFPS() const { return showFPS_; }
    void setShowFPS(bool show);
    int fps = 0;
    const std::shared_ptr<Timer>& fpsTimer() const { return fpsTimer_; }
    const std::shared_ptr<Label>& fpsLabel() const { return fpsLabel_; }

    // "FPS: %d" of the count, the label fitted and put on the view's bottom edge; the count restarts.
    void updateFPS();
    View* hitTest(Point point, const Event* event) override;
    std::string debugName() const override { return "YQGLView"; }

private:
    bool showFPS_ = false;
    std::shared_ptr<Timer> fpsTimer_;
    std::shared_ptr<Label> fpsLabel_;
};

class YQGLERROR {
public:
    YQGLERROR() = delete;
    // The GL error flag of the current context (0: none); a non-zero error is logged as "error: %x".
    static std::uint32_t GLERROR();
};

}  // namespace kelvra
