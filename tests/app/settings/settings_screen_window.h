#pragma once
// A window on a virtual clock that shows one settings screen at the root of the application's
// navigation stack, and lets frames pass until its layout, animations and main-queue work settle.

#include <memory>

#include "app/ui_foundation/navigation_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra::settingstest {

class SettingsScreenWindow {
public:
    void show(std::shared_ptr<ViewController> screen, Rect frame = Rect(0, 0, 375, 812)) {
        window = std::make_shared<Window>(frame);
        navigation = YQNavigationController::create(std::move(screen));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
    }
    void settle(int frames = 30) {
        for (int frame = 0; frame < frames; ++frame) {
            window->layoutIfNeeded();
            clock.advance(1.0 / 60);
            pump();
        }
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> navigation;
};

}  // namespace kelvra::settingstest
