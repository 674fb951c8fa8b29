#pragma once
// A phone or tablet of a chosen size with a window showing a plain root screen, on the virtual
// clock, with helpers to run the clock and to drag the mouse as a finger.

#include <memory>

#include "platform/foundation/device_profile.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra::testing {

class ScreenFixture {
public:
    explicit ScreenFixture(Size size = Size(375, 812)) {
        DeviceProfile::install(DeviceProfile::forWindowSize(size.width, size.height));
        Screen::mainScreen().reset();
        Keyboard::shared().reset();
        window = View::create<Window>(Rect(Point(), size));
        root = ViewController::create();
        root->view()->setBackgroundColor(Color::fromHex(0x3A7BD5));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~ScreenFixture() {
        Keyboard::shared().reset();
        DeviceProfile::install(std::nullopt);
        Screen::mainScreen().reset();
    }
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;

    static void pump() {
        while (RunLoop::runPending() > 0) {
        }
    }
    // Runs the clock in frame-sized steps, draining the main queue and laying out as the host does.
    void run(double seconds) {
        const double frame = 1.0 / 60;
        double left = seconds;
        while (left > 1e-9) {
            const double dt = left < frame ? left : frame;
            clock.advance(dt);
            left -= dt;
            pump();
            window->layoutIfNeeded();
        }
        pump();
    }
    void down(Point p) { window->handlePointer(PointerPhase::Down, p); }
    void move(Point p, double dt = 1.0 / 60) {
        run(dt);
        window->handlePointer(PointerPhase::Moved, p);
    }
    void up(Point p) { window->handlePointer(PointerPhase::Up, p); }
    void tap(Point p) {
        down(p);
        up(p);
        pump();
    }
    // A straight drag in `steps` moves of `dt` seconds each; `release` lifts the finger at the end.
    void drag(Point from, Point to, int steps = 10, double dt = 1.0 / 60, bool release = true) {
        down(from);
        for (int i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            move(Point(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), dt);
        }
        if (release) up(to);
        pump();
    }

    ScopedVirtualClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
};

}  // namespace kelvra::testing
