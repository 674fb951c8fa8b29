// The chart layers' drawing cache: a kept picture must give exactly the pixels of drawing the
// layers afresh, and must be drawn again when the size, the scale, the style or the data change.

#include "app/charts/chart_legends.h"
#include "app/charts/station_wind_chart.h"
#include "app/charts/wind_chart_layers.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/styles/app_theme.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <functional>

namespace kelvra {
namespace {

std::vector<KLVStationWindReading> readings(double shift = 0) {
    std::vector<KLVStationWindReading> out;
    for (int i = 0; i < 240; ++i) {
        const double average = 5 + 3 * std::sin(i / 20.0 + shift) + std::sin(i * 0.7);
        out.push_back({1797206400 + i * 600.0, average, average * 1.4 + 1, 180 + 90 * std::sin(i / 30.0)});
    }
    return out;
}

class LayerCacheTest : public ::testing::Test {
public:
    void SetUp() override {
        graphics::setScreenScale(2);
        KLVColorProfileManager::installForecastColorSources();
        canvas = makeStationWindChart(readings());
        canvas->setFrame(Rect(0, 0, 375, 220));
        canvas->layoutIfNeeded();
    }

    void setCaching(bool on) {
        for (const auto& layer : canvas->chartSubviews()) layer->cachesDrawing = on;
    }

    // Every layer drawn in place into one image of the visible window, as a compositor does.
    Image draw(double scale = 2, Point shift = Point()) {
        const Size size = canvas->bounds().size;
        ImageContext image(size, false, scale);
        GraphicsContext& context = image.context();
        context.translate(shift.x, shift.y);
        pushGraphicsContext(context);
        const Point offset = canvas->contentOffset();
        for (const auto& layer : canvas->chartSubviews()) {
            context.save();
            context.translate(layer->frame().origin.x - offset.x, layer->frame().origin.y - offset.y);
            layer->drawRect(layer->bounds());
            context.restore();
        }
        popGraphicsContext();
        return image.image();
    }

    // One layer alone, drawn in place as above.
    Image drawLayer(std::size_t index, double scale = 2) {
        ImageContext image(canvas->bounds().size, false, scale);
        GraphicsContext& context = image.context();
        pushGraphicsContext(context);
        const Point offset = canvas->contentOffset();
        const auto l = layer(index);
        context.translate(l->frame().origin.x - offset.x, l->frame().origin.y - offset.y);
        l->drawRect(l->bounds());
        popGraphicsContext();
        return image.image();
    }

    // The view tree rendered with every layer drawn afresh into its backing.
    Image viewTreeDrawnAfresh(double scale = 2) {
        setCaching(false);
        for (const auto& l : canvas->chartSubviews()) l->setNeedsDisplay();
        Image image = renderViewToImage(*canvas, scale);
        setCaching(true);
        for (const auto& l : canvas->chartSubviews()) l->setNeedsDisplay();
        return image;
    }

    std::size_t fills() const {
        std::size_t total = 0;
        for (const auto& layer : canvas->chartSubviews()) total += layer->drawingCacheFills();
        return total;
    }

    std::shared_ptr<YQChartDrawableObject> layer(std::size_t index) const { return canvas->chartSubviews().at(index); }

    std::shared_ptr<YQChartView> canvas;
};

// Equal bytes, or bytes at most `tolerance` apart.
::testing::AssertionResult samePixels(const Image& a, const Image& b, int tolerance = 0) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    const auto pa = a.rgbaPixels(), pb = b.rgbaPixels();
    std::size_t differing = 0, first = pa.size();
    for (std::size_t i = 0; i < pa.size(); ++i) {
        if (std::abs(int(pa[i]) - int(pb[i])) <= tolerance) continue;
        if (first == pa.size()) first = i;
        ++differing;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    const int pixel = static_cast<int>(first / 4);
    return ::testing::AssertionFailure() << differing << " bytes differ, first at (" << pixel % a.pixelWidth() << ", "
                                         << pixel / a.pixelWidth() << ")";
}

// Each layer alone: the kept picture gives exactly the pixels of the layer drawn afresh in place.
// (Qt's dasher leaves out dashes by the device's clip, so a dashed curve drawn into a window is
// not pixel-equal to the same curve drawn whole, which is what the picture and the view tree show:
// the gusts are solid here and the next test covers the dashed chart.)
TEST_F(LayerCacheTest, KeptPicturesGiveThePixelsOfEachLayerDrawnAfresh) {
    layer(1)->linePattern.reset();
    struct Case {
        const char* name;
        double offsetX;  // scroll offset in points
        double scale;
    };
    const Case cases[] = {
        {"right end", 375 * 3, 2},
        {"middle, half a point", 512.5, 2},
        {"left end, scale 3", 0, 3},
        {"middle, scale 3", 700, 3},
    };
    for (const auto& c : cases) {
        canvas->setContentOffset(Point(c.offsetX, 0));
        canvas->layoutIfNeeded();
        for (std::size_t i = 0; i < canvas->chartSubviews().size(); ++i) {
            SCOPED_TRACE(std::string(c.name) + ", layer " + std::to_string(i));
            layer(i)->cachesDrawing = false;
            const Image fresh = drawLayer(i, c.scale);
            layer(i)->cachesDrawing = true;
            const Image first = drawLayer(i, c.scale);
            const Image kept = drawLayer(i, c.scale);
            // Arrows stand between pixels and are resampled; the arithmetic of their place may
            // round one level differently.
            const int tolerance = i == 2 ? 1 : 0;
            EXPECT_TRUE(samePixels(fresh, first, tolerance));
            EXPECT_TRUE(samePixels(fresh, kept, tolerance));
        }
    }
}

// The whole chart drawn in place through the pictures shows what the view tree shows (every
// layer drawn whole into its own backing, then composited), dashes included.
TEST_F(LayerCacheTest, ChartDrawnThroughPicturesEqualsTheViewTree) {
    for (double x : {375.0 * 3, 512.5, 0.0}) {
        SCOPED_TRACE(x);
        canvas->setContentOffset(Point(x, 0));
        canvas->layoutIfNeeded();
        draw();
        EXPECT_TRUE(samePixels(draw(), viewTreeDrawnAfresh()));
    }
}

TEST_F(LayerCacheTest, ScrollingReusesThePicturesAndOffGridDrawingKeepsNone) {
    draw();
    const std::size_t filled = fills();
    EXPECT_EQ(filled, canvas->chartSubviews().size());
    for (double x : {0.0, 300.0, 777.5}) {
        canvas->setContentOffset(Point(x, 0));
        canvas->layoutIfNeeded();
        draw();
    }
    EXPECT_EQ(fills(), filled);
    draw(2, Point(0.3, 0));
    EXPECT_EQ(fills(), filled);
}

TEST_F(LayerCacheTest, ChangesOfSizeScaleStyleOrDataDrawAgain) {
    struct Case {
        const char* name;
        std::function<void(LayerCacheTest&)> change;
        double scale;
        std::size_t layersDrawnAgain;
    };
    const Case cases[] = {
        {"nothing", [](LayerCacheTest&) {}, 2, 0},
        {"scale", [](LayerCacheTest&) {}, 3, 6},
        {"canvas width",
         [](LayerCacheTest& t) {
             t.canvas->setFrame(Rect(0, 0, 320, 220));
             t.canvas->layoutIfNeeded();
         },
         2, 6},
        {"line colour", [](LayerCacheTest& t) { t.layer(0)->color = Color(1, 0, 0, 1); }, 2, 1},
        {"line dash", [](LayerCacheTest& t) { t.layer(1)->linePattern = std::vector<double>{6, 2}; }, 2, 1},
        {"line width", [](LayerCacheTest& t) { t.layer(1)->lineWidth = 3; }, 2, 1},
        {"fill switched off",
         [](LayerCacheTest& t) { std::dynamic_pointer_cast<KLVChartWindSpeedMaxLine>(t.layer(0))->fill = false; }, 2, 1},
        {"legend values",
         [](LayerCacheTest& t) {
             auto legend = std::dynamic_pointer_cast<YQChart>(t.layer(5));
             legend->setValues({YQChartLegendValue::legendValueWithValue(4, "4")});
         },
         2, 1},
        // New gusts above the old ones widen the ranges every layer is drawn with.
        {"data widening the ranges",
         [](LayerCacheTest& t) {
             auto gusts = std::dynamic_pointer_cast<YQChart>(t.layer(1));
             YQChartValues values = gusts->values();
             values.push_back(YQChartXYValue::valueWithX(values.back()->x(), 40));
             gusts->setValues(values);
             t.canvas->calculateMinMax();
         },
         2, 6},
        {"colour theme", [](LayerCacheTest&) { KLVAppTheme::setLightColorThemeEnabled(true); }, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        draw();
        const std::size_t before = fills();
        c.change(*this);
        const Image cached = draw(c.scale);
        EXPECT_EQ(fills() - before, c.layersDrawnAgain);
        EXPECT_TRUE(samePixels(cached, viewTreeDrawnAfresh(c.scale)));
        KLVAppTheme::setLightColorThemeEnabled(false);
    }
}

TEST_F(LayerCacheTest, InvalidatingDrawsTheLayerAgain) {
    draw();
    const std::size_t before = layer(2)->drawingCacheFills();
    layer(2)->invalidateDrawingCache();
    draw();
    EXPECT_EQ(layer(2)->drawingCacheFills(), before + 1);
}

}  // namespace
}  // namespace kelvra
