// Drawing where no font file loads: a platform without a font database (Qt's "minimal", which a
// display-less instance runs on) makes Qt draw every run with its stand-in engine, one without a
// family. Text, shadowed or not, still draws and measures.
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

namespace kelvra {
namespace {

// Runs in a process of its own, whose application object is made here on the font-less platform
// (the drawing code then uses it rather than making its own).
[[noreturn]] void drawOnAPlatformWithoutFonts() {
    static int argc = 3;
    static char arg0[] = "kelvra-test";
    static char arg1[] = "-platform";
    static char arg2[] = "minimal";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    new QGuiApplication(argc, argv);

    TextAttributes shadowed;
    shadowed.font = Font::systemFont(14, 700);
    shadowed.foregroundColor = Color::whiteColor();
    shadowed.shadow = Shadow{Size(1, 1), 2, Color(0, 0, 0, 0.7)};
    AttributedString text("N", shadowed);
    text.append(AttributedString(" 12 m/s", TextAttributes()));
    // Twice: the second draw finds the shadow of the first in the cache.
    for (int pass = 0; pass < 2; ++pass) {
        renderImage(Size(80, 40), 2, false, [&](GraphicsContext& c) { c.drawText(text, Rect(4, 4, 72, 32)); });
    }
    const TextMetrics m = measureText(text, Size());
    std::exit(m.lineCount == 1 && m.size.width > 0 ? 0 : 3);
}

TEST(MissingFontsDeathTest, ShadowedTextDrawsWithQtsStandInFont) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawOnAPlatformWithoutFonts(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kelvra
