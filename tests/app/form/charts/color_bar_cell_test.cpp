/*
 * Checks a bar that is coloured by a list of values and divided by separators, from its gradient
 * and geometry to the action sent by a long press. bar builds the view model and colorBarCellWith
 * returns a cell that has been laid out, with the style set before the values. The first three
 * tests read layers and frames directly. The last one puts the cell into a window, feeds it
 * pointer events on a virtual clock and reads what a recording delegate received.
 */
#include "app/form/cells/charts/klv_color_bar_cell.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"
#include "app/styles/app_theme.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/window.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// The colour function maps 0 to (0, 0.4, 1) and 30 to (1, 0.4, 0). With colours set to false it
// stays empty, which is the case of a row that brings values but no way to colour them.
std::shared_ptr<KLVColorBarViewModel> bar(std::vector<double> values, unsigned steps, bool colours = true) {
    auto vm = std::make_shared<KLVColorBarViewModel>();
    vm->values = std::move(values);
    vm->stepsCount = steps;
    if (colours) vm->colorFunctor = [](double v) { return Color(v / 30, 0.4, 1 - v / 30, 1); };
    return vm;
}

std::shared_ptr<KLVColorBarCell> colorBarCellWith(const std::shared_ptr<KLVColorBarViewModel>& vm,
                                          KLVColorBarCellStyle::Ref style = KLVColorBarCellStyle::favoritesOnMainStyle()) {
    auto cell = std::make_shared<KLVColorBarCell>(Rect(0, 0, 320, 40));
    cell->setStyle(style);
    cell->setViewModel(vm);
    cell->layoutIfNeeded();
    return cell;
}

TEST(ColorBarCell, GradientStopsFollowTheValues) {
    auto cell = colorBarCellWith(bar({0, 15, 30}, 0));
    const auto three = cell->barLayer()->gradient();
    ASSERT_EQ(three.colors.size(), 3u);
    // Stop i of n sits at i / n, not at i / (n - 1). Three values give 0, 1/3 and 2/3, so the last
    // colour fills the final third instead of starting at the right edge.
    EXPECT_EQ(three.locations, (std::vector<double>{0, 1.0 / 3, 2.0 / 3}));
    EXPECT_EQ(three.colors[2], Color(1, 0.4, 0, 1));

    cell->setViewModel(bar({12}, 0));
    EXPECT_EQ(cell->barLayer()->gradient().locations, (std::vector<double>{0}));
    // Without a colour block a reused cell keeps its colours.
    cell->setViewModel(bar({1, 2, 3, 4}, 0, false));
    // Four values came in, but the single colour made for {12} is still there.
    EXPECT_EQ(cell->barLayer()->barColors().size(), 1u);
}

TEST(ColorBarCell, SeparatorsDivideTheBarIntoEqualParts) {
    auto style = KLVColorBarCellStyle::favoritesOnMainStyle();
    // There is one separator fewer than there are steps, and none for 0 or 1 step. The 0 case
    // matters because steps is unsigned, and 0 - 1 would wrap to a huge count.
    for (const auto& [steps, separators] : {std::pair{7u, 6u}, {1u, 0u}, {0u, 0u}, {2u, 1u}}) {
        auto cell = colorBarCellWith(bar({1, 2}, steps), style);
        ASSERT_EQ(cell->separatorViews().size(), separators) << steps;
        // Also keeps steps = 0 away from the division and an empty list away from the access to
        // its first element.
        if (separators == 0) continue;
        const double width = cell->barContainerView()->bounds().width();
        const double sw = 2 * style->borderWidth;
        // The separators' widths come off before the rest is shared out. A bar 102 wide with two
        // steps and a separator of 2 has parts of (102 - 2) / 2 = 50, with the separator at x =
        // 50.
        const double part = (width - separators * sw) / steps;
        for (std::size_t i = 0; i < separators; ++i)
            EXPECT_NEAR(cell->separatorViews()[i]->frame().origin.x, part * (i + 1) + sw * i, 1e-9) << steps;
        EXPECT_EQ(cell->separatorViews()[0]->frame().size, Size(sw, style->barHeight));
    }
}

TEST(ColorBarCell, SizeBarHeightAndShadow) {
    auto style = KLVColorBarCellStyle::favoritesOnMainStyle();
    auto cell = colorBarCellWith(bar({1, 2}, 0), style);
    EXPECT_EQ(cell->sizeThatFits({320, 1e9}), Size(320, 15 + 8));  // the icon's height wins over 12

    auto tall = std::make_shared<KLVColorBarCellStyle>(*style);
    // A bar height of 0 means that the bar takes the height available. Without insets that is the
    // cell's full 40 points.
    tall->barHeight = 0;
    tall->contentInsets = {};
    cell->setStyle(tall);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->barContainerView()->frame().height(), 40);

    auto shadowed = std::make_shared<KLVColorBarCellStyle>(*style);
    shadowed->dropBgShadow = true;
    cell->setStyle(shadowed);
    cell->layoutIfNeeded();
    EXPECT_NE(cell->cachedBgViewFrame(), Rect());
    auto plain = std::make_shared<KLVColorBarCellStyle>(*style);
    plain->dropBgShadow = false;
    // Setting a style without a shadow has to clear both the path and the cached frame that the
    // previous style left behind.
    cell->setStyle(plain);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
    EXPECT_FALSE(cell->shadowView()->layer().shadowPath().has_value());
}

// Records each action with its arguments in order of arrival, so the test can check the number of
// calls as well as their content.
struct ColorBarPressLog : KLVFormCellActionsDelegate {
    struct Sent {
        std::string action;
        std::shared_ptr<CollectionViewCell> cell;
        KLVBaseViewModelPtr viewModel;
        std::any userData;
    };
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override {
        sent.push_back({action, cell, viewModel, std::move(userData)});
    }
    std::vector<Sent> sent;
};

// A finger held on the bar, through the window's touch handling and the cell's recogniser.
TEST(ColorBarCell, ALongPressSendsItsActionOnceWhenRecognised) {
    testing::ScopedVirtualClock clock;
    // Running one task may queue another, so the loop goes on until a pass finds nothing left to
    // run.
    auto wait = [&](double seconds) {
        clock.advance(seconds);
        while (RunLoop::runPending() > 0) {
        }
    };
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 200));
    auto vm = bar({0, 15, 30}, 3);
    auto cell = colorBarCellWith(vm);
    cell->setFrame(Rect(0, 50, 320, 40));
    window->addSubview(cell);
    window->layoutIfNeeded();
    auto log = std::make_shared<ColorBarPressLog>();
    cell->setActionsDelegate(log);
    // Pointer events take window coordinates, while the bar's bounds are its own. The cell sits 50
    // points down in the window, so the rectangle has to be converted after layout.
    const Rect barRect = cell->barContainerView()->convertRectToView(cell->barContainerView()->bounds(), window.get());
    const Point onBar(barRect.midX(), barRect.midY());

    // Lifted too soon: nothing.
    window->handlePointer(PointerPhase::Down, onBar);
    wait(0.2);
    window->handlePointer(PointerPhase::Up, onBar);
    wait(0.1);
    EXPECT_TRUE(log->sent.empty());

    // Held: sent once as the press is recognised, still under the finger; moving and lifting add
    // nothing.
    window->handlePointer(PointerPhase::Down, onBar);
    // Nothing is sent after 0.45 seconds, but the action is there at 0.45 + 0.1 = 0.55, so
    // recognition falls between the two, with the finger still down.
    wait(0.45);
    EXPECT_TRUE(log->sent.empty());
    wait(0.1);
    ASSERT_EQ(log->sent.size(), 1u);
    EXPECT_EQ(log->sent[0].action, KLVFormActionEnum::longPress());
    EXPECT_EQ(log->sent[0].cell, cell);
    EXPECT_EQ(log->sent[0].viewModel, vm);
    EXPECT_FALSE(log->sent[0].userData.has_value());
    // Once the press is recognised, a move of 40 points neither cancels it nor sends the action
    // again.
    window->handlePointer(PointerPhase::Moved, Point(onBar.x + 40, onBar.y));
    wait(0.3);
    window->handlePointer(PointerPhase::Up, Point(onBar.x + 40, onBar.y));
    wait(0.1);
    EXPECT_EQ(log->sent.size(), 1u);
}

}  // namespace
}  // namespace kelvra
