// What the legend and wind layers draw, read from the pixels of one layer drawn alone.

#include "app/charts/chart_legends.h"
#include "app/charts/wind_chart_layers.h"
#include "app/styles/images.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

Image drawLayer(View& layer) {
    return renderImage(layer.bounds().size, 1, false, [&](GraphicsContext& context) {
        pushGraphicsContext(context);
        layer.drawRect(layer.bounds());
        popGraphicsContext();
    });
}

bool painted(const Image& image, Point p) {
    const auto c = colorAtPixel(image, p);
    return c && c->alpha > 0.2;
}

// A canvas 300 × 100 (zoom 1) whose x range is 0…300, so a value's x is its position in points.
std::shared_ptr<YQChartView> canvasOf300() {
    auto canvas = YQChartView::create();
    canvas->setZoomX(1);
    canvas->setFrame(Rect(0, 0, 300, 100));
    auto data = std::make_shared<YQChartLine>();
    data->setValues({YQChartXYValue::valueWithX(0, 1), YQChartXYValue::valueWithX(300, 1)});
    canvas->addChart(data);
    return canvas;
}

TEST(WindDirectionLayerTest, ArrowsStandAtLeastThirtyPointsApart) {
    auto canvas = canvasOf300();
    auto arrows = std::make_shared<KLVChartWindDirection>();
    arrows->isLegend = true;
    // 0 is drawn (100 from the start), 29 is too near 0, 45 is measured against 0 and drawn.
    arrows->setValues({KLVChartWindDirectionValue::valueWithX(0, 0), KLVChartWindDirectionValue::valueWithX(29, 0),
                       KLVChartWindDirectionValue::valueWithX(100, 0)});
    canvas->addChart(arrows);
    canvas->layoutIfNeeded();
    const Image image = drawLayer(*arrows);
    const double body = 100 - 30 + 10;  // inside an upright arrow, 9 points right of its left edge
    EXPECT_TRUE(painted(image, Point(9, body)));
    EXPECT_FALSE(painted(image, Point(29 + 9, body)));
    EXPECT_TRUE(painted(image, Point(109, body)));
}

TEST(LegendLayersTest, GridLinesOnlyOnACanvasWithData) {
    auto empty = YQChartView::create();
    empty->setFrame(Rect(0, 0, 300, 100));
    auto grid = std::make_shared<YQChartLegendY>();
    grid->setValues({YQChartLegendValue::legendValueWithValue(5.5, "5.5")});
    grid->color = Color(1, 0, 0, 1);
    empty->addChart(grid);
    empty->layoutIfNeeded();
    // maxY 11 on 100 points: the value 5.5 lies at y = 50.
    EXPECT_FALSE(painted(drawLayer(*grid), Point(600, 50)));

    auto canvas = canvasOf300();
    auto withData = std::make_shared<YQChartLegendY>();
    withData->setValues({YQChartLegendValue::legendValueWithValue(5.5, "5.5")});
    withData->color = Color(1, 0, 0, 1);
    canvas->addChart(withData);
    canvas->layoutIfNeeded();
    EXPECT_TRUE(painted(drawLayer(*withData), Point(150, 50)));
}

TEST(LegendLayersTest, HourLabelsCutByTheCanvasEdgesAreLeftOut) {
    auto canvas = canvasOf300();
    auto hours = std::make_shared<YQChartLegendX>();
    hours->color = Color(1, 0, 0, 1);
    hours->setValues({YQChartLegendValue::legendValueWithValue(0, "WWWW"),
                      YQChartLegendValue::legendValueWithValue(150, "WWWW"),
                      YQChartLegendValue::legendValueWithValue(298, "WWWW")});
    canvas->addChart(hours);
    canvas->layoutIfNeeded();
    const Image image = drawLayer(*hours);
    // Every value has its line; only the middle one has its label (left and right of its line).
    EXPECT_TRUE(painted(image, Point(0.5, 50)));
    EXPECT_TRUE(painted(image, Point(297.5, 50)));
    auto labelInk = [&](double from, double to) {
        for (double x = from; x < to; x += 1) {
            for (double y = 1; y < 12; y += 1) {
                if (painted(image, Point(x, y))) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(labelInk(140, 148));
    EXPECT_FALSE(labelInk(3, 15));
    EXPECT_FALSE(labelInk(285, 296));
}

}  // namespace
}  // namespace kelvra
