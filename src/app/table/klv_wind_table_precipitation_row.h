#pragma once
// The sky of a step: three wavy cloud bands (high, middle, low) at the top, the precipitation
// icon of the step's condition, the amount near the bottom and, behind them, a water area whose
// height follows the amount. Values are smoothed across columns: every band and the water area
// start at the left edge with the mean of the previous and own value and end at the right edge
// with the mean of the own and next value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/table/klv_wind_table_drawn_row.h"
#include "platform/graphics/path.h"

namespace kelvra {

class KLVWindTablePrecipitationRow : public KLVWindTableRow {
public:
    static double height() { return 60; }
    // "hint_precipitation" with the step length in hours.
    static std::string classLegendTitle();
    double rowHeight() const override { return height(); }
    std::string legendTitle() const override { return classLegendTitle(); }

    double prevPrecipitationMM = 0, precipitationMM = 0, nextPrecipitationMM = 0;
    // Cover in percent, 0..100.
    double prevCloudHigh = 0, cloudHigh = 0, nextCloudHigh = 0;
    double prevCloudMid = 0, cloudMid = 0, nextCloudMid = 0;
    double prevCloudLow = 0, cloudLow = 0, nextCloudLow = 0;
    // Set by the row builder; not drawn.
    bool frozen = false;
    std::int64_t condition = 0;

    // The icon of the condition; none for a condition without precipitation.
    std::optional<Image> precipitationImage() const;
    // Height of the water area for an amount: 0 at 0.2 mm or less, the row's height at 4 mm.
    double pixelValueForPrecipitationLevel(double amountMM) const;
    // The water area's outline; none when all three amounts are below 0.2 mm.
    std::optional<Path> precipitationLevelPath() const;
    // The amount in the user's unit, "-" for a condition without precipitation.
    std::string amountText() const;

    // One vertical stroke of a cloud band: its x, top, bottom and alpha.
    struct CloudStroke {
        double x, top, bottom, alpha;
    };
    enum class CloudBand { High, Mid, Low };
    std::vector<CloudStroke> cloudStrokes(CloudBand band) const;

    // Does not look at isDataAvailable.
    void drawInContext(GraphicsContext& context) override;
    void fillPrecipitationLevel(GraphicsContext& context) const;
    void drawCloudsHigh(GraphicsContext& context) const { drawClouds(context, CloudBand::High); }
    void drawCloudsMid(GraphicsContext& context) const { drawClouds(context, CloudBand::Mid); }
    void drawCloudsLow(GraphicsContext& context) const { drawClouds(context, CloudBand::Low); }

private:
    void drawClouds(GraphicsContext& context, CloudBand band) const;
};

}  // namespace kelvra
