/*
 * Builds the whole forecast table in one pass. The profile's rows are first adapted for snow
 * profiles and stripped of disabled ones, then each forecast item becomes one column of day row,
 * hour row and the drawn profile rows. A row goes to the compound row builder if that supports it,
 * otherwise to a switch that makes moon, solunar, freezing-level, chart, tide and snow-depth rows.
 * Column 0 also feeds the legend and the text legend, so the legend sizes come from the row frames
 * set there. Day views widen as their columns are added, and the legend is built once the loop has
 * ended.
 */
#include "app/table/view/klv_forecast_table_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/categories/localized_string.h"
#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/forecast/sun_moon.h"
#include "app/forecast/yq_sunset_sunrise.h"
#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/charts/klv_spot_lift_heights.h"
#include "app/table/charts/klv_table_charts.h"
#include "app/table/klv_table_text_legend.h"
#include "app/table/klv_wind_table_moon_rows.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "app/table/legend/klv_spot_forecast_legend_builder.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/format.h"
#include "platform/foundation/sun_calculator.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Type 1 is the predefined kind of profile. The whole name must match after lowercasing: "SNOW"
// passes, "snow 2" does not, and a profile without a name is never a snow profile.
bool isSnowNamed(const KLVForecastTableProfile& profile) {
    return profile.type == 1 && profile.name && text::lowercase(*profile.name) == "snow";
}

bool containsEnabledRow(const KLVForecastTableProfile::Rows& rows, std::int64_t type) {
    return std::any_of(rows.begin(), rows.end(), [type](const auto& r) { return r.isEnabled() && r.type() == type; });
}

// The row height the builder gave it, else its class height.
void placeRow(KLVWindTableRow& row) {
    const double height = row.frame.height() > 0 ? row.frame.height() : row.rowHeight();
    // Width and origin are overwritten whatever the row builder set; only the height survives. The
    // y of 0 is no final position: the column's height is later read from its last row's maxY, so
    // stacking is left to addRow.
    row.frame = Rect(0, 0, KLVForecastTableBuilder::kColumnWidth, height);
}

}  // namespace

bool KLVUsesContrastFormatForWind(const KLVForecastTableProfile& profile) {
    // A missing id counts as contrast, so this test must come before the id is dereferenced below.
    // An id of "2" is in the list and gives true, "3" is not and gives false.
    if (!profile.colorProfileID) return true;
    return std::find(kKLVContrastWindColorProfileIDs.begin(), kKLVContrastWindColorProfileIDs.end(),
                     *profile.colorProfileID) != kKLVContrastWindColorProfileIDs.end();
}

// Keeps the order of the rows. The result can be longer than the input, since each enabled
// cloud-and-precipitation row turns into two, so indexes into profile.tableRows do not carry over
// to it.
KLVForecastTableProfile::Rows KLVForecastTableBuilder::p_mutateSnowProfile(const KLVForecastTableProfile& profile) {
    if (!isSnowNamed(profile)) return profile.tableRows;
    KLVForecastTableProfile::Rows rows;
    for (const auto& row : profile.tableRows) {
        // Disabled rows are copied as they are and not split; the caller filters them out
        // afterwards.
        if (!row.isEnabled()) {
            rows.push_back(row);
            continue;
        }
        switch (row.type()) {
            case KLVForecastTableRowTypeCloudsAndPrecipitation:
                // Clouds keep the row's model, even 0, while precipitation replaces 0 with ICON
                // global. A row with model 0 thus yields clouds with 0, which the column loop can
                // still turn into the default model, and precipitation already fixed to ICON
                // global.
                rows.emplace_back(KLVForecastTableRowTypeClouds, row.model(), true);
                rows.emplace_back(KLVForecastTableRowTypePrecipitationWaterSnow,
                                  row.model() == 0 ? KLVForecastModelTypeIconGlobal : row.model(), true);
                break;
            case KLVForecastTableRowTypeHzeroc:
            case KLVForecastTableRowTypeHzerocChart:
            case KLVForecastTableRowTypeAirTemperatureTop:
            case KLVForecastTableRowTypeAirTemperatureBottom:
                // The model is replaced even when the row named another one.
                rows.push_back(row.copyWithModel(KLVForecastModelTypeIconGlobal));
                break;
            default:
                rows.push_back(row);
        }
    }
    return rows;
}

std::shared_ptr<KLVForecastTableViewModel> KLVForecastTableBuilder::forecastTableViewModelForForecast(
    const GFSDataStoragePtr& forecastPtr, const Location& spotLocation, const TimeZone& spotTimeZone,
    const KLVForecastTableProfile& profile, KLVForecastModelType defaultModel) const {
    // A null forecast is treated as one without items: the loop runs zero times and the view model
    // comes back with no columns instead of a null result. The empty storage is made once and
    // shared by later calls, which is possible because it is const.
    static const GFSDataStoragePtr kEmpty = std::make_shared<const GFSDataStorage>(std::nullopt, std::vector<GFSDataItemPtr>{});
    const GFSDataStoragePtr& forecastRef = forecastPtr ? forecastPtr : kEmpty;
    const GFSDataStorage& forecast = *forecastRef;

    // A. The rows to build.
    const KLVForecastTableProfile::Rows allRows = p_mutateSnowProfile(profile);
    KLVForecastTableProfile::Rows activeRows;
    for (const auto& row : allRows) {
        // Filtering happens after the snow changes, so the column loop and the containsEnabledRow
        // checks below work on the rows that can really be drawn.
        if (row.isEnabled()) activeRows.push_back(row);
    }
    const bool predefined = profile.type == 1;

    // B. Preparation.
    KLVSpotForecastLegendBuilder legendBuilder;
    bool spotHasLifts = false;
    if (forecast.spotInfo()) {
        const KLVSpotLiftHeights lifts = spotLiftHeights(*forecast.spotInfo());
        // Both heights are needed. With only one of them the legend gets neither altitude and the
        // spot counts as having no lifts, which also turns off isSnowProfile below.
        if (lifts.top && lifts.bottom) {
            legendBuilder.setTopAltitude(*lifts.top);
            legendBuilder.setBottomAltitude(*lifts.bottom);
            spotHasLifts = true;
        }
    }
    const auto compoundBuilder = KLVWindTableRowCompoundBuilder::builderForAllRows();

    // The abbreviation is the one in force now, not at the forecast's dates. A zone named
    // Europe/Berlin with the abbreviation CET gives "Europe/Berlin (CET)".
    const std::string zoneTitle =
        stringWithFormat("%@ (%@)", {spotTimeZone.name(), spotTimeZone.abbreviation(Date::now())});
    // This title belongs to the row class and not to one table, so each build replaces the title
    // set by the build before it.
    KLVWindTableWindHourRow::setLegendTitle(
        stringWithFormat("%@, %@", {YQLocalizedString::stringForKey("hint_time"), zoneTitle}));

    // Stays empty when the moon row is not enabled or there are no moon items; the moon case in
    // the loop tests just this and then makes no row.
    std::optional<KLVGFSMoonStateItemCollection> moonStates;
    if (containsEnabledRow(activeRows, KLVForecastTableRowTypeSolunarMoon) && !forecast.moonItems().empty()) {
        moonStates.emplace(forecast.moonItems());
    }
    // Stricter than the name test in p_mutateSnowProfile. A snow profile without lift heights, or
    // without any ICON global top temperature, still gets the changed rows but is drawn as an
    // ordinary profile and keeps its plain air temperature row.
    const bool isSnowProfile = isSnowNamed(profile) && spotHasLifts &&
                               forecast.existsAnyValueForType(KLVForecastParameterTypeTemperatureTop,
                                                              KLVForecastModelTypeIconGlobal);
    const bool useContrastFormatForWind = KLVUsesContrastFormatForWind(profile);
    // Exists only for predefined profiles, and its presence is what the later steps test.
    std::optional<KlvTableTextLegendBuilder> textLegendBuilder;
    if (predefined) textLegendBuilder.emplace();

    // Day boundaries, hour rows, sun header, moon times and the tide strip all take this one
    // value, so they agree on where a local day begins. Giving one of them an offset of its own
    // would let its times drift from the column headers.
    const int offset = spotTimeZone.secondsFromGMT();
    // The columns' local days, at the one offset all columns use.
    const TimeZone dayZone = TimeZone::forSecondsFromGMT(offset);
    const Calendar dayCalendar(dayZone);
    const auto session = YQSession::session();

    // C. Columns.
    auto viewModel = std::make_shared<KLVForecastTableViewModel>();
    const auto& items = forecast.gfsDataItems();
    std::vector<std::shared_ptr<KLVWindTableDayView>> dayViews;
    std::shared_ptr<KLVWindTableDayView> currentDay;
    // No calendar day has the number 0, so the first column always opens a new day. That
    // guarantees currentDay is set before its frame is widened.
    int previousDayKey = 0;
    SunTimes daySun;
    bool sunComputed = false;
    const bool wantsSunHeader = containsEnabledRow(activeRows, KLVForecastTableRowTypeSolunarSun);
    // Asked for the whole forecast and not per column, so the freezing-level row is either made in
    // every column or in none. Gaps in single columns are shown through isDataAvailable instead.
    const bool hasModel5 = forecast.existsAnyValueForModelType(KLVForecastModelTypeIconGlobal);

    for (std::size_t i = 0; i < items.size(); ++i) {
        const GFSDataItemPtr& current = items[i];
        // At the ends the current item stands in for the missing neighbour, so previous and next
        // can be used without a check. The interval code below recognises the ends by this.
        const GFSDataItemPtr& previous = i > 0 ? items[i - 1] : current;
        const GFSDataItemPtr& next = i + 1 < items.size() ? items[i + 1] : current;
        const double x = static_cast<double>(i) * kColumnWidth;
        const bool firstColumn = i == 0;

        const Date shifted = current->date() + static_cast<double>(offset);
        // Only the day of the month is compared, which is enough between neighbouring days, also
        // across a month end: 31 followed by 1 is a new day.
        const int dayKey = dayCalendar.components(current->date()).day;

        // A starting height only; the column gets its own height from its last row at the end of
        // the loop body.
        const double previousHeight = viewModel->columns.empty() ? 0 : viewModel->columns.back()->frame().height();
        auto column = View::create<KLVWindTableColumn>(Rect(x, 0, kColumnWidth, previousHeight));
        column->setTag(static_cast<long>(i));

        const bool newDay = dayKey != previousDayKey;
        if (newDay) {
            column->isFirstColumnInDay = true;
            sunComputed = false;
            // Starts with zero width and grows by kColumnWidth for each column of the day, this
            // one included. A day of 8 columns ends up 8 * 32 = 256 points wide.
            currentDay = View::create<KLVWindTableDayView>(Rect(x, 0, 0, kDayViewHeight));
            currentDay->setDate(current->date(), offset);
            dayViews.push_back(currentDay);
        }
        previousDayKey = dayKey;
        Rect dayFrame = currentDay->frame();
        dayFrame.size.width += kColumnWidth;
        currentDay->setFrame(dayFrame);

        auto dayRow = std::make_shared<KLVWindTableWindDayRow>();
        dayRow->frame = Rect(0, 0, kColumnWidth, KLVWindTableWindDayRow::height());
        column->addRow(dayRow);
        if (firstColumn) legendBuilder.addDayTitleRowWithTimezone(spotTimeZone);

        auto hourRow = std::make_shared<KLVWindTableWindHourRow>();
        hourRow->frame = Rect(0, dayRow->frame.maxY(), kColumnWidth, KLVWindTableWindHourRow::height());
        hourRow->date = current->date();
        hourRow->timezoneSecondsOffset = offset;
        hourRow->paddingTop = 30;
        const double t = current->utcts();
        // A column covers the time from halfway to the previous item to halfway to the next. With
        // items every 10800 s and t = 21600 that is 16200 to 27000.
        double start = (t + previous->utcts()) / 2;
        double end = (t + next->utcts()) / 2;
        // At the ends one half is missing and is mirrored from the other. For a first item at t =
        // 0 with the next at 10800, end is 5400 and start becomes -5400. With a single item both
        // stay at t and the interval is empty.
        if (start == t) start = t - (end - t);
        if (end == t) end = t + (t - start);
        hourRow->startTime = start;
        hourRow->endTime = end;
        // Computed at the first column of a day and reused by the rest; sunComputed is cleared
        // when a new day opens.
        if (!sunComputed) {
            // The sun of the column's local day: the shifted date's calendar day, taken in a zone
            // with the table's offset. Asked at offset 0, a place whose clock runs ahead of its
            // longitude by half a day or more (UTC+13 near the date line) would get the next
            // day's sun, and every hour of the day would be shaded as night.
            // A day without sunrise and sunset is a polar day or night, and the row must know which.
            const auto& c = spotLocation.coordinate();
            daySun = YQSunsetSunrise::sunTimesForGMTDate(shifted, c.latitude, c.longitude, dayZone);
            sunComputed = true;
        }
        if (daySun.sunrise) hourRow->sunriseTime = daySun.sunrise->timeIntervalSince1970();
        if (daySun.sunset) hourRow->sunsetTime = daySun.sunset->timeIntervalSince1970();
        hourRow->daylight = daySun.kind == SunTimes::Kind::polarDay     ? KLVDaylight::polarDay
                            : daySun.kind == SunTimes::Kind::polarNight ? KLVDaylight::polarNight
                                                                         : KLVDaylight::regular;
        column->addRow(hourRow);

        // The header needs rise and set once per day, so only the day's first column asks. Without
        // a sun item for the date they are left unset.
        if (newDay && wantsSunHeader) {
            if (auto sun = forecast.sunItemForDate(current->date(), offset)) {
                currentDay->setRise(sun->rise());
                currentDay->setSet(sun->set());
            }
        }

        // The forecast around this column, the same for every row of it: made at the first row a
        // row builder serves.
        std::optional<KLVWindTableRowBuilderContext> columnContext;
        for (const KLVForecastTableRow& row : activeRows) {
            // Remembered to tell afterwards whether this profile row drew anything, since several
            // paths below add no row.
            const KLVWindTableRow* lastBefore = column->rows().empty() ? nullptr : column->rows().back().get();
            // Skipped before anything is drawn, so neither the legend nor the text legend gets an
            // entry for it.
            if (isSnowProfile && row.type() == KLVForecastTableRowTypeAirTemperature) continue;

            if (compoundBuilder->isSupportsRow(row)) {
                if (!columnContext) {
                    columnContext.emplace(forecastRef, spotLocation, previous, current, next, useContrastFormatForWind,
                                          spotTimeZone, isSnowProfile);
                }
                const KLVWindTableRowBuilderContext& context = *columnContext;
                // In a predefined profile model 0 means "use the default model". In other profiles
                // the row goes to the builder with the model it has.
                KLVForecastTableRow asked = predefined && row.model() == 0 ? row.copyWithModel(defaultModel) : row;
                auto drawn = compoundBuilder->rowForRow(asked, context);
                // Second try for predefined profiles when the chosen model yields no row. The
                // model check avoids asking GFS27 twice. Since asked is changed too, the legend is
                // given the model that was really drawn.
                if (!drawn && predefined && asked.model() != KLVForecastModelTypeGFS27) {
                    asked = row.copyWithModel(KLVForecastModelTypeGFS27);
                    drawn = compoundBuilder->rowForRow(asked, context);
                }
                if (drawn) {
                    placeRow(*drawn);
                    column->addRow(drawn);
                    // The legend describes the table once, so only column 0 feeds it. The row must
                    // already be placed, because its final height is passed along.
                    if (firstColumn) {
                        legendBuilder.addDetailedView(drawn->detailedLegendView, drawn->compactLegendView, asked,
                                                      drawn->frame.height());
                    }
                }
            } else {
                // Row types without a row builder. If made stays null, because the data is missing
                // or the type is not handled here, the column simply gets no such row.
                std::shared_ptr<KLVWindTableRow> made;
                std::shared_ptr<KLVLineChartCell> chartCell;
                switch (row.type()) {
                    case KLVForecastTableRowTypeTideChart:
                        if (forecast.isTideAvailable()) made = std::make_shared<KLVWindTableTideRow>();
                        break;
                    case KLVForecastTableRowTypeSolunarForecast:
                        if (!forecast.solunarItems().empty()) {
                            auto fish = std::make_shared<KLVWindTableSolunarFishRow>();
                            const auto item = forecast.firstSolunarItemFromTime(start, end);
                            // An interval without a solunar item still gets a row, with activity
                            // 0, so that the rows below stay level with those of the other
                            // columns.
                            fish->fishActivity = item ? item->activity() : 0;
                            made = fish;
                        }
                        break;
                    case KLVForecastTableRowTypeSolunarMoon:
                        if (moonStates) {
                            auto moon = std::make_shared<KLVWindTableMoonRow>();
                            const auto states = moonStates->stateItemFromTime(start, end);
                            const bool has = states && !states->empty();
                            moon->haveData = has;
                            // Only the first state in the column's interval counts, for the phase
                            // as well as for the time label. The label is set just for a rise or a
                            // set; other states show the phase alone.
                            moon->moonPhase = has ? states->front().phase() : 0;
                            if (has && (states->front().type() == KLVGFSMoonStateTypeRise ||
                                        states->front().type() == KLVGFSMoonStateTypeSet)) {
                                moon->dateString = stringWithFormat(
                                    "%@%@", {std::string(), session->timeStringForDate(states->front().date(), offset)});
                            }
                            made = moon;
                        }
                        break;
                    case KLVForecastTableRowTypeHzeroc:
                        if (hasModel5) {
                            auto value = std::make_shared<KLVWindTableNumberValueRow>();
                            const auto currentValue = current->hzeroc_ICOGLO();
                            value->prevValue = previous->hzeroc_ICOGLO().value_or(0);
                            value->value = currentValue.value_or(0);
                            value->nextValue = next->hzeroc_ICOGLO() ? *next->hzeroc_ICOGLO() : value->value;
                            // Heights below zero are clamped to 0 before the conversion to the
                            // user's unit. The session is captured by value because the row keeps
                            // this function after the build has returned.
                            value->valueUnitsTransformer = [session](double metres) {
                                return static_cast<double>(session->heightFromMeter(static_cast<float>(std::max(metres, 0.0))));
                            };
                            value->valueToStringTransformer = KLVTextFormatHelper::ceilShortFormatter();
                            value->paddingTop = 2;
                            value->isDataAvailable = currentValue.has_value();
                            made = value;
                        }
                        break;
                    case KLVForecastTableRowTypeHzerocChart:
                        if (hasModel5 && forecast.isHZEROCIconGloAvailable()) {
                            auto chartRow = std::make_shared<KLVWindTableChartHeightOfZeroTempChartRow>();
                            chartRow->isDataAvailable = true;
                            // The chart spans the full table width, so a single view is made and
                            // hung on column 0. The other columns get the row without a view,
                            // which reserves the same height for the chart to run across.
                            if (firstColumn) {
                                if (auto models = KLVForecastHeightOfZeroTempChartBuilder().viewModelsForGFSStorage(forecast)) {
                                    chartCell = View::create<KLVLineChartCell>();
                                    chartCell->setViewModel(models);
                                    chartRow->fullWidthView = chartCell;
                                }
                            }
                            made = chartRow;
                        }
                        break;
                    case KLVForecastTableRowTypeComparePrecipitation: {
                        auto chartRow = std::make_shared<KLVWindTableChartPrecipitationRow>();
                        chartRow->isDataAvailable = true;
                        if (firstColumn) {
                            if (auto models = KLVPrecipitationChartBuilder().viewModelsForGFSStorage(forecast)) {
                                chartCell = View::create<KLVLineChartCell>();
                                chartCell->setViewModel(models);
                                chartRow->fullWidthView = chartCell;
                            }
                        }
                        made = chartRow;
                        break;
                    }
                    case KLVForecastTableRowTypeSnowDepth: {
                        auto value = std::make_shared<KLVWindTableNumberValueRow>();
                        // The row's own model is used as it is: the default model and the GFS27
                        // retry apply only to rows served by the compound builder.
                        const auto model = static_cast<KLVForecastModelType>(row.model());
                        value->prevValue = previous->doubleValueForType(KLVForecastParameterTypeSnowDepth, model);
                        value->value = current->doubleValueForType(KLVForecastParameterTypeSnowDepth, model);
                        value->nextValue = next->doubleValueForType(KLVForecastParameterTypeSnowDepth, model);
                        value->valueToStringTransformer = KLVTextFormatHelper::floatShortFormatter();
                        value->paddingTop = 2;
                        // Decided by the presence of the parameter and not by its value, so a snow
                        // depth of 0 still counts as data.
                        value->isDataAvailable =
                            current->parameterWithType(KLVForecastParameterTypeSnowDepth, model) != nullptr;
                        made = value;
                        break;
                    }
                    default:
                        break;
                }
                if (made) {
                    made->frame = Rect(0, 0, kColumnWidth, made->rowHeight());
                    column->addRow(made);
                    if (firstColumn) {
                        legendBuilder.addRow(row, made->frame.height());
                        // The plain legend row has to be added first, as this call replaces it
                        // with the chart's own small legend. Without chart data chartCell is null
                        // and the plain row stays.
                        if (row.type() == KLVForecastTableRowTypeHzerocChart && chartCell) {
                            legendBuilder.replaceHeightOfZeroChartRowWithSmallView(chartCell->smallLegendView(), nullptr);
                        } else if (row.type() == KLVForecastTableRowTypeComparePrecipitation && chartCell) {
                            legendBuilder.replacePrecipitationCompareRowWithSmallView(chartCell->smallLegendView(), nullptr);
                        }
                    }
                }
            }

            // A changed last row means that this profile row was drawn. Comparing addresses covers
            // both paths above and keeps undrawn rows out of the text legend.
            if (firstColumn && textLegendBuilder && !column->rows().empty() && column->rows().back().get() != lastBefore) {
                textLegendBuilder->addRow(row, column->rows().back()->frame);
            }
        }

        // Relies on the last row being the lowest one in the column.
        const double height = column->rows().empty() ? 0 : column->rows().back()->frame.maxY();
        column->setFrame(Rect(x, 0, kColumnWidth, height));
        viewModel->columns.push_back(std::move(column));
    }

    // D. Finishing.
    viewModel->dayViews = dayViews;
    viewModel->legendViewModel = legendBuilder.build();

    const bool textOnBlocks = KLVABTestingService::sharedInstance().abTextOnWeatherBlocks();
    const std::string flag = textOnBlocks ? "1" : "0";
    KLVSetIdentityOnBothLoggers("ab_text_on_weather_blocks", flag);
    // The text rows were collected whatever the flag says; the flag only decides whether they
    // reach the view model.
    if (textOnBlocks && textLegendBuilder && viewModel->legendViewModel) {
        viewModel->legendViewModel->textLegendRows = textLegendBuilder->buildLegendRows();
    }

    // Depends on the tide data alone, so the strip is made even when the profile has no tide row
    // enabled.
    if (forecast.isTideAvailable()) {
        auto tide = View::create<KLVTideView>(Rect(0, 0, 500, 40));
        tide->setTideValues(forecast.tidalValues());
        tide->minTideValue = forecast.minTideValue();
        tide->maxTideValue = forecast.maxTideValue();
        tide->startTimestamp = static_cast<std::int64_t>(forecast.startTideTimestamp());
        tide->endTimestamp = static_cast<std::int64_t>(forecast.endTideTimestamp());
        tide->timezoneOffset = offset;
        viewModel->tideView = std::move(tide);
    }
    return viewModel;
}

}  // namespace kelvra
