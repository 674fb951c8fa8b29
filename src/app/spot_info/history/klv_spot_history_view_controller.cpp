/*
 * Passes the screen's subject to its module and dresses the navigation bar: title font, back arrow
 * and a fading activity indicator. Opening by spot or by coordinate stores one and clears the
 * other before the module input is told. Once the view has loaded, the output is notified, and
 * later the back arrow asks that same output before it pops. One visibility flag ties showing and
 * hiding the indicator together across the fade.
 */
#include "app/spot_info/history/klv_spot_history_view_controller.h"

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

// Qualified on purpose: a plain call would run this class's own override, which also reaches for
// the title view's label.
KLVSpotHistoryViewController::KLVSpotHistoryViewController() { KLVBaseFormViewController::setTitle("History"); }

void KLVSpotHistoryViewController::configureWithSpotID(const std::string& spotID) {
    spotID_ = spotID;
    coordinate_.reset();
    // Without a module input the id is only remembered; nothing here hands it over later, so
    // moduleInput has to be set before this call.
    if (auto input = moduleInput.lock()) input->configureWithSpotID(spotID);
}

void KLVSpotHistoryViewController::configureWithCoordinate(KLVCoordinate2D coordinate) {
    coordinate_ = coordinate;
    spotID_.reset();
    if (auto input = moduleInput.lock()) input->configureWithCoordinate(coordinate);
}

void KLVSpotHistoryViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setAllowCollectionViewUnderNavBar(false);
    setAllowCollectionViewUnderStatusBar(false);
    setCloseButtonStyle(1);
    // Comes last, so that the presenter meets a screen whose base class has loaded and whose bar
    // options are set.
    if (output) output->didTriggerViewReadyEvent();
}

void KLVSpotHistoryViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    if (KLVAppTheme::colorTheme()->type == KLVColorThemeType::Main) setNavBarType(1);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, animated);
    Application::shared().setStatusBarHidden(false, false);
    // Pushed: the back arrow first asks the module, which may leave a mode instead of the screen.
    if (!canUseCloseButton()) {
        // Weak, because the controller's own navigation item keeps this handler; a strong pointer
        // would form a cycle.
        std::weak_ptr<ViewController> weak = weak_from_this();
        navigationItem().setLeftBarButtonItem(BarButtonItem::withImage(
            Image::namedOrPlaceholder("cmn_back"), BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
                auto self = std::static_pointer_cast<KLVSpotHistoryViewController>(weak.lock());
                if (!self) return;
                if (self->output && self->output->handleBackAction()) return;
                self->pop();
            }));
    }
}

void KLVSpotHistoryViewController::setTitle(const std::string& title) {
    KLVBaseFormViewController::setTitle(title);
    if (const auto& titleView = navBarTitleView()) {
        Label& label = titleView->label();
        // Changes the face and keeps the label's current point size; when the font can't be had,
        // the label stays as it was.
        if (auto font = ztmMediumFontOfSize(label.font().pointSize())) label.setFont(*font);
    }
}

void KLVSpotHistoryViewController::showThrobberInNavBar() {
    if (navBarThrobberVisibled_) return;
    navBarThrobberVisibled_ = true;
    navBarThrobber_ = View::create<ActivityIndicator>(ActivityIndicator::Style::Medium);
    navBarThrobber_->setColor(Color::whiteColor());
    navBarThrobber_->setAlpha(0);
    navBarThrobber_->startAnimating();
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(navBarThrobber_));
    // The animation holds this indicator itself, not the member, which a later show replaces with
    // a new one.
    auto throbber = navBarThrobber_;
    ViewAnimation::animate(kThrobberFadeDuration, 0, AnimationOptions{}, [throbber] { throbber->setAlpha(1); });
}

void KLVSpotHistoryViewController::hideThrobberInNavBar() {
    if (!navBarThrobberVisibled_) return;
    // Cleared before the fade starts: the completion reads the flag to learn whether the indicator
    // was shown again in the meantime.
    navBarThrobberVisibled_ = false;
    auto throbber = navBarThrobber_;
    std::weak_ptr<ViewController> weak = weak_from_this();
    ViewAnimation::animate(kThrobberFadeDuration, [throbber] { if (throbber) throbber->setAlpha(0); },
                           [weak, throbber](bool) {
                               auto self = std::static_pointer_cast<KLVSpotHistoryViewController>(weak.lock());
                               // A throbber shown again meanwhile stays.
                               if (!self || self->navBarThrobberVisibled_) return;
                               self->navigationItem().setRightBarButtonItem(nullptr);
                           });
}

}  // namespace kelvra
