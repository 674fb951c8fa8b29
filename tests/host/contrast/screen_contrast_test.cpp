// Every screen a user can reach by a link, and every page and scene of the developer catalogue,
// rendered in the main and in the light theme: every text and every icon must stand out from what
// is drawn behind it by a contrast of at least 3:1, measured on the rendered pixels. The screens
// come in groups, each theme and group a suite of its own, so that CTest runs them side by side;
// each prints how many screens, texts and icons it checked. The link screens run the program as
// it starts against the development backend; the catalogue pages as `kelvrapro --catalogue` shows
// them.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/entry/app_delegate.h"
#include "app/entry/klv_application_screens.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/styles/app_theme.h"
#include "devbackend_fixture.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/image_data_loader.h"
#include "platform/net/url_session.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "screenshot.h"
#include "text_contrast.h"

namespace kelvra::screen_contrast {
namespace {

constexpr Size kPhone(375, 812);
// The floor for large text, and for icons.
constexpr double kMinimumRatio = 3.0;
// The catalogue's pages and scenes, in their order, fall into this many groups.
constexpr int kCatalogueGroups = 6;
// How long a screen may take to settle; one that never does (an animation running) is checked as
// it stands then.
constexpr double kSettleSeconds = 8;

// The screens a user reaches by a link, started as the program starts with it.
const std::pair<const char*, const char*> kLinks[] = {
    {"home", ""},
    {"spot", "kelvraapp://open?action=openSpot&spotID=1"},
    {"spot-resort", "kelvraapp://open?action=openSpot&spotID=2"},
    {"spot-unknown", "kelvraapp://open?action=openSpot&spotID=999999"},
    {"station", "kelvraapp://open?action=openMeteoStation&meteoID=1"},
    {"station-unknown", "kelvraapp://open?action=openMeteoStation&meteoID=999"},
    {"chat", "kelvraapp://open?action=openChat&spotID=1&chatID=chat-spot-1"},
    {"map", "kelvraapp://open?action=map"},
    {"map-tarifa", "kelvraapp://open?action=map&lat=36.01&lon=-5.60&zoom=9"},
    {"report", "kelvraapp://open?action=openReport&spot=1&reportId=101"},
};

// Image views that show photos: what they show is whatever was photographed, never a shape drawn
// for the screen, so it is no icon even where a fixture's photo happens to be of one colour.
bool isPhoto(const ImageView& view) {
    // Classes of views (in testing::viewPath) that hold photos; none of the development backend's
    // photos is of one colour yet.
    static const std::vector<std::string> kPhotoHolders;
    const std::string path = testing::viewPath(view);
    for (const auto& holder : kPhotoHolders) {
        if (path.find(holder) != std::string::npos) return true;
    }
    return false;
}

// Screens with faint elements found when this check came, not yet mended: "SCREEN COUNT" lines of
// known_faint.txt. A screen may show no more faint elements than its line says (none without
// one), and one that shows fewer is told, so that its line comes down. KELVRA_CONTRAST_STRICT=1
// reads no list: every faint element fails.
const std::map<std::string, int>& knownFaint() {
    static const std::map<std::string, int> known = [] {
        std::map<std::string, int> counts;
        const char* strict = std::getenv("KELVRA_CONTRAST_STRICT");
        if (strict && std::string(strict) == "1") return counts;
        std::ifstream in("known_faint.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string screen;
            int count = 0;
            if (fields >> screen >> count) counts[screen] = count;
        }
        return counts;
    }();
    return known;
}

bool settled() {
    return MainQueue::shared().pendingCount() == 0 && net::URLSession::shared().allTasks().empty() &&
           net::ImageDataLoader::startsPendingCount() == 0 && !ViewController::isTransitionRunning() &&
           AnimationEngine::shared().animatingViewCount() == 0;
}

void settle(Window& window) {
    const double end = Clock::current().monotonic() + kSettleSeconds;
    for (int pass = 0; pass < 3; ++pass) {
        RunLoop::runUntil([] { return settled(); }, std::max(0.1, end - Clock::current().monotonic()));
        window.layoutIfNeeded();
    }
}

std::vector<std::string> catalogueEntries() {
    std::vector<std::string> entries;
    for (const auto& page : catalogue::pages()) {
        entries.push_back(page.name);
        for (const auto& scene : page.scenes) entries.push_back(page.name + ":" + scene.name);
    }
    return entries;
}

struct Totals {
    int screens = 0;
    int labels = 0;
    int icons = 0;
    int faint = 0;
    int known = 0;  // of them, on screens of known_faint.txt
};

class ScreenContrast : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        backend_ = new testing::DevBackendProcess();
        ::setenv("KELVRA_BACKEND_URL", backend_->baseURL().c_str(), 1);
        ::setenv("KELVRA_LOCATION", "36.01,-5.60", 1);
    }
    static void TearDownTestSuite() {
        KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr);
        delete backend_;
        backend_ = nullptr;
    }
    void TearDown() override { KLVAppTheme::setLightColorThemeEnabled(false); }

    std::string theme() const { return GetParam() ? "light" : "dark"; }

    // Checks the settled window and adds it to the totals; the picture goes to the screens folder.
    void check(Window& window, const std::string& name) {
        SCOPED_TRACE(name);
        const auto known = knownFaint().find(name);
        const int allowed = known == knownFaint().end() ? 0 : known->second;
        const testing::ContrastCheck options{.minimumRatio = kMinimumRatio, .icons = true, .isPhoto = isPhoto};
        settle(window);
        auto report = testing::checkContrast(window, options);
        // On a busy machine a screen can still be loading (a backend's answer on its way, a fade):
        // a screen past its count is given a second and its settling time again, a few times,
        // before it counts.
        for (int again = 0; again < 3 && static_cast<int>(report.faint.size()) > allowed; ++again) {
            RunLoop::runUntil([] { return false; }, 1.0);
            settle(window);
            report = testing::checkContrast(window, options);
        }
        std::printf("%s", report.describe(name).c_str());
        std::fflush(stdout);
        ++totals_.screens;
        totals_.labels += report.checked;
        totals_.icons += report.iconsChecked;
        const int faint = static_cast<int>(report.faint.size());
        totals_.faint += faint;
        totals_.known += std::min(faint, allowed);
        EXPECT_LE(faint, allowed) << report.describe(name);
        if (faint < allowed) std::printf("%s: %d faint, fewer than the %d of known_faint.txt\n", name.c_str(), faint, allowed);
        testing::saveScreenshot(window, "contrast-" + name);
    }

    void checkCatalogueGroup(int group) {
        KLVAppTheme::setLightColorThemeEnabled(GetParam());
        const auto entries = catalogueEntries();
        const std::size_t from = entries.size() * group / kCatalogueGroups;
        const std::size_t to = entries.size() * (group + 1) / kCatalogueGroups;
        for (std::size_t i = from; i < to; ++i) {
            auto window = catalogue::makeWindow(entries[i], kPhone);
            EXPECT_TRUE(window) << entries[i] << ": " << window.error();
            if (!window) continue;
            std::string name = entries[i];
            for (char& c : name) c = c == ':' ? '_' : c;
            check(**window, "cat-" + name + "-" + theme());
        }
    }

    void checkLinks() {
        KLVAppTheme::setLightColorThemeEnabled(GetParam());
        for (const auto& [name, link] : kLinks) {
            // A start of the program that has run before, with the link.
            (void)UserDefaults::standard().setBool(AppDelegate::kTutorialDidCloseKey, true);
            AppDelegateEnvironment environment;
            environment.freeDiskSpace = [] { return std::uint64_t(1) << 40; };
            environment.rootScreens = KLVApplicationRootScreens();
            environment.mainScreens = KLVApplicationMainScreens();
            environment.firstRunDone = true;
            Application::shared().reset();
            auto delegate = std::make_shared<AppDelegate>(std::move(environment));
            Application::shared().setDelegate(delegate);
            Application::shared().launch();
            if (*link) Application::shared().openURL(link);
            auto window = delegate->window();
            EXPECT_TRUE(window) << name;
            if (window) check(*window, std::string("link-") + name + "-" + theme());
            Application::shared().reset();
        }
    }

    void printTotals() const {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::printf("contrast %s: %d screens, %d texts and %d icons checked, %d too faint (%d of them known)\n",
                    test->test_suite_name(), totals_.screens, totals_.labels, totals_.icons, totals_.faint, totals_.known);
        std::fflush(stdout);
    }

    Totals totals_;
    static testing::DevBackendProcess* backend_;
};

testing::DevBackendProcess* ScreenContrast::backend_ = nullptr;

std::string themeName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Light" : "Dark"; }

class LinkScreens : public ScreenContrast {};
TEST_P(LinkScreens, EveryTextAndIconStandsOutFromWhatIsBehindIt) {
    checkLinks();
    printTotals();
}
INSTANTIATE_TEST_SUITE_P(Dark, LinkScreens, ::testing::Values(false), themeName);
INSTANTIATE_TEST_SUITE_P(Light, LinkScreens, ::testing::Values(true), themeName);

// One suite for each group of catalogue screens and each theme.
#define KELVRA_CATALOGUE_GROUP(Suite, group)                                       \
    class Suite : public ScreenContrast {};                                        \
    TEST_P(Suite, EveryTextAndIconStandsOutFromWhatIsBehindIt) {                  \
        checkCatalogueGroup(group);                                                \
        printTotals();                                                             \
    }                                                                              \
    INSTANTIATE_TEST_SUITE_P(Dark, Suite, ::testing::Values(false), themeName);    \
    INSTANTIATE_TEST_SUITE_P(Light, Suite, ::testing::Values(true), themeName)

KELVRA_CATALOGUE_GROUP(CatalogueGroup1, 0);
KELVRA_CATALOGUE_GROUP(CatalogueGroup2, 1);
KELVRA_CATALOGUE_GROUP(CatalogueGroup3, 2);
KELVRA_CATALOGUE_GROUP(CatalogueGroup4, 3);
KELVRA_CATALOGUE_GROUP(CatalogueGroup5, 4);
KELVRA_CATALOGUE_GROUP(CatalogueGroup6, 5);
static_assert(kCatalogueGroups == 6, "one suite for each group");

}  // namespace
}  // namespace kelvra::screen_contrast
