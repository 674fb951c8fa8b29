// The newer popup screen: the card on phones and tablets, the fitted card (content plus title,
// hairline and button bar; centred, not scrolling; never on a phone in landscape), buttons, separator and content layout,
// the tap block after dismissal, and the presenter's appearance call.
#include "app/ui_foundation/popups/popup_screen.h"

#include "app/ui_foundation/gradient_views.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/screen.h"
#include "popup_fixture.h"

namespace kelvra {
namespace {

// Presents popups over a root screen and compares the settled card with exact frames, colours and
// callbacks. Many tests go through the fixture's popup(), which shows the card and lets half a
// second pass before anything is measured; those that need another style, an actions view or their
// own presenter call showPopupWithTitle() directly and wait in the same way. Screen bounds and
// device profile are shared by all tests, so a test sets them before showing its popup. The
// counting controller serves the last test, which compares its count before and after a dismissal.
class CountingScreen : public ViewController {
public:
    int willAppear = 0;
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        ++willAppear;
    }
};

class PopupScreenTest : public PopupTest {
protected:
    // Landscape bounds or a tablet profile left behind would change the card that the next test
    // measures.
    void TearDown() override {
        Screen::mainScreen().reset();
        DeviceProfile::install(std::nullopt);
        PopupTest::TearDown();
    }
    // Reuses the root screen if a test has already made one, otherwise shows a new one. A test
    // that wants a fresh presenter for a second popup has to reset root first.
    std::shared_ptr<PopUpViewController> popup(double contentHeight, bool fit, std::vector<std::string> titles = {},
                                               std::vector<Color> colors = {},
                                               PopUpViewController::TapBlock tap = nullptr) {
        if (!root) root = showRoot();
        auto style = PopUpViewControllerStyle::lightStyle();
        style->needToFitToContentSize = fit;
        auto p = PopUpViewController::showPopupWithTitle("Welcome aboard", std::make_shared<FixedContent>(contentHeight),
                                                         root, false, std::move(titles), std::move(colors), style,
                                                         std::move(tap));
        pass(0.5);
        return p;
    }
    std::shared_ptr<ViewController> root;
};

// Phone 375 x 812 with 34 points of bottom safe area: card (16, 66, 343, 679).
// Fitted: 60 title + content + 4 + 40 buttons, so the content ends right at the hairline.
TEST_F(PopupScreenTest, FittedCardIsItsContentPlusTitleAndButtonBarAndCentred) {
    auto p = popup(200, true, {"Later", "OK"});
    ASSERT_TRUE(p->isFitted());
    // 60 + 200 + 4 + 40 gives the height of 304, and half of it is taken from the window's middle,
    // 812 / 2 = 406.
    EXPECT_EQ(p->containerView()->frame(), Rect(16, 406 - 304.0 / 2, 343, 304));
    EXPECT_FALSE(p->scrollView()->isScrollEnabled());
    EXPECT_EQ(p->titleLabel()->text(), "WELCOME ABOARD");
    // Two buttons share 343 - 16 = 327 points, so each is 163.5 wide. The bar starts 2 points
    // under the hairline at 260 and ends 2 points above the card's bottom.
    EXPECT_EQ(p->buttons().at(1)->frame(), Rect(163.5, 262, 163.5, 40));
    EXPECT_EQ(p->separatorOkView()->frame(), Rect(0, 260, 343, 1));
    EXPECT_EQ(p->scrollView()->frame(), Rect(0, 60, 343, 200));
    EXPECT_EQ(p->contentView->frame(), Rect(0, 0, 343, 200));
    EXPECT_EQ(p->scrollView()->contentSize(), Size(343, 200));
    EXPECT_EQ(p->bgView()->frame(), Rect(0, 0, 343, 304));
}

// The dark card hides the screen behind it: its pixels are the same whatever lies under it.
TEST_F(PopupScreenTest, DarkCardIsOpaque) {
    std::vector<std::vector<std::uint8_t>> cards;
    for (const Color behind : {Color::whiteColor(), Color::fromHex(0xFF0000)}) {
        root = showRoot();
        root->view()->setBackgroundColor(behind);
        auto p = PopUpViewController::showPopupWithTitle("", std::make_shared<FixedContent>(10), root, false, {}, {},
                                                         PopUpViewControllerStyle::darkBlueStyle(), nullptr);
        pass(0.5);
        const Rect card = p->containerView()->frame();
        // The patch starts 40 points in from the card's left edge and at its middle height, so it
        // holds card background and nothing of the screen beside it.
        cards.push_back(window->snapshotImage(1).cropped(Rect(card.minX() + 40, card.midY(), 60, 60)).rgbaPixels());
        p->dismissViewControllerAnimated(false);
        pass(0.1);
    }
    // Two empty pixel buffers would compare equal, so the sample has to hold something before the
    // comparison means anything.
    ASSERT_FALSE(cards[0].empty());
    EXPECT_TRUE(cards[0] == cards[1]);
}

TEST_F(PopupScreenTest, ShortContentIsStretchedToTheScrollView) {
    auto p = popup(100, false);
    // The scroll view is 679 - 60 - 4 = 615 points high without buttons, and content asking for
    // 100 is given all of it.
    EXPECT_EQ(p->contentView->frame(), Rect(0, 0, 343, 615));
    EXPECT_EQ(p->scrollView()->contentSize(), Size(343, 615));
}

TEST_F(PopupScreenTest, CardKeepsItsFullHeightWhenNotFitted) {
    struct Case {
        const char* name;
        double content;
        bool fit;
    };
    // The second case sits on the limit: 60 + 615 + 4 is 679, exactly the full card height. A card
    // is fitted only when it comes out smaller than that.
    for (const Case c : {Case{"no fit flag", 200, false}, Case{"content too tall", 615, true}}) {
        // Makes popup() show a new root, so the second case is not presented from the screen that
        // the first one used.
        root.reset();
        auto p = popup(c.content, c.fit);
        EXPECT_FALSE(p->isFitted()) << c.name;
        EXPECT_EQ(p->containerView()->frame(), Rect(16, 66, 343, 679)) << c.name;
        EXPECT_TRUE(p->scrollView()->isScrollEnabled()) << c.name;
        p->dismissViewControllerAnimated(false);
    }
}

TEST_F(PopupScreenTest, PhoneInLandscapeIsNeverFitted) {
    Screen::mainScreen().setBounds(Size(812, 375));
    // The window has to be turned along with the screen bounds, and both before the popup is
    // shown.
    window->setFrame(Rect(0, 0, 812, 375));
    auto p = popup(50, true);  // would fit in portrait
    EXPECT_FALSE(p->isFitted());
    EXPECT_TRUE(p->scrollView()->isScrollEnabled());
    // A fitted card would be only 60 + 50 + 4 = 114 points high, so a height above 201 rules that
    // out without fixing the exact landscape size.
    EXPECT_GT(p->containerView()->frame().size.height, 201);
}

TEST_F(PopupScreenTest, TabletCardIsCentredAndFitted) {
    DeviceProfile::install(DeviceProfile::forWindowSize(1024, 768));
    Screen::mainScreen().setBounds(Size(1024, 768));
    window->setFrame(Rect(0, 0, 1024, 768));
    auto p = popup(100, true);
    ASSERT_TRUE(p->isFitted());  // tablets fit in landscape too
    // The tablet card is 475 points wide whatever the window's width. Its height is 60 + 100 + 4 =
    // 164, so it starts 82 points above the middle of the 768-point window.
    EXPECT_EQ(p->containerView()->frame(), Rect((1024 - 475) / 2.0, 384 - 82, 475, 164));
}

TEST_F(PopupScreenTest, ButtonColoursRunOutToBlack) {
    auto p = popup(100, false, {"A", "B", "C"}, {Color::fromHex(0x1698FB)});
    ASSERT_EQ(p->buttons().size(), 3u);
    EXPECT_EQ(p->buttons()[0]->titleColorForState(ControlState::Normal), Color::fromHex(0x1698FB));
    // One colour for three titles: the first button takes it, and a button past the end of the
    // list falls back to black at 0.9 alpha instead of reading beyond it.
    EXPECT_EQ(p->buttons()[2]->titleColorForState(ControlState::Normal), Color::blackColor().withAlpha(0.9));
    EXPECT_EQ(p->buttons()[2]->tag(), 2);
}

TEST_F(PopupScreenTest, WithoutButtonsTheSeparatorSitsFourPointsAboveTheBottom) {
    auto p = popup(100, false);
    // 679 - 4 = 675, which is also where the scroll view ends: 60 + 615.
    EXPECT_EQ(p->separatorOkView()->frame(), Rect(0, 675, 343, 1));
    EXPECT_EQ(p->scrollView()->frame(), Rect(0, 60, 343, 615));
}

TEST_F(PopupScreenTest, ActionsViewTakesTheBottom) {
    root = showRoot();
    auto actions = View::create();
    auto p = PopUpViewController::showPopupWithTitle("t", std::make_shared<FixedContent>(50), root, false,
                                                     PopUpViewControllerStyle::darkBlueStyle(), actions);
    pass(0.5);
    // The actions view is inset 20 points on both sides (343 - 40 = 303) and is 90 high. It ends
    // at 677, 2 points above the card's bottom, and the separator lies at 679 - 90 - 4 = 585.
    EXPECT_EQ(actions->frame(), Rect(20, 587, 303, 90));
    EXPECT_EQ(p->separatorOkView()->frame(), Rect(0, 585, 343, 1));
    EXPECT_NE(dynamic_cast<KLVGradientView*>(p->bgView().get()), nullptr);
    EXPECT_EQ(p->closeButton()->tintColor(), Color::whiteColor());
}

TEST_F(PopupScreenTest, EmptyTitleGivesA32PointPill) {
    root = showRoot();
    auto p = PopUpViewController::showPopupWithTitle("", View::create(), root, false, {}, {},
                                                     PopUpViewControllerStyle::lightStyle(), nullptr);
    pass(0.5);
    // Without text the label still gets a width of 32, centred on the card at 171.5 - 16 = 155.5,
    // over the full 60 points of the title area.
    EXPECT_EQ(p->titleLabel()->frame(), Rect(343 / 2.0 - 16, 0, 32, 60));
}

TEST_F(PopupScreenTest, TapBlockReportsTheIndexOnceAfterTheDismissal) {
    std::vector<long> taps;
    bool goneAtTap = false;
    auto p = popup(100, true, {"A", "B"}, {}, [&](long index) {
        taps.push_back(index);
        // Records whether the root was already free of the popup when the block ran, because a
        // block may want to present something itself.
        goneAtTap = root->presentedViewController() == nullptr;
    });
    p->buttons()[1]->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The second tap arrives while the first one's dismissal is still under way and must not add a
    // second report.
    p->buttons()[1]->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_TRUE(taps.empty());  // not before the popup has gone
    pass(0.6);
    EXPECT_EQ(taps, std::vector<long>{1});
    EXPECT_TRUE(goneAtTap);
}

TEST_F(PopupScreenTest, CloseButtonDismissesWithoutTheBlock) {
    int taps = 0;
    auto p = popup(100, true, {"A"}, {}, [&](long) { ++taps; });
    p->closeButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    pass(0.6);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(taps, 0);
}

TEST_F(PopupScreenTest, PresenterGetsAnAppearanceCallOnlyWhenActingFullScreen) {
    for (bool act : {false, true}) {
        auto presenter = std::make_shared<CountingScreen>();
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        pass(0.1);
        auto p = PopUpViewController::showPopupWithTitle("t", View::create(), presenter, act, {"A"}, {},
                                                         PopUpViewControllerStyle::lightStyle(), nullptr);
        pass(0.5);
        // Read once the popup is up, so the presenter's own first appearance is left out and only
        // calls caused by the dismissal count.
        const int before = presenter->willAppear;
        p->closeButtonTapped();
        pass(0.6);
        EXPECT_EQ(presenter->willAppear - before, act ? 1 : 0) << act;
    }
}

}  // namespace
}  // namespace kelvra
