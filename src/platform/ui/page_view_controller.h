#pragma once
// A pager: shows one child view controller at a time and moves between pages with a sliding
// transition, set by its owner (`setViewControllers`, animated or not) or by the user's horizontal
// swipe, which asks the data source for the page before or after the one shown.
//
// Set pages: the new page slides in from the trailing edge (forward) or the leading edge (reverse)
// while the page shown slides out, in kTransitionDuration seconds of the foundation's clock. The
// completion runs once, on the main queue, with true when the transition ran to its end and false
// when another page change replaced it first. Unanimated changes complete at once with true.
//
// Swipes: a pan that starts while no transition runs takes the neighbour in the pan's direction
// (none: the pan does nothing), follows the finger and, when released, completes when the page was
// dragged more than half the width or flung faster than kSwipeVelocity points per second;
// otherwise it slides back. The delegate is told when the neighbour is about to come
// (`willTransitionTo`) and when the swipe ended (`didFinishAnimating`, with `completed` false for
// an abandoned swipe). Pages set by the owner do not reach the delegate. The interactive steps are
// public so that other input (and tests) can drive a swipe without touches.
//
// The pages are child view controllers whose views fill the pager's view. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace kelvra {

class PageViewController;
class PanGestureRecognizer;

enum class PageViewControllerTransitionStyle { PageCurl = 0, Scroll = 1 };
enum class PageViewControllerNavigationOrientation { Horizontal = 0, Vertical = 1 };
enum class PageViewControllerNavigationDirection { Forward = 0, Reverse = 1 };

class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    // The page before / after `page`; null: none (the swipe does nothing).
    virtual std::shared_ptr<ViewController> viewControllerBefore(PageViewController& pager,
                                                                 const std::shared_ptr<ViewController>& page) = 0;
    virtual std::shared_ptr<ViewController> viewControllerAfter(PageViewController& pager,
                                                                const std::shared_ptr<ViewController>& page) = 0;
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    virtual void willTransitionTo(PageViewController& /*pager*/,
                                  const std::vector<std::shared_ptr<ViewController>>& /*pendingViewControllers*/) {}
    // After a swipe: `previousViewControllers` are the pages shown before it; `completed` false
    // when the swipe was abandoned and those pages are still shown.
    virtual void didFinishAnimating(PageViewController& /*pager*/, bool /*finished*/,
                                    const std::vector<std::shared_ptr<ViewController>>& /*previousViewControllers*/,
                                    bool /*completed*/) {}
};

class PageViewController : public ViewController {
public:
    using Pages = std::vector<std::shared_ptr<ViewController>>;
    using Completion = std::function<void(bool finished)>;

    static constexpr double kTransitionDuration = 0.3;
    static constexpr double kSwipeVelocity = 300;
    static constexpr double kMinimumSwipeDuration = 0.05;

    explicit PageViewController(
        PageViewControllerTransitionStyle style = PageViewControllerTransitionStyle::Scroll,
        PageViewControllerNavigationOrientation orientation = PageViewControllerNavigationOrientation::Horizontal);
    ~PageViewController() override;

    PageViewControllerTransitionStyle transitionStyle() const { return transitionStyle_; }
    PageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }

    // Held weakly.
    void setDataSource(std::weak_ptr<PageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<PageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The pages shown (one page; empty before any was set).
    const Pages& viewControllers() const { return pages_; }
    // Shows `pages` (the first is shown; an empty list shows nothing). A running transition or
    // swipe ends at once: its completion gets false, an abandoned swipe tells the delegate.
    void setViewControllers(Pages pages, PageViewControllerNavigationDirection direction, bool animated,
                            Completion completion = {});
    bool isTransitioning() const { return transitioning_; }

    // --- The swipe, step by step (the pan recogniser's calls).
    // Starts a swipe towards the neighbour in `direction`; false (nothing happens) when there is
    // no neighbour or a transition runs.
    bool beginSwipe(PageViewControllerNavigationDirection direction);
    // The share of the width dragged so far (clamped to 0..1).
    void updateSwipe(double fraction);
    // Slides to the neighbour (`complete`) or back, then tells the delegate.
    void endSwipe(bool complete);
    bool isSwiping() const { return swipeTarget_ != nullptr; }

    const std::shared_ptr<PanGestureRecognizer>& panRecognizer() const { return pan_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::string debugName() const override { return "PageViewController"; }

private:
    void handlePan(PanGestureRecognizer& pan);
    void addPage(const std::shared_ptr<ViewController>& page);
    void removePage(const std::shared_ptr<ViewController>& page);
    // The frames of the page shown and of the incoming page for a share of the move.
    void placePages(const std::shared_ptr<ViewController>& outgoing, const std::shared_ptr<ViewController>& incoming,
                    PageViewControllerNavigationDirection direction, double fraction);
    void finishRunningTransition();
    void p_finishSwipe(bool completed);

    PageViewControllerTransitionStyle transitionStyle_;
    PageViewControllerNavigationOrientation orientation_;
    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    Pages pages_;
    std::shared_ptr<PanGestureRecognizer> pan_;

    // The running set transition.
    bool transitioning_ = false;
    unsigned generation_ = 0;
    std::shared_ptr<ViewController> leaving_;
    Completion pendingCompletion_;

    // The running swipe.
    std::shared_ptr<ViewController> swipeTarget_;
    PageViewControllerNavigationDirection swipeDirection_ = PageViewControllerNavigationDirection::Forward;
    double swipeFraction_ = 0;
    bool swipeEndingComplete_ = false;
};

}  // namespace kelvra
