// The number helper and the builders whose rows are plain numbers on a colour band.
#include <cmath>
#include <utility>

#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/styles/fonts.h"
#include "app/table/builders/klv_wind_table_row_builder_values.h"
#include "app/table/builders/klv_wind_table_row_builders.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/model/klv_wind_table_row_color_util.h"

namespace kelvra {

using namespace table_builder_values;

// The returned function owns the formatter. NaN is caught first, so the formatter never sees it,
// and an empty formatter gives an empty string where calling it would throw
// std::bad_function_call. For example, NaN gives an empty text, while 12.0 gives whatever the
// formatter makes of 12.0.
KLVValueFormatter klv_emptyForNaN(KLVValueFormatter formatter) {
    return [formatter = std::move(formatter)](double value) -> std::string {
        if (std::isnan(value) || !formatter) return {};
        return formatter(value);
    };
}

// Shared path of the plain number rows. The values go into the row unconverted, together with the
// functions that colour, convert and format them, so callers must pass a colour function that
// expects the stored unit and a formatter that expects the converted one. The result can be null,
// and callers that change the row afterwards have to test it.
std::shared_ptr<KLVWindTableNumberValueRow> KLVWindTableRowBaseNumberHelper::numberRowForParameter(
    KLVForecastParameterType parameter, KLVForecastModelType modelType, const KLVWindTableRowBuilderContext& context,
    KLVColorFunctor colorFunctor, std::function<double(double)> valueUnitsTransformer,
    KLVValueFormatter stringTransformer) {
    // Must come before the formatter is wrapped below: the wrapper accepts an empty formatter and
    // would then turn every number into an empty text.
    if (!stringTransformer) stringTransformer = KLVTextFormatHelper::floatShortFormatter();
    // Asks about the whole forecast, not this step. Null means that no step has the parameter for
    // this model; a gap at a single step still yields a row, marked as unavailable further down.
    if (!context.forecast() || !context.forecast()->existsAnyValueForType(parameter, modelType)) return nullptr;

    auto row = std::make_shared<KLVWindTableNumberValueRow>();
    const Neighbours n = neighbourValues(context, parameter, modelType);
    row->prevValue = n.prev;
    row->value = n.curr;
    row->nextValue = n.next;
    // The rule gets the value before unit conversion, so bold does not depend on the units the
    // user has chosen.
    const bool bold = KLVForecastParameterDisplayRules::boldForValue(n.curr, parameter);
    row->font = bold ? semiboldFont(12) : table_drawing::regularFont(12);
    row->paddingTop = 0.5;
    row->frame = Rect(0, 0, 0, 30);
    // This function and the units transformer may both be empty: the humidity builder passes
    // nullptr for each, and they reach the row unchecked.
    row->colorFunctor = std::move(colorFunctor);
    row->valueUnitsTransformer = std::move(valueUnitsTransformer);
    row->valueToStringTransformer = klv_emptyForNaN(std::move(stringTransformer));
    // Looks at the current step alone. A column can be unavailable although prevValue and
    // nextValue hold numbers from its neighbours.
    row->isDataAvailable = hasParameter(context.currItem(), parameter, modelType);
    return row;
}

// --- Temperatures.

namespace {

// Also serves as the support test of rowForRow below. A new temperature row type needs a case here
// as well as its entry behind klv_isBuiltBy; with the entry alone the builder would claim the row
// and return null.
std::optional<KLVForecastParameterType> temperatureParameterForRowType(std::int64_t type) {
    switch (type) {
        case KLVForecastTableRowTypeAirTemperature: return KLVForecastParameterTypeTemperature;
        case KLVForecastTableRowTypeWaterTemperature: return KLVForecastParameterTypeWaterTemperature;
        case KLVForecastTableRowTypeAirTemperatureTop: return KLVForecastParameterTypeTemperatureTop;
        case KLVForecastTableRowTypeAirTemperatureBottom: return KLVForecastParameterTypeTemperatureBottom;
        case KLVForecastTableRowTypeFeelsLikeTmp: return KLVForecastParameterTypeFeelsLike;
        case KLVForecastTableRowTypeFeelsLikeTmpWindToFace: return KLVForecastParameterTypeFeelsLikeWindToFace;
        default: return std::nullopt;
    }
}

// These helpers fetch the session on each call instead of capturing it, so a row that keeps one
// converts with the units set at the time of the conversion, not those set when the row was built.
double sessionTemperature(double kelvin) { return YQSession::session()->tempFromTempKelvin(kelvin); }
double sessionPressure(double pa) { return YQSession::session()->airPressureFromPa(pa); }
double sessionHeight(double metres) { return YQSession::session()->heightFromMeter(static_cast<float>(metres)); }

}  // namespace

bool KLVWindtableRowTempBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::temperature);
}

std::shared_ptr<KLVWindTableRow> KLVWindtableRowTempBuilder::rowForRow(const KLVForecastTableRow& row,
                                                                       const KLVWindTableRowBuilderContext& context) {
    // No isSupportsRow call is needed, since a type without a parameter ends in null anyway.
    const auto parameter = temperatureParameterForRowType(row.type());
    if (!parameter) return nullptr;
    return p_tempForParameter(*parameter, modelOf(row), context);
}

std::shared_ptr<KLVWindTableRow> KLVWindtableRowTempBuilder::p_tempForParameter(
    KLVForecastParameterType parameter, KLVForecastModelType model, const KLVWindTableRowBuilderContext& context) const {
    return KLVWindTableRowBaseNumberHelper::numberRowForParameter(
        parameter, model, context, KLVWindTableRowColorUtil::tempColorForTempInKelvinFunction(), sessionTemperature,
        KLVTextFormatHelper::tempShortFormatter());
}

// --- Pressure, humidity, dew point, cloud base.

bool KLVWindTableRowPressureBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::pressure);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowPressureBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    return p_pressureForParameter(KLVForecastParameterTypePressure, modelOf(row), context);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowPressureBuilder::p_pressureForParameter(
    KLVForecastParameterType parameter, KLVForecastModelType model, const KLVWindTableRowBuilderContext& context) const {
    auto row = KLVWindTableRowBaseNumberHelper::numberRowForParameter(
        parameter, model, context, KLVWindTableRowColorUtil::pressureColorForPressureInPaFunctor(), sessionPressure,
        KLVTextFormatHelper::pressureFormatter());
    // Replaces the size 12 font picked by the helper, so the bold rule has no effect on pressure
    // rows. The test is needed because the helper returns null when the forecast has no pressure
    // for the model.
    if (row) row->font = table_drawing::regularFont(10);
    return row;
}

bool KLVWindTableRowHumidityBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::humidity);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowHumidityBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    // Neither colour nor conversion: the formatter receives humidity just as it is stored.
    auto out = KLVWindTableRowBaseNumberHelper::numberRowForParameter(
        KLVForecastParameterTypeHumidity, modelOf(row), context, nullptr, nullptr,
        KLVTextFormatHelper::relativeHumidityFormatter());
    // As with pressure, the smaller font overrides the helper's choice, bold included.
    if (out) out->font = table_drawing::regularFont(10);
    return out;
}

bool KLVWindTableRowDewPointBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::dewPoint);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowDewPointBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    // Converted like the other temperatures but without a colour function. The helper's font is
    // kept, so the bold rule still applies here.
    return KLVWindTableRowBaseNumberHelper::numberRowForParameter(KLVForecastParameterTypeDewPoint, modelOf(row),
                                                                  context, nullptr, sessionTemperature,
                                                                  KLVTextFormatHelper::tempShortFormatter());
}

bool KLVWindTableRowCloudBaseBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::cloudBase);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowCloudBaseBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    // The stored metres become the session's height unit before the formatter sees them.
    return KLVWindTableRowBaseNumberHelper::numberRowForParameter(KLVForecastParameterTypeCloudBase, modelOf(row),
                                                                  context, nullptr, sessionHeight,
                                                                  KLVTextFormatHelper::ceilShortFormatter());
}

// --- Swell.

bool KLVWindTableRowSwellBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::swell);
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowSwellBuilder::rowForRow(const KLVForecastTableRow& row,
                                                                        const KLVWindTableRowBuilderContext& context) {
    // The switch does the filtering that isSupportsRow does elsewhere; a type outside these three
    // gives null.
    switch (row.type()) {
        case KLVForecastTableRowTypeSwellSizeAndDirection: return p_sizeAndDirectionRowForRow(row, context);
        case KLVForecastTableRowTypeSwellHeight: return p_heightRowForRow(row, context);
        case KLVForecastTableRowTypeSwellPeriod: return p_periodRowForRow(row, context);
        default: return nullptr;
    }
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowSwellBuilder::p_sizeAndDirectionRowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) const {
    const KLVForecastModelType model = modelOf(row);
    // Direction alone decides whether the row exists. A forecast with swell size and period but no
    // direction gets no row here, though the height and period rows can still be built.
    if (!context.forecast() || !context.forecast()->existsAnyValueForType(KLVForecastParameterTypeSwellDirection, model)) {
        return nullptr;
    }
    const GFSDataItemPtr& item = context.currItem();
    auto sea = std::make_shared<KLVWindTableSeaRow>();
    // Tells a missing direction from a real one of 0 degrees, since valueOrZero below gives 0 in
    // both cases.
    sea->haveSwellData = hasParameter(item, KLVForecastParameterTypeSwellDirection, model);
    sea->swellDirection = static_cast<float>(valueOrZero(item, KLVForecastParameterTypeSwellDirection, model));
    sea->swellPeriod = static_cast<float>(valueOrZero(item, KLVForecastParameterTypeSwellPeriod, model));
    sea->swellSize = static_cast<float>(sessionHeight(valueOrZero(item, KLVForecastParameterTypeSwellSize, model)));
    // The largest size in the whole forecast, so every column shares one scale. It is 0 when the
    // forecast has no swell size.
    const double max =
        context.forecast()->maxValueForParameterType(KLVForecastParameterTypeSwellSize, model).value_or(0);
    // Has to go through the same conversion as swellSize, or the two could not be compared. A
    // swell of 2 m against a maximum of 4 m stays at one half in feet too, about 6.6 of 13.1.
    sea->swellSizeScaleMax = static_cast<float>(sessionHeight(max));
    sea->isDaylightHour = true;
    return sea;
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowSwellBuilder::p_heightRowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) const {
    // Goes through the number helper, so this row depends on swell size being present, not on
    // direction.
    return KLVWindTableRowBaseNumberHelper::numberRowForParameter(KLVForecastParameterTypeSwellSize, modelOf(row),
                                                                  context, nullptr, sessionHeight,
                                                                  KLVTextFormatHelper::floatShortFormatter());
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowSwellBuilder::p_periodRowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) const {
    // The period has no user unit, so it is written as stored, without a transformer.
    return KLVWindTableRowBaseNumberHelper::numberRowForParameter(KLVForecastParameterTypeSwellPeriod, modelOf(row),
                                                                  context, nullptr, nullptr,
                                                                  KLVTextFormatHelper::floatShortFormatter());
}

}  // namespace kelvra
