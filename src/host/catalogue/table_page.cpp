/*
 * Builds a forecast table from an in-process backend reply for one fixed place and moment, then
 * lays it out and selects a column. Forecast, profile, place and time zone come from separate
 * functions that the page builder combines into one view model. The table must have its contents
 * before it is measured, and its layout before it is scrolled and tapped.
 */
#include "host/catalogue/table_page.h"


#include <nlohmann/json.hpp>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/table/view/klv_forecast_table_builder.h"
#include "app/table/view/klv_wind_table_view.h"
#include "devbackend/forecasts.h"
#include "platform/foundation/bundle.h"

namespace kelvra::catalogue {
namespace {

constexpr double kNow = 1718000000;  // 2024-06-10 06:13 UTC
constexpr double kLatitude = -27.4;
constexpr double kLongitude = 153.2;

}  // namespace

GFSDataStoragePtr tableCatalogueForecast() {
    devbackend::ForecastRequest request;
    request.lat = kLatitude;
    request.lon = kLongitude;
    request.models = {"gfs27", "ecmwf", "iconglobal"};
    request.forecastFields = {"waves", "tides", "solunar", "uvi"};
    request.step = 3600;
    // Asks from three hours before the fixed moment, so the reply can include some past hours.
    request.fromTs = kNow - 3 * 3600;
    return GFSDataStorage::gfsStorageWithDict(devbackend::forecastReply(devbackend::WeatherModel(11), request, kNow));
}

KLVForecastTableProfile::Profile tableCatalogueProfile() {
    const auto builtIn = KLVForecastTableProfile::builtInProfiles();
    if (!builtIn.empty()) return builtIn.front();
    // Used when no built-in profile is available, so the page still has three wind rows to show.
    return KLVForecastTableProfile::initWithDict(
        {{"type", "predefined"}, {"tableRows", {"row_windSpeed", "row_windGust", "row_windDirection"}}});
}

Location tableCatalogueLocation() { return Location(kLatitude, kLongitude); }

// Falls back to GMT if the zone is not found; hours then read ten less, 06:13 instead of 16:13.
TimeZone tableCatalogueTimeZone() { return TimeZone::named("Australia/Brisbane").value_or(TimeZone::gmt()); }

TableCataloguePage makeTableCataloguePage(Size size) {
    const auto viewModel = KLVForecastTableBuilder().forecastTableViewModelForForecast(
        tableCatalogueForecast(), tableCatalogueLocation(), tableCatalogueTimeZone(), *tableCatalogueProfile(),
        KLVForecastModelTypeGFS27);

    auto root = View::create(Rect(0, 0, size.width, size.height));
    const auto theme = KLVAppTheme::colorTheme();
    if (theme && theme->mainBgColor) root->setBackgroundColor(*theme->mainBgColor);

    // The height starts at 0 because it depends on the rows, which are set below.
    auto table = View::create<KLVWindTableView>(Rect(0, 0, size.width, 0));
    table->setDayViews(viewModel->dayViews);
    table->setColumns(viewModel->columns, viewModel->legendViewModel);
    table->setTideView(viewModel->tideView);
    table->setPeriod(3600);
    table->setAvailableChangePeriod(true);
    const double height = table->sizeThatFits(size).height;
    table->setFrame(Rect(0, 0, size.width, height));
    root->setFrame(Rect(0, 0, size.width, std::max(size.height, height)));
    root->addSubview(table);
    table->layoutIfNeeded();
    table->scrollToPositionPercent(0);
    table->layoutIfNeeded();
    // A selected column: the fourth one from the margin.
    table->didTap(Point(table->leftMargin() + 3 * 32 + 16, height / 2));
    return {root, table};
}

}  // namespace kelvra::catalogue
