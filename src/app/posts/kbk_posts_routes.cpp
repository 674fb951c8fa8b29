/*
 * Carries out the moves off the community screens: it presents a profile, opens a spot, gates an
 * action behind registration, shows an alert and sets up the left bar button. The methods keep no
 * state; they read the current session and the screen passed in afresh on each call. The
 * registration gate is built on the plain check and, once registration succeeds, ends in the
 * profile route. Where a session, manager, screen or navigation controller is missing, the routes
 * quietly do nothing.
 */
#include "app/posts/kbk_posts_routes.h"

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_router.h"
#include "app/core/klv_screen_routes.h"
#include "app/core/yq_session.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

void KbkPostsRoutes::presentProfile(ViewController& from, const std::string& userID) {
    auto screen = KLVScreenRoutes::makeProfileScreen(userID);
    if (!screen) return;
    auto navigation = YQNavigationController::create(screen);
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    from.presentViewController(navigation, true);
}

void KbkPostsRoutes::openSpot(ViewController& from, std::int64_t spotId) {
    if (auto* navigation = from.navigationController()) KLVScreenRoutes::openSpot(std::to_string(spotId), *navigation, true);
}

// Any missing link, from the session to its manager to the user, counts as not registered.
bool KbkPostsRoutes::userIsRegistered() {
    auto session = YQSession::session();
    if (!session) return false;
    auto auth = session->authManager();
    auto user = auth ? auth->user() : nullptr;
    return user && user->isRegistered;
}

bool KbkPostsRoutes::ensureRegistered(const std::shared_ptr<ViewController>& from) {
    if (userIsRegistered()) return true;
    auto session = YQSession::session();
    if (!session || !from) return false;
    auto profileRouter = session->profileRouter();
    if (!profileRouter) return false;
    // The success block may run much later, so it holds the screen weakly and reads the session
    // again; if the screen has gone by then, no profile is presented.
    std::weak_ptr<ViewController> weakFrom = from;
    profileRouter->showRegistrationWithSuccessBlock(
        [weakFrom] {
            auto screen = weakFrom.lock();
            auto current = YQSession::session();
            auto auth = current ? current->authManager() : nullptr;
            auto user = auth ? auth->user() : nullptr;
            if (screen && user) presentProfile(*screen, user->userID);
        },
        from.get());
    // False even though the registration may now be on screen: the caller must drop its action,
    // since nothing here resumes it afterwards.
    return false;
}

void KbkPostsRoutes::showAlert(ViewController& from, const std::string& title, const std::optional<std::string>& message) {
    auto alert = AlertController::create(title, message, AlertController::Style::Alert);
    alert->addAction(AlertAction::create(localizedString("kbk_alert_ok_title"), AlertAction::Style::Cancel, nullptr));
    alert->setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
    alert->view()->setTintColor(Color::blackColor());
    from.presentViewController(alert, true);
}

bool KbkPostsScreenShowsClose(const ViewController& screen) {
    // Without a navigation controller, or with an empty stack, the screen counts as root;
    // otherwise only the first controller of the stack does.
    auto* navigation = screen.navigationController();
    const bool root = !navigation || navigation->viewControllers().empty() ||
                      navigation->viewControllers().front().get() == &screen;
    return root && screen.presentingViewController() != nullptr;
}

void KbkSetupPostsLeftButton(KLVBaseViewController& screen, std::function<void()> onBack, std::function<void()> onClose) {
    screen.navigationItem().setHidesBackButton(true, false);
    auto button = Button::withType(Button::Type::Custom);
    button->setContentEdgeInsets(EdgeInsets(9, 0, 9, 0));
    button->setTintColor(Color::blackColor());
    button->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    // Icon and action are both picked from this one value at set-up, so they always match, but a
    // later change of the stack does not alter them.
    const bool close = KbkPostsScreenShowsClose(screen);
    button->setImage(Image::namedOrPlaceholder(close ? "close_icon_bold" : "back_icon_bold").tinted(Color::blackColor()),
                     ControlState::Normal);
    button->sizeToFit();
    auto action = close ? std::move(onClose) : std::move(onBack);
    button->addAction([action](Control&, unsigned) { if (action) action(); }, ControlEvent::TouchUpInside);
    screen.navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(button));
}

}  // namespace kelvra
