// The welcome and personalisation pages assembled into a tutorial through the A/B flags: the
// welcome page's rows and its events (continue, the bar's close button, swipes), and the ring of
// the personalisation page (its size on several screens, the 1.5 s fill that moves on once).

#include <gtest/gtest.h>

#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/onboarding/tutorial/klv_tutorial_module.h"
#include "app/onboarding/tutorial/welcome/klv_tutorial_personalize_module.h"
#include "app/onboarding/tutorial/welcome/klv_welcome_onboarding_module.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/preset_theme.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "../tutorial_test_support.h"

namespace kelvra {
namespace {

using namespace tutorialtest;

class WelcomeTestStep final : public KLVTutorialStepInput {};

// A step page whose step ends when the test says so.
class WelcomeTestStepScreen final : public ViewController, public KLVTutorialStepScreen {
public:
    // Output and input are the same object, so the event next() raises comes from the step the
    // container was given.
    std::shared_ptr<void> tutorialStepOutput() const override { return step; }
    std::shared_ptr<KLVTutorialStepInput> tutorialStepInput() const override { return step; }
    void next() const { KLVTutorialStepGoNext(*step); }
    std::shared_ptr<WelcomeTestStep> step = std::make_shared<WelcomeTestStep>();
};

class WelcomePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        analytics->install();
        // Both pages are on unless a test calls scriptFlags again before building its pages. Each
        // call replaces the whole set, so a flag left out of the new one is off.
        scriptFlags({{"ab_onboarding_welcome_screen", 1}, {"ab_personalisation_screen", 1}});
    }
    void TearDown() override {
        analytics->uninstall();
        KLVABTestingService::setConfigValueReader(nullptr);
    }

    // The flagged pages around two plain steps: welcome, first, personalise, last... in the
    // order the helper gives.
    void open(KLVTutorialPages steps) {
        // The assembled list is kept in the fixture because page() and welcome() look pages up in
        // it by identity and position.
        pages = KLVTutorialStepsWithWelcomePages(KLVABTestingService::sharedInstance(), std::move(steps));
        tutorial = KLVTutorialAssembly::viewTutorial();
        tutorial->moduleInput->configureWithStepsViewControllers(pages);
        shown.present(tutorial);
    }
    // The index counts the added pages too: with both flags on, the welcome page is 0 and the
    // first plain step is 1. The result is -1 when the current page is not in the list.
    long page() const {
        const auto found = std::find(pages.begin(), pages.end(), tutorial->currentPage());
        return found == pages.end() ? -1 : static_cast<long>(found - pages.begin());
    }
    // Returns false, with nothing moved, when there is no page in that direction. The default
    // settle of 0.6 s at the end also runs on the clock of the page arrived at, which matters for
    // the ring's timing.
    bool swipe(PageViewControllerNavigationDirection direction) {
        if (!tutorial->pageVC()->beginSwipe(direction)) return false;
        tutorial->pageVC()->updateSwipe(0.7);
        tutorial->pageVC()->endSwipe(true);
        shown.settle();
        return true;
    }
    // A failed ASSERT_ leaves only this helper; the calling test goes on to its own checks.
    void pressClose() {
        auto item = tutorial->sharedNavigationItem()->leftBarButtonItem();
        ASSERT_TRUE(item);
        auto close = std::dynamic_pointer_cast<Button>(item->customView());
        ASSERT_TRUE(close);
        close->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        shown.settle();
    }
    // Null when the first page is of another kind, as when the welcome flag is off. Callers that
    // dereference the result rely on the flag set in SetUp, and on a list that is not empty.
    std::shared_ptr<KlvWelcomeOnboardingViewController> welcome() const {
        return std::dynamic_pointer_cast<KlvWelcomeOnboardingViewController>(pages.front());
    }
    // Keeps the lines of both loggers, in order, so comparing with a list of "backend" lines also
    // shows that the older logger got none. The match is on "welcome_" anywhere in the line, which
    // an identity line naming ab_onboarding_welcome_screen would satisfy too.
    std::vector<std::string> welcomeEvents() const {
        std::vector<std::string> events;
        for (const auto& line : analytics->lines) {
            if (line.find("welcome_") != std::string::npos) events.push_back(line);
        }
        return events;
    }

    PresentingWindow shown;
    std::shared_ptr<AnalyticsRecorder> analytics = std::make_shared<AnalyticsRecorder>();
    KLVTutorialPages pages;
    std::shared_ptr<KLVTutorialViewController> tutorial;
};

TEST_F(WelcomePagesTest, TheFlagsPutTheWelcomePageFirstAndThePersonalisationPageLast) {
    // One plain step is enough to show the order: whatever the flags add comes before or after it.
    struct Case {
        bool welcome, personalise;
        std::vector<std::string> kinds;
    } cases[] = {
        {false, false, {"step"}},
        {true, false, {"welcome", "step"}},
        {false, true, {"step", "personalise"}},
        {true, true, {"welcome", "step", "personalise"}},
    };
    for (const auto& c : cases) {
        scriptFlags({{"ab_onboarding_welcome_screen", c.welcome}, {"ab_personalisation_screen", c.personalise}});
        std::vector<std::string> kinds;
        for (const auto& p : KLVTutorialStepsWithWelcomePages(KLVABTestingService::sharedInstance(),
                                                              {std::make_shared<WelcomeTestStepScreen>()})) {
            // The added pages are told apart by their type; anything that is neither of the two
            // counts as a plain step.
            if (std::dynamic_pointer_cast<KlvWelcomeOnboardingViewController>(p)) {
                kinds.push_back("welcome");
            } else if (std::dynamic_pointer_cast<KlvTutorialPersonalizeViewController>(p)) {
                kinds.push_back("personalise");
            } else {
                kinds.push_back("step");
            }
        }
        EXPECT_EQ(kinds, c.kinds) << c.welcome << c.personalise;
    }
}

TEST_F(WelcomePagesTest, TheWelcomePageShowsThePictureWithTheTextAndButtonAtTheBottom) {
    open({std::make_shared<WelcomeTestStepScreen>()});
    auto page = welcome();
    ASSERT_TRUE(page);
    EXPECT_FALSE(shown.navigation->isNavigationBarHidden()) << "the container's close button sits in the bar";

    // Rows: space, header (upper-cased title, the text), continue (upper-cased).
    const auto rows = *page->viewModels();
    // The rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->identifier(), KLVWelcomeOnboardingSpaceID);
    auto header = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(rows[1]);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title, text::uppercase(localizedString("welcome_onboarding_title")));
    EXPECT_EQ(header->details, localizedString("welcome_onboarding_text"));
    // The page's header is a variation of the shared style, so it is compared with a fresh copy of
    // that style: the bottom inset is three times as large and the top one is unchanged.
    const auto plainHeader = KLVDetailedLabelCellStyle::tutorialHeaderStyle();
    EXPECT_EQ(header->style->verticalGap, 20);
    EXPECT_EQ(header->style->contentInsets.bottom, 3 * plainHeader->contentInsets.bottom);
    EXPECT_EQ(header->style->contentInsets.top, plainHeader->contentInsets.top);
    auto button = std::dynamic_pointer_cast<KLVButtonViewModel>(rows[2]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->identifier(), KLVWelcomeOnboardingNextButtonID);
    EXPECT_EQ(button->title, text::uppercase(localizedString("welcome_onboarding_next_button")));
    // If the lookup merely gave the key back, the title and the expected text above would still
    // agree; this check rules that out.
    EXPECT_NE(localizedString("welcome_onboarding_next_button"), "welcome_onboarding_next_button") << "a text of its own";

    // The space takes the free height: the button row ends at the list's bottom.
    auto& list = *page->collectionView();
    // Each row is a section of its own, so item 0 of section 2 is the button in rows[2].
    const auto attributes = list.layoutAttributesForItemAtIndexPath(IndexPath::forItem(0, 2));
    ASSERT_TRUE(attributes);
    // Layout attributes are in the list's own coordinates. They are converted to the page's view,
    // where the container's frame is measured, before the two edges are compared.
    const Rect inView = list.convertRectToView(attributes->frame, page->view().get());
    EXPECT_NEAR(inView.maxY(), page->collectionViewContainerView()->frame().maxY(), 0.5);
    // Ending at the bottom is not enough if the row were stretched upwards, so its top has to lie
    // in the lower half as well.
    EXPECT_GT(inView.minY(), page->view()->bounds().height() / 2);
    EXPECT_EQ(attributes->frame.size.height, KLVPresetTheme().T + 59 + 22);

    // The picture fills the page behind the list.
    auto picture = page->bgImageView();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frame(), page->view()->bounds());
    EXPECT_TRUE(picture->clipsToBounds());
    const auto& subviews = page->view()->subviews();
    // Gives the position among the page's subviews, or their number when the view is not there. A
    // picture that was never added would therefore fail the comparison below.
    const auto at = [&](const View* v) {
        return std::find_if(subviews.begin(), subviews.end(), [v](const auto& s) { return s.get() == v; }) - subviews.begin();
    };
    // Later subviews are drawn over earlier ones, so the picture must come before the list or it
    // would cover the text and the button.
    EXPECT_LT(at(picture.get()), at(page->collectionViewContainerView().get()));
}

TEST_F(WelcomePagesTest, LeavingTheWelcomePageLogsOneEventByTheWayItWasLeft) {
    struct Case {
        const char* way;
        std::vector<std::string> events;
    } cases[] = {
        {"continue", {"backend welcome_continue"}},
        {"close", {"backend welcome_close"}},
        {"swipe", {}},
        {"swipe back, close", {"backend welcome_close"}},
    };
    for (const auto& c : cases) {
        const std::string way = c.way;
        // Each way starts from a new tutorial. The record is cleared after opening, so the events
        // of the start are not part of the comparison.
        open({std::make_shared<WelcomeTestStepScreen>(), std::make_shared<WelcomeTestStepScreen>()});
        analytics->lines.clear();
        if (way == "continue") {
            ASSERT_TRUE(press(*welcome(), KLVWelcomeOnboardingNextButtonID));
            shown.settle();
        } else if (way == "close") {
            pressClose();
        } else {
            ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Forward));
            if (way != "swipe") {
                // Forward to page 1 and back to page 0: neither swipe may count as an event
                // already sent, or the close that follows would go unlogged.
                ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Reverse));
                ASSERT_EQ(page(), 0);
                pressClose();
            }
        }
        // All four ways end on the page after the welcome page, so the events are the only
        // difference between them.
        EXPECT_EQ(page(), 1) << way;
        EXPECT_EQ(welcomeEvents(), c.events) << way;
    }
}

TEST_F(WelcomePagesTest, AWelcomePageLeftByContinueAndShownAgainCountsTheCloseButtonAgain) {
    open({std::make_shared<WelcomeTestStepScreen>()});
    ASSERT_TRUE(press(*welcome(), KLVWelcomeOnboardingNextButtonID));
    shown.settle();
    ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Reverse));
    // Continue has logged its event, but showing the page again clears that. Without the reset the
    // container would take the second departure as already logged and drop welcome_close.
    EXPECT_FALSE(welcome()->eventHasBeenSent());
    pressClose();
    EXPECT_EQ(welcomeEvents(), (std::vector<std::string>{"backend welcome_continue", "backend welcome_close"}));
}

// ---- The ring

class RingDelegate final : public KLVAnimationDelegate {
public:
    // Keeps the order and the outcome of each stop: false for a fill that was cut short, true for
    // one that ran to its end.
    void animationDidStop(bool finished) override { stops.push_back(finished); }
    std::vector<bool> stops;
};

TEST(CircularProgressViewTest, TheRingTakesTheSmallerSideUpTo414Points) {
    struct Case {
        Size screen;
        // The expected value is (min(width, height, 414) - 30 - 80) / 2. At 320 points that is 210
        // / 2 = 105. At 834 the cap applies and gives (414 - 110) / 2 = 152, the same as a screen
        // exactly 414 wide.
        double radius;
    } cases[] = {
        {{375, 812}, 132.5},  // (375 - 30 - 80) / 2
        {{320, 568}, 105},
        {{1024, 768}, 152},  // landscape tablet: the height, then the cap
        {{414, 896}, 152},
        {{834, 1194}, 152},
    };
    for (const auto& c : cases) {
        // No delegate is passed, since this test starts no fill and looks at geometry alone.
        CircularProgressView ring(Rect(Point(), c.screen), 30, Color::whiteColor(), Color::blackColor(), "Personalising",
                                  {});
        // The view is in no window here, so the layout pass has to be asked for before the layers
        // are measured.
        ring.layoutIfNeeded();
        // Track and fill must share radius, centre and frame, or the fill would not lie on its
        // track.
        for (const auto& layer : {ring.bgProgressViewLayer(), ring.fgProgressViewLayer()}) {
            ASSERT_TRUE(layer);
            EXPECT_DOUBLE_EQ(layer->radius, c.radius) << c.screen.width;
            EXPECT_EQ(layer->center, Point(c.screen.width / 2, c.screen.height / 2));
            EXPECT_EQ(layer->frame(), ring.bounds());
        }
        // The text stays inside the ring.
        EXPECT_LE(ring.label()->bounds().size.width, 2 * c.radius - 20) << c.screen.width;
        // The text is centred on the ring, so the width bound above leaves the same room on both
        // sides. At 375 points that bound is 2 * 132.5 - 20 = 245.
        EXPECT_EQ(ring.label()->center(), ring.fgProgressViewLayer()->center);
    }
}

TEST(CircularProgressViewTest, TheFillRunsOnTheClockAndAStoppedFillLeavesTheRingEmpty) {
    // Created before the ring, so the animation is timed by the virtual clock, and destroyed after
    // it.
    testing::ScopedVirtualClock clock;
    auto delegate = std::make_shared<RingDelegate>();
    auto ring = std::make_shared<CircularProgressView>(Rect(0, 0, 375, 812), 30, Color::whiteColor(),
                                                       Color::blackColor(), "Personalising", delegate);
    ring->layoutIfNeeded();
    auto& fill = *ring->fgProgressViewLayer();
    // The presentation value is what is on screen at this moment of the animation, so the fill can
    // be followed while it runs.
    EXPECT_EQ(fill.presentationStrokeEnd(), 0);
    EXPECT_EQ(ring->bgProgressViewLayer()->strokeEnd(), 1) << "the track is whole";

    ring->runAnimation();
    clock.advance(0.75);
    pump();
    // 0.75 s is half of the 1.5 s fill. A value close to 0.5 also means the ring fills at an even
    // pace.
    EXPECT_NEAR(fill.presentationStrokeEnd(), 0.5, 0.02);
    // Taking the animation away stands for a page that leaves the screen halfway. The delegate
    // hears of it as unfinished, and the ring falls back to empty instead of stopping where it
    // was.
    fill.removeAllAnimations();
    pump();
    EXPECT_EQ(delegate->stops, std::vector<bool>{false});
    EXPECT_EQ(fill.presentationStrokeEnd(), 0);

    ring->runAnimation();
    // 100 steps of 1/60 s make about 1.67 s, enough for a whole fill from the start. A second run
    // after a stopped one must therefore begin again and end as finished.
    for (int i = 0; i < 100; ++i) {
        clock.advance(1.0 / 60);
        pump();
    }
    EXPECT_EQ(delegate->stops, (std::vector<bool>{false, true}));
    EXPECT_EQ(fill.presentationStrokeEnd(), 1) << "full after the fill";
}

TEST_F(WelcomePagesTest, ThePersonalisationPageFillsItsRingOnceAndMovesOn) {
    // Replaces the flags of SetUp, so the welcome page is off and the personalisation page is the
    // only one added.
    scriptFlags({{"ab_personalisation_screen", 1}});
    auto first = std::make_shared<WelcomeTestStepScreen>();
    auto last = std::make_shared<WelcomeTestStepScreen>();
    // Put the personalisation page in the middle so that its next event pages on.
    auto steps = KLVTutorialStepsWithWelcomePages(KLVABTestingService::sharedInstance(), {first});
    // The helper gave {first, personalise}; with `last` appended the ring's page is index 1 of 0
    // to 2. open() is not used because it would leave that page at the end, where its next event
    // closes the tutorial.
    steps.push_back(last);
    pages = steps;
    tutorial = KLVTutorialAssembly::viewTutorial();
    tutorial->moduleInput->configureWithStepsViewControllers(pages);
    shown.present(tutorial);
    auto personalise = std::dynamic_pointer_cast<KlvTutorialPersonalizeViewController>(pages[1]);
    ASSERT_TRUE(personalise);

    // Left by a swipe halfway: the fill stops and does not move the tutorial on.
    ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Forward));
    ASSERT_EQ(page(), 1);
    ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Reverse));
    // 3 s is twice the length of the fill, so a fill still running after the swipe would have
    // ended by now and moved the tutorial off page 0.
    shown.settle(3);
    EXPECT_EQ(page(), 0);

    first->next();
    // Had the fill begun at once it would now be at 0.75 / 1.5 = 0.5. Some of the time may go to
    // the page change, hence the wide bounds of 0.2 and 0.8 below.
    shown.settle(0.75);
    ASSERT_EQ(page(), 1);
    auto ring = personalise->progressView();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->frame(), personalise->view()->bounds());
    EXPECT_EQ(ring->label()->text(), localizedString("onboarding_personalizing_label"));
    const double halfway = ring->fgProgressViewLayer()->presentationStrokeEnd();
    EXPECT_GT(halfway, 0.2);
    EXPECT_LT(halfway, 0.8);
    // The test window is 375 by 812 and the ring covers the whole page, so this is the first case
    // of the geometry test: (375 - 30 - 80) / 2.
    EXPECT_DOUBLE_EQ(ring->fgProgressViewLayer()->radius, 132.5);

    // Together with the 0.75 s before, this is more than a whole fill and a page change need. No
    // button is pressed, so the page can only have moved by the end of the fill.
    shown.settle(1.5);
    EXPECT_EQ(page(), 2) << "moved on by itself";

    // Back by a swipe: full, and it stays.
    ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Reverse));
    ASSERT_EQ(page(), 1);
    // Long enough for another complete fill. Staying on page 1 shows that a finished ring neither
    // runs again nor sends a second next event, which would push the user forward each time they
    // came back.
    shown.settle(3);
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(ring->fgProgressViewLayer()->presentationStrokeEnd(), 1);
}

}  // namespace
}  // namespace kelvra
