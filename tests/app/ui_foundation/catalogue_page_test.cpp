// Renders the catalogue page of the UI foundation headless: <build>/screens/
// ui_foundation.png, and docs/screens/ui_foundation.png of the source tree when
// KELVRA_UPDATE_DOCS=1 is set.

#include "host/catalogue/ui_foundation_page.h"
#include "platform/graphics/engine.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include "screens.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvra {
namespace {

TEST(UiFoundationCataloguePageTest, RendersEveryPrimitive) {
    graphics::setScreenScale(2);
    auto page = uiFoundationCataloguePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->bounds().size, Size(375, 1200));
    // Everything fits on the page.
    for (const auto& sub : page->subviews()) {
        EXPECT_LE(sub->frame().maxY(), 1200) << sub->debugName();
        EXPECT_LE(sub->frame().maxX(), 375) << sub->debugName();
    }
    const Image image = renderViewToImage(*page, 2);
    ASSERT_EQ(image.pixelWidth(), 750);
    ASSERT_EQ(image.pixelHeight(), 2400);
    const auto png = image.pngData();
    ASSERT_GT(png.size(), 10000u);

    EXPECT_TRUE(testing::saveScreen("ui_foundation.png", png));
}

}  // namespace
}  // namespace kelvra
