/*
 * Builds the rows that draw precipitation and cloud layers from three neighbouring steps. Both
 * builders first ask whether the forecast holds anything for the model and return null if not,
 * then turn the previous, current and next step into small records for the row. The precipitation
 * builder also prepares a text and an icon for the current step, while the cloud builder passes on
 * nothing but the layers.
 */
#include "app/table/builders/klv_wind_table_row_water_snow_clouds_builders.h"

#include <cmath>

#include "app/core/yq_session.h"
#include "app/forecast/forecast_condition.h"
#include "app/table/builders/klv_wind_table_row_builder_values.h"
#include "app/table/klv_wind_table_water_snow_clouds_rows.h"

namespace kelvra {

using namespace table_builder_values;

bool KlvWindTableRowPrecipitationWaterSnowBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::precipitationWaterSnow);
}

std::shared_ptr<KLVWindTableRow> KlvWindTableRowPrecipitationWaterSnowBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    constexpr auto kRate = KLVForecastParameterTypePrecipitation;
    const KLVForecastModelType model = modelOf(row);
    // The precipitation rate is the gate: a forecast with snowfall values but no rate gives no
    // row.
    if (!isSupportsRow(row) || !context.forecast() || !context.forecast()->existsAnyValueForType(kRate, model)) {
        return nullptr;
    }
    // Decided once and used for both the snowfall parameter and the condition behind the icon, so
    // text and icon describe the same height.
    const bool useTop = usePrateForTop(context, model);
    const KLVForecastParameterType snowParameter =
        useTop ? KLVForecastParameterTypeSnowfallTop : KLVForecastParameterTypeSnowfall;

    // Gives null for a step without a rate. The record carries the rate as its amount, and snow is
    // merely a flag that is set when snowfall is above 0.
    const auto itemFor = [&](const GFSDataItemPtr& item) -> KlvWindTablePrecipitationWaterSnowRowItemPtr {
        if (!hasParameter(item, kRate, model)) return nullptr;
        const bool snow = valueOrZero(item, snowParameter, model) > 0;
        return std::make_shared<KlvWindTablePrecipitationWaterSnowRowItemDefault>(item->doubleValueForType(kRate, model),
                                                                                 snow);
    };

    const GFSDataItemPtr& item = context.currItem();
    // The dash remains when the step has no rate. A rate that is present but NaN gives an empty
    // title instead.
    std::string title = "-";
    if (hasParameter(item, kRate, model)) {
        const auto session = YQSession::session();
        const double snow = valueOrZero(item, snowParameter, model);
        const double rate = item->doubleValueForType(kRate, model);
        // Snow is tested first, so it wins over the rate, even a NaN one. A stored snowfall of 12
        // is passed on as 1.2 in millimetres and as 12 in other units.
        if (snow > 0) {
            // In millimetres the snow is written as a tenth of its stored value.
            const double shown = session->prateUnit() == YQPrateUnitMM ? snow / 10 : snow;
            title = session->prateString(static_cast<float>(shown));
        } else if (std::isnan(rate)) {
            title.clear();
        } else {
            title = session->prateString(static_cast<float>(rate));
        }
    }

    // Stays empty when there is no current step or when the condition has no image name.
    std::optional<Image> icon;
    if (item) {
        KLVForecastConditionCalculator calculator;
        const auto condition = calculator.conditionTypeForItems({item}, stepPeriod(context), model, useTop);
        if (const auto name = KLVGFSDataPrecipitationHelper::precipitationImageNameForCondition(condition)) {
            icon = Image::named(*name);
        }
    }
    return std::make_shared<KlvWindTablePrecipitationWaterSnowRow>(
        itemFor(context.prevItem()), itemFor(item), itemFor(context.nextItem()), std::move(title), std::move(icon),
        KlvWindTablePrecipitationWaterSnowRow::Style::shared());
}

bool KlvWindTableRowCloudsBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::clouds);
}

std::shared_ptr<KLVWindTableRow> KlvWindTableRowCloudsBuilder::rowForRow(const KLVForecastTableRow& row,
                                                                         const KLVWindTableRowBuilderContext& context) {
    const KLVForecastModelType model = modelOf(row);
    if (!isSupportsRow(row) || !context.forecast()) return nullptr;
    const auto& forecast = *context.forecast();
    // One kind of cover is enough, so a forecast with just the total still gets a row.
    const bool anyCover = forecast.existsAnyValueForType(KLVForecastParameterTypeCloudLow, model) ||
                          forecast.existsAnyValueForType(KLVForecastParameterTypeCloudMiddle, model) ||
                          forecast.existsAnyValueForType(KLVForecastParameterTypeCloudHigh, model) ||
                          forecast.existsAnyValueForType(KLVForecastParameterTypeCloudTotal, model);
    if (!anyCover) return nullptr;
    // Returns a record by value, so a step without data still yields one, unlike the null used for
    // precipitation. The total cover has no field of its own in it.
    const auto record = [&](const GFSDataItemPtr& item) {
        const CloudCover c = cloudCover(item, model);
        return KlvWindTableCloudsRowCloudItem{c.low, c.mid, c.high};
    };
    return std::make_shared<KlvWindTableCloudsRow>(record(context.prevItem()), record(context.currItem()),
                                                   record(context.nextItem()));
}

}  // namespace kelvra
