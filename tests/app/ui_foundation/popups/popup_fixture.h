#pragma once
// A phone-sized key window on a virtual clock, with helpers that let time pass and drain the main
// queue, and a content of a fixed height, for the popup tests.

#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra {

// A content of a fixed height, as a caller's view measures itself.
class FixedContent : public View {
public:
    explicit FixedContent(double height) : height_(height) {}
    Size sizeThatFits(Size size) const override { return Size(size.width, height_); }

private:
    double height_;
};

class PopupTest : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        pump();
        Application::shared().reset();
    }
    static void pump() {
        while (RunLoop::runPending() > 0) {
        }
    }
    // Lets `seconds` pass in steps of 10 ms, draining the main queue at each. (The steps add up
    // with rounding: check a deadline a few milliseconds either side.)
    void pass(double seconds) {
        const int steps = static_cast<int>(seconds * 100 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock.advance(0.01);
            pump();
        }
        if (window) window->layoutIfNeeded();
    }
    std::shared_ptr<ViewController> showRoot() {
        auto root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        pass(0.1);
        return root;
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
};

}  // namespace kelvra
