// The consent screen headless in a navigation stack: the box starts unticked whatever was
// accepted, the button follows the box, accepting reaches the service and the callback, the
// privacy page by locale, the card rule, and a logo that takes exactly the height left over.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/settings/gdpr/klv_gdpr_assembly.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/locale.h"
#include "../settings_screen_window.h"

namespace kelvra {
namespace {

// Drives the consent screen as a user would and checks what reaches the service, the callback and
// the navigation stack. The fixture builds the screen through its assembly around a recording
// service, shows it in a test window and reads its rows from the list of view models. Ticks and
// presses are made by calling the callbacks of those rows. The layout tests resize or present the
// screen and let it settle before they measure it.
class RecordingGDPRService final : public KLVGDPRServiceInterface {
public:
    void sendGDPRAcceptedIfNeeded() override {}
    void sendGDPRShownIfNeeded() override {}
    bool gdprAccepted() override { return accepted; }
    void setGdprAccepted(bool value) override {
        accepted = value;
        ++stores;
    }
    bool accepted = false;
    int stores = 0;
};

class GDPRScreenTest : public ::testing::Test {
protected:
    // Device profile and locale are installed for the whole process, so both overrides are dropped
    // before the next test.
    void TearDown() override {
        DeviceProfile::install(std::nullopt);
        Locale::installCurrent(std::nullopt);
    }
    // Builds a new screen on every call, around the same service and in the same window. The
    // callback is attached before the screen is shown, so no acceptance can be missed.
    void open() {
        screen = KLVGDPRAssembly::viewGDPR(service);
        screen->gdprAcceptedCallback = [this] { ++callbacks; };
        shown.show(screen);
    }
    // Looks the row up afresh on each call, so a model that was replaced in the list is not read
    // in its old state. The result is null if the row has another type.
    template <class T>
    std::shared_ptr<T> row(std::size_t index) const {
        return std::dynamic_pointer_cast<T>(screen->ddm()->viewModels()->at(index));
    }
    // What the checkmark cell does on a tap: invert the row, then tell the presenter.
    void tapCheckmark() {
        auto checkmark = row<KLVCheckmarkViewModel>(2);
        checkmark->checked = !checkmark->checked;
        checkmark->onDidChangeValue(checkmark);
    }

    settingstest::SettingsScreenWindow shown;
    std::shared_ptr<RecordingGDPRService> service = std::make_shared<RecordingGDPRService>();
    std::shared_ptr<KLVGDPRViewController> screen;
    int callbacks = 0;
};

TEST_F(GDPRScreenTest, TheBoxStartsUntickedAndTheButtonFollowsItUntilAccepted) {
    service->accepted = true;  // an earlier acceptance does not tick the box
    open();
    const auto rows = screen->ddm()->viewModels();
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ(rows->at(0)->identifier(), KLVGDPRLogoTag);
    EXPECT_EQ(rows->at(1)->identifier(), KLVGDPRHeaderTag);
    EXPECT_FALSE(row<KLVCheckmarkViewModel>(2)->checked);
    EXPECT_TRUE(row<KLVCheckmarkViewModel>(2)->showArrow);
    EXPECT_TRUE(row<KLVButtonViewModel>(3)->disabled);

    // A press on the disabled button does nothing.
    auto button = row<KLVButtonViewModel>(3);
    // The callback is called directly, past the cell, so the refusal has to come from the code
    // behind it and not from a disabled control.
    button->didPressCallback(button, nullptr);
    EXPECT_EQ(service->stores, 0);

    // Ends on a tick, which leaves the button enabled for the press below.
    for (bool ticked : {true, false, true}) {
        tapCheckmark();
        EXPECT_EQ(row<KLVCheckmarkViewModel>(2)->checked, ticked);
        EXPECT_EQ(row<KLVButtonViewModel>(3)->disabled, !ticked);
    }
    // Ticking alone is not consent: nothing is stored or reported before the button is pressed.
    EXPECT_EQ(service->stores, 0);
    EXPECT_EQ(callbacks, 0);

    // Fetched again, because the pointer from before the ticks may no longer be the model in the
    // list.
    button = row<KLVButtonViewModel>(3);
    button->didPressCallback(button, nullptr);
    EXPECT_EQ(service->stores, 1);
    EXPECT_TRUE(service->accepted);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(shown.navigation->topViewController(), screen);  // the module does not dismiss itself
}

TEST_F(GDPRScreenTest, TheArrowPushesThePrivacyPageOfTheLocale) {
    struct Case {
        const char* locale;
        const char* suffix;
    };
    // The language part decides, in either letter case. "RU" alone gives the Russian page, while
    // "de_RU" gives the English one although its region is Russia.
    for (const Case& c : {Case{"ru_RU", "/CustomMenuItems/36/ru"}, Case{"RU", "/CustomMenuItems/36/ru"},
                          Case{"en_US", "/CustomMenuItems/36/en"}, Case{"de_RU", "/CustomMenuItems/36/en"}}) {
        SCOPED_TRACE(c.locale);
        Locale::installCurrent(Locale(c.locale));
        open();
        auto checkmark = row<KLVCheckmarkViewModel>(2);
        checkmark->onArrowButtonDidPress(checkmark);
        shown.settle();
        auto page = std::dynamic_pointer_cast<WebViewViewController>(shown.navigation->topViewController());
        ASSERT_TRUE(page);
        const std::string& url = page->urlRequest().url;
        // Compares just the end of the address, so the host may differ. The address must be at
        // least as long as the suffix, or the subtraction wraps round and substr throws.
        EXPECT_EQ(url.substr(url.size() - std::string(c.suffix).size()), c.suffix);
        EXPECT_FALSE(row<KLVCheckmarkViewModel>(2)->checked);  // the arrow does not tick
    }
}

TEST_F(GDPRScreenTest, TheCardKeepsItsMarginsAndIsBoundedOnATablet) {
    struct Case {
        const char* what;
        Rect bounds;
        double top, safeBottom;
        bool tablet;
        Rect card;
    };
    // The card keeps 7 points at the sides and 11 above the bottom safe area: 375 − 14 = 361 wide
    // and 812 − 88 − 34 − 11 = 679 high. A tablet caps it at 450 by 600 and centres it, so x is
    // (768 − 450) / 2 = 159. Where less room is left than the cap, as in the last case, the phone
    // margins apply.
    const Case cases[] = {
        {"phone", Rect(0, 0, 375, 812), 88, 34, false, Rect(7, 88, 361, 679)},
        {"phone without safe area", Rect(0, 0, 320, 568), 64, 0, false, Rect(7, 64, 306, 493)},
        {"tablet portrait", Rect(0, 0, 768, 1024), 70, 20, true, Rect(159, 70 + (1024 - 70 - 31 - 600) / 2.0, 450, 600)},
        {"tablet smaller than the bound", Rect(0, 0, 400, 500), 50, 0, true, Rect(7, 50, 386, 439)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KLVGDPRCardFrame(c.bounds, c.top, c.safeBottom, c.tablet), c.card) << c.what;
    }
    DeviceProfile::install(DeviceProfile::forWindowSize(375, 812));
    // A phone sized window gets a restricted set of orientations, a tablet sized one gets all.
    EXPECT_EQ(KLVGDPRSupportedOrientations(), static_cast<InterfaceOrientationMask>(6));
    DeviceProfile::install(DeviceProfile::forWindowSize(1024, 768));
    EXPECT_EQ(KLVGDPRSupportedOrientations(), InterfaceOrientationMask::All);
}

TEST_F(GDPRScreenTest, TheLogoTakesTheHeightTheOtherRowsLeaveAfterEveryResize) {
    open();
    // The same screen goes through all three sizes, so a logo height kept from the previous size
    // would show up as rows that do not fill the card.
    for (Size size : {Size(375, 812), Size(812, 375), Size(320, 568)}) {
        SCOPED_TRACE(size.width);
        shown.window->setFrame(Rect(Point(0, 0), size));
        shown.settle();
        const auto cv = screen->collectionView();
        auto logo = row<KLVLogoViewModel>(0);
        EXPECT_GT(screen->cachedLogoHeight(), 0);
        EXPECT_EQ(screen->cachedViewSize(), screen->view()->bounds().size);
        // The row has to carry the height that was worked out for the current view size, not
        // merely have it cached.
        EXPECT_EQ(logo->style->customHeight, screen->cachedLogoHeight());
        // The rows fill the card exactly: nothing to scroll.
        EXPECT_NEAR(cv->contentSize().height, cv->frame().size.height, 0.5);
        // However the list is shown during layout, it must end fully opaque.
        EXPECT_DOUBLE_EQ(cv->alpha(), 1);
    }
}

TEST_F(GDPRScreenTest, PresentedOverAPageTheCardStillFitsItsRows) {
    shown.show(std::make_shared<ViewController>());
    screen = KLVGDPRAssembly::viewGDPR(service);
    // The screen gets a navigation stack of its own, so the bar above the card belongs to the
    // presented stack and not to the page underneath.
    auto stack = YQNavigationController::create(screen);
    stack->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    shown.navigation->presentViewController(stack, false);
    pump();  // the list arrives before the first layout pass, as in the running program
    shown.settle();
    const auto cv = screen->collectionView();
    EXPECT_GT(cv->frame().minY(), 0);  // below the navigation bar
    EXPECT_NEAR(cv->contentSize().height, cv->frame().size.height, 0.5);
}

}  // namespace
}  // namespace kelvra
