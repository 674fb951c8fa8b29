// The forecast table's legend page of the catalogue, rendered headless at its full height:
// written as <build>/screens/table_legend.png (and docs/screens when KELVRA_UPDATE_DOCS=1).

#include <gtest/gtest.h>

#include "app/table/tide/klv_tide_view.h"
#include "host/catalogue/table_legend_page.h"
#include "platform/ui/window.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

TEST(TableLegendPage, RendersBothLegendsOverTheTable) {
    testing::ScopedVirtualClock clock;
    const Size size(375, 920);
    auto window = std::make_shared<Window>(Rect(0, 0, size.width, size.height));
    auto page = catalogue::tableLegendCataloguePage(size);
    window->addSubview(page);
    window->layoutIfNeeded();
    const Image screen = window->renderImage(2);
    ASSERT_EQ(screen.pixelWidth(), 750);
    EXPECT_TRUE(::kelvra::testing::saveScreen("table_legend.png", screen.pngData()));
}

}  // namespace
}  // namespace kelvra
