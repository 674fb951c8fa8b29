/*
 * Stacks the spot screen's forecast cells on one page, fed by a computed forecast and history
 * instead of loaded data. Both samples go through the wind rose and wind summary builders, whose
 * results fill the view models of the rose and wind bar cells. The rows are then laid out from top
 * to bottom with a shared y, once without a selected time and with the forecast, and once with a
 * selection and the history.
 */
#include "host/catalogue/spot_cells_page.h"

#include <cmath>

#include "app/forecast/color_utils.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/cells/klv_forecast_options_cell.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/spot/forecast/klv_spot_forecast_wind_rose_builder.h"
#include "app/spot/forecast/klv_wind_summary.h"
#include "host/catalogue/catalogue_kit.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/calendar.h"

namespace kelvra::catalogue {
namespace {

// The sample values are stored under this model and the builders below are asked for the same one,
// so the two uses have to change together.
constexpr auto GFS = static_cast<KLVForecastModelType>(1);
constexpr double kStep = 3600;

// Three days of hourly steps from midnight: a sea breeze turning through the afternoon.
GFSDataStoragePtr sampleForecast(Date start, bool history) {
    GFSDataStorageBuilder builder;
    builder.isHistory = history;
    for (int i = 0; i < 72; ++i) {
        // The hour starts again at each midnight while i runs on to 71, so the terms that use i
        // make the three days differ.
        const double hour = std::fmod(i, 24.0);
        // The gust of 9 peaks at hour 15 and the slow wave adds between -2 and 2, so the speed
        // stays above 0. At i = 15 the forecast gives 4 + 9 + 1.7, about 14.7, and the history 2
        // more.
        const double speed = 4 + 9 * std::exp(-std::pow((hour - 15) / 4.0, 2)) + 2 * std::sin(i / 7.0) + (history ? 2 : 0);
        // The drift of 1.5 degrees a step can pass north, and fmod brings it back: at i = 63 about
        // 364.3 becomes 4.3. The sum is never negative, so the result stays within 0 to 360.
        const double direction = std::fmod(200 + 70 * std::sin((hour - 6) / 6.0) + i * 1.5, 360.0);
        std::vector<KLVForecastParameter> parameters = {
            {GFS, KLVForecastParameterTypeWindSpeed, speed},
            {GFS, KLVForecastParameterTypeWindDirection, direction},
            {GFS, KLVForecastParameterTypeSwellSize, 1.2 + 0.4 * std::sin(i / 10.0)},
            {GFS, KLVForecastParameterTypeSwellPeriod, 8},
            {GFS, KLVForecastParameterTypeSwellDirection, 250},
        };
        // Works because wind speed is first in the list above. Step 40 is 16:00 on the second day,
        // and its direction and swell stay.
        if (i == 40) parameters.erase(parameters.begin());  // one step without wind
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(start + i * kStep, std::move(parameters)));
    }
    return builder.build();
}

KLVSpotViewModel station(const std::string& id, double lat, double lon) {
    KLVSpotViewModel s;
    s.ID = id;
    s.lat = lat;
    s.lon = lon;
    return s;
}

// Sets the row's final frame and moves the caller's y past it, so the order of calls is the order
// on the page.
void stackRow(View& page, const std::shared_ptr<View>& row, double& y, double height) {
    row->setFrame(Rect(0, y, page.bounds().size.width, height));
    page.addSubview(row);
    y += height;
}

}  // namespace

std::shared_ptr<View> spotCellsCataloguePage(Size size) {
    useProgramWiring();
    auto page = View::create<View>(Rect(0, 0, size.width, size.height));
    const auto theme = KLVAppTheme::colorTheme();
    if (theme->mainBgColor) page->setBackgroundColor(*theme->mainBgColor);

    const Date today = Calendar::gmt().startOfDay(Date::now());
    const auto forecast = sampleForecast(today, false);
    // Starts 72 hours before today, so the last history step falls one hour before the first
    // forecast step and the two never overlap.
    const auto history = sampleForecast(today - 3 * 24 * kStep, true);
    const KLVSpotForecastWindRoseBuilder roseBuilder;
    // Held for the whole function, since the builders are given only a raw pointer to it.
    const auto profile = KLVColorProfileManager::sharedManager().currentColorProfile();

    auto roseRow = [&](std::optional<std::int64_t> selected) {
        auto vm = std::make_shared<KLVMapRoseViewModel>();
        vm->location = {43.508, 16.44};
        vm->nearbyMeteostations = {station("st-1", 43.52, 16.41), station("st-2", 43.49, 16.47)};
        // Chat and the enabled alert follow the presence of a selection, so the two rose rows show
        // both states: off with nullopt, on with 15.
        vm->showChat = selected.has_value();
        vm->showMapButton = true;
        vm->showAlertButton = true;
        vm->alertEnabled = selected.has_value();
        vm->chatUnreadedCount = 12;
        vm->roseData = roseBuilder.roseDataForForecast(forecast, profile.get(), GFS, {0, 24}, selected);
        auto cell = View::create<KLVMapRoseCell>();
        cell->setFrame(Rect(0, 0, size.width, KLVMapRoseCell::kHeight));
        cell->setViewModel(vm);
        return cell;
    };

    KLVWindSummaryItemBuilder summaries;
    const auto gmt = TimeZone::gmt();
    // The order matters: windBar picks a page by index, 0 for the history and 1 for the forecast.
    const std::vector<KLVWindSummaryPage> pages = {
        summaries.buildSummaryPageForForecast(history, gmt, profile.get(), GFS, KLVForecastParameterTypeWindSpeed),
        summaries.buildSummaryPageForForecast(forecast, gmt, profile.get(), GFS, KLVForecastParameterTypeWindSpeed),
    };
    auto windBar = [&](std::uint64_t selectedPage, KLVDoubleRange range, std::shared_ptr<KLVWindBarCellStyle> style) {
        auto vm = std::make_shared<KLVWindBarViewModel>();
        vm->pages = pages;
        vm->selectedPageIndex = selectedPage;
        vm->selectionRange = range;
        // Captures nothing, so the view model can keep it after this function returns.
        vm->colorSource = [](double speed) { return std::optional<Color>(colorForWindSpeed(static_cast<float>(speed))); };
        vm->style = std::move(style);
        auto cell = View::create<KLVWindBarCell>();
        cell->setFrame(Rect(0, 0, size.width, KLVWindBarCell::kHeight));
        cell->setViewModel(vm);
        return cell;
    };

    auto selector = std::make_shared<KLVSegmentViewModel>();
    selector->items = {KLVSegmentItemViewModel::itemWithIdentifier("1", "GFS"),
                       KLVSegmentItemViewModel::itemWithIdentifier("6", "ECMWF"),
                       KLVSegmentItemViewModel::itemWithIdentifier("5", "ICON")};
    selector->selectedItemIDs = {"6"};
    auto optionsVm = std::make_shared<KLVForecastOptionsViewModel>(
        "forecast-options", true, selector, KLVForecastOptionsCellStyle::klv_spotStandaloneStyle());
    optionsVm->showSelectProfileButton = true;
    optionsVm->imageName = "spot_details_select_profile_kite";
    auto options = View::create<KLVForecastOptionsCell>();
    options->setViewModel(optionsVm);
    // Measured once the view model is set, with a height too large to limit the result. The other
    // rows use their cells' fixed kHeight.
    const double optionsHeight = options->sizeThatFits(Size(size.width, 1e9)).height;

    double y = 44;
    stackRow(*page, roseRow(std::nullopt), y, KLVMapRoseCell::kHeight);
    stackRow(*page, windBar(1, {0.1, 0.42}, KLVWindBarCellStyle::forecastStyle()), y, KLVWindBarCell::kHeight);
    stackRow(*page, options, y, optionsHeight);
    // A gap that sets the history bar and the second rose apart from the rows above.
    y += 12;
    stackRow(*page, windBar(0, {0.55, 0.8}, KLVWindBarCellStyle::historyStyle()), y, KLVWindBarCell::kHeight);
    stackRow(*page, roseRow(std::int64_t{15}), y, KLVMapRoseCell::kHeight);
    return page;
}

}  // namespace kelvra::catalogue
