// The popup router: throbbers on the screen's view, the alerts' and sheets' actions with their
// styles and blocks, sheets as alerts on tablets, the light style under the light colour theme,
// and silence once the screen is gone.
#include "app/ui_foundation/popups/popup_router.h"

#include "app/styles/app_theme.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/progress_hud.h"
#include "popup_fixture.h"

namespace kelvra {
namespace {

class PopupRouterTest : public PopupTest {
protected:
    void SetUp() override {
        screen = showRoot();
        router.setViewController(screen);
    }
    // The colour theme and the device profile are global and would leak into later tests, so they
    // are reset here whether or not the test changed them. This override replaces the fixture's
    // own TearDown, which must be called explicitly to release the window and drain the queue.
    void TearDown() override {
        KLVAppTheme::setLightColorThemeEnabled(false);
        DeviceProfile::install(std::nullopt);
        PopupTest::TearDown();
    }
    // Gives the presentation half a second first. The result is null when nothing is presented, or
    // when what is presented is not an alert.
    std::shared_ptr<AlertController> shownAlert() {
        pass(0.5);
        return std::dynamic_pointer_cast<AlertController>(screen->presentedViewController());
    }
    // Folds the style into the text, so one comparison covers order, titles and styles. "Close
    // [cancel]" is a cancel action, while the plain "Close" of the error alerts is not.
    static std::vector<std::string> titles(const AlertController& alert) {
        std::vector<std::string> out;
        for (const auto& a : alert.actions()) {
            out.push_back(a->title() + (a->style() == AlertAction::Style::Cancel ? " [cancel]" : ""));
        }
        return out;
    }
    // The ASSERT leaves only this helper, not the calling test. The wait lets the dismissal finish
    // before the caller looks at the presented controller.
    void choose(AlertController& alert, std::size_t index) {
        ASSERT_TRUE(alert.chooseAction(*alert.actions().at(index)));
        pass(0.6);
    }

    std::shared_ptr<ViewController> screen;
    KLVPopupRouter router;
};

// Unlike the screen's HUD wrapper, the router does not replace a throbber that is already showing:
// two shows stack two HUDs, and a single hide clears both.
TEST_F(PopupRouterTest, OneHideRemovesEveryThrobber) {
    router.showGlobalThrobber();
    router.showGlobalThrobber();
    EXPECT_EQ(ProgressHUD::HUDsForView(*screen->view()).size(), 2u);
    router.hideGlobalThrobber();
    pass(0.35);
    EXPECT_TRUE(ProgressHUD::HUDsForView(*screen->view()).empty());
    for (const auto& sub : screen->view()->subviews()) EXPECT_EQ(dynamic_cast<ProgressHUD*>(sub.get()), nullptr);
}

// The show function records each block that runs in calls, which the test compares with the
// expected list. An extra or repeated call therefore fails as surely as a missing one. The choose
// field is an index into actions.
struct AlertCase {
    const char* name;
    std::function<void(KLVPopupRouter&, std::vector<std::string>& calls)> show;
    std::optional<std::string> title;
    std::optional<std::string> message;
    AlertController::Style style;
    std::vector<std::string> actions;
    std::size_t choose;
    std::vector<std::string> calls;
};

class PopupRouterAlertTest : public PopupRouterTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(PopupRouterAlertTest, ShowsTheActionsAndCallsThePickedBlockOnce) {
    const AlertCase& c = GetParam();
    std::vector<std::string> calls;
    c.show(router, calls);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), c.title);
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->preferredStyle(), c.style);
    EXPECT_EQ(titles(*alert), c.actions);
    EXPECT_EQ(alert->overrideUserInterfaceStyle(), UserInterfaceStyle::Unspecified);
    choose(*alert, c.choose);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// The cancel action comes first in alerts and last in sheets, so index 1 means "Retry" in an alert
// but "B" in the sheet with three titles.
const std::vector<AlertCase> kAlertCases = {
    {"ErrorDetailsOnly",
     [](KLVPopupRouter& r, auto&) { r.showErrorAlertWithDetails("No route"); },
     std::nullopt, "No route", AlertController::Style::Alert, {"Close"}, 0, {}},
    {"ErrorWithBlock",
     [](KLVPopupRouter& r, auto& calls) { r.showErrorAlertWithTitle("Error", "Lost", [&calls] { calls.push_back("done"); }); },
     "Error", "Lost", AlertController::Style::Alert, {"Close"}, 0, {"done"}},
    {"AlertWithoutButtonTitle",
     [](KLVPopupRouter& r, auto& calls) {
         // Without a button title there is no button to pick, so its block must stay silent
         // although one is given.
         r.showAlertWithTitle("T", std::nullopt, std::nullopt, [&calls] { calls.push_back("button"); },
                              [&calls] { calls.push_back("close"); });
     },
     "T", std::nullopt, AlertController::Style::Alert, {"Close [cancel]"}, 0, {"close"}},
    {"AlertButton",
     [](KLVPopupRouter& r, auto& calls) {
         r.showAlertWithTitle("T", "D", "Retry", [&calls] { calls.push_back("button"); },
                              [&calls] { calls.push_back("close"); });
     },
     "T", "D", AlertController::Style::Alert, {"Close [cancel]", "Retry"}, 1, {"button"}},
    {"AlertNilBlocks",
     [](KLVPopupRouter& r, auto&) { r.showAlertWithTitle("T", "D", "Retry", nullptr, nullptr); },
     "T", "D", AlertController::Style::Alert, {"Close [cancel]", "Retry"}, 1, {}},
    {"SheetPicksSecond",
     [](KLVPopupRouter& r, auto& calls) {
         // The block gets the zero-based position among the titles: picking "B" records "pick 1".
         r.showActionSheetWithTitle(std::nullopt, std::nullopt, {"A", "B", "C"},
                                    [&calls](std::size_t i) { calls.push_back("pick " + std::to_string(i)); },
                                    [&calls] { calls.push_back("close"); });
     },
     std::nullopt, std::nullopt, AlertController::Style::ActionSheet, {"A", "B", "C", "Close [cancel]"}, 1, {"pick 1"}},
    {"SheetWithoutTitles",
     [](KLVPopupRouter& r, auto& calls) {
         r.showActionSheetWithTitle("Menu", std::nullopt, {}, nullptr, [&calls] { calls.push_back("close"); });
     },
     "Menu", std::nullopt, AlertController::Style::ActionSheet, {"Close [cancel]"}, 0, {"close"}},
};

INSTANTIATE_TEST_SUITE_P(Alerts, PopupRouterAlertTest, ::testing::ValuesIn(kAlertCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PopupRouterTest, SheetIsAnAlertOnTablets) {
    // The profile must be installed before the sheet is shown, as the router picks the style for
    // the device while making the alert.
    DeviceProfile::install(DeviceProfile::forWindowSize(768, 1024));
    router.showActionSheetWithTitle("Menu", std::nullopt, {"A"}, nullptr, nullptr);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->preferredStyle(), AlertController::Style::Alert);
}

TEST_F(PopupRouterTest, LightThemeForcesLightAlertsFromSystem13) {
    KLVAppTheme::setLightColorThemeEnabled(true);
    // The same theme gives two results: 12.4 leaves the style unspecified and 13.0 forces light.
    // Only the version differs between the two profiles.
    for (const char* version : {"12.4", "13.0"}) {
        DeviceProfile device = DeviceProfile::defaultProfile();
        device.systemVersion = version;
        DeviceProfile::install(device);
        auto alert = KLVPopupRouter::makeAlertController("T", std::nullopt, AlertController::Style::Alert);
        // The version is wrapped in a std::string so that the text is compared and not the
        // pointer.
        EXPECT_EQ(alert->overrideUserInterfaceStyle(),
                  std::string(version) == "13.0" ? UserInterfaceStyle::Light : UserInterfaceStyle::Unspecified)
            << version;
    }
}

// The router must not keep its screen alive. The inner block drops the test's only reference, so
// viewController() answers null afterwards and each call has to return quietly. The fixture's own
// screen is checked too, to show that nothing falls back to another controller.
TEST_F(PopupRouterTest, DoesNothingOnceTheScreenIsGone) {
    KLVPopupRouter orphan;
    {
        auto gone = std::make_shared<ViewController>();
        orphan.setViewController(gone);
    }
    orphan.showGlobalThrobber();
    orphan.hideGlobalThrobber();
    orphan.showErrorAlertWithDetails("x");
    orphan.showActionSheetWithTitle("x", "y", {"a"}, nullptr, nullptr);
    EXPECT_EQ(orphan.viewController(), nullptr);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace kelvra
