// The card screen (bottom sheet on phones, centred alert on tablets; drag, tap outside, dimming)
// and the action sheet on it, with its two routers.

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/cards/action_sheet.h"
#include "app/ui_foundation/cards/card_view_controller.h"
#include "platform/graphics/path.h"
#include "platform/ui/alert_controller.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvra {
namespace {

using testing::ScreenFixture;

// An icon that arrives at once, or fails.
class TestIcon : public KLVImageRefI {
public:
    // The outcome is fixed per icon, so one sheet can mix rows whose icon arrives with rows whose
    // icon fails.
    explicit TestIcon(bool fails) : fails_(fails) {}
    // Calls at most one block, and does so before it returns, so a sheet built from these icons
    // needs no wait before its rows are checked. An empty block is skipped.
    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) override {
        if (fails_) {
            if (error) error(Error::make("TestIcon", 1, "no icon"));
        } else if (success) {
            // 48 x 48 is twice the size a row shows: the row test expects 24 x 24, so an icon
            // passed on unscaled would fail it.
            success(Image::withColor(Color::fromHex(0xFF0000), Size(48, 48)));
        }
    }
    void cancelLoading() override {}

private:
    bool fails_;
};

// One action for each icon case, in a fixed order: loaded, failed, none. Tests pick rows by index
// (1 is "report", 2 is "hide"), so a change of order breaks them. New icons are made on every
// call.
std::vector<KlvActionSheetActionPtr> threeActions() {
    return {std::make_shared<KlvActionSheetActionDefault>("share", "Share", std::make_shared<TestIcon>(false)),
            std::make_shared<KlvActionSheetActionDefault>("report", "Report", std::make_shared<TestIcon>(true)),
            std::make_shared<KlvActionSheetActionDefault>("hide", "Hide", nullptr)};
}

// Counts how often the card starts to go away, so that a drag which asks for the dismissal more
// than once shows up as a count above 1.
class CountingCard : public KlvCardViewController {
public:
    void viewWillDisappear(bool animated) override {
        ++disappearances;
        KlvCardViewController::viewWillDisappear(animated);
    }
    int disappearances = 0;
};

// A null target view means window coordinates, the ones the screen's touches are given in.
Point centerInWindow(View& view) { return view.convertPointToView(view.bounds().center(), nullptr); }

TEST(ActionSheetViewTest, RowsSeparatorsIconsAndHeight) {
    auto sheet = KlvActionSheetView::create(threeActions(), KlvActionSheetViewStyle::defaultStyle());
    EXPECT_EQ(sheet->frame(), Rect());
    // Three rows of 55 make 165. The offered width is taken whole, while the offered height of 800
    // plays no part.
    EXPECT_EQ(sheet->sizeThatFits(Size(375, 800)), Size(375, 165));
    sheet->setFrame(Rect(0, 0, 375, 165));
    // Rows get their frames only in a layout pass, so the pass is forced before any frame is read.
    sheet->layoutIfNeeded();
    const auto& rows = *sheet->actionButtons();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->frame(), Rect(0, 55.0 * static_cast<double>(i), 375, 55));
        // Separators stand between rows: with three rows, indexes 0 and 1 have one and the last
        // has none.
        EXPECT_EQ(rows[i]->separator() != nullptr, i < 2) << i;
    }
    // The separator takes the last point inside its row, 54 to 55, so it adds nothing to the
    // height of 165.
    EXPECT_EQ(rows[0]->separator()->frame(), Rect(0, 54, 375, 1));
    EXPECT_EQ(rows[0]->identifier(), "share");
    EXPECT_EQ(rows[0]->currentImage()->size(), Size(24, 24));
    EXPECT_FALSE(rows[1]->currentImage()) << "a failed icon leaves the title alone";
    // The title's left inset of 35 is the margin of 20 plus a gap of 15. The icon's width of 24 is
    // not part of it, and brings the title to the 59 checked below.
    EXPECT_EQ(rows[1]->titleEdgeInsets(), EdgeInsets(5, 35, 6, 20));
    EXPECT_EQ(rows[1]->imageEdgeInsets(), EdgeInsets(5, 20, 6, 20));
    // Rows without an icon (failed or none) keep their titles in line with a row whose icon loaded.
    const double titleX = rows[0]->titleLabel().frame().origin.x;
    EXPECT_DOUBLE_EQ(titleX, 20 + 15 + 24);
    EXPECT_DOUBLE_EQ(rows[1]->titleLabel().frame().origin.x, titleX);
    EXPECT_DOUBLE_EQ(rows[2]->titleLabel().frame().origin.x, titleX);
    // A title squeezed to no width could still start at the right x, so the width is checked as
    // well.
    EXPECT_GT(rows[1]->titleLabel().frame().size.width, 0);
    EXPECT_DOUBLE_EQ(rows[2]->titleLabel().minimumScaleFactor(), 0.3);

    // Without a list of actions there are no buttons at all, rather than an empty list: the height
    // falls to 0 and the width is still the offered one.
    auto empty = KlvActionSheetView::create(std::nullopt, KlvActionSheetViewStyle::defaultStyle());
    EXPECT_EQ(empty->sizeThatFits(Size(320, 500)), Size(320, 0));
    EXPECT_FALSE(empty->actionButtons());
}

class CardRouterTest : public ::testing::Test {
protected:
    // Shows the sheet and leaves its card in `card`. It returns void because ASSERT_TRUE needs
    // that. The run of one second lets the presentation end before frames are read.
    void present() {
        router.presentActionSheet(threeActions(), [this](const std::string& id) { chosen.push_back(id); });
        screen.run(1);
        card = std::dynamic_pointer_cast<KlvCardViewController>(screen.root->presentedViewController());
        ASSERT_TRUE(card);
    }
    // The cast is unchecked: it relies on the router having put an action sheet on the card, so
    // call present() first.
    KlvActionSheetView& sheet() { return static_cast<KlvActionSheetView&>(*card->contentView()); }

    // Must stay above the router: members are initialised in the order of declaration, and the
    // router is built from this screen's root.
    ScreenFixture screen{Size(375, 812)};
    KlvCardActionSheetRouter router{screen.root};
    std::shared_ptr<KlvCardViewController> card;
    std::vector<std::string> chosen;
};

TEST_F(CardRouterTest, SheetOfThreeActionsSitsOnABottomCard) {
    present();
    const double bottomInset = 34;  // the home indicator of a 375 x 812 phone
    EXPECT_EQ(card->modalPresentationStyle(), ModalPresentationStyle::OverFullScreen);
    EXPECT_EQ(sheet().frame(), Rect(0, 0, 375, 165));
    // From the bottom up: 34 of inset, 165 of sheet and 38 of strip above it make 237, so the card
    // starts at 812 - 237 = 575.
    EXPECT_EQ(card->contentBgView()->frame(), Rect(0, 812 - 165 - 38 - bottomInset, 375, 165 + 38 + bottomInset));
    EXPECT_EQ(card->cachedCardFrame(), card->contentBgView()->frame());
    // The content starts under the strip of 38 and ends at 203, which leaves the last 34 points of
    // the card free for the home indicator.
    EXPECT_EQ(card->contentContainerView()->frame(), Rect(0, 38, 375, 165));
    EXPECT_EQ(card->contentContainerView()->contentSize(), Size(375, 165));
    // The grabber is centred both ways in the strip above the sheet: 187.5 - 18 = 169.5 across,
    // and 17 + 4 + 17 = 38 down.
    EXPECT_EQ(card->flangeIconView()->frame(), Rect(187.5 - 18, 17, 36, 4));
    // The card touches the bottom edge of the screen, so only its upper corners are rounded.
    EXPECT_EQ(card->contentBgView()->cornerType(), RectCorner::TopLeft | RectCorner::TopRight);
    EXPECT_DOUBLE_EQ(card->bgView()->alpha(), 0.25) << "the main theme dims to 25 %";
}

TEST_F(CardRouterTest, TappedRowDismissesAndCallsOnceTapOutsideCallsNothing) {
    present();
    screen.tap(centerInWindow(*(*sheet().actionButtons())[1]));
    // Checked before any time is run, so a callback that waited for the end of the dismissal would
    // fail here.
    EXPECT_EQ(chosen, std::vector<std::string>{"report"}) << "called at once, before the card has gone";
    screen.run(1);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
    std::weak_ptr<KlvCardViewController> gone = card;
    // The fixture's own reference has to go first. After that the card can only stay alive through
    // a reference left behind, such as a cycle through the completion.
    card.reset();
    EXPECT_TRUE(gone.expired()) << "the sheet's completion does not keep its card";

    present();
    // The card's top is at 575, so y = 200 is well above it.
    screen.tap(Point(187, 200));  // the dimmed area
    screen.run(1);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
    // Still the one entry from the tapped row: closing by a tap outside reports no choice.
    EXPECT_EQ(chosen.size(), 1u);
}

TEST(CardRouterLifetimeTest, RouterDoesNotKeepItsScreen) {
    ScreenFixture screen;
    // This controller is never presented, so the local pointer is its only owner besides whatever
    // the router might hold.
    auto module = ViewController::create();
    KlvCardActionSheetRouter router(module);
    std::weak_ptr<ViewController> weak = module;
    module.reset();
    EXPECT_TRUE(weak.expired());
    router.presentActionSheet(threeActions(), {});  // the screen is gone: nothing happens
    // Gives a presentation that starts late the time to show up before the check.
    screen.run(1);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
}

class CardDragTest : public ::testing::Test {
protected:
    // Puts a sheet of three rows on a counting card and notes where it rests. The content goes in
    // before the presentation, because a card without content gets no layout and then has no
    // cached frame to read.
    void SetUp() override {
        card = KlvCardViewController::create<CountingCard>();
        card->setContentView(KlvActionSheetView::create(threeActions(), KlvActionSheetViewStyle::defaultStyle()));
        screen.root->presentViewController(card, false);
        screen.run(0.1);
        // The cached frame is optional and filled by layout, hence the short run before it. `home`
        // is a copy, so later drags can't change it.
        home = *card->cachedCardFrame();
    }
    ScreenFixture screen{Size(375, 667)};  // no bottom inset
    std::shared_ptr<CountingCard> card;
    Rect home;
};

TEST_F(CardDragTest, DragDownFollowsTheFingerAndPastTheDistanceClosesOnce) {
    EXPECT_EQ(home, Rect(0, 667 - 165 - 38, 375, 203));
    // 464 + 20 = 484 lies in the strip of 38 above the rows, so the touch doesn't start on a
    // button.
    const Point start(187, home.minY() + 20);
    screen.down(start);
    screen.move(Point(187, start.y + 10));
    screen.move(Point(187, start.y + 110));
    // The card is moved by the whole 110 points since the touch went down, not by the 100 since
    // the first move.
    EXPECT_EQ(card->contentBgView()->frame(), home.offsetBy(0, 110));
    // Eleven more moves, from 210 to 410 points down. The finger keeps moving far past the closing
    // distance, which gives a repeated dismissal the chance to show in the count below.
    for (int y = 200; y <= 400; y += 20) screen.move(Point(187, start.y + 10 + y));
    screen.up(Point(187, start.y + 410));
    screen.run(1);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
    EXPECT_EQ(card->disappearances, 1);
}

TEST_F(CardDragTest, UpwardDragStaysAndShortDragSnapsBack) {
    const Point start(187, home.minY() + 20);
    screen.drag(start, Point(187, start.y - 150));
    // No time is run first, so the card's frame has to be home as soon as the finger lifts.
    EXPECT_EQ(card->contentBgView()->frame(), home);

    screen.drag(start, Point(187, start.y + 150));
    EXPECT_EQ(card->contentBgView()->frame(), home) << "the model value is home at once";
    // The frame is already home while the picture on screen still has to travel: it is more than
    // 100 of the 150 points below.
    EXPECT_GT(card->contentBgView()->presentationFrame().minY(), home.minY() + 100);
    // 0.3 s at the screen's speed of 1.25: back in 0.24 s.
    screen.run(0.2);
    // At 0.2 s the card is still on its way. The next 0.05 s makes 0.25 s, just past the 0.24 s it
    // needs.
    EXPECT_GT(card->contentBgView()->presentationFrame().minY(), home.minY());
    screen.run(0.05);
    EXPECT_EQ(card->contentBgView()->presentationFrame(), home);
    EXPECT_EQ(screen.root->presentedViewController(), card);
    EXPECT_EQ(card->disappearances, 0);
}

TEST(CardScreenTest, DragBeforeTheFirstLayoutDoesNothing) {
    ScreenFixture screen;
    auto card = KlvCardViewController::create();
    screen.root->presentViewController(card, false);  // no content: no layout of the card
    screen.run(0.1);
    // This empty value is the case under test: the drag below finds no home position, and must
    // neither move the card nor close it.
    EXPECT_FALSE(card->cachedCardFrame());
    screen.drag(Point(187, 700), Point(187, 1000));
    screen.run(1);
    EXPECT_EQ(card->contentBgView()->frame(), Rect());
    EXPECT_EQ(screen.root->presentedViewController(), card);
}

TEST(CardScreenTest, TallContentIsCutBelowTheBarAndScrolls) {
    ScreenFixture screen(Size(375, 667));
    auto card = KlvCardViewController::create();
    std::vector<KlvActionSheetActionPtr> many;
    // The equal identifiers don't matter, since no row is chosen here. Only the number of rows
    // counts.
    for (int i = 0; i < 20; ++i) many.push_back(std::make_shared<KlvActionSheetActionDefault>("a", "Action", nullptr));
    card->setContentView(KlvActionSheetView::create(many, KlvActionSheetViewStyle::defaultStyle()));
    screen.root->presentViewController(card, false);
    screen.run(0.1);
    // The card may rise to 64 points below the top of the screen, and its strip takes 38 more: 667
    // - 64 - 38 = 565 for the rows.
    const double h = 667 - 64 - 38;
    EXPECT_EQ(card->contentBgView()->frame(), Rect(0, 64, 375, h + 38));
    EXPECT_EQ(card->contentContainerView()->frame().size, Size(375, h));
    // The rows keep their full height of 20 x 55 = 1100 as content size. The container shows 565
    // of it and scrolls over the other 535.
    EXPECT_EQ(card->contentContainerView()->contentSize(), Size(375, 20 * 55));
}

TEST(CardScreenTest, TabletShowsACentredAlertWithoutGrabber) {
    ScreenFixture screen(Size(1024, 768));
    auto card = KlvCardViewController::create();
    card->setContentView(KlvActionSheetView::create(threeActions(), KlvActionSheetViewStyle::defaultStyle()));
    screen.root->presentViewController(card, false);
    screen.run(0.1);
    EXPECT_EQ(card->presentationType(), KlvCardViewController::PresentationType::alert);
    // Without a grabber there is no strip of 38 either, so the alert below is exactly as high as
    // its sheet, 165.
    EXPECT_EQ(card->flangeIconView(), nullptr);
    EXPECT_EQ(card->contentBgView()->cornerType(), RectCorner::All);
    // About 585.1 points. The alert is centred on (512, 384), so it starts at about x = 219.4 and
    // y = 301.5.
    const double width = 1024 / 1.75;
    EXPECT_EQ(card->contentBgView()->frame(), Rect(512 - width / 2, 384 - 82.5, width, 165));
    EXPECT_EQ(card->contentContainerView()->frame(), Rect(0, 0, width, 165));
}

TEST(CardScreenTest, DimmingWaitsThenFadesToTheThemesDepth) {
    struct Case {
        bool light;
        double target;
    } cases[] = {{true, 0.4}, {false, 0.25}};
    auto theme = KLVAppTheme::defaultTheme();
    // The theme is shared by the whole process, so the one found here is put back at the end.
    // Other tests rely on it, such as the one that expects dimming to 0.25.
    const auto before = theme->currentColorTheme();
    for (const auto& c : cases) {
        // Set before the card is made and shown, so the whole presentation runs under one theme.
        theme->setCurrentColorTheme(c.light ? KLVColorTheme::lightColorTheme() : KLVColorTheme::mainColorTheme());
        ScreenFixture screen;
        auto card = KlvCardViewController::create();
        card->setContentView(KlvActionSheetView::create(threeActions(), KlvActionSheetViewStyle::defaultStyle()));
        screen.root->presentViewController(card, true);
        // 0.235 s of delay and a fade of `target` seconds, in the screen's time (1.25 times as fast).
        const double delay = 0.235 / 1.25;
        // The depth serves as the length of the fade too: 0.4 s becomes 0.32 s for the light
        // theme, and 0.25 s becomes 0.2 s for the main one.
        const double duration = c.target / 1.25;
        screen.run(delay - 0.01);
        EXPECT_DOUBLE_EQ(card->bgView()->presentationAlpha(), 0) << c.light;
        // The 0.01 makes up for the time held back above, so this looks at the exact middle of the
        // fade. For the light theme that is 0.188 + 0.16 = 0.348 s.
        screen.run(duration / 2 + 0.01);
        EXPECT_GT(card->bgView()->presentationAlpha(), 0);
        EXPECT_LT(card->bgView()->presentationAlpha(), c.target);
        // Ends 0.02 s after the fade, so the full depth must have been reached.
        screen.run(duration / 2 + 0.02);
        EXPECT_DOUBLE_EQ(card->bgView()->presentationAlpha(), c.target) << c.light;
        card->dismissViewControllerAnimated(true);
        screen.pump();
        EXPECT_DOUBLE_EQ(card->bgView()->presentationAlpha(), 0) << "straight back to 0";
        // Lets the dismissal finish before this round's screen is destroyed.
        screen.run(1);
    }
    theme->setCurrentColorTheme(before);
}

TEST(SystemChoiceRouterTest, TitlesOnlyWithCancelAndTheLightThemeForced) {
    auto theme = KLVAppTheme::defaultTheme();
    const auto before = theme->currentColorTheme();
    theme->setCurrentColorTheme(KLVColorTheme::lightColorTheme());
    ScreenFixture screen;
    std::vector<std::string> chosen;
    KlvActionSheetRouterUIKit router(screen.root);
    router.presentActionSheet(threeActions(), [&](const std::string& id) { chosen.push_back(id); });
    screen.run(1);
    auto alert = std::dynamic_pointer_cast<AlertController>(screen.root->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->preferredStyle(), AlertController::Style::ActionSheet);
    EXPECT_EQ(alert->overrideUserInterfaceStyle(), UserInterfaceStyle::Light);
    std::vector<std::string> titles;
    for (const auto& a : alert->actions()) titles.push_back(a->title());
    // The titles keep the order of the actions, and the router adds Cancel as the last one. The
    // choices by index below depend on this.
    EXPECT_EQ(titles, (std::vector<std::string>{"Share", "Report", "Hide", "Cancel"}));
    alert->chooseAction(*alert->actions()[2]);
    screen.run(1);
    EXPECT_EQ(chosen, std::vector<std::string>{"hide"});

    // The same router is used again after its first alert has closed, now to be cancelled.
    router.presentActionSheet(threeActions(), [&](const std::string& id) { chosen.push_back(id); });
    screen.run(1);
    alert = std::dynamic_pointer_cast<AlertController>(screen.root->presentedViewController());
    ASSERT_TRUE(alert);
    alert->chooseAction(*alert->actions().back());
    screen.run(1);
    EXPECT_EQ(chosen.size(), 1u) << "cancel calls nothing";
    // Put back here rather than at the end, because the tablet part expects no forced style, and
    // the light theme would force one.
    theme->setCurrentColorTheme(before);

    ScreenFixture tablet(Size(1024, 768));
    KlvActionSheetRouterUIKit tabletRouter(tablet.root);
    // The callback is empty: showing the alert must not need one.
    tabletRouter.presentActionSheet(threeActions(), {});
    tablet.run(1);
    alert = std::dynamic_pointer_cast<AlertController>(tablet.root->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->preferredStyle(), AlertController::Style::Alert);
    EXPECT_EQ(alert->overrideUserInterfaceStyle(), UserInterfaceStyle::Unspecified);
}

}  // namespace
}  // namespace kelvra
