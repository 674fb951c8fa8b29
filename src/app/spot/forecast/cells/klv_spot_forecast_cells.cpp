/*
 * Puts the five row classes of the spot forecast list into one callback and hands it to the
 * section-controller builder as a default registration.
 */
#include "app/spot/forecast/cells/klv_spot_forecast_cells.h"

#include "app/form/klv_form_section_controller_builder.h"
#include "app/spot/forecast/cells/klv_forecast_options_cell.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/widgets/lite/klv_lite_widget_cell.h"
#include "app/widgets/snow/klv_snow_widget_cell.h"

namespace kelvra {

void KLVSpotForecastRegisterDefaultRows() {
    // The initialiser of a function-local static runs once, so a second call cannot add the
    // callback again.
    static const bool registered = [] {
        KLVFormSectionControllerBuilder::addDefaultRegistration([](KLVFormSectionControllerBuilder& builder) {
            KLVMapRoseCell::registerRow(builder);
            KLVWindBarCell::registerRow(builder);
            KLVForecastOptionsCell::registerRow(builder);
            KlvLiteWidgetCell::registerRow(builder);
            KlvSnowWidgetCell::registerRow(builder);
        });
        return true;
    }();
    (void)registered;
}

}  // namespace kelvra
