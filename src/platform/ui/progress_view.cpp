#include "platform/ui/progress_view.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/graphics_context.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"

namespace kelvra {

ProgressView::ProgressView() { setBackgroundColor(std::nullopt); }

void ProgressView::setProgress(float progress, bool animated) {
    if (std::isnan(progress)) progress = 0;
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    if (animated) {
        // Drawing reads the model value; the redraw at the end of a short animation is enough for
        // a bar two points high.
        ViewAnimation::animate(0.25, [this] { setNeedsDisplay(); });
    }
    setNeedsDisplay();
}

void ProgressView::setProgressTintColor(std::optional<Color> color) {
    progressTint_ = color;
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(std::optional<Color> color) {
    trackTint_ = color;
    setNeedsDisplay();
}

void ProgressView::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Rect b = bounds();
    c->setFillColor(trackTint_.value_or(Color(0.71, 0.71, 0.71, 1)));
    c->fillRect(b);
    c->setFillColor(progressTint_.value_or(tintColor()));
    c->fillRect(Rect(b.origin.x, b.origin.y, b.size.width * progress_, b.size.height));
}

namespace {
constexpr long kHUDTag = 0x48554400;  // "HUD"
constexpr double kHUDSide = 80;
}  // namespace

ProgressHUD::ProgressHUD() {
    setTag(kHUDTag);
    auto spinner = View::create<ActivityIndicator>(ActivityIndicator::Style::Large);
    spinner->setColor(Color::whiteColor());
    spinner->startAnimating();
    spinner_ = spinner;
    addSubview(spinner_);
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View& view, bool animated) {
    auto hud = View::create<ProgressHUD>();
    hud->setFrame(view.bounds());
    view.addSubview(hud);
    if (animated) {
        hud->setAlpha(0);
        ViewAnimation::animate(0.2, [hud] { hud->setAlpha(1); });
    }
    return hud;
}

ProgressHUD* ProgressHUD::HUDForView(View& view) {
    for (auto it = view.subviews().rbegin(); it != view.subviews().rend(); ++it) {
        if (auto* hud = dynamic_cast<ProgressHUD*>(it->get())) return hud;
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(View& view, bool /*animated*/) {
    ProgressHUD* hud = HUDForView(view);
    if (!hud) return false;
    hud->removeFromSuperview();
    return true;
}

void ProgressHUD::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    spinner_->setFrame(Rect(b.size.width / 2 - 18.5, b.size.height / 2 - 18.5, 37, 37));
}

void ProgressHUD::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Rect b = bounds();
    c->setFillColor(Color(0, 0, 0, 0.6));
    c->fillPath(Path::roundedRect(Rect(b.size.width / 2 - kHUDSide / 2, b.size.height / 2 - kHUDSide / 2, kHUDSide, kHUDSide), 10));
}

}  // namespace kelvra
