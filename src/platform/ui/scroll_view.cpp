/*
 * Turns finger drags, wheel turns and programmatic requests into changes of the bounds origin,
 * which is the content offset. All of these paths end in applyContentOffset, which moves the
 * bounds and then tells the indicators, the subclass, the refresh control and the delegate. A drag
 * runs from handlePan to endDrag, which picks a resting target and hands it to startMotion; from
 * there a display link calls stepMotion until finishMotion clears the state. Glides and animated
 * offsets share the one motion_ record, so a new movement first stops the old one. The adjusted
 * inset sets the range that clamping, rubber banding and edge tests work with.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/ui/animation.h"
#include "platform/ui/refresh_control.h"

namespace kelvra {

namespace {

constexpr double kIndicatorThickness = 3;
constexpr double kIndicatorMargin = 3;
// For very long content the proportional length would shrink to almost nothing, so
// updateIndicators does not go below this unless the track itself is shorter.
constexpr double kIndicatorMinimumLength = 36;
constexpr double kIndicatorFadeDelay = 0.5;
// A glide ends when it is this close to its target (points).
constexpr double kRestDistance = 0.25;
// Indicators draw above every cell of the content.
constexpr double kIndicatorZ = 1e6;

// Should lo exceed hi, the result is lo. The page limits in endDrag rely on this when the far edge
// lies before page 0.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// Watches every touch that goes down in the scroll view without ever recognising: a touch stops
// the content where it is, and lifting it without dragging lets content beyond an edge spring back.
class ScrollTouchWatcher : public GestureRecognizer {
public:
    explicit ScrollTouchWatcher(ScrollView& scrollView) : scrollView_(scrollView) {
        // Both settings leave touch delivery to the subviews as it is, since this recogniser only
        // observes.
        setCancelsTouchesInView(false);
        setDelaysTouchesEnded(false);
    }
    void touchesBegan(const TouchSet&, const Event&) override { scrollView_.touchDown(); }
    void touchesEnded(const TouchSet&, const Event&) override {
        // With several fingers down, only the last one to lift counts as the end of the touch.
        if (numberOfTouches() > 0) return;
        scrollView_.touchUp();
        setState(GestureRecognizerState::Failed);
    }
    void touchesCancelled(const TouchSet&, const Event&) override {
        scrollView_.touchUp();
        setState(GestureRecognizerState::Failed);
    }

private:
    ScrollView& scrollView_;
};

// The result grows with the pull but stays below the dimension, however far the finger goes. In a
// view 800 points long, a pull of 100 shows about 51 points and a pull of 800 about 284. The guard
// also keeps an empty view from dividing by zero.
double rubberBandDistance(double overshoot, double dimension) {
    if (dimension <= 0 || overshoot <= 0) return 0;
    constexpr double c = 0.55;
    return (1 - 1 / (overshoot * c / dimension + 1)) * dimension;
}

ScrollView::ScrollView() { setUp(); }

ScrollView::ScrollView(const Rect& frame) : View(frame) { setUp(); }

// The link and timer callbacks hold only weak pointers, so they would do nothing once the view is
// gone; invalidating them ends the ticking as well.
ScrollView::~ScrollView() {
    if (link_) link_->invalidate();
    if (indicatorFade_) indicatorFade_->invalidate();
}

// Runs inside the constructors, where weak_from_this cannot yet give a usable pointer. The pan
// handler and the watcher therefore refer to the view directly and must not fire after it is
// destroyed.
void ScrollView::setUp() {
    setClipsToBounds(true);
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) {
        handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    addGestureRecognizer(pan_);
    touchDown_ = std::make_shared<ScrollTouchWatcher>(*this);
    addGestureRecognizer(touchDown_);
}

// Only a glide is stopped by a mere touch; an animated offset runs on until a drag begins. The
// flag is rewritten on each touch down, so it describes the latest one.
void ScrollView::touchDown() {
    touchStoppedMotion_ = motion_.kind == MotionKind::Decelerate;
    if (touchStoppedMotion_) stopMotion();
}

void ScrollView::touchUp() {
    // When a drag ends, the pan and the watcher may hear of it in either order. If the pan is
    // still dragging, endDrag will settle the content; if it has already started a glide, that
    // glide must not be replaced.
    if (dragging_ || motion_.kind != MotionKind::None) return;
    const Point offset = contentOffset();
    const Point target = clampedOffset(offset);
    if (target != offset) startMotion(MotionKind::Decelerate, target, timeConstant(kDecelerationRateFast));
}

// --- Content and insets

void ScrollView::setContentSize(Size size) {
    // The offset stays where it is even when shrinking content leaves it past the far edge;
    // touchUp or the next clamped movement brings it back into range.
    if (size == contentSize_) return;
    contentSize_ = size;
    updateIndicators();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // Stopping first means the delegate hears the end of an interrupted glide before it hears of
    // the new offset.
    stopMotion();
    // An animated request for the current offset starts no motion, so
    // scrollViewDidEndScrollingAnimation does not follow it.
    if (animated && offset != contentOffset()) {
        startMotion(MotionKind::Animate, offset, kScrollAnimationDuration);
        return;
    }
    applyContentOffset(offset);
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    if (inset == contentInset_) return;
    // The inset setters share one order: take the adjusted inset, store the new value, then let
    // adjustedInsetChanged compare. Taking it after the store would hide the change.
    const EdgeInsets before = adjustedContentInset();
    contentInset_ = inset;
    adjustedInsetChanged(before);
}

void ScrollView::setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior behavior) {
    if (behavior == adjustmentBehavior_) return;
    const EdgeInsets before = adjustedContentInset();
    adjustmentBehavior_ = behavior;
    adjustedInsetChanged(before);
}

void ScrollView::setSystemInsets(const EdgeInsets& insets) {
    if (insets == systemInsets_) return;
    const EdgeInsets before = adjustedContentInset();
    systemInsets_ = insets;
    adjustedInsetChanged(before);
}

void ScrollView::setRefreshInset(double inset) {
    if (inset == refreshInset_) return;
    const EdgeInsets before = adjustedContentInset();
    refreshInset_ = inset;
    adjustedInsetChanged(before);
}

void ScrollView::adjustedInsetChanged(const EdgeInsets& before) {
    // A setter may change its own value without changing the sum, for example new system insets
    // while the behaviour is Never. Layout and the delegate are then left alone.
    if (adjustedContentInset() == before) return;
    setNeedsLayout();
    updateIndicators();
    if (auto d = delegate()) d->scrollViewDidChangeAdjustedContentInset(*this);
}

EdgeInsets ScrollView::adjustedContentInset() const {
    EdgeInsets e = contentInset_;
    const EdgeInsets& s = systemInsets_;
    switch (adjustmentBehavior_) {
        case ContentInsetAdjustmentBehavior::Never:
            break;
        case ContentInsetAdjustmentBehavior::Always:
            e = {e.top + s.top, e.left + s.left, e.bottom + s.bottom, e.right + s.right};
            break;
        case ContentInsetAdjustmentBehavior::Automatic:
        case ContentInsetAdjustmentBehavior::ScrollableAxes: {
            // Automatic keeps the content clear of top and bottom bars always, the sides only when
            // the content scrolls sideways; ScrollableAxes only along the axes that scroll.
            const bool vertical = adjustmentBehavior_ == ContentInsetAdjustmentBehavior::Automatic ||
                                  alwaysBounceVertical_ || contentSize_.height > bounds().size.height;
            // These tests use the bare content size. Asking canScrollHorizontally or
            // canScrollVertically here would recurse, because both call this method.
            const bool horizontal = alwaysBounceHorizontal_ || contentSize_.width > bounds().size.width;
            // With Automatic, a content inset of 10 at the top, a system top of 44 and content
            // narrower than the view, the top becomes 54 while left and right keep their content
            // inset.
            if (vertical) {
                e.top += s.top;
                e.bottom += s.bottom;
            }
            if (horizontal) {
                e.left += s.left;
                e.right += s.right;
            }
            break;
        }
    }
    // Added after the switch so that a running refresh makes room for its control under every
    // behaviour, Never included.
    e.top += refreshInset_;
    return e;
}

Point ScrollView::minimumContentOffset() const {
    const EdgeInsets e = adjustedContentInset();
    return {-e.left, -e.top};
}

Point ScrollView::maximumContentOffset() const {
    const EdgeInsets e = adjustedContentInset();
    const Size b = bounds().size;
    const Point lo = minimumContentOffset();
    // Content shorter than the view would put the far edge before the start, so both limits then
    // coincide. With content 300 high, a view of 800 and a top inset of 20, the plain sum is -500
    // and the result is -20.
    return {std::max(lo.x, contentSize_.width + e.right - b.width), std::max(lo.y, contentSize_.height + e.bottom - b.height)};
}

bool ScrollView::canScrollHorizontally() const {
    if (!scrollEnabled_) return false;
    const EdgeInsets e = adjustedContentInset();
    // Unlike the tests in adjustedContentInset, this counts the insets: content that fits the
    // bounds can still scroll if the insets push part of it out.
    return alwaysBounceHorizontal_ || contentSize_.width + e.horizontal() > bounds().size.width;
}

bool ScrollView::canScrollVertically() const {
    if (!scrollEnabled_) return false;
    const EdgeInsets e = adjustedContentInset();
    return alwaysBounceVertical_ || contentSize_.height + e.vertical() > bounds().size.height;
}

Point ScrollView::clampedOffset(Point offset) const {
    const Point lo = minimumContentOffset();
    const Point hi = maximumContentOffset();
    return {clampTo(offset.x, lo.x, hi.x), clampTo(offset.y, lo.y, hi.y)};
}

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    // Disabling the pan stops drags, while the flag makes canScrollHorizontally and
    // canScrollVertically false and so stops the wheel too. setContentOffset still works.
    pan_->setEnabled(enabled);
}

void ScrollView::setDecelerationRate(double rate) {
    // The bounds keep timeConstant finite and positive: at a rate of 1 the logarithm is 0, and at
    // 0 or below it has no finite value.
    decelerationRate_ = clampTo(rate, 0.5, 0.9999);
}

double ScrollView::timeConstant(double rate) const { return -1.0 / (1000.0 * std::log(rate)); }

void ScrollView::applyContentOffset(Point offset) {
    // Ends the chain of notifications when nothing moved, which also lets a delegate set the same
    // offset again from its callback without looping.
    if (offset == contentOffset()) return;
    // The bounds change before anyone is told, so the hook, the refresh control and the delegate
    // all read the new offset.
    setBounds(Rect(offset, bounds().size));
    setNeedsLayout();
    updateIndicators();
    contentOffsetDidChange();
    if (refreshControl_) refreshControl_->scrollViewDidScroll(*this);
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

// --- Dragging

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer != pan_.get()) return View::gestureRecognizerShouldBegin(recognizer);
    // A scroll view that moves along one axis only leaves drags along the other one to others
    // (a horizontal gallery inside a vertical list).
    const Point t = pan_->translationInView(this);
    const bool h = canScrollHorizontally();
    const bool v = canScrollVertically();
    // An exact diagonal passes this test, as it does the vertical one below.
    if (h && !v) return std::abs(t.x) >= std::abs(t.y);
    if (v && !h) return std::abs(t.y) >= std::abs(t.x);
    // Both flags are equal here: free movement in two axes accepts any drag, and a view that
    // cannot scroll refuses it.
    return h || v;
}

// Maps the offset the finger alone would give to the one shown, each axis on its own. Within the
// range nothing changes; with a minimum of 0 and a height of 800, a raw -100 shows as about -51
// when bouncing and as 0 otherwise.
Point ScrollView::rubberBanded(Point raw) const {
    const Point lo = minimumContentOffset();
    const Point hi = maximumContentOffset();
    const Size b = bounds().size;
    auto axis = [&](double v, double min, double max, double dimension) {
        if (v < min) return bounces_ ? min - rubberBandDistance(min - v, dimension) : min;
        if (v > max) return bounces_ ? max + rubberBandDistance(v - max, dimension) : max;
        return v;
    };
    return {axis(raw.x, lo.x, hi.x, b.width), axis(raw.y, lo.y, hi.y, b.height)};
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    switch (pan.state()) {
        case GestureRecognizerState::Began: {
            // Must come before dragStartOffset_ is read, so that the drag starts from where the
            // halted content stands.
            stopMotion();
            tracking_ = true;
            dragging_ = true;
            dragStartOffset_ = contentOffset();
            showIndicators();
            if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        }
        case GestureRecognizerState::Changed: {
            // The translation is counted from the start of the drag and applied to
            // dragStartOffset_, not to the current offset. Adding steps to an offset already
            // rubber banded would damp the pull again on each move.
            const Point t = pan.translationInView(this);
            Point raw = dragStartOffset_;
            if (canScrollHorizontally()) raw.x -= t.x;
            if (canScrollVertically()) raw.y -= t.y;
            applyContentOffset(rubberBanded(raw));
            break;
        }
        case GestureRecognizerState::Ended:
        case GestureRecognizerState::Cancelled: {
            tracking_ = false;
            if (!dragging_) break;
            // A cancelled pan keeps this zero velocity, so the content settles at the nearest
            // valid place without a throw.
            Point v;
            if (pan.state() == GestureRecognizerState::Ended) {
                const Point finger = pan.velocityInView(this);
                // The offset moves against the finger: a finger going left at 500 points per
                // second makes the offset grow at 500.
                if (canScrollHorizontally()) v.x = -finger.x;
                if (canScrollVertically()) v.y = -finger.y;
            }
            endDrag(v);
            break;
        }
        default:
            break;
    }
}

void ScrollView::endDrag(Point velocity) {
    dragging_ = false;
    // A refresh that began during the drag keeps the content below the control.
    if (refreshControl_) refreshControl_->scrollViewDidEndDragging(*this);
    const Point offset = contentOffset();
    Point target;
    if (pagingEnabled_) {
        const Size page = bounds().size;
        // Works in page units counted from offset 0. With pages of 400, a drag from 0 released at
        // 130 (0.325 pages) goes to page 1 on a forward flick and back to page 0 when released
        // slowly.
        auto pageAxis = [&](double pos, double start, double v, double max, double size) {
            if (size <= 0) return pos;
            const double released = pos / size;
            double p;
            if (v > kPagingFlickVelocity) {
                p = std::floor(released) + 1;
            } else if (v < -kPagingFlickVelocity) {
                p = std::ceil(released) - 1;
            } else {
                p = std::round(released);
            }
            const double startPage = std::round(start / size);
            // A long drag could cross several pages before release; this limits the turn to one
            // page from where it began.
            p = clampTo(p, startPage - 1, startPage + 1);
            // Rounding up keeps a partial last page reachable: a maximum of 600 with pages of 400
            // allows page 2, and the later clamp brings 800 back to 600. The tiny subtraction
            // keeps rounding noise just above a whole number from adding a page.
            p = clampTo(p, 0, std::ceil(max / size - 1e-9));
            return p * size;
        };
        const Point hi = maximumContentOffset();
        target = {canScrollHorizontally() ? pageAxis(offset.x, dragStartOffset_.x, velocity.x, hi.x, page.width) : offset.x,
                  canScrollVertically() ? pageAxis(offset.y, dragStartOffset_.y, velocity.y, hi.y, page.height) : offset.y};
    } else {
        const double tau = timeConstant(decelerationRate_);
        // This is the total distance covered by a speed that decays exponentially. At 1000 points
        // per second and the normal rate the content travels about 500 points.
        target = offset + velocity * tau;
    }
    // The subclass is offered a target already in range, and its answer is clamped again. The
    // delegate may rewrite the target next, so that is clamped too.
    target = clampedOffset(proposedTargetOffset(clampedOffset(target), velocity));
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity * (1.0 / 1000.0), target);
    target = clampedOffset(target);

    // Compares with the final target, not the velocity: a fast release against an edge does not
    // glide, while a slow one with a snapping delegate may.
    const bool willDecelerate = std::abs(target.x - offset.x) > kRestDistance || std::abs(target.y - offset.y) > kRestDistance;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
    if (!willDecelerate) {
        applyContentOffset(target);
        scheduleIndicatorFade();
        return;
    }
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    const double rate = pagingEnabled_ ? kDecelerationRateFast : decelerationRate_;
    // Back from beyond an edge the content springs as quickly as a page turns.
    const bool outside = clampedOffset(offset) != offset;
    startMotion(MotionKind::Decelerate, target, timeConstant(outside ? kDecelerationRateFast : rate));
}

// --- Motion on the display link

void ScrollView::startMotion(MotionKind kind, Point to, double parameter) {
    // Starts from the offset currently shown, and motion is timed from the clock rather than by
    // counting frames, so late or dropped frames do not change its path.
    motion_ = Motion{kind, contentOffset(), to, Clock::current().monotonic(), parameter};
    showIndicators();
    if (link_) link_->invalidate();
    // The link must not keep the view alive. The view has to be owned by a shared_ptr, otherwise
    // the lock never succeeds and the motion does not advance.
    std::weak_ptr<View> weak = weak_from_this();
    link_ = DisplayLink::create([weak](DisplayLink&) {
        if (auto self = weak.lock()) static_cast<ScrollView&>(*self).stepMotion();
    });
    link_->addToMainRunLoop();
}

void ScrollView::stepMotion() {
    if (motion_.kind == MotionKind::None) return;
    const double t = Clock::current().monotonic() - motion_.start;
    const Point d = motion_.to - motion_.from;
    if (motion_.kind == MotionKind::Decelerate) {
        // The remaining share of the way shrinks from 1 towards 0 without reaching it, hence the
        // cut-off below. A glide of 500 points with a time constant of 0.5 s gets within 0.25
        // points after about 3.8 s.
        const double remain = std::exp(-t / motion_.parameter);
        const double left = std::max(std::abs(d.x), std::abs(d.y)) * remain;
        if (left <= kRestDistance) {
            finishMotion(true);
            return;
        }
        applyContentOffset(motion_.to - d * remain);
    } else {
        if (t >= motion_.parameter) {
            finishMotion(true);
            return;
        }
        const double p = TimingCurve::easeInEaseOut().progress(t, motion_.parameter);
        applyContentOffset(motion_.from + d * p);
    }
}

void ScrollView::finishMotion(bool reachedEnd) {
    // The record is copied and cleared before any callback runs. A delegate that starts a new
    // motion from its callback then keeps it, and the state queries no longer report the old one.
    const Motion done = motion_;
    motion_ = Motion{};
    if (link_) {
        link_->invalidate();
        link_.reset();
    }
    if (reachedEnd) applyContentOffset(done.to);
    scheduleIndicatorFade();
    if (auto d = delegate()) {
        // An interrupted glide reports its end as well, whereas an interrupted animation stays
        // silent.
        if (done.kind == MotionKind::Decelerate) d->scrollViewDidEndDecelerating(*this);
        if (done.kind == MotionKind::Animate && reachedEnd) d->scrollViewDidEndScrollingAnimation(*this);
    }
}

void ScrollView::stopMotion() {
    if (motion_.kind == MotionKind::None) return;
    finishMotion(false);
}

// --- Scrolling requests

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    const EdgeInsets e = adjustedContentInset();
    const Rect visible = Rect(contentOffset(), bounds().size).inset(e);
    Point offset = contentOffset();
    auto axis = [](double& o, double vMin, double vMax, double rMin, double rMax) {
        // A rect that begins before the visible part, or is at least as long as it, is aligned at
        // its start; one that runs past the end is aligned there. With 0 to 800 visible, a rect
        // from 900 to 950 moves the offset by 150.
        if (rMax - rMin >= vMax - vMin || rMin < vMin) {
            o += rMin - vMin;
        } else if (rMax > vMax) {
            o += rMax - vMax;
        }
    };
    axis(offset.x, visible.minX(), visible.maxX(), rect.minX(), rect.maxX());
    axis(offset.y, visible.minY(), visible.maxY(), rect.minY(), rect.maxY());
    offset = clampedOffset(offset);
    // When nothing needs to move, setContentOffset is not called, so a motion in progress carries
    // on.
    if (offset != contentOffset()) setContentOffset(offset, animated);
}

bool ScrollView::canScroll(Point delta) const {
    const Point o = contentOffset();
    const Point lo = minimumContentOffset();
    const Point hi = maximumContentOffset();
    // The larger component decides the axis, and a tie counts as vertical. The half point of slack
    // below treats an offset resting a fraction short of the edge as being at it; a zero delta
    // gives false.
    const bool horizontal = std::abs(delta.x) > std::abs(delta.y);
    if (horizontal) {
        return canScrollHorizontally() && ((delta.x > 0 && o.x < hi.x - 0.5) || (delta.x < 0 && o.x > lo.x + 0.5));
    }
    return canScrollVertically() && ((delta.y > 0 && o.y < hi.y - 0.5) || (delta.y < 0 && o.y > lo.y + 0.5));
}

bool ScrollView::scrollByWheel(Point delta) {
    if (dragging_ || !canScroll(delta)) return false;
    if (pagingEnabled_) {
        // One page per turn of the wheel; turns while a page is still moving are absorbed.
        if (motion_.kind != MotionKind::None) return true;
        const bool horizontal = std::abs(delta.x) > std::abs(delta.y);
        const Size page = bounds().size;
        Point target = contentOffset();
        if (horizontal && page.width > 0) {
            // Only the sign of the delta matters. With pages of 400 and the offset at 400, any
            // turn to the right aims at 800.
            target.x = (std::round(target.x / page.width) + (delta.x > 0 ? 1 : -1)) * page.width;
        } else if (!horizontal && page.height > 0) {
            target.y = (std::round(target.y / page.height) + (delta.y > 0 ? 1 : -1)) * page.height;
        }
        startMotion(MotionKind::Decelerate, clampedOffset(target), timeConstant(kDecelerationRateFast));
        return true;
    }
    // The wheel takes over from where a glide or animation has got to, instead of being
    // overwritten by its next step.
    stopMotion();
    Point offset = contentOffset();
    if (canScrollHorizontally()) offset.x += delta.x;
    if (canScrollVertically()) offset.y += delta.y;
    showIndicators();
    // Wheel movement has no rubber band: the offset stops at the edge even when bounces is set.
    applyContentOffset(clampedOffset(offset));
    scheduleIndicatorFade();
    return true;
}

ScrollView* ScrollView::wheelTarget(View* view, Point delta) {
    // A scroll view already at its edge is passed over, so an enclosing one gets the wheel.
    for (View* v = view; v; v = v->superview()) {
        if (auto* s = dynamic_cast<ScrollView*>(v); s && s->canScroll(delta)) return s;
    }
    return nullptr;
}

// --- Indicators

void ScrollView::showIndicators() {
    // A fade left pending from an earlier stop would hide the indicators in the middle of the new
    // movement.
    if (indicatorFade_) {
        indicatorFade_->invalidate();
        indicatorFade_.reset();
    }
    auto make = [&](std::shared_ptr<View>& indicator) {
        if (!indicator) {
            indicator = View::create();
            indicator->setBackgroundColor(Color::withWhite(0, 0.35));
            indicator->layer().setCornerRadius(kIndicatorThickness / 2);
            indicator->layer().setZPosition(kIndicatorZ);
            indicator->setUserInteractionEnabled(false);
            // Creation can happen inside a caller's animation block; without this the initial
            // alpha would animate too.
            ViewAnimation::performWithoutAnimation([&] { indicator->setAlpha(0); });
            addSubview(indicator);
        }
    };
    // Only real overflow shows an indicator. Short content that scrolls just because always-bounce
    // is set gets none.
    const bool vertical = showsVertical_ && contentSize_.height > bounds().size.height;
    const bool horizontal = showsHorizontal_ && contentSize_.width > bounds().size.width;
    if (vertical) make(verticalIndicator_);
    if (horizontal) make(horizontalIndicator_);
    ViewAnimation::performWithoutAnimation([&] {
        if (verticalIndicator_) verticalIndicator_->setAlpha(vertical ? 1 : 0);
        if (horizontalIndicator_) horizontalIndicator_->setAlpha(horizontal ? 1 : 0);
    });
    updateIndicators();
}

void ScrollView::scheduleIndicatorFade() {
    if (!verticalIndicator_ && !horizontalIndicator_) return;
    // Replacing the pending timer restarts the delay, so a series of wheel turns keeps the
    // indicators visible until the last one.
    if (indicatorFade_) indicatorFade_->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    indicatorFade_ = dispatchAfter(kIndicatorFadeDelay, MainQueue::shared(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto& s = static_cast<ScrollView&>(*self);
        // Movement may have resumed during the delay; its own end schedules the next fade.
        if (s.dragging_ || s.motion_.kind != MotionKind::None) return;
        ViewAnimation::animate(0.2, [&] {
            if (s.verticalIndicator_) s.verticalIndicator_->setAlpha(0);
            if (s.horizontalIndicator_) s.horizontalIndicator_->setAlpha(0);
        });
    });
}

void ScrollView::flashScrollIndicators() {
    showIndicators();
    scheduleIndicatorFade();
}

void ScrollView::updateIndicators() {
    if (!verticalIndicator_ && !horizontalIndicator_) return;
    // The indicators are subviews and would scroll away with the content, so the offset is added
    // to their frames after each change.
    const Point o = contentOffset();
    const Size b = bounds().size;
    const EdgeInsets in = indicatorInsets_;
    ViewAnimation::performWithoutAnimation([&] {
        if (verticalIndicator_) {
            const double track = b.height - in.vertical() - 2 * kIndicatorMargin;
            const double visible = contentSize_.height > 0 ? b.height / contentSize_.height : 1;
            // With content 2000 high in a view of 800 and no insets, the track is 794 and the
            // length 317.6. At offset 600, halfway through the range of 1200, the top stands 241.2
            // points below the top of the view.
            const double length = clampTo(track * visible, std::min(kIndicatorMinimumLength, track), track);
            const double range = std::max(1.0, contentSize_.height - b.height);
            // While the content is pulled beyond an edge the fraction stays at 0 or 1, so the
            // indicator waits at the end of its track.
            const double f = clampTo(o.y / range, 0, 1);
            verticalIndicator_->setFrame(Rect(o.x + b.width - in.right - kIndicatorMargin - kIndicatorThickness,
                                              o.y + in.top + kIndicatorMargin + (track - length) * f, kIndicatorThickness,
                                              std::max(0.0, length)));
        }
        if (horizontalIndicator_) {
            const double track = b.width - in.horizontal() - 2 * kIndicatorMargin;
            const double visible = contentSize_.width > 0 ? b.width / contentSize_.width : 1;
            const double length = clampTo(track * visible, std::min(kIndicatorMinimumLength, track), track);
            const double range = std::max(1.0, contentSize_.width - b.width);
            const double f = clampTo(o.x / range, 0, 1);
            horizontalIndicator_->setFrame(Rect(o.x + in.left + kIndicatorMargin + (track - length) * f,
                                                o.y + b.height - in.bottom - kIndicatorMargin - kIndicatorThickness,
                                                std::max(0.0, length), kIndicatorThickness));
        }
    });
}

// --- Refresh control

void ScrollView::setRefreshControl(std::shared_ptr<RefreshControl> control) {
    if (control == refreshControl_) return;
    if (refreshControl_) {
        refreshControl_->removeFromSuperview();
        refreshControl_->scrollView_ = nullptr;
        // The old control may be removed in the middle of a refresh; without this the room held
        // open for it would remain.
        setRefreshInset(0);
    }
    refreshControl_ = std::move(control);
    if (refreshControl_) {
        refreshControl_->scrollView_ = this;
        insertSubview(refreshControl_, 0);
        // Content shorter than the view could not otherwise be pulled down to start a refresh.
        setAlwaysBounceVertical(true);
        setNeedsLayout();
    }
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    if (refreshControl_) {
        const EdgeInsets e = adjustedContentInset();
        // The refresh inset is taken out again so that the control keeps the same place, directly
        // above the ordinary top inset, whether or not it is refreshing. Opening the inset then
        // uncovers the control instead of pushing it further up.
        refreshControl_->setFrame(Rect(0, -(e.top - refreshInset_) - RefreshControl::kHeight, bounds().size.width,
                                       RefreshControl::kHeight));
    }
    updateIndicators();
}

}  // namespace kelvra
