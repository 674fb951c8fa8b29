#pragma once
// The rows of the add-report form: a top spacer (its height set by the screen), the wind speed
// slider, the gust class selector, the spacer below the background map, the kite size slider (only
// for kiters), the description, the photo row (add button or preview) and the send button. The
// builder holds no state and makes new view models on every call; the row identifiers are how the
// screen measures the layout, the presenter binds actions and the mutator reads the values back.

#include <memory>
#include <optional>

#include "app/form/klv_base_view_model.h"
#include "app/reports/model/klv_weather_report.h"
#include "platform/foundation/date.h"
#include "platform/graphics/image.h"

namespace kelvra {

class YQSession;

inline constexpr const char* KLVAddReportViewModelTopSpaceID = "KLVAddReportViewModelTopSpaceID";
inline constexpr const char* KLVAddReportViewModelWindSliderID = "KLVAddReportViewModelWindSliderID";
inline constexpr const char* KLVAddReportViewModelGustSelectorID = "KLVAddReportViewModelGustSelectorID";
inline constexpr const char* KLVAddReportViewModelUnderMapSpaceID = "under-map-space";
inline constexpr const char* KLVAddReportViewModelKiteSizeSliderID = "KLVAddReportViewModelKiteSizeSliderID";
inline constexpr const char* KLVAddReportViewModelTextID = "KLVAddReportViewModelTextID";
inline constexpr const char* KLVAddReportViewModelAddPhotoButtonID = "KLVAddReportViewModelAddPhotoButtonID";
inline constexpr const char* KLVAddReportViewModelAddPhotoViewID = "KLVAddReportViewModelAddPhotoViewID";
inline constexpr const char* KLVAddReportViewModelSendButtonID = "KLVAddReportViewModelSendButtonID";

class KLVAddReportViewModelsBuilder {
public:
    // Null session: the shared one (wind unit, unit names, date texts).
    explicit KLVAddReportViewModelsBuilder(std::shared_ptr<YQSession> session = nullptr);

    // The highest wind the slider offers, in m/s (Beaufort: force 12).
    static constexpr float kMaxWindSpeedMS = 30;
    static constexpr float kMinKiteSize = 3;
    static constexpr float kMaxKiteSize = 19;

    KLVViewModelArray buildViewModelsForReport(const KLVWeatherReport& report, const std::optional<Image>& image,
                                               const std::optional<Date>& imageDate) const;

    // The slider's value texts: the wind rounded up; a kite of 3 or less is 0, else rounded down.
    static std::string windValueText(float value);
    static std::string kiteValueText(float value);

private:
    std::shared_ptr<YQSession> session_;
};

}  // namespace kelvra
