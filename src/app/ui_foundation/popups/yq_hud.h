#pragma once
// A screen's progress HUD: a spinner while the screen waits, ended with a check mark or a cross
// and a short text, then a completion block. Main thread only; the delayed blocks run on the main
// queue.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/progress_hud.h"

namespace kelvra {

class YQHud {
public:
    // The view the HUD shows on; while it is unset (or gone) the last window of the application.
    std::shared_ptr<View> viewForHud() const { return viewForHud_.lock(); }
    void setViewForHud(const std::shared_ptr<View>& view) { viewForHud_ = view; }
    // The HUD shown or last shown.
    const std::shared_ptr<ProgressHUD>& hud() const { return hud_; }
    void setHud(std::shared_ptr<ProgressHUD> hud) { hud_ = std::move(hud); }

    // Hides the HUD held (without animation), then shows a new spinner HUD, animated. Without a
    // view to show on, nothing is shown and no HUD is held.
    void show();
    // Hides the HUD held, animated, and lets go of it.
    void hide();
    // The check mark ("checkmarkIcon.png") and the text; the HUD fades after 1 s, and the block
    // (when given) runs on the main queue after 1 s.
    void hideSuccessfulyWithTitle(const std::string& title, std::function<void()> completionBlock);
    // The cross ("cross.png") and the text, for 2 s.
    void hideUnsuccessfulyWithTitle(const std::string& title, std::function<void()> completionBlock);

    static constexpr double kSuccessDelay = 1.0;
    static constexpr double kFailureDelay = 2.0;

private:
    void hideWithImage(const char* imageName, const std::string& title, double delay,
                       std::function<void()> completionBlock);

    std::weak_ptr<View> viewForHud_;
    std::shared_ptr<ProgressHUD> hud_;
};

}  // namespace kelvra
