/*
 * Builds the view models of two charts, the height of the 0 °C level and the precipitation
 * compared between models. Both builders follow the same path: clear the points of the last build,
 * walk the forecast steps to collect new ones in the user's units, then wrap them in data sets and
 * add title, identifier and style. The collected points stay in the builder's public field after
 * the call and are shared with the returned chart, so they describe the latest build only. Units
 * and the hourly or three-hourly step come from the session.
 */
#include "app/table/charts/klv_table_charts.h"

#include <algorithm>

#include "app/core/yq_session.h"
#include "app/forecast/forecast_condition.h"
#include "app/styles/color_theme.h"
#include "app/styles/line_chart_cell_style.h"
#include "app/table/charts/klv_forecast_charts_builder.h"
#include "app/table/charts/klv_spot_lift_heights.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/categories/localized_string.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

namespace {

// A dashed line at one height over every step.
KLVLineChartDataSet::Ref levelLine(const GFSDataStorage& forecast, double height, const char* identifier,
                                   std::uint32_t hex, double width, std::string title, bool light) {
    // The height must already be in the user's unit, because it goes into the points unchanged.
    auto set = std::make_shared<KLVLineChartDataSet>();
    set->identifier = identifier;
    // One point per step rather than just two end points, so the line has a value at each x
    // position of the forecast. A forecast without steps gives a line without points.
    for (const auto& item : forecast.gfsDataItems()) set->values.push_back(KLVLineChartDataValue::valueWithXY(item->utcts(), height));
    ColorRef line = colorRefWithHex(hex);
    // The legend colour is derived before the line colour is changed below. In the light theme the
    // line is thus darkened once, by 20, and the legend twice, by 10 and then by 20.
    ColorRef legend = darkerBy(line, 10);
    if (light) {
        line = darkerBy(line, 20);
        legend = darkerBy(legend, 20);
    }
    set->lineColor = line;
    set->legendColor = legend;
    set->lineWidth = width;
    set->lineDashLengths = {4, 6};
    set->title = std::move(title);
    return set;
}

}  // namespace

// Steps without a height get no point at all, unlike the model comparison charts, which mark them
// with NaN. The level lines still have a point at each step, so the lines of this chart can differ
// in their number of points.
KLVLineChartViewModelPtr KLVForecastHeightOfZeroTempChartBuilder::viewModelsForGFSStorage(const GFSDataStorage& forecast) {
    values.clear();
    auto session = YQSession::session();
    const bool light = table_drawing::isLightTheme();
    // Null outside the light theme, in which case the icons are requested without a tint.
    const ColorRef tint = light ? table_drawing::themeColorRef(&KLVColorTheme::mainTintColor) : nullptr;
    const double period = session->isEveryHourForecastEnabled() ? KLVForecastStepHourly : KLVForecastStepThreeHourly;
    const KLVForecastConditionCalculator conditions;

    for (const auto& item : forecast.gfsDataItems()) {
        const auto height = item->hzeroc_ICOGLO();
        if (!height) continue;
        // The calculator gets this step alone, so the icons reflect the weather of the step and
        // not that of its neighbours.
        const auto condition = conditions.conditionTypeForItems({item}, period);
        KLVLineChartValueMeta meta;
        if (condition >= KLVForecastConditionTypeRainLight && condition <= KLVForecastConditionTypeRainSnowHeavy) {
            // Reduces the condition code to a position from 0 to 2 within its group of three,
            // which then picks one icon from the codes 5 to 7 for below the line and one from 8 to
            // 10 for above it. For code 9, (9 - 5) % 3 is 1, so the icons are those of codes 6 and
            // 9. This relies on the numeric order of the condition codes.
            const std::int64_t k = (condition - 5) % 3;
            const auto icon = [&](std::int64_t code) -> std::optional<Image> {
                const auto name = KLVGFSDataPrecipitationHelper::precipitationImageNameForCondition(code);
                // A code without an image name leaves that side of the point without an icon; the
                // point itself is still added.
                if (!name) return std::nullopt;
                return imageNamed(*name, tint);
            };
            meta.bottomImage = icon(5 + k);
            meta.topImage = icon(8 + k);
        }
        // The clamp to 0 is made in metres, before the conversion: a level of -50 m is charted as
        // 0.
        const double y = session->heightFromMeter(static_cast<float>(std::max(*height, 0.0)));
        values.push_back(std::make_shared<KLVLineChartDataValue>(item->utcts(), y, meta));
    }
    // Taken from the converted points, so it is in the user's unit like the values the colour
    // functor will receive. It stays 0 when there are no points.
    double maxY = 0;
    for (const auto& v : values) maxY = std::max(maxY, v->y());

    auto viewModel = std::make_shared<KLVLineChartViewModel>();
    auto zero = std::make_shared<KLVLineChartDataSet>();
    zero->identifier = "hzeroc";
    zero->values = values;
    ColorRef line = colorRefWithHex(0x9DC1FF);
    ColorRef legend = darkerBy(line, 10);
    if (light) {
        line = darkerBy(line, 20);
        legend = darkerBy(legend, 20);
    }
    zero->lineColor = line;
    zero->legendColor = legend;
    zero->title = YQLocalizedString::stringForKey("chart_legend_height_of_zero_temperature_chart_ICOGLO");
    zero->colorFunctor = KLVLineChartColorFunctorFromColorFunctor(
        KLVWindTableRowColorUtil::heightOfZeroTempratureForChartFromHZUnitsFunctionWithZeroHeight(maxY));
    zero->fillAlpha = 0.3;
    viewModel->dataSets.push_back(zero);

    // Spot information takes precedence: the altitude line is drawn only when there is none, even
    // if the forecast has both.
    if (const auto& spotInfo = forecast.spotInfo()) {
        const auto lifts = spotLiftHeights(*spotInfo);
        // A missing lift altitude counts as 0 m, so both lift lines are added whenever there is
        // spot information.
        const double bottom = lifts.bottom.value_or(0);
        const double top = lifts.top.value_or(0);
        // The y value is converted to the user's unit here, while the title function is given the
        // metres; passing it the converted height would convert twice.
        viewModel->dataSets.push_back(levelLine(forecast, session->heightFromMeter(static_cast<float>(bottom)),
                                                "botLift", 0x19FF00, 1.5,
                                                session->heightWithUnitStringSeparated(bottom), light));
        viewModel->dataSets.push_back(levelLine(forecast, session->heightFromMeter(static_cast<float>(top)), "topLift",
                                                0xEE77FF, 1.5, session->heightWithUnitStringSeparated(top), light));
    } else if (const auto altitude = forecast.altitude()) {
        viewModel->dataSets.push_back(levelLine(forecast, session->heightFromMeter(static_cast<float>(*altitude)),
                                                "hspot", 0xFFAD00, 2,
                                                YQLocalizedString::stringForKey("chart_legend_spot_altitude"), light));
    }

    viewModel->setIdentifier(std::string(KLVForecastHeightOfZeroTempChartIdentifier));
    viewModel->unitsTitle = session->heightUnitStringShort();
    auto style = KLVLineChartCellStyle::heightOfZeroStyle();
    style->chartBgImage =
        imageNamed("forcast_hzeroc_moutain_1",
                   light ? darkerBy(table_drawing::themeColorRef(&KLVColorTheme::mainTintColor), 100) : nullptr);
    viewModel->style = style;
    viewModel->useNotCutTitle = true;
    return viewModel;
}

// Decides both which models are considered and the order of their data sets. The list is made on
// the first call and shared afterwards, so the returned reference stays valid.
const std::vector<KLVForecastModelType>& KLVPrecipitationChartBuilder::modelOrder() {
    static const std::vector<KLVForecastModelType> order = {
        KLVForecastModelTypeGFS27,      KLVForecastModelTypeGFSPlus,    KLVForecastModelTypeECMWF,
        KLVForecastModelTypeNAM,        KLVForecastModelTypeOpenSkiron, KLVForecastModelTypeOpenWRF,
        KLVForecastModelTypeIconGlobal, KLVForecastModelTypeIconEuro,   KLVForecastModelTypeWWRF8,
        KLVForecastModelTypeArome};
    return order;
}

KLVLineChartViewModelPtr KLVPrecipitationChartBuilder::viewModelsForGFSStorage(const GFSDataStorage& forecast) {
    valuesByModelType.clear();
    auto session = YQSession::session();
    // Filtering once up front spares the step loop the lookups for models that have no
    // precipitation anywhere in the forecast.
    std::vector<KLVForecastModelType> models;
    for (const auto model : modelOrder())
        if (forecast.existsAnyValueForType(KLVForecastParameterTypePrecipitation, model)) models.push_back(model);

    for (const auto& item : forecast.gfsDataItems()) {
        for (const auto model : models) {
            const auto* value = item->parameterWithType(KLVForecastParameterTypePrecipitation, model);
            // A step without a value is skipped, so the lines may have different numbers of
            // points.
            if (!value) continue;
            valuesByModelType[model].push_back(std::make_shared<KLVLineChartDataValue>(
                item->utcts(), session->prateFromMM(value->value()), KLVLineChartValueMeta{}));
        }
    }

    // These are the default tables in either theme, not the ones themeColors would choose.
    const auto colors = KLVForecastChartsBuilder::defaultColors();
    const auto legendColors = KLVForecastChartsBuilder::defaultLegendColors();
    const auto functor =
        KLVLineChartColorFunctorFromColorFunctor(KLVWindTableRowColorUtil::precipitationChartWithMMUnitsFunctor());
    auto viewModel = std::make_shared<KLVLineChartViewModel>();
    // Goes through modelOrder again because the map is sorted by model number, which is not the
    // drawing order.
    for (const auto model : modelOrder()) {
        const auto it = valuesByModelType.find(model);
        // Uses find, since operator[] would leave empty entries in the public map for models
        // without values.
        if (it == valuesByModelType.end() || it->second.empty()) continue;
        auto set = std::make_shared<KLVLineChartDataSet>();
        set->identifier = stringWithFormat("%i", {static_cast<std::int64_t>(model)});
        set->values = it->second;
        set->lineColor = colors.count(model) ? colors.at(model) : nullptr;
        set->legendColor = legendColors.count(model) ? legendColors.at(model) : nullptr;
        set->title = KLVWindTableProfileBaseHelper::titleForForecastModelType(model).value_or("");
        set->colorFunctor = functor;
        set->fillAlpha = 0.5;
        viewModel->dataSets.push_back(std::move(set));
    }
    viewModel->setIdentifier(std::string(KLVForecastPrecipitationChartIdentifier));
    // The amount belongs to one forecast step, so the unit names the step's length: "/1h" with the
    // hourly forecast, otherwise "/3h".
    const int hours = session->isEveryHourForecastEnabled() ? 1 : 3;
    viewModel->unitsTitle = stringWithFormat("%@/%dh", {session->prateUnitsStringShort().value_or(""), hours});
    auto style = KLVLineChartCellStyle::modelsCompareStyle();
    style->axisStep = 1;
    style->boldAxisStep = 2;
    viewModel->style = style;
    // Amounts in inches are small, 1 mm being about 0.04 in, so their titles need the finer
    // accuracy.
    viewModel->useDoubleAccuracyTitle = session->prateUnit() == YQPrateUnitInches;
    viewModel->forcedMinY = 0;
    return viewModel;
}

}  // namespace kelvra
