// The lite card and its sunrise-to-sunset arc laid out at a phone's width: the card's fixed
// height, the chat button's badge and red dot touched only on change, the bottom row per device,
// long texts kept inside the card, the buttons' actions, and the arc's marker, strokes and label
// columns.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/lite/klv_head_widget_support.h"
#include "app/widgets/lite/klv_lite_widget_cell.h"
#include "app/widgets/lite/klv_lite_widget_sunrise_set_arc.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

// Builds real cells and arc views, lays them out at a phone's width and compares the resulting
// frames, texts and strokes with the numbers the layout should give. A test fills a view model,
// passes it to laidOutLite or laidOutArc, and reads the finished view through its accessors. The
// installed device profile is state shared by the whole process, so it has to be in place before a
// model's style is made and the view is laid out. Tests that change it use LiteDeviceTest, which
// resets it.
constexpr double kCardWidth = 375;

// Presses add to the list of actions, while the last cell, row and user-data flag are overwritten,
// so after several presses those three describe the latest one.
class LiteRecordingDelegate : public KLVFormCellActionsDelegate {
public:
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override {
        sent.push_back(action);
        lastCell = cell;
        lastViewModel = viewModel;
        lastHadUserData = userData.has_value();
    }
    std::vector<std::string> sent;
    std::shared_ptr<CollectionViewCell> lastCell;
    KLVBaseViewModelPtr lastViewModel;
    bool lastHadUserData = false;
};

// Installs a device profile for the life of a test and puts the default back afterwards.
class LiteDeviceTest : public ::testing::Test {
protected:
    // GoogleTest runs this even when a fatal assertion ends the test body early, so a small-phone
    // profile can't leak into the tests that follow.
    void TearDown() override { DeviceProfile::install(std::nullopt); }
};

// Each call returns a new object with the same values. The tests for equal but distinct rows
// depend on that, so don't cache it. The style is made during the call, so a test that needs a
// certain device must install its profile first.
std::shared_ptr<KlvLiteWidgetViewModel> liteCard() {
    auto vm = std::make_shared<KlvLiteWidgetViewModel>();
    vm->date = "TUE, 15 DEC";
    vm->temp = "+3°";
    vm->feelsLike = "feels like -1°";
    vm->condition = "cloudy";
    vm->wind = "5 m/s, NW";
    vm->precipitation = "0.4 mm";
    vm->shouldShowChatButton = true;
    vm->style = KlvLiteWidgetStyle::lightStyle();
    return vm;
}

// Follows the order a host would: the model first, then measuring at the fixed width, then the
// frame, then layout. Frames mean nothing before layoutIfNeeded. Tests that set another model on
// the returned cell don't lay it out again, so they read texts and badges rather than frames.
std::shared_ptr<KlvLiteWidgetCell> laidOutLite(const std::shared_ptr<KlvLiteWidgetViewModel>& vm) {
    auto cell = View::create<KlvLiteWidgetCell>();
    cell->setViewModel(vm);
    const Size size = cell->sizeThatFits(Size(kCardWidth, 0));
    cell->setFrame(Rect(0, 0, size.width, size.height));
    cell->layoutIfNeeded();
    return cell;
}

TEST(LiteWidgetCellTest, CardIs211HighAndInsetByItsStyle) {
    // The null entry becomes an empty view model, with no texts filled in and no style assigned by
    // the test. The card's height must therefore not depend on its content.
    for (const auto& vm : {std::shared_ptr<KlvLiteWidgetViewModel>(), liteCard()}) {
        auto cell = laidOutLite(vm ? vm : std::make_shared<KlvLiteWidgetViewModel>());
        EXPECT_EQ(cell->frame().height(), 211);
    }
    auto vm = liteCard();
    auto cell = laidOutLite(vm);
    const EdgeInsets bg = vm->style->bgInsets;
    const EdgeInsets in = vm->style->contentInsets;
    EXPECT_EQ(cell->bgView()->frame(), Rect(bg.left, 0, kCardWidth - bg.left - bg.right, 211));
    // The buttons, arc and labels are placed in the background view's coordinates, so the expected
    // values start from its width and not from the card's.
    const double bgWidth = cell->bgView()->frame().width();
    // Map button in the corner, chat button to its left; both 33 points, half the top inset down.
    EXPECT_EQ(cell->mapButton()->frame(), Rect(bgWidth - 33 - in.right, in.top / 2, 33, 33));
    // The right inset counts twice, once at the edge and once between the buttons. With a
    // background 355 wide and an inset of 12, say, the map button starts at 355 - 33 - 12 = 310
    // and the chat button at 355 - 66 - 24 = 265. The chat button then ends at 298, 12 points
    // before the map button.
    EXPECT_EQ(cell->chatButton()->frame(), Rect(bgWidth - 66 - 2 * in.right, in.top / 2, 33, 33));
    // The arc is 80 high, 10 points above the card's middle.
    EXPECT_EQ(cell->sunriseSetView()->frame(), Rect(in.left, (211 - 80) / 2.0 - 10, bgWidth - in.left - in.right, 80));
    EXPECT_EQ(cell->dateLabel()->text(), "TUE, 15 DEC");
    // The temperature is centred on the whole card at 105.5, not on the arc, which spans 55.5 to
    // 135.5 and so has its middle at 95.5.
    EXPECT_NEAR(cell->tempLabel()->frame().midY(), 211 / 2.0, 1e-9);
    EXPECT_NEAR(cell->tempLabel()->frame().midX(), bgWidth / 2, 1e-9);
}

TEST(LiteWidgetCellTest, ChatButtonHiddenKeepsTheMapButtonInTheCorner) {
    auto vm = liteCard();
    vm->shouldShowChatButton = false;
    auto cell = laidOutLite(vm);
    EXPECT_TRUE(cell->chatButton()->isHidden());
    EXPECT_FALSE(cell->mapButton()->isHidden());
    // The map button is anchored to the right edge by itself, so hiding its neighbour must not
    // move it.
    EXPECT_EQ(cell->mapButton()->frame().maxX(), cell->bgView()->frame().width() - vm->style->contentInsets.right);
}

TEST(LiteWidgetCellTest, BadgeShowsTheShortCountAboveZero) {
    struct Case {
        std::optional<std::int64_t> count;
        std::optional<std::string> badge;
    };
    // A missing count and a count of zero both give no badge at all, not an empty or "0" one. 999
    // and 1000 sit on either side of the point where the text becomes short.
    for (const auto& c : std::vector<Case>{{std::nullopt, std::nullopt},
                                           {0, std::nullopt},
                                           {999, "999"},
                                           {1000, "1K"}}) {
        auto vm = liteCard();
        vm->unreadMessageCount = c.count;
        auto cell = laidOutLite(vm);
        // A failure message prints -1 for the row whose count is missing.
        EXPECT_EQ(cell->chatButton()->badge(), c.badge) << (c.count ? *c.count : -1);
    }
}

TEST(LiteWidgetCellTest, ChatMarkersAreTouchedOnlyWhenTheirValuesChange) {
    auto cell = laidOutLite(liteCard());
    auto next = liteCard();
    next->unreadMessageCount = 5;
    next->showRedDotOnChat = true;
    // This has to be a new object, since the cell skips a model it already holds.
    cell->setViewModel(next);
    EXPECT_EQ(cell->chatButton()->badge(), std::optional<std::string>("5"));
    EXPECT_TRUE(cell->chatButton()->isRedDot());
    EXPECT_EQ(cell->chatButton()->customBadgeOffset(), Size(3, 5));

    // Someone else changed the button meanwhile; equal values leave it alone.
    cell->chatButton()->setBadge("x");
    cell->chatButton()->setIsRedDot(false);
    // Because this is another object, the cell does go through its values. What keeps the "x" is
    // the comparison of each new value with the previous model's, not with what the button now
    // shows.
    auto same = liteCard();
    same->unreadMessageCount = 5;
    same->showRedDotOnChat = true;
    cell->setViewModel(same);
    EXPECT_EQ(cell->chatButton()->badge(), std::optional<std::string>("x"));
    EXPECT_FALSE(cell->chatButton()->isRedDot());

    // The count goes from 5 to 0, which is a change, so the button is written again and the
    // foreign "x" is replaced by no badge.
    auto changed = liteCard();
    changed->unreadMessageCount = 0;
    cell->setViewModel(changed);
    EXPECT_EQ(cell->chatButton()->badge(), std::nullopt);
    EXPECT_FALSE(cell->chatButton()->isRedDot());
}

TEST(LiteWidgetCellTest, SameObjectIsNotAppliedAgainButAnEqualNewOneIs) {
    auto vm = liteCard();
    auto cell = laidOutLite(vm);
    // Editing the model in place has no effect on a cell that holds it: identity decides, not
    // content. To show new values, hand over another object, as the copy below does.
    vm->temp = "+7°";
    cell->setViewModel(vm);
    EXPECT_EQ(cell->tempLabel()->text(), "+3°");
    cell->setViewModel(std::make_shared<KlvLiteWidgetViewModel>(*vm));
    EXPECT_EQ(cell->tempLabel()->text(), "+7°");
    // Another kind of row counts as none: the card empties.
    cell->setViewModel(std::make_shared<KLVBaseViewModel>());
    // The cell drops the old row as well as its texts, so no stale model is left to be sent with a
    // later press.
    EXPECT_EQ(cell->viewModel(), nullptr);
    EXPECT_EQ(cell->tempLabel()->text(), "");
}

TEST(LiteWidgetCellTest, ButtonsSendTheirActionsWithTheCellAndItsRow) {
    auto vm = liteCard();
    auto cell = laidOutLite(vm);
    auto delegate = std::make_shared<LiteRecordingDelegate>();
    cell->setActionsDelegate(delegate);
    cell->chatButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    cell->mapButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate->sent, (std::vector<std::string>{"pressOnChat", "pressOnMap"}));
    // The delegate receives the very cell and row objects, not copies, so a handler can compare
    // them by pointer.
    EXPECT_EQ(delegate->lastCell, cell);
    EXPECT_EQ(delegate->lastViewModel, vm);
    EXPECT_FALSE(delegate->lastHadUserData);

    // With an empty delegate a press is simply dropped, and the list keeps its two entries.
    cell->setActionsDelegate(std::weak_ptr<KLVFormCellActionsDelegate>());
    cell->chatButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate->sent.size(), 2u);
}

TEST_F(LiteDeviceTest, BottomRowAndFeelsLikeLineFollowTheDevice) {
    // The gap is the space between the items of the bottom row, and the drop is how far the
    // feels-like line starts below the temperature label. The names give the screen height in
    // pixels: 568 points at scale 2 are 1136.
    struct Case {
        const char* name;
        DeviceProfile profile;
        double itemFontSize;
        double gap;
        double feelsLikeDrop;
        bool feelsLikeCapped;
    };
    const std::vector<Case> cases{
        {"1136 px", DeviceProfile::forWindowSize(320, 568, 2), 11, 15, 8, true},
        {"1334 px", DeviceProfile::forWindowSize(375, 667, 2), 13, 30, 0, true},
        {"2208 px", DeviceProfile::forWindowSize(414, 736, 3), 13, 30, 0, false},
        {"2436 px", DeviceProfile::forWindowSize(375, 812, 3), 13, 30, 0, true},
        {"tablet", DeviceProfile::forWindowSize(768, 1024, 2), 13, 80, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before liteCard, whose style takes its font size from the installed profile.
        // The card stays 375 points wide in each case, so the differences come from the profile
        // alone.
        DeviceProfile::install(c.profile);
        auto vm = liteCard();
        // Long enough to pass 120 points, so that a capped label and a free one give different
        // widths.
        vm->feelsLike = "feels like -1° with a strong and gusty north-westerly wind";
        auto cell = laidOutLite(vm);
        EXPECT_EQ(vm->style->weatherParameterAttributes->font->pointSize(), c.itemFontSize);
        const Rect wind = cell->windSpeedView()->frame();
        EXPECT_NEAR(cell->precipitationView()->frame().minX() - wind.maxX(), c.gap, 1e-9);
        // The condition has to leave at least the gap, while wind and precipitation are exactly
        // that far apart. The slack between condition and wind depends on the texts.
        EXPECT_LE(cell->conditionView()->frame().maxX(), wind.minX() - c.gap);
        const double bgHeight = cell->bgView()->frame().height();
        for (const auto& item : {cell->conditionView(), cell->windSpeedView(), cell->precipitationView()}) {
            EXPECT_NEAR(item->frame().maxY(), bgHeight - vm->style->contentInsets.bottom, 1e-9);
        }
        const Rect feels = cell->feelsLikeLabel()->frame();
        EXPECT_NEAR(feels.minY(), cell->tempLabel()->frame().maxY() + c.feelsLikeDrop, 1e-9);
        if (c.feelsLikeCapped) {
            EXPECT_EQ(feels.width(), 120);
        } else {
            EXPECT_GT(feels.width(), 120);
        }
    }
}

TEST(LiteWidgetCellTest, LongTextsStayInsideTheCard) {
    auto vm = liteCard();
    vm->precipitation = "12.5 mm of rain and sleet over the next three hours";
    vm->condition = "thunderstorm with heavy rain and hail";
    auto cell = laidOutLite(vm);
    const auto& style = *vm->style;
    const double bgWidth = cell->bgView()->frame().width();
    // Room kept free beyond the precipitation text, together with two right insets. With a
    // 355-point background, a 16-point icon, a 4-point icon gap and a 12-point inset, say, the
    // item must end at 355 - 20 - 24 = 311.
    const double iconAllowance = style.weatherParameterIconSize.width + style.parameterIconToTitleGap;
    EXPECT_NEAR(cell->precipitationView()->frame().maxX(), bgWidth - iconAllowance - 2 * style.contentInsets.right, 1e-9);
    EXPECT_EQ(cell->conditionView()->frame().minX(), style.contentInsets.left);
}

// --- The arc.

std::shared_ptr<KlvLiteWidgetSunriseSetView> laidOutArc(const KlvLiteWidgetSunriseSetViewModelPtr& vm,
                                                         double width = kCardWidth) {
    // The model may be null, which leaves the view in its empty state. The width is taken as
    // given, and just the height comes from sizeThatFits.
    auto view = View::create<KlvLiteWidgetSunriseSetView>();
    view->setViewModel(vm);
    view->setFrame(Rect(0, 0, width, view->sizeThatFits(Size(width, 0)).height));
    view->layoutIfNeeded();
    return view;
}

// Looks at direct children and doesn't descend. The dashed stroke is nested in the solid one, so a
// correctly built arc counts as 1 although two strokes are drawn.
std::size_t strokedSubviews(const View& view) {
    std::size_t n = 0;
    for (const auto& subview : view.subviews()) n += dynamic_cast<KlvStrokedPathView*>(subview.get()) != nullptr;
    return n;
}

TEST(LiteWidgetSunriseSetViewTest, MarkerSitsOnTheArcWithSolidBehindAndDashedAhead) {
    auto vm = std::make_shared<KlvLiteWidgetSunriseSetViewModel>();
    // Halfway puts the marker at the top of the arc: x is 375 / 2 = 187.5 and y is 6. The 18-point
    // icon centred there spans -3 to 15, so it reaches slightly above the view.
    vm->progress = 0.5;
    vm->leftTime = "07:12";
    vm->leftTitle = "sunrise";
    vm->rightTime = "16:40";
    vm->rightTitle = "sunset";
    vm->sunMoonIcon = Image::withColor(Color::whiteColor());
    vm->style = KlvLiteWidgetSunriseSetViewStyle::lightStyle();
    auto view = laidOutArc(vm);
    EXPECT_EQ(view->frame().height(), 80);
    const Rect icon = view->sunImageView()->frame();
    EXPECT_NEAR(icon.midX(), 187.5, 1e-9);
    EXPECT_NEAR(icon.midY(), 6, 1e-9);
    EXPECT_EQ(icon.size, Size(18, 18));

    // The arc lies above the labels and the icon; the dashed part is nested in it.
    ASSERT_NE(view->arcLayer(), nullptr);
    EXPECT_EQ(view->subviews().back(), view->arcLayer());
    EXPECT_TRUE(view->arcLayer()->dashPattern().empty());
    ASSERT_EQ(view->arcLayer()->subviews().size(), 1u);
    const auto* dashed = dynamic_cast<KlvStrokedPathView*>(view->arcLayer()->subviews()[0].get());
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->dashPattern(), (std::vector<double>{7, 5}));
    EXPECT_EQ(view->arcLayer()->strokeColor(), *vm->style->tintColor);
    EXPECT_EQ(dashed->lineWidth(), 1);

    // Rebuilt at every layout, never piled up.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    // An arc left over from the first layout would make this 2.
    EXPECT_EQ(strokedSubviews(*view), 1u);
}

TEST(LiteWidgetSunriseSetViewTest, WithoutAViewModelTheMarkerRestsAtTheStartAndNothingIsShown) {
    auto view = laidOutArc(nullptr);
    // The expected place comes from the same geometry the view uses, with no progress given. That
    // is the clamped start, a little way in from the arc's end.
    const auto arc = KlvLiteWidgetSunriseSetArc::arcForWidth(kCardWidth, std::nullopt);
    EXPECT_NEAR(view->sunImageView()->frame().midX(), arc.marker.x, 1e-9);
    EXPECT_NEAR(view->sunImageView()->frame().midY(), arc.marker.y, 1e-9);
    EXPECT_EQ(view->sunImageView()->image(), std::nullopt);
    for (const auto& label : {view->leftTimeLabel(), view->leftTitleLabel(), view->rightTimeLabel(), view->rightTitleLabel()}) {
        EXPECT_EQ(label->text(), "");
    }
    // With no model there is no style to give a tint, so the stroke falls back to white.
    EXPECT_EQ(view->arcLayer()->strokeColor(), Color::whiteColor());
}

TEST_F(LiteDeviceTest, LabelColumnsAreCappedAndStackedAtTheEnds) {
    // The column cap depends on the screen, so the profile is installed before the view is laid
    // out.
    DeviceProfile::install(DeviceProfile::forWindowSize(375, 667, 2));  // 1334 px: 80-point columns
    auto vm = std::make_shared<KlvLiteWidgetSunriseSetViewModel>();
    vm->leftTime = "07:12";
    vm->leftTitle = "the sunrise of tomorrow morning";
    vm->rightTime = "16:40";
    vm->rightTitle = "set";
    vm->style = KlvLiteWidgetSunriseSetViewStyle::darkStyle();
    auto view = laidOutArc(vm);
    const Rect leftTitle = view->leftTitleLabel()->frame();
    const Rect leftTime = view->leftTimeLabel()->frame();
    EXPECT_EQ(leftTitle.minX(), 0);
    EXPECT_EQ(leftTitle.width(), 80);
    // The short time is as wide as the long title beneath it, because both labels of a column
    // share the wider one's width, up to the cap.
    EXPECT_EQ(leftTime.width(), 80);
    // This 80 is the view's height, not the column cap: the title rests on the bottom edge.
    EXPECT_EQ(leftTitle.maxY(), 80);
    EXPECT_NEAR(leftTime.maxY(), leftTitle.minY() - 3, 1e-9);
    // The right column is as wide as its wider label and ends at the view's right edge.
    const Rect rightTitle = view->rightTitleLabel()->frame();
    const Rect rightTime = view->rightTimeLabel()->frame();
    EXPECT_LT(rightTitle.width(), 80);
    EXPECT_EQ(rightTitle.width(), rightTime.width());
    EXPECT_NEAR(rightTitle.maxX(), kCardWidth, 1e-9);
}

TEST(LiteWidgetSunriseSetViewTest, SameObjectIsNotAppliedAgain) {
    auto vm = std::make_shared<KlvLiteWidgetSunriseSetViewModel>();
    vm->leftTime = "07:12";
    auto view = laidOutArc(vm);
    // The arc view follows the same identity rule as the card: an in-place edit stays unseen until
    // another object is set.
    vm->leftTime = "08:00";
    view->setViewModel(vm);
    EXPECT_EQ(view->leftTimeLabel()->text(), "07:12");
    view->setViewModel(std::make_shared<KlvLiteWidgetSunriseSetViewModel>(*vm));
    EXPECT_EQ(view->leftTimeLabel()->text(), "08:00");
}

}  // namespace
}  // namespace kelvra
