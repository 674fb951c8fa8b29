#pragma once
// A side-menu reveal container: a front controller that slides right to uncover a rear controller
// (the menu) beneath it. The front rests at one of two positions: closed (x = 0) or open
// (x = rearViewRevealWidth). A horizontal pan anywhere on the container drags the front between
// the two and settles it on release at the nearer one (or the one a fast fling points to); a tap
// on the uncovered front while open closes it. A delegate decides whether the pan may begin and
// hears every move before it happens. The rear's view is loaded when the front first moves away
// from closed (or when loadRearViewIfNeeded is called): until then only the front is loaded.
// Main thread only.

#include <memory>

#include "app/form/klv_base_form_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

enum class FrontViewPosition { Closed, Open };

class KLVRevealContainer;

class KLVRevealContainerDelegate {
public:
    virtual ~KLVRevealContainerDelegate() = default;
    virtual bool revealControllerPanGestureShouldBegin(KLVRevealContainer& /*container*/) { return true; }
    virtual void revealControllerWillMoveToPosition(KLVRevealContainer& /*container*/,
                                                    FrontViewPosition /*position*/) {}
};

class KLVRevealContainer : public ViewController, public KLVRevealContainerI, public KLVSideMenuPanContainer {
public:
    static constexpr double kDefaultRevealWidth = 260;
    // A release faster than this (points per second) settles towards the fling.
    static constexpr double kFlingVelocity = 250;
    static constexpr double kAnimationDuration = 0.25;

    KLVRevealContainer(std::shared_ptr<ViewController> rear, std::shared_ptr<ViewController> front);
    ~KLVRevealContainer() override;

    const std::shared_ptr<ViewController>& rear() const { return rear_; }
    const std::shared_ptr<ViewController>& front() const { return front_; }

    // Not owned: the delegate must outlive the container or be cleared.
    KLVRevealContainerDelegate* delegate() const { return delegate_; }
    void setDelegate(KLVRevealContainerDelegate* delegate) { delegate_ = delegate; }

    double rearViewRevealWidth() const { return revealWidth_; }
    void setRearViewRevealWidth(double width);
    double frontViewShadowOpacity() const { return shadowOpacity_; }
    void setFrontViewShadowOpacity(double opacity);

    FrontViewPosition frontViewPosition() const { return position_; }
    void setFrontViewPosition(FrontViewPosition position, bool animated);
    void revealToggleAnimated(bool animated);

    // Both live on the container's root view (made at creation, attached when the view loads).
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<TapGestureRecognizer>& tapGestureRecognizer() const { return tap_; }

    // --- KLVRevealContainerI / KLVSideMenuPanContainer.
    ViewController* rearViewController() const override { return rear_.get(); }
    ViewController* frontViewController() const override { return front_.get(); }
    View* containerView() const override { return viewIfLoaded(); }
    GestureRecognizer* sideMenuPanGestureRecognizer() override { return pan_.get(); }

    // Loads the rear's view and places it beneath the front, once the container's own view is
    // loaded (opening the menu does it too).
    void loadRearViewIfNeeded();
    bool isRearViewAttached() const { return rearAttached_; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::string debugName() const override { return "KLVRevealContainer"; }

private:
    class Gestures;
    void handlePan(PanGestureRecognizer& pan);
    void handleTap();
    double frontXFor(FrontViewPosition position) const { return position == FrontViewPosition::Open ? revealWidth_ : 0; }
    void layoutFront(double x);

    std::shared_ptr<ViewController> rear_;
    std::shared_ptr<ViewController> front_;
    KLVRevealContainerDelegate* delegate_ = nullptr;
    double revealWidth_ = kDefaultRevealWidth;
    double shadowOpacity_ = 1;
    FrontViewPosition position_ = FrontViewPosition::Closed;
    double frontX_ = 0;
    double panStartX_ = 0;
    bool rearAttached_ = false;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<TapGestureRecognizer> tap_;
    std::shared_ptr<Gestures> gestures_;
};

}  // namespace kelvra
