/*
 * Fills a compact report row from one weather report in a single pass, with the wind speed shown
 * in the session's unit. The report's raw speed is used twice: converted and rounded for the text,
 * unconverted for the colour of the kite picture. The gust and kite pictures are optional, so a
 * report without them still makes a full row.
 */
#include "app/reports/screens/klv_report_view_model_builder.h"

#include <cmath>
#include <map>

#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/root/klv_app_link.h"
#include "app/styles/app_theme.h"
#include "app/styles/text_cell_styles.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

const std::map<std::uint64_t, const char*>& gustImageNames() {
    static const std::map<std::uint64_t, const char*> names = {
        {KLVWeatherReportWindGustSteady, "reports_gust_steady"},
        {KLVWeatherReportWindGustGusty, "reports_gust_gusty"},
        {KLVWeatherReportWindGustVeryGusty, "reports_gust_very_gusty"},
    };
    return names;
}

// Halves away from zero, saturating at the ends of the 32-bit range; NaN gives 0.
int roundedSpeed(float value) {
    if (std::isnan(value)) return 0;
    const float rounded = std::round(value);
    // As a float, 2147483647.0f is really 2147483648, so this catches each value too large for the
    // cast below, whose overflow would be undefined.
    if (rounded >= 2147483647.0f) return 2147483647;
    if (rounded <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(rounded);
}

}  // namespace

KLVReportCompactViewModelPtr KLVReportViewModelBuilder::viewModelForReport(const KLVWeatherReport& report) const {
    auto vm = std::make_shared<KLVReportCompactViewModel>();
    // The link writes its keys sorted, so report 7 of spot 42 ends in "report=7&spot=42".
    vm->setIdentifier(
        KLVAppLinkBuilder::appLinkForSpotID(report.spotID.value_or(""), report.reportID.value_or(""), "").urlString());
    vm->dateString = KLVTextFormatHelper::timeAgoForDate(report.createdDate);
    auto session = YQSession::session();
    // Rounded after the conversion: rounding first would carry the error into the shown unit.
    vm->speed = std::to_string(roundedSpeed(session->windSpeedFromWindSpeedMS(report.windSpeed)));
    vm->units = session->windSpeedUnitStringShort();
    // A gust value outside the three in the table leaves the row without a gust picture.
    if (const auto it = gustImageNames().find(report.windGust); it != gustImageNames().end()) {
        vm->gustImage = imageNamed(it->second, KLVAppTheme::colorTheme()->mainTintColor);
    }
    vm->buttonTitle = text::uppercase(localizedString("report_on_spot_details_button"));
    // Size 0 means no kite picture.
    if (report.kiteSize != 0) {
        vm->kiteSizeImage = KLVFormattedLabelCellStyle::reportStyleViewImageWithKiteColor(
            colorForWindSpeed(report.windSpeed), static_cast<unsigned>(report.kiteSize));
    }
    vm->style = KLVReportCompactCellStyle::reportsStyle();
    return vm;
}

}  // namespace kelvra
