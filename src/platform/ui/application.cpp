/*
 * Keeps the life cycle in one state value and two once-only flags. Each transition checks these
 * first, and where it reports to the delegate it does so before posting the matching notification.
 * Outgoing URLs pass a scheme and character check and then go to a replaceable opener. A refusal
 * reaches the handler through the main queue, either straight away or later, when the background
 * task that waits for the opener process sees it fail.
 */
#include "platform/ui/application.h"

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/thread_check.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

// posix_spawnp takes the environment as an argument, so the opener is handed this process's own.
extern char** environ;

namespace kelvra {

namespace {

void post(const char* name) { NotificationCenter::defaultCenter().post(name); }

std::string lowerScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!ok) return {};
    }
    return scheme;
}

}  // namespace

bool openURLWithSystemOpener(const std::string& url) {
    // Checked here as well as in openExternalURL, because this function can be called directly.
    if (!Application::canOpenURL(url)) return false;
    // No shell: the URL is a single argument of xdg-open, and nothing in it is interpreted.
    std::string program = "xdg-open";
    // argv needs writable char pointers, so the URL is copied into a local that outlives the spawn
    // call.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // A nonzero result means that there is no child to wait for. Where a failed exec shows up only
    // as exit status 127, the wait below counts it as a refusal.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reap it in the background so that no zombie stays behind; an opener that found nothing to
    // open the URL with ends with a failure, which the user is told of like a missing opener.
    globalQueue(QualityOfService::Background).async([pid, url] {
        int status = 0;
        // Only a normal exit with status 0 counts as success; another exit status, death by a
        // signal or a failed wait goes on to the notice.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        // The application object belongs to the main thread, hence the hop. By now openExternalURL
        // may already have reported success to its completion.
        MainQueue::shared().async([url] { Application::shared().noticeRefusedURL(url); });
    });
    return true;
}

Application& Application::shared() {
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static Application* application = new Application();
    return *application;
}

Application::Application() : opener_(openURLWithSystemOpener) {}

bool Application::launch(std::optional<nlohmann::json> options) {
    checkMainThread("Application::launch");
    if (launched_) return false;
    // Set before the delegate runs, so a launch() made from inside the callback returns false.
    launched_ = true;
    bool result = true;
    if (delegate_) result = delegate_->didFinishLaunchingWithOptions(*this, options);
    // The delegate's answer is only passed back to the caller: a false result still leads to the
    // notification and to activation.
    post(kDidFinishLaunchingNotification);
    activate();
    return result;
}

void Application::activate() {
    if (state_ == ApplicationState::Active || terminated_) return;
    state_ = ApplicationState::Active;
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::resignActive() {
    if (state_ != ApplicationState::Active) return;
    if (delegate_) delegate_->applicationWillResignActive(*this);
    post(kWillResignActiveNotification);
    // Changed last, so the delegate and the observers still read Active while they are told.
    state_ = ApplicationState::Inactive;
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background || terminated_) return;
    // Does nothing unless active. An active application thus reports the resign step and then the
    // background step, an inactive one only the latter.
    resignActive();
    state_ = ApplicationState::Background;
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    post(kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (state_ != ApplicationState::Background || terminated_) return;
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    post(kWillEnterForegroundNotification);
    // Until here the delegate and the observers read Background. If one of them calls terminate(),
    // activate() does nothing and the state stays Inactive.
    state_ = ApplicationState::Inactive;
    activate();
}

void Application::terminate() {
    if (terminated_) return;
    // Set first, so a nested terminate() returns at once. From then on activate(),
    // enterBackground() and enterForeground() do nothing until reset().
    terminated_ = true;
    if (delegate_) delegate_->applicationWillTerminate(*this);
    post(kWillTerminateNotification);
}

bool Application::openURL(const std::string& url, const nlohmann::json& options) {
    return delegate_ && delegate_->openURL(*this, url, options);
}

bool Application::continueUserActivity(const nlohmann::json& activity) {
    return delegate_ && delegate_->continueUserActivity(*this, activity);
}

void Application::receiveRemoteNotification(const nlohmann::json& payload) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

bool Application::canOpenURL(const std::string& url) {
    const std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") return false;
    // Control characters never reach the opener.
    return std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

void Application::openExternalURL(const std::string& url, std::function<void(bool)> completion) {
    // The opener is asked only after the URL passes the check. With the system opener, true means
    // that the process started, not that a page opened.
    const bool ok = canOpenURL(url) && opener_ && opener_(url);
    if (!ok) {
        // Only the scheme is printed, which keeps the rest of the URL out of the log; it is empty
        // when the URL has no valid one.
        std::fprintf(stderr, "ui: refused to open a URL with the scheme \"%s\"\n", lowerScheme(url).c_str());
        noticeRefusedURL(url);
    }
    if (completion) MainQueue::shared().async([completion = std::move(completion), ok] { completion(ok); });
}

void Application::setURLOpener(URLOpener opener) { opener_ = std::move(opener); }

void Application::setURLRefusalHandler(URLRefusalHandler handler) { refusalHandler_ = std::move(handler); }

void Application::noticeRefusedURL(const std::string& url) {
    const std::string scheme = lowerScheme(url);
    // A refused mailto or tel URL, or one with control characters, does not reach the handler; the
    // caller learns of it through the completion alone.
    if (!refusalHandler_ || (scheme != "http" && scheme != "https") || !canOpenURL(url)) return;
    // The handler is copied into the task, so replacing or resetting it later does not affect a
    // notice already queued.
    MainQueue::shared().async([handler = refusalHandler_, url] { handler(url); });
}

// The list keeps windows in the order in which they first became key, and making one key again
// does not move it. Null clears the key window but leaves live windows listed.
void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    keyWindow_ = window;
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](auto& w) { return w.expired(); }),
                   windows_.end());
    const bool known = std::any_of(windows_.begin(), windows_.end(), [&](auto& w) { return w.lock() == window; });
    if (window && !known) windows_.push_back(window);
}

void Application::setStatusBarStyle(StatusBarStyle style, bool) { statusBarStyle_ = style; }

void Application::setStatusBarHidden(bool hidden, bool) { statusBarHidden_ = hidden; }

Rect Application::statusBarFrame() const {
    return statusBarHidden_ ? Rect() : Screen::mainScreen().statusBarFrame();
}

InterfaceOrientation Application::statusBarOrientation() const {
    if (statusBarOrientation_) return *statusBarOrientation_;
    if (auto window = keyWindow()) {
        const Size size = window->bounds().size;
        // Strictly wider, so a square window counts as portrait.
        if (size.width > size.height) return InterfaceOrientation::LandscapeLeft;
    }
    return InterfaceOrientation::Portrait;
}

void Application::reset() {
    delegate_.reset();
    state_ = ApplicationState::Inactive;
    launched_ = terminated_ = false;
    keyWindow_.reset();
    windows_.clear();
    badge_ = 0;
    statusBarStyle_ = StatusBarStyle::Default;
    statusBarHidden_ = idleTimerDisabled_ = false;
    statusBarOrientation_.reset();
    // Goes back to the system opener rather than to none, matching the constructor.
    opener_ = openURLWithSystemOpener;
    refusalHandler_ = nullptr;
}

}  // namespace kelvra
