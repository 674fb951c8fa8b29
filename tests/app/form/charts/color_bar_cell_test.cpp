#include "app/form/cells/charts/klv_color_bar_cell.h"

#include <gtest/gtest.h>

#include "app/styles/app_theme.h"
#include "platform/graphics/engine.h"
#include "screens.h"

namespace kelvra {
namespace {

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
    EXPECT_EQ(three.locations, (std::vector<double>{0, 1.0 / 3, 2.0 / 3}));
    EXPECT_EQ(three.colors[2], Color(1, 0.4, 0, 1));

    cell->setViewModel(bar({12}, 0));
    EXPECT_EQ(cell->barLayer()->gradient().locations, (std::vector<double>{0}));
    // Without a colour block a reused cell keeps its colours.
    cell->setViewModel(bar({1, 2, 3, 4}, 0, false));
    EXPECT_EQ(cell->barLayer()->barColors().size(), 1u);
}

TEST(ColorBarCell, SeparatorsDivideTheBarIntoEqualParts) {
    auto style = KLVColorBarCellStyle::favoritesOnMainStyle();
    for (const auto& [steps, separators] : {std::pair{7u, 6u}, {1u, 0u}, {0u, 0u}, {2u, 1u}}) {
        auto cell = colorBarCellWith(bar({1, 2}, steps), style);
        ASSERT_EQ(cell->separatorViews().size(), separators) << steps;
        if (separators == 0) continue;
        const double width = cell->barContainerView()->bounds().width();
        const double sw = 2 * style->borderWidth;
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
    cell->setStyle(plain);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
    EXPECT_FALSE(cell->shadowView()->layer().shadowPath().has_value());
}

}  // namespace
}  // namespace kelvra
