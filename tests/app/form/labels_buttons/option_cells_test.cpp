/*
 * Checks the geometry and tap handling of the checkmark and checkbox option cells on their own,
 * without a list around them. Subclasses swap the title for a label of fixed size, so expected
 * frames can be worked out by hand. Each test sets the screen first, then gives the cell a view
 * model with its style, and then measures it or lays it out. Tap tests also put the cell in a
 * window and send pointer events, with a virtual clock driving time. The two cells differ in who
 * owns the value: the checkmark cell flips its model itself, while the checkbox cell reports an
 * action and leaves the model alone.
 */
#include "app/form/cells/labels_buttons/klv_option_cells.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/new_button.h"
#include "cells_fixture.h"
#include "app/form/cells/klv_card_shadow.h"
#include "platform/ui/image_view.h"
#include "style_test_support.h"

namespace kelvra::labelstest {
namespace {


// Replaces the title with a label that measures 150 wide and as tall as asked, so the results do
// not depend on font metrics. The new label goes in above the old one before the old one is
// removed, because the old one marks its place among the subviews. The sized member keeps the
// concrete type within reach, so a test can change the measurement later.
class SizedCheckmarkCell : public KLVCheckmarkCell {
public:
    explicit SizedCheckmarkCell(double lineHeight) {
        auto label = std::make_shared<SizedLabel>(150, lineHeight);
        label->setNumberOfLines(0);
        contentView().insertSubviewAbove(label, titleLabel_.get());
        titleLabel_->removeFromSuperview();
        titleLabel_ = label;
        sized = label;
    }
    std::shared_ptr<SizedLabel> sized;
};

// Does the same swap for the checkbox cell with a 120 x 18 title. Here the title lives in
// containerView_, not in the content view, so the replacement has to go there too.
class SizedCheckboxCell : public KLVCheckboxCell {
public:
    SizedCheckboxCell() {
        auto label = std::make_shared<SizedLabel>(120, 18);
        containerView_->insertSubviewAbove(label, titleLabel_.get());
        titleLabel_->removeFromSuperview();
        titleLabel_ = label;
    }
};

class OptionCells : public testing::StyleTest {
protected:
    testing::ScopedVirtualClock clock;
};

// The row is 19 points of padding above and below the taller of box and title. With a 16 point
// title the 24 point box wins: 19 + 24 + 19 = 62, centre 31. With 48 points the title wins: 86,
// centre 43. Box, mark, title and arrow all share that centre line.
TEST_F(OptionCells, GdprCheckmarkRowGeometry) {
    testing::startOnScreen(testing::kPhone375x667);
    struct Case {
        double lineHeight;
        double height;
        double centre;  // of box, mark and arrow
    };
    // One line of 16 points, and three lines (a title taller than the box).
    for (const Case& c : {Case{16, 62, 31}, Case{48, 19 + 48 + 19, 19 + 24}}) {
        auto cell = std::make_shared<SizedCheckmarkCell>(c.lineHeight);
        auto vm = std::make_shared<KLVCheckmarkViewModel>();
        vm->title = "I agree";
        vm->style = KLVCheckmarkCellStyle::gdprStyle();
        cell->setViewModel(vm);
        // The height is left unbounded, so cellHeight comes from the content and not from the size
        // passed in.
        const auto m = cell->measureForSize(Size(375, kUnbounded));
        EXPECT_EQ(m.cellHeight, c.height);
        EXPECT_EQ(cell->sizeThatFits(Size(375, kUnbounded)), Size(375, c.height));
        EXPECT_EQ(m.checkmarkBgFrame, Rect(43, c.centre - 12, 24, 24));
        // The 14 x 11 mark sits in the middle of the 24 point box: 43 + (24 - 14) / 2 = 48 across,
        // and half of 11 above the centre line.
        EXPECT_EQ(m.checkmarkFrame, Rect(48, c.centre - 5.5, 14, 11));
        EXPECT_EQ(m.titleFrame.origin.x, 82);
        EXPECT_EQ(m.titleFrame.size.width, 150);
        EXPECT_EQ(m.titleFrame.origin.y + m.titleFrame.size.height / 2, c.centre);
        // The arrow ends at 314 + 18 = 332, which leaves 43 points on the right, the same as the
        // box has on the left.
        EXPECT_EQ(m.arrowFrame, Rect(314, c.centre - 9, 18, 18));
    }
    // The widest title: 375 - 86 - 50 - 14 - 18.
    auto cell = std::make_shared<SizedCheckmarkCell>(16);
    cell->sized->setSize(1000, 16);
    auto vm = std::make_shared<KLVCheckmarkViewModel>();
    vm->title = "long";
    vm->style = KLVCheckmarkCellStyle::gdprStyle();
    cell->setViewModel(vm);
    const auto m = cell->measureForSize(Size(375, kUnbounded));
    // The label asks for 1000 points and is cut to 207. Starting at 82 it ends at 289, 25 points
    // before the arrow at 314.
    EXPECT_EQ(m.titleFrame.size.width, 207);
    // The background is inset 23 points on both sides, 375 - 46 = 329. Its height follows the size
    // passed in, less one point, and not the measured cell height.
    EXPECT_EQ(m.bgContentFrame, Rect(23, 0, 329, kUnbounded - 1));
}

TEST_F(OptionCells, CheckmarkTapFlipsAndArrowDoesNot) {
    testing::startOnScreen(testing::kPhone375x667);
    auto cell = std::make_shared<KLVCheckmarkCell>();
    auto vm = std::make_shared<KLVCheckmarkViewModel>();
    vm->style = KLVCheckmarkCellStyle::gdprStyle();
    vm->showArrow = false;
    std::vector<bool> changes;
    int arrows = 0;
    // The callback stores the value it reads from the model, so the list shows that the model was
    // already flipped when the callback ran.
    vm->onDidChangeValue = [&](const std::shared_ptr<KLVCheckmarkViewModel>& changed) { changes.push_back(changed->checked); };
    vm->onArrowButtonDidPress = [&](const auto&) { ++arrows; };
    cell->setViewModel(vm);
    EXPECT_FALSE(cell->checkmarkView()->image());
    // The arrow shows whatever showArrow says.
    EXPECT_TRUE(cell->arrowButton()->imageForState(ControlState::Normal));

    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->addSubview(cell);
    layOut(*cell, Size(375, 62));
    // A tap is a press and a release at the same point with 0.05 s of virtual time between them.
    auto tap = [&](Point at) {
        window->handlePointer(PointerPhase::Down, at);
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, at);
    };
    // This point lies between the box, which ends at 67, and the arrow, which starts at 314, so it
    // shows that the row as a whole takes the tap.
    tap(Point(200, 31));
    EXPECT_TRUE(vm->checked);
    EXPECT_EQ(changes, std::vector<bool>{true});
    ASSERT_TRUE(cell->checkmarkView()->image());
    EXPECT_EQ(cell->checkmarkView()->renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(cell->checkmarkView()->tintColor(), Color::fromHex(0x00FEB5));

    tap(Point(323, 31));  // the arrow's centre: the arrow takes the tap, the row does not flip
    EXPECT_EQ(arrows, 1);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(vm->checked);
    tap(Point(200, 31));
    EXPECT_FALSE(vm->checked);
    EXPECT_FALSE(cell->checkmarkView()->image());
}

// The style is shared with the caller and not copied, so a later change to it is seen through each
// model made from it.
std::shared_ptr<KLVCheckboxViewModel> checkbox(std::shared_ptr<KLVCheckboxCellStyle> style) {
    auto vm = std::make_shared<KLVCheckboxViewModel>();
    vm->title = "Light theme";
    vm->style = std::move(style);
    return vm;
}

TEST_F(OptionCells, CheckboxTapFadesTheMarkAndLeavesTheModelToTheScreen) {
    testing::startOnScreen(testing::kPhone375x667);
    auto cell = std::make_shared<KLVCheckboxCell>();
    auto delegate = std::make_shared<RecordingDelegate>();
    cell->setActionsDelegate(delegate);
    auto vm = checkbox(KLVCheckboxCellStyle::colorTheme());
    cell->setViewModel(vm);
    EXPECT_TRUE(cell->checkmarkView()->isHidden());

    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->addSubview(cell);
    layOut(*cell, Size(375, 80));
    const Point box = cell->checkboxView()->convertPointToView(cell->checkboxView()->bounds().center(), nullptr);
    window->handlePointer(PointerPhase::Down, box);
    window->handlePointer(PointerPhase::Up, box);

    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0].name, "checkboxChangedValue");
    EXPECT_FALSE(delegate->sent[0].hasUserData);
    // The cell has shown its mark but not touched the model. Flipping checked is up to whoever
    // handles the action.
    EXPECT_FALSE(vm->checked);
    const auto& mark = *cell->checkmarkView();
    EXPECT_FALSE(mark.isHidden());
    EXPECT_EQ(mark.alpha(), 1);
    // The mark's own alpha is 1 at once, while the presented alpha starts at 0 and climbs with the
    // clock.
    EXPECT_EQ(mark.presentationAlpha(), 0);
    clock.advance(0.075);
    // Partway through the fade the wide tolerance accepts anything from 0.25 to 0.75, so the test
    // does not pin the exact curve. By 0.175 s in total the fade must be over.
    EXPECT_NEAR(mark.presentationAlpha(), 0.5, 0.25);
    clock.advance(0.1);
    EXPECT_EQ(mark.presentationAlpha(), 1);

    // A screen that ignores the action: the next configuration hides the mark again (the same
    // object reloads).
    cell->setViewModel(vm);
    EXPECT_TRUE(mark.isHidden());

    // Selecting the row does the same; deselecting nothing.
    cell->setSelected(true);
    EXPECT_EQ(delegate->sent.size(), 2u);
    cell->setSelected(false);
    EXPECT_EQ(delegate->sent.size(), 2u);
}

// Frames are relative to the content area, 375 - 40 wide and 60 - 20 high. Vertical centring gives
// y = 10 for the 20 point box and 11 for the 18 point title and icon. On the right the box starts
// at 335 - 20 = 315. With an icon the title starts at 18 + 13 = 31 and keeps its measured width.
// Without one it starts at 0 and fills up to the gap, 315 - 13 = 302. On the left the title starts
// at 20 + 13 = 33, and the icon frame stays at the origin even though the model has an image.
TEST_F(OptionCells, CheckboxLayoutByPlacement) {
    testing::startOnScreen(testing::kPhone375x667);
    auto style = std::make_shared<KLVCheckboxCellStyle>();
    style->contentInsets = {10, 20, 10, 20};
    style->checkboxSize = {20, 20};
    style->imageSize = {18, 18};
    style->horizontalGap = 13;
    struct Case {
        const char* name;
        bool onRight;
        bool image;
        Rect box, title, icon;
    };
    // Content area 335 x 40; the title measures 120 x 18.
    const Case cases[] = {
        {"right, with icon", true, true, Rect(315, 10, 20, 20), Rect(31, 11, 120, 18), Rect(0, 11, 18, 18)},
        {"right, no icon", true, false, Rect(315, 10, 20, 20), Rect(0, 11, 302, 18), Rect(0, 0, 18, 18)},
        {"left", false, true, Rect(0, 10, 20, 20), Rect(33, 11, 120, 18), Rect(0, 0, 18, 18)},
    };
    for (const auto& c : cases) {
        style->checkboxOnRight = c.onRight;
        auto vm = checkbox(style);
        if (c.image) vm->image = Image::withColor(Color::blackColor(), Size(10, 10));
        auto cell = std::make_shared<SizedCheckboxCell>();
        cell->setViewModel(vm);
        layOut(*cell, Size(375, 60));
        EXPECT_EQ(cell->checkboxView()->frame(), c.box) << c.name;
        EXPECT_EQ(cell->titleLabel()->frame(), c.title) << c.name;
        EXPECT_EQ(cell->imageView()->frame(), c.icon) << c.name;
        // The 10 point mark is centred in the 20 point box, and its frame is in the box's own
        // coordinates, so it is the same for every placement.
        EXPECT_EQ(cell->checkmarkView()->frame(), Rect(5, 5, 10, 10)) << c.name;
    }
}

// The 24 point box is taller than the 18 point title, so the height is 10 + 24 + 10 = 44. A forced
// height replaces that sum and is not added to the insets.
TEST_F(OptionCells, CheckboxHeight) {
    testing::startOnScreen(testing::kPhone375x667);
    auto style = std::make_shared<KLVCheckboxCellStyle>();
    style->contentInsets = {10, 20, 10, 20};
    style->checkboxSize = {24, 24};
    auto cell = std::make_shared<SizedCheckboxCell>();
    cell->setViewModel(checkbox(style));
    EXPECT_EQ(cell->sizeThatFits(Size(375, kUnbounded)), Size(375, 44));
    style->forcedCellHeight = 60;
    cell->setViewModel(checkbox(style));
    EXPECT_EQ(cell->sizeThatFits(Size(375, kUnbounded)), Size(375, 60));
}

// The card leaves 12 points at each side and at the bottom, and 10 at the top: 80 - 10 - 12 = 58.
// The shadow starts 3.5 points below the card's top and is 3.5 shorter, so both end at 68.
TEST_F(OptionCells, CheckboxShadowStartsBelowTheCardTop) {
    testing::startOnScreen(testing::kPhone375x667);
    auto style = KLVCheckboxCellStyle::colorTheme();
    style->dropBgShadow = true;
    auto cell = std::make_shared<KLVCheckboxCell>();
    cell->setViewModel(checkbox(style));
    layOut(*cell, Size(375, 80));
    const Rect card = cell->bgView()->frame();
    EXPECT_EQ(card, Rect(12, 10, 351, 58));
    ASSERT_TRUE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    EXPECT_EQ(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath()->bounds(), Rect(12, 13.5, 351, 54.5));
    EXPECT_EQ(cell->cachedBgViewFrame(), card);
}

}  // namespace
}  // namespace kelvra::labelstest
