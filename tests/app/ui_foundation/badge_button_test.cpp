// Badges and their coordinator, the badge button with its markers and hit slop, the hit-slop view
// and the expandable panel.

#include "app/ui_foundation/badge.h"
#include "app/ui_foundation/new_button.h"
#include "app/ui_foundation/pop_expanded_view.h"
#include "app/styles/app_theme.h"
#include "platform/ui/animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvra {
namespace {

TEST(BadgeTest, ShortTextIsACircleLongTextAPill) {
    YQBadge badge;
    EXPECT_EQ(badge.padding(), 4);
    EXPECT_DOUBLE_EQ(badge.alpha(), 0.8);
    badge.setTitle("7");
    const Size seven = badge.sizeThatFits(Size(100, 100));
    // A single digit is narrower than the badge is high, so the width is raised to the height.
    // Three digits outgrow it and widen the badge while the height stays.
    EXPECT_EQ(seven.width, seven.height);
    badge.setTitle("128");
    const Size pill = badge.sizeThatFits(Size(100, 100));
    EXPECT_GT(pill.width, pill.height);
    EXPECT_EQ(pill.height, seven.height);

    badge.setFrame(Rect(Point(), pill));
    badge.layoutIfNeeded();
    // Half the height gives round ends, and a full circle when the badge is square.
    EXPECT_EQ(badge.layer().cornerRadius(), pill.height / 2);
    EXPECT_EQ(badge.label().frame(), badge.bounds());
}

struct BadgeFixture : ::testing::Test {
    std::shared_ptr<View> host = View::create<View>(Rect(0, 0, 300, 300));
    std::shared_ptr<View> attached = View::create<View>(Rect(100, 100, 40, 20));
    std::shared_ptr<View> badge = View::create<View>(Rect(0, 0, 10, 10));
    KLVBadgeCoordinator coordinator;

    // The attached view needs a superview before the coordinator is used, since that is where the
    // badge is put.
    void SetUp() override { host->addSubview(attached); }
};

TEST_F(BadgeFixture, CentresOnTheTopRightCornerInTheSuperview) {
    coordinator.setAttachedView(attached);
    coordinator.setBadgeView(badge);
    EXPECT_EQ(badge->superview(), host.get());
    // A plain view fits its own size: the 10 x 10 badge is centred on (140, 100).
    EXPECT_EQ(badge->frame(), Rect(135, 95, 10, 10));

    coordinator.setOffset(Point(-4, 4));
    // The offset moves the centre from the corner at (140, 100) to (136, 104), and does so at
    // once, without a call to layout().
    EXPECT_EQ(badge->center(), Point(140 - 4, 100 + 4));
}

TEST_F(BadgeFixture, HidingTheAttachedViewRemovesTheBadge) {
    coordinator.setAttachedView(attached);
    coordinator.setBadgeView(badge);
    attached->setHidden(true);
    // The tests call layout() after each change of the hidden flag; the badge is then taken out of
    // the host, not just hidden.
    coordinator.layout();
    EXPECT_EQ(badge->superview(), nullptr);
    attached->setHidden(false);
    coordinator.layout();
    EXPECT_EQ(badge->superview(), host.get());

    // A new badge takes the place of the old one.
    auto other = View::create<View>();
    coordinator.setBadgeView(other);
    EXPECT_EQ(badge->superview(), nullptr);
    EXPECT_EQ(other->superview(), host.get());
}

TEST_F(BadgeFixture, SameValuesDoNotLayOutAgain) {
    coordinator.setAttachedView(attached);
    coordinator.setBadgeView(badge);
    coordinator.setOffset(Point(2, 2));
    // Serves as a marker. If one of the repeated setters laid out again, the badge's centre would
    // go back to (142, 102) and this frame would be lost.
    badge->setFrame(Rect(1, 1, 1, 1));  // moved by someone else
    coordinator.setBadgeView(badge);
    coordinator.setAttachedView(attached);
    coordinator.setOffset(Point(2, 2));
    EXPECT_EQ(badge->frame(), Rect(1, 1, 1, 1));
}

TEST(NewButtonTest, HitSlopWidensTheTouchArea) {
    // For the 40 x 20 bounds, a slop of 10 accepts x from -10 to 50 and y from -10 to 30. So -9 is
    // inside, -11 is outside, and y = 29 is 9 points below the bottom edge.
    const struct {
        const char* name;
        EdgeInsets slop;
        Point point;
        bool inside;
    } cases[] = {
        {"9 pt outside the left edge", EdgeInsets(10, 10, 10, 10), Point(-9, 10), true},
        {"11 pt outside the left edge", EdgeInsets(10, 10, 10, 10), Point(-11, 10), false},
        {"negative amounts count as positive", EdgeInsets(-10, -10, -10, -10), Point(-9, 10), true},
        {"9 pt below", EdgeInsets(10, 10, 10, 10), Point(20, 29), true},
        {"no slop: the bounds", EdgeInsets(), Point(-1, 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = std::make_shared<KLVNewButton>(Rect(0, 0, 40, 20));
        button->setHitSlop(c.slop);
        EXPECT_EQ(button->pointInside(c.point, nullptr), c.inside);
        // The plain hit-slop view has to give the same answer as the button in each case.
        KLVHitSlopView view(Rect(0, 0, 40, 20));
        view.setHitSlop(c.slop);
        EXPECT_EQ(view.pointInside(c.point, nullptr), c.inside);
    }
    auto button = std::make_shared<KLVNewButton>(Rect(0, 0, 40, 20));
    button->setHitSlop(EdgeInsets(1, 2, 3, 4));
    // The amounts read back negated, so a caller must not compare hitSlop() with the positive
    // value it set.
    EXPECT_EQ(button->hitSlop(), EdgeInsets(-1, -2, -3, -4));
}

TEST(NewButtonTest, WithSlopTheButtonItselfTakesTheHit) {
    auto button = std::make_shared<KLVNewButton>(Rect(0, 0, 40, 20));
    // Covers the whole button, so without slop it takes the hit. Once slop is set the button
    // answers for itself, even at points where this view lies.
    auto inner = View::create<View>(Rect(0, 0, 40, 20));
    button->addSubview(inner);
    EXPECT_EQ(button->hitTest(Point(5, 5), nullptr), inner.get());
    button->setHitSlop(EdgeInsets(10, 10, 10, 10));
    EXPECT_EQ(button->hitTest(Point(5, 5), nullptr), button.get());
    EXPECT_EQ(button->hitTest(Point(-9, 5), nullptr), button.get());
    EXPECT_EQ(button->hitTest(Point(-11, 5), nullptr), nullptr);
}

TEST(NewButtonTest, RoundedButtonAnchorsOnItsShoulder) {
    auto button = std::make_shared<KLVNewButton>(Rect(0, 0, 120, 44));
    button->setRounded(true);
    button->layoutIfNeeded();
    EXPECT_EQ(button->layer().cornerRadius(), 22);
    EXPECT_TRUE(button->layer().masksToBounds());
    // The radius is 44 / 2 = 22, and half of it, 11, is cut from each side: x = 11 and width 120 -
    // 2 * 11 = 98. This keeps a marker on the curve instead of out at the empty corner.
    EXPECT_EQ(button->contentBoundForBadge(), Rect(11, 0, 98, 44));
    button->setRounded(false);
    EXPECT_EQ(button->layer().cornerRadius(), 0);
}

TEST(NewButtonTest, MarkersLiveInTheSuperviewOnceThereIsOne) {
    auto button = std::make_shared<KLVNewButton>(Rect(50, 50, 100, 40));
    button->setRounded(true);
    // Set before the button has a superview on purpose: the label is made now but can only be
    // placed when the button is added to the host.
    button->setBadge(std::string("128"));
    auto badge = button->badgeLabelView();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->superview(), nullptr) << "not shown before the button has a superview";
    auto host = View::create<View>(Rect(0, 0, 300, 300));
    host->addSubview(button);
    EXPECT_EQ(badge->superview(), host.get());
    EXPECT_EQ(button->currentBadgeView(), badge);
    // Centred on the top-right corner of the pill's shoulder.
    EXPECT_DOUBLE_EQ(badge->center().x, 50 + 100 - 10);
    // The button is 40 high, so its radius is 20 and the shoulder inset 10: the centre lies at x =
    // 50 + 100 - 10 = 140, on the top edge at y = 50.
    EXPECT_DOUBLE_EQ(badge->center().y, 50);

    for (const std::optional<std::string>& empty : {std::optional<std::string>(""), std::optional<std::string>()}) {
        button->setBadge(empty);
        EXPECT_TRUE(badge->isHidden());
        EXPECT_EQ(button->currentBadgeView(), badge) << "the current marker stays";
    }
    button->setBadge(std::string("7"));
    EXPECT_NE(button->badgeLabelView(), badge) << "a new badge for a new text";
    // The old label must leave the host, or both markers would show at once.
    EXPECT_EQ(badge->superview(), nullptr);
}

TEST(NewButtonTest, RedDotIsReusedUnlessAnotherMarkerTookOver) {
    auto host = View::create<View>(Rect(0, 0, 300, 300));
    auto button = std::make_shared<KLVNewButton>(Rect(50, 50, 100, 40));
    host->addSubview(button);
    button->setIsRedDot(true);
    auto dot = button->redDotView();
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->superview(), host.get());
    EXPECT_EQ(button->customBadgeOffset(), Size(-2, 3));
    button->setIsRedDot(false);
    // Switching off takes the dot out of the host but the button keeps the view, which is why the
    // same object returns below.
    EXPECT_EQ(dot->superview(), nullptr);
    button->setIsRedDot(true);
    EXPECT_EQ(button->redDotView(), dot);
    EXPECT_EQ(dot->superview(), host.get());
    EXPECT_FALSE(dot->isHidden());

    button->setIsRedDot(false);
    button->setBadge(std::string("3"));
    button->setIsRedDot(true);
    // The text badge became the current marker in between, so the old dot is not brought back and
    // a new one is made.
    EXPECT_NE(button->redDotView(), dot);

    button->setBadgeType(1);
    EXPECT_TRUE(button->isNew());
    // The marker kinds exclude each other here: type 1 turns on the new marker and clears the red
    // dot set just before.
    EXPECT_FALSE(button->isRedDot());
}

struct PanelFixture : ::testing::Test {
    std::shared_ptr<View> root = View::create<View>(Rect(0, 0, 400, 200));
    // Fills the root behind the panel, so it receives the touches that the panel lets through.
    std::shared_ptr<View> below = View::create<View>(Rect(0, 0, 400, 200));
    std::shared_ptr<KLVPopExpandedView> panel = View::create<KLVPopExpandedView>(Rect(0, 50, 300, 50));
    std::vector<bool> changes;

    void SetUp() override {
        root->addSubview(below);
        root->addSubview(panel);
        panel->setOnExpandedChange([this](KLVPopExpandedView&, bool expanded) { changes.push_back(expanded); });
        root->layoutIfNeeded();
    }
};

TEST_F(PanelFixture, CollapsedPassesTouchesThrough) {
    const Rect toggle = panel->toggleButton()->frame();
    // The toggle is a square as high as the panel, at its right end: x = 300 - 50 = 250.
    EXPECT_EQ(toggle, Rect(250, 0, 50, 50));
    // The panel starts at y = 50, so this is (100, 25) inside it, left of the toggle. The next
    // point is (275, 25), on the toggle.
    EXPECT_EQ(root->hitTest(Point(100, 75), nullptr), below.get());
    EXPECT_EQ(root->hitTest(Point(275, 75), nullptr), panel->toggleButton().get());

    panel->setExpanded(true);
    panel->layoutIfNeeded();
    EXPECT_EQ(root->hitTest(Point(100, 75), nullptr), panel->contentView().get());
}

TEST_F(PanelFixture, FramesFollowTheState) {
    // Collapsed: content half its width to the right of its place, background behind the toggle.
    EXPECT_EQ(panel->contentViewFrame(), Rect(8 + 117, 8, 234, 34));
    EXPECT_EQ(panel->bgView()->frame(), panel->toggleButton()->frame());
    EXPECT_EQ(panel->contentView()->alpha(), 0);
    panel->setExpanded(true);
    // The content has a margin of 8 and ends before the toggle: 250 - 2 * 8 = 234 wide and 50 - 2
    // * 8 = 34 high. Half of 234 is the 117 of the collapsed shift. The frames are read without a
    // layout call, so setExpanded itself must apply them.
    EXPECT_EQ(panel->contentView()->frame(), Rect(8, 8, 234, 34));
    EXPECT_EQ(panel->contentView()->alpha(), 1);
    EXPECT_EQ(panel->bgView()->frame(), Rect(0, 0, 300, 50));
    EXPECT_TRUE(panel->toggleButton()->isSelected());
    EXPECT_EQ(panel->bgView()->backgroundColor(), panel->contentBgColor());
}

TEST_F(PanelFixture, OnlyRealChangesReport) {
    panel->setExpanded(false);
    panel->setExpanded(true);
    panel->setExpanded(true);
    panel->toggleButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The panel starts collapsed, so the first call reports nothing. The second reports true, the
    // third changes nothing, and the button press flips it back and reports false.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(panel->expanded());
}

TEST_F(PanelFixture, NarrowPanelAndRoundedCorners) {
    auto narrow = View::create<KLVPopExpandedView>(Rect(0, 0, 30, 50));
    // The toggle would be 50 wide to match the height, but is held to the panel's width of 30.
    EXPECT_EQ(narrow->toggleButtonFrame().size.width, 30);
    panel->setRounded(true);
    panel->layoutIfNeeded();
    // Collapsed, the background is the 50 x 50 square behind the toggle, so 25 makes it a circle.
    // Expanded, it takes the theme's content radius instead.
    EXPECT_EQ(panel->bgView()->layer().cornerRadius(), 25);
    panel->setExpanded(true);
    panel->layoutIfNeeded();
    EXPECT_EQ(panel->bgView()->layer().cornerRadius(), KLVAppTheme::defaultTheme()->contentCornerRadius());
}

}  // namespace
}  // namespace kelvra
