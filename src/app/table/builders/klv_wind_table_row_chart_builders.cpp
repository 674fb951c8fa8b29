/*
 * Turns a comparison row into a chart spread over the whole table. Each rowForRow refuses rows
 * that belong to other builders, fills a ChartSetup with parameter, models, units and fill, and
 * passes it to chartRow, which decides whether this column gets the chart or just the empty
 * height. The setup's transformer converts kelvin, pascals or metres per second into the units of
 * the session. The setup must be complete before chartRow is called, because the chart is built
 * from it there and then.
 */
#include "app/table/builders/klv_wind_table_row_chart_builders.h"

#include <utility>

#include "app/charts/line_chart_cell.h"
#include "app/core/yq_session.h"
#include "app/table/builders/klv_wind_table_row_builder_values.h"
#include "app/table/charts/klv_forecast_charts_builder.h"
#include "app/table/charts/klv_table_charts.h"
#include "app/table/model/klv_wind_table_row_color_util.h"

namespace kelvra {

using namespace table_builder_values;

namespace {

using Models = std::vector<KLVForecastModelType>;

// The builders write ChartSetup setup{parameter} and assign the rest by name, so parameter has to
// stay the first member.
struct ChartSetup {
    KLVForecastParameterType parameter;
    Models models;
    Models boldModels;
    // An empty list differs from none: it names no model to fill, which is what temperature and
    // pressure use.
    std::optional<Models> filledModels;  // none: every line is filled
    double fillAlpha = 0;
    double lineWidth = 0;
    std::string unitsTitle;
    bool addWindDir = false;
    KLVForecastChartsBuilder::Transformer transformer;
    KLVColorFunctor colorFunctor;
};

bool isEnsembleRow(const KLVForecastTableRow& row) { return row.model() == KLVForecastModelTypeECMWFEns; }

// A row of the chart's height in every column; the chart itself only in the first column.
template <typename Row>
std::shared_ptr<KLVWindTableRow> chartRow(const KLVWindTableRowBuilderContext& context, const ChartSetup& setup) {
    auto row = std::make_shared<Row>();
    row->frame = Rect(0, 0, 0, Row::height());
    row->isDataAvailable = true;
    // The later columns leave here with height and isDataAvailable set, so they line up with the
    // first one without building the chart again. A missing forecast also gives an empty row, not
    // null.
    if (!context.forecast() || context.prevItem() != context.currItem()) return row;

    // Stays empty when the setup has no colour function, so no wrapper is made around an empty
    // one.
    KLVLineChartColorFunctor colorFunctor;
    if (setup.colorFunctor) colorFunctor = KLVLineChartColorFunctorFromColorFunctor(setup.colorFunctor);
    const KLVForecastChartsBuilder builder(setup.models, {}, {}, {}, setup.boldModels, setup.filledModels,
                                           setup.unitsTitle, setup.addWindDir, setup.transformer,
                                           std::move(colorFunctor), setup.fillAlpha, setup.lineWidth, 4);
    const KLVLineChartViewModelPtr viewModel = builder.chartFromForecast(*context.forecast(), setup.parameter);
    // Without a view model the row keeps its height but has neither chart nor legend.
    if (!viewModel) return row;
    viewModel->setIdentifier(std::string(KLVForecastCompareChartIdentifier));
    auto cell = std::make_shared<KLVLineChartCell>();
    cell->setViewModel(viewModel);
    row->fullWidthView = cell;
    row->compactLegendView = cell->smallLegendView();
    return row;
}

// The lines of the ensemble (ECMWF bold) for an ensemble row, else of the base models (OWRF bold).
void chooseModels(ChartSetup& setup, const KLVForecastTableRow& row, Models ensembleModels) {
    const bool ensemble = isEnsembleRow(row);
    // The ensemble list arrives by value and is dropped for other rows. An ensemble row gets that
    // list at line width 2, any other row the base models at width 3.
    setup.models = ensemble ? std::move(ensembleModels) : KLVForecastChartsBuilder::baseModels();
    setup.boldModels = {ensemble ? KLVForecastModelTypeECMWF : KLVForecastModelTypeOpenWRF};
    setup.lineWidth = ensemble ? 2 : 3;
}

}  // namespace

bool KLVWindTableRowAirTempChartBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::airTempChart);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowAirTempChartBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    const auto session = YQSession::session();
    ChartSetup setup{KLVForecastParameterTypeTemperature};
    chooseModels(setup, row, KLVForecastChartsBuilder::ecmwfEnsMinMaxModels());
    setup.filledModels = Models{};
    setup.unitsTitle = session->tempUnitString();
    setup.transformer = [session](double kelvin) { return session->tempFromTempKelvin(kelvin); };
    // The row type supplies the height and the class of the row; what the chart shows comes from
    // the setup alone.
    return chartRow<KLVWindTableChartPrecipitationRow>(context, setup);
}

bool KLVWindTableRowPressureChartBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::pressureChart);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowPressureChartBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    const auto session = YQSession::session();
    ChartSetup setup{KLVForecastParameterTypePressure};
    chooseModels(setup, row, KLVForecastChartsBuilder::ecmwfEnsMinMaxModels());
    setup.filledModels = Models{};
    setup.unitsTitle = session->airPressureUnitString();
    setup.transformer = [session](double pa) { return session->airPressureFromPa(pa); };
    return chartRow<KLVWindTableChartPrecipitationRow>(context, setup);
}

bool KLVWindTableRowWindSpeedChartBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::windSpeedChart);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowWindSpeedChartBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    const auto session = YQSession::session();
    // Every supported type other than the compare type falls through to gust, so a new type given
    // to this builder would chart gust unless it is handled here.
    ChartSetup setup{row.type() == KLVForecastTableRowTypeCompare ? KLVForecastParameterTypeWindSpeed
                                                                  : KLVForecastParameterTypeWindGust};
    chooseModels(setup, row, KLVForecastChartsBuilder::ecmwfEnsAllModels());
    // An ensemble row fills just the ECMWF line at 0.6. Other rows pass none, so all base model
    // lines are filled, at 0.3.
    if (isEnsembleRow(row)) {
        setup.filledModels = Models{KLVForecastModelTypeECMWF};
        setup.fillAlpha = 0.6;
    } else {
        setup.filledModels = std::nullopt;
        setup.fillAlpha = 0.3;
    }
    setup.unitsTitle = session->windSpeedUnitStringShort();
    setup.addWindDir = true;
    setup.transformer = [session](double ms) { return session->windSpeedFromWindSpeedMS(static_cast<float>(ms)); };
    // Temperature and pressure leave this empty, so wind is the one chart here whose lines are
    // coloured by value.
    setup.colorFunctor = KLVWindTableRowColorUtil::windSpeedColorForCompareModelsWithHZUnitsFunctor();
    return chartRow<KLVWindTableChartCompareRow>(context, setup);
}

}  // namespace kelvra
