// Every text of the main screens can be read in both colour themes: home, a spot, the map, search,
// the add-report form and the side menu, each rendered in the main and in the light theme, and
// every label drawn checked against the colour under it (reported per screen on standard output).
// Search, the map and the add-report form load from the development backend.

#include "text_contrast.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/entry/klv_app_delegate_commands.h"
#include "app/entry/klv_application_screens.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/styles/app_theme.h"
#include "devbackend_fixture.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/image_data_loader.h"
#include "platform/net/url_session.h"
#include "platform/ui/animation.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "screenshot.h"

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
        KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr);
        delete backend_;
        backend_ = nullptr;
    }
    void TearDown() override { KLVAppTheme::setLightColorThemeEnabled(false); }

    static testing::DevBackendProcess* backend_;
};

testing::DevBackendProcess* TextContrast::backend_ = nullptr;

constexpr Size kPhone(375, 812);

// The map screen as the root opens it for a link to a point (Tarifa), in a window of its own.
Result<std::shared_ptr<Window>> mapScreenWindow() {
    catalogue::useProgramWiring();
    // The start-up step that points the map's forecast at the backend.
    KlvAppDelegateInitKelvraLibCommand().execute();
    auto screen = KLVApplicationRootScreens().map(std::make_pair(36.01, -5.60));
    if (!screen) return Error::make("TextContrast", 1, "no map screen");
    auto window = View::create<Window>(Rect(Point(), kPhone));
    window->setRootViewController(std::make_shared<NavigationController>(screen));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
}

// "text: colour" of every label that shows text under `view`, sorted.
void collectLabelColours(const View& view, std::vector<std::string>& out) {
    if (view.isHidden() || view.alpha() < 0.01) return;
    if (const auto* label = dynamic_cast<const Label*>(&view); label && !label->text().empty()) {
        const auto& attributed = label->attributedText();
        const Color colour = attributed && !attributed->string().empty()
                                 ? attributed->attributesAt(0).foregroundColor.value_or(label->textColor())
                                 : label->textColor();
        char rgba[40];
        std::snprintf(rgba, sizeof rgba, "%.2f %.2f %.2f %.2f", colour.red, colour.green, colour.blue, colour.alpha);
        out.push_back(label->text() + ": " + rgba);
    }
    for (const auto& subview : view.subviews()) collectLabelColours(*subview, out);
}

struct CheckedScreen {
    testing::TextContrastReport report;
    std::vector<std::string> labelColours;
};

// Shows the screen ("map" or a catalogue page), lets it settle and checks it; `switchTo` first
// switches the theme over the settled screen, as the settings screen does while every screen on
// the stack stays. With `picture` it writes the screen for a person to look at.
CheckedScreen checkScreen(const std::string& spec, const std::string& name, std::optional<bool> switchTo,
                          bool picture = true) {
    SCOPED_TRACE(name);
    auto window = spec == "map" ? mapScreenWindow() : catalogue::makeWindow(spec, kPhone);
    EXPECT_TRUE(window) << window.error();
    if (!window) return {};
    // Loads, images and transitions come to an end, the screen at rest with nothing left on the main
    // queue: a screen that kept posting work would never be still enough to read.
    const auto settle = [&](const char* when) {
        for (int pass = 0; pass < 3; ++pass) {
            const bool rested = RunLoop::runUntil([] { return settled(); }, 20);
            EXPECT_TRUE(rested) << when << ", pass " << pass << ": " << MainQueue::shared().pendingCount()
                                << " tasks queued";
            (*window)->layoutIfNeeded();
        }
    };
    settle("shown");
    if (switchTo) {
        KLVAppTheme::setLightColorThemeEnabled(*switchTo);
        settle("after the switch");
    }
    const auto report = testing::checkTextContrast(**window);
    std::printf("%s", report.describe(name).c_str());
    EXPECT_GT(report.checked, 0) << name;
    if (picture) testing::saveScreenshot(**window, "contrast-" + name);
    CheckedScreen checked{report, {}};
    collectLabelColours(**window, checked.labelColours);
    std::sort(checked.labelColours.begin(), checked.labelColours.end());
    return checked;
}

std::vector<std::string> faintTexts(const testing::TextContrastReport& report) {
    std::vector<std::string> texts;
    for (const auto& f : report.faint) texts.push_back(f.text);
    return texts;
}

const char* const kScreens[] = {"home", "spot-forecast", "map", "search", "add-report", "side-menu"};

TEST_P(TextContrast, EveryLabelOfTheMainScreensStandsOutFromWhatIsUnderIt) {
    const bool light = GetParam();
    const std::string theme = light ? "light" : "dark";
    for (const char* spec : kScreens) {
        KLVAppTheme::setLightColorThemeEnabled(light);
        const auto report = checkScreen(spec, std::string(spec) + "-" + theme, std::nullopt).report;
        EXPECT_TRUE(report.faint.empty()) << report.describe(spec);
    }
}

// A suite of its own, so that CTest runs it beside the one above.
class ThemeSwitch : public TextContrast {};

TEST_P(ThemeSwitch, AScreenOnTheStackTakesTheNewThemeWhenItIsSwitched) {
    const bool light = GetParam();
    const std::string theme = light ? "light" : "dark";
    for (const char* spec : kScreens) {
        KLVAppTheme::setLightColorThemeEnabled(light);
        // The screen made in the theme is the one TextContrast checks, and writes: not again here.
        const auto fresh = checkScreen(spec, std::string(spec) + "-" + theme, std::nullopt, false);
        KLVAppTheme::setLightColorThemeEnabled(!light);
        const auto switched = checkScreen(spec, std::string(spec) + "-switched-to-" + theme, light);
        // Switched over the screen, it reads as well as when it was made in that theme, every text in
        // the colour it has there.
        EXPECT_EQ(faintTexts(switched.report), faintTexts(fresh.report)) << switched.report.describe(spec);
        // Texts that only one of the two shows yet (a strip still loading) are left out: a text is
        // compared where both show it as often ("10" of a loading strip beside the legend's "10").
        const auto shared = [](const std::vector<std::string>& mine, const std::vector<std::string>& other) {
            const auto text = [](const std::string& entry) { return entry.substr(0, entry.find(':')); };
            std::map<std::string, int> mineCount, theirCount;
            for (const auto& entry : mine) ++mineCount[text(entry)];
            for (const auto& entry : other) ++theirCount[text(entry)];
            std::vector<std::string> kept;
            for (const auto& entry : mine) {
                if (mineCount[text(entry)] == theirCount[text(entry)]) kept.push_back(entry);
            }
            return kept;
        };
        const auto switchedColours = shared(switched.labelColours, fresh.labelColours);
        EXPECT_FALSE(switchedColours.empty()) << spec;
        EXPECT_EQ(switchedColours, shared(fresh.labelColours, switched.labelColours)) << spec;
    }
}

std::string themeName(const ::testing::TestParamInfo<bool>& testInfo) { return testInfo.param ? "Light" : "Dark"; }

INSTANTIATE_TEST_SUITE_P(Themes, TextContrast, ::testing::Values(false, true), themeName);
INSTANTIATE_TEST_SUITE_P(Themes, ThemeSwitch, ::testing::Values(false, true), themeName);

}  // namespace
}  // namespace kelvra
