/*
 * Checks the button row, its card and shadow, and the row that holds several buttons side by side.
 * Small builders make a style, a view model with an icon and a cell; a test then measures or lays
 * out the cell and compares frames worked out by hand. Icons stand for the content because their
 * size is known without measuring text. Presses go either through a window with pointer events or
 * straight to the button as a control event, and a recording delegate keeps what was sent.
 */
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/klv_card_shadow.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/new_button.h"
#include "cells_fixture.h"

namespace kelvra::labelstest {
namespace {


// An icon-only button has a known fitting size: the icon's.
Image icon(double width, double height) { return Image::withColor(Color::blackColor(), Size(width, height)); }

// The view model holds the caller's style object, not a copy, so a test that changes the style
// later changes it for this view model too.
std::shared_ptr<KLVButtonViewModel> button(std::shared_ptr<KLVButtonCellStyle> style, Size iconSize = {100, 20}) {
    auto vm = std::make_shared<KLVButtonViewModel>();
    vm->style = std::move(style);
    vm->icon = icon(iconSize.width, iconSize.height);
    return vm;
}

// The insets are chosen to be told apart in the sums: the cell's take 16 in height and 32 in
// width, the button's own 8 and 12. A height of 45 therefore leaves 45 - 8 = 37 points for the
// icon.
std::shared_ptr<KLVButtonCellStyle> insetStyle(double buttonHeight) {
    auto s = std::make_shared<KLVButtonCellStyle>();
    s->contentInsets = {8, 16, 8, 16};
    s->buttonContentInsets = {4, 6, 4, 6};
    s->buttonHeight = buttonHeight;
    return s;
}

std::shared_ptr<KLVButtonCell> cellFor(const std::shared_ptr<KLVButtonViewModel>& vm) {
    auto cell = std::make_shared<KLVButtonCell>();
    cell->setViewModel(vm);
    return cell;
}

// Widths add up from the icon outwards. At a fixed height of 45 the 100 x 20 icon grows by 37 / 20
// = 1.85 to 185, and with 32 and 12 of insets the row asks for 229. With a fitting height the icon
// stays 100 wide, which gives 144. Offered only 120, the first sum is cut to 120 while the height
// stays 61.
TEST(ButtonCell, RowSize) {
    struct Case {
        const char* name;
        std::shared_ptr<KLVButtonCellStyle> style;
        double width;
        Size expected;
    };
    const Case cases[] = {
        // No style: a bare button exactly as high and wide as its content.
        {"bare", nullptr, 375, {100, 20}},
        // Fixed height: insets plus the height, whatever the content (the icon is scaled to the
        // 37 points left inside the button: 185 x 37).
        {"fixed", insetStyle(45), 375, {185 + 32 + 12, 45 + 16}},
        // Height 0: the content's height plus the button's vertical insets.
        {"fitting", insetStyle(0), 375, {144, 20 + 8 + 16}},
        // Never wider than offered.
        {"narrow", insetStyle(45), 120, {120, 61}},
    };
    for (const auto& c : cases) {
        auto cell = cellFor(button(c.style));
        const Size size = cell->sizeThatFits(Size(c.width, kUnbounded));
        // The width goes through the icon's scale factor, so it is compared with a tolerance; the
        // heights are plain sums and must match exactly.
        EXPECT_NEAR(size.width, c.expected.width, 1e-9) << c.name;
        EXPECT_EQ(size.height, c.expected.height) << c.name;
    }
}

TEST(ButtonCell, IconIsScaledToTheRoomOrTinted) {
    auto style = insetStyle(45);  // 37 points of room
    // The icon is made to fill the height, also when that enlarges it: 20 becomes 37, and the
    // width follows at the same ratio, 10 x 1.85 = 18.5.
    const auto scaled = KLVButtonCell::iconForState(icon(10, 20), nullptr, *style);
    ASSERT_TRUE(scaled);
    EXPECT_NEAR(scaled->size().height, 37, 1e-9);
    EXPECT_NEAR(scaled->size().width, 18.5, 1e-9);

    // No room given (a button that fits its title): the icon keeps its own scale.
    const auto kept = KLVButtonCell::iconForState(icon(10, 20), nullptr, *insetStyle(0));
    EXPECT_EQ(kept->size(), Size(10, 20));

    // A tint leaves the icon at its own size, although this style has the same 37 points of room
    // that enlarged the untinted one.
    const auto tinted = KLVButtonCell::iconForState(icon(10, 20), makeColor(Color::redColor()), *style);
    EXPECT_EQ(tinted->size(), Size(10, 20));
    EXPECT_FALSE(KLVButtonCell::iconForState(std::nullopt, nullptr, *style));
}

// Rounded corners win over the radius in the style: 50 / 2 = 25, not 7. The height 66 is the
// button's 50 plus 8 above and below, and the width 375 - 32 = 343.
TEST(ButtonCell, CornersAndFrames) {
    auto style = insetStyle(50);
    style->cornerRadius = 7;
    style->rounded = true;
    auto cell = cellFor(button(style));
    layOut(*cell, Size(375, 66));
    EXPECT_EQ(cell->button()->frame(), Rect(16, 8, 343, 50));
    EXPECT_EQ(cell->button()->layer().cornerRadius(), 25);
    EXPECT_TRUE(cell->button()->layer().masksToBounds());

    style->rounded = false;
    // The style object is changed in place, and a new view model around it brings the change to
    // the cell.
    cell->setViewModel(button(style));
    layOut(*cell, Size(375, 66));
    EXPECT_EQ(cell->button()->layer().cornerRadius(), 7);
}

// A corner type of 0 on the view model counts as not set and falls back to the style's 15; the
// nonzero 12 is used as it is.
TEST(ButtonCell, CardCornersPreferTheViewModels) {
    auto style = insetStyle(45);
    style->contentBgCornerType = 15;
    for (const auto& [own, expected] : {std::pair{0u, 15u}, std::pair{12u, 12u}}) {
        auto vm = button(style);
        vm->contentBGCornerType = own;
        EXPECT_EQ(cellFor(vm)->contentBgView()->cornerType(), expected);
    }
}

// Both cases use a row 61 high. With no vertical insets the path runs from -10 to 71, 10 points
// past either edge. With insets of 10 the card spans 10 to 51, and the path 13 to 51, which is 38
// high.
TEST(ButtonCell, ShadowPathFollowsTheCardInsets) {
    struct Case {
        EdgeInsets bgInsets;
        Rect path;
    };
    const Case cases[] = {
        {{0, 12, 0, 12}, Rect(12, -10, 351, 81)},  // past the row's edges, cut by the clipping
        {{10, 12, 10, 12}, Rect(12, 13, 351, 38)},  // 3 below the card's top, to its bottom
    };
    for (const auto& c : cases) {
        auto style = insetStyle(45);
        style->dropBgShadow = true;
        style->contentBgInsets = c.bgInsets;
        auto cell = cellFor(button(style));
        layOut(*cell, Size(375, 61));
        const auto& path = KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath();
        ASSERT_TRUE(path);
        EXPECT_EQ(path->bounds(), c.path);
        // The shadow view keeps the whole row as its frame; only the path follows the card.
        EXPECT_EQ(cell->shadowView()->frame(), Rect(0, 0, 375, 61));

        // A style without shadow clears it at the next layout.
        auto plain = insetStyle(45);
        // The same cell is used again, so a path or a cached card frame left from the first style
        // would show up here.
        cell->setViewModel(button(plain));
        layOut(*cell, Size(375, 61));
        EXPECT_FALSE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
        EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
    }
}

// A line count of 0 means no limit. One long word stays on a single line even when the style
// allows more, and a line break counts as white space like a blank does. With the flag off the
// blank no longer matters.
TEST(ButtonCell, OnlyTitlesWithWhiteSpaceMayWrap) {
    auto style = insetStyle(59);
    style->unlimitedNumberOfLines = true;
    for (const auto& [title, lines] : {std::pair{"Skip", 1}, std::pair{"Skip tour", 0}, std::pair{"Skip\ntour", 0}}) {
        auto vm = button(style);
        vm->title = title;
        EXPECT_EQ(cellFor(vm)->button()->titleLabel().numberOfLines(), lines) << title;
    }
    style->unlimitedNumberOfLines = false;
    auto vm = button(style);
    vm->title = "Skip tour";
    EXPECT_EQ(cellFor(vm)->button()->titleLabel().numberOfLines(), 1);
}

class ButtonPress : public ::testing::Test {
protected:
    // Sends the press through the window, so finding the button under the point and its enabled
    // state both take part. The cell must be in the window and laid out first, or the centre would
    // not be the button's place; the null target converts it to window coordinates.
    void tapButton(const std::shared_ptr<KLVButtonCell>& cell) {
        window->addSubview(cell);
        layOut(*cell, Size(375, 61));
        const Point centre = cell->button()->convertPointToView(cell->button()->bounds().center(), nullptr);
        window->handlePointer(PointerPhase::Down, centre);
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, centre);
    }
    // Declared before the window and the delegate, so the virtual clock is in place before they
    // are made and goes away after them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ButtonPress, RunsTheCallbackThenSendsOnShare) {
    auto vm = button(KLVButtonCellStyle::defaultStyle());
    vm->title = "Share";
    auto cell = cellFor(vm);
    cell->setActionsDelegate(delegate);
    std::vector<std::string> order;
    // Set after the cell took the view model, so the press must look the callback up at that
    // moment and not at reload.
    vm->didPressCallback = [&](const std::shared_ptr<KLVButtonViewModel>& pressed,
                               const std::shared_ptr<KLVButtonCell>& from) {
        EXPECT_EQ(pressed, vm);
        EXPECT_EQ(from, cell);
        order.push_back("callback");
    };
    delegate->onSend = [&](const std::string& name) { order.push_back(name); };
    tapButton(cell);
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "onShare"}));
    EXPECT_FALSE(delegate->sent.at(0).hasUserData);
}

// The tap is the same as for an enabled button, yet neither the callback nor the delegate hears of
// it. The button still has its background image and a title in its own dimmed colour.
TEST_F(ButtonPress, DisabledButtonShowsItsLookButTakesNoPress) {
    auto style = KLVButtonCellStyle::defaultStyle();
    auto vm = button(style);
    vm->title = "Send";
    vm->disabled = true;
    int calls = 0;
    vm->didPressCallback = [&](const auto&, const auto&) { ++calls; };
    auto cell = cellFor(vm);
    cell->setActionsDelegate(delegate);
    tapButton(cell);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(delegate->sent.empty());
    const auto& b = *cell->button();
    EXPECT_FALSE(b.isEnabled());
    EXPECT_TRUE(b.currentBackgroundImage());
    ASSERT_TRUE(b.currentAttributedTitle());
    EXPECT_EQ(b.currentAttributedTitle()->attributesAt(0).foregroundColor, Color::withWhite(0.4));
}

// Sides that face another button get half their inset, 16 / 2 = 8, so two neighbours together keep
// 16 between them; the outer sides keep 16. The builder changes the view models passed in, which
// is why each button here gets a style of its own.
TEST(ButtonPair, BuildingHalvesTheInnerInsets) {
    std::vector<std::shared_ptr<KLVButtonViewModel>> buttons;
    for (const char* id : {"a", "b", "c"}) {
        auto vm = button(insetStyle(45));
        vm->setIdentifier(std::string(id));
        buttons.push_back(vm);
    }
    auto pair = KLVButtonPairViewModel::buttonPairForButtons(buttons);
    EXPECT_EQ(pair->identifier(), "a,b,c");
    EXPECT_EQ(pair->buttons, buttons);
    EXPECT_FALSE(pair->alignLeft);
    EXPECT_EQ(buttons[0]->style->contentInsets, EdgeInsets(8, 16, 8, 8));
    EXPECT_EQ(buttons[1]->style->contentInsets, EdgeInsets(8, 8, 8, 8));
    EXPECT_EQ(buttons[2]->style->contentInsets, EdgeInsets(8, 8, 8, 16));

    auto single = button(insetStyle(45));
    // The result is dropped because the check is on the button passed in: with no neighbour its
    // insets stay whole.
    KLVButtonPairViewModel::buttonPairForButtons({single});
    EXPECT_EQ(single->style->contentInsets, EdgeInsets(8, 16, 8, 16));
}

// The two icons need 100 + 140 = 240 of the 320 points. When the row is shared, the 80 left over
// are split evenly, giving 140 and 180; packed left, each button keeps its own width. The height
// is that of the taller one, 30, either way.
TEST(ButtonPair, SharesTheRowOrPacksLeft) {
    auto bare = [] { return std::make_shared<KLVButtonCellStyle>(); };
    for (const bool alignLeft : {false, true}) {
        auto pair = std::make_shared<KLVButtonPairViewModel>();
        pair->buttons = {button(bare(), {100, 20}), button(bare(), {140, 30})};
        pair->alignLeft = alignLeft;
        auto cell = std::make_shared<KLVButtonPairCell>();
        cell->setViewModel(pair);
        EXPECT_EQ(cell->sizeThatFits(Size(320, kUnbounded)), Size(320, 30));
        layOut(*cell, Size(320, 30));
        ASSERT_EQ(cell->buttonCells().size(), 2u);
        const Rect first = cell->buttonCells()[0]->frame();
        const Rect second = cell->buttonCells()[1]->frame();
        if (alignLeft) {
            EXPECT_EQ(first.origin.x, 0);
            EXPECT_EQ(first.size.width, 100);
            EXPECT_EQ(second.origin.x, 100);
            EXPECT_EQ(second.size.width, 140);
        } else {
            EXPECT_EQ(first.size.width, 140);
            EXPECT_EQ(second.size.width, 180);
            EXPECT_EQ(second.origin.x, 140);
        }
    }
}

TEST(ButtonPair, InnerCellsSendUnderTheirOwnViewModels) {
    auto first = button(insetStyle(45));
    auto second = button(insetStyle(45));
    auto pair = KLVButtonPairViewModel::buttonPairForButtons({first, second});
    auto cell = std::make_shared<KLVButtonPairCell>();
    auto delegate = std::make_shared<RecordingDelegate>();
    cell->setViewModel(pair);
    cell->setActionsDelegate(delegate);  // passed on to the cells made already
    cell->buttonCells()[1]->button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    ASSERT_EQ(delegate->sent.size(), 1u);
    // The action carries the view model of the inner button, so a receiver can tell which one was
    // pressed without knowing the pair.
    EXPECT_EQ(delegate->sent[0].viewModel, second);

    // Cells made later take the delegate at reload.
    cell->setViewModel(KLVButtonPairViewModel::buttonPairForButtons({button(insetStyle(45))}));
    // The delegate was not set again after the new view model; the count of 2 adds this press to
    // the one before.
    cell->buttonCells()[0]->button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate->sent.size(), 2u);
}

}  // namespace
}  // namespace kelvra::labelstest
