/*
 * Turns a weather report, or the error from a failed load, into an ordered array of view models,
 * each carrying its own text, icon and style. The wind row is converted to the session's units on
 * each call, so calling again with the same report after a unit change gives fresh values. Rows
 * without data are left out rather than shown blank, so callers should find a row by identifier,
 * not by index. The small helpers build line and label rows, and the gust table is the one thing
 * kept between calls.
 */
#include "app/reports/klv_view_report_view_models_builder.h"

#include <map>
#include <utility>

#include "app/core/yq_session.h"
#include "app/core/zonara.h"
#include "app/data/klv_services_config.h"
#include "app/forecast/color_utils.h"
#include "app/form/cells/components/klv_form_components.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/reports/klv_report_copyright_cell.h"
#include "app/styles/button_style.h"
#include "app/styles/images.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/text_cell_styles.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Text and symbol of one gust class. A default-made value has empty text and no image, which is
// what an unlisted class is shown with.
struct ViewReportGust {
    std::string text;
    std::optional<Image> image;
};

// Built once: the localised texts and the white symbols of the gust classes.
const std::map<std::uint64_t, ViewReportGust>& viewReportGusts() {
    // The static is filled on first use and then kept for the life of the process, so the texts
    // stay in the language that was active at that moment.
    static const std::map<std::uint64_t, ViewReportGust> gusts = [] {
        const std::pair<const char*, const char*> names[] = {{"report_gust_steady", "reports_gust_steady"},
                                                             {"report_gust_gusty", "reports_gust_gusty"},
                                                             {"report_gust_very_gusty", "reports_gust_very_gusty"}};
        std::map<std::uint64_t, ViewReportGust> m;
        // Keys are counted up from the steady constant: steady gets the first pair, steady + 1 the
        // second, steady + 2 the third. The order of the pairs must therefore follow the numeric
        // order of the gust constants, and a class inserted between them needs a pair at the same
        // place.
        std::uint64_t gust = KLVWeatherReportWindGustSteady;
        for (const auto& [key, image] : names) {
            m[gust++] = ViewReportGust{localizedString(key), imageNamed(image, Color::whiteColor())};
        }
        return m;
    }();
    return gusts;
}

std::shared_ptr<KLVLineViewModel> viewReportLine(const char* identifier, KLVLineCellStyle::Ref style) {
    auto line = std::make_shared<KLVLineViewModel>();
    line->setIdentifier(identifier);
    line->style = std::move(style);
    return line;
}

// Rows made without an icon argument, such as the description, spot and date rows, get an empty
// optional as their icon.
std::shared_ptr<KLVFormattedLabelViewModel> viewReportLabel(const char* identifier, AttributedString title,
                                                            std::shared_ptr<KLVFormattedLabelCellStyle> style,
                                                            std::optional<Image> icon = std::nullopt) {
    auto row = std::make_shared<KLVFormattedLabelViewModel>();
    row->setIdentifier(identifier);
    row->title = std::move(title);
    row->icon = std::move(icon);
    row->style = std::move(style);
    return row;
}

}  // namespace

double KLVViewReportViewModelsBuilder::timezoneOffsetForReport(const KLVWeatherReport& report) {
    return timeZone(Location(report.lat, report.lon, 0, Date())).secondsFromGMT(Date::now());
}

// A report with no gust class, kite size, text, spot name or sharing gives six rows: space, wind,
// line, date, line, footer. With all five present there are eleven.
KLVViewModelArray KLVViewReportViewModelsBuilder::viewModelsForReport(const KLVWeatherReport& report,
                                                                      const std::optional<std::string>& spotName,
                                                                      bool sharingEnabled) const {
    std::vector<KLVBaseViewModelPtr> rows;
    // The free space has to stay first, because the full-screen layout treats the first row as the
    // gap above the values.
    rows.push_back(viewReportLine(KLVViewReportViewModelTopSpaceID, KLVLineCellStyle::reportsEmptyStyle()));

    auto session = YQSession::session();
    // Only the text uses the converted speed. The icon takes the stored value in metres per
    // second, so it does not change with the user's unit.
    rows.push_back(viewReportLabel(
        KLVViewReportViewModelWindSpeedID,
        KLVFormattedLabelCellStyle::reportStyleViewWindSpeed(session->windSpeedUnitStringShort(),
                                                             session->windSpeedFromWindSpeedMS(report.windSpeed)),
        KLVFormattedLabelCellStyle::reportsStyle(),
        KLVFormattedLabelCellStyle::reportStyleViewImageForWind(report.windSpeed, report.windDirectionTo)));

    if (report.windGust != KLVWeatherReportWindGustNone) {
        const auto& gusts = viewReportGusts();
        const auto it = gusts.find(report.windGust);
        // Stands in for a class that the table lacks: the row still appears, with empty text and
        // no icon. It is a named object so that the reference below can bind to it or to the table
        // entry without copying.
        const ViewReportGust none;
        const ViewReportGust& gust = it != gusts.end() ? it->second : none;
        rows.push_back(viewReportLabel(KLVViewReportViewModelWindGustID,
                                       KLVFormattedLabelCellStyle::reportStyleViewGust(gust.text),
                                       KLVFormattedLabelCellStyle::reportsGustStyle(), gust.image));
    }
    // Zero means no kite size was given. The icon's colour comes from the wind speed, not from the
    // size.
    if (report.kiteSize != 0) {
        const auto kite = static_cast<unsigned>(report.kiteSize);
        rows.push_back(viewReportLabel(
            KLVViewReportViewModelKiteSizeID, KLVFormattedLabelCellStyle::reportStyleViewKiteSize(kite),
            KLVFormattedLabelCellStyle::reportsStyle(),
            KLVFormattedLabelCellStyle::reportStyleViewImageWithKiteColor(colorForWindSpeed(report.windSpeed), kite)));
    }
    if (report.reportDesc && !report.reportDesc->empty()) {
        rows.push_back(viewReportLabel(KLVViewReportViewModelDetailsID,
                                       KLVFormattedLabelCellStyle::reportStyleViewDescr(*report.reportDesc),
                                       KLVFormattedLabelCellStyle::reportsDescStyle()));
    }
    rows.push_back(viewReportLine(KLVViewReportViewModelLine1ID, KLVLineCellStyle::reportsViewOnePixelLine()));
    // Only an absent name drops the row; an empty string would still add one.
    if (spotName) {
        rows.push_back(viewReportLabel(KLVViewReportViewModelSpotID,
                                       KLVFormattedLabelCellStyle::reportStyleViewSpotName(*spotName),
                                       KLVFormattedLabelCellStyle::reportsSpotNameStyle()));
    }
    // This row is present for every report; without a user the author's name is passed as an empty
    // string.
    rows.push_back(viewReportLabel(
        KLVViewReportViewModelDateDescID,
        KLVFormattedLabelCellStyle::reportStyleViewDate(report.createdDate, timezoneOffsetForReport(report),
                                                        report.user ? report.user->fullName() : std::string()),
        KLVFormattedLabelCellStyle::reportsSpotNameStyle()));
    rows.push_back(viewReportLine(KLVViewReportViewModelLine2ID, KLVLineCellStyle::reportsViewOnePixelLine()));

    auto copyright = std::make_shared<KLVReportCopyrightViewModel>();
    copyright->appIconImage = imageNamed("reports_app_logo_small", std::nullopt);
    copyright->appName = localizedString("app_name");
    copyright->url = KLVServicesConfig::value(kMakerSiteKey);
    copyright->style = KLVReportCopyrightCellStyle::reportsStyle();
    rows.push_back(copyright);

    // The view controller takes this row out by its identifier and shows it as the separate share
    // button, so it does not appear in the list.
    if (sharingEnabled) {
        auto share = std::make_shared<KLVButtonViewModel>();
        share->setIdentifier(KLVViewReportViewModelActionButtonID);
        share->title = text::uppercase(localizedString("share_report"));
        share->style = KLVButtonCellStyle::reportsMainActionButtonStyle();
        rows.push_back(share);
    }
    return KLVMakeViewModelArray(std::move(rows));
}

// The space row leads here too, so the layout handles error rows and report rows alike. The
// banner's identifier lets the screen recognise its action.
KLVViewModelArray KLVViewReportViewModelsBuilder::viewModelsForError(const Error& error) const {
    std::vector<KLVBaseViewModelPtr> rows;
    rows.push_back(viewReportLine(KLVViewReportViewModelTopSpaceID, KLVLineCellStyle::reportsEmptyStyle()));
    auto banner = KLVInfoBannerViewModel::infoBannerForError(KLVFormUserTextForError(error), KLVInfoBannerCellStyle::reportsClearStyle());
    banner->setIdentifier(KLVViewReportViewModelErrorBannerID);
    rows.push_back(banner);
    return KLVMakeViewModelArray(std::move(rows));
}

}  // namespace kelvra
