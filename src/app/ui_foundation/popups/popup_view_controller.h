#pragma once
// The older base of modal dialog screens: a white rounded card inside fixed insets over a dimmed
// copy of the presenting screen, a blue pill-shaped title riding on the card's top edge, a
// scrollable content area, and a bottom bar with one or two text buttons (OK and cancel) separated
// by hairlines. A subclass supplies the content view, the texts, the insets and what the buttons
// do; callers present it over the full screen. A tap on the dimming view does nothing; the dialog
// closes only through its buttons.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class YQPopupViewControllerDelegate {
public:
    virtual ~YQPopupViewControllerDelegate() = default;
    virtual void didOkButtonPressed() = 0;
    // Optional: nothing by default.
    virtual void didCancelButtonPressed() {}
};

class YQPopupViewController : public ViewController {
public:
    std::shared_ptr<YQPopupViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<YQPopupViewControllerDelegate>& delegate) { delegate_ = delegate; }

    // --- Hooks for subclasses.
    // A plain view made on first use; subclasses return their own view and lay it out themselves.
    virtual std::shared_ptr<View> contentView();
    // The title in the pill: the text for "notify_me_title". (The controller's own title hook:
    // it hides ViewController::title.)
    virtual std::string title() const;
    // The texts for "cancel" and "ok"; none leaves that button out.
    virtual std::optional<std::string> cancelButtonTitle() const;
    virtual std::optional<std::string> okButtonTitle() const;
    // Top 64, left 16, bottom 32, right 16.
    virtual EdgeInsets insets() const;
    // Tells the delegate; does not dismiss.
    virtual void didOkButtonPressed();
    // Tells the delegate, then dismisses the screen, animated.
    virtual void didCancelButtonPressed();

    // --- Views (after the view has loaded; a button only when its title is given).
    // The dimming view: black at 40 %, made on first use.
    const std::shared_ptr<View>& shadowView();
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Button>& okButton() const { return okButton_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<View>& horizontalLineView() const { return horizontalLineView_; }
    const std::shared_ptr<View>& verticalLineView() const { return verticalLineView_; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    std::string debugName() const override { return "YQPopupViewController"; }

    static constexpr double kButtonHeight = 56;
    static constexpr double kTitleHeight = 36;

private:
    std::weak_ptr<YQPopupViewControllerDelegate> delegate_;
    std::shared_ptr<View> defaultContentView_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> okButton_;
    std::shared_ptr<Button> cancelButton_;
    std::shared_ptr<View> horizontalLineView_;
    std::shared_ptr<View> verticalLineView_;
};

}  // namespace kelvra
