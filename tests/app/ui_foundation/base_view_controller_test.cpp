// The base screen on a window: upper-case titles, the close-or-back rule, close button styles,
// the pop gesture switched off, and a theme switch that keeps the background at its place.
#include "app/styles/app_theme.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"
#include "pump.h"

#include <cmath>

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvra {
namespace {

// Puts screens in a 375 by 812 window under a virtual clock and checks what they leave in their
// navigation item, view tree and colours. A test that needs a visible screen hands its root to
// show, which installs it, lays it out and settles; after a push, presentation or dismissal the
// test settles again before it looks. The theme is shared by the whole process, so the fixture
// turns the light one off after each test. The last test works without a screen and reads pixels
// of a rendered background layer.
class BaseScreenTest : public ::testing::Test {
protected:
    // The theme setting outlives the fixture, so a test that left it light would change the
    // starting point of the next. Pumping here lets work queued by the switch run while the window
    // and clock still exist, because members are destroyed only after TearDown.
    void TearDown() override {
        KLVAppTheme::setLightColorThemeEnabled(false);
        pump();
    }
    void show(std::shared_ptr<ViewController> root) {
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        settle();
    }
    // Lays out a second time because work run by the pump may have changed views after the last
    // layout.
    void settle() {
        advanceAndPump(clock);
        window->layoutIfNeeded();
    }
    // The two sides are judged differently: a left item counts only if it carries a custom view,
    // while on the right an item of either kind is enough.
    static bool hasClose(KLVBaseViewController& s) {
        auto left = s.navigationItem().leftBarButtonItem();
        return (left && left->customView()) || s.navigationItem().rightBarButtonItem();
    }
    // Declared before the window so that it is built first and destroyed last; the window then
    // lives entirely under virtual time.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
};

TEST_F(BaseScreenTest, TitleIsUpperCasedInTheTitleView) {
    auto screen = std::make_shared<KLVBaseViewController>();
    screen->setTitle("Wind Spots");
    EXPECT_EQ(screen->title(), "WIND SPOTS");
    ASSERT_TRUE(screen->navBarTitleView());
    EXPECT_EQ(screen->navBarTitleView()->label().text(), "WIND SPOTS");
    EXPECT_EQ(screen->navigationItem().titleView(), screen->navBarTitleView());
    // Shared pointers are compared, not texts, so a second title has to update the existing view
    // instead of building another.
    auto first = screen->navBarTitleView();
    screen->setTitle("again");
    EXPECT_EQ(screen->navBarTitleView(), first);
}

TEST_F(BaseScreenTest, AttributedTitleKeepsItsCaseAndThePlatformTitle) {
    auto screen = std::make_shared<KLVBaseViewController>();
    screen->setTitle("Spots");
    // The attributed text replaces only what the title view shows. The plain title stays "SPOTS",
    // as stored by the call before.
    screen->setAttributedTitle(AttributedString("Lake Garda", TextAttributes{}));
    EXPECT_EQ(screen->title(), "SPOTS");
    ASSERT_TRUE(screen->navBarTitleView());
    EXPECT_EQ(screen->navBarTitleView()->label().attributedText()->string(), "Lake Garda");
    EXPECT_EQ(screen->navigationItem().titleView(), screen->navBarTitleView());
    pump();  // sized to fit on the next turn of the main queue
    EXPECT_GT(screen->navBarTitleView()->frame().size.width, 0);
}

TEST_F(BaseScreenTest, BackOrCloseByHowTheScreenWasShown) {
    auto root = std::make_shared<KLVBaseViewController>();
    auto nav = std::make_shared<NavigationController>(root);
    show(nav);
    EXPECT_FALSE(root->canUseCloseButton());  // first of a stack that was not presented
    EXPECT_FALSE(hasClose(*root));
    ASSERT_NE(nav->interactivePopGestureRecognizer(), nullptr);
    EXPECT_FALSE(nav->interactivePopGestureRecognizer()->isEnabled());

    auto pushed = std::make_shared<KLVBaseViewController>();
    nav->pushViewController(pushed, false);
    settle();
    EXPECT_FALSE(hasClose(*pushed));
    EXPECT_TRUE(pushed->navigationItem().hidesBackButton());
    // No settle follows, so forcing the button has to update the navigation item within the call
    // itself.
    pushed->setForcedCloseButton(true);
    EXPECT_TRUE(hasClose(*pushed));

    // A presented stack's first screen gets the close button; tapping it dismisses the stack.
    auto modalRoot = std::make_shared<KLVBaseViewController>();
    auto modalNav = std::make_shared<NavigationController>(modalRoot);
    nav->presentViewController(modalNav, false);
    settle();
    EXPECT_TRUE(modalRoot->canUseCloseButton());
    EXPECT_TRUE(hasClose(*modalRoot));
    // Called on the inner screen but checked on the outer stack, which did the presenting: its
    // presented controller is null only once the whole modal stack has gone.
    modalRoot->dismiss();
    settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(BaseScreenTest, CloseButtonStyles) {
    auto root = std::make_shared<KLVBaseViewController>();
    // Needed because the first screen of a stack that was not presented gets no close button of
    // its own.
    root->setForcedCloseButton(true);
    show(std::make_shared<NavigationController>(root));
    EXPECT_TRUE(root->navigationItem().leftBarButtonItem());
    // Style 2 moves the button to the right and style 0 back to the left. Each change has to clear
    // the side it leaves, or two buttons would show.
    root->setCloseButtonStyle(2);
    EXPECT_FALSE(root->navigationItem().leftBarButtonItem());
    EXPECT_TRUE(root->navigationItem().rightBarButtonItem());
    root->setCloseButtonStyle(0);
    EXPECT_FALSE(root->navigationItem().rightBarButtonItem());
    EXPECT_TRUE(root->navigationItem().leftBarButtonItem());
}

TEST_F(BaseScreenTest, ThemeSwitchKeepsTheBackgroundTypeAndPlace) {
    auto screen = std::make_shared<KLVBaseViewController>();
    show(std::make_shared<NavigationController>(screen));
    View& root = *screen->view();
    root.insertSubview(View::create<View>(), 0);  // content below the background
    root.addSubview(View::create<View>());        // and above it
    screen->bgGradientLayer()->setBgType(2);
    // A layer that is not found gives the number of subviews, 3 in this test, which cannot be
    // mistaken for the expected index 1.
    auto indexOf = [&](const std::shared_ptr<KLVGradientBackgroundLayer>& l) {
        const auto& subs = root.subviews();
        return std::find(subs.begin(), subs.end(), l) - subs.begin();
    };
    auto before = screen->bgGradientLayer();
    ASSERT_EQ(indexOf(before), 1);
    KLVAppTheme::setLightColorThemeEnabled(true);
    pump();
    auto after = screen->bgGradientLayer();
    // The old layer is still owned by before, so a new one cannot reuse its address and the
    // pointers differ only if the layer was really replaced.
    EXPECT_NE(after, before);
    EXPECT_EQ(indexOf(after), 1);
    EXPECT_EQ(after->bgType(), 2u);
    // Two content views and one background: a fourth subview would mean the old layer stayed
    // behind.
    EXPECT_EQ(root.subviews().size(), 3u);
    EXPECT_EQ(screen->colorTheme(), KLVAppTheme::colorTheme());
}

TEST_F(BaseScreenTest, ThemeSwitchPutsARemovedBackgroundOnTopAndKeepsTheMainThemeWhenAsked) {
    auto own = std::make_shared<KLVBaseViewController>();
    own->setUseDefaultTheme(true);
    own->setTitle("Tutorial");
    auto nav = std::make_shared<NavigationController>(own);
    show(nav);
    const Color mainTint = *KLVColorTheme::mainColorTheme()->mainTintColor;
    own->bgGradientLayer()->removeFromSuperview();
    // This plain view is now last, so the check below passes only if the new background is added
    // after it.
    own->view()->addSubview(View::create<View>());
    KLVAppTheme::setLightColorThemeEnabled(true);
    pump();
    // Guards the checks below: if both themes had the same tint, the title colour could not tell
    // which one is in use.
    ASSERT_NE(mainTint, *KLVAppTheme::colorTheme()->mainTintColor);
    EXPECT_EQ(own->view()->subviews().back(), own->bgGradientLayer());
    EXPECT_TRUE(own->bgGradientLayer()->useDefaultTheme());
    EXPECT_EQ(own->titleColor(), mainTint);
    EXPECT_EQ(own->colorTheme(), KLVColorTheme::mainColorTheme());
}

// Types 0 and 1 glow from the top right corner over the linear gradient; type 2 is linear only, so
// its top row is one colour.
TEST_F(BaseScreenTest, BackgroundGlowsFromTheTopRightForTypesZeroAndOne) {
    // Sums the differences of three channels and leaves out alpha. Being 0.01 off in each channel
    // gives 0.03.
    auto distance = [](const Color& a, const Color& b) {
        return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
    };
    auto theme = KLVColorTheme::mainColorTheme();
    const struct {
        unsigned type;
        ColorRef inner;
    } cases[] = {{0, theme->mainBgColor2}, {1, theme->mainLightBgColor}, {2, nullptr}};
    for (const auto& c : cases) {
        auto layer = View::create<KLVGradientBackgroundLayer>();
        layer->setUseDefaultTheme(true);
        layer->setBgType(c.type);
        layer->setFrame(Rect(0, 0, 200, 400));
        // At scale 1 a pixel is a point, so (170, 30) lies 30 in from the right edge and 30 down,
        // inside the glow.
        const Image image = renderViewToImage(*layer, 1);
        const Color glow = *image.pixelColor(170, 30);
        const Color farCorner = *image.pixelColor(2, 30);  // the same row, far from the centre
        if (!c.inner) {
            EXPECT_LT(distance(glow, farCorner), 0.02) << c.type;
            continue;
        }
        EXPECT_LT(distance(glow, *c.inner), 0.03) << c.type;
        // Far from the centre the glow has faded most of the way to mainBgColor.
        EXPECT_LT(distance(farCorner, *theme->mainBgColor), distance(farCorner, *c.inner)) << c.type;
    }
}

}  // namespace
}  // namespace kelvra
