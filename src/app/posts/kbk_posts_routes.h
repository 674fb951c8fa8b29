#pragma once
// The community screens' ways out: the user profile screen and the spot's forecast screen (through
// KLVScreenRoutes, installed at start-up), the registration check and the left navigation-bar
// button the community screens share. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvra {

class KLVBaseViewController;
class NavigationController;
class ViewController;

class KbkPostsRoutes {
public:
    // The profile screen as root of a new full-screen navigation controller, presented animated.
    static void presentProfile(ViewController& from, const std::string& userID);
    static void openSpot(ViewController& from, std::int64_t spotId);
    // When the session's user is not registered: the registration from `from`, and after it the
    // new user's profile. Returns whether the user is registered.
    static bool ensureRegistered(const std::shared_ptr<ViewController>& from);
    // An alert in the light style with black tint and one cancel button, "kbk_alert_ok_title".
    static void showAlert(ViewController& from, const std::string& title, const std::optional<std::string>& message);
    // A user exists and is registered.
    static bool userIsRegistered();
};

// The left button: the close icon calling `onClose` when the screen is the root of its stack (or
// has none) and was presented; the back icon calling `onBack` otherwise.
void KbkSetupPostsLeftButton(KLVBaseViewController& screen, std::function<void()> onBack, std::function<void()> onClose);
// Whether the left button is the close one.
bool KbkPostsScreenShowsClose(const ViewController& screen);

}  // namespace kelvra
