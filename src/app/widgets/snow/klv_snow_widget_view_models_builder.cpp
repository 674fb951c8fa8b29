/*
 * Turns the state of a spot into the one row model of the snow panel, or into a placeholder while
 * there is no forecast. The weather builder supplies both the figures and the moment they are
 * judged against; helpers then format each figure in the session's units, with a fixed text
 * standing for most missing values. Building a full panel also reports the wind-alert test flag,
 * so the call has an effect beyond its result.
 */
#include "app/widgets/snow/klv_snow_widget_view_models_builder.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/forecast/yq_sunset_sunrise.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "app/widgets/lite/klv_head_widget_support.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Older last snowfalls show their date rather than the time since.
constexpr double kSnowDateAfterSeconds = 864000;
// Fresh snow below this shows as no value: 0.4 gives the placeholder, 0.5 a height.
constexpr double kSnowMinimumFreshMM = 0.5;
constexpr std::uint32_t kSnowThrobberMainColor = 0x193A47;

// The whole number of a height, truncated toward zero and saturated.
long snowWholeNumber(double value) {
    // NaN would pass both range checks below, since its comparisons are false, and converting it
    // to an integer is undefined.
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    // Clamping before the cast keeps it within range. 1234.9 becomes 1234, -3.7 becomes -3, and
    // 1e12 becomes the largest int.
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<long>(t);
}

// Snow falling now takes precedence over any stored date. Otherwise the limit of 864000 seconds is
// ten days: a fall eleven days ago (950400 seconds) shows its date, one exactly ten days ago still
// shows the time since. With neither snow now nor a date the placeholder is returned.
std::string snowLastSnowfallText(const KLVSnowWidgetWeatherModel& weather, Date now) {
    if (weather.lastSnowfallDate && !weather.isSnowing) {
        if (now.timeIntervalSince(*weather.lastSnowfallDate) > kSnowDateAfterSeconds) {
            return DateFormatter("dd.MM.yyyy").string(*weather.lastSnowfallDate);
        }
        return KLVTextFormatHelper::timeAgoForDate(*weather.lastSnowfallDate);
    }
    if (weather.isSnowing) return text::uppercase(localizedString("universal_now"));
    return kKLVHeadWidgetNoValue;
}

}  // namespace

KLVBaseViewModelPtr KLVSnowWidgetViewModelsBuilder::snowWidgetViewModelForState(const KLVSpotWidgetState& state,
                                                                              const KLVSpotViewModel& spot) const {
    // The loading error matters only while there is no forecast: then the result is null and the
    // caller gets no row. With a forecast present the panel is built even if an error is set.
    if (!state.forecast) {
        if (state.loadingError) return nullptr;
        return p_throbberForSnowResort((spot.tags & kSkiResortTag) != 0);
    }
    const auto weather = weatherBuilder->snowWidgetWeatherForState(state);
    // The same moment decides between day and night icons and measures the age of the last
    // snowfall, so the two cannot disagree.
    const Date now = weatherBuilder->date;
    const bool isNight = YQSunsetSunrise::isNightForDate(now, state.spotLocation.latitude,
                                                         state.spotLocation.longitude, state.timeZone());
    auto widget = std::make_shared<KlvSnowWidgetViewModel>();

    std::vector<KlvSnowWeatherByAltitudeViewModelPtr> rows{
        p_snowByAltitudeViewModel(KlvSnowWeatherByAltitudeTypeTop, weather->topAltitude, weather->topCondition,
                                  isNight, weather->topTemp, weather->topSnow)};
    // The bottom altitude alone decides between one row and three. Middle and bottom are added
    // together, even if the middle altitude is absent, because the panel's height and the table
    // layout know only the one-row case and the three-row case.
    if (weather->bottomAltitude) {
        rows.push_back(p_snowByAltitudeViewModel(KlvSnowWeatherByAltitudeTypeMiddle, weather->midAltitude,
                                                 weather->midCondition, isNight, weather->midTemp, weather->midSnow));
        rows.push_back(p_snowByAltitudeViewModel(KlvSnowWeatherByAltitudeTypeBottom, weather->bottomAltitude,
                                                 weather->bottomCondition, isNight, weather->bottomTemp,
                                                 weather->bottomSnow));
    }
    widget->weatherByAltitudeViewModels = std::move(rows);
    widget->shouldShowChatButton = state.hasChatRoom;
    widget->showRedDotOnChat = !state.userRegisteredInChats;
    widget->unreadMessageCount = state.chatUnreadCount;

    const bool windAlert = p_windAlertFlag();
    const std::string flag = windAlert ? "1" : "0";
    // A reporter supplied through the services replaces the default loggers, so the flag is sent
    // one way or the other, not both.
    if (services_.setUserProperty) {
        services_.setUserProperty("ab_wind_alert_on_rose_of_wind", flag);
    } else {
        KLVSetIdentityOnBothLoggers("ab_wind_alert_on_rose_of_wind", flag);
    }
    widget->shouldShowWindAlertButton = windAlert;

    widget->windSpeed = weather->currentWindSpeed ? klvHeadWidgetWindSpeedText(*weather->currentWindSpeed)
                                                  : std::string(kKLVHeadWidgetNoValue);
    // The arrow needs a direction but not a speed: a missing speed is drawn as 0, while a missing
    // direction leaves the image unset.
    if (weather->currentWindDirection) {
        widget->windDirectionImage = KLVGFSWindViewHelper::windDirectionImageInCircleForWind(
            static_cast<float>(weather->currentWindSpeed.value_or(0)), static_cast<float>(*weather->currentWindDirection));
    }
    widget->snowDepth = weather->currentSnowDepth ? klvHeadWidgetSnowHeightText(*weather->currentSnowDepth)
                                                  : std::string(kKLVHeadWidgetNoValue);
    widget->lastSnowfall = snowLastSnowfallText(*weather, now);
    widget->style = KlvSnowWidgetStyle::darkStyle();
    return widget;
}

// Missing values differ by column: an absent altitude or temperature stays empty and becomes an
// empty string in the row, whereas absent or too little fresh snow gets the placeholder text.
KlvSnowWeatherByAltitudeViewModelPtr KLVSnowWidgetViewModelsBuilder::p_snowByAltitudeViewModel(
    KlvSnowWeatherByAltitudeType type, std::optional<double> altitude, std::int64_t condition, bool isNight,
    std::optional<double> temperature, std::optional<double> freshSnowHeight) {
    const auto session = YQSession::session();
    std::optional<std::string> altitudeText;
    if (altitude) {
        char number[32];
        // The height is converted to the session's unit first and cut to a whole number after. The
        // clamp to int range means at most 11 characters, well within the buffer.
        std::snprintf(number, sizeof number, "%ld",
                      snowWholeNumber(session->heightFromMeter(static_cast<float>(*altitude))));
        altitudeText = std::string(number) + " " + session->heightUnitStringShort();
    }
    std::optional<std::string> temperatureText;
    if (temperature) temperatureText = session->tempStringWithSignDegreeOnlyAndUnits(static_cast<float>(*temperature));
    const std::string fresh = freshSnowHeight && *freshSnowHeight >= kSnowMinimumFreshMM
                                  ? klvHeadWidgetSnowHeightText(*freshSnowHeight)
                                  : std::string(kKLVHeadWidgetNoValue);
    return std::make_shared<const KlvSnowWeatherByAltitudeViewModel>(
        type, altitudeText, klvHeadWidgetConditionImage(condition, isNight), temperatureText, fresh);
}

// The height is chosen before the weather is known, from the resort tag alone: 218 for a ski
// resort, 154 otherwise. If the forecast then brings a different number of rows, the panel's
// height changes when it replaces the throbber.
KLVBaseViewModelPtr KLVSnowWidgetViewModelsBuilder::p_throbberForSnowResort(bool isSkiResort) {
    return klvHeadWidgetThrobber(
        isSkiResort ? KlvSnowWidgetViewModel::kThreeRowsHeight : KlvSnowWidgetViewModel::kOneRowHeight,
        makeColor(Color::fromHex(kSnowThrobberMainColor, 0.9)));
}

// A testing service supplied through the services comes first; the shared instance is used only
// when there is none.
bool KLVSnowWidgetViewModelsBuilder::p_windAlertFlag() const {
    const KLVABTestingServiceInterface* ab = services_.abTesting;
    if (!ab) ab = &KLVABTestingService::sharedInstance();
    return ab->abWindAlertButtonOnRoseEnabled();
}

}  // namespace kelvra
