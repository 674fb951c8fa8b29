// The presets of the wind bar and the options row under both colour themes and screen sizes, the
// options row's shadows, and the dates row sliding in when the wind bar changes page.

#include <gtest/gtest.h>

#include <memory>

#include "../../form/form_fixture.h"
#include "app/spot/forecast/cells/klv_forecast_options_cell.h"
#include "app/spot/forecast/klv_wind_summary_view.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/forecast_options_cell_style.h"
#include "app/styles/wind_bar_cell_style.h"
#include "dates.h"

namespace kelvra::formtest {
namespace {

TEST(KLVWindBarCellStyle, GapsAndFontsFollowTheScreen) {
    const struct {
        double width;
        bool tablet;
        double gap, weekdaySize, dateSize;
    } cases[] = {{320, false, 2, 9, 11}, {375, false, 4, 9, 11}, {768, true, 4, 12, 14}};
    for (const auto& c : cases) {
        const auto style = KLVWindBarCellStyle::forecastStyle(c.width, c.tablet);
        for (const auto& day : {style->businessDayStyle, style->weekendDayStyle}) {
            EXPECT_EQ(day->horizontalGap, c.gap) << c.width;
            EXPECT_EQ(day->verticalGap, 2);
            EXPECT_EQ(day->weekdayAttributes->font->pointSize(), c.weekdaySize);
            EXPECT_EQ(day->dateAttributes->font->pointSize(), c.dateSize);
        }
        EXPECT_EQ(style->dateDisplayMeasure, 0u);
    }
    EXPECT_EQ(KLVWindBarCellStyle::historyStyle()->dateDisplayMeasure, 2u);
    EXPECT_NE(KLVWindBarCellStyle::forecastStyle(), KLVWindBarCellStyle::forecastStyle());  // a new record each call
}

TEST(KLVForecastOptionsCellStyle, TheLightThemeLeavesTheModelSelectorItsOwnBackground) {
    const auto dark = KLVForecastOptionsCellStyle::klv_spotStandaloneStyle();
    // The segment colour is optional, so it is asserted to be set before it is dereferenced.
    ASSERT_TRUE(dark->segmentBgColor);
    EXPECT_EQ(*dark->segmentBgColor, Color::fromHex(0x295566));
    EXPECT_EQ(*dark->bgColor, Color::fromHex(0x193A47, 0.9));
    EXPECT_EQ(dark->contentInsets, (EdgeInsets{6, 6, 6, 6}));
    EXPECT_EQ(dark->itemsGap, 8);

    // A preset takes its colours from the theme in force when it is made. Both light records are
    // therefore built between the two switches, and they keep their light colours when checked
    // after the dark theme is back.
    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto light = KLVForecastOptionsCellStyle::klv_spotStandaloneStyle();
    const auto lightBusiness = KLVWindBarCellStyle::forecastStyle(375, false)->businessDayStyle;
    KLVAppTheme::setLightColorThemeEnabled(false);
    EXPECT_FALSE(light->segmentBgColor);
    EXPECT_EQ(light->bgColor, KLVColorTheme::lightColorTheme()->substrateColor);
    EXPECT_EQ(light->dropBgShadow, KLVColorTheme::lightColorTheme()->dropSubstrateShadow);
    EXPECT_EQ(lightBusiness->dateAttributes->foregroundColor, Color::fromHex(0x90AFC0));
}

class SpotRowLayoutTest : public FormFixture {};

TEST_F(SpotRowLayoutTest, OptionsShadowsAreRebuiltOnlyWhenTheContainerMoves) {
    auto style = KLVForecastOptionsCellStyle::klv_spotStandaloneStyle();
    // Set by hand so that the test does not depend on what the preset chooses for the current
    // theme.
    style->dropBgShadow = true;
    auto selector = std::make_shared<KLVSegmentViewModel>();
    selector->items = {KLVSegmentItemViewModel::itemWithIdentifier("1", "GFS")};
    auto vm = std::make_shared<KLVForecastOptionsViewModel>("", false, selector, style);
    // The name matches no image, so the check on the profile button below goes through the
    // fallback.
    vm->imageName = "no_such_image";
    auto cell = View::create<KLVForecastOptionsCell>();
    cell->setViewModel(vm);
    cell->setFrame(Rect(0, 0, 375, 60));
    window->addSubview(cell);
    window->layoutIfNeeded();
    EXPECT_EQ(cell->shadowBuilds(), 1);
    EXPECT_TRUE(cell->shadowView()->layer().shadowPath());
    EXPECT_EQ(cell->cachedContainerViewFrame(), cell->containerView()->frame());
    EXPECT_TRUE(cell->selectProfileButton()->imageForState(ControlState::Normal));  // the default profile image

    // A second layout with an unchanged container frame must leave the build count at 1. The frame
    // cached at the first layout is what shows that nothing has moved.
    cell->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(cell->shadowBuilds(), 1);

    // The cell shares this style record through its view model, so the change reaches it with a
    // layout alone and no new setViewModel.
    style->dropBgShadow = false;
    cell->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_FALSE(cell->shadowView()->layer().shadowPath());
    // The cached frame is emptied together with the path. If it were kept, an unmoved container
    // would look up to date although its shadow is gone.
    EXPECT_EQ(cell->cachedContainerViewFrame(), Rect());
}

TEST_F(SpotRowLayoutTest, AnEarlierPageSlidesItsDatesInFromTheLeft) {
    auto strip = View::create<KLVWindSummaryView>(Rect(0, 0, 362, 60));
    strip->setStyle(KLVWindBarCellStyle::forecastStyle(375, false));
    window->addSubview(strip);
    std::vector<KLVWindSummaryPage> pages;
    // Two pages of 48 hourly items follow on from each other: page 0 starts on 10 June and is
    // marked as history, page 1 starts on 12 June.
    for (int p = 0; p < 2; ++p) {
        std::vector<KLVWindSummaryItem> items;
        for (int i = 0; i < 48; ++i) items.emplace_back(testing::utcDate(2024, 6, 10 + 2 * p) + i * 3600.0, 5, 5, 5);
        pages.emplace_back(std::move(items), p == 0);
    }
    strip->setPages(pages, 1);
    window->layoutIfNeeded();
    // Counted after the layout, so that the one extra view found below can only come from the page
    // change.
    const std::size_t views = strip->subviews().size();

    strip->setSelectedPageIndex(0u, true);
    EXPECT_EQ(strip->selectedPageIndex(), 0u);
    EXPECT_EQ(strip->subviews().size(), views + 1);  // the old dates' picture
    // The frame already holds the resting place while the slide runs; only the presentation centre
    // shows where the dates are drawn. At the start that centre must lie more than 300 points to
    // the left of the resting centre, x + width / 2.
    const Rect place = strip->datesView()->frame();
    EXPECT_EQ(place.origin.x, 13);  // the first page has no previous arrow
    EXPECT_LT(strip->datesView()->presentationCenter().x, place.origin.x + place.size.width / 2 - 300);
    // Half a second takes the clock past the end of the slide, when the picture of the old dates
    // must be gone and the new dates fully opaque at their resting place.
    step(0.5);
    EXPECT_EQ(strip->subviews().size(), views);
    EXPECT_EQ(strip->datesView()->frame().origin.x, place.origin.x);
    EXPECT_EQ(strip->datesView()->alpha(), 1);
}

}  // namespace
}  // namespace kelvra::formtest
