// The snow panel on a fixed clock: lift altitudes, the weather now at each altitude, the re-graded
// clear sky, fresh snow and the last snowfall (forecast against snow report), the report parser,
// and the panel's rows, texts and loading item.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/spot_info/model/klv_spot_attributes_storage.h"
#include "app/styles/throbber_cell_style.h"
#include "app/widgets/snow/klv_snow_widget_view_models_builder.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Feeds hand-made forecasts and snow reports to the two builders behind the snow panel, with the
// clock held at noon. forecast() and report() make the stored data and a test puts it into the
// shared state; weather() then gives the computed numbers and panel() the texts made for the same
// state. Both build anew at each call, so a test can change the state and ask again. Steps are
// placed by their distance from the held time, which fixes what is past, current and future.
constexpr double kSnowNow = 1'700'006'400 + 12 * 3600;  // noon UTC
// The text the panel shows in place of a value it does not have.
const std::string kSnowDash = "\u2014";
constexpr auto kIcon = KLVForecastModelTypeIconGlobal;

using Params = std::vector<KLVForecastParameter>;

// Altitudes are texts, as in the spot's attributes, so a test can also give one that is not a
// number.
struct Lifts {
    std::optional<std::string> top, bottom;
};

std::shared_ptr<const KLVSpotAttributesStorage> liftAttributes(const Lifts& lifts) {
    std::vector<KLVEntityAttribute> attributes;
    // A lift that is not given adds no attribute at all, which is a different case from an
    // attribute whose text cannot be read.
    if (lifts.top) attributes.emplace_back("ski-resort-lift_alt_top", *lifts.top);
    if (lifts.bottom) attributes.emplace_back("ski-resort-lift_alt_bottom", *lifts.bottom);
    return std::make_shared<const KLVSpotAttributesStorage>(std::move(attributes));
}

// The snowfall is a time in seconds and the depth is in millimetres. A value left out is missing
// from the report and not 0.
std::shared_ptr<const KLVSpotAttributesStorage> report(std::optional<double> lastSnowfall, std::optional<double> depth) {
    std::vector<KLVEntityAttribute> attributes;
    if (lastSnowfall) attributes.emplace_back("snow_last_snowfall", *lastSnowfall);
    if (depth) attributes.emplace_back("snow_depth_bottom", *depth);
    return std::make_shared<const KLVSpotAttributesStorage>(std::move(attributes));
}

// Hourly steps from `from` to `to` hours around now with the same values.
GFSDataStoragePtr forecast(int from, int to, const Params& params, const Lifts& lifts = {},
                           std::shared_ptr<const KLVSpotAttributesStorage> snowReport = nullptr) {
    GFSDataStorageBuilder builder;
    // Both ends are included: -1 to 1 gives three steps, with one exactly at the present time.
    for (int h = from; h <= to; ++h) builder.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kSnowNow + h * 3600.0), params));
    // The altitude shown for the top when the lifts do not give a pair.
    builder.altitude = 1200;
    builder.spotInfo = liftAttributes(lifts);
    builder.snowReport = std::move(snowReport);
    return builder.build();
}

class SnowWidgetTest : public ::testing::Test {
protected:
    SnowWidgetTest() {
        // The session is shared by the whole program, so the precipitation unit is set for every
        // test and not taken over from an earlier one.
        YQSession::session()->setPrateUnit(0);
        state.spotLocation = {46.0, 8.0};
        state.spotTimeZone = TimeZone::gmt();
    }

    std::shared_ptr<KLVSnowWidgetWeatherModel> weather() { return builder.snowWidgetWeatherForState(state); }

    std::shared_ptr<KlvSnowWidgetViewModel> panel() {
        // The builder can also return a loading item or nothing; the cast makes both of these null
        // here.
        return std::dynamic_pointer_cast<KlvSnowWidgetViewModel>(views.snowWidgetViewModelForState(state, spot));
    }

    // First among the members, so the time is already held when the state and the builders are
    // made and is let go only after they are destroyed.
    testing::ScopedVirtualClock clock{kSnowNow};
    KLVSpotWidgetState state;
    KLVSpotViewModel spot;
    KLVSnowWidgetWeatherBuilder builder;
    std::vector<std::pair<std::string, std::string>> properties;
    // Properties set by the builder end up in the list above, which is declared first and
    // therefore exists for as long as this callback can use it.
    KLVSnowWidgetViewModelsBuilder views{KLVSnowWidgetViewModelsBuilder::Services{
        nullptr, [this](const std::string& n, const std::string& v) { properties.emplace_back(n, v); }}};
};

TEST_F(SnowWidgetTest, LiftAttributesGiveTheAltitudes) {
    struct Case {
        const char* name;
        Lifts lifts;
        std::optional<double> top, mid, bottom;
    };
    // Only a pair of lifts replaces the forecast altitude, 1200, at the top, and the middle is
    // their mean: (2400 + 1001) / 2 = 1700.5. A lone bottom lift keeps its own row value, a lone
    // top lift is ignored. A text without a number counts as 0 and still makes a pair, so "high"
    // with 800 gives a middle of 400.
    const std::vector<Case> cases{
        {"both lifts", {"2400", "1001"}, 2400, 1700.5, 1001},
        {"only the bottom lift", {std::nullopt, "900"}, 1200, std::nullopt, 900},
        {"only the top lift", {"2400", std::nullopt}, 1200, std::nullopt, std::nullopt},
        {"a text without a number", {"high", "800"}, 0, 400, 800},
        {"no lifts", {}, 1200, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.forecast = forecast(-2, 2, {}, c.lifts);
        const auto w = weather();
        EXPECT_EQ(w->topAltitude, c.top);
        EXPECT_EQ(w->midAltitude, c.mid);
        EXPECT_EQ(w->bottomAltitude, c.bottom);
    }
}

TEST_F(SnowWidgetTest, CurrentValuesAtTheLiftsInterpolateAndMissingTemperaturesStayMissing) {
    const Params params{{kIcon, KLVForecastParameterTypeTemperatureTop, 265},
                        {kIcon, KLVForecastParameterTypeTemperatureBottom, 275},
                        {kIcon, KLVForecastParameterTypeWindSpeed, 6},
                        {kIcon, KLVForecastParameterTypeWindDirection, 180},
                        {kIcon, KLVForecastParameterTypePrecipitation, 0}};
    state.forecast = forecast(-1, 1, params, {"2400", "1000"});
    auto w = weather();
    EXPECT_EQ(w->topTemp, 265);
    EXPECT_EQ(w->bottomTemp, 275);
    // No middle temperature is given in the forecast; it is the mean of the other two, (265 + 275)
    // / 2.
    EXPECT_EQ(w->midTemp, 270);
    EXPECT_EQ(w->currentWindSpeed, 6);
    EXPECT_EQ(w->currentWindDirection, 180);
    EXPECT_NE(w->topCondition, 0);

    // No top temperature: neither it nor the middle one reads as 0 K.
    state.forecast = forecast(-1, 1, {{kIcon, KLVForecastParameterTypeTemperatureBottom, 275}}, {"2400", "1000"});
    // The earlier result belongs to the old forecast, so it is built again after the state
    // changes.
    w = weather();
    EXPECT_FALSE(w->topTemp);
    EXPECT_FALSE(w->midTemp);
    EXPECT_EQ(w->bottomTemp, 275);

    // Without a lift pair a missing air temperature stays missing too.
    state.forecast = forecast(-1, 1, {{kIcon, KLVForecastParameterTypeWindSpeed, 3}});
    w = weather();
    EXPECT_FALSE(w->topTemp);
    EXPECT_EQ(w->currentWindSpeed, 3);
}

TEST_F(SnowWidgetTest, ForecastEndingBeforeNowGivesNoCurrentValues) {
    const Params params{{kIcon, KLVForecastParameterTypeTemperature, 270}, {kIcon, KLVForecastParameterTypeWindSpeed, 6}};
    // The last step lies an hour before now. It is not carried forward, so the values are missing
    // and the condition is 0.
    state.forecast = forecast(-5, -1, params);
    const auto w = weather();
    EXPECT_FALSE(w->topTemp);
    EXPECT_FALSE(w->currentWindSpeed);
    EXPECT_EQ(w->topCondition, 0);
}

TEST_F(SnowWidgetTest, ClearSkyIsRegradedByModelOneClouds) {
    // The clouds come from another model than the temperature and the precipitation, which are the
    // same in all cases, so only the clouds can change the result.
    const auto gfs = KLVForecastModelTypeGFS27;
    struct Case {
        double low, middle;
        std::int64_t condition;
    };
    // Taken together the low and middle clouds are 45, 10, 75 and 15, and the conditions 3, 1, 4
    // and 2 rise with them. Conditions 1 and 2 lie close together: 10 gives the first, 15 the
    // second.
    for (const auto& c : std::vector<Case>{{20, 25, 3}, {5, 5, 1}, {40, 35, 4}, {10, 5, 2}}) {
        SCOPED_TRACE(c.low + c.middle);
        state.forecast = forecast(-1, 1, {{kIcon, KLVForecastParameterTypeTemperature, 270},
                                          {kIcon, KLVForecastParameterTypePrecipitation, 0},
                                          {gfs, KLVForecastParameterTypeCloudLow, c.low},
                                          {gfs, KLVForecastParameterTypeCloudMiddle, c.middle}});
        EXPECT_EQ(weather()->topCondition, c.condition);
    }
}

TEST_F(SnowWidgetTest, FreshSnowOfTheLastDayAtTheLifts) {
    GFSDataStorageBuilder b;
    // The plain snowfall and the one at the top differ on purpose in the steps that count, so the
    // sum shows which was used. The bottom gets 0 in each step.
    auto add = [&b](double hours, double snow, double top) {
        b.addGFSDataItem(std::make_shared<GFSDataItem>(
            Date(kSnowNow + hours * 3600), Params{{kIcon, KLVForecastParameterTypeSnowfall, snow},
                                              {kIcon, KLVForecastParameterTypeSnowfallTop, top},
                                              {kIcon, KLVForecastParameterTypeSnowfallBottom, 0}}));
    };
    add(-30, 50, 50);  // outside the day
    add(-10, 5, 8);    // last snowy step
    add(-9, 2, 4);
    add(-8, 0, 0);
    add(1, 9, 9);  // future
    b.spotInfo = liftAttributes({"2400", "1000"});
    state.forecast = b.build();
    const auto w = weather();
    // Only the steps at -10, -9 and -8 hours count: 8 + 4 + 0 = 12. The 50 is older than a day and
    // the 9 is still to come. The plain snowfall over the same steps would give 7.
    EXPECT_EQ(w->topSnow, 12);
    EXPECT_FALSE(w->midSnow);     // no values
    EXPECT_FALSE(w->bottomSnow);  // a sum of 0
    // The date belongs to the step at -10 hours, although the one at -9 still adds its 4 to the
    // sum.
    EXPECT_EQ(w->lastSnowfallDate, Date(kSnowNow - 10 * 3600));
    // Snow expected in an hour does not count as snowing now.
    EXPECT_FALSE(w->isSnowing);
}

TEST_F(SnowWidgetTest, RainAsSnowWithoutLiftsAndSnowingNow) {
    // 0.5 mm of water at 270 K is 5 mm of snow a step; the first future step is snowy too.
    const Params cold{{kIcon, KLVForecastParameterTypeTemperature, 270}, {kIcon, KLVForecastParameterTypePrecipitation, 0.5}};
    state.forecast = forecast(-3, 2, cold);
    const auto w = weather();
    // Four steps of 5 mm each; the one exactly at the present time is included, those at 1 and 2
    // hours are not.
    EXPECT_EQ(w->topSnow, 20);  // -3 … 0 h
    EXPECT_EQ(w->lastSnowfallDate, Date(kSnowNow));
    EXPECT_TRUE(w->isSnowing);
}

TEST_F(SnowWidgetTest, ReportDateReplacesAnEarlierOrEqualSnowfallUnlessSnowing) {
    const double forecastSnowfall = kSnowNow - 10 * 3600;
    const Params snowy{{kIcon, KLVForecastParameterTypeSnowfall, 5}};
    struct Case {
        const char* name;
        double reportDate;
        bool snowingNow;
        double expected;
    };
    // A report 60 seconds later than the forecast snowfall moves the date, one 60 seconds earlier
    // does not. With equal times both sources give the same date. In the last case the report is
    // later than the expected date, so it would show in the result if it were used while snow is
    // falling.
    const std::vector<Case> cases{
        {"later report", forecastSnowfall + 60, false, forecastSnowfall + 60},
        {"equal report", forecastSnowfall, false, forecastSnowfall},
        {"earlier report", forecastSnowfall - 60, false, forecastSnowfall},
        {"snowing: not consulted", kSnowNow + 60, true, kSnowNow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GFSDataStorageBuilder b;
        // Snowing now takes snowy steps up to the present time. In the other cases a step without
        // values follows the snowy one, and the snowfall stays ten hours back.
        if (c.snowingNow) {
            b.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kSnowNow - 3600), snowy));
            b.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kSnowNow), snowy));
        } else {
            b.addGFSDataItem(std::make_shared<GFSDataItem>(Date(forecastSnowfall), snowy));
            b.addGFSDataItem(std::make_shared<GFSDataItem>(Date(forecastSnowfall + 3600), Params{}));
        }
        b.spotInfo = liftAttributes({"2400", "1000"});
        b.snowReport = report(c.reportDate, 800);
        state.forecast = b.build();
        const auto w = weather();
        EXPECT_EQ(w->isSnowing, c.snowingNow);
        EXPECT_EQ(w->lastSnowfallDate, Date(c.expected));
        // The depth is taken from the report in all four cases, including those where its date is
        // not used.
        EXPECT_EQ(w->currentSnowDepth, 800);
    }
}

TEST(SnowReportParserTest, KeepsNumbersTextsAndArraysAndNothingElse) {
    const KlvSnowReportParser parser;
    // Entries that are null are dropped, and when nothing remains there is no report at all, not
    // an empty one.
    EXPECT_EQ(parser.snowReportFromBackendWithDictionary(nlohmann::json{{"a", nullptr}, {"b", nullptr}}), nullptr);
    const auto stored = parser.snowReportFromBackendWithDictionary(
        nlohmann::json{{"snow_depth_bottom", 120}, {"snow_last_snowfall", 1700000000}, {"x", {{"y", 1}}}});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->snowDepthOnBottom(), 120);
    EXPECT_EQ(stored->lastSnowfall(), 1700000000);
    EXPECT_EQ(stored->attributes().size(), 2u);
}

TEST_F(SnowWidgetTest, RowsFollowTheLiftsAndSizeThePanel) {
    // Only the top temperature is given, yet three rows are expected: the pair of lifts decides
    // the number of rows, not the values at hand.
    state.forecast = forecast(-1, 1, {{kIcon, KLVForecastParameterTypeTemperatureTop, 265}}, {"2400", "1000"});
    auto p = panel();
    ASSERT_TRUE(p && p->weatherByAltitudeViewModels);
    ASSERT_EQ(p->weatherByAltitudeViewModels->size(), 3u);
    EXPECT_EQ((*p->weatherByAltitudeViewModels)[2]->altitudeType, KlvSnowWeatherByAltitudeTypeBottom);
    EXPECT_EQ(KlvSnowWidgetViewModel::heightFor(p.get()), 218);
    // Building the panel also reports whether the wind alert button is shown. The expected value
    // is taken from the panel itself, so the check holds whichever way that setting falls.
    EXPECT_EQ(properties.back(), std::make_pair(std::string("ab_wind_alert_on_rose_of_wind"),
                                                std::string(p->shouldShowWindAlertButton ? "1" : "0")));

    state.forecast = forecast(-1, 1, {});
    p = panel();
    ASSERT_EQ(p->weatherByAltitudeViewModels->size(), 1u);
    // Without lifts there is one row, and the panel is 64 lower than with three.
    EXPECT_EQ(KlvSnowWidgetViewModel::heightFor(p.get()), 154);
}

TEST_F(SnowWidgetTest, SnowTextsInCentimetres) {
    const std::string cm = " " + localizedString("unit_cm");
    struct Case {
        double mm;
        std::string text;
    };
    // 123 mm is 12.3 cm, and 120 mm loses its zero decimal to become "12". 0.5 mm is 0.05 cm and
    // rounds up to "0.1"; just below that, 0.49 mm would round to 0.0 and is shown as a dash.
    for (const auto& c : std::vector<Case>{{123, "12.3" + cm}, {120, "12" + cm}, {0.5, "0.1" + cm}, {0.49, kSnowDash}}) {
        SCOPED_TRACE(c.mm);
        GFSDataStorageBuilder b;
        b.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kSnowNow - 1800), Params{}));
        // At 260 K the water counts tenfold as snow, so a tenth of the wanted height is given:
        // 12.3 mm of water makes 123 mm of snow. The step before it has no values and adds
        // nothing, which leaves this one as the whole sum.
        b.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kSnowNow), Params{{kIcon, KLVForecastParameterTypePrecipitation, c.mm / 10},
                                                                          {kIcon, KLVForecastParameterTypeTemperature, 260}}));
        b.snowReport = report(std::nullopt, c.mm);
        state.forecast = b.build();
        const auto p = panel();
        EXPECT_EQ((*p->weatherByAltitudeViewModels)[0]->freshSnowHeight, c.text);
        // The smallest case checks the fresh snow only; for the others the depth from the report
        // reads the same as the fresh snow.
        if (c.mm >= 0.5) { EXPECT_EQ(p->snowDepth, c.text); }
    }
}

TEST_F(SnowWidgetTest, LastSnowfallText) {
    struct Case {
        const char* name;
        double ago;
        std::string text;
    };
    const double tenDays = 864000;
    // The limit is ten days, 864000 seconds, and still belongs to the relative wording. One second
    // more and the text is a plain date.
    const std::vector<Case> cases{
        {"10 days and 1 s", tenDays + 1, DateFormatter("dd.MM.yyyy").string(Date(kSnowNow - tenDays - 1))},
        {"exactly 10 days", tenDays, KLVTextFormatHelper::timeAgoForDate(Date(kSnowNow - tenDays))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GFSDataStorageBuilder b;
        // One future step without values: the forecast exists but has no snowfall of its own, so
        // the date can come only from the report.
        b.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kSnowNow + 3600), Params{}));
        b.snowReport = report(kSnowNow - c.ago, std::nullopt);
        state.forecast = b.build();
        const auto p = panel();
        EXPECT_EQ(p->lastSnowfall, c.text);
        // The report gives no depth here, so the panel shows a dash and not a 0.
        EXPECT_EQ(p->snowDepth, kSnowDash);
    }
    state.forecast = forecast(-3, 2, {{kIcon, KLVForecastParameterTypeTemperature, 270},
                                      {kIcon, KLVForecastParameterTypePrecipitation, 0.5}});
    // While it is snowing the text is the word for "now" in capitals and not an age, even though
    // the snowfall has a date.
    EXPECT_EQ(panel()->lastSnowfall, text::uppercase(localizedString("universal_now")));
}

TEST_F(SnowWidgetTest, WindWithoutValuesHasNoTextAndNoArrow) {
    state.forecast = forecast(-5, -1, {});  // ended before now: no wind at all
    const auto p = panel();
    EXPECT_EQ(p->windSpeed, kSnowDash);
    EXPECT_FALSE(p->windDirectionImage);

    state.forecast = forecast(-1, 1, {{kIcon, KLVForecastParameterTypeWindSpeed, 4}, {kIcon, KLVForecastParameterTypeWindDirection, 90}});
    // The arrow appears once the forecast has a direction for the present time.
    EXPECT_TRUE(panel()->windDirectionImage);
}

TEST_F(SnowWidgetTest, LoadingItemHeightByResortAndNothingAfterAFailure) {
    // No forecast is set in this test, so a loading item stands in for the panel. Its height is
    // that of the full panel when the tags contain the bit worth 2, as 2 and 3 do, and that of the
    // one-row panel for 1 and 0.
    for (const auto& [tags, height] : std::vector<std::pair<int, double>>{{2, 218}, {3, 218}, {1, 154}, {0, 154}}) {
        SCOPED_TRACE(tags);
        spot.tags = tags;
        const auto t = std::dynamic_pointer_cast<KLVThrobberViewModel>(views.snowWidgetViewModelForState(state, spot));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->style->forcedHeight, height);
        EXPECT_FALSE(t->style->dropBgShadow);
    }
    // The forecast is still missing, but after an error there is nothing left to wait for, so the
    // loading item goes away too.
    state.loadingError = Error::make("test", 1, "failed");
    EXPECT_EQ(views.snowWidgetViewModelForState(state, spot), nullptr);
}

}  // namespace
}  // namespace kelvra
