// The pan-to-dismiss transition driven by a finger (progress, finish or cancel, logging, the
// gesture rules) and the slide-up sheet.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/ui_foundation/transitions/pan_dismiss_animator.h"
#include "app/ui_foundation/transitions/slideup_animator.h"
#include "platform/ui/presentation_controller.h"
#include "screen_fixture.h"

namespace kelvra {
namespace {

using testing::ScreenFixture;

// Records the events that reach both loggers.
class EventRecorder : public KLVAnalyticsWorkerInterface {
public:
    // The tests look at event names only, so the user is ignored.
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override { analytics.push_back(event->eventName()); }
    std::vector<std::string> analytics;
    // Filled by the sink that SetUp installs, not by sendEvent. Two lists show which of the two
    // loggers an event went through.
    std::vector<std::string> backend;
};

// The router of a screen that closes with a pan: a new animator per dismissal, the interaction
// only while a pan drives it.
class PanRouter : public ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ViewController>&) override {
        // Counts the dismissals that were started, so a test can tell one that never began from
        // one that was cancelled.
        ++animators;
        return std::make_shared<KLVPanDismissAnimator>();
    }
    std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<AnimatedTransitioning>&) override {
        // With null the dismissal runs on its own clock. Handing out the interaction while no
        // finger drives it would leave the transition waiting for progress that never comes.
        return interactive && interactive->isInteractive() ? interactive : nullptr;
    }
    std::shared_ptr<KLVPanDismissAnimatorInteractive> interactive;
    int animators = 0;
};

class PanDismissTest : public ::testing::Test {
protected:
    // Connects the recorder to both loggers and shows the screen that the pan closes. The loggers
    // are shared by the process, so TearDown undoes both connections.
    void SetUp() override {
        recorder = std::make_shared<EventRecorder>();
        KLVEventLogger::logger()->analyticsManager()->addWorker(recorder);
        // The sink holds the recorder itself rather than the fixture, so the recorder lives as
        // long as the sink may be called.
        auto sink = recorder;
        KLVEventLoggerNew::logger();  // made first: making it installs the upload's sink
        KLVEventLoggerNew::setEventSink([sink](const std::string& name, Date, const nlohmann::json&) {
            sink->backend.push_back(name);
        });
        reports = ViewController::create();
        reports->view()->setBackgroundColor(Color::whiteColor());
        reports->setModalPresentationStyle(ModalPresentationStyle::Custom);
        reports->setTransitioningDelegate(router);
        // Shown without animation, so no appearance is under way when a test starts to drag.
        screen.root->presentViewController(reports, false);
        // Until this is set, the router gives every dismissal a null interaction.
        router->interactive = KLVPanDismissAnimatorInteractive::initWithViewController(reports);
    }
    void TearDown() override {
        // A worker left in place would go on recording the events of later tests.
        KLVEventLogger::logger()->analyticsManager()->removeWorker(recorder);
        KLVEventLoggerNew::setEventSink(nullptr);
    }
    bool presented() const { return screen.root->presentedViewController() == reports; }

    // A quarter of 812 is 203 points, the distance the pans below have to exceed.
    ScreenFixture screen{Size(375, 812)};
    std::shared_ptr<PanRouter> router = std::make_shared<PanRouter>();
    std::shared_ptr<ViewController> reports;
    std::shared_ptr<EventRecorder> recorder;
};

// Progress is (distance + root of the downward speed) / height, kept within 0 and 1. For 50 points
// at 2,500 pt/s on a height of 400 it is (50 + 50) / 400 = 0.25.
TEST(PanDismissProgressTest, DistancePlusRootOfDownwardSpeedOverHeight) {
    struct Case {
        double ty, vy, height;
        float expected;
    } cases[] = {
        {203, 0, 812, 0.25f},           // a quarter: not beyond it
        {50, 2500, 400, 0.25f},         // a flick of 2,500 pt/s adds 50 points
        {300, -1500, 800, 0.375f},      // upward speed adds nothing (its root is not a number)
        {-80, 0, 800, 0.0f},            // dragged up
        {700, 10000, 800, 1.0f},        // clamped
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(KLVPanDismissAnimatorInteractive::progressFor(c.ty, c.vy, c.height), c.expected)
            << c.ty << " " << c.vy << " " << c.height;
    }
}

TEST_F(PanDismissTest, PanBeyondAQuarterFinishesAndLogsOnceInEachLogger) {
    screen.down(Point(180, 200));
    // Ends 300 points down. 300 / 812 is about 0.37, so the distance alone is beyond a quarter and
    // the speed isn't needed.
    for (int i = 1; i <= 20; ++i) screen.move(Point(180, 200 + i * 15), 0.05);  // slow: 300 pt/s
    EXPECT_TRUE(router->interactive->isInteractive());
    // The screen follows the finger: scaled down part of the way.
    const AffineTransform shown = reports->view()->presentationTransform();
    // Loose bounds: the scale must have left 1 and must not have reached its end of 0.01, whatever
    // the exact curve.
    EXPECT_LT(shown.a, 0.8);
    EXPECT_GT(shown.a, 0.2);
    screen.up(Point(180, 500));
    screen.run(1);
    EXPECT_FALSE(presented());
    // Has to be reset, or the router would treat the next dismissal as driven by a finger.
    EXPECT_FALSE(router->interactive->isInteractive());
    // Comparing the whole list also catches an event that is logged twice.
    EXPECT_EQ(recorder->analytics, std::vector<std::string>{"reports_view_close_with_pan"});
    EXPECT_EQ(recorder->backend, std::vector<std::string>{"reports_view_close_with_pan"});
}

TEST_F(PanDismissTest, ShortSlowPanCancelsAndTheScreenComesBack) {
    const Rect before = reports->view()->frame();
    // 100 points are 103 short of the quarter, and only a speed above 10,000 pt/s would have a
    // root that large. This slow pan stays far below that.
    screen.drag(Point(180, 200), Point(180, 300), 10, 0.05);
    screen.run(1);
    EXPECT_TRUE(presented());
    // The animation sets its end values on the view, a tiny frame moved down. A cancelled pan
    // therefore has to bring back frame, alpha and transform, not just stop.
    EXPECT_EQ(reports->view()->frame(), before);
    EXPECT_DOUBLE_EQ(reports->view()->alpha(), 1);
    EXPECT_TRUE(reports->view()->transform().isIdentity());
    EXPECT_TRUE(recorder->analytics.empty());
    EXPECT_TRUE(recorder->backend.empty());
}

TEST_F(PanDismissTest, LongDragReleasedWhileMovingUpStillFinishes) {
    screen.down(Point(180, 100));
    // Goes down 500 points, to y = 600, before the finger turns back.
    for (int i = 1; i <= 10; ++i) screen.move(Point(180, 100 + i * 50), 0.05);
    // A quick move back up just before lifting: the speed is upward.
    screen.move(Point(180, 560), 0.02);
    // 40 points up in 0.02 s is an upward speed of 2,000 pt/s. The root of a negative number is
    // NaN, and a NaN in the sum would make every comparison with a quarter false.
    screen.move(Point(180, 520), 0.02);
    screen.up(Point(180, 520));
    screen.run(1);
    EXPECT_FALSE(presented()) << "420 of 812 points is beyond a quarter whatever the speed";
    EXPECT_EQ(recorder->backend.size(), 1u);
}

TEST_F(PanDismissTest, SidewaysOrUpwardPanStartsNothingAndInnerPansWaitForTheDownwardOne) {
    // Covers y from 100 to 700, so every drag in this test starts on the list and both recognisers
    // see it.
    auto list = View::create(Rect(0, 100, 375, 600));
    reports->view()->addSubview(list);
    std::vector<std::string> listPans;
    list->addGestureRecognizer(std::make_shared<PanGestureRecognizer>(
        [&](GestureRecognizer& g) { listPans.push_back(toString(g.state())); }));

    screen.drag(Point(100, 300), Point(300, 310));  // sideways
    screen.drag(Point(100, 500), Point(110, 300));  // upward
    screen.run(1);
    EXPECT_TRUE(presented());
    // No animator was asked for, so the dismissal was never started, which is more than the screen
    // merely being back.
    EXPECT_EQ(router->animators, 0);
    EXPECT_FALSE(listPans.empty()) << "the list scrolls when the dismissal pan fails";

    // The sideways and upward drags have filled the list, so it is emptied before the downward
    // one.
    listPans.clear();
    // 400 of 812 points is nearly half the height, enough to finish.
    screen.drag(Point(100, 200), Point(100, 600), 10, 0.05);
    screen.run(1);
    EXPECT_FALSE(presented());
    EXPECT_TRUE(listPans.empty()) << "the list's pan waits for the dismissal pan, which recognised";
}

TEST_F(PanDismissTest, DismissalWithoutPanRunsTheSameAnimation) {
    // No finger is involved, so the router gives no interaction and the animation runs by time
    // alone.
    reports->dismissViewControllerAnimated(true);
    screen.run(0.15);
    View* view = reports->view().get();
    const Rect frame = view->frame();
    // The view's frame includes its transform, so the scale of 0.01 shows in the size while the
    // fade is still running.
    EXPECT_EQ(frame.size, Size(375 * 0.01, 812 * 0.01)) << "model values are the end values";
    // The full-size frame starts at 406, so its centre is at 406 + 406 = 812. Scaling about the
    // centre leaves that point where it is.
    EXPECT_NEAR(view->center().y, 406 + 406, 1e-9) << "origin y moves to half the height";
    EXPECT_GT(view->presentationAlpha(), 0.3);
    EXPECT_LT(view->presentationAlpha(), 1);
    screen.run(0.2);
    EXPECT_FALSE(presented());
    EXPECT_EQ(router->animators, 1);
}

// --- Slide-up sheet

class SlideupRouter : public ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(const std::shared_ptr<ViewController>&,
                                                                           const std::shared_ptr<ViewController>&,
                                                                           const std::shared_ptr<ViewController>&) override {
        // The same animator serves both directions, so the flag must be set before each hand-over.
        // Left over from the presentation, it would make the dismissal run as an appearance.
        animator->appearing = true;
        return animator;
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ViewController>&) override {
        animator->appearing = false;
        return animator;
    }
    std::shared_ptr<KLVSlideupAnimator> animator;
};

TEST(SlideupTest, SheetShowsItsHeightAboveTheBottomAndASwipeDownClosesIt) {
    // Runs the whole life of a sheet for both heights, 335 and 260, with a new screen and animator
    // each time.
    for (bool colorProfiles : {true, false}) {
        ScreenFixture screen(Size(375, 667));
        const double height = KLVSlideupAnimator::mapSettingsHeight(colorProfiles);
        EXPECT_EQ(height, colorProfiles ? 335 : 260);
        auto router = std::make_shared<SlideupRouter>();
        router->animator = KLVSlideupAnimator::initWithMaxHeight(height);
        auto settings = ViewController::create();
        settings->view()->setBackgroundColor(Color::whiteColor());
        settings->setModalPresentationStyle(ModalPresentationStyle::Custom);
        settings->setTransitioningDelegate(router);
        screen.root->presentViewController(settings, true);
        // Caught in mid-slide: the top edge is between the bottom of the screen and its resting
        // place. The next 0.1 s completes the slide.
        screen.run(0.075);
        const double midway = settings->view()->presentationFrame().minY();
        EXPECT_GT(midway, 667 - height);
        EXPECT_LT(midway, 667);
        screen.run(0.1);
        // The view keeps the full height of the screen and is only shifted down. With 335 its top
        // is at 332, and the part below the screen's edge stays out of sight.
        EXPECT_EQ(settings->view()->frame(), Rect(0, 667 - height, 375, 667));
        EXPECT_EQ(settings->view()->layer().cornerRadius(), 10);
        EXPECT_EQ(router->animator->presentedViewController(), settings);

        // A quick stroke down on the visible part.
        screen.drag(Point(180, 667 - height + 40), Point(180, 667 - height + 140), 4, 0.02);
        screen.run(0.5);
        EXPECT_EQ(screen.root->presentedViewController(), nullptr);
        // After closing, the view is left just below the screen, where the slide ended.
        EXPECT_EQ(settings->view()->frame().minY(), 667);
        // The animator must let go of the sheet once it is closed, which is what makes the further
        // close below a call without effect.
        EXPECT_EQ(router->animator->presentedViewController(), nullptr);
        router->animator->closePresentedViewController();  // nothing left to close
        screen.run(0.5);
        EXPECT_EQ(screen.root->presentedViewController(), nullptr);
    }
}

// As every sheet, the slide-up sheet closes on a tap above it; a tap on the sheet keeps it.
TEST(SlideupTest, ATapAboveTheSheetClosesIt) {
    ScreenFixture screen(Size(375, 667));
    auto router = std::make_shared<SlideupRouter>();
    router->animator = KLVSlideupAnimator::initWithMaxHeight(260);
    auto settings = ViewController::create();
    settings->setModalPresentationStyle(ModalPresentationStyle::Custom);
    settings->setTransitioningDelegate(router);
    screen.root->presentViewController(settings, true);
    screen.run(0.5);
    ASSERT_EQ(screen.root->presentedViewController(), settings);

    // The sheet reaches from 667 - 260 = 407 to the bottom, so y = 567 is on it.
    screen.tap(Point(180, 667 - 100));
    screen.run(0.5);
    EXPECT_EQ(screen.root->presentedViewController(), settings);

    // y = 200 is above the sheet's top of 407.
    screen.tap(Point(180, 200));
    screen.run(0.5);
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
    EXPECT_EQ(settings->view()->frame().minY(), 667);
}

}  // namespace
}  // namespace kelvra
