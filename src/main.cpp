// kelvrapro: the desktop program.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/analytics/klv_log.h"
#include "app/entry/app_delegate.h"
#include "app/entry/klv_application_screens.h"
#include "app/styles/dump_styles.h"
#include "host/catalogue/catalogue.h"
#include "host/desktop_host.h"
#include "host/host_options.h"
#include "host/web_engine_loader.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = platform && std::string(platform) == "offscreen";
    const bool haveDisplay = !offscreen && ((display && *display) || (wayland && *wayland));

    const auto options = kelvra::host::parseHostOptions(args, haveDisplay);
    if (options.showHelp) {
        std::fputs(kelvra::host::hostUsage(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "kelvrapro: %s\n%s", options.error.c_str(), kelvra::host::hostUsage());
        return 2;
    }
    if (options.dumpStyles) {
        int width = 0, height = 0;
        kelvra::host::parseSize(*options.dumpStyles, width, height);
        kelvra::styles::dumpStyles(std::cout, width, height);
        return 0;
    }
    if (options.catalogue && options.cataloguePage.empty()) {
        std::fputs(kelvra::catalogue::listing().c_str(), stdout);
        return 0;
    }
    // The socket of the single-instance channel is decided before anything else reads or sets the
    // runtime folder; a start for a window that is already open hands its request over there.
    kelvra::host::defaultInstanceSocketPath();
    // The desktop program writes its diagnostics to standard error (and the system log).
    kelvra::KLVInstallSystemLog();
    // A web link that no browser opened is told to the user.
    kelvra::Application::shared().setURLRefusalHandler(kelvra::presentURLRefusalAlert);
#if KELVRA_WEB_ENGINE_MODULE
    // The web engine is loaded on the first web page, not here.
    kelvra::host::setNativeViewHost(kelvra::host::makeDeferredWebEngineHost());
#endif
    // What no first frame shows starts once the window has drawn its first.
    std::weak_ptr<kelvra::AppDelegate> launched;
    return kelvra::host::runDesktopHost(
        options, argc, argv,
        [&launched] {
            kelvra::AppDelegateEnvironment environment;
            environment.rootScreens = kelvra::KLVApplicationRootScreens();
            environment.mainScreens = kelvra::KLVApplicationMainScreens();
            // Developer tools: a new home starts past the first run.
            const char* firstRunDone = std::getenv("KELVRA_FIRST_RUN_DONE");
            environment.firstRunDone = firstRunDone && std::string(firstRunDone) == "1";
            environment.deferUntilFirstFrame = true;
            auto delegate = std::make_shared<kelvra::AppDelegate>(std::move(environment));
            launched = delegate;
            return delegate;
        },
        [&launched] {
            if (auto delegate = launched.lock()) delegate->firstFrameDrawn();
        });
}
