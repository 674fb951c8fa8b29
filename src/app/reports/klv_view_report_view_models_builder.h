#pragma once
// The rows of the report screen: one weather report in list rows (free space at the top, wind,
// gust class, kite size, text, a line, spot name, date and author, a line, the application's
// footer, the share button), and the error rows (free space and a banner with a retry button).
// The builder holds no state and makes new view models on every call.

#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/reports/model/klv_weather_report.h"
#include "platform/foundation/error.h"

namespace kelvra {

// Row identifiers: the screen finds its share row and the rows it handles by them.
inline constexpr const char* KLVViewReportViewModelTopSpaceID = "KLVViewReportViewModelTopSpaceID";
inline constexpr const char* KLVViewReportViewModelWindSpeedID = "KLVViewReportViewModelWindSpeedID";
inline constexpr const char* KLVViewReportViewModelWindGustID = "KLVViewReportViewModelWindGustID";
inline constexpr const char* KLVViewReportViewModelKiteSizeID = "KLVViewReportViewModelKiteSizeID";
inline constexpr const char* KLVViewReportViewModelDetailsID = "KLVViewReportViewModelDetailsID";
inline constexpr const char* KLVViewReportViewModelLine1ID = "KLVViewReportViewModelLine1ID";
inline constexpr const char* KLVViewReportViewModelSpotID = "KLVViewReportViewModelSpotID";
inline constexpr const char* KLVViewReportViewModelDateDescID = "KLVViewReportViewModelDateDescID";
inline constexpr const char* KLVViewReportViewModelLine2ID = "KLVViewReportViewModelLine2ID";
inline constexpr const char* KLVViewReportViewModelActionButtonID = "KLVViewReportViewModelActionButtonID";
inline constexpr const char* KLVViewReportViewModelErrorBannerID = "KLVViewReportViewModelErrorBannerID";

class KLVViewReportViewModelsBuilder {
public:
    // The services.json entry of the web address in the footer row.
    static constexpr const char* kMakerSiteKey = "makerSiteHost";

    KLVViewModelArray viewModelsForReport(const KLVWeatherReport& report, const std::optional<std::string>& spotName,
                                          bool sharingEnabled) const;
    KLVViewModelArray viewModelsForError(const Error& error) const;

    // Seconds east of GMT, now, of the zone at the report's position.
    static double timezoneOffsetForReport(const KLVWeatherReport& report);
};

}  // namespace kelvra
