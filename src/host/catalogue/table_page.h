#pragma once
// The catalogue page of the forecast table: ten days of hourly forecast of a coastal fixture spot
// in the default colour profile.

#include <memory>

#include "app/forecast/gfs_data_storage.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "platform/foundation/time_zone.h"
#include "platform/geometry/geometry.h"
#include "platform/services/location_source.h"

namespace kelvra {
class View;
class KLVWindTableView;
}  // namespace kelvra

namespace kelvra::catalogue {

struct TableCataloguePage {
    std::shared_ptr<View> root;
    std::shared_ptr<KLVWindTableView> table;
};

// What the page shows: ten days of hourly steps of a coast near Brisbane, with tides, waves and
// solunar data, from a fixed moment; the first built-in profile (wind rows alone without the
// resource file); the spot's place and time zone.
GFSDataStoragePtr tableCatalogueForecast();
KLVForecastTableProfile::Profile tableCatalogueProfile();
Location tableCatalogueLocation();
TimeZone tableCatalogueTimeZone();

// The table fills the width; the page is as high as the table (at least `size`'s height).
TableCataloguePage makeTableCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra::catalogue
