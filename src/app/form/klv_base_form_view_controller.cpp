/*
 * Runs a form screen: a list inside a container that fades out at the bottom, with its rows and
 * actions handled by ddm_. viewDidLoad creates these parts, so calls that hand over rows or
 * actions load the view first, while the reload calls do nothing before that. Layout sets the
 * list's frame, and both layout and scrolling recompute the fade. Hiding the keyboard by scroll or
 * by tap ends in becomeFirstResponder, which moves the focus to a hidden view. A shared_ptr must
 * own the controller, since viewDidLoad calls shared_from_this.
 */
#include "app/form/klv_base_form_view_controller.h"

#include <algorithm>
#include <cmath>

#include "app/analytics/klv_log.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/transitions/keyboard_scroll_managers.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/responder.h"

namespace kelvra {

// The search starts at the parent, so a container passed in does not find itself; the nearest one
// up the chain wins, and null means there is none.
KLVRevealContainerI* klvRevealViewController(const ViewController& controller) {
    for (ViewController* p = controller.parentViewController(); p; p = p->parentViewController()) {
        if (auto* container = dynamic_cast<KLVRevealContainerI*>(p)) return container;
    }
    return nullptr;
}

// Holds the keyboard focus for the screen: it takes no text, so making it first responder takes the
// keyboard away from any text field.
class KLVBaseFormViewController::ScreenResponder : public View, public KeyResponder {
public:
    bool takesTextInput() const override { return false; }
    bool handleKeyPress(const KeyPress& /*event*/) override { return false; }
    View& responderView() override { return *this; }
    std::string debugName() const override { return "KLVBaseFormViewController.ScreenResponder"; }
};

KLVBaseFormViewController::KLVBaseFormViewController() = default;

KLVBaseFormViewController::~KLVBaseFormViewController() {
    KLVLogMessage(KlgLogLevel::debug, "-[KLVBaseFormViewController dealloc]", "", "dealloc");
}

void KLVBaseFormViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    auto root = view();
    if (!useDefaultTheme()) {
        if (auto theme = KLVAppTheme::colorTheme(); theme && theme->mainBgColor) root->setBackgroundColor(*theme->mainBgColor);
    }

    collectionViewContainerView_ = View::create<KLVGradientOpacityContainerView>();
    collectionViewContainerView_->setIsVerticalGradient(true);
    collectionViewContainerView_->setSide(KLVGradientSide::Bottom);
    root->addSubview(collectionViewContainerView_);

    collectionView_ = View::create<CollectionView>(collectionViewFrameForBounds(root->bounds()),
                                                   std::make_shared<CollectionViewFlowLayout>());
    collectionView_->setBackgroundColor(std::nullopt);
    collectionView_->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    collectionViewContainerView_->addSubview(collectionView_);

    auto self = std::static_pointer_cast<KLVBaseFormViewController>(shared_from_this());
    ddm_ = KLVFormDDM::defaultDDMWithCollectionView(collectionView_, self);
    ddm_->setScrollViewDelegate(std::weak_ptr<ScrollViewDelegate>(self));

    kbManager_ = KLVScrollViewKeyboardManager::initWithScrollView(collectionView_);
    kbManager_->startObserving();

    screenResponder_ = View::create<ScreenResponder>();
    screenResponder_->setHidden(true);
    root->addSubview(screenResponder_);
}

// The frame is worked out from the root view's bounds, not from the argument. With bounds 844
// high, a navigation bar ending at 91 and a bottom safe area of 34, the height is 844 - 91 - 34 -
// kBottomGap.
Rect KLVBaseFormViewController::collectionViewFrameForBounds(const Rect& /*bounds*/) {
    auto root = view();
    const Rect bounds = root->bounds();
    double top = 0;
    if (auto* nav = navigationController(); nav && !allowCollectionViewUnderNavBar_) {
        top = nav->navigationBar().frame().maxY();
    }
    // The status bar counts only if the navigation bar gave no offset: there is none, the list may
    // go under it, or its frame ends at or above zero.
    if (top <= 0 && !allowCollectionViewUnderStatusBar_) top = Application::shared().statusBarFrame().maxY();

    View* insetsView = root.get();
    if (auto* reveal = klvRevealViewController(*this)) {
        auto* nav = navigationController();
        const ViewController* me = this;
        // The container's safe area is used only if this screen, or the navigation controller
        // around it, is the container's rear or front controller; otherwise the screen's own view
        // supplies the insets.
        const bool inside = reveal->rearViewController() == me || reveal->frontViewController() == me ||
                            (nav && (reveal->rearViewController() == nav || reveal->frontViewController() == nav));
        if (inside && reveal->containerView()) insetsView = reveal->containerView();
    }
    const EdgeInsets safe = insetsView->safeAreaInsets();
    const double left = safe.left;
    const double right = safe.right;
    const double bottom = safe.bottom + kBottomGap;
    return Rect(left, top, bounds.size.width - left - right, bounds.size.height - top - bottom);
}

void KLVBaseFormViewController::viewDidLayoutSubviews() {
    KLVBaseViewController::viewDidLayoutSubviews();
    if (!collectionView_) return;
    const Rect frame = collectionViewFrameForBounds(view()->bounds());
    collectionViewContainerView_->setFrame(frame);
    collectionView_->setFrame(collectionViewContainerView_->bounds());
    // Only a new width invalidates the list's layout; a change of height alone does not.
    if (frame.size.width != lastCollectionViewWidth_) collectionView_->collectionViewLayout().invalidateLayout();
    lastCollectionViewWidth_ = frame.size.width;
    updateBottomGradient();
}

void KLVBaseFormViewController::viewWillTransitionToSize(Size size, TransitionContext* coordinator) {
    KLVBaseViewController::viewWillTransitionToSize(size, coordinator);
    if (auto* root = viewIfLoaded()) root->setNeedsLayout();
}

void KLVBaseFormViewController::updateBottomGradient() {
    if (!collectionView_) return;
    double contentHeight = collectionView_->contentSize().height;
    auto* nav = navigationController();
    if (nav && (allowCollectionViewUnderNavBar_ || nav->isNavigationBarHidden())) {
        contentHeight -= nav->navigationBar().frame().size.height;
    }
    const double remaining =
        contentHeight - collectionView_->contentOffset().y - collectionView_->bounds().size.height;
    // The fade is as wide as the content left below the visible part, up to kMaxBottomGradient:
    // content 1000, offset 380 and list height 600 leave 20, and at the end of the list it is 0.
    // NaN becomes 0, since clamp would pass it through and the comparison below would then differ
    // every time.
    const double target = std::isnan(remaining) ? 0 : std::clamp(remaining, 0.0, kMaxBottomGradient);
    // Compared first, so scroll events that leave the width unchanged start no animation. The
    // closure holds the container itself and so does not depend on the controller's lifetime.
    if (collectionViewContainerView_->gradientWidth() != target) {
        auto container = collectionViewContainerView_;
        ViewAnimation::animate(0.1, [container, target] { container->setGradientWidth(target); });
    }
}

void KLVBaseFormViewController::scrollViewDidScroll(ScrollView& scrollView) {
    updateBottomGradient();
    if (!hideKeyboardOnScroll_) return;
    const double now = Clock::current().now();
    // Samples are more than 0.1 seconds apart; movement in between adds up until the next one, as
    // lastOffset_ is left alone.
    if (!(now - lastOffsetTime_ > 0.1)) return;
    const Point offset = scrollView.contentOffset();
    // The factor 10 / 1000 makes the threshold of 0.5 stand for 50 points since the last sample,
    // in either direction: 60 points give 0.6 and pass, 40 give 0.4 and do not.
    const float moved = std::fabs(static_cast<float>(offset.y) - static_cast<float>(lastOffset_.y)) * 10.0f / 1000.0f;
    const double bottomInset = scrollView.contentInset().bottom;
    // The list must also be scrolled past the bottom inset plus 20, and its content must be taller
    // than the screen plus that inset: with an inset of 300 the offset has to exceed 320.
    if (moved > 0.5f && offset.y > bottomInset + 20 &&
        scrollView.contentSize().height > view()->bounds().size.height + bottomInset) {
        becomeFirstResponder();
    }
    lastOffset_ = offset;
    lastOffsetTime_ = now;
}

bool KLVBaseFormViewController::becomeFirstResponder() {
    return screenResponder_ && screenResponder_->becomeFirstResponder();
}

void KLVBaseFormViewController::setHideKeyboardOnTap(bool hide) {
    // Without this return, setting true twice would add a second recognizer and lose the first one
    // from tapRecognizer_, so it could no longer be removed.
    if (hide == hideKeyboardOnTap_) return;
    hideKeyboardOnTap_ = hide;
    auto root = view();
    if (hide) {
        // Weak, since the controller holds the recognizer and the recognizer holds this closure.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        tapRecognizer_ = std::make_shared<TapGestureRecognizer>([weakSelf](GestureRecognizer& recognizer) {
            if (auto self = std::static_pointer_cast<KLVBaseFormViewController>(weakSelf.lock())) self->handleTap(recognizer);
        });
        tapRecognizer_->setCancelsTouchesInView(false);
        // Alongside the list's own tap, so that rows are still selected.
        tapRecognizer_->setDelegate(std::static_pointer_cast<KLVBaseFormViewController>(shared_from_this()));
        root->addGestureRecognizer(tapRecognizer_);
    } else if (tapRecognizer_) {
        root->removeGestureRecognizer(tapRecognizer_.get());
        tapRecognizer_.reset();
    }
}

bool KLVBaseFormViewController::shouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& /*other*/) {
    return &recognizer == tapRecognizer_.get();
}

void KLVBaseFormViewController::handleTap(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended || !hideKeyboardOnTap_) return;
    // Once the touch has reached the view under it: the keyboard leaving shrinks the list's inset,
    // which would move a tapped button from under the finger before it saw the touch end. A tap
    // that put another field in charge, or landed in the field being edited, keeps the keyboard.
    KeyResponder* editing = currentFirstResponder();
    if (editing) {
        View& field = editing->responderView();
        if (field.pointInside(recognizer.locationInView(&field), nullptr)) return;
    }
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    MainQueue::shared().async([weakSelf, editing] {
        auto self = std::static_pointer_cast<KLVBaseFormViewController>(weakSelf.lock());
        // `editing` is only compared here, not dereferenced, as its view may be gone by now. It
        // may be null: if still nothing has the focus, the screen takes it; if the tap focused a
        // field meanwhile, the two differ and the field keeps it.
        if (self && currentFirstResponder() == editing) self->becomeFirstResponder();
    });
}

// --- View input

void KLVBaseFormViewController::setViewModels(const KLVViewModelArray& viewModels) { setViewModels(viewModels, nullptr); }

void KLVBaseFormViewController::setViewModels(std::vector<KLVBaseViewModelPtr> viewModels) {
    setViewModels(KLVMakeViewModelArray(std::move(viewModels)), nullptr);
}

void KLVBaseFormViewController::setViewModels(const KLVViewModelArray& viewModels, Completion completion) {
    loadViewIfNeeded();
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    ddm_->setViewModels(viewModels, [weakSelf, completion = std::move(completion)](bool finished) {
        // The fade is refreshed first, as new rows can change the content height; the caller's
        // completion runs even if the controller is gone.
        if (auto self = std::static_pointer_cast<KLVBaseFormViewController>(weakSelf.lock())) self->updateBottomGradient();
        if (completion) completion(finished);
    });
}

KLVViewModelArray KLVBaseFormViewController::viewModels() const {
    // Before the view is loaded there is no ddm_, and callers get an empty array.
    return ddm_ ? ddm_->viewModels() : KLVMakeViewModelArray({});
}

void KLVBaseFormViewController::forcedReloadViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (ddm_) ddm_->forcedReloadViewModel(viewModel);
}

void KLVBaseFormViewController::forcedReloadViewModelWithIdentifier(const std::string& identifier) {
    if (ddm_) ddm_->forcedReloadViewModelWithIdentifier(identifier);
}

void KLVBaseFormViewController::replaceAndReloadViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (ddm_) ddm_->replaceAndReloadViewModel(viewModel);
}

void KLVBaseFormViewController::on(const std::string& actionName, const std::string& viewModelID, KLVFormActionBlock block) {
    on(actionName, viewModelID, KLVFormActionHandler::handlerWithBlock(std::move(block)));
}

void KLVBaseFormViewController::on(const std::string& actionName, const std::string& viewModelID,
                                   KLVFormActionHandlerPtr handler) {
    addAction(KLVFormAction::actionWithSenderID(viewModelID, actionName, std::move(handler)));
}

void KLVBaseFormViewController::addAction(const KLVFormActionPtr& action) {
    // The action bus is reached through ddm_, so adding an action loads the view, unlike the
    // reload calls above.
    loadViewIfNeeded();
    ddm_->actionBus()->addAction(action);
}

void KLVBaseFormViewController::addActions(const std::vector<KLVFormActionPtr>& actions) {
    for (const auto& action : actions) addAction(action);
}

}  // namespace kelvra
