/*
 * Turns a scroll view's pull into a progress value, and at full progress into a refreshing state
 * with a turning spinner. Scrolling drives the progress until refreshing starts, by drag or from
 * code; from then on a display link asks for redraws and the clock sets the spinner's position,
 * until endRefreshing resets the state and gives back the inset.
 */
#include "platform/ui/refresh_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/clock.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

namespace {
constexpr int kSpokes = 12;
constexpr double kSpinPeriod = 1.0;
}  // namespace

RefreshControl::RefreshControl() {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
}

RefreshControl::~RefreshControl() { stopSpinning(); }

void RefreshControl::setSpinnerColor(const Color& color) {
    spinnerColor_ = color;
    setNeedsDisplay();
}

double RefreshControl::pullDistance(const ScrollView& scrollView) const {
    // Takes the control's own inset out, so the distance is measured from the normal top. With an
    // adjusted top of 104, of which 60 is refresh inset, rest is at -44, and an offset of -84 is a
    // pull of 40, half the trigger distance.
    const double restingTop = -(scrollView.adjustedContentInset().top - scrollView.refreshInset_);
    return restingTop - scrollView.contentOffset().y;
}

void RefreshControl::scrollViewDidScroll(ScrollView& scrollView) {
    if (refreshing_) return;
    const double progress = std::clamp(pullDistance(scrollView) / kTriggerDistance, 0.0, 1.0);
    if (progress != progress_) {
        progress_ = progress;
        setNeedsDisplay();
    }
    if (progress_ >= 1 && scrollView.isDragging() && isEnabled()) {
        // Set before the event is sent, so that a handler may call endRefreshing at once; that
        // call does nothing while refreshing_ is false.
        refreshing_ = true;
        startSpinning();
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
}

void RefreshControl::scrollViewDidEndDragging(ScrollView& scrollView) {
    if (refreshing_) scrollView.setRefreshInset(kHeight);
}

void RefreshControl::beginRefreshing() {
    if (refreshing_) return;
    refreshing_ = true;
    progress_ = 1;
    startSpinning();
    if (auto* s = scrollView_) {
        // Read before the inset changes, so that only a view already resting at its top is
        // scrolled to show the spinner.
        const bool atTop = s->contentOffset().y <= s->minimumContentOffset().y + 0.5;
        s->setRefreshInset(kHeight);
        if (atTop && !s->isDragging()) s->setContentOffset(s->minimumContentOffset(), true);
    }
}

void RefreshControl::endRefreshing() {
    if (!refreshing_) return;
    refreshing_ = false;
    progress_ = 0;
    stopSpinning();
    setNeedsDisplay();
    if (auto* s = scrollView_) {
        s->setRefreshInset(0);
        if (!s->isDragging() && s->contentOffset().y < s->minimumContentOffset().y) {
            s->setContentOffset(s->clampedOffset(s->contentOffset()), true);
        }
    }
}

void RefreshControl::startSpinning() {
    spinStart_ = Clock::current().monotonic();
    if (spin_) return;
    // The callback holds the control weakly, so the running link does not keep it alive.
    std::weak_ptr<View> weak = weak_from_this();
    spin_ = DisplayLink::create([weak](DisplayLink&) {
        if (auto self = weak.lock()) self->setNeedsDisplay();
    });
    spin_->setPreferredFramesPerSecond(30);
    spin_->addToMainRunLoop();
    setNeedsDisplay();
}

void RefreshControl::stopSpinning() {
    if (!spin_) return;
    spin_->invalidate();
    spin_.reset();
}

void RefreshControl::drawRect(const Rect&) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c || progress_ <= 0) return;
    const Rect b = bounds();
    const Point centre = b.center();
    // While pulling, spokes appear one by one: a progress of 0.5 shows 6 of 12.
    const int shown = refreshing_ ? kSpokes : static_cast<int>(std::lround(progress_ * kSpokes));
    // While refreshing, the brightest spoke goes round once a period.
    const double phase = refreshing_ ? std::fmod(Clock::current().monotonic() - spinStart_, kSpinPeriod) / kSpinPeriod : 0;
    const int lead = static_cast<int>(phase * kSpokes);
    c->setLineWidth(2.5);
    c->setLineCap(LineCap::Round);
    for (int i = 0; i < shown; ++i) {
        const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * i / kSpokes;
        // The lead spoke is at full strength and those behind it fade. With lead 3, spoke 2 gets
        // about 0.93 and spoke 4, 11 steps behind, about 0.27. Adding kSpokes keeps the remainder
        // from going negative.
        const double fade = refreshing_ ? 1.0 - static_cast<double>((lead - i + kSpokes) % kSpokes) / kSpokes * 0.8 : 1.0;
        c->setStrokeColor(spinnerColor_.withAlpha(spinnerColor_.alpha * fade));
        const Point a(centre.x + 6 * std::cos(angle), centre.y + 6 * std::sin(angle));
        const Point z(centre.x + 11 * std::cos(angle), centre.y + 11 * std::sin(angle));
        c->strokeLine(a, z);
    }
}

}  // namespace kelvra
