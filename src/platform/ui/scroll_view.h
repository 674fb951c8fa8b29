#pragma once
// A view that scrolls its content, as the phone's scroll view: the content offset is the origin of
// the bounds, so subviews placed in content coordinates move when it changes.
//
// - Content size and insets: the offset ranges from (−left, −top) of the adjusted inset to the
//   content's far edge plus the right / bottom inset less the bounds size (never below the start).
//   The adjusted inset is the content inset plus the system insets that the container reports
//   (safe area, bars), as the adjustment behaviour says ("never" adds none), plus the height of a
//   refresh control while it refreshes.
// - Dragging: a pan recogniser moves the content with the finger along the axes that can scroll
//   (content larger than the bounds, or always-bounce set). Beyond an edge the content follows the
//   finger at a diminishing rate (rubber band) when bounces is set, else it stops at the edge.
// - The end of a drag: the target offset is where the content would come to rest with the release
//   velocity decaying at the deceleration rate (per millisecond: 0.998 normal, 0.99 fast), kept in
//   range; with paging it is the page (bounds size) nearest to the released offset, or the next page
//   in the direction of a flick faster than `kPagingFlickVelocity`, at most one page from the page
//   where the drag began. The delegate may then change the target (snapping). The content then
//   glides to the target, slowing down exponentially, on the display link (foundation clock).
// - Animated offsets ease in and out over 0.3 s; both motions stop when a new drag begins or the
//   offset is set.
// - Scroll indicators show while the content moves and fade out 0.5 s after it stops.
// Delegate callbacks run on the main thread, synchronously with the change. Main thread only.

#include <memory>

#include "platform/foundation/timer.h"
#include "platform/ui/display_link.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace kelvra {

class ScrollView;
class RefreshControl;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the content offset.
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
    // When the finger lifts: `velocity` in points per millisecond (positive: the offset grows);
    // `targetContentOffset` is where the content will come to rest, and may be changed.
    virtual void scrollViewWillEndDragging(ScrollView& /*scrollView*/, Point /*velocity*/,
                                           Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
    // After an animated setContentOffset / scroll-to reached its end.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidChangeAdjustedContentInset(ScrollView& /*scrollView*/) {}
};

enum class ContentInsetAdjustmentBehavior { Automatic, ScrollableAxes, Never, Always };

class ScrollView : public View {
public:
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;
    // A release faster than this (points per second) turns the page in its direction.
    static constexpr double kPagingFlickVelocity = 250;
    static constexpr double kScrollAnimationDuration = 0.3;

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    // --- Content.
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset) { setContentOffset(offset, false); }
    // Stops any running motion; animated: eases to the offset (not clamped) over 0.3 s.
    void setContentOffset(Point offset, bool animated);

    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& inset);
    ContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustmentBehavior_; }
    void setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior behavior);
    // The insets that the container asks the content to keep clear (safe area, bars).
    EdgeInsets systemInsets() const { return systemInsets_; }
    void setSystemInsets(const EdgeInsets& insets);
    EdgeInsets adjustedContentInset() const;

    // The offset range for the current size, content and insets.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    // --- Indicators.
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const EdgeInsets& insets) { indicatorInsets_ = insets; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    // Shows the indicators for a moment.
    void flashScrollIndicators();

    // --- Behaviour.
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate);

    // --- State.
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return motion_.kind == MotionKind::Decelerate; }
    // An animated setContentOffset or scroll-to is running.
    bool isScrollAnimating() const { return motion_.kind == MotionKind::Animate; }
    // Whether the touch now down (or the last one) stopped a glide: a tap that stops the content
    // should not also act on what it touched.
    bool touchStoppedMotion() const { return touchStoppedMotion_; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    PanGestureRecognizer& panGestureRecognizer() { return *pan_; }

    // Scrolls the least distance that shows `rect` (content coordinates) inside the insets.
    void scrollRectToVisible(const Rect& rect, bool animated);

    // Wheel or touchpad scrolling from a host: moves the offset by `delta` points (positive values
    // show content further right / down) along the axes that can scroll, kept in range; a paging
    // scroll view turns one page instead. Returns whether the wheel was used (false at an edge, so
    // that the host can hand it to an enclosing scroll view).
    bool scrollByWheel(Point delta);
    // The innermost scroll view at or above `view` that can move for `delta`; null when none can.
    static ScrollView* wheelTarget(View* view, Point delta);

    // --- Pull to refresh.
    const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
    void setRefreshControl(std::shared_ptr<RefreshControl> control);

    void layoutSubviews() override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    std::string debugName() const override { return "ScrollView"; }

protected:
    // Called after every change of the offset, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}
    // The resting offset proposed for the end of a drag (after paging), before the delegate's turn;
    // a collection view lets its layout adjust it.
    virtual Point proposedTargetOffset(Point proposed, Point /*velocity*/) { return proposed; }
    // Moves the offset without stopping motion (used by subclasses keeping the content in place).
    void applyContentOffset(Point offset);
    Point clampedOffset(Point offset) const;

private:
    friend class RefreshControl;
    friend class ScrollTouchWatcher;
    enum class MotionKind { None, Decelerate, Animate };
    struct Motion {
        MotionKind kind = MotionKind::None;
        Point from;
        Point to;
        double start = 0;
        double parameter = 0;  // time constant (decelerate) or duration (animate)
    };

    void setUp();
    void handlePan(PanGestureRecognizer& pan);
    void touchDown();
    void touchUp();
    void endDrag(Point velocity);
    void startMotion(MotionKind kind, Point to, double parameter);
    void stepMotion();
    void finishMotion(bool reachedEnd);
    void stopMotion();
    Point rubberBanded(Point raw) const;
    void updateIndicators();
    void showIndicators();
    void scheduleIndicatorFade();
    void setRefreshInset(double inset);
    void adjustedInsetChanged(const EdgeInsets& before);
    double timeConstant(double rate) const;
    bool canScroll(Point delta) const;

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets systemInsets_;
    EdgeInsets indicatorInsets_;
    double refreshInset_ = 0;
    ContentInsetAdjustmentBehavior adjustmentBehavior_ = ContentInsetAdjustmentBehavior::Automatic;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    double decelerationRate_ = kDecelerationRateNormal;

    bool tracking_ = false;
    bool touchStoppedMotion_ = false;
    std::shared_ptr<GestureRecognizer> touchDown_;
    bool dragging_ = false;
    Point dragStartOffset_;
    Motion motion_;
    std::shared_ptr<DisplayLink> link_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<View> verticalIndicator_;
    std::shared_ptr<View> horizontalIndicator_;
    std::shared_ptr<Timer> indicatorFade_;
    std::shared_ptr<RefreshControl> refreshControl_;
};

// The rubber band: how far the content shows beyond an edge when the finger pulls `overshoot`
// points past it, for a view `dimension` points long.
double rubberBandDistance(double overshoot, double dimension);

}  // namespace kelvra
