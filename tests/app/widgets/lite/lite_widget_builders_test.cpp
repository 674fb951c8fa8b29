// The lite card's data path on a fixed clock: the values between the two steps around now, the
// fallbacks to model 1, snow, the texts of missing values, the chat facts, the sunrise-to-sunset
// arc and the placeholder while loading.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/styles/throbber_cell_style.h"
#include "app/widgets/lite/klv_lite_widget_view_models_builder.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

constexpr double kT0 = 1'700'000'400;  // a whole hour (UTC)
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kDash = "\u2014";

using Params = std::vector<KLVForecastParameter>;

// Adds one data item per step in the order given. An empty list still yields a storage object,
// which the builders treat differently from a state with no forecast set.
GFSDataStoragePtr forecastOf(const std::vector<std::pair<double, Params>>& steps) {
    GFSDataStorageBuilder builder;
    for (const auto& [t, params] : steps) builder.addGFSDataItem(std::make_shared<GFSDataItem>(Date(t), params));
    return builder.build();
}

// Feels-like is kept 2 below the temperature, so the tests can tell the two apart: 290 goes with
// 288. Wind direction and precipitation are the same in every step.
Params gfsStep(double temp, double wind) {
    const auto m = KLVForecastModelTypeGFS27;
    return {{m, KLVForecastParameterTypeTemperature, temp},
            {m, KLVForecastParameterTypeFeelsLike, temp - 2},
            {m, KLVForecastParameterTypeWindSpeed, wind},
            {m, KLVForecastParameterTypeWindDirection, 90},
            {m, KLVForecastParameterTypePrecipitation, 1}};
}

class LiteWidgetTest : public ::testing::Test {
protected:
    // Fixes what the texts depend on: the precipitation unit, the model, the place and the time
    // zone. The unit lives in the session object and not in the state, so it is set whatever it
    // held before.
    LiteWidgetTest() {
        session->setPrateUnit(0);
        state.selectedModel = KLVForecastModelTypeGFS27;
        state.spotLocation = {46.0, 8.0};
        state.spotTimeZone = TimeZone::gmt();
    }

    // The clock has to be set first, because the builder takes now from the clock and not from an
    // argument. The state is read at the call, so tests change it beforehand.
    std::shared_ptr<KLVLiteWidgetWeatherModel> weatherAt(double now) {
        clock.clock().setNow(now);
        return builder.liteWidgetWeatherForState(state);
    }

    testing::ScopedVirtualClock clock{kT0};
    std::shared_ptr<YQSession> session = YQSession::session();
    KLVSpotWidgetState state;
    KLVLiteWidgetWeatherModelBuilder builder;
};

// A quarter of an hour into a one-hour step is a weight of 900 / 3600 = 0.25, so the temperature
// is 280 + 0.25 * 4 = 281 and the wind 4 + 0.25 * 4 = 5.
TEST_F(LiteWidgetTest, ValuesInterpolateBetweenTheStepsAroundNow) {
    state.forecast = forecastOf({{kT0, gfsStep(280, 4)}, {kT0 + 3600, gfsStep(284, 8)}});
    struct Case {
        const char* name;
        double now;
        double temp, wind;
    };
    const std::vector<Case> cases{
        {"a quarter into the step", kT0 + 900, 281, 5},
        {"on a step", kT0 + 3600, 284, 8},
        {"on the first step", kT0, 280, 4},
        {"after the last step", kT0 + 7200, 284 * (kT0 + 7200) / (kT0 + 3600), 8 * (kT0 + 7200) / (kT0 + 3600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = weatherAt(c.now);
        EXPECT_NEAR(model->airTemp, c.temp, 1e-6);
        EXPECT_NEAR(model->windSpeed, c.wind, 1e-6);
        EXPECT_EQ(model->date, Date(c.now));
    }
}

TEST_F(LiteWidgetTest, TemperatureMissingInTheSelectedModelComesFromModelOne) {
    state.selectedModel = KLVForecastModelTypeIconGlobal;
    // The selected model has wind and nothing else. GFS27 supplies the temperatures, and its own
    // wind of 3 is present too, so a result of 6 shows that the selected model's value was taken.
    Params icon{{KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeWindSpeed, 6}};
    Params step = gfsStep(290, 3);
    step.insert(step.end(), icon.begin(), icon.end());
    state.forecast = forecastOf({{kT0, step}, {kT0 + 3600, step}});
    const auto model = weatherAt(kT0 + 1800);
    EXPECT_NEAR(model->airTemp, 290, 1e-9);
    EXPECT_NEAR(model->feelsLikeAirTemp, 288, 1e-9);
    EXPECT_NEAR(model->windSpeed, 6, 1e-9);  // no fallback for wind
    EXPECT_FALSE(model->isSnow);
}

TEST_F(LiteWidgetTest, ColdAirReadsSnowFromModelOneUnderGfsPlusAndShowsCentimetres) {
    state.selectedModel = KLVForecastModelTypeGFSPlus;
    const auto plus = KLVForecastModelTypeGFSPlus;
    const auto gfs = KLVForecastModelTypeGFS27;
    // Every value that could be read by mistake is different: 99 is the selected model's snowfall
    // and 77 its precipitation. Only 12, the snowfall of GFS27, may come out.
    const Params step{{plus, KLVForecastParameterTypeTemperature, 272.6},
                      {plus, KLVForecastParameterTypeSnowfall, 99},
                      {plus, KLVForecastParameterTypePrecipitation, 77},
                      {gfs, KLVForecastParameterTypeSnowfall, 12}};
    state.forecast = forecastOf({{kT0, step}, {kT0 + 3600, step}});
    const auto model = weatherAt(kT0 + 600);
    EXPECT_TRUE(model->isSnow);
    EXPECT_NEAR(model->precipitation, 12, 1e-9);

    const auto card = KLVLiteWidgetViewModelsBuilder::liteWidgetViewModelForModel(*model, state);
    // The amount is divided by ten for the text, so 12 becomes 1.2 with the centimetre unit.
    EXPECT_EQ(card->precipitation, "1.2 " + localizedString("unit_cm"));
}

TEST_F(LiteWidgetTest, EmptySeriesShowsDashesAndNoSnow) {
    // The storage exists but has no steps. The builder therefore returns a card with missing
    // values and not the loading placeholder.
    state.forecast = forecastOf({});
    KLVLiteWidgetViewModelsBuilder views;
    clock.clock().setNow(kT0);
    const auto card = std::dynamic_pointer_cast<KlvLiteWidgetViewModel>(views.liteWidgetViewModelForState(state));
    ASSERT_TRUE(card);
    EXPECT_TRUE(std::isnan(views.weatherBuilder->liteWidgetWeatherForState(state)->airTemp));
    EXPECT_EQ(card->temp, kDash);
    EXPECT_EQ(card->feelsLike, kDash);
    EXPECT_EQ(card->wind, kDash);
    EXPECT_EQ(card->precipitation, kDash);
    EXPECT_FALSE(views.weatherBuilder->liteWidgetWeatherForState(state)->isSnow);
}

// Each part can be missing on its own. Without a speed the dash takes its place and the compass
// name still follows; without a direction the text ends after the unit, with no comma or second
// dash.
TEST_F(LiteWidgetTest, WindTextJoinsTheCompassNameEvenWithoutASpeed) {
    KLVLiteWidgetWeatherModel model;
    model.windSpeed = kNaN;
    model.windDirection = 90;
    EXPECT_EQ(KLVLiteWidgetViewModelsBuilder::liteWidgetViewModelForModel(model, state)->wind,
              kDash + ", " + YQSession::windDirectionString(90));
    model.windSpeed = 5;
    model.windDirection = kNaN;
    EXPECT_EQ(KLVLiteWidgetViewModelsBuilder::liteWidgetViewModelForModel(model, state)->wind,
              KLVTextFormatHelper::ceilShortStringFromValue(session->windSpeedFromWindSpeedMS(5)) + " " +
                  session->windSpeedUnitStringShort());
}

// The button follows hasChatRoom and the red dot is the reverse of userRegisteredInChats. The
// unread count of 7 is passed on even while the button is hidden, so the card does not filter it.
TEST_F(LiteWidgetTest, ChatFactsFollowTheState) {
    KLVLiteWidgetWeatherModel model;
    state.hasChatRoom = false;
    state.userRegisteredInChats = false;
    state.chatUnreadCount = 7;
    auto card = KLVLiteWidgetViewModelsBuilder::liteWidgetViewModelForModel(model, state);
    EXPECT_FALSE(card->shouldShowChatButton);
    EXPECT_TRUE(card->showRedDotOnChat);
    EXPECT_EQ(card->unreadMessageCount, 7);
    state.hasChatRoom = true;
    state.userRegisteredInChats = true;
    card = KLVLiteWidgetViewModelsBuilder::liteWidgetViewModelForModel(model, state);
    EXPECT_TRUE(card->shouldShowChatButton);
    EXPECT_FALSE(card->showRedDotOnChat);
}

// By day the arc runs from sunrise to sunset, by night from sunset to the next sunrise. Both are
// 12 hours long here, so six hours after sunset gives 6 / 12 = 0.5.
TEST_F(LiteWidgetTest, ArcProgressRunsFromTheLeftEventToTheRightOne) {
    const double midnight = 1'700'006'400;  // 00:00 UTC
    const double sunrise = midnight + 6 * 3600;
    const double sunset = midnight + 18 * 3600;
    struct Case {
        const char* name;
        bool night;
        double now;
        double progress;
    };
    const std::vector<Case> cases{
        {"at sunset, night", true, sunset, 0},
        {"midnight between, night", true, sunset + 6 * 3600, 0.5},
        {"next sunrise, night", true, sunrise + 86400, 1},
        {"at sunrise, day", false, sunrise, 0},
        {"at sunset, day", false, sunset, 1},
        // the sunrise of another calendar day than now moves on by a day
        {"sunrise of yesterday, day", false, sunrise + 86400 + 3 * 3600, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KLVLiteWidgetWeatherModel model;
        model.date = Date(c.now);
        model.isNight = c.night;
        model.sunriseDate = Date(sunrise);
        model.sunsetDate = Date(sunset);
        const auto arc = KLVLiteWidgetViewModelsBuilder::p_sunriseSetViewModelForModel(model, TimeZone::gmt());
        // The progress is optional, so it is checked before it is read; a missing value ends the
        // test here.
        ASSERT_TRUE(arc->progress);
        EXPECT_NEAR(*arc->progress, c.progress, 1e-9);
        EXPECT_EQ(arc->leftTitle, localizedString(c.night ? "sunset" : "sunrise"));
        EXPECT_EQ(arc->rightTime, session->timeStringWithAmPmForDate(Date(c.night ? sunrise : sunset), 0));
    }
}

// Sunrise and sunset stay at their defaults, which stand for no event. The progress must then be
// empty and not 0, since 0 is a real position at the left end of the arc.
TEST_F(LiteWidgetTest, PolarDayGivesNoProgressAndDashedTimes) {
    KLVLiteWidgetWeatherModel model;
    model.date = Date(kT0);
    const auto arc = KLVLiteWidgetViewModelsBuilder::p_sunriseSetViewModelForModel(model, TimeZone::gmt());
    EXPECT_FALSE(arc->progress);
    EXPECT_EQ(arc->leftTime, kDash);
    EXPECT_EQ(arc->rightTime, kDash);
}

// The fixture sets no forecast, and without an error this counts as still loading. Once
// loadingError is set the same state gives a null view model, so callers must be ready for no row
// at all.
TEST_F(LiteWidgetTest, LoadingGivesThePlaceholderAndAFailedLoadNothing) {
    KLVLiteWidgetViewModelsBuilder views;
    const auto throbber = std::dynamic_pointer_cast<KLVThrobberViewModel>(views.liteWidgetViewModelForState(state));
    ASSERT_TRUE(throbber);
    EXPECT_EQ(throbber->style->forcedHeight, 211);
    EXPECT_EQ(throbber->style->bgCornerType, 15u);
    EXPECT_EQ(throbber->style->bgContentInset.top, 0);
    state.loadingError = Error::make("test", 1, "failed");
    EXPECT_EQ(views.liteWidgetViewModelForState(state), nullptr);
}

// The gap differs on all three devices, while the font is smaller only on the smallest phone. The
// dark and light styles must agree, so a change to one has to be made in the other as well.
TEST(LiteWidgetStyleTest, SmallPhonesAndTabletsChangeTheBottomRow) {
    struct Case {
        const char* name;
        DeviceProfile profile;
        double gap, parameterFontSize;
    };
    const std::vector<Case> cases{
        {"1136 px phone", DeviceProfile::forWindowSize(320, 568, 2), 15, 11},
        {"1334 px phone", DeviceProfile::forWindowSize(375, 667, 2), 30, 13},
        {"tablet", DeviceProfile::forWindowSize(768, 1024, 2), 80, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Installed before the styles are requested, because they take their sizes from the
        // profile in force.
        DeviceProfile::install(c.profile);
        for (const auto& style : {KlvLiteWidgetStyle::darkStyle(), KlvLiteWidgetStyle::lightStyle()}) {
            EXPECT_EQ(style->parametersGap, c.gap);
            ASSERT_TRUE(style->weatherParameterAttributes && style->weatherParameterAttributes->font);
            EXPECT_EQ(style->weatherParameterAttributes->font->pointSize(), c.parameterFontSize);
        }
    }
    // Clears the override, so later tests do not inherit the tablet profile of the last case.
    DeviceProfile::install(std::nullopt);
}

}  // namespace
}  // namespace kelvra
