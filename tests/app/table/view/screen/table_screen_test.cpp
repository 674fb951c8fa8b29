// Renders the catalogue's forecast table (ten days of hourly forecast at a coastal fixture spot in
// the default profile) headless, for people to look at.

#include <gtest/gtest.h>

#include "app/table/view/klv_wind_table_view.h"
#include "host/catalogue/table_page.h"
#include "platform/ui/window.h"
#include "screens.h"

namespace kelvra {
namespace {

TEST(TableScreen, RendersTheFixtureTable) {
    const auto page = catalogue::makeTableCataloguePage(Size(960, 400));
    auto window = std::make_shared<Window>(page.root->frame());
    window->addSubview(page.root);
    window->layoutIfNeeded();
    ASSERT_EQ(page.table->columns().size(), 241u);
    // Only the visible columns drew.
    const auto image = window->snapshotImage(2);
    int drawn = 0;
    for (const auto& column : page.table->columns()) drawn += column->drawn ? 1 : 0;
    EXPECT_GT(drawn, 20);
    EXPECT_LT(drawn, 40);
    ASSERT_NE(page.table->tideView(), nullptr);
    EXPECT_TRUE(::kelvra::testing::saveScreen("table.png", image.pngData()));
}

}  // namespace
}  // namespace kelvra
