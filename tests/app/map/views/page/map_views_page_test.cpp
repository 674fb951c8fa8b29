// The catalogue's page of the map views, headless: every view is on the page with its sample data,
// and the page is written to map-views.png (docs/screens with KELVRA_UPDATE_DOCS=1).

#include "host/catalogue/map_views_page.h"

#include <gtest/gtest.h>

#include "../../../form/form_fixture.h"
#include "app/map/views/klv_map_buttons_overlay_view.h"
#include "app/map/views/klv_map_legend_cell.h"
#include "app/map/views/klv_map_spot_detail_view.h"
#include "app/map/views/klv_map_status_views.h"
#include "platform/ui/scroll_view.h"
#include "screens.h"

namespace kelvra::formtest {
namespace {

class MapViewsPageTest : public FormFixture {};

TEST_F(MapViewsPageTest, ShowsEveryViewWithItsSampleData) {
    auto page = catalogue::makeMapViewsCataloguePage(Size(375, 812));
    window->addSubview(page.root);
    settle();

    ASSERT_EQ(page.popups.size(), 5u);
    EXPECT_FALSE(page.popups[0]->activityIndicator()->isHidden());
    EXPECT_TRUE(page.popups[0]->windView()->isHidden());
    EXPECT_FALSE(page.popups[4]->arrowToBottom());
    ASSERT_EQ(page.legends.size(), 3u);
    for (const auto& legend : page.legends) EXPECT_FALSE(legend->markLabels().empty());
    EXPECT_TRUE(page.landscapeOverlay->modelsSelectorView()->expanded());
    EXPECT_FALSE(page.portraitOverlay->isButtonsExpanded());

    const auto png = renderViewToImage(*page.content, 2).pngData();
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(::kelvra::testing::saveScreen("map-views.png", png));
}

}  // namespace
}  // namespace kelvra::formtest
