// Every text of the main screens can be read in both colour themes: home, a spot, search, the
// add-report form and the side menu, each rendered in the main and in the light theme, and every
// label drawn checked against the colour under it (reported per screen on standard output).
// Search and the add-report form load from the development backend.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "devbackend_fixture.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/image_data_loader.h"
#include "platform/net/url_session.h"
#include "platform/ui/animation.h"
#include "platform/ui/view_controller.h"
#include "app/styles/app_theme.h"
#include "screenshot.h"
#include "text_contrast.h"

namespace kelvra {
namespace {

bool settled() {
    return MainQueue::shared().pendingCount() == 0 && net::URLSession::shared().allTasks().empty() &&
           net::ImageDataLoader::startsPendingCount() == 0 && !ViewController::isTransitionRunning() &&
           AnimationEngine::shared().animatingViewCount() == 0;
}

class TextContrast : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        backend_ = new testing::DevBackendProcess();
        ::setenv("KELVRA_BACKEND_URL", backend_->baseURL().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete backend_;
        backend_ = nullptr;
    }
    void TearDown() override { KLVAppTheme::setLightColorThemeEnabled(false); }

    static testing::DevBackendProcess* backend_;
};

testing::DevBackendProcess* TextContrast::backend_ = nullptr;

// Shows the page, lets it settle and checks it; `switchTo` first switches the theme over the
// settled page, as the settings screen does while every screen on the stack stays.
testing::TextContrastReport checkScreen(const std::string& spec, const std::string& name,
                                        std::optional<bool> switchTo) {
    SCOPED_TRACE(name);
    auto window = catalogue::makeWindow(spec, Size(375, 812));
    EXPECT_TRUE(window) << window.error();
    if (!window) return {};
    const auto settle = [&] {
        // Loads, images and transitions come to an end; some screens keep a timer, so the wait is bounded.
        for (int pass = 0; pass < 3; ++pass) {
            RunLoop::runUntil([] { return settled(); }, 20);
            (*window)->layoutIfNeeded();
        }
    };
    settle();
    if (switchTo) {
        KLVAppTheme::setLightColorThemeEnabled(*switchTo);
        settle();
    }
    const auto report = testing::checkTextContrast(**window);
    std::printf("%s", report.describe(name).c_str());
    EXPECT_GT(report.checked, 0) << name;
    testing::saveScreenshot(**window, "contrast-" + name);
    return report;
}

std::vector<std::string> faintTexts(const testing::TextContrastReport& report) {
    std::vector<std::string> texts;
    for (const auto& f : report.faint) texts.push_back(f.text);
    return texts;
}

const char* const kScreens[] = {"home", "spot-forecast", "search", "add-report", "side-menu"};

TEST_P(TextContrast, EveryLabelOfTheMainScreensStandsOutFromWhatIsUnderIt) {
    const bool light = GetParam();
    const std::string theme = light ? "light" : "dark";
    for (const char* spec : kScreens) {
        KLVAppTheme::setLightColorThemeEnabled(light);
        const auto report = checkScreen(spec, std::string(spec) + "-" + theme, std::nullopt);
        EXPECT_TRUE(report.faint.empty()) << report.describe(spec);
    }
}

TEST_P(TextContrast, AScreenOnTheStackTakesTheNewThemeWhenItIsSwitched) {
    const bool light = GetParam();
    const std::string theme = light ? "light" : "dark";
    for (const char* spec : kScreens) {
        KLVAppTheme::setLightColorThemeEnabled(light);
        const auto fresh = checkScreen(spec, std::string(spec) + "-" + theme, std::nullopt);
        KLVAppTheme::setLightColorThemeEnabled(!light);
        const auto switched = checkScreen(spec, std::string(spec) + "-switched-to-" + theme, light);
        // Switched over the screen, it reads as well as when it was made in that theme.
        EXPECT_EQ(faintTexts(switched), faintTexts(fresh)) << switched.describe(spec);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, TextContrast, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Light") : std::string("Dark"); });

}  // namespace
}  // namespace kelvra
