/*
 * Turns one state of the today forecast into the widget's rows. A header and a separator come
 * first, followed by a throbber, an error banner, or the forecast as an optional block for today,
 * a strip of days and a colour bar. Figures are computed per block by
 * `KLVTodayForecastParameterCalculator` and written in the units of the shared `YQSession`. Days
 * and hours are reckoned in the place's time zone, which is passed down to each forecast helper.
 * The helpers dereference the forecast unchecked, so they may run only after `viewModelsForSpot`
 * has found one.
 */
#include "app/widgets/today/cells/klv_today_forecast_widget_view_models_builder.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/forecast/date_utils.h"
#include "app/forecast/forecast_condition.h"
#include "app/forecast/today_forecast.h"
#include "app/forecast/units.h"
#include "app/forecast/yq_sunset_sunrise.h"
#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/form/cells/components/klv_form_components.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/throbber_cell_style.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/widgets/today/cells/klv_today_weather_cell.h"
#include "app/widgets/today/cells/klv_weekly_weather_cell.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

constexpr KLVForecastModelType kTodayWidgetModel = KLVForecastModelTypeGFS27;
// Today included. The day strip and the colour bar both use this count, so they cover the same
// span.
constexpr int kTodayWidgetDays = 5;

std::string todayWidgetTitle(const char* key) { return text::uppercase(localizedString(key)); }

// "%.0lf <cm>" of millimetres.
std::string todayWidgetCentimetres(double centimetres) {
    char number[64];
    std::snprintf(number, sizeof number, "%.0lf", centimetres);
    return std::string(number) + " " + localizedString("unit_cm");
}

// Snow of so many millimetres: whole centimetres under the metric precipitation unit (rounded half
// away from zero when asked), else in the user's precipitation unit (inches), as the snow panel.
std::string todayWidgetSnowHeight(double millimetres, bool roundCentimetres) {
    const auto session = YQSession::session();
    // Both branches end in "%.0lf", which rounds an exact half to the even neighbour in the usual
    // rounding mode; rounding first sends it away from zero. For 25 mm, 2.5 prints as "2" without
    // `roundCentimetres` and as "3" with it.
    if (session->prateUnit() == 0)
        return todayWidgetCentimetres(roundCentimetres ? std::round(millimetres / 10) : millimetres / 10);
    return KLVTextFormatHelper::shortStringFromValueCanRounding(session->prateFromMM(millimetres), false) + " " +
           session->prateUnitsStringShort().value_or("");
}

std::optional<Image> todayWidgetConditionImage(std::int64_t condition, bool isNight) {
    const auto theme = KLVAppTheme::colorTheme();
    // With no theme set, the image is looked up as for a theme that isn't light.
    const bool light = theme && theme->type == KLVColorThemeType::Light;
    const auto name = KLVForecastConditionHelper::imageNameForCondition(condition, isNight, light);
    // A condition without an image name leaves the picture out instead of failing.
    if (!name) return std::nullopt;
    return imageNamed(*name);
}

KLVTodayWeatherParameterViewModelPtr todayWidgetParameter(const char* titleKey, std::string details, bool bold) {
    auto row = std::make_shared<KLVTodayWeatherParameterViewModel>();
    row->title = todayWidgetTitle(titleKey);
    row->details = std::move(details);
    row->style = bold ? KLVTodayWeatherParameterStyle::boldParameterStyle() : KLVTodayWeatherParameterStyle::mainStyle();
    return row;
}

KLVBaseViewModelPtr todayWidgetSeparator() {
    auto line = std::make_shared<KLVLineViewModel>();
    line->style = KLVLineCellStyle::defaultBgContentEmptyStyle();
    return line;
}

KLVBaseViewModelPtr todayWidgetHeader(const std::optional<KLVSpotViewModel>& spot) {
    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(KLVTodayForecastSpotTitleID);
    // A missing spot and a spot with an empty name are treated alike: both get the "your location"
    // title.
    header->title = spot && !spot->name.empty() ? spot->name : localizedString("main_today_widget_your_location");
    header->image = imageNamed("favorite_spot_compact_spot");
    header->style = KLVDetailedLabelCellStyle::weatherWidgetSpotStyle();
    header->contentBGCornerType = 3;
    return header;
}

KLVBaseViewModelPtr todayWidgetThrobber(bool showTodayPart) {
    auto throbber = std::make_shared<KLVThrobberViewModel>();
    throbber->setIdentifier(KLVTodayForecastThrobberID);
    throbber->style = KLVThrobberCellStyle::weatherOnMainStyle();
    // The taller row stands in for a forecast that will include the today block, the shorter one
    // for the days alone, which limits the jump when the forecast replaces it.
    throbber->style->forcedHeight = showTodayPart ? 210 : 120;
    return throbber;
}

std::vector<KLVBaseViewModelPtr> todayWidgetError(const Error& error) {
    KLVFormErrorComponentBuilder builder;
    builder.setStyle(KLVInfoBannerCellStyle::mainWeatherStyle());
    builder.setIdentifier(std::string(KLVTodayForecastErrorID));
    builder.setDefaultWithRetryFromError(error);
    const auto rows = builder.build();
    // If the builder yields nothing, the list is empty and the widget shows just its header and
    // separator.
    return rows ? *rows : std::vector<KLVBaseViewModelPtr>{};
}

KLVBaseViewModelPtr todayWidgetTodayBlock(const KLVTodayForecastState& state, const TimeZone& zone,
                                          KLVCoordinate2D coordinate) {
    const Calendar calendar(zone);
    // Read once, so that the hour, the figures and the day or night picture all refer to the same
    // moment.
    const Date now = Date::now();
    const int hour = calendar.components(now).hour;
    const auto& forecast = *state.forecast();
    // Receives the whole forecast, not just today's items, because some figures look back at
    // earlier periods and days.
    const KLVTodayForecastParameterCalculator figures(zone, now, forecast.gfsDataItems());
    const auto session = YQSession::session();
    const bool hasSpotInfo = forecast.spotInfo() != nullptr;
    using Rules = KLVForecastParameterDisplayRules;

    std::vector<KLVTodayWeatherParameterViewModelPtr> rows;
    // The new snow row is a morning row: it shows from 5:00 to 11:59 in the place's time zone, and
    // only when the forecast carries spot info.
    if (hasSpotInfo && hour >= 5 && hour <= 11) {
        const double mm = figures.prevPeriodSnowPrecipitationMM();
        rows.push_back(todayWidgetParameter("main_today_widget_parameter_new_snow", todayWidgetSnowHeight(mm, false),
                                            Rules::boldForValue(mm, KLVForecastParameterTypeSnowfall)));
    }
    // The day's highest temperature chooses one of two rows, never both: at 0 degrees Celsius or
    // above the precipitation row, below that the snow row. A maximum of exactly 0 gives
    // precipitation. The bold rule is fed millimetres in either case, whatever unit the text uses.
    if (ZTMUnit::celsiumFromKlevin(figures.maxAirTempK()) >= 0) {
        const double mm = figures.precipitationMM();
        rows.push_back(todayWidgetParameter("main_today_widget_parameter_precipitation",
                                            session->prateWithUnitStringShort(static_cast<float>(mm)),
                                            Rules::boldForValue(mm, KLVForecastParameterTypePrecipitation)));
    } else {
        const double mm = figures.snowPrecipitationMM();
        rows.push_back(todayWidgetParameter("main_today_widget_parameter_snow_precipitation",
                                            todayWidgetSnowHeight(mm, true),
                                            Rules::boldForValue(mm, KLVForecastParameterTypeSnowfall)));
    }
    // The earlier days' maximum only decides whether the row appears; the value written is
    // `fLevel()`.
    if (hasSpotInfo && figures.prevDaysMaxFLevel() > 0) {
        rows.push_back(todayWidgetParameter("main_today_widget_parameter_flevel",
                                            session->heightWithUnitString(figures.fLevel()), false));
    }
    {
        const double speed = figures.maxWindSpeed();
        const double gust = figures.maxWindGust();
        auto format = [&session](double ms) {
            return KLVTextFormatHelper::ceilShortStringFromValue(session->windSpeedFromWindSpeedMS(static_cast<float>(ms)));
        };
        const std::string unit = session->windSpeedUnitStringShort();
        // Compared in metres per second, before conversion, so the choice doesn't depend on the
        // user's unit. Speed 6 with gust 13 shows the gust, as 13 > 12; speed 15 with gust 24
        // doesn't, as 24 is above neither 30 nor 25; speed 20 with gust 26 does, through the
        // second test.
        const bool showGust = gust > 2 * speed || gust > 25;
        std::string details = showGust ? format(speed) + " (" + format(gust) + ") " + unit : format(speed) + " " + unit;
        // Boldness follows the gust even when the gust isn't written, so a plain speed can appear
        // in bold.
        rows.push_back(todayWidgetParameter("main_today_widget_parameter_wind", std::move(details),
                                            Rules::boldForValue(gust, KLVForecastParameterTypeWindGust)));
    }
    // Pressure fills up a short list. The precipitation or snow row and the wind row are always
    // there, and new snow and `flevel` are optional, so 2 to 4 rows arrive here. Four leave
    // pressure out; fewer get it, and the block ends with 3 or 4 rows. A parameter added above
    // would push pressure out sooner.
    if (rows.size() <= 3) {
        rows.push_back(todayWidgetParameter("main_today_widget_parameter_pressure",
                                            session->airPressureWithUnitsString(static_cast<float>(figures.pressure())),
                                            false));
    }

    auto block = std::make_shared<KLVTodayWeatherViewModel>();
    block->setIdentifier(KLVTodayForecastDayWeatherID);
    block->todayLabelText = todayWidgetTitle("today");
    // Without a current temperature the field stays unset, while the line with maximum and minimum
    // is still written, the maximum first.
    if (const auto current = figures.currentAirTempK())
        block->currentTemperature = session->tempStringWithSignDegreeOnlyAndUnits(static_cast<float>(*current));
    block->minMaxTemperature = session->tempStringWithSignDegreeOnly(static_cast<float>(figures.maxAirTempK())) + "/" +
                               session->tempStringWithSignDegreeOnly(static_cast<float>(figures.minAirTempK()));
    // The sun at the coordinate decides between the day and night picture, not a fixed hour.
    const bool night = YQSunsetSunrise::isNightForDate(now, coordinate.latitude, coordinate.longitude, zone);
    block->conditionImage = todayWidgetConditionImage(figures.currentConditionType(), night);
    block->parameterViewModels = std::move(rows);
    block->style = KLVTodayWeatherCellStyle::mainStyle();
    return block;
}

std::vector<KLVBaseViewModelPtr> todayWidgetWeek(const KLVTodayForecastState& state, const TimeZone& zone) {
    const Calendar calendar(zone);
    // The formatter needs the same zone as the calendar, or a title could name a different day
    // than the one its items were picked for. In English a title reads like "MON, 05" after
    // uppercasing.
    const DateFormatter formatter("EEE, dd", Locale::current(), zone);
    const Date now = Date::now();
    const auto& items = state.forecast()->gfsDataItems();
    const auto session = YQSession::session();

    auto week = std::make_shared<KLVWeeklyWeatherViewModel>();
    week->setIdentifier(KLVTodayForecastWeekWeatherID);
    for (int i = 0; i < kTodayWidgetDays; ++i) {
        const Date day = klv_dateByAddingDaysInCalendar(now, i, calendar);
        // Day bounds are taken in the place's zone and compared with the items' UTC seconds. Two
        // hours ahead of UTC, an item at 23:00 UTC is 01:00 local time and so counts for the next
        // day.
        const double from = klv_dayStartInCalendar(day, calendar).timeIntervalSince1970();
        const double to = klv_dayEndInCalendar(day, calendar).timeIntervalSince1970();
        std::vector<GFSDataItemPtr> dayItems;
        for (const auto& item : items)
            if (item->utcts() >= from && item->utcts() <= to) dayItems.push_back(item);
        // A day the forecast doesn't reach is left out, so the strip can hold fewer than five days
        // and no figures are computed from an empty list.
        if (dayItems.empty()) continue;
        // Given just this day's items, unlike the today block, so the average and the condition
        // describe this day alone.
        const KLVTodayForecastParameterCalculator figures(zone, day, dayItems);
        const double avg = figures.avgDayAirTempK();
        auto dayItem = std::make_shared<KLVWeeklyWeatherDayItem>();
        dayItem->title = text::uppercase(formatter.string(day));
        // A strip entry stands for a whole day, so the day picture is used whatever the time now.
        dayItem->conditionImage = todayWidgetConditionImage(figures.dayConditionType(), false);
        dayItem->temp = session->tempStringWithSignDegreeOnly(static_cast<float>(avg));
        dayItem->style = KLVForecastParameterDisplayRules::boldForValue(avg, KLVForecastParameterTypeTemperature)
                             ? KLVWeeklyWeatherDayItemCellStyle::boldParameterStyle()
                             : KLVWeeklyWeatherDayItemCellStyle::mainStyle();
        week->dayItems.push_back(std::move(dayItem));
    }
    week->style = KLVWeeklyWeatherCellStyle::mainStyle();

    // Pressure is the default and also covers any bar type other than 1 and 2. The parameter, the
    // colour function and the legend image must change together: the function expects values in
    // the unit of its own parameter, such as pascals for pressure or kelvins for temperature.
    KLVForecastParameterType type = KLVForecastParameterTypePressure;
    KLVColorFunctor colors = KLVWindTableRowColorUtil::pressureColorForPressureInPaFunctor();
    const char* image = "legend_small_pressure";
    switch (session->widgetBarType()) {
        case 1:
            type = KLVForecastParameterTypeWindSpeed;
            colors = KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
            image = "legend_small_wind";
            break;
        case 2:
            type = KLVForecastParameterTypeTemperature;
            colors = KLVWindTableRowColorUtil::tempColorForTempInKelvinFunction();
            image = "legend_small_temp_2";
            break;
        default:
            break;
    }
    auto bar = std::make_shared<KLVColorBarViewModel>();
    bar->setIdentifier(KLVTodayForecastWeekBarID);
    const double start = klv_dayStartInCalendar(now, calendar).timeIntervalSince1970();
    // The bar runs from the start of today to the start of the day after the last one in the
    // strip.
    const double end = klv_dayStartByAddingDaysInCalendar(now, kTodayWidgetDays, calendar).timeIntervalSince1970();
    for (const auto& item : items) {
        if (item->utcts() >= start && item->utcts() <= end)
            bar->values.push_back(item->doubleValueForType(type, kTodayWidgetModel));
    }
    // Counts the days actually listed, not the fixed five: a forecast that reaches three days
    // gives three steps.
    bar->stepsCount = static_cast<unsigned>(week->dayItems.size());
    // The colour function is captured by value because the row outlives this call. A missing
    // function, or a value it has no colour for, falls back to a default `Color`.
    bar->colorFunctor = [colors](double value) { return colors ? colors(value).value_or(Color()) : Color(); };
    bar->style = KLVColorBarCellStyle::weatherOnMainStyle();
    bar->leftImage = imageNamed(image, makeColor(Color::whiteColor()));
    // The order is the display order: the days, then the bar.
    return {week, bar};
}

}  // namespace

KLVViewModelArray KLVTodayForecastWidgetViewModelsBuilder::viewModelsForSpot(
    const std::optional<KLVSpotViewModel>& spot, const KLVTodayForecastState& forecastModel) const {
    std::vector<KLVBaseViewModelPtr> rows{todayWidgetHeader(spot), todayWidgetSeparator()};
    // Loading is checked before the error, and the error before the forecast. A state with none of
    // the three leaves only the header and separator.
    if (forecastModel.isLoading()) {
        rows.push_back(todayWidgetThrobber(forecastModel.showTodayPart()));
    } else if (forecastModel.loadingError()) {
        for (auto& row : todayWidgetError(*forecastModel.loadingError())) rows.push_back(std::move(row));
    } else if (forecastModel.forecast()) {
        // Without a zone for the place, days and hours follow the device's own.
        const TimeZone zone = forecastModel.spotTimeZone().value_or(TimeZone::system());
        if (forecastModel.showTodayPart()) {
            const KLVCoordinate2D coordinate{spot ? spot->lat : 0, spot ? spot->lon : 0};
            rows.push_back(todayWidgetTodayBlock(forecastModel, zone, coordinate));
            rows.push_back(todayWidgetSeparator());
        }
        // The days and the bar are added whether or not the today block is shown.
        for (auto& row : todayWidgetWeek(forecastModel, zone)) rows.push_back(std::move(row));
    }
    return KLVMakeViewModelArray(std::move(rows));
}

}  // namespace kelvra
