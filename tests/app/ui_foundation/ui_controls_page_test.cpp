// Renders the catalogue page of controls and layout views headless: $KELVRA_BINARY_DIR/screens/
// ui_controls.png, and docs/screens/ui_controls.png of the source tree when KELVRA_UPDATE_DOCS=1
// and KELVRA_SOURCE_DIR are set.

#include "host/catalogue/ui_controls_page.h"
#include "platform/graphics/engine.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvra {
namespace {

// Builds the controls page, checks that its direct subviews end within 375 by 812 points, renders
// it at scale 2 and writes the PNG to as many as two places. The layout and size checks run
// whatever the environment holds; the variables only choose where the bytes go, and with none set
// nothing is written.
TEST(UiControlsCataloguePageTest, RendersEveryControl) {
    graphics::setScreenScale(2);
    auto page = uiControlsCataloguePage();
    ASSERT_TRUE(page);
    for (const auto& sub : page->subviews()) {
        EXPECT_LE(sub->frame().maxY(), 812) << sub->debugName();
        EXPECT_LE(sub->frame().maxX(), 375) << sub->debugName();
    }
    const Image image = renderViewToImage(*page, 2);
    // 375 by 812 points at scale 2 give 750 by 1624 pixels.
    ASSERT_EQ(image.pixelWidth(), 750);
    ASSERT_EQ(image.pixelHeight(), 1624);
    const auto png = image.pngData();
    ASSERT_GT(png.size(), 10000u);

    std::vector<std::filesystem::path> targets;
    if (const char* build = std::getenv("KELVRA_BINARY_DIR")) {
        targets.push_back(std::filesystem::path(build) / "screens" / "ui_controls.png");
    }
    const char* update = std::getenv("KELVRA_UPDATE_DOCS");
    // Both pointers are tested before the string is built, because getenv returns null for an
    // unset variable and std::string cannot be made from null.
    if (const char* source = std::getenv("KELVRA_SOURCE_DIR"); source && update && std::string(update) == "1") {
        targets.push_back(std::filesystem::path(source) / "docs" / "screens" / "ui_controls.png");
    }
    for (const auto& target : targets) {
        // An ofstream does not create missing directories, so they are made first.
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        EXPECT_TRUE(out.good()) << target;
    }
}

}  // namespace
}  // namespace kelvra
