/*
 * Picks what the screen shows for a state and turns raw forecast numbers into display text. A
 * state with a forecast goes through weatherBuilder, and the resulting model is formatted field by
 * field; the arc is worked out from the same model and time zone, so card and arc agree on the
 * moment and on night or day. Missing numbers arrive as not-a-number and become the shared
 * no-value text before they can reach the unit formatters. The user's units are read from the
 * session at each call, so a card keeps the units it was built with.
 */
#include "app/widgets/lite/klv_lite_widget_view_models_builder.h"

#include <cmath>
#include <string>

#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/forecast/forecast_condition.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/throbber_cell_style.h"
#include "app/widgets/lite/klv_head_widget_support.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

constexpr double kLiteDaySeconds = 86400;

// Zero is a real value here; only not-a-number counts as missing.
bool liteHasValue(double value) { return !std::isnan(value); }

std::string liteTemperatureText(double kelvin) {
    return liteHasValue(kelvin) ? YQSession::session()->tempStringWithSignDegreeOnly(static_cast<float>(kelvin))
                                : kKLVHeadWidgetNoValue;
}

std::string liteWindText(const KLVLiteWidgetWeatherModel& model) {
    // Speed and direction are tested separately: a missing speed with a known direction gives the
    // no-value text, a comma and the direction.
    std::string text = liteHasValue(model.windSpeed) ? klvHeadWidgetWindSpeedText(model.windSpeed) : kKLVHeadWidgetNoValue;
    if (liteHasValue(model.windDirection)) {
        text += ", " + YQSession::windDirectionString(static_cast<float>(model.windDirection));
    }
    return text;
}

std::string litePrecipitationText(const KLVLiteWidgetWeatherModel& model) {
    if (!liteHasValue(model.precipitation)) return kKLVHeadWidgetNoValue;
    const auto session = YQSession::session();
    // Snow is shown as a height only when prateUnit is 0; with another unit it goes through the
    // same formatter as rain.
    if (model.isSnow && session->prateUnit() == 0) return klvHeadWidgetSnowHeightText(model.precipitation);
    return session->prateWithUnitString(static_cast<float>(model.precipitation));
}

}  // namespace

KLVBaseViewModelPtr KLVLiteWidgetViewModelsBuilder::liteWidgetViewModelForState(const KLVSpotWidgetState& state) {
    // The forecast is tested first, so a state holding both a forecast and an error still gets its
    // card.
    if (!state.forecast) {
        if (state.loadingError) return nullptr;
        return p_throbberViewModel();
    }
    return liteWidgetViewModelForModel(*weatherBuilder->liteWidgetWeatherForState(state), state);
}

std::shared_ptr<KlvLiteWidgetViewModel> KLVLiteWidgetViewModelsBuilder::liteWidgetViewModelForModel(
    const KLVLiteWidgetWeatherModel& weather, const KLVSpotWidgetState& state) {
    const KLVLiteWidgetWeatherModel* model = &weather;
    const TimeZone zone = state.timeZone();
    auto card = std::make_shared<KlvLiteWidgetViewModel>();

    if (const auto bg = KLVForecastConditionHelper::liteWidgetBgImageNameForCondition(model->condition, model->isNight)) {
        card->backgroundImage = imageNamed(*bg);
    }
    // The spot's zone decides the day: at 23:30 GMT on a Monday, a spot two hours ahead already
    // shows Tuesday.
    card->date = text::uppercase(DateFormatter("EEE, dd MMM", Locale::current(), zone).string(model->date));
    card->shouldShowChatButton = state.hasChatRoom;
    card->showRedDotOnChat = !state.userRegisteredInChats;
    card->unreadMessageCount = state.chatUnreadCount;
    card->sunriseSetViewModel = p_sunriseSetViewModelForModel(*model, zone);
    card->conditionImage = klvHeadWidgetConditionImage(model->condition, model->isNight);
    card->condition = text::lowercase(KLVForecastConditionHelper::titleForCondition(model->condition));
    card->temp = liteTemperatureText(model->airTemp);
    // A missing value replaces the whole line, so the no-value text stands without the localized
    // words in front.
    card->feelsLike = liteHasValue(model->feelsLikeAirTemp)
                          ? localizedString("feels_like") + " " + liteTemperatureText(model->feelsLikeAirTemp)
                          : std::string(kKLVHeadWidgetNoValue);
    card->wind = liteWindText(*model);
    card->precipitation = litePrecipitationText(*model);
    // The icon follows isSnow alone and is set even when the amount is missing.
    card->precipitationIcon = imageNamed(model->isSnow ? "ice2" : "l_prec_icon");
    card->style = model->isNight ? KlvLiteWidgetStyle::darkStyle() : KlvLiteWidgetStyle::lightStyle();
    return card;
}

KlvLiteWidgetSunriseSetViewModelPtr KLVLiteWidgetViewModelsBuilder::p_sunriseSetViewModelForModel(
    const KLVLiteWidgetWeatherModel& model, const TimeZone& zone) {
    auto arc = std::make_shared<KlvLiteWidgetSunriseSetViewModel>();
    const auto session = YQSession::session();
    const double offset = zone.secondsFromGMT(model.date);
    auto timeText = [&](const std::optional<Date>& date) {
        return date ? session->timeStringWithAmPmForDate(*date, offset) : std::string(kKLVHeadWidgetNoValue);
    };
    const std::string sunriseTime = timeText(model.sunriseDate);
    const std::string sunsetTime = timeText(model.sunsetDate);
    const std::string sunriseTitle = localizedString("sunrise");
    const std::string sunsetTitle = localizedString("sunset");
    const Calendar calendar(zone);
    const double now = model.date.timeIntervalSince1970();

    if (model.isNight) {
        arc->leftTime = sunsetTime;
        arc->leftTitle = sunsetTitle;
        arc->rightTime = sunriseTime;
        arc->rightTitle = sunriseTitle;
        // A share needs both events; with either one missing, progress stays empty while the
        // titles, icon and style are still filled in.
        if (model.sunriseDate && model.sunsetDate) {
            const double sunset = model.sunsetDate->timeIntervalSince1970();
            double nextSunrise = model.sunriseDate->timeIntervalSince1970();
            // A sunrise on the sunset's own date is the one before it, so it moves on by 24 hours.
            // With sunrise 06:00 and sunset 20:00 on one date, the night lasts 10 hours and 23:00
            // gives 3 / 10 = 0.3.
            if (calendar.isDateInSameDay(*model.sunriseDate, *model.sunsetDate)) nextSunrise += kLiteDaySeconds;
            arc->progress = (now - sunset) / (nextSunrise - sunset);
        }
        arc->sunMoonIcon = imageNamed("weather_cond_moon");
        arc->style = KlvLiteWidgetSunriseSetViewStyle::darkStyle();
    } else {
        arc->leftTime = sunriseTime;
        arc->leftTitle = sunriseTitle;
        arc->rightTime = sunsetTime;
        arc->rightTitle = sunsetTitle;
        if (model.sunriseDate && model.sunsetDate) {
            const double sunrise = model.sunriseDate->timeIntervalSince1970();
            double start = sunrise;
            // A sunrise from another date is moved by 24 hours before the elapsed time is taken,
            // while the length of the day is still measured between the two given events. With
            // sunrise 06:00 and sunset 18:00 today, 09:00 gives 3 / 12 = 0.25.
            if (!calendar.isDateInSameDay(*model.sunriseDate, model.date)) start += kLiteDaySeconds;
            arc->progress = (now - start) / (model.sunsetDate->timeIntervalSince1970() - sunrise);
        }
        arc->sunMoonIcon = imageNamed("weather_cond_sun");
        arc->style = KlvLiteWidgetSunriseSetViewStyle::lightStyle();
    }
    return arc;
}

KLVBaseViewModelPtr KLVLiteWidgetViewModelsBuilder::p_throbberViewModel() {
    const auto theme = KLVAppTheme::colorTheme();
    // Without a colour theme the placeholder is made with a null colour, and its style keeps the
    // throbber colour it came with.
    auto throbber = klvHeadWidgetThrobber(KlvLiteWidgetViewModel::kHeight, theme ? theme->substrateColor : nullptr);
    if (theme) throbber->style->throbberColor = theme->mainTintColor;
    return throbber;
}

}  // namespace kelvra
