// The tutorial container presented over a screen, with stand-in steps: paging by the steps' next
// events (one page per page change, however fast they come), the completion mark on the last page
// however it is reached, swipes within the list that save the sport choice when they leave the
// sport page, and closing with the A/B flags applied and recorded.

#include <gtest/gtest.h>

#include <optional>

#include "app/core/yq_session.h"
#include "app/data/klv_app_config_service.h"
#include "app/onboarding/tutorial/klv_tutorial_module.h"
#include "app/onboarding/tutorial/profile/klv_tutorial_profile_step_module.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "tutorial_test_support.h"

namespace kelvra {
namespace {

using namespace tutorialtest;

class StandInStep final : public KLVTutorialStepInput {};

// One `step` object serves as both the output and the input of the page, and next() raises its
// next event as a real step's button would.
class StandInStepScreen final : public ViewController, public KLVTutorialStepScreen {
public:
    std::shared_ptr<void> tutorialStepOutput() const override { return step; }
    std::shared_ptr<KLVTutorialStepInput> tutorialStepInput() const override { return step; }
    void next() const { KLVTutorialStepGoNext(*step); }
    std::shared_ptr<StandInStep> step = std::make_shared<StandInStep>();
};

// A welcome page that has or has not logged its own event.
class StandInWelcomePage final : public ViewController, public KLVTutorialWelcomePage {
public:
    // The answer is fixed when the page is made, so a test needs one page for each case.
    explicit StandInWelcomePage(bool sent) : sent_(sent) {}
    bool eventHasBeenSent() const override { return sent_; }

private:
    bool sent_;
};

// The sport page's presenter, counting the saves.
class CountingSportOutput final : public KLVTutorialProfileStepViewOutput, public KLVTutorialStepInput {
public:
    void didTriggerViewReadyEvent() override {}
    // Counts instead of saving, so the tests see when the container asks for a save and nothing is
    // stored.
    void saveSelectedActivities() override { ++saves; }
    int saves = 0;
};

class TutorialContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)defaults().remove(kKLVTutorialDidCloseKey);
        analytics->install();
        // An empty map makes each flag read as 0, so a test starts with all of them off unless it
        // scripts its own.
        scriptFlags({});
        // Closing the tutorial can switch the theme, which is shared by the whole process; it is
        // reset both before and after each test.
        KLVAppTheme::setLightColorThemeEnabled(false);
    }
    void TearDown() override {
        analytics->uninstall();
        KLVABTestingService::setConfigValueReader(nullptr);
        KLVAppTheme::setLightColorThemeEnabled(false);
    }
    static UserDefaults& defaults() { return YQSession::session()->defaults(); }
    // A missing key counts as not closed, which is the state SetUp leaves by removing it.
    bool markedClosed() const { return defaults().boolValue(kKLVTutorialDidCloseKey).value_or(false); }

    // Two stand-in steps and a sport page.
    void open(std::optional<KLVTutorialPages> list = std::nullopt) {
        KLVTutorialPages pages;
        if (list) {
            pages = *list;
        } else {
            first = std::make_shared<StandInStepScreen>();
            second = std::make_shared<StandInStepScreen>();
            sport = std::make_shared<KLVTutorialProfileStepViewController>();
            // The page is the real sport controller, so the container recognises it as such, while
            // its output is the counter. The same counter is also the page's step, which lets
            // tests raise its next event directly.
            sport->output = sportOutput;
            pages = {first, second, sport};
        }
        tutorial = KLVTutorialAssembly::viewTutorial();
        // The pages are configured before the container is presented; its first page and the start
        // events are checked right after open() returns.
        tutorial->moduleInput->configureWithStepsViewControllers(pages);
        shown.present(tutorial);
    }
    // Finds the current page by identity in the container's own list. The result is -1 when it is
    // not there, as with an empty list.
    long page() const {
        const auto& pages = tutorial->viewControllers();
        const auto found = std::find(pages.begin(), pages.end(), tutorial->currentPage());
        return found == pages.end() ? -1 : static_cast<long>(found - pages.begin());
    }
    // Returns false when the container has no page in that direction, and then nothing has moved.
    // Otherwise the drag goes to 0.7 or 0.2 of the way, ends as completed or abandoned, and the
    // clock runs until the pages rest.
    bool swipe(PageViewControllerNavigationDirection direction, bool complete) {
        if (!tutorial->pageVC()->beginSwipe(direction)) return false;
        tutorial->pageVC()->updateSwipe(complete ? 0.7 : 0.2);
        tutorial->pageVC()->endSwipe(complete);
        shown.settle();
        return true;
    }
    // The container is presented from the root, so a closed tutorial shows as a root that presents
    // nothing.
    bool closed() const { return shown.root->presentedViewController() == nullptr; }

    // Declared first and so destroyed last: the window may still dismiss an open tutorial after
    // TearDown has put the global state back.
    PresentingWindow shown;
    std::shared_ptr<AnalyticsRecorder> analytics = std::make_shared<AnalyticsRecorder>();
    std::shared_ptr<StandInStepScreen> first, second;
    std::shared_ptr<KLVTutorialProfileStepViewController> sport;
    std::shared_ptr<CountingSportOutput> sportOutput = std::make_shared<CountingSportOutput>();
    std::shared_ptr<KLVTutorialViewController> tutorial;
};

TEST_F(TutorialContainerTest, NextEventsMoveOnePageAtATimeAndTheLastPageMarksTheTutorialClosed) {
    open();
    EXPECT_EQ(page(), 0);
    EXPECT_TRUE(analytics->has("product tutorial_start"));
    EXPECT_TRUE(analytics->has("backend tutorial_start"));
    EXPECT_TRUE(shown.navigation->isNavigationBarHidden());

    first->next();
    first->next();  // while the first change runs: ignored
    shown.settle();
    // Two next events came from page 0, yet the index is 1: the second was dropped, not queued for
    // after the change.
    EXPECT_EQ(page(), 1);
    EXPECT_FALSE(markedClosed());

    second->next();
    shown.settle();
    // Pages run from 0 to 2, so this is the last one. Arriving sets the mark at once, although the
    // tutorial is still on screen.
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(markedClosed());
    EXPECT_FALSE(closed());
    EXPECT_EQ(sportOutput->saves, 0) << "the container saves only when a swipe leaves the sport page";
}

TEST_F(TutorialContainerTest, TheStepConfiguredLastClosesTheTutorialFromAnyPage) {
    open();
    // Page 0 is showing, but the event comes from the step at the end of the list. The container
    // goes by which step sent it, not by which page is visible.
    KLVTutorialStepGoNext(*sportOutput);
    shown.settle();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(analytics->has("product tutorial_complete"));
    EXPECT_FALSE(markedClosed()) << "only reaching the last page marks it";
}

TEST_F(TutorialContainerTest, SwipesStayWithinTheListAndSaveTheSportChoiceWhenLeavingItsPage) {
    open();
    EXPECT_FALSE(swipe(PageViewControllerNavigationDirection::Reverse, true)) << "nothing before the first page";
    ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Forward, true));
    ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Forward, true));
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(markedClosed()) << "reaching the last page by a swipe marks it too";
    EXPECT_FALSE(swipe(PageViewControllerNavigationDirection::Forward, true)) << "nothing after the last page";

    ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Reverse, false));
    // The save belongs to the completed page change: the drag that went back to page 2 leaves the
    // count at 0, and the full one below raises it to 1.
    EXPECT_EQ(sportOutput->saves, 0) << "an abandoned swipe saves nothing";
    EXPECT_EQ(page(), 2);
    ASSERT_TRUE(swipe(PageViewControllerNavigationDirection::Reverse, true));
    EXPECT_EQ(sportOutput->saves, 1);
    EXPECT_EQ(page(), 1);
    EXPECT_FALSE(closed());

    // On again with the button of the middle step.
    second->next();
    shown.settle();
    // The swipe back left the container in step with its pages: the middle step's next event leads
    // from 1 to 2, as it did going forward.
    EXPECT_EQ(page(), 2);
}

TEST_F(TutorialContainerTest, ClosingAppliesAndRecordsTheFlags) {
    // Each flag is tried off and on, so the checks below also prove that a flag that is off
    // changes nothing.
    struct Case {
        bool lightTheme;
        bool mapAfterOnboarding;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        // Each pass starts dark and with an empty record, so neither the theme nor the events of
        // the pass before can satisfy its checks.
        KLVAppTheme::setLightColorThemeEnabled(false);
        analytics->lines.clear();
        scriptFlags({{"ab_light_theme_by_default", c.lightTheme}, {"ab_test_screen_map_after_onboarding", c.mapAfterOnboarding}});
        int mapPosts = 0;
        // The observer holds a reference to mapPosts, which lives for one pass of the loop. It has
        // to be removed before the pass ends, or a later post would write to a dead variable.
        NotificationCenter::defaultCenter().addObserver(this, KLVAppConfigServiceMapAfterOnboardingNotification,
                                                        [&](const Notification&) { ++mapPosts; });
        open();
        KLVTutorialStepGoNext(*sportOutput);
        shown.settle();
        NotificationCenter::defaultCenter().removeObserver(this);

        // The recorder writes identities as text, so a flag that is off is still expected, as
        // "=0", and not left out.
        const std::string flag = c.lightTheme ? "1" : "0";
        EXPECT_TRUE(closed());
        EXPECT_EQ(KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light, c.lightTheme);
        EXPECT_EQ(mapPosts, c.mapAfterOnboarding ? 1 : 0);
        EXPECT_TRUE(analytics->has("identity ab_light_theme_by_default=" + flag)) << flag;
        EXPECT_TRUE(analytics->has("identity ab_test_screen_map_after_onboarding=" + flag)) << flag;
        EXPECT_EQ(analytics->count("backend tutorial_complete"), 1);
    }
}

TEST_F(TutorialContainerTest, AnEmptyListClosesAtOnceAndPagesWithoutAStepStillPage) {
    auto plain = std::make_shared<ViewController>();
    auto last = std::make_shared<StandInStepScreen>();
    open(KLVTutorialPages{plain, last});
    EXPECT_EQ(page(), 0);
    // The first page is a plain controller with no step that could raise a next event, so the
    // container is moved directly.
    tutorial->moveNextPage();
    shown.settle();
    EXPECT_EQ(page(), 1);
    last->next();
    shown.settle();
    EXPECT_TRUE(closed());

    // With no page to show, the container dismisses itself while present() settles, and the root
    // is free again.
    open(KLVTutorialPages{});
    EXPECT_TRUE(closed());
}

TEST_F(TutorialContainerTest, AWelcomePageShowsTheBarWithACloseButtonThatSkipsIt) {
    // The page says whether it has logged its own leaving. The container adds welcome_close only
    // when it has not, so one departure is not counted twice.
    for (const bool sent : {false, true}) {
        analytics->lines.clear();
        auto welcome = std::make_shared<StandInWelcomePage>(sent);
        auto step = std::make_shared<StandInStepScreen>();
        open(KLVTutorialPages{welcome, step});
        EXPECT_FALSE(shown.navigation->isNavigationBarHidden());
        auto item = tutorial->sharedNavigationItem()->leftBarButtonItem();
        ASSERT_TRUE(item);
        auto close = std::dynamic_pointer_cast<Button>(item->customView());
        ASSERT_TRUE(close);
        EXPECT_EQ(close->frame().size, Size(35, 35));

        close->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        shown.settle();
        // On a welcome page the close button leads to the next page and does not end the tutorial.
        // The bar goes away again with the welcome page.
        EXPECT_EQ(page(), 1);
        EXPECT_TRUE(shown.navigation->isNavigationBarHidden());
        EXPECT_EQ(analytics->count("backend welcome_close"), sent ? 0 : 1) << sent;
        EXPECT_FALSE(analytics->has("product welcome_close")) << "the newer logger only";
    }
}

}  // namespace
}  // namespace kelvra
