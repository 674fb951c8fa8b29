#pragma once
// The application object: one per process. It holds the delegate and the key window, keeps the
// life-cycle state, and turns the host's life-cycle events into delegate calls and notifications,
// in the phone's order:
//   launch(options):       delegate didFinishLaunching, "UIApplicationDidFinishLaunchingNotification",
//                          then activate()
//   activate():            state active; delegate applicationDidBecomeActive,
//                          "UIApplicationDidBecomeActiveNotification"
//   resignActive():        delegate applicationWillResignActive, notification, state inactive
//   enterBackground():     resignActive() when active; state background; delegate
//                          applicationDidEnterBackground, notification
//   enterForeground():     delegate applicationWillEnterForeground, notification, state inactive,
//                          then activate()
//   terminate():           delegate applicationWillTerminate, notification (once)
// A call that does not fit the state (activating an active application, a second launch) does
// nothing. Incoming URLs (openURL) go to the delegate. Outgoing URLs (openExternalURL) of the schemes
// http, https, mailto and tel go to one opener that the host installs (on a desktop the system's,
// started without a shell).
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/geometry/geometry.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class Application;
class Window;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // `options` is absent when the launch had none (a plain start).
    virtual bool didFinishLaunchingWithOptions(Application& /*application*/,
                                               const std::optional<nlohmann::json>& /*options*/) {
        return true;
    }
    virtual void applicationDidBecomeActive(Application& /*application*/) {}
    virtual void applicationWillResignActive(Application& /*application*/) {}
    virtual void applicationDidEnterBackground(Application& /*application*/) {}
    virtual void applicationWillEnterForeground(Application& /*application*/) {}
    virtual void applicationWillTerminate(Application& /*application*/) {}
    // A URL handed to the application; returns whether it was taken.
    virtual bool openURL(Application& /*application*/, const std::string& /*url*/, const nlohmann::json& /*options*/) {
        return false;
    }
    // A user activity handed to the application ({"activityType", "userInfo", "webpageURL"});
    // returns whether it was taken.
    virtual bool continueUserActivity(Application& /*application*/, const nlohmann::json& /*activity*/) {
        return false;
    }
    // A push payload delivered to the application.
    virtual void didReceiveRemoteNotification(Application& /*application*/, const nlohmann::json& /*payload*/) {}
    // The delegate's window, when it keeps one.
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

class Application {
public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    ApplicationState applicationState() const { return state_; }
    bool isLaunched() const { return launched_; }

    // --- Life cycle (hosts and tests).
    bool launch(std::optional<nlohmann::json> options = std::nullopt);
    void activate();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void terminate();
    // A URL handed to the application from outside; the delegate's answer.
    bool openURL(const std::string& url, const nlohmann::json& options = nlohmann::json::object());
    // A user activity / a push payload from outside, handed to the delegate.
    bool continueUserActivity(const nlohmann::json& activity);
    void receiveRemoteNotification(const nlohmann::json& payload);

    // --- Outgoing URLs. `completion` (main queue) tells whether the opener took the URL.
    static bool canOpenURL(const std::string& url);
    void openExternalURL(const std::string& url, std::function<void(bool success)> completion = {});
    // Replaces the opener (hosts install the desktop's, see desktop_url_opener.h; tests their own).
    // Without one every URL is refused.
    using URLOpener = std::function<bool(const std::string& url)>;
    void setURLOpener(URLOpener opener);
    // Told (main queue) of every http or https URL that the opener did not take, so that the user
    // hears of it; none by default.
    using URLRefusalHandler = std::function<void(const std::string& url)>;
    void setURLRefusalHandler(URLRefusalHandler handler);
    // An http or https URL was not opened after all (the opener ended without success): tells the
    // refusal handler. Main thread.
    void noticeRefusedURL(const std::string& url);

    // --- Windows.
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window);
    const std::vector<std::weak_ptr<Window>>& windows() const { return windows_; }

    // --- Application-wide settings (kept; the desktop has no status bar or icon to change).
    long applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(long number) { badge_ = number; }
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    Rect statusBarFrame() const;
    // The interface's orientation: the one set, else landscape (left) when the key window is wider
    // than high, else portrait. Hosts set it when the canvas turns; tests to turn the phone.
    InterfaceOrientation statusBarOrientation() const;
    void setStatusBarOrientation(std::optional<InterfaceOrientation> orientation) { statusBarOrientation_ = orientation; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    // Back to a new process's state (tests): no delegate, no windows, inactive, not launched.
    void reset();

    static constexpr const char* kDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    static constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";

private:
    Application();
    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    bool launched_ = false;
    bool terminated_ = false;
    std::weak_ptr<Window> keyWindow_;
    std::vector<std::weak_ptr<Window>> windows_;
    long badge_ = 0;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarHidden_ = false;
    bool idleTimerDisabled_ = false;
    std::optional<InterfaceOrientation> statusBarOrientation_;
    URLOpener opener_;
    URLRefusalHandler refusalHandler_;
};

// The system opener: http, https, mailto and tel only; `xdg-open URL` started without a shell
// (the URL is one argument). Returns whether the program could be started; when it then ends
// without success, the URL counts as refused (Application::noticeRefusedURL).
bool openURLWithSystemOpener(const std::string& url);
// Tells the user, in an alert over the key window's topmost screen, that no browser took the URL.
// The desktop host's refusal handler.
void presentURLRefusalAlert(const std::string& url);

}  // namespace kelvra
