// The wind, currents, snow, wave, UV, sail and kite size, pressure graph, weather symbol and
// clouds-and-precipitation builders.
#include "app/table/builders/klv_wind_table_row_builders.h"

#include <cmath>
#include <utility>

#include "app/categories/localized_string.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/forecast/kite_sail_size.h"
#include "app/forecast/units.h"
#include "app/forecast/yq_sunset_sunrise.h"
#include "app/styles/fonts.h"
#include "app/table/builders/klv_wind_table_row_builder_values.h"
#include "app/table/charts/klv_spot_lift_heights.h"
#include "app/table/klv_wind_table_precipitation_row.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "platform/foundation/format.h"

namespace kelvra {

namespace table_builder_values {

// Starts from the variant that reads missing values as 0 and patches only the next one; a missing
// previous or current value stays 0. With 3 before, 5 now and no next value the result is 3, 5, 5,
// so a mean taken towards the next step is 5 and not 2.5.
Neighbours neighbourValues(const KLVWindTableRowBuilderContext& context, KLVForecastParameterType type,
                           KLVForecastModelType model) {
    Neighbours n = neighbourValuesOrZero(context, type, model);
    // Tests whether the value is present, not whether it is 0: a stored 0 is kept, while a missing
    // step and a step without this parameter for the model both take the current value.
    if (!hasParameter(context.nextItem(), type, model)) n.next = n.curr;
    return n;
}

// The result is in stored units, and a 0 in it may be a real 0 or a missing value. Callers that
// must tell the two apart ask hasParameter for the step as well.
Neighbours neighbourValuesOrZero(const KLVWindTableRowBuilderContext& context, KLVForecastParameterType type,
                                 KLVForecastModelType model) {
    return Neighbours{valueOrZero(context.prevItem(), type, model), valueOrZero(context.currItem(), type, model),
                      valueOrZero(context.nextItem(), type, model)};
}

// A missing step gives 0 for every layer, so callers may pass a null item.
CloudCover cloudCover(const GFSDataItemPtr& item, KLVForecastModelType model) {
    CloudCover c{valueOrZero(item, KLVForecastParameterTypeCloudHigh, model),
                 valueOrZero(item, KLVForecastParameterTypeCloudMiddle, model),
                 valueOrZero(item, KLVForecastParameterTypeCloudLow, model)};
    // Missing layers read as exactly 0, so the exact comparison is enough. A step with only a
    // total of 60 becomes high 0, middle 60, low 0; as soon as one layer has a value, the total is
    // ignored.
    if (c.high == 0 && c.mid == 0 && c.low == 0) c.mid = valueOrZero(item, KLVForecastParameterTypeCloudTotal, model);
    return c;
}

// value_or evaluates its argument first, so the regular font is fetched on every call, even when
// the semibold one exists.
Font semiboldFont(double size) { return ztmSemiboldFontOfSize(size).value_or(table_drawing::regularFont(size)); }

// The order of the tests matters: the forecast and its spot information are checked for null
// before they are dereferenced. The column's items play no part, so all columns sharing a
// forecast, model and profile get the same answer.
bool usePrateForTop(const KLVWindTableRowBuilderContext& context, KLVForecastModelType model) {
    const GFSDataStoragePtr& forecast = context.forecast();
    return context.isSnowProfile() && forecast && forecast->spotInfo() &&
           spotLiftHeights(*forecast->spotInfo()).top.has_value() &&
           forecast->existsAnyValueForType(KLVForecastParameterTypeSnowfallTop, model);
}

// The first column is its own previous step, so its dates match and the next step is used instead.
// With steps at 06:00 and 09:00 the first column gets the three hours up to 09:00 and the second
// the three hours since 06:00. A table with a single step gets 0.
double stepPeriod(const KLVWindTableRowBuilderContext& context) {
    const GFSDataItemPtr& curr = context.currItem();
    if (!curr) return 0;
    const GFSDataItemPtr& prev = context.prevItem();
    // Compares dates rather than pointers, so two separate items with the same date also count as
    // no step, and a period of 0 is not returned while the next step can still give a length.
    if (prev && prev->date() != curr->date()) return curr->date().timeIntervalSince(prev->date());
    const GFSDataItemPtr& next = context.nextItem();
    if (next && next->date() != curr->date()) return next->date().timeIntervalSince(curr->date());
    return 0;
}

}  // namespace table_builder_values

using namespace table_builder_values;

namespace {

// Asks about the whole forecast, not the current step. Builders use it to decide between no row at
// all and a row; a gap at a single step is reported through the row's isDataAvailable instead.
bool forecastHas(const KLVWindTableRowBuilderContext& context, KLVForecastParameterType type,
                 KLVForecastModelType model) {
    return context.forecast() && context.forecast()->existsAnyValueForType(type, model);
}

// Given to rows as their units transformer, so it reads the session's unit each time it is called
// and not when the row is built. The stored value stays in m/s for the colour function.
double sessionWindSpeed(double ms) {
    return YQSession::session()->windSpeedFromWindSpeedMS(static_cast<float>(ms));
}

// Fills only the values and the availability flag; font, colours, formatter, padding and frame are
// left to the caller. The flag is separate because a missing value arrives here as a plain 0.
std::shared_ptr<KLVWindTableNumberValueRow> numberRow(const Neighbours& values, bool dataAvailable) {
    auto row = std::make_shared<KLVWindTableNumberValueRow>();
    row->prevValue = values.prev;
    row->value = values.curr;
    row->nextValue = values.next;
    row->isDataAvailable = dataAvailable;
    return row;
}

// There are two ways to end up without an image: the condition has no image name, or no image
// exists under that name. The theme is read while the row is built, so the chosen image does not
// follow a later theme change by itself.
std::optional<Image> conditionImage(std::int64_t condition, bool isNight) {
    const auto name = KLVForecastConditionHelper::imageNameForCondition(condition, isNight, table_drawing::isLightTheme());
    return name ? Image::named(*name) : std::nullopt;
}

}  // namespace

// --- Wind.

bool KLVWindTableRowWindBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    // Which types belong to this builder is decided by the row kinds' table, not here. A new wind
    // type needs both an entry in that table and a case in rowForRow; with the entry alone the
    // builder claims the type but returns no row.
    return klv_isBuiltBy(row, KLVRowBuilderKind::wind);
}

// The speed and gust helpers check the forecast themselves because they receive the context. The
// direction helpers receive only the current item, so their check has to happen here, before the
// call. The default case answers for unserved types, so isSupportsRow is not asked.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowWindBuilder::rowForRow(const KLVForecastTableRow& row,
                                                                       const KLVWindTableRowBuilderContext& context) {
    const KLVForecastModelType model = modelOf(row);
    switch (row.type()) {
        case KLVForecastTableRowTypeWindSpeed: return p_speedRowWithModel(model, context);
        case KLVForecastTableRowTypeWindGust: return p_gustRowWithModel(model, context);
        case KLVForecastTableRowTypeWindDirection:
            if (!forecastHas(context, KLVForecastParameterTypeWindDirection, model)) return nullptr;
            return p_directionRowWithModel(model, context.currItem());
        case KLVForecastTableRowTypeWindDirectionDegree:
            if (!forecastHas(context, KLVForecastParameterTypeWindDirection, model)) return nullptr;
            return p_directionDegRowWithModel(model, context.currItem());
        default: return nullptr;
    }
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowWindBuilder::p_speedRowWithModel(
    KLVForecastModelType model, const KLVWindTableRowBuilderContext& context) const {
    constexpr auto kSpeed = KLVForecastParameterTypeWindSpeed;
    if (!forecastHas(context, kSpeed, model)) return nullptr;
    // The neighbours only supply the blend at the edges; availability depends on the current step
    // alone.
    auto row = numberRow(neighbourValuesOrZero(context, kSpeed, model), hasParameter(context.currItem(), kSpeed, model));
    // The bold rule is applied to the stored value in m/s, before any unit conversion, so the
    // weight of the figure does not change with the user's unit.
    row->font = KLVForecastParameterDisplayRules::boldForValue(row->value, kSpeed) ? semiboldFont(14)
                                                                                   : table_drawing::regularFont(14);
    row->useLumaForWind = !context.useContrastFormatForWind();
    row->colorFunctor = KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
    // This formatter is given the target unit and converts while it writes, so no units
    // transformer is set on the row. Adding one here, as the gust row has, would convert the speed
    // twice.
    const auto formatter = KLVWindSpeedTextFormatter::initWithTargetUnit(YQSession::session()->windSpeedUnit(),
                                                                         context.useContrastFormatForWind());
    row->valueToStringTransformer = klv_emptyForNaN(formatter->formatBlock());
    row->paddingTop = 2;
    row->frame = Rect(0, 0, 0, 28);
    return row;
}

// Unlike the speed row, the text is made in two stages: sessionWindSpeed converts, then the short
// ceiling formatter writes. The contrast flag therefore affects only the luma setting here and not
// how the figure is written.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowWindBuilder::p_gustRowWithModel(
    KLVForecastModelType model, const KLVWindTableRowBuilderContext& context) const {
    constexpr auto kGust = KLVForecastParameterTypeWindGust;
    if (!forecastHas(context, kGust, model)) return nullptr;
    auto row = numberRow(neighbourValuesOrZero(context, kGust, model), hasParameter(context.currItem(), kGust, model));
    row->font = KLVForecastParameterDisplayRules::boldForValue(row->value, kGust) ? semiboldFont(11)
                                                                                  : table_drawing::regularFont(11);
    row->useLumaForWind = !context.useContrastFormatForWind();
    row->colorFunctor = KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
    row->valueUnitsTransformer = sessionWindSpeed;
    row->valueToStringTransformer = klv_emptyForNaN(KLVTextFormatHelper::ceilShortFormatter());
    row->paddingTop = 0.5;
    row->frame = Rect(0, 0, 0, 18);
    return row;
}

// Uses the current step only, since an arrow has no neighbours to blend with. The direction is
// stored just as the forecast holds it, whereas the degrees row passes it through
// directionToFromDirectionFrom first.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowWindBuilder::p_directionRowWithModel(
    KLVForecastModelType model, const GFSDataItemPtr& currItem) const {
    auto row = std::make_shared<KLVWindTableWindDirectionRow>();
    row->frame = Rect(0, 0, 0, 20);
    row->direction = valueOrZero(currItem, KLVForecastParameterTypeWindDirection, model);
    row->setLegendTitle(YQLocalizedString::stringForKey("hint_windDirection"));
    // An arrow needs a direction: a value that is not a number draws the no-data symbol.
    row->isDataAvailable =
        hasParameter(currItem, KLVForecastParameterTypeWindDirection, model) && std::isfinite(row->direction);
    return row;
}

// A missing direction reads as 0 and is converted like any other, so the number alone cannot show
// the gap; isDataAvailable has to carry it. No finite test is needed as for the arrow, because the
// formatter writes nothing for NaN.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowWindBuilder::p_directionDegRowWithModel(
    KLVForecastModelType model, const GFSDataItemPtr& currItem) const {
    auto row = std::make_shared<KLVWindTableNumberValueRow>();
    row->value =
        ZTMUnit::directionToFromDirectionFrom(valueOrZero(currItem, KLVForecastParameterTypeWindDirection, model));
    row->font = table_drawing::regularFont(12);
    row->valueToStringTransformer = klv_emptyForNaN(KLVTextFormatHelper::ceilShortFormatter());
    row->paddingTop = 0.5;
    row->frame = Rect(0, 0, 0, 20);
    row->isDataAvailable = hasParameter(currItem, KLVForecastParameterTypeWindDirection, model);
    return row;
}

// --- Currents.

bool KLVWindTableRowCurrentsBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::currents);
}

// The model is fixed and the one in the row is never read, so rows that differ only in model give
// the same result. There is no forecast-wide check either; each case reports a gap through
// isDataAvailable.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowCurrentsBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    constexpr auto kModel = KLVForecastModelTypeGFS27;
    constexpr auto kSpeed = KLVForecastParameterTypeCurrentSpeed;
    constexpr auto kDirection = KLVForecastParameterTypeCurrentDirection;
    const GFSDataItemPtr& item = context.currItem();
    switch (row.type()) {
        case KLVForecastTableRowTypeCurrentsSpeedRTOFS: {
            auto out = numberRow(neighbourValuesOrZero(context, kSpeed, kModel), hasParameter(item, kSpeed, kModel));
            out->font = table_drawing::regularFont(14);
            // Set whatever the profile; the contrast flag that switches this off for wind speed
            // and gust is not consulted for currents.
            out->useLumaForWind = true;
            out->colorFunctor = KLVWindTableRowColorUtil::currentsSpeedColorOpacityFunctor();
            out->valueToStringTransformer = klv_emptyForNaN(KLVTextFormatHelper::floatShortFormatter());
            // Current speeds are shown in the user's wind speed unit, through the same conversion
            // as gusts; the colour function still receives the stored speed.
            out->valueUnitsTransformer = sessionWindSpeed;
            out->paddingTop = 2;
            out->frame = Rect(0, 0, 0, 28);
            return out;
        }
        case KLVForecastTableRowTypeCurrentsDirectionToRTOFS: {
            auto out = std::make_shared<KLVWindTableWindDirectionRow>();
            out->frame = Rect(0, 0, 0, 20);
            out->direction = valueOrZero(item, kDirection, kModel);
            // Same rule as for the wind arrow: a NaN or infinite direction counts as no data,
            // because no arrow can be turned to it.
            out->isDataAvailable = hasParameter(item, kDirection, kModel) && std::isfinite(out->direction);
            return out;
        }
        case KLVForecastTableRowTypeCurrentsDirectionToDegreeRTOFS: {
            auto out = std::make_shared<KLVWindTableNumberValueRow>();
            out->value = ZTMUnit::directionToFromDirectionFrom(valueOrZero(item, kDirection, kModel));
            out->font = table_drawing::regularFont(12);
            out->valueToStringTransformer = klv_emptyForNaN(KLVTextFormatHelper::ceilShortFormatter());
            out->paddingTop = 0.5;
            out->frame = Rect(0, 0, 0, 20);
            out->isDataAvailable = hasParameter(item, kDirection, kModel);
            return out;
        }
        default: return nullptr;
    }
}

// --- Snow, waves, UV.

bool KLVWindTableRowSnowBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::snow);
}

// Reads the snowfall parameter of the row's own model for the three steps. The lifts' top, which
// the weather symbol takes into account, is not considered here.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowSnowBuilder::rowForRow(const KLVForecastTableRow& row,
                                                                       const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    Neighbours n = neighbourValuesOrZero(context, KLVForecastParameterTypeSnowfall, modelOf(row));
    // Millimetres of snow as centimetres for a metric user, else in the precipitation unit, as the
    // snow panel beside the table shows them.
    const auto session = YQSession::session();
    const bool metric = session->prateUnit() == YQPrateUnitMM;
    // The values themselves are converted, before numberRow copies them, so this row holds display
    // units where the other number rows hold stored ones. For a metric user 25 mm becomes 2.5. A
    // units transformer on this row would convert a second time.
    for (double* value : {&n.prev, &n.curr, &n.next}) *value = metric ? *value / 10 : session->prateFromMM(*value);
    // Every step counts as having data, so a step without a snow value is shown as 0 and not as a
    // gap.
    auto out = numberRow(n, true);
    out->valueToStringTransformer = klv_emptyForNaN(KLVTextFormatHelper::floatShortFormatter());
    out->paddingTop = 2;
    return out;
}

bool KLVWindTableRowWaveBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::wave);
}

// NaN must be caught first: it fails both comparisons and would otherwise reach the last line and
// be written with a "k". As examples, 850 gives "850", 2000 gives "2000", 5000 gives "5k" and
// 12400 gives "12k". Values between the two limits are left to the short formatter.
std::string KLVWindTableRowWaveBuilder::waveEnergyString(double energy) {
    if (std::isnan(energy)) return {};
    if (energy <= 2000) return stringWithFormat("%.0f", {energy});
    if (energy < 5000) return KLVTextFormatHelper::shortStringFromValueCanRounding(energy, true);
    return stringWithFormat("%.0fk", {energy / 1000});
}

std::shared_ptr<KLVWindTableRow> KLVWindTableRowWaveBuilder::rowForRow(const KLVForecastTableRow& row,
                                                                       const KLVWindTableRowBuilderContext& context) {
    // The null test on the forecast has to come before isWavesAvailable. Waves are asked of the
    // forecast as a whole; a single step without swell still gets a row.
    if (!isSupportsRow(row) || !context.forecast() || !context.forecast()->isWavesAvailable()) return nullptr;
    // Energy comes from the step without naming a model, so the row's model has no effect. A
    // missing step counts as 0.
    const auto energy = [](const GFSDataItemPtr& item) { return item ? item->waveEnergy() : 0.0; };
    const GFSDataItemPtr& item = context.currItem();
    auto out = numberRow({energy(context.prevItem()), energy(item), energy(context.nextItem())},
                         item && item->haveSwellData());
    out->font = table_drawing::regularFont(12);
    out->colorFunctor = KLVWindTableRowColorUtil::waveEnergyColorFunctor();
    // waveEnergyString handles NaN itself and is therefore not wrapped in klv_emptyForNaN like the
    // other formatters.
    out->valueToStringTransformer = &KLVWindTableRowWaveBuilder::waveEnergyString;
    out->frame = Rect(0, 0, 0, 28);
    return out;
}

bool KLVWindTableRowUVBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::uv);
}

// The row's model is ignored in favour of the fixed one. Without a forecast-wide check, a forecast
// with no UV values still gives a row for each step, marked as having no data.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowUVBuilder::rowForRow(const KLVForecastTableRow& row,
                                                                     const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    constexpr auto kUV = KLVForecastParameterTypeUVIndex;
    constexpr auto kModel = KLVForecastModelTypeGFS27;
    auto out = numberRow(neighbourValuesOrZero(context, kUV, kModel), hasParameter(context.currItem(), kUV, kModel));
    out->valueToStringTransformer = klv_emptyForNaN(KLVTextFormatHelper::ceilShortFormatter());
    out->paddingTop = 2;
    out->colorFunctor = KLVWindTableRowColorUtil::uvIndexColorFunctor();
    // Replaces the row's own default symbol; no other builder here sets one.
    out->noDataSymbol = "\u25E6";
    return out;
}

// --- Sail and kite sizes.

bool KLVWindTableRowSailSizeBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::sailSize);
}

// Gives the row a finished string, unlike the number rows, which carry a value and a formatter.
// The size depends on both the wind and the rider weight in the session, so a row built before the
// weight changes keeps the old size.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowSailSizeBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    const KLVForecastModelType model = modelOf(row);
    if (!isSupportsRow(row) || !forecastHas(context, KLVForecastParameterTypeWindSpeed, model)) return nullptr;
    const double speed = valueOrZero(context.currItem(), KLVForecastParameterTypeWindSpeed, model);
    const float size =
        GFSDataSailSizeHelper::sailSizeForWindSpeedMS(static_cast<float>(speed), YQSession::session()->riderWeight());
    auto out = std::make_shared<KLVWindTableSailSizeRow>();
    // The helper signals wind outside its range with marker constants instead of a size. They are
    // compared exactly, and kTooStrong must be tested before formatting or the marker itself would
    // be written as a size.
    out->sailSizeString = size == GFSDataSailSizeHelper::kTooStrong
                              ? std::string("!")
                              : KLVTextFormatHelper::floatShortStringFromValue(size);
    out->speedColor = colorForWindSpeed(static_cast<float>(speed));
    // Two cases end as no data: the step has no wind speed, which was read as 0 above, or the wind
    // is too weak for any sail. In the second case sailSizeString still holds the formatted
    // marker, so the flag must be respected.
    out->isDataAvailable = hasParameter(context.currItem(), KLVForecastParameterTypeWindSpeed, model) &&
                           size != GFSDataSailSizeHelper::kTooWeak;
    return out;
}

bool KLVWindTableRowKiteSizeBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::kiteSize);
}

// No size is worked out here; the row receives the stored speed in m/s. A missing speed is passed
// as 0 and told apart from calm only by isDataAvailable.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowKiteSizeBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    const KLVForecastModelType model = modelOf(row);
    if (!isSupportsRow(row) || !forecastHas(context, KLVForecastParameterTypeWindSpeed, model)) return nullptr;
    auto out = std::make_shared<KLVWindTableKiteSizeRow>();
    out->speedMS = valueOrZero(context.currItem(), KLVForecastParameterTypeWindSpeed, model);
    out->paddingTop = 0.5;
    out->isDataAvailable = hasParameter(context.currItem(), KLVForecastParameterTypeWindSpeed, model);
    return out;
}

// --- Pressure graph.

bool KLVWindTableRowPressureGraphBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::pressureGraph);
}

// Fills the row only when the model has pressure somewhere in the forecast. Otherwise the row goes
// back as constructed, so callers must be ready for a row whose padding, frame and availability
// were never set here.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowPressureGraphBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    if (!isSupportsRow(row)) return nullptr;
    auto out = std::make_shared<KLVWindTablePressureGraphRow>();
    const KLVForecastModelType model = modelOf(row);
    if (forecastHas(context, KLVForecastParameterTypePressure, model)) {
        const Neighbours n = neighbourValuesOrZero(context, KLVForecastParameterTypePressure, model);
        out->prevPressure = n.prev;
        out->pressure = n.curr;
        out->nextPressure = n.next;
        out->paddingTop = 2;
        // Availability follows the forecast-wide check above, not the current step as in the
        // number rows.
        out->isDataAvailable = true;
        // The height is asked of the row class, so the frame follows when the graph's height
        // changes.
        out->frame = Rect(0, 0, 0, KLVWindTablePressureGraphRow::height());
    }
    return out;
}

// --- Weather symbol.

KLVWindTableRowWeatherConditionBuilder::KLVWindTableRowWeatherConditionBuilder()
    : conditionCalculator_(std::make_unique<KLVForecastConditionCalculator>()) {}

bool KLVWindTableRowWeatherConditionBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::condition);
}

// Needs precipitation for the model somewhere in the forecast, or there is no row. Night is judged
// for the step's date at the spot's coordinates and in the context's time zone, and only selects
// the image; the condition is calculated without it.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowWeatherConditionBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    const KLVForecastModelType model = modelOf(row);
    if (!isSupportsRow(row) || !forecastHas(context, KLVForecastParameterTypePrecipitation, model)) return nullptr;
    const bool useTop = usePrateForTop(context, model);
    const GFSDataItemPtr& item = context.currItem();
    // These defaults stand when the column has no current step: the row is still returned, marked
    // as having no data.
    KLVForecastConditionType condition = KLVForecastConditionTypeNone;
    bool isNight = false;
    if (item) {
        const LocationCoordinate2D& at = context.location().coordinate();
        isNight = YQSunsetSunrise::isNightForDate(item->date(), at.latitude, at.longitude, context.timeZone());
        // The period comes from the session's hourly setting, not from the distance between steps;
        // the precipitation row uses stepPeriod for the same calculator argument.
        const double period = YQSession::session()->isEveryHourForecastEnabled() ? KLVForecastStepHourly
                                                                                 : KLVForecastStepThreeHourly;
        condition = conditionCalculator_->conditionTypeForItems({item}, period, model, useTop);
    }
    auto out = std::make_shared<KLVWindTableImageRow>();
    out->image = conditionImage(condition, isNight);
    out->isDataAvailable = condition != KLVForecastConditionTypeNone;
    return out;
}

// --- Clouds and precipitation.

namespace {

// Context type 0 fills the previous step's fields, 1 the step's own, 2 the next step's.
void p_setCloudInPrecipitationRow(KLVWindTablePrecipitationRow& row, KLVForecastModelType model,
                                  const GFSDataItemPtr& item, int itemContextType) {
    // cloudCover accepts a null item, so a missing neighbour writes 0 into its three fields.
    const CloudCover c = cloudCover(item, model);
    switch (itemContextType) {
        // The commas join the three assignments into one statement under the case, and the break
        // then ends it. Any number other than 0 or 1 is treated as the next step.
        case 0: row.prevCloudHigh = c.high, row.prevCloudMid = c.mid, row.prevCloudLow = c.low; break;
        case 1: row.cloudHigh = c.high, row.cloudMid = c.mid, row.cloudLow = c.low; break;
        default: row.nextCloudHigh = c.high, row.nextCloudMid = c.mid, row.nextCloudLow = c.low; break;
    }
}

}  // namespace

bool KLVWindTableRowPrecipitationBuilder::isSupportsRow(const KLVForecastTableRow& row) const {
    return klv_isBuiltBy(row, KLVRowBuilderKind::precipitation);
}

// The calculator is created once and then kept, so the returned reference is good for as long as
// the builder lives. The creation is not locked, which fits builders that run on a single thread.
KLVForecastConditionCalculator& KLVWindTableRowPrecipitationBuilder::conditionCalculator() {
    if (!conditionCalculator_) conditionCalculator_ = std::make_unique<KLVForecastConditionCalculator>();
    return *conditionCalculator_;
}

// Collects precipitation and cloud cover for all three steps, then the frozen flag and condition
// for the current one only. Precipitation stays in stored millimetres; no unit conversion happens
// here.
std::shared_ptr<KLVWindTableRow> KLVWindTableRowPrecipitationBuilder::rowForRow(
    const KLVForecastTableRow& row, const KLVWindTableRowBuilderContext& context) {
    const KLVForecastModelType model = modelOf(row);
    constexpr auto kRate = KLVForecastParameterTypePrecipitation;
    if (!isSupportsRow(row) || !forecastHas(context, kRate, model)) return nullptr;
    auto out = std::make_shared<KLVWindTablePrecipitationRow>();
    const Neighbours mm = neighbourValuesOrZero(context, kRate, model);
    out->prevPrecipitationMM = mm.prev;
    out->precipitationMM = mm.curr;
    out->nextPrecipitationMM = mm.next;
    p_setCloudInPrecipitationRow(*out, model, context.prevItem(), 0);
    p_setCloudInPrecipitationRow(*out, model, context.currItem(), 1);
    p_setCloudInPrecipitationRow(*out, model, context.nextItem(), 2);

    const GFSDataItemPtr& item = context.currItem();
    // Asking for the parameter first also covers a null item. The presence test is essential: a
    // missing temperature read as 0 kelvin would be about -273 °C and mark the precipitation as
    // frozen.
    if (hasParameter(item, KLVForecastParameterTypeTemperature, model)) {
        // The limit is strictly below -1 °C: 272 K is -1.15 °C and counts as frozen, while 273 K
        // is -0.15 °C and does not.
        out->frozen = ZTMUnit::celsiumFromKlevin(item->doubleValueForType(KLVForecastParameterTypeTemperature, model)) < -1;
    }
    // The period is measured between the steps' dates, and no top-of-lift flag is passed, so this
    // condition can differ from the one behind the weather symbol. Without a current step the row
    // keeps its default condition.
    if (item) out->condition = conditionCalculator().conditionTypeForItems({item}, stepPeriod(context), model);
    return out;
}

}  // namespace kelvra
