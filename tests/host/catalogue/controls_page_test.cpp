// The controls page of the catalogue, rendered headless with its text field focused and the
// keyboard up: written as $KELVRA_BINARY_DIR/screens/controls.png (and docs/screens/controls.png of
// the source tree when KELVRA_UPDATE_DOCS_SCREENS=1), with a few checks of what it shows.

#include "host/catalogue/controls_page.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef KELVRA_SOURCE_DIR
#define KELVRA_SOURCE_DIR ""
#endif

namespace kelvra {
namespace {

void writePng(const Image& image, const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    const auto png = image.pngData();
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

TEST(ControlsPageTest, RendersEveryControlWithAFocusedFieldAboveTheKeyboard) {
    testing::ScopedVirtualClock clock;
    Keyboard::shared().reset();
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    ControlsPage page = makeControlsPage(Size(375, 812));
    window->addSubview(page.root);
    ASSERT_TRUE(page.focusField->becomeFirstResponder());
    clock.advance(0.5);
    while (RunLoop::runPending() > 0) {
    }
    EXPECT_TRUE(page.focusField->isEditing());
    ASSERT_NE(Keyboard::shared().keyboardView(), nullptr);
    const Rect keyboard = Keyboard::shared().keyboardView()->frame();
    EXPECT_EQ(keyboard, Rect(0, 521, 375, 291));
    // Every control sits above the keyboard.
    for (const auto& view : page.root->subviews()) EXPECT_LE(view->frame().maxY(), keyboard.minY()) << *view;

    const Image screen = window->renderImage(2);
    ASSERT_EQ(screen.pixelWidth(), 750);
    // The page's background at the top, the keyboard's grey at the bottom.
    const auto top = screen.pixelColor(4, 4);
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(top->red, 0xF2 / 255.0, 0.02);
    const auto bottom = screen.pixelColor(4, 1600);
    ASSERT_TRUE(bottom.has_value());
    EXPECT_NEAR(bottom->red, 0xD1 / 255.0, 0.02);

    if (const char* build = std::getenv("KELVRA_BINARY_DIR")) writePng(screen, std::filesystem::path(build) / "screens" / "controls.png");
    if (const char* update = std::getenv("KELVRA_UPDATE_DOCS_SCREENS"); update && std::string(update) == "1") {
        writePng(screen, std::filesystem::path(KELVRA_SOURCE_DIR) / "docs" / "screens" / "controls.png");
    }
    page.focusField->resignFirstResponder();
    Keyboard::shared().reset();
}

}  // namespace
}  // namespace kelvra
