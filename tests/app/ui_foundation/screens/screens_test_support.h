#pragma once
// Shared set-up of the screen tests: a virtual clock, a phone window, a main queue that is pumped
// by hand, a recording system opener and a remote image source that answers when told.

#include <map>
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

// Loads answer only when the test calls `answer`; cancelled loads are remembered.
class ManualImageSource : public KLVRemoteImageSource {
public:
    struct Load {
        std::string url;
        Completion completion;
        bool cancelled = false;
    };
    Token loadImage(const std::string& url, Completion completion) override {
        const Token token = next_++;
        loads_[token] = Load{url, std::move(completion)};
        order_.push_back(token);
        return token;
    }
    void cancel(Token token) override {
        if (auto it = loads_.find(token); it != loads_.end()) it->second.cancelled = true;
    }
    // Answers the newest load of the URL (even a cancelled one, which must then be ignored by the
    // caller's cancellation; a real source drops it, and so does this one).
    bool answer(const std::string& url, Result<Image> result) {
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
            auto& load = loads_[*it];
            if (load.url != url) continue;
            if (load.cancelled || !load.completion) return false;
            auto completion = std::move(load.completion);
            completion(std::move(result));
            return true;
        }
        return false;
    }
    std::vector<std::string> requestedURLs() const {
        std::vector<std::string> urls;
        for (Token t : order_) urls.push_back(loads_.at(t).url);
        return urls;
    }
    std::vector<std::string> cancelledURLs() const {
        std::vector<std::string> urls;
        for (Token t : order_) {
            if (loads_.at(t).cancelled) urls.push_back(loads_.at(t).url);
        }
        return urls;
    }

private:
    Token next_ = 1;
    std::map<Token, Load> loads_;
    std::vector<Token> order_;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::shared().setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        KLVRemoteImageSource::setShared(images);
    }
    void TearDown() override {
        pumpMainQueue();
        KLVRemoteImageSource::setShared(nullptr);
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
