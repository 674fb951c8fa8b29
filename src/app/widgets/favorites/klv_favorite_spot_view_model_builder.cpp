/*
 * Turns one favourite and its loaded data into the view models of its list rows. Both public
 * methods first ask p_barType: a 0 drops the data and the loading flag, so the row comes out
 * without wind or weather. For a spot the main row is built first, because the bar and days rows
 * derive their identifiers from its own. Those two rows read the same forecast items in the same
 * zone, so the bar's days and the weekday columns start from the same local day. Weekday names are
 * kept between builds, in tables guarded by locks.
 */
#include "app/widgets/favorites/klv_favorite_spot_view_model_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/forecast/date_utils.h"
#include "app/forecast/forecast_condition.h"
#include "app/forecast/forecast_period.h"
#include "app/forecast/today_forecast.h"
#include "app/forecast/yq_sunset_sunrise.h"
#include "app/root/klv_app_link.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_bar_cell_style.h"
#include "app/styles/color_theme.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

// Bit masks of the rounded corners. The top pair, 3, is completed by the 12 that the days cell
// sets for the bottom pair; 3 + 12 = 15 rounds a row that is a whole card by itself.
constexpr std::uint64_t kTopCorners = 3;
constexpr std::uint64_t kAllCorners = 15;
constexpr double kDay = 86400;
constexpr double kFreezingK = 273.15;
// An average of readings at freezing may land a few ulps above it.
constexpr double kFreezingTolerance = 1e-9;

// A station's row links to the station, so that spot 1 and station 1, both favourites, are two
// rows of the list.
std::string favoriteRowIdentifier(const std::string& itemID, bool station, const std::string& prefix) {
    return (station ? KLVAppLinkBuilder::appLinkForMeteostationID(itemID, prefix)
                    : KLVAppLinkBuilder::appLinkForSpotID(itemID, prefix))
        .urlString();
}

// Takes metres per second. The conversion comes before the rounding, so the number is rounded in
// the unit that is printed beside it.
std::string windText(double speedMS) {
    auto session = YQSession::session();
    const double converted = session->windSpeedFromWindSpeedMS(static_cast<float>(speedMS));
    return stringWithFormat("%@ %@", {KLVTextFormatHelper::ceilShortStringFromValue(converted),
                                      session->windSpeedUnitStringShort()});
}

// Without a theme `light` is false. A condition that has no image name gives an empty optional, so
// the row then simply has no icon.
std::optional<Image> conditionImage(KLVForecastConditionType condition, bool night) {
    const auto colors = KLVAppTheme::colorTheme();
    const bool light = colors && colors->type == KLVColorThemeType::Light;
    const auto name = KLVForecastConditionHelper::imageNameForCondition(condition, night, light);
    if (!name) return std::nullopt;
    return imageNamed(*name);
}

// The days row's weekday names ("EEE", upper case) in the current locale and a spot's zone, kept
// per locale, zone and weekday: every build asks for them again, and formatting one costs more
// than the rest of its day.
class FavoriteWeekdayNames {
public:
    // Locale and zone are fixed for the life of the object; a change of locale is met by
    // favoriteWeekdayNames, which looks up another table.
    FavoriteWeekdayNames(const Locale& locale, const TimeZone& zone) : formatter_("EEE", locale, zone) {}

    // The name of `date`, whose weekday (1 Sunday ... 7 Saturday) in the zone is `weekday`.
    std::string name(Date date, int weekday) {
        // Held over the slot and the formatter alike, and until the result has been copied out, so
        // no caller reads a name that is still being written.
        std::lock_guard lock(mutex_);
        // Weekday 7 maps to index 6, and a number outside 1 to 7 goes to the nearest slot instead
        // of past the array. An empty slot means not formatted yet. The first date to arrive fills
        // the slot for good, so `date` and `weekday` must agree.
        std::string& name = names_[static_cast<std::size_t>(std::clamp(weekday, 1, 7) - 1)];
        if (name.empty()) name = text::uppercase(formatter_.string(date));
        return name;
    }

private:
    std::mutex mutex_;
    DateFormatter formatter_;
    std::array<std::string, 7> names_;
};

// A table is made at the first request for its locale and zone and then stays in the map. The
// result is a shared pointer because callers go on using it after this lock is released; from
// there the table's own mutex protects it.
std::shared_ptr<FavoriteWeekdayNames> favoriteWeekdayNames(const TimeZone& zone) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::shared_ptr<FavoriteWeekdayNames>> tables;
    const Locale locale = Locale::current();
    std::lock_guard lock(mutex);
    auto& table = tables[{locale.identifier(), zone.name()}];
    if (!table) table = std::make_shared<FavoriteWeekdayNames>(locale, zone);
    return table;
}

// The steps within two days either side of `date`, in their order: all that a day's figures for
// `date` read (from the start of its local day to the start of the next), without copying the
// whole forecast for each day.
std::vector<GFSDataItemPtr> itemsAroundDate(const std::vector<GFSDataItemPtr>& items, Date date) {
    constexpr double kMargin = 2 * kDay;
    const double t = date.timeIntervalSince1970();
    std::vector<GFSDataItemPtr> around;
    for (const auto& item : items) {
        // The limit is inclusive, 172800 seconds each way: for Wednesday noon the steps from
        // Monday noon to Friday noon stay. That covers the whole local day wherever in it `date`
        // falls, even a day of 25 hours. Null items are dropped here, so the day calculators
        // receive none.
        if (item && std::fabs(item->utcts() - t) <= kMargin) around.push_back(item);
    }
    return around;
}

}  // namespace

std::int64_t KLVFavoriteSpotViewModelBuilder::p_barType() const {
    return barType ? barType() : YQSession::session()->favoritesWidgetBarType();
}

std::vector<KLVBaseViewModelPtr> KLVFavoriteSpotViewModelBuilder::viewModelsForSpot(const KLVSpotViewModel& spot,
                                                                                   const GFSDataStoragePtr& forecast,
                                                                                   bool isLoading) const {
    // A spot without a zone is reckoned in GMT, which then decides its day edges and weekday names
    // too.
    const TimeZone zone = spot.timeZone().value_or(TimeZone::gmt());
    const std::int64_t bar = p_barType();
    // With the bar off the row shows the name only, whatever is loaded or loading.
    const GFSDataStoragePtr used = bar == 0 ? nullptr : forecast;
    if (bar == 0) isLoading = false;
    static const std::vector<GFSDataItemPtr> kNoItems;
    // A missing forecast becomes an empty list, so the row methods below need no null check.
    const auto& items = used ? used->gfsDataItems() : kNoItems;
    auto main = p_favoriteSpotViewModel(spot, items, zone, isLoading);
    std::vector<KLVBaseViewModelPtr> rows{main};
    // A station passed to this method gets its main row alone; the row with its measured wind
    // comes from viewModelsForMeteostation.
    if (spot.type == KLVSpotViewModelTypeMeteostation) return rows;
    // A running load is enough to add both rows, still without bar values, so the card already has
    // its three rows when the forecast arrives.
    if (bar != 0 && (used || isLoading)) {
        auto barRow = p_barViewModel(items, zone, kDaysCount);
        // The suffixes keep the rows of one favourite apart, while the shared stem keeps each
        // identifier the same from build to build.
        barRow->setIdentifier(main->identifier() + "&bar");
        auto days = p_daysViewModel(items, zone, kDaysCount);
        days->setIdentifier(main->identifier() + "&days");
        rows.push_back(barRow);
        rows.push_back(days);
    }
    return rows;
}

KLVFavoriteSpotCompactViewModelPtr KLVFavoriteSpotViewModelBuilder::p_favoriteSpotViewModel(
    const KLVSpotViewModel& spot, const std::vector<GFSDataItemPtr>& items, const TimeZone& zone,
    bool isLoading) const {
    const Date now = Date::now();
    auto row = std::make_shared<KLVFavoriteSpotCompactViewModel>();
    row->style = KLVFavoriteSpotCompactCellStyle::sharedSpotStyle();
    row->setIdentifier(favoriteRowIdentifier(spot.ID, spot.type == KLVSpotViewModelTypeMeteostation, vmPrefix_));
    row->title = spot.simplifiedName;
    row->isMeteostation = spot.type == KLVSpotViewModelTypeMeteostation;
    row->isFavorite = spot.isFavorited();
    row->isPinned = spot.pinned;
    row->contentBGCornerType = kTopCorners;
    row->isLoading = isLoading;
    // No steps and no load under way: the row keeps its title and flags, while wind, icon and
    // temperature stay unset. The new style is derived from the one set above, so this has to come
    // after it.
    if (items.empty() && !isLoading) {
        row->contentBGCornerType = kAllCorners;
        row->style = KLVFavoriteSpotCompactCellStyle::noForecastSpotStyleFromStyle(row->style);
        return row;
    }
    const KLVTodayForecastParameterCalculator calculator(zone, now, items);
    // During a first load there are no steps, and the temperature is left unset rather than
    // computed from nothing.
    if (!items.empty()) {
        if (const auto temp = calculator.currentAirTempK()) {
            row->temperature = YQSession::session()->tempStringWithSignDegreeOnlyAndUnits(static_cast<float>(*temp));
        }
    }
    // Day or night is judged by the sun at the spot's coordinates, so the icon fits the spot and
    // not the place of the device.
    const bool night = YQSunsetSunrise::isNightForDate(now, spot.lat, spot.lon, zone);
    row->conditionImage = conditionImage(calculator.currentConditionType(), night);
    // An unknown speed or direction counts as 0, so a row that gets this far has a wind text even
    // while loading.
    const double speed = calculator.currentWindSpeed().value_or(0);
    row->wind = windText(speed);
    row->windImage = KLVGFSWindViewHelper::windDirectionImageInCircleForWind(
        static_cast<float>(speed), static_cast<float>(calculator.currentWindDirectionTo().value_or(0)));
    return row;
}

std::shared_ptr<KLVColorBarViewModel> KLVFavoriteSpotViewModelBuilder::p_barViewModel(
    const std::vector<GFSDataItemPtr>& items, const TimeZone& zone, int daysCount) const {
    // These starting values are what the `default` case keeps, so 3 and any number other than 1 or
    // 2 draw pressure. viewModelsForSpot does not call this method for 0.
    KLVForecastParameterType parameter = KLVForecastParameterTypePressure;
    KLVColorFunctor functor = KLVWindTableRowColorUtil::pressureColorForPressureInPaFunctor();
    const char* icon = "legend_small_pressure";
    switch (p_barType()) {
        case 1:
            parameter = KLVForecastParameterTypeWindSpeed;
            functor = KLVWindTableRowColorUtil::windSpeedColorOpacityFunctor();
            icon = "legend_small_wind";
            break;
        case 2:
            parameter = KLVForecastParameterTypeTemperature;
            functor = KLVWindTableRowColorUtil::tempColorForTempInKelvinFunction();
            icon = "legend_small_temp_2";
            break;
        default:
            break;
    }
    auto row = std::make_shared<KLVColorBarViewModel>();
    row->leftImage = imageNamed(icon, makeColor(Color::whiteColor()));
    const auto calendar = klv_calendarForTimeZone(zone);
    const Date now = Date::now();
    const Date start = calendar->startOfDay(now);
    // With seven days on a Wednesday the bar runs from this Wednesday's midnight to the next
    // one's. Counting in calendar days, not in 7 * 86400 seconds, keeps the end on local midnight
    // when the clocks change in between.
    const Date end = klv_dayStartByAddingDaysInCalendar(now, daysCount, *calendar);
    const auto kept =
        klv_allForecastItemsInPeriod(items, KLVForecastPeriod::period(start, end)).value_or(
            std::vector<GFSDataItemPtr>());
    for (const auto& item : kept) {
        // A null step or a NaN becomes 0 instead of being skipped; leaving it out would shift the
        // later values to earlier places in the bar.
        const double value = item ? item->doubleValueForType(parameter, KLVForecastModelTypeGFS27) : 0;
        row->values.push_back(std::isnan(value) ? 0 : value);
    }
    row->stepsCount = static_cast<unsigned>(daysCount);
    // The functor is captured by copy because the row outlives this call. A missing functor, or a
    // value without a colour, paints clear.
    row->colorFunctor = [functor](double value) {
        return (functor ? functor(value) : std::nullopt).value_or(Color::clearColor());
    };
    row->style = KLVColorBarCellStyle::favoritesOnMainStyle();
    return row;
}

KLVFavoritesWidgetDaysViewModelPtr KLVFavoriteSpotViewModelBuilder::p_daysViewModel(
    const std::vector<GFSDataItemPtr>& items, const TimeZone& zone, int daysCount) const {
    const Date now = Date::now();
    const auto calendar = klv_calendarForTimeZone(zone);
    const auto weekdayNames = favoriteWeekdayNames(zone);
    const auto colors = KLVAppTheme::colorTheme();
    const auto weekendAttributes = textAttributes(ztmMediumFontOfSize(11), colors ? colors->mainTintColor : nullptr);
    const auto weekdayAttributes = textAttributes(ztmMediumFontOfSize(11), colors ? colors->tintPaleColor : nullptr);
    auto row = std::make_shared<KLVFavoritesWidgetDaysViewModel>();
    // The bound is inclusive: for 7 days the loop runs eight times, from k = 0 (today) to k = 7.
    // The days cell has seven columns and leaves the last entry unused.
    for (int k = 0; k <= daysCount; ++k) {
        const Date date = klv_dateByAddingDaysInCalendar(now, k, *calendar);
        // Taken in the same zone as the names table; a weekday from another zone could store a
        // name in the wrong slot.
        const int day = calendar->components(date).weekday;
        const bool weekend = day == 1 || day == 7;
        row->daysAttributedStrings.push_back(
            AttributedString(weekdayNames->name(date, day), weekend ? *weekendAttributes : *weekdayAttributes));
        const KLVTodayForecastParameterCalculator calculator(zone, date, itemsAroundDate(items, date));
        std::uint64_t condition = KLVFavoritesDayConditionNone;
        // Exactly 1 mm gives no mark. With 3 mm, an average of 275 K is rain and one of 273.15 K
        // is snow, since the average must exceed freezing by more than the tolerance.
        if (calculator.precipitationMM() > 1) {
            condition = calculator.avgDayAirTempK() > kFreezingK + kFreezingTolerance ? KLVFavoritesDayConditionRain
                                                                 : KLVFavoritesDayConditionSnow;
        }
        // Added for dry days too, so that the same index in both lists means the same day.
        row->conditionsForDays.push_back(condition);
    }
    return row;
}

std::vector<KLVBaseViewModelPtr> KLVFavoriteSpotViewModelBuilder::viewModelsForMeteostation(
    const KLVSpotViewModel& station, const std::shared_ptr<const KLVMeteostationData>& data, bool isLoading) const {
    const bool barOff = p_barType() == 0;
    // A station has no bar, yet the same setting governs its row: with 0 the reading and the
    // loading flag are dropped and the title remains.
    const auto used = barOff ? nullptr : data;
    if (barOff) isLoading = false;
    auto row = std::make_shared<KLVFavoriteSpotCompactViewModel>();
    row->style = KLVFavoriteSpotCompactCellStyle::sharedMeteostationStyle();
    row->setIdentifier(favoriteRowIdentifier(station.ID, true, vmPrefix_));
    row->title = station.simplifiedName;
    row->isMeteostation = true;
    row->isFavorite = station.isFavorited();
    row->isPinned = station.pinned;
    row->contentBGCornerType = kAllCorners;
    row->isLoading = isLoading;
    std::optional<double> wind;
    std::optional<double> direction;
    std::optional<Date> measuredAt;
    if (used) {
        // The series are in date order: the row shows the latest reading, not the oldest.
        if (const auto speed = used->lastMeteringForParameterType(KLVForecastParameterTypeWindSpeed)) {
            wind = speed->avg();
            // The age of the row is that of the wind speed reading; the date of the heading is not
            // consulted.
            measuredAt = speed->date();
        }
        if (const auto heading = used->lastMeteringForParameterType(KLVForecastParameterTypeWindDirection)) {
            direction = heading->avg();
        }
    }
    const Date now = Date::now();
    // The comparison is strict: a reading 35999 seconds old counts as recent, one of 36000 does
    // not. Without a wind speed the row is not recent, even if a heading is known.
    const bool recent = wind && measuredAt && now.timeIntervalSince(*measuredAt) < kMeteostationDataMaxAge;
    if (recent || isLoading) {
        row->wind = windText(wind.value_or(0));
        row->windImage = KLVGFSWindViewHelper::windDirectionImageInCircleForWind(
            static_cast<float>(wind.value_or(0)), static_cast<float>(direction.value_or(0)));
        // A load in progress leaves the row undated, because the wind above may then be just the 0
        // used when there is no reading.
        if (!isLoading && measuredAt) {
            row->subtitle = KLVTextFormatHelper::timeAgoForDate(*measuredAt);
            row->meteostationDataObtainDate = measuredAt;
        }
    }
    return {row};
}

}  // namespace kelvra
