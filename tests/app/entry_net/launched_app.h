#pragma once
// What the entry tests against the development backend share: the application launched in this
// process as an installation that has run before, and its run on the virtual clock.

#include <cstdint>
#include <memory>
#include <string>

#include "app/accounts/klv_authentication_manager.h"
#include "app/entry/app_delegate.h"
#include "app/entry/klv_application_screens.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/worker_idle.h"
#include "platform/net/url_session.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra::entry_test {

// Launches the application with its screens as the installation `installationID`, which has run
// before (no tutorial).
inline std::shared_ptr<AppDelegate> launchInstallation(const std::string& installationID) {
    (void)UserDefaults::standard().setString(KLVAuthenticationManager::kInstallationIDKey, installationID);
    (void)UserDefaults::standard().setBool(AppDelegate::kTutorialDidCloseKey, true);
    AppDelegateEnvironment environment;
    environment.freeDiskSpace = [] { return std::uint64_t(1) << 40; };
    environment.rootScreens = KLVApplicationRootScreens();
    environment.mainScreens = KLVApplicationMainScreens();
    Application::shared().reset();
    auto delegate = std::make_shared<AppDelegate>(std::move(environment));
    Application::shared().setDelegate(delegate);
    Application::shared().launch();
    return delegate;
}

// `seconds` of virtual time in steps of a tenth, each with a few real milliseconds for the
// backend's replies to land while a request or worker task is under way (a step that starts
// none goes on at once); the window is laid out at every step, as on screen. Virtual time
// runs far faster than real time here, so on a loaded machine a reply would meet its virtual
// time-out before it comes: the clock waits for the requests in flight (up to a few real
// seconds a step) before it moves on.
inline void run(AppDelegate& delegate, testing::ScopedVirtualClock& clock, double seconds) {
    constexpr double kRealWaitForReplies = 3.0;
    const auto idle = [] { return net::URLSession::shared().allTasks().empty() && waitForWorkersIdle(0); };
    for (int step = 0; step < seconds * 10; ++step) {
        RunLoop::runUntil([] { return net::URLSession::shared().allTasks().empty(); }, kRealWaitForReplies);
        if (auto window = delegate.window()) window->layoutIfNeeded();
        clock.advance(0.1);
        RunLoop::runUntil(idle, 0.005);
        pump();
    }
}

}  // namespace kelvra::entry_test
