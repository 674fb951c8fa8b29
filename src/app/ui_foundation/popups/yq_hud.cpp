/*
 * Holds one progress HUD for its owner and drives it through show, result and fade. show() fills
 * hud_, and the later calls act on whatever it holds then. The two result calls differ only in
 * image and delay, and both go through hideWithImage().
 */
#include "app/ui_foundation/popups/yq_hud.h"

#include "app/styles/images.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

// Windows are held weakly, so the search runs from the last entry back and skips those already
// gone.
std::shared_ptr<View> lastWindow() {
    const auto& windows = Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (auto window = it->lock()) return window;
    }
    return nullptr;
}

}  // namespace

void YQHud::show() {
    if (hud_) hud_->hideAnimated(false);
    hud_.reset();
    auto view = viewForHud();
    if (!view) view = lastWindow();
    if (!view) return;
    hud_ = ProgressHUD::showHUDAddedTo(*view, true);
}

void YQHud::hide() {
    if (hud_) hud_->hideAnimated(true);
    hud_.reset();
}

void YQHud::hideSuccessfulyWithTitle(const std::string& title, std::function<void()> completionBlock) {
    hideWithImage("checkmarkIcon.png", title, kSuccessDelay, std::move(completionBlock));
}

void YQHud::hideUnsuccessfulyWithTitle(const std::string& title, std::function<void()> completionBlock) {
    hideWithImage("cross.png", title, kFailureDelay, std::move(completionBlock));
}

void YQHud::hideWithImage(const char* imageName, const std::string& title, double delay,
                          std::function<void()> completionBlock) {
    if (hud_) {
        hud_->setCustomView(std::make_shared<ImageView>(imageNamed(imageName, std::nullopt)));
        hud_->setMode(ProgressHUD::Mode::CustomView);
        hud_->detailsLabel().setText(title);
        hud_->hideAnimated(true, delay);
    }
    // Timed apart from the HUD, so the block also runs, after the same delay, when no HUD is held.
    if (completionBlock) dispatchAfter(delay, MainQueue::shared(), std::move(completionBlock));
}

}  // namespace kelvra
