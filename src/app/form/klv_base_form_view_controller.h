#pragma once
// The base of every list screen: one vertical list of view models.
//
// The list (a collection view with a plain flow layout) sits in a container that fades its bottom
// edge, placed between the navigation bar (or the status bar) and 5 points above the bottom safe
// area. The screen's display manager (`ddm`) feeds it; every list change made through the screen is
// a full reload followed by an update of the bottom fade (20 points while more than 20 points of
// content lie below, shrinking to nothing at the end). The screen can hide the keyboard on a tap or
// on a fast scroll (more than 50 points between samples at least 0.1 s apart).
//
// Subclasses call the view-input operations (KLVBaseFormViewInput); presenters see them through
// that interface. Main thread only.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"
#include "app/form/klv_form_ddm.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

class KLVScrollViewKeyboardManager;

// The side-menu container, as list screens see it: its menu (rear) and main (front) screens. The
// container adopts this; a list screen inside it takes its safe-area insets from the container's
// root view.
class KLVRevealContainerI {
public:
    virtual ~KLVRevealContainerI() = default;
    virtual ViewController* rearViewController() const = 0;
    virtual ViewController* frontViewController() const = 0;
    virtual View* containerView() const = 0;
};
// The nearest container among the controller's ancestors that is a side-menu container, or null.
KLVRevealContainerI* klvRevealViewController(const ViewController& controller);

class KLVBaseFormViewInputActions {
public:
    virtual ~KLVBaseFormViewInputActions() = default;
    virtual void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionBlock block) = 0;
    virtual void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionHandlerPtr handler) = 0;
    virtual void addAction(const KLVFormActionPtr& action) = 0;
    virtual void addActions(const std::vector<KLVFormActionPtr>& actions) = 0;
};

class KLVBaseFormViewInput : public KLVBaseFormViewInputActions {
public:
    using Completion = std::function<void(bool finished)>;
    virtual void setViewModels(const KLVViewModelArray& viewModels, Completion completion) = 0;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
    virtual KLVViewModelArray viewModels() const = 0;
    virtual void forcedReloadViewModel(const KLVBaseViewModelPtr& viewModel) = 0;
    virtual void forcedReloadViewModelWithIdentifier(const std::string& identifier) = 0;
    virtual void replaceAndReloadViewModel(const KLVBaseViewModelPtr& viewModel) = 0;
    virtual void updateBottomGradient() = 0;
    virtual const std::shared_ptr<KLVFormDDM>& ddm() const = 0;
};

class KLVBaseFormViewController : public KLVBaseViewController,
                                  public ScrollViewDelegate,
                                  public GestureRecognizerDelegate,
                                  public virtual KLVBaseFormViewInput {
public:
    static constexpr double kMaxBottomGradient = 20;
    static constexpr double kBottomGap = 5;

    KLVBaseFormViewController();
    ~KLVBaseFormViewController() override;

    // --- Flags.
    bool hideKeyboardOnScroll() const { return hideKeyboardOnScroll_; }
    void setHideKeyboardOnScroll(bool hide) { hideKeyboardOnScroll_ = hide; }
    bool hideKeyboardOnTap() const { return hideKeyboardOnTap_; }
    // Adds or removes the tap recogniser when the value changes.
    void setHideKeyboardOnTap(bool hide);
    bool allowCollectionViewUnderNavBar() const { return allowCollectionViewUnderNavBar_; }
    void setAllowCollectionViewUnderNavBar(bool allow) { allowCollectionViewUnderNavBar_ = allow; }
    bool allowCollectionViewUnderStatusBar() const { return allowCollectionViewUnderStatusBar_; }
    void setAllowCollectionViewUnderStatusBar(bool allow) { allowCollectionViewUnderStatusBar_ = allow; }

    // --- Parts (from viewDidLoad).
    const std::shared_ptr<CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<KLVGradientOpacityContainerView>& collectionViewContainerView() const {
        return collectionViewContainerView_;
    }
    const std::shared_ptr<KLVFormDDM>& ddm() const override { return ddm_; }
    const std::shared_ptr<TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }
    double currentBottomInset() const { return currentBottomInset_; }
    void setCurrentBottomInset(double inset) { currentBottomInset_ = inset; }
    Point lastOffset() const { return lastOffset_; }
    double lastOffsetTime() const { return lastOffsetTime_; }
    double lastCollectionViewWidth() const { return lastCollectionViewWidth_; }

    // --- KLVBaseFormViewInput (all forward to the display manager).
    using KLVBaseFormViewInput::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels) override;
    void setViewModels(std::vector<KLVBaseViewModelPtr> viewModels);
    // A full reload; `completion` runs after the bottom fade was updated.
    void setViewModels(const KLVViewModelArray& viewModels, Completion completion) override;
    KLVViewModelArray viewModels() const override;
    void forcedReloadViewModel(const KLVBaseViewModelPtr& viewModel) override;
    void forcedReloadViewModelWithIdentifier(const std::string& identifier) override;
    void replaceAndReloadViewModel(const KLVBaseViewModelPtr& viewModel) override;
    void updateBottomGradient() override;
    void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionBlock block) override;
    void on(const std::string& actionName, const std::string& viewModelID, KLVFormActionHandlerPtr handler) override;
    void addAction(const KLVFormActionPtr& action) override;
    void addActions(const std::vector<KLVFormActionPtr>& actions) override;

    // --- Layout.
    // The container's frame for the root view's current bounds (the argument is not used).
    virtual Rect collectionViewFrameForBounds(const Rect& bounds);

    // --- Keyboard focus: the screen can take it from a text field.
    bool canBecomeFirstResponder() const { return true; }
    bool becomeFirstResponder();

    // --- Screen.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(Size size, TransitionContext* coordinator) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    // The hide-on-tap recogniser works alongside the others.
    bool shouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other) override;

    std::string debugName() const override { return "KLVBaseFormViewController"; }

protected:
    // A completed tap of the hide-on-tap recogniser.
    void handleTap(GestureRecognizer& recognizer);

private:
    class ScreenResponder;

    bool hideKeyboardOnScroll_ = false;
    bool hideKeyboardOnTap_ = false;
    bool allowCollectionViewUnderNavBar_ = false;
    bool allowCollectionViewUnderStatusBar_ = false;
    std::shared_ptr<CollectionView> collectionView_;
    std::shared_ptr<KLVGradientOpacityContainerView> collectionViewContainerView_;
    std::shared_ptr<KLVFormDDM> ddm_;
    // Adds the keyboard's overlap to the list's bottom inset.
    std::shared_ptr<KLVScrollViewKeyboardManager> kbManager_;
    std::shared_ptr<TapGestureRecognizer> tapRecognizer_;
    std::shared_ptr<ScreenResponder> screenResponder_;
    double currentBottomInset_ = 0;
    Point lastOffset_;
    double lastOffsetTime_ = 0;
    double lastCollectionViewWidth_ = 0;
};

}  // namespace kelvra
