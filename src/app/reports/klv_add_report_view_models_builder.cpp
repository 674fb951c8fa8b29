/*
 * Builds the ordered row list of a form from a weather report, an optional photo and the photo's
 * optional date. Wind arrives in m/s and is turned into the unit of the session, which also
 * supplies the unit name and the date text. Slider rows carry small functions that lead to the two
 * static text methods, so a row can make its text after the builder is gone. Push order is the
 * order of the rows.
 */
#include "app/reports/klv_add_report_view_models_builder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/styles/button_style.h"
#include "app/styles/images.h"
#include "app/styles/images_cell_styles.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/segment_cell_style.h"
#include "app/styles/slider_cell_style.h"
#include "app/styles/text_cell_styles.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Compared with the session's unit number, so the two have to agree or the fixed Beaufort range is
// not used.
constexpr std::int32_t kAddReportBeaufortUnit = 4;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. `from` must not be empty: it would match at every position and the loop
// would not end.
std::string addReportReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::shared_ptr<KLVLineViewModel> addReportSpacer(const char* identifier) {
    auto row = std::make_shared<KLVLineViewModel>();
    row->setIdentifier(identifier);
    row->style = KLVLineCellStyle::reportsEmptyStyle();
    return row;
}

}  // namespace

KLVAddReportViewModelsBuilder::KLVAddReportViewModelsBuilder(std::shared_ptr<YQSession> session)
    : session_(session ? std::move(session) : YQSession::session()) {}

// Any %s in the localized pattern becomes %@, since the arguments are passed as strings. The
// number is rounded up first, so 7.2 reads 8.
std::string KLVAddReportViewModelsBuilder::windValueText(float value) {
    const std::string format = addReportReplaceAll(localizedString("report_wind_title"), "%s", "%@");
    const std::string number = formatNumber("%d", static_cast<std::int64_t>(std::ceil(value)));
    return stringWithFormat(format, {FormatArg(number), FormatArg(std::string())});
}

// The lowest slider stop doubles as zero: 3 gives 0, while 3.5 gives 3 and 9.8 gives 9.
std::string KLVAddReportViewModelsBuilder::kiteValueText(float value) {
    const std::int64_t size = value <= kMinKiteSize ? 0 : static_cast<std::int64_t>(std::floor(value));
    return stringWithFormat(localizedString("report_kite_size_title_d") + " ", {FormatArg(size)});
}

// The list has seven rows, or eight with the kite slider, so positions behind the under-map spacer
// vary and a row has to be found by its identifier.
KLVViewModelArray KLVAddReportViewModelsBuilder::buildViewModelsForReport(const KLVWeatherReport& report,
                                                                          const std::optional<Image>& image,
                                                                          const std::optional<Date>& imageDate) const {
    std::vector<KLVBaseViewModelPtr> rows;
    rows.push_back(addReportSpacer(KLVAddReportViewModelTopSpaceID));

    auto wind = std::make_shared<KLVSliderViewModel>();
    wind->setIdentifier(KLVAddReportViewModelWindSliderID);
    wind->value = session_->windSpeedFromWindSpeedMS(report.windSpeed);
    // Beaufort is a scale of steps, so its ends are fixed: 30 m/s lies in force 11 on the standard
    // scale, and converting that limit would leave out force 12. Other units convert both ends, to
    // match the value.
    if (session_->windSpeedUnit() == kAddReportBeaufortUnit) {
        wind->minValue = 0;
        wind->maxValue = 12;
    } else {
        wind->minValue = session_->windSpeedFromWindSpeedMS(0);
        wind->maxValue = session_->windSpeedFromWindSpeedMS(kMaxWindSpeedMS);
    }
    wind->step = 1;
    wind->unitsString = session_->windSpeedUnitStringShort();
    wind->valueToString = [](float value) { return windValueText(value); };
    wind->style = KLVSliderCellStyle::reportsWindSliderStyle();
    rows.push_back(wind);

    auto gust = std::make_shared<KLVSegmentViewModel>();
    gust->setIdentifier(KLVAddReportViewModelGustSelectorID);
    // Order matters: the IDs count up from Steady, so the entries must follow the enum's
    // consecutive values. Icon names start with reports_, text keys with report_.
    const std::pair<const char*, const char*> gusts[] = {{"reports_gust_steady", "report_gust_steady"},
                                                         {"reports_gust_gusty", "report_gust_gusty"},
                                                         {"reports_gust_very_gusty", "report_gust_very_gusty"}};
    int gustID = KLVWeatherReportWindGustSteady;
    for (const auto& [icon, title] : gusts) {
        gust->items.push_back(std::make_shared<KLVSegmentItemViewModel>(
            std::to_string(gustID++), imageNamed(icon, std::nullopt), text::uppercase(localizedString(title))));
    }
    // A class outside the known range selects nothing, because no item carries its ID.
    if (report.windGust >= KLVWeatherReportWindGustSteady && report.windGust <= KLVWeatherReportWindGustVeryGusty) {
        gust->selectedItemIDs.insert(std::to_string(report.windGust));
    }
    gust->allowMultiselect = false;
    gust->style = KLVSegmentCellStyle::reportsSegmentStyle();
    rows.push_back(gust);

    auto underMap = addReportSpacer(KLVAddReportViewModelUnderMapSpaceID);
    // The inset is written into the style object itself, which must belong to this row alone, or
    // the top spacer would get it too.
    underMap->style->contentInsets = EdgeInsets{14, 0, 0, 0};
    rows.push_back(underMap);

    if (report.showKiteSizeSlider) {
        auto kite = std::make_shared<KLVSliderViewModel>();
        kite->setIdentifier(KLVAddReportViewModelKiteSizeSliderID);
        // A stored size outside the slider stands at its nearest end, and is sent as that.
        kite->value = std::clamp(static_cast<float>(report.kiteSize), kMinKiteSize, kMaxKiteSize);
        // A stored size of 0 therefore starts at 3 and reads 0, while 25 starts at 19.
        kite->minValue = kMinKiteSize;
        kite->maxValue = kMaxKiteSize;
        kite->step = 1;
        kite->unitsString = localizedString("report_kite_size_title_units");
        kite->valueToString = [](float value) { return kiteValueText(value); };
        kite->style = KLVSliderCellStyle::reportsKiteSizeSliderSize();
        rows.push_back(kite);
    }

    auto text = std::make_shared<KLVTextViewViewModel>();
    text->setIdentifier(KLVAddReportViewModelTextID);
    text->placeholder = localizedString("report_description_hint");
    text->text = report.reportDesc;
    text->style = KLVTextViewCellStyle::reportsStyle();
    rows.push_back(text);

    if (image) {
        auto preview = std::make_shared<KLVPhotoPreviewViewModel>();
        preview->setIdentifier(KLVAddReportViewModelAddPhotoViewID);
        preview->title = imageDate ? session_->dayAndTimeForDate(imageDate) : std::string();
        preview->actionTitle = text::uppercase(localizedString("delete_title"));
        preview->image = image;
        preview->style = KLVPhotoPreviewCellStyle::reportsStyle();
        rows.push_back(preview);
    } else {
        auto add = std::make_shared<KLVButtonViewModel>();
        add->setIdentifier(KLVAddReportViewModelAddPhotoButtonID);
        add->title = text::uppercase(localizedString("title_select_photo"));
        add->icon = imageNamed("cmn_add_photo", std::nullopt);
        add->style = KLVButtonCellStyle::reportsGrayButtonStyle();
        // Halved in place, so the style must be new for each call: a shared inset of 16 would go
        // to 8, then 4. The send button's top inset is halved likewise, narrowing the gap between
        // the two.
        add->style->contentInsets.bottom /= 2;
        rows.push_back(add);
    }

    auto send = std::make_shared<KLVButtonViewModel>();
    send->setIdentifier(KLVAddReportViewModelSendButtonID);
    send->title = text::uppercase(localizedString("flea_menu_send_offer"));
    send->style = KLVButtonCellStyle::reportsMainActionButtonStyle();
    send->style->contentInsets.top /= 2;
    rows.push_back(send);

    return KLVMakeViewModelArray(std::move(rows));
}

}  // namespace kelvra
