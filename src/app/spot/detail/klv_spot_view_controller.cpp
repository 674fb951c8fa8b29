/*
 * Runs the spot screen's navigation bar and hosts the forecast screen as a child. Loading the view
 * sets up the bar, then asks the delegate for the forecast module and the spot; the results come
 * back through the view input setters, and presses go out to the delegate. Several setters only
 * store a value: setupNavigationBar must run to show the favourite button, then
 * updateFavoriteButton to give it its state. The hint depends on state gathered from both sides,
 * the appearance of the screen and the tip it was given.
 */
#include "app/spot/detail/klv_spot_view_controller.h"

#include "app/analytics/klv_ab_testing_service.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/spot/detail/menu/klv_spot_title_view_model.h"
#include "app/spot/forecast/klv_button_hint_animator.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "app/styles/images.h"
#include "app/ui_foundation/new_button.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_bar.h"

namespace kelvra {
namespace {

Color mainTint() {
    // White stands in when the theme yields no colour, so the bar images get a tint in any case.
    auto theme = KLVAppTheme::colorTheme();
    return colorOf(theme ? theme->mainTintColor : nullptr).value_or(Color::whiteColor());
}

Color mainAccent() {
    auto theme = KLVAppTheme::colorTheme();
    return colorOf(theme ? theme->mainAccentColor : nullptr).value_or(Color::whiteColor());
}

}  // namespace

KlvSpotViewController::~KlvSpotViewController() {
    // The observer's closure holds a raw pointer to this screen, so it must be removed before the
    // screen goes. A screen whose view never loaded has not registered and leaves the notification
    // centre alone.
    if (observing_) environment.center().removeObserver(this);
}

std::string KlvSpotViewController::favoriteTappedKey() {
    return KlvButtonHintAnimator::hintKey(kFavButtonClassName, kRuntimeClassName) + kTappedSuffix;
}

void KlvSpotViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    // Set up first, so the more button is there while the spot is still being found; the forecast
    // module is requested before the spot.
    setupNavigationBar();
    if (auto d = delegate.lock()) {
        d->setupForecastSubmodule();
        d->loadSpot();
    }
    environment.center().addObserver(this, kPhotoGalleryLoadedEvent, [this](const Notification& n) {
        spotPhotoGalleryLoadedWithNotification(n);
    });
    observing_ = true;
}

void KlvSpotViewController::viewDidAppear(bool animated) {
    KLVBaseViewController::viewDidAppear(animated);
    // Stays true from here on. The tip may be set before or after the screen appears, so
    // showFavoriteTipIfNeeded can be called at both moments and passes once both conditions hold.
    isDidAppear_ = true;
    showFavoriteTipIfNeeded();
}

void KlvSpotViewController::viewDidLayoutSubviews() {
    KLVBaseViewController::viewDidLayoutSubviews();
    // The embedded forecast screen fills the container.
    if (fullsizeSubmodule_ && fullsizeSubmodule_->isViewLoaded()) fullsizeSubmodule_->view()->setFrame(view()->bounds());
}

void KlvSpotViewController::setFullsizeSubmodule(std::shared_ptr<ViewController> submodule) {
    fullsizeSubmodule_ = std::move(submodule);
    if (!fullsizeSubmodule_) return;
    // Containment order: the parent link is made before the child's view goes in, and the child is
    // told last that the move is complete.
    addChildViewController(fullsizeSubmodule_);
    auto child = fullsizeSubmodule_->view();
    child->setFrame(view()->bounds());
    view()->addSubview(child);
    fullsizeSubmodule_->didMoveToParentViewController(this);
}

void KlvSpotViewController::setupNavigationBar() {
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto moreItem = BarButtonItem::withImage(imageNamed("cmn_more_btn", mainTint()).value_or(Image()),
                                             BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
                                                 if (auto self = std::static_pointer_cast<KlvSpotViewController>(weak.lock()))
                                                     self->didPressMoreButton();
                                             });
    if (!isShowFavoriteButton_) {
        navigationItem().setRightBarButtonItems({moreItem});
        return;
    }
    // Built once and kept: later calls renew the bar items but reuse this button with its action
    // and selected state. The action captures the screen weakly, because the screen owns the
    // button and a strong capture would keep both alive.
    if (!favButton_) {
        favButton_ = View::create<KLVNewButton>(Rect(0, 0, 25, 25));
        favButton_->setImage(imageNamed("cmn_fav_btn_empty", mainTint()), ControlState::Normal);
        if (environment.ab().abFaveToSharing()) {
            favButton_->setImage(imageNamed("cmn_share_btn", mainTint()), ControlState::Selected);
        } else {
            auto filled = imageNamed("cmn_fav_btn_filled", mainAccent());
            favButton_->setImage(filled, ControlState::Selected);
            favButton_->setImage(filled, ControlState::Highlighted);
        }
        favButton_->addAction(
            [weak](Control&, unsigned) {
                if (auto self = std::static_pointer_cast<KlvSpotViewController>(weak.lock())) self->didPressFavoriteButton();
            },
            ControlEvent::TouchUpInside);
        favButton_->setTintColor(mainTint());
    }
    navigationItem().setRightBarButtonItems({moreItem, BarButtonItem::withCustomView(favButton_)});
}

void KlvSpotViewController::updateFavoriteButton() {
    if (!favButton_) return;
    // setIsFavorited only stores the flag; this is where it reaches the button. In star mode the
    // selected state is enough to switch images, while the sharing variant also swaps the normal
    // image, so both states show the share button for a favourite.
    favButton_->setSelected(isFavorited_);
    if (environment.ab().abFaveToSharing()) {
        favButton_->setImage(imageNamed(isFavorited_ ? "cmn_share_btn" : "cmn_fav_btn_empty", mainTint()),
                             ControlState::Normal);
    }
}

void KlvSpotViewController::showFavoriteTipIfNeeded() {
    // A tip object is required even in the animation variant, which does not display it: without
    // one there is no wobble either.
    if (!isDidAppear_ || !favoriteTip_ || navigationItem().rightBarButtonItems().empty()) return;
    if (environment.ab().favButtonAnimation()) {
        if (isFavorited_ || !favButton_) return;
        // A missing key counts as not pressed yet, so the hint is shown.
        if (environment.userDefaults().boolValue(favoriteTappedKey()).value_or(false)) return;
        KlvButtonHintAnimator(&environment.userDefaults()).showHint(*favButton_, kFavButtonClassName, kRuntimeClassName);
    } else {
        // In the screen's view: the bubble leaves with the screen rather than staying in the window.
        environment.tips()->scheduleTip(favoriteTip_, favButton_, view());
    }
}

void KlvSpotViewController::didPressFavoriteButton() {
    auto d = delegate.lock();
    // Sharing returns early, so neither the tip nor the stored "Tapped" key is touched: a press
    // ends the hint only when it goes the toggle way. The flag is read before toggleFavorite,
    // which may change it.
    if (environment.ab().abFaveToSharing() && isFavorited_) {
        if (d) d->shareSpot();
        return;
    }
    if (d) d->toggleFavorite();
    if (favoriteTip_) environment.tips()->dismissTip(favoriteTip_);
    (void)environment.userDefaults().setBool(favoriteTappedKey(), true);
}

void KlvSpotViewController::didPressMoreButton() {
    if (auto d = delegate.lock()) d->showMenu();
}

void KlvSpotViewController::didPressOnTitle() {
    if (auto d = delegate.lock()) d->showSpotInfo();
}

void KlvSpotViewController::setTitleViewModel(std::shared_ptr<KlvSpotTitleViewModel> model) {
    // Stored at once but drawn on the main thread. The closure reads the field when it runs, so if
    // a second model arrives before that, the newer one is applied. A null model leaves the shown
    // title as it is.
    titleViewModel_ = std::move(model);
    std::weak_ptr<ViewController> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        if (auto self = std::static_pointer_cast<KlvSpotViewController>(weak.lock())) self->updateTitle();
    });
}

void KlvSpotViewController::updateTitle() {
    if (!titleViewModel_) return;
    setAttributedTitle(titleViewModel_->title());
    if (const auto& titleView = navBarTitleView()) {
        KlvSpotTitleViewApply(*titleView, *titleViewModel_);
        titleView->setNeedsLayout();
    }
    addTitleTapRecognizer();
}

void KlvSpotViewController::addTitleTapRecognizer() {
    const auto& titleView = navBarTitleView();
    // updateTitle comes here on every update, so this check keeps it to one recognizer; a second
    // would report the same tap twice. When there is no title view yet, nothing is stored and the
    // next update tries again.
    if (titleTapRecognizer_ || !titleView) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    titleTapRecognizer_ = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<KlvSpotViewController>(weak.lock())) self->didPressOnTitle();
    });
    titleView->addGestureRecognizer(titleTapRecognizer_);
}

void KlvSpotViewController::spotPhotoGalleryLoadedWithNotification(const Notification& notification) {
    const auto& info = notification.userInfo;
    // Each level is checked before it is read, so a payload such as {"firstPhoto": {"previewUrl":
    // 5}} is ignored and the title image stays.
    if (!info.is_object() || !info.contains("firstPhoto")) return;
    const auto& photo = info["firstPhoto"];
    if (!photo.is_object() || !photo.contains("previewUrl") || !photo["previewUrl"].is_string()) return;
    setTitleImage(photo["previewUrl"].get<std::string>());
}

void KlvSpotViewController::setTitleImage(const std::string& previewUrl) {
    // Without a title view the photo address is dropped; it is not kept for later.
    if (const auto& titleView = navBarTitleView()) KlvSpotTitleViewSetPhoto(titleView, previewUrl);
}

}  // namespace kelvra
