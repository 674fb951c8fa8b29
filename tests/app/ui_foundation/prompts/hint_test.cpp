// Hints: the rules kept in user defaults, the one-at-a-time life of a hint on the clock, and the
// bubble's placement next to its target.

#include <memory>
#include <string>

#include "app/core/yq_session.h"
#include "app/ui_foundation/prompts/yq_hint.h"
#include "platform/foundation/user_defaults.h"
#include "prompts_fixture.h"

namespace kelvra {
namespace {

using testing::UiTest;

// Drives hints on a virtual clock and checks both the rules that decide whether one may show and
// the bubble that is drawn. The rule tests call YQHint's static functions, whose state lives in
// user defaults and in a single current hint, so SetUp() clears both before each test. Time moves
// only through step(), which lets a test stand just before or after a fade, the timed close or the
// day's limit. The bubble tests skip those rules, build YQHintView and YQHintBoxView directly and
// compare their frames after a layout pass.
class HintTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto& defaults = UserDefaults::standard();
        // Results kept by an earlier test would otherwise decide this one: a stored type, a text
        // already shown or a recent showing each block a hint.
        for (const auto& key : {kHintTypeKey, kHintsShowed, kLastTimeHintShowedKey}) (void)defaults.remove(key);
        YQHint::resetCurrentHint();
        // A count of 1 yields the every-day type, so hints are allowed unless a test says
        // otherwise.
        setLaunches(1);
        host = View::create(Rect(0, 0, 375, 600));
        window->addSubview(host);
        target = View::create(Rect(150, 100, 60, 30));
        host->addSubview(target);
    }
    void TearDown() override { YQHint::resetCurrentHint(); }
    static void setLaunches(std::int64_t count) { YQSession::session()->setNumberOfLaunches(count); }
    // Subject, host, target and arrow position stay the same, so the text alone tells one request
    // from another.
    void show(const std::string& text) {
        YQHint::showHintWithSubject("Tip", text, host, target, YQHintArrowPosition::Top);
    }

    std::shared_ptr<Window> window = makeWindow();
    std::shared_ptr<View> host;
    std::shared_ptr<View> target;
};

TEST_F(HintTest, TheTypeIsDecidedOnceFromTheLaunchCounter) {
    const struct {
        std::int64_t launches;
        std::string type;
    } cases[] = {{0, kHintTypeEveryDay}, {1, kHintTypeEveryDay}, {2, kHintTypeNone}, {7, kHintTypeNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launches);
        (void)UserDefaults::standard().remove(kHintTypeKey);
        // The stored type was removed just above, so the next hintType() call has to decide afresh
        // from this count.
        setLaunches(c.launches);
        EXPECT_EQ(YQHint::hintType(), c.type);
        EXPECT_EQ(UserDefaults::standard().string(kHintTypeKey), c.type);
        EXPECT_EQ(YQHint::shouldShowHints(), c.type != kHintTypeNone);
        // Later launches change nothing.
        setLaunches(c.launches == 0 ? 5 : 0);
        // For 0 the count has become 5, and for 2 and 7 it has become 0, which would decide the
        // other way if the stored type did not win.
        EXPECT_EQ(YQHint::hintType(), c.type);
    }
}

TEST_F(HintTest, NoHintEverOnADeviceThatHadLaunchedBefore) {
    setLaunches(2);
    show("Pull to refresh");
    EXPECT_EQ(YQHint::currentHint(), nullptr);
    // The one subview is the target from SetUp().
    EXPECT_EQ(host->subviews().size(), 1u);
    // The list of shown texts is not even created when a hint is refused, so the text is not used
    // up.
    EXPECT_FALSE(UserDefaults::standard().array(kHintsShowed));
}

TEST_F(HintTest, AtMostOneADayAndEachTextOnce) {
    show("Pull to refresh");
    auto first = YQHint::currentHint();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), host.get());
    // The hint is in the host at once but transparent; the fade-in comes later.
    EXPECT_EQ(first->alpha(), 0);
    // While it shows, any other request is ignored and not recorded.
    show("Tap a day");
    EXPECT_EQ(YQHint::currentHint(), first);
    first->didTap();
    step(0.5);
    EXPECT_EQ(YQHint::currentHint(), nullptr);
    EXPECT_EQ(first->superview(), nullptr);
    // Only the first text is listed, which shows that the request made meanwhile left no trace.
    EXPECT_EQ(UserDefaults::standard().array(kHintsShowed), nlohmann::json::array({"Pull to refresh"}));

    // The day runs from showing the first, though it closed at once.
    step(86400 - 2, 4);
    // Four large frames replace the default of 20 a second, which would be over 1.7 million here.
    // Since the showing, 0.5 + 86398 = 86398.5 seconds have passed, less than the day's 86400.
    EXPECT_FALSE(YQHint::canShowHintWithText("Tap a day"));
    show("Tap a day");
    EXPECT_EQ(YQHint::currentHint(), nullptr);
    // Now 86400.5 seconds have passed, so a new text is allowed while the one already shown stays
    // refused.
    step(2, 4);
    EXPECT_TRUE(YQHint::canShowHintWithText("Tap a day"));
    EXPECT_FALSE(YQHint::canShowHintWithText("Pull to refresh"));
    show("Tap a day");
    ASSERT_TRUE(YQHint::currentHint());
    EXPECT_EQ(YQHint::lastTimeHintShowed()->timeIntervalSince1970(), clock.clock().now());
}

TEST_F(HintTest, FadesInAndClosesItselfAfterAboutSixSeconds) {
    show("Pull to refresh");
    auto hint = YQHint::currentHint();
    ASSERT_TRUE(hint);
    step(0.45);
    EXPECT_EQ(hint->presentationAlpha(), 0);
    // Fades in from 0.5 s to 0.9 s (a frame's slack on each step).
    step(0.5);
    EXPECT_EQ(hint->presentationAlpha(), 1);
    step(4.8);
    // 5.75 seconds after the request the hint is still fully visible. At 6.15 it is fading and at
    // 6.65 it is gone, so the timed close starts between the first two.
    EXPECT_EQ(YQHint::currentHint(), hint);
    EXPECT_EQ(hint->presentationAlpha(), 1);
    step(0.4);
    EXPECT_LT(hint->presentationAlpha(), 1);
    step(0.5);
    EXPECT_EQ(YQHint::currentHint(), nullptr);
    EXPECT_EQ(hint->superview(), nullptr);
}

TEST_F(HintTest, AnEarlyTapClosesAndTheTimedCloseSparesANewerHint) {
    show("Pull to refresh");
    auto first = YQHint::currentHint();
    step(1);
    first->didTap();
    step(0.5);
    ASSERT_EQ(YQHint::currentHint(), nullptr);
    // A newer hint (the day's limit moved back) is on screen when the first one's timer runs out.
    YQHint::setLastTimeHintShowed(Date(clock.clock().now() - 2 * 86400));
    // The second hint starts 1.5 seconds after the first.
    show("Tap a day");
    auto second = YQHint::currentHint();
    ASSERT_TRUE(second);
    // This reaches 6.3 seconds after the first request, past that hint's timed close, while the
    // second hint is only 4.8 seconds old and not yet due.
    step(4.8);
    EXPECT_EQ(YQHint::currentHint(), second);
    EXPECT_EQ(second->superview(), host.get());
    EXPECT_EQ(second->presentationAlpha(), 1);
}

TEST_F(HintTest, LayoutWithoutAHintDoesNothing) {
    // No hint is current here, so the call must simply return.
    YQHint::layoutHintView();
    show("Pull to refresh");
    auto hint = YQHint::currentHint();
    // The first pass sizes the hint, which asks for one more.
    hint->layoutIfNeeded();
    hint->layoutIfNeeded();
    // With the layout settled, the flag found after the next call can only come from
    // layoutHintView().
    EXPECT_FALSE(hint->needsLayout());
    YQHint::layoutHintView();
    EXPECT_TRUE(hint->needsLayout());
}

// Places bubbles in a parent of 375 x 600 and compares frames, without a current hint or stored
// rules.
class HintBubbleTest : public UiTest {
protected:
    // Adds the target before the hint, so the bubble lies in front, and lays out the parent so
    // that the frames can be read on return.
    std::shared_ptr<YQHintView> place(Rect targetFrame, std::int32_t position, const std::string& text = "Tap here") {
        auto target = View::create(targetFrame);
        parent->addSubview(target);
        auto hint = std::make_shared<YQHintView>("", text, parent, target, position);
        parent->addSubview(hint);
        parent->layoutIfNeeded();
        return hint;
    }
    std::shared_ptr<View> parent = View::create(Rect(0, 0, 375, 600));
};

TEST_F(HintBubbleTest, StaysInsideTheParent) {
    // Measured once from a first bubble. The cases use the same text, so each must come out at
    // this size wherever its target is.
    const Size size = place(Rect(150, 100, 40, 40), 1)->frame().size;
    const struct {
        const char* name;
        Rect target;
        std::int32_t position;
        Point origin;
        double arrowX;  // in the hint; -1: right-aligned 20 points before its end
    } cases[] = {
        {"left edge, below the target", Rect(0, 100, 20, 20), 1, Point(7, 126), 10},
        {"right edge, below the target", Rect(355, 100, 20, 20), 5, Point(375 - 7 - size.width, 126), -1},
        {"too low: flush with the bottom", Rect(150, 580, 40, 20), 1, Point((170 - size.width / 2), 600 - size.height),
         170 - (170 - size.width / 2) - 10},
        {"above the target", Rect(150, 300, 40, 40), 2, Point(170 - size.width / 2, 320 - 16 - size.height),
         170 - (170 - size.width / 2) - 10},
        {"too high above: 7 points under the top", Rect(150, 0, 40, 20), 2, Point(170 - size.width / 2, 7),
         170 - (170 - size.width / 2) - 10},
    };
    // Vertical places count from the target's middle: 110 + 16 = 126 below it, 320 - 16 - height
    // above it. Sideways the bubble centres on the target but stays 7 points inside the parent,
    // and the arrow, 20 wide, starts 10 points left of the target's middle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hint = place(c.target, c.position);
        EXPECT_EQ(hint->frame().origin, c.origin);
        EXPECT_EQ(hint->frame().size, size);
        const Rect arrow = hint->arrowImageView()->frame();
        EXPECT_EQ(arrow.size, Size(20, 10));
        EXPECT_EQ(arrow.minX(), c.arrowX < 0 ? size.width - 20 : c.arrowX);
        // The arrow sits in the top band, or right under the box.
        EXPECT_EQ(arrow.minY(), c.position == 2 ? size.height : 0);
        // The box leaves a 10-point band at the top for every position. For position 2 the arrow
        // starts at the hint's full height, outside its own bounds.
        EXPECT_EQ(hint->boxView()->frame(), Rect(0, 10, size.width, size.height - 10));
        EXPECT_EQ(parent->subviews().back().get(), hint.get());
        hint->removeFromSuperview();
    }
}

TEST_F(HintBubbleTest, SidePositionsKeepTheirPlaceAndZeroHasNoArrow) {
    for (std::int32_t position : {0, 3, 4}) {
        SCOPED_TRACE(position);
        auto target = View::create(Rect(100, 100, 40, 40));
        auto hint = std::make_shared<YQHintView>("", "Tap here", parent, target, position);
        // This frame is set by hand; for these positions the layout must leave its origin alone.
        hint->setFrame(Rect(30, 40, 200, 60));
        parent->addSubview(hint);
        parent->layoutIfNeeded();
        EXPECT_EQ(hint->frame().origin, Point(30, 40));
        EXPECT_EQ(hint->arrowImageView()->image().has_value(), position != 0);
    }
    // A tap without a block does nothing; with one it runs it.
    auto hint = place(Rect(100, 100, 40, 40), 1);
    hint->didTap();
    int taps = 0;
    hint->setTapBlock([&] { ++taps; });
    hint->didTap();
    EXPECT_EQ(taps, 1);
}

TEST_F(HintBubbleTest, TheBoxIsItsLabelsPlusPadding) {
    auto target = View::create(Rect(100, 100, 40, 40));
    for (const bool withSubject : {true, false}) {
        SCOPED_TRACE(withSubject);
        YQHintBoxView box(withSubject ? "Wind rose" : "", "Shows where the wind comes from, hour by hour.", parent,
                          target, 1);
        ASSERT_EQ(box.subjectLabel() != nullptr, withSubject);
        // Labels get the offered 300 less 8 points of padding on each side, 284, and practically
        // unlimited height. Without a subject there is no label to ask, so its size counts as
        // zero.
        const Size subject = withSubject ? box.subjectLabel()->sizeThatFits(Size(284, 1e9)) : Size();
        const Size text = box.descriptionLabel()->sizeThatFits(Size(284, 1e9));
        const Size size = box.sizeThatFits(Size(300, 10));
        EXPECT_EQ(size, Size(std::max(subject.width, text.width) + 16, subject.height + text.height + 16));
        box.setFrame(Rect(Point(), size));
        box.layoutIfNeeded();
        EXPECT_EQ(box.descriptionLabel()->frame().origin, Point(8, withSubject ? 8 + subject.height : 0));
        EXPECT_EQ(box.backgroundColor(), Color::fromHex(0x4E82FE));
    }
}

}  // namespace
}  // namespace kelvra
