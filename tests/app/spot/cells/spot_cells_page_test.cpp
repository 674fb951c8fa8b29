// The catalogue's page of the spot screen rows, headless: every row is on the page with its sample
// data, and the page is written to spot-cells.png (docs/screens with KELVRA_UPDATE_DOCS=1).

#include "host/catalogue/spot_cells_page.h"

#include <gtest/gtest.h>

#include "../../form/form_fixture.h"
#include "app/spot/forecast/cells/klv_forecast_options_cell.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/styles/app_theme.h"
#include "screens.h"

namespace kelvra::formtest {
namespace {

class SpotCellsPageTest : public FormFixture {};

TEST_F(SpotCellsPageTest, ShowsEveryRowWithItsSampleData) {
    auto page = catalogue::spotCellsCataloguePage(Size(375, 812));
    window->addSubview(page);
    settle();

    // The row counts are asserted before any index is used, so a missing row ends the test here
    // instead of reading past the end of the vector.
    const auto roses = rowsOf<KLVMapRoseCell>(*page);
    ASSERT_EQ(roses.size(), 2u);
    EXPECT_EQ(roses[0]->mapRoseView()->stationMarkers().size(), 2u);
    // The two rose rows are there to show both states: the first has no selected data, the second
    // has some.
    EXPECT_FALSE(roses[0]->viewModel()->roseData->selectedData);
    EXPECT_TRUE(roses[1]->viewModel()->roseData->selectedData);
    const auto bars = rowsOf<KLVWindBarCell>(*page);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->windSummaryView()->barView()->items().size(), 72u);
    EXPECT_FALSE(bars[0]->windSummaryView()->datesView()->labels().empty());
    ASSERT_EQ(rowsOf<KLVForecastOptionsCell>(*page).size(), 1u);

    const auto png = renderViewToImage(*page, 2).pngData();
    // A floor on the byte count is a coarse check that something was drawn; the picture is not
    // compared with a reference.
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(::kelvra::testing::saveScreen("spot-cells.png", png));
}

TEST_F(SpotCellsPageTest, UnderTheLightTheme) {
    // The theme is shared state, so it is switched before the page is built and put back before
    // the assertions: a failing ASSERT returns at once and would leave the light theme on for
    // later tests.
    KLVAppTheme::setLightColorThemeEnabled(true);
    auto page = catalogue::spotCellsCataloguePage(Size(375, 812));
    window->addSubview(page);
    settle();
    const auto png = renderViewToImage(*page, 2).pngData();
    KLVAppTheme::setLightColorThemeEnabled(false);
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(::kelvra::testing::saveScreen("spot-cells-light.png", png));
}

}  // namespace
}  // namespace kelvra::formtest
