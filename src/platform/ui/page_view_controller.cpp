/*
 * Moves between child pages along two paths that share placePages for the frames and ViewAnimation
 * for the sliding. An owner's change goes through setViewControllers, which swaps pages_ at once
 * and keeps the old page in leaving_ until the slide ends. A swipe goes beginSwipe, updateSwipe,
 * endSwipe, p_finishSwipe, and pages_ changes only in the last step. Both paths set transitioning_
 * while an animation runs and bump generation_, so that the completion of a replaced animation
 * recognises itself as stale and does nothing.
 */
#include "platform/ui/page_view_controller.h"

#include <algorithm>

#include "platform/foundation/dispatch.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace kelvra {

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation)
    : transitionStyle_(style), orientation_(orientation) {}

PageViewController::~PageViewController() = default;

void PageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setClipsToBounds(true);
    // The controller owns the recogniser and the recogniser owns this closure, so a strong
    // reference here would be a cycle that keeps the controller alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        auto self = std::static_pointer_cast<PageViewController>(weak.lock());
        if (self) self->handlePan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    view()->addGestureRecognizer(pan_);
    // Pages set before the view was loaded were only stored, so they are attached now;
    // viewDidLayoutSubviews gives the front one its frame.
    for (const auto& page : pages_) addPage(page);
}

void PageViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // During a slide or a swipe the frames belong to that move; placing the front page at rest
    // here would make it jump.
    if (transitioning_ || swipeTarget_ || pages_.empty()) return;
    placePages(pages_.front(), nullptr, PageViewControllerNavigationDirection::Forward, 0);
}

// The parent and superview checks let this run again for a page that is already attached, without
// adding it twice.
void PageViewController::addPage(const std::shared_ptr<ViewController>& page) {
    if (!page || !isViewLoaded()) return;
    if (page->parentViewController() != this) addChildViewController(page);
    auto pageView = page->view();
    if (pageView->superview() != view().get()) view()->addSubview(pageView);
    page->didMoveToParentViewController(this);
}

void PageViewController::removePage(const std::shared_ptr<ViewController>& page) {
    if (!page || page->parentViewController() != this) return;
    // A page still in use stays attached, so callers must update pages_ and swipeTarget_ before
    // calling this. It also makes replacing a page by itself harmless.
    if (std::find(pages_.begin(), pages_.end(), page) != pages_.end() || page == swipeTarget_) return;
    page->willMoveToParentViewController(nullptr);
    if (page->isViewLoaded()) page->view()->removeFromSuperview();
    page->removeFromParentViewController();
}

// Fraction 0 shows the outgoing page at rest and 1 the incoming one; the two always lie one length
// apart. With a width of 400, forward at 0.25 puts the outgoing page at -100 and the incoming one
// at 300; reverse puts them at 100 and -300.
void PageViewController::placePages(const std::shared_ptr<ViewController>& outgoing,
                                    const std::shared_ptr<ViewController>& incoming,
                                    PageViewControllerNavigationDirection direction, double fraction) {
    if (!isViewLoaded()) return;
    const Rect bounds = view()->bounds();
    const bool horizontal = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
    const double length = horizontal ? bounds.size.width : bounds.size.height;
    const double sign = direction == PageViewControllerNavigationDirection::Forward ? -1 : 1;
    auto place = [&](const std::shared_ptr<ViewController>& page, double offset) {
        if (!page || !page->isViewLoaded()) return;
        Rect frame(Point(0, 0), bounds.size);
        (horizontal ? frame.origin.x : frame.origin.y) = offset;
        page->view()->setFrame(frame);
    };
    place(outgoing, sign * fraction * length);
    place(incoming, -sign * (1 - fraction) * length);
}

void PageViewController::finishRunningTransition() {
    if (!transitioning_ && !swipeTarget_) return;
    // Makes the completion of the animation being cut short stale, so the clean-up below is not
    // repeated when it fires.
    ++generation_;
    if (swipeTarget_) {
        // A swipe sliding to its end ends there; one still under the finger is abandoned.
        p_finishSwipe(transitioning_ && swipeEndingComplete_);
        return;
    }
    transitioning_ = false;
    auto leaving = std::move(leaving_);
    // The old page left pages_ when the change began, so removePage is free to detach it.
    leaving_.reset();
    removePage(leaving);
    if (!pages_.empty()) placePages(pages_.front(), nullptr, PageViewControllerNavigationDirection::Forward, 0);
    auto completion = std::move(pendingCompletion_);
    pendingCompletion_ = nullptr;
    if (completion) completion(false);
}

void PageViewController::setViewControllers(Pages pages, PageViewControllerNavigationDirection direction,
                                            bool animated, Completion completion) {
    // Must come before pages_ is read: a swipe that is sliding to its end replaces pages_ here,
    // and the outgoing page has to be the one that results.
    finishRunningTransition();
    auto outgoing = pages_.empty() ? nullptr : pages_.front();
    auto incoming = pages.empty() ? nullptr : pages.front();
    pages_ = std::move(pages);
    if (!isViewLoaded()) {
        if (completion) completion(true);
        return;
    }
    addPage(incoming);
    // There is nothing to slide without two different pages, so an animated request also completes
    // at once in these cases.
    if (!animated || !outgoing || !incoming || outgoing == incoming) {
        removePage(outgoing);
        if (incoming) placePages(incoming, nullptr, direction, 0);
        if (completion) completion(true);
        return;
    }
    // Sets the starting frames outside the animation, with the incoming page just beyond the edge,
    // so that the slide starts from there.
    placePages(outgoing, incoming, direction, 0);
    transitioning_ = true;
    leaving_ = outgoing;
    pendingCompletion_ = std::move(completion);
    const unsigned generation = ++generation_;
    std::weak_ptr<ViewController> weak = weak_from_this();
    ViewAnimation::animate(
        kTransitionDuration,
        [this, outgoing, incoming, direction] { placePages(outgoing, incoming, direction, 1); },
        [weak, generation](bool) {
            auto self = std::static_pointer_cast<PageViewController>(weak.lock());
            // A newer change or swipe has taken over, and finishRunningTransition has already
            // cleaned up and reported false for this one.
            if (!self || self->generation_ != generation) return;
            self->transitioning_ = false;
            auto leaving = std::move(self->leaving_);
            self->leaving_.reset();
            self->removePage(leaving);
            // Taken out of the member before it is called, so a completion that starts another
            // animated change can store its own callback there.
            auto done = std::move(self->pendingCompletion_);
            self->pendingCompletion_ = nullptr;
            if (done) done(true);
        });
}

bool PageViewController::beginSwipe(PageViewControllerNavigationDirection direction) {
    if (transitioning_ || swipeTarget_ || pages_.empty() || !isViewLoaded()) return false;
    auto dataSource = dataSource_.lock();
    if (!dataSource) return false;
    auto current = pages_.front();
    auto neighbour = direction == PageViewControllerNavigationDirection::Forward
                         ? dataSource->viewControllerAfter(*this, current)
                         : dataSource->viewControllerBefore(*this, current);
    // A data source that answers with the page already shown is treated as having no neighbour.
    if (!neighbour || neighbour == current) return false;
    if (auto delegate = delegate_.lock()) delegate->willTransitionTo(*this, {neighbour});
    // From here isSwiping() is true and pages_ still holds the old page, which stays the shown one
    // until p_finishSwipe.
    swipeTarget_ = neighbour;
    swipeDirection_ = direction;
    swipeFraction_ = 0;
    addPage(neighbour);
    placePages(current, neighbour, direction, 0);
    return true;
}

void PageViewController::updateSwipe(double fraction) {
    if (!swipeTarget_ || transitioning_) return;
    swipeFraction_ = std::clamp(fraction, 0.0, 1.0);
    placePages(pages_.front(), swipeTarget_, swipeDirection_, swipeFraction_);
}

// Ends a swipe without animation, either after the slide or when another change interrupts it. The
// swipe state is cleared first, since removePage keeps whatever swipeTarget_ or pages_ still
// names: a completed swipe then detaches the old page, an abandoned one the neighbour.
void PageViewController::p_finishSwipe(bool completed) {
    auto target = std::move(swipeTarget_);
    swipeTarget_.reset();
    transitioning_ = false;
    Pages previous = pages_;
    if (completed) pages_ = {target};
    for (const auto& page : previous) removePage(page);
    removePage(target);
    if (!pages_.empty()) placePages(pages_.front(), nullptr, PageViewControllerNavigationDirection::Forward, 0);
    // Comes last, so the delegate sees the final pages and may start another change.
    if (auto delegate = delegate_.lock()) delegate->didFinishAnimating(*this, true, previous, completed);
}

void PageViewController::endSwipe(bool complete) {
    if (!swipeTarget_ || transitioning_) return;
    if (!isViewLoaded()) {
        p_finishSwipe(complete);
        return;
    }
    // From now on updateSwipe and further endSwipe calls are ignored, while swipeTarget_ stays set
    // until the slide is over.
    transitioning_ = true;
    // Kept so that finishRunningTransition can settle an interrupted slide the way it was heading.
    swipeEndingComplete_ = complete;
    const unsigned generation = ++generation_;
    auto outgoing = pages_.front();
    auto incoming = swipeTarget_;
    const auto direction = swipeDirection_;
    // The time shrinks with the distance left: released at 0.6 and completing, 0.4 of 0.3 s gives
    // 0.12 s. At 0.9 the result of 0.03 s is raised to the minimum of 0.05 s.
    const double remaining = complete ? 1 - swipeFraction_ : swipeFraction_;
    std::weak_ptr<ViewController> weak = weak_from_this();
    ViewAnimation::animate(
        std::max(kMinimumSwipeDuration, kTransitionDuration * remaining),
        [this, outgoing, incoming, direction, complete] {
            placePages(outgoing, incoming, direction, complete ? 1 : 0);
        },
        [weak, generation, complete](bool) {
            auto self = std::static_pointer_cast<PageViewController>(weak.lock());
            if (self && self->generation_ == generation) self->p_finishSwipe(complete);
        });
}

void PageViewController::handlePan(PanGestureRecognizer& pan) {
    const bool horizontal = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
    const Point translation = pan.translationInView(view().get());
    const double moved = horizontal ? translation.x : translation.y;
    const double length = horizontal ? view()->bounds().size.width : view()->bounds().size.height;
    // Turns movement towards the neighbour positive for both directions. A forward drag of -100
    // over a width of 400 gives 0.25; dragging back past the start gives a negative share, which
    // updateSwipe clamps to 0.
    const double forwardSign = swipeDirection_ == PageViewControllerNavigationDirection::Forward ? -1 : 1;
    switch (pan.state()) {
        case GestureRecognizerState::Began:
            beginSwipe(moved < 0 ? PageViewControllerNavigationDirection::Forward
                                 : PageViewControllerNavigationDirection::Reverse);
            break;
        case GestureRecognizerState::Changed:
            if (length > 0) updateSwipe(forwardSign * moved / length);
            break;
        case GestureRecognizerState::Ended: {
            // The pan may have found no neighbour, or an owner's change may have ended the swipe
            // under the finger.
            if (!swipeTarget_ || transitioning_) break;
            const Point velocity = pan.velocityInView(view().get());
            const double speed = forwardSign * (horizontal ? velocity.x : velocity.y);
            // The speed carries the same sign, so a fling back towards the start is negative and
            // cannot complete the swipe by itself; a drag of exactly half does not complete it
            // either.
            endSwipe(swipeFraction_ > 0.5 || speed > kSwipeVelocity);
            break;
        }
        case GestureRecognizerState::Cancelled:
        case GestureRecognizerState::Failed:
            if (swipeTarget_ && !transitioning_) endSwipe(false);
            break;
        default:
            break;
    }
}

}  // namespace kelvra
