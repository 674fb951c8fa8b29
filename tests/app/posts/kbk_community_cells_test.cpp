/*
 * Drives the like/comment row, the reporter row and the send button style as a screen would, then
 * reads back what they show and report. In the like row tests, a press changes the view model, the
 * button is redrawn from it, and the action goes to a recording delegate together with that same
 * view model. Height tests ask the reporter row for its size before giving it a frame, since
 * layout works inside the frame it was given. The send button test swaps the installed device
 * profile and has to put it back at the end.
 */
#include <gtest/gtest.h>

#include <any>

#include "app/form/klv_form_action.h"
#include "app/posts/components/kbk_community_cells.h"
#include "app/styles/app_theme.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

// Keeps the actions in the order they arrive, but only the view model of the latest one. The cell
// and the extra std::any argument are dropped, so tests can't check them here.
class KbkRecordingDelegate : public KLVFormCellActionsDelegate {
public:
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>&,
                    const KLVBaseViewModelPtr& viewModel, std::any) override {
        sent.push_back(action);
        lastViewModel = viewModel;
    }
    std::vector<std::string> sent;
    KLVBaseViewModelPtr lastViewModel;
};

// A like row 375 wide with the shared style and a recording delegate.
class KbkLikeCommentCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        cell->setFrame(Rect(0, 0, 375, 40));
        cell->setActionsDelegate(delegate);
    }
    // Writes the fields straight into the shared view model, which doesn't raise changesCount:
    // after one show and one press the count is 1, not 2. Calling it again reuses the same cell
    // and view model, so changesCount and the delegate's list carry over from earlier presses.
    void show(std::optional<bool> liked, std::optional<std::int64_t> likes) {
        vm->liked = liked;
        vm->likesCount = likes;
        vm->style = KlvKbkLikeCommentStyle::defaultStyle();
        cell->setViewModel(vm);
        cell->layoutIfNeeded();
    }
    // A button that has no title yet reads as an empty string, so a failed expectation prints a
    // mismatch instead of dereferencing an empty optional.
    std::string likeTitle() const { return cell->likeButton()->currentAttributedTitle().value_or(AttributedString()).string(); }

    std::shared_ptr<KlvKbkLikeCommentCell> cell = std::make_shared<KlvKbkLikeCommentCell>();
    std::shared_ptr<KlvKbkLikeCommentViewModel> vm = std::make_shared<KlvKbkLikeCommentViewModel>();
    // The fixture owns the delegate for the whole test, so it stays alive through each press
    // whatever kind of reference the cell keeps.
    std::shared_ptr<KbkRecordingDelegate> delegate = std::make_shared<KbkRecordingDelegate>();
};

// Unset values act as "not liked, 0 likes": the title is "0" and the first press gives true and 1.
// The second half starts from liked with a count of 0, where taking the like back must stop at 0
// and not reach -1. The icon and its rendering mode switch together, filled and template when
// liked, plain and original when not.
TEST_F(KbkLikeCommentCellTest, ALikeTogglesTheViewModelAndSendsIt) {
    show(std::nullopt, std::nullopt);
    EXPECT_EQ(likeTitle(), "0");
    cell->didPressedOnLike();
    EXPECT_EQ(vm->liked, true);
    EXPECT_EQ(vm->likesCount, 1);
    EXPECT_EQ(vm->changesCount, 1);
    EXPECT_EQ(likeTitle(), "1");
    EXPECT_TRUE(cell->likeButton()->currentImage()->isSameImage(Image::namedOrPlaceholder("kbk_like_icon_filled")));
    EXPECT_EQ(cell->likeButton()->imageView().renderingMode(), ImageRenderingMode::AlwaysTemplate);
    ASSERT_EQ(delegate->sent, std::vector<std::string>{"pressOnLike"});
    EXPECT_EQ(delegate->lastViewModel, vm);

    show(true, 0);
    cell->didPressedOnLike();
    EXPECT_EQ(vm->liked, false);
    EXPECT_EQ(vm->likesCount, 0);
    EXPECT_TRUE(cell->likeButton()->currentImage()->isSameImage(Image::namedOrPlaceholder("kbk_like_icon")));
    EXPECT_EQ(cell->likeButton()->imageView().renderingMode(), ImageRenderingMode::AlwaysOriginal);
}

// One view model accepts four changes. Starting from 10 the count goes 11, 10, 11, 10, and the
// fifth press leaves false and 10 in place. That press is also silent, which is why the delegate
// has four actions and not five.
TEST_F(KbkLikeCommentCellTest, TheFifthPressChangesNothing) {
    show(false, 10);
    const std::pair<bool, std::int64_t> expected[] = {{true, 11}, {false, 10}, {true, 11}, {false, 10}, {false, 10}};
    for (const auto& [liked, likes] : expected) {
        cell->didPressedOnLike();
        EXPECT_EQ(vm->liked, liked);
        EXPECT_EQ(vm->likesCount, likes);
    }
    EXPECT_EQ(vm->changesCount, 4);
    EXPECT_EQ(delegate->sent.size(), 4u);
}

TEST_F(KbkLikeCommentCellTest, CommentButtonStartsAt85OrLaterAndSendsItsAction) {
    show(false, 1);
    const double likeEnd = cell->likeButton()->frame().maxX();
    const double gap = *KlvKbkLikeCommentStyle::defaultStyle()->buttonsGap;
    // The comment button starts one gap after the like button, but not left of 85. A short count
    // therefore doesn't move it, while a like button ending at 90 would push it to 90 plus the
    // gap.
    EXPECT_DOUBLE_EQ(cell->commentButton()->frame().origin.x, std::max(likeEnd + gap, 85.0));
    EXPECT_GE(cell->commentButton()->frame().origin.x, 85.0);

    cell->didPressedOnComment();
    EXPECT_EQ(delegate->sent, std::vector<std::string>{"pressOnComment"});
    // A comment press is reported without touching the like state, so it uses up none of the
    // allowed changes.
    EXPECT_EQ(vm->changesCount, 0);

    // No delegate: the like still changes, nothing is sent.
    cell->setActionsDelegate(std::weak_ptr<KLVFormCellActionsDelegate>());
    cell->didPressedOnLike();
    EXPECT_EQ(vm->liked, true);
    EXPECT_EQ(delegate->sent.size(), 1u);
}

TEST(KbkReporterCellTest, HeightGrowsByOneLineWhenTheSpotNameWraps) {
    const double T = KLVAppTheme::defaultTheme()->topPadding();
    auto cell = std::make_shared<KlvKbkReporterCell>();
    auto vm = std::make_shared<KlvKbkReporterViewModel>();
    vm->style = KlvKbkReporterCellStyle::kbk_reporterStyle();
    vm->attributedTitle = AttributedString("Ann");
    vm->onRightDetails = "5 min";
    cell->setViewModel(vm);
    // A row without a spot name is the top padding plus 36. The proposed height of 0 doesn't limit
    // the answer; only the width of 375 matters.
    EXPECT_DOUBLE_EQ(cell->sizeThatFits(Size(375, 0)).height, T + 36);

    // Copying the view model keeps the style, title and time the same, so a difference in height
    // can come only from the spot name.
    auto spotted = std::make_shared<KlvKbkReporterViewModel>(*vm);
    spotted->onBottomDetails = "A spot with a very long name by the sea that surely needs a second line to show";
    cell->setViewModel(spotted);
    // Measured with practically unlimited width, the long name stays on one line and gives the
    // height of a single line. The check above 0 keeps the lower bound below from passing on an
    // empty label.
    const double oneLine = cell->onBottomDetailsLabel()->sizeThatFits(Size(1e6, 1e6)).height;
    ASSERT_GT(oneLine, 0);
    // One more line, with the paragraph's line spacing.
    const double grown = cell->sizeThatFits(Size(375, 0)).height - (T + 36);
    EXPECT_GE(grown, oneLine);
    EXPECT_LE(grown, oneLine + 3);

    cell->setFrame(Rect(0, 0, 375, T + 36 + grown));
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->bottomContainerView()->isHidden());
    EXPECT_DOUBLE_EQ(cell->imageView()->frame().size.width, 36);
    EXPECT_DOUBLE_EQ(cell->containerView()->frame().origin.y, T);

    // The same cell now gets a name that fits on one line, and its height must drop back to the
    // value it has without a spot.
    auto shortSpot = std::make_shared<KlvKbkReporterViewModel>(*vm);
    shortSpot->onBottomDetails = "Bay";
    cell->setViewModel(shortSpot);
    EXPECT_DOUBLE_EQ(cell->sizeThatFits(Size(375, 0)).height, T + 36);
}

TEST(KbkReporterCellTest, ATapOnTheSpotLineSendsItsAction) {
    auto cell = std::make_shared<KlvKbkReporterCell>();
    auto delegate = std::make_shared<KbkRecordingDelegate>();
    cell->setActionsDelegate(delegate);
    auto vm = std::make_shared<KlvKbkReporterViewModel>();
    cell->setViewModel(vm);
    cell->didTapOnBottomDetails();
    EXPECT_EQ(delegate->sent, std::vector<std::string>{"pressOnBottomDetails"});
    EXPECT_EQ(delegate->lastViewModel, vm);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// The larger bottom inset needs both the phone idiom and a tall screen. 896 x 414 counts as tall
// too, so the longer side decides and turning the phone changes nothing. 375 x 667 is too short,
// and the pad and unspecified rows keep G despite their long sides.
TEST(KbkCommunityStylesTest, TheSendButtonSitsHigherOnTallPhones) {
    const double G = KLVAppTheme::defaultTheme()->reportsBaseVerticalGap();
    const struct {
        UserInterfaceIdiom idiom;
        double width, height;
        double bottom;
    } cases[] = {
        {UserInterfaceIdiom::Phone, 375, 812, 1.75 * G},
        {UserInterfaceIdiom::Phone, 896, 414, 1.75 * G},
        {UserInterfaceIdiom::Phone, 375, 667, G},
        {UserInterfaceIdiom::Pad, 1024, 1366, G},
        {UserInterfaceIdiom::Unspecified, 375, 812, G},
    };
    for (const auto& c : cases) {
        DeviceProfile profile = DeviceProfile::defaultProfile();
        profile.idiom = c.idiom;
        profile.screenWidth = c.width;
        profile.screenHeight = c.height;
        // Install the profile before asking for the style, because the insets are worked out from
        // the profile in force at that moment.
        DeviceProfile::install(profile);
        const auto style = KbkCommunityStyles::kbk_sendButtonStyle();
        EXPECT_DOUBLE_EQ(style->contentInsets.top, G);
        EXPECT_DOUBLE_EQ(style->contentInsets.bottom, c.bottom) << c.width << " x " << c.height;
    }
    // The installed profile is global, so without this reset later tests would run with the last
    // row's screen and idiom.
    DeviceProfile::install(std::nullopt);
}

}  // namespace
}  // namespace kelvra
