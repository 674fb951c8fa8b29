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

}  // namespace kelvra
