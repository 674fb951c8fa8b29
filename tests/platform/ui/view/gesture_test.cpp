// Touches through the window: gesture recognisers (tap, long press, pan, swipe), their exclusion
// and simultaneous recognition, failure requirements, and control events.

#include "platform/foundation/run_loop.h"
#include "platform/ui/control.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

// A view that writes down the touches it receives.
class TouchLogView : public View {
public:
    std::vector<std::string>* log = nullptr;
    void touchesBegan(const TouchSet&, const Event*) override { log->push_back("view began"); }
    void touchesMoved(const TouchSet&, const Event*) override { log->push_back("view moved"); }
    void touchesEnded(const TouchSet&, const Event*) override { log->push_back("view ended"); }
    void touchesCancelled(const TouchSet&, const Event*) override { log->push_back("view cancelled"); }
};

class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        view = View::create<TouchLogView>();
        view->log = &log;
        view->setFrame(Rect(0, 0, 300, 300));
        window->addSubview(view);
    }
    void wait(double seconds) {
        clock.advance(seconds);
        while (RunLoop::runPending() > 0) {
        }
    }
    void down(Point p) { window->handlePointer(PointerPhase::Down, p); }
    void move(Point p) {
        wait(1.0 / 60);
        window->handlePointer(PointerPhase::Moved, p);
    }
    void up(Point p) { window->handlePointer(PointerPhase::Up, p); }
    // Writes "<name> <state>" for every action of the recogniser.
    template <class T>
    std::shared_ptr<T> recognizer(const std::string& name, View& on) {
        auto r = std::make_shared<T>([this, name](GestureRecognizer& g) {
            log.push_back(name + " " + toString(g.state()));
        });
        on.addGestureRecognizer(r);
        return r;
    }

    ScopedVirtualClock clock;
    std::vector<std::string> log;
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchLogView> view;
};

using Log = std::vector<std::string>;

TEST_F(GestureTest, TapThatKeepsTouchesAndPanOnOneView) {
    auto tap = recognizer<TapGestureRecognizer>("tap", *view);
    tap->setCancelsTouchesInView(false);
    auto pan = recognizer<PanGestureRecognizer>("pan", *view);

    // A tap: the tap recognises as the finger lifts, the pan fails, the view still gets its touches.
    down({50, 50});
    up({50, 50});
    EXPECT_EQ(log, (Log{"view began", "tap ended", "view ended"}));
    EXPECT_EQ(tap->state(), GestureRecognizerState::Possible);  // reset for the next touches
    log.clear();

    // A drag: the pan begins after 10 points and cancels the view's touches; the tap fails.
    down({50, 50});
    move({55, 50});
    move({62, 50});
    move({72, 50});
    move({90, 50});
    up({90, 50});
    EXPECT_EQ(log, (Log{"view began", "view moved", "view cancelled", "pan began", "pan changed", "pan changed",
                        "pan ended"}));
    log.clear();

    // A pan that keeps the touches too: the view sees the drag to its end.
    pan->setCancelsTouchesInView(false);
    down({50, 50});
    move({70, 50});
    up({70, 50});
    EXPECT_EQ(log, (Log{"view began", "pan began", "view moved", "pan ended", "view ended"}));
}

TEST_F(GestureTest, PanTranslationAndVelocity) {
    Point translation, velocity;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        translation = p.translationInView(view.get());
        velocity = p.velocityInView(view.get());
    });
    view->addGestureRecognizer(pan);
    auto scaled = View::create(Rect(0, 0, 100, 100));
    scaled->setTransform(AffineTransform::scale(2, 2));
    view->addSubview(scaled);

    down({100, 100});
    for (int i = 1; i <= 6; ++i) move({100.0 + 10 * i, 100.0 + 5 * i});  // 600 x 300 points per second
    EXPECT_EQ(translation, Point(60, 30));
    EXPECT_NEAR(velocity.x, 600, 1e-6);
    EXPECT_NEAR(velocity.y, 300, 1e-6);
    // In a view scaled twice the same movement is half as long.
    EXPECT_EQ(pan->translationInView(scaled.get()), Point(30, 15));
    pan->setTranslation(Point(0, 0), view.get());
    move({170, 140});
    EXPECT_EQ(translation, Point(10, 10));
    // A finger that rests before lifting ends without velocity.
    wait(0.3);
    up({170, 140});
    EXPECT_EQ(velocity, Point(0, 0));
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
}

TEST_F(GestureTest, DoubleTapAndASingleTapThatWaitsForIt) {
    auto single = recognizer<TapGestureRecognizer>("single", *view);
    auto twice = recognizer<TapGestureRecognizer>("double", *view);
    twice->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(twice);

    // One tap: the single tap waits until the double tap gives up (0.35 s later).
    down({50, 50});
    up({50, 50});
    EXPECT_EQ(log, (Log{"view began"}));
    wait(0.3);
    EXPECT_EQ(log, (Log{"view began"}));
    wait(0.1);
    EXPECT_EQ(log, (Log{"view began", "view cancelled", "single ended"}));
    log.clear();

    // Two taps: the double tap recognises, the single one fails.
    wait(1);
    down({50, 50});
    up({50, 50});
    wait(0.1);
    down({52, 50});
    up({52, 50});
    EXPECT_EQ(log, (Log{"view began", "view began", "view cancelled", "double ended"}));
    log.clear();

    // The second tap too late: two single taps.
    wait(1);
    down({50, 50});
    up({50, 50});
    wait(0.5);
    down({50, 50});
    up({50, 50});
    wait(0.5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "single ended"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "double ended"), 0);
}

TEST_F(GestureTest, LongPress) {
    auto press = recognizer<LongPressGestureRecognizer>("press", *view);
    press->setCancelsTouchesInView(false);
    down({50, 50});
    wait(0.49);
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible);
    wait(0.02);
    move({80, 50});
    up({80, 50});
    // Recognisers see each change before the view does.
    EXPECT_EQ(log, (Log{"view began", "press began", "press changed", "view moved", "press ended", "view ended"}));
    log.clear();
    // Too short, or moved too far before the time: nothing.
    down({50, 50});
    wait(0.2);
    up({50, 50});
    down({50, 50});
    move({65, 50});
    wait(1);
    up({65, 50});
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& s) { return s.rfind("press", 0) == 0; }), 0);
}

TEST_F(GestureTest, SwipeDirections) {
    struct Case {
        const char* name;
        unsigned direction;
        Point to;
        double seconds;
        bool recognised;
    } cases[] = {
        {"right", SwipeGestureRecognizer::Right, {170, 110}, 0.1, true},
        {"left when only right is allowed", SwipeGestureRecognizer::Right, {30, 100}, 0.1, false},
        {"left", SwipeGestureRecognizer::Left | SwipeGestureRecognizer::Up, {30, 100}, 0.1, true},
        {"down", SwipeGestureRecognizer::Down, {100, 170}, 0.1, true},
        {"too slow", SwipeGestureRecognizer::Right, {170, 100}, 0.7, false},
        {"too short", SwipeGestureRecognizer::Right, {140, 100}, 0.1, false},
        {"too slanted", SwipeGestureRecognizer::Right, {160, 140}, 0.1, false},
    };
    for (const auto& c : cases) {
        int recognised = 0;
        auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++recognised; });
        swipe->setDirection(c.direction);
        view->addGestureRecognizer(swipe);
        down({100, 100});
        const int steps = 4;
        for (int i = 1; i <= steps; ++i) {
            wait(c.seconds / steps - 1.0 / 60);
            move({100 + (c.to.x - 100) * i / steps, 100 + (c.to.y - 100) * i / steps});
        }
        up(c.to);
        EXPECT_EQ(recognised, c.recognised ? 1 : 0) << c.name;
        view->removeGestureRecognizer(swipe.get());
        wait(1);
    }
}

class BothPans : public GestureRecognizerDelegate {
public:
    bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return true; }
};

TEST_F(GestureTest, SimultaneousRecognitionNeedsTheDelegate) {
    auto inner = View::create(Rect(0, 0, 100, 100));
    view->addSubview(inner);
    auto innerPan = recognizer<PanGestureRecognizer>("inner", *inner);
    auto outerPan = recognizer<PanGestureRecognizer>("outer", *view);
    auto drag = [&] {
        down({50, 50});
        move({70, 50});
        up({70, 50});
    };
    drag();
    // The recogniser nearest the touched view wins.
    EXPECT_EQ(log, (Log{"view began", "view cancelled", "inner began", "inner ended"}));
    log.clear();
    auto both = std::make_shared<BothPans>();
    outerPan->setDelegate(both);
    drag();
    EXPECT_EQ(log, (Log{"view began", "view cancelled", "inner began", "outer began", "inner ended", "outer ended"}));
}

TEST_F(GestureTest, ControlEvents) {
    auto control = View::create<Control>(Rect(50, 50, 100, 40));
    view->addSubview(control);
    std::vector<unsigned> events;
    control->addAction([&](Control&, unsigned e) { events.push_back(e); }, ControlEvent::AllEvents);
    using namespace ControlEvent;

    down({60, 60});
    EXPECT_TRUE(control->isHighlighted());
    up({60, 60});
    EXPECT_EQ(events, (std::vector<unsigned>{TouchDown, TouchUpInside}));
    EXPECT_FALSE(control->isHighlighted());
    events.clear();

    // Out beyond the 70-point margin and back.
    wait(1);
    down({60, 60});
    move({60, 150});
    move({60, 170});
    move({60, 100});
    up({300, 60});
    EXPECT_EQ(events, (std::vector<unsigned>{TouchDown, TouchDragInside, TouchDragOutside, TouchDragExit,
                                             TouchDragInside, TouchDragEnter, TouchUpOutside}));
    events.clear();

    // A tap recogniser above the control leaves it its tap; a pan above it cancels its touch.
    wait(1);
    auto tap = recognizer<TapGestureRecognizer>("tap", *view);
    down({60, 60});
    up({60, 60});
    EXPECT_EQ(events, (std::vector<unsigned>{TouchDown, TouchUpInside}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "tap ended"), 0);
    events.clear();
    recognizer<PanGestureRecognizer>("pan", *view);
    wait(1);
    down({60, 60});
    move({90, 60});
    up({90, 60});
    EXPECT_EQ(events, (std::vector<unsigned>{TouchDown, TouchCancel}));
    events.clear();

    // A disabled control sends nothing.
    control->setEnabled(false);
    wait(1);
    down({60, 60});
    up({60, 60});
    EXPECT_TRUE(events.empty());
}

TEST_F(GestureTest, TapCountOfQuickTaps) {
    std::vector<int> counts;
    struct CountView : View {
        std::vector<int>* counts;
        void touchesBegan(const TouchSet& t, const Event*) override { counts->push_back(t.front()->tapCount()); }
    };
    auto v = View::create<CountView>();
    v->counts = &counts;
    v->setFrame(Rect(0, 0, 300, 300));
    window->addSubview(v);
    for (double gap : {0.0, 0.2, 0.2, 0.5}) {
        wait(gap);
        down({10, 10});
        up({10, 10});
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1}));
}

}  // namespace
}  // namespace kelvra
