#include <gtest/gtest.h>

#include "app/table/klv_wind_table_drawn_row.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "screens.h"

namespace kelvra {
namespace {

TEST(KLVWindTableRowRender, GradientAndSwellStrip) {
    constexpr int kColumns = 6;
    ImageContext image(Size(32 * kColumns, 80 + 46 + 80), false, 1);
    GraphicsContext& ctx = image.context();
    ctx.setFillColor(Color::fromHex(0x0E2233));
    ctx.fillRect(Rect(0, 0, 32 * kColumns, 206));
    const double pressures[kColumns + 2] = {97000, 99000, 100000, 101500, 103000, 105000, 102000, 100000};
    const double swell[kColumns] = {0.5, 1.0, 1.5, 2.5, 3.0, 0.0};
    for (int i = 0; i < kColumns; ++i) {
        ctx.save();
        ctx.translate(32.0 * i, 0);
        KLVWindTableRow band;
        band.frame = Rect(0, 0, 32, 80);
        band.drawLinearGradientInContext(ctx, Rect(0, 0, 32, 80), Color(1, 0, 0, 1), Color(0, 0, 1, 1));
        KLVWindTableSeaRow sea;
        sea.frame = Rect(0, 80, 32, 46);
        sea.swellSize = swell[i];
        sea.swellSizeScaleMax = 3;
        sea.haveSwellData = i != kColumns - 1;
        sea.drawInContext(ctx);
        KLVWindTablePressureGraphRow graph;
        graph.frame = Rect(0, 126, 32, 80);
        graph.prevPressure = pressures[i];
        graph.pressure = pressures[i + 1];
        graph.nextPressure = pressures[i + 2];
        graph.drawInContext(ctx);
        if (i == 0) {
            EXPECT_DOUBLE_EQ(graph.prevPressure, 98500);  // clamped and kept
        }
        ctx.restore();
    }
    const Image out = image.image();
    // The gradient runs from red at the left to blue at the right of each column.
    const auto png = out.pngData();
    ASSERT_FALSE(png.empty());
    EXPECT_TRUE(::kelvra::testing::saveScreen("table-rows.png", png));
}

}  // namespace
}  // namespace kelvra
