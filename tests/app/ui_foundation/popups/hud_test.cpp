// The progress HUD and the screen's HUD wrapper: one HUD per show, the endings' images, texts and
// timings on the virtual clock, the top window as the fallback host.
#include "app/ui_foundation/popups/yq_hud.h"
#include "platform/ui/image_view.h"
#include "popup_fixture.h"

namespace kelvra {
namespace {

using HudTest = PopupTest;

// The pointer to the first HUD is taken before the second show, since hud() then answers with the
// new one. No time passes on the clock between the two calls, so the first must be out of the host
// without any fade.
TEST_F(HudTest, ShowTwiceLeavesTheSecondHudOnly) {
    auto host = View::create(Rect(0, 0, 300, 400));
    window->addSubview(host);
    YQHud hud;
    hud.setViewForHud(host);
    hud.show();
    auto first = hud.hud();
    hud.show();
    ASSERT_NE(hud.hud(), first);
    EXPECT_EQ(first->superview(), nullptr);  // the first went at once, without animation
    EXPECT_EQ(ProgressHUD::HUDsForView(*host), std::vector{hud.hud()});
    EXPECT_EQ(hud.hud()->mode(), ProgressHUD::Mode::Indeterminate);
    EXPECT_EQ(hud.hud()->frame(), host->bounds());

    // hide() lets go of the HUD at once, but its view may still be fading, so the host is checked
    // only after 0.35 s.
    hud.hide();
    EXPECT_EQ(hud.hud(), nullptr);
    pass(0.35);
    EXPECT_TRUE(host->subviews().empty());
}

// No view is set here. showRoot() makes the fixture's window key first, so the window made key
// after it is the top one and must hold the HUD.
TEST_F(HudTest, WithoutAViewTheHudShowsOverTheTopWindow) {
    showRoot();
    auto other = View::create<Window>(Rect(0, 0, 375, 812));
    other->makeKeyAndVisible();
    YQHud hud;
    hud.show();
    ASSERT_TRUE(hud.hud());
    EXPECT_EQ(hud.hud()->superview(), other.get());
}

struct Ending {
    const char* name;
    bool success;
    // Seconds from the ending call until the block runs and the HUD starts to hide.
    double delay;
    // Printed when the placeholder check fails; the image's name itself is not compared.
    const char* image;
};

class HudEndingTest : public PopupTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(HudEndingTest, ShowsItsImageAndTextForItsTimeThenRunsTheBlock) {
    const Ending e = GetParam();
    auto host = View::create(Rect(0, 0, 375, 600));
    window->addSubview(host);
    YQHud hud;
    hud.setViewForHud(host);
    hud.show();
    pass(0.3);
    int calls = 0;
    if (e.success) {
        hud.hideSuccessfulyWithTitle("Saved", [&] { ++calls; });
    } else {
        hud.hideUnsuccessfulyWithTitle("Not saved", [&] { ++calls; });
    }
    auto shown = hud.hud();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->mode(), ProgressHUD::Mode::CustomView);
    auto* image = dynamic_cast<ImageView*>(shown->customView().get());
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->image());
    EXPECT_FALSE(image->image()->isPlaceholder()) << e.image;
    EXPECT_EQ(shown->detailsLabel().text(), e.success ? "Saved" : "Not saved");

    // Checks both sides of the deadline: with a delay of 1.0 the clock stands at 0.95 s here and
    // at 1.01 s after the next pass.
    pass(e.delay - 0.05);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(shown->isHiding());
    EXPECT_DOUBLE_EQ(shown->presentationAlpha(), 1);
    pass(0.06);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(shown->isHiding());
    pass(0.35);
    EXPECT_EQ(shown->superview(), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hud.hud(), shown);  // kept until the next show
}

INSTANTIATE_TEST_SUITE_P(Endings, HudEndingTest,
                         ::testing::Values(Ending{"success", true, 1.0, "checkmarkIcon"},
                                           Ending{"failure", false, 2.0, "cross"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HudTest, EndingsTakeNoBlock) {
    auto host = View::create(Rect(0, 0, 200, 200));
    window->addSubview(host);
    YQHud hud;
    hud.setViewForHud(host);
    hud.show();
    hud.hideUnsuccessfulyWithTitle("x", nullptr);
    // Covers the failure ending's 2 s and the 0.35 s allowed for the fade.
    pass(2.4);
    EXPECT_TRUE(host->subviews().empty());
}

}  // namespace
}  // namespace kelvra
