/*
 * The menu's screen stacks the form list above a social bar pinned to the bottom edge, with a
 * faint shading strip over the bar in some themes. Loading prepares the row builder and the bar,
 * then tells the output that the view is ready, which brings in the rows. A theme change repeats
 * the bar set-up and the ready event. The list frame and the bar both measure with menuWidth and
 * the bar's sizeThatFits, so the two must change together.
 */
#include "app/side_menu/klv_menu_view_controller.h"

#include <limits>

#include "app/root/klv_reveal_container.h"
#include "app/side_menu/klv_menu_cell.h"
#include "app/styles/app_theme.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

KLVMenuViewController::KLVMenuViewController() {
    NotificationCenter::defaultCenter().addObserver(this, kKLVAppColorThemeDidChangeNotification,
                                                    [this](const Notification&) {
        // Taken when the notification arrives, because in the constructor no shared pointer owns
        // the object yet and the result would be empty. If the controller is gone before the
        // queued block runs, the block does nothing.
        std::weak_ptr<ViewController> weak = weak_from_this();
        MainQueue::shared().async([weak] {
            if (auto self = std::static_pointer_cast<KLVMenuViewController>(weak.lock())) self->didChangeColorTheme();
        });
    });
}

// The observer's callback captures a plain `this`, so it must not outlive the controller.
KLVMenuViewController::~KLVMenuViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

// Inside a reveal container the visible part can be narrower than the root view, so the
// container's width comes first. The fallback does not force the view to load and gives 0 before
// that.
double KLVMenuViewController::menuWidth() const {
    if (auto* reveal = dynamic_cast<KLVRevealContainer*>(klvRevealViewController(*this))) {
        return reveal->rearViewRevealWidth();
    }
    auto* root = viewIfLoaded();
    return root ? root->bounds().size.width : 0;
}

void KLVMenuViewController::setViewModels(const KLVViewModelArray& viewModels, Completion completion) {
    // Rows that come too early are dropped, not stored; the ready event in viewDidLoad makes the
    // presenter supply them again.
    if (!isViewLoaded()) {
        if (completion) completion(false);
        return;
    }
    KLVBaseFormViewController::setViewModels(viewModels, std::move(completion));
}

void KLVMenuViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    auto builder = KLVFormSectionControllerBuilder::defaultSectionControllerBuilder();
    KLVMenuRegisterRows(*builder);
    // Must precede the ready event below, since the presenter answers it at once with rows that
    // need these registrations.
    ddm()->setSectionControllerBuilder(builder);
    if (bgGradientLayer()) bgGradientLayer()->setBgType(2);
    p_setupSocialView();
    if (output) output->didTriggerViewReadyEvent();
}

void KLVMenuViewController::p_setupSocialView() {
    auto root = view();
    auto theme = KLVAppTheme::colorTheme();
    if (socialButtonsView_) socialButtonsView_->removeFromSuperview();
    // The member is what keeps the handler alive, as the bar's delegate is weak.
    socialButtonsHandler_ = std::make_shared<KLVMenuSocialButtonsHandler>();
    socialButtonsView_ = View::create<KLVMenuSocialButtonsView>();
    if (theme->type == KLVColorThemeType::Light && theme->substrateColor) {
        socialButtonsView_->setBackgroundColor(*theme->substrateColor);
    } else {
        socialButtonsView_->setBackgroundColor(Color::blackColor().withAlpha(0.25));
    }
    socialButtonsView_->delegate = socialButtonsHandler_;
    root->addSubview(socialButtonsView_);

    if (socialGradientView_) socialGradientView_->removeFromSuperview();
    // Cleared even when no new strip follows, so that under the Main theme layout does not place a
    // removed view.
    socialGradientView_ = nullptr;
    if (theme->type != KLVColorThemeType::Main) {
        auto strip = View::create<KLVGradientView>();
        strip->gradient()->setLocations({0, 1});
        strip->gradient()->setStartPoint(Point(0.5, 0));
        strip->gradient()->setEndPoint(Point(0.5, 1));
        strip->gradient()->setColors({Color::clearColor(), Color::blackColor().withAlpha(0.03)});
        strip->setBackgroundColor(Color::clearColor());
        strip->setAlpha(1);
        socialGradientView_ = strip;
        root->addSubview(strip);
    }
    root->setNeedsLayout();
}

Rect KLVMenuViewController::collectionViewFrameForBounds(const Rect& bounds) {
    Rect frame = KLVBaseFormViewController::collectionViewFrameForBounds(bounds);
    const double width = menuWidth();
    frame.size.width = width;
    if (socialButtonsView_) {
        // Leaves room for the bar: a base height of 800 becomes 744 with the default 56 point bar.
        frame.size.height -= socialButtonsView_->sizeThatFits(Size(width, std::numeric_limits<double>::max())).height;
    }
    return frame;
}

void KLVMenuViewController::viewWillLayoutSubviews() {
    KLVBaseFormViewController::viewWillLayoutSubviews();
    if (!socialButtonsView_) return;
    auto root = view();
    const double width = menuWidth();
    Size size = socialButtonsView_->sizeThatFits(Size(width, std::numeric_limits<double>::max()));
    // The bar grows by the bottom safe area so its background reaches the edge, while its buttons,
    // laid out from the top, stay above that area. With an inset of 34 and a root height of 844,
    // the bar is 90 high and starts at 754.
    size.height += root->safeAreaInsets().bottom;
    const Rect bar(0, root->bounds().size.height - size.height, width, size.height);
    socialButtonsView_->setFrame(bar);
    if (socialGradientView_) {
        socialGradientView_->setFrame(Rect(0, bar.origin.y - kShadingHeight, root->bounds().size.width, kShadingHeight));
    }
}

void KLVMenuViewController::didChangeColorTheme() {
    // Nothing to redo before loading, because viewDidLoad reads the theme in force at that time.
    if (!viewIfLoaded()) return;
    if (bgGradientLayer()) bgGradientLayer()->setBgType(2);
    p_setupSocialView();
    // Reuses the ready event to get all rows rebuilt in the new theme.
    if (output) output->didTriggerViewReadyEvent();
}

}  // namespace kelvra
