#pragma once
// Shared set-up of the screen tests: a virtual clock, a phone window, a main queue that is pumped
// by hand, a recording system opener and a remote image source that answers when told.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

namespace kelvra::testing {

inline void pumpMainQueue() {
    while (RunLoop::runPending() > 0) {
    }
}

// Loads answer only when the test calls `answer`; cancelled and replaced loads are remembered.
class ManualImageSource : public KLVWebImageManager {
public:
    struct Load {
        const void* target;
        std::string url;
        Completion completion;
        bool cancelled = false;
    };
    void loadImage(const void* target, const std::string& url, Completion completion) override {
        cancelLoading(target);
        loads_.push_back(Load{target, url, std::move(completion)});
    }
    void cancelLoading(const void* target) override {
        for (auto& load : loads_) {
            if (load.target == target && load.completion && !load.cancelled) load.cancelled = true;
        }
    }
    // Answers the newest load of the URL (even a cancelled one, which must then be ignored by the
    // caller's cancellation; a real manager drops it, and so does this one).
    bool answer(const std::string& url, Result<Image> result) {
        for (auto it = loads_.rbegin(); it != loads_.rend(); ++it) {
            auto& load = *it;
            if (load.url != url) continue;
            if (load.cancelled || !load.completion) return false;
            auto completion = std::move(load.completion);
            load.completion = nullptr;
            completion(std::move(result));
            return true;
        }
        return false;
    }
    std::vector<std::string> requestedURLs() const {
        std::vector<std::string> urls;
        for (const auto& load : loads_) urls.push_back(load.url);
        return urls;
    }
    std::vector<std::string> cancelledURLs() const {
        std::vector<std::string> urls;
        for (const auto& load : loads_) {
            if (load.cancelled) urls.push_back(load.url);
        }
        return urls;
    }

private:
    std::vector<Load> loads_;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::shared().setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        KLVWebImageManager::setShared(images);
    }
    void TearDown() override {
        pumpMainQueue();
        KLVWebImageManager::setShared(nullptr);
        Application::shared().reset();
    }
    void show(std::shared_ptr<ViewController> root) {
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
        settle();
    }
    void settle() {
        for (int i = 0; i < 20; ++i) {
            clock.advance(0.05);
            pumpMainQueue();
        }
        window->layoutIfNeeded();
    }

    ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::vector<std::string> opened;
    std::shared_ptr<ManualImageSource> images = std::make_shared<ManualImageSource>();
};

}  // namespace kelvra::testing
