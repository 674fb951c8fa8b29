#pragma once
// The row builders of the forecast table, one small class per family of row types. Each serves
// the row types its isSupportsRow names and answers none when the forecast holds nothing of its
// quantity for the row's model (unless stated otherwise below).

#include <functional>
#include <memory>

#include "app/categories/text_format_helper.h"
#include "app/forecast/color_gradient.h"
#include "app/forecast/forecast_condition.h"
#include "app/forecast/forecast_model.h"
#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/klv_wind_table_value_rows.h"

namespace kelvra {

// Builds the number rows most builders make: a colour band of the stored values at the left edge
// (mean with the previous step), centre and right edge (mean with the next step), and the text
// string(units(value)). None when the forecast holds no value of the parameter for the model. A
// missing previous or current value reads as 0, a missing next value repeats the current one; a
// value that is not a number (NaN) shows an empty cell.
class KLVWindTableRowBaseNumberHelper {
public:
    KLVWindTableRowBaseNumberHelper() = delete;

    // A missing string block writes with the short float formatter; missing colour and units
    // blocks draw the text only and show the stored value.
    static std::shared_ptr<KLVWindTableNumberValueRow> numberRowForParameter(
        KLVForecastParameterType parameter, KLVForecastModelType modelType,
        const KLVWindTableRowBuilderContext& context, KLVColorFunctor colorFunctor,
        std::function<double(double)> valueUnitsTransformer, KLVValueFormatter stringTransformer);
};

// A formatter that writes "" for NaN and hands every other value to `formatter`.
KLVValueFormatter klv_emptyForNaN(KLVValueFormatter formatter);

// Air (4), water (14), top (35), bottom (36), feels-like (42) and feels-like with the wind in
// the face (43) temperatures.
class KLVWindtableRowTempBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
    std::shared_ptr<KLVWindTableRow> p_tempForParameter(KLVForecastParameterType parameter, KLVForecastModelType model,
                                                        const KLVWindTableRowBuilderContext& context) const;
};

// Air pressure as a number (8).
class KLVWindTableRowPressureBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
    std::shared_ptr<KLVWindTableRow> p_pressureForParameter(KLVForecastParameterType parameter,
                                                            KLVForecastModelType model,
                                                            const KLVWindTableRowBuilderContext& context) const;
};

// Relative humidity (18).
class KLVWindTableRowHumidityBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// Dew point (16).
class KLVWindTableRowDewPointBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// Cloud base (17).
class KLVWindTableRowCloudBaseBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// Swell size and direction (9), swell height (10) and swell period (11).
class KLVWindTableRowSwellBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
    std::shared_ptr<KLVWindTableRow> p_sizeAndDirectionRowForRow(const KLVForecastTableRow& row,
                                                                 const KLVWindTableRowBuilderContext& context) const;
    std::shared_ptr<KLVWindTableRow> p_heightRowForRow(const KLVForecastTableRow& row,
                                                       const KLVWindTableRowBuilderContext& context) const;
    std::shared_ptr<KLVWindTableRow> p_periodRowForRow(const KLVForecastTableRow& row,
                                                       const KLVWindTableRowBuilderContext& context) const;
};

// Wind speed (1), gust (2), direction arrow (3) and direction in degrees (15).
class KLVWindTableRowWindBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
    std::shared_ptr<KLVWindTableRow> p_speedRowWithModel(KLVForecastModelType model,
                                                         const KLVWindTableRowBuilderContext& context) const;
    std::shared_ptr<KLVWindTableRow> p_gustRowWithModel(KLVForecastModelType model,
                                                        const KLVWindTableRowBuilderContext& context) const;
    std::shared_ptr<KLVWindTableRow> p_directionRowWithModel(KLVForecastModelType model,
                                                             const GFSDataItemPtr& currItem) const;
    std::shared_ptr<KLVWindTableRow> p_directionDegRowWithModel(KLVForecastModelType model,
                                                                const GFSDataItemPtr& currItem) const;
};

// Ocean currents (38 speed, 39 direction arrow, 40 direction in degrees), always of model 1.
// Rows come back even when the forecast has no currents; they then show no data.
class KLVWindTableRowCurrentsBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// Snowfall (33): the stored snow rate divided by 10. Always a row.
class KLVWindTableRowSnowBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// Wave energy of model 1's swell (28); none when the forecast has no waves.
class KLVWindTableRowWaveBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
    // Up to 2000 whole, below 5000 short with rounding, then whole thousands with "k".
    static std::string waveEnergyString(double energy);
};

// UV index (41), always of model 1. Always a row.
class KLVWindTableRowUVBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// Sail size for the wind (37).
class KLVWindTableRowSailSizeBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// Kite size for the wind (19).
class KLVWindTableRowKiteSizeBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// The pressure curve (13). Always a row: without pressure for the model it keeps its defaults.
class KLVWindTableRowPressureGraphBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
};

// The weather symbol of the step (34), by day or night at the spot.
class KLVWindTableRowWeatherConditionBuilder : public KLVWindTableRowBuilderI {
public:
    KLVWindTableRowWeatherConditionBuilder();
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;

private:
    std::unique_ptr<KLVForecastConditionCalculator> conditionCalculator_;
};

// Clouds and precipitation (5).
class KLVWindTableRowPrecipitationBuilder : public KLVWindTableRowBuilderI {
public:
    bool isSupportsRow(const KLVForecastTableRow& row) const override;
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow& row,
                                               const KLVWindTableRowBuilderContext& context) override;
    // Made on first use.
    KLVForecastConditionCalculator& conditionCalculator();

private:
    std::unique_ptr<KLVForecastConditionCalculator> conditionCalculator_;
};

}  // namespace kelvra
