// The map's view-models builder: selectors, legends, the date strip and the period selector, and
// the pin popup of a spot, a free point and a station.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/core/yq_session.h"
#include "app/data/klv_meteostation_data.h"
#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/map/module/klv_map_view_models_builder.h"
#include "app/map/views/klv_map_legend_cell.h"
#include "devbackend/map_frames.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {
namespace {

// A 4 x 4 frame whose every pixel has red `red` and green 0 (the wind from the north), red 255
// standing for `rmax`.
GFSMapDataPtr uniformFrame(std::uint8_t red, float rmax, KLVMapForecastLayer layer) {
    // A pixel's value is red / 255 * rmax, so red 255 with rmax 5 gives 5, and red 51 with rmax 25
    // gives 5 as well. Sixteen identical pixels make the result independent of the position
    // sampled.
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {red, 0, 0, 255});
    // The trailer follows the image bytes and carries both rmax and the layer, so a frame
    // describes its own scale and kind.
    const std::string png = devbackend::appendMapTrailer(
        devbackend::encodePng(4, 4, rgba),
        {-180, 180, -90, 90, 120, 60, rmax, 360, 0, 1, static_cast<float>(layer), 1718000000, 0, 0});
    return *GFSMapData::initWithPNGData(std::vector<std::uint8_t>(png.begin(), png.end()));
}

// Keeps the nesting, so a test checks where one group ends and the next begins as well as the
// order of the items.
std::vector<std::vector<std::string>> groupItemIDs(const std::shared_ptr<KLVGroupedSegmentViewModel>& model) {
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : model->groups) {
        groups.emplace_back();
        for (const auto& item : group->items()) groups.back().push_back(item->identifier);
    }
    return groups;
}

class MapViewModelsBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The builder is given no session, yet the unit settings reach it, so they live in a
        // shared object. They are reset before each test because the legend test leaves
        // precipitation in inches.
        session->setWindSpeedUnit(0);
        session->setPrateUnit(0);
    }
    KLVMapMutableState state;
    KLVMapViewModelsBuilder builder;
    std::shared_ptr<YQSession> session = YQSession::session();
};

TEST_F(MapViewModelsBuilderTest, SelectorsFollowTheOfferedModelsAndLayers) {
    state.setAvailableModels({KLVForecastModelTypeGFS27, KLVForecastModelTypeECMWF, KLVForecastModelTypeIconGlobal,
                              KLVForecastModelTypeWWRF8});
    state.setModel(KLVForecastModelTypeECMWF);
    state.setAvailableLayers({KLVMapForecastLayerWind, KLVMapForecastLayerGust, KLVMapForecastLayerPrateHour,
                              KLVMapForecastLayerPrate});
    state.setLayer(KLVMapForecastLayerPrateHour);
    const KLVMapViewState view = builder.viewStateFromState(state);

    EXPECT_EQ(view.modelSelector->identifier(), "models");
    EXPECT_EQ(view.modelSelector->selectedItemIDs, std::set<std::string>{"6"});
    std::vector<std::string> ids;
    for (const auto& item : view.modelSelector->items) ids.push_back(item->identifier());
    // Identifiers are the models' enum numbers as text, in the order of the offer and not sorted:
    // 5 follows 6 here.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "6", "5", "10"}));

    EXPECT_EQ(view.layerSelector->identifier(), "parameter");
    // Layers are numbered the same way, so the hourly precipitation layer is "2".
    EXPECT_EQ(view.layerSelector->selectedItemIDs, std::set<std::string>{"2"});
    ASSERT_EQ(view.layerSelector->items.size(), 4u);
    EXPECT_EQ(view.layerSelector->items[1]->title(), localizedString("map_layer_wind_gust"));
    EXPECT_EQ(view.layerSelector->items[3]->title(), localizedString("map_layer_accumulated_precipitations"));
    EXPECT_FALSE(view.errorDescription);
}

TEST_F(MapViewModelsBuilderTest, LegendMarksFollowTheLayerAndTheUnits) {
    struct Case {
        const char* name;
        KLVMapForecastLayer layer;
        std::int32_t windUnit;
        std::int64_t prateUnit;
        std::vector<std::string> titles;
        // A negative number means that the value of the last mark is not checked.
        double lastValue;
    };
    // Titles are in the display unit while mark values stay in m/s or mm. The knots scale ends at
    // 50 * 0.514444 = 25.72 m/s, and the inch scale at 2.4 * 25.4 = 60.96 mm.
    const Case cases[] = {
        {"m/s", KLVMapForecastLayerWind, 0, 0, {"0", "5", "10", "15", "20", "25"}, 25},
        {"Beaufort", KLVMapForecastLayerGust, 4, 0, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, -1},
        {"knots", KLVMapForecastLayerWind, 3, 0, {"0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50"},
         50 * 0.514444},
        {"hourly mm", KLVMapForecastLayerPrateHour, 0, 0, {"0", "5", "10", "15", "20", "25"}, 25},
        {"accumulated mm", KLVMapForecastLayerPrate, 0, 0, {"0", "10", "20", "40", "60", "80+"}, 80},
        {"accumulated inches", KLVMapForecastLayerPrate, 0, 1, {"0.0", "0.4", "0.8", "1.2", "1.6", "2.0", "2.4+"}, 60.96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->setWindSpeedUnit(c.windUnit);
        session->setPrateUnit(c.prateUnit);
        state.setLayer(c.layer);
        const auto legend = builder.viewStateFromState(state).topLegendViewModel;
        std::vector<std::string> titles;
        for (const auto& mark : legend->marks) titles.push_back(mark.title);
        EXPECT_EQ(titles, c.titles);
        // The range must end exactly at the outer marks, or colours and titles would be laid out
        // on different scales.
        EXPECT_EQ(legend->valueRange.from, legend->marks.front().value);
        EXPECT_EQ(legend->valueRange.to, legend->marks.back().value);
        if (c.lastValue >= 0) { EXPECT_NEAR(legend->marks.back().value, c.lastValue, 0.1); }
        EXPECT_TRUE(legend->colorFunctor);
    }
}

TEST_F(MapViewModelsBuilderTest, TheDateStripGroupsByDayInTheStateZone) {
    const double evening = 1718053200;  // 2024-06-10 21:00 UTC
    // A fixed zone keeps the day boundaries the same on every machine.
    state.setTimeZone(TimeZone::gmt());
    // Adding three hours to 21:00 gives 1718064000, exactly midnight, which already belongs to the
    // new day. The first date therefore stands alone and the other two share a group.
    state.setDates(std::vector<Date>{Date(evening), Date(evening + 3 * 3600), Date(evening + 6 * 3600)});
    const auto strip = builder.viewStateFromState(state).datesViewModel;
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->identifier(), "datesSelector");
    EXPECT_EQ(groupItemIDs(strip),
              (std::vector<std::vector<std::string>>{{"1718053200"}, {"1718064000", "1718074800"}}));

    const std::string local = localizedString("timezone_local_title");
    const std::string spot = localizedString("timezone_spot_title");
    struct Case {
        std::optional<TimeZone> zone;
        std::string title;
    };
    // The title depends on whether the state's zone matches the system's. The second zone is the
    // system offset plus 3600 seconds, so it differs wherever the test runs.
    const Case cases[] = {{TimeZone::system(), local}, {TimeZone::forSecondsFromGMT(TimeZone::system().secondsFromGMT() + 3600), spot}};
    for (const Case& c : cases) {
        state.setTimeZone(c.zone);
        const auto detail = builder.viewStateFromState(state).datesViewModel->detail;
        ASSERT_TRUE(detail);
        // Finding the text at position 0 checks only the beginning; the rest of the detail is left
        // open.
        EXPECT_EQ(detail->rfind(c.title + " - ", 0), 0u) << *detail;
    }

    state.setDates(std::vector<Date>{});
    // An empty list of dates gives no strip at all, not a strip without groups.
    EXPECT_FALSE(builder.viewStateFromState(state).datesViewModel);
}

TEST_F(MapViewModelsBuilderTest, ThePeriodSelectorSplitsHistoryAndFuture) {
    state.setLayer(KLVMapForecastLayerPrate);
    // For this layer the dates are signed periods in seconds: -43200 is the past 12 hours and
    // 864000 the next 240. The history is given nearest first, but the selector must sort it
    // ascending, so -864000 leads.
    state.setDates(std::vector<Date>{Date(-43200), Date(-86400), Date(-259200), Date(-432000), Date(-864000),
                                     Date(43200), Date(86400), Date(259200), Date(432000), Date(864000)});
    const auto selector = builder.viewStateFromState(state).datesViewModel;
    EXPECT_EQ(selector->identifier(), "datesSelector");
    EXPECT_EQ(groupItemIDs(selector),
              (std::vector<std::vector<std::string>>{{"-864000", "-432000", "-259200", "-86400", "-43200"},
                                                     {"43200", "86400", "259200", "432000", "864000"}}));
    EXPECT_EQ(selector->groups[0]->title, localizedString("map_prate_period_selector_title_history"));
    // History titles reuse the text of the period with a minus in front: 864000 / 3600 = 240
    // hours.
    EXPECT_EQ(selector->groups[0]->items()[0]->title, "-" + localizedString("map_prate_period_240h"));
    EXPECT_EQ(selector->groups[1]->items()[0]->title, localizedString("map_prate_period_12h"));
    // Periods are lengths and not moments, so there is no time zone to show.
    EXPECT_FALSE(selector->detail);
}

TEST_F(MapViewModelsBuilderTest, PinDetails) {
    KLVSpotViewModel spot;
    spot.ID = "42";
    spot.name = "Russian Federation, Anapa";
    spot.simplifiedName = "Russia, Anapa";
    spot.lat = 45;
    spot.lon = 37;

    // Wind from the north at 5 m/s: towards the south, written from-direction plus 180.
    state.setPinnedSpot(spot);
    state.setMapData(uniformFrame(255, 5, KLVMapForecastLayerWind));
    state.setLoadingState(KLVMapLoadingStateLoaded);
    auto details = builder.pinDetailsForState(state);
    // The simplified name wins over the full one when both are set.
    EXPECT_EQ(details.spotTitle, "Russia, Anapa");
    EXPECT_EQ(details.spotId, "42");
    EXPECT_FALSE(details.isLoading);
    EXPECT_EQ(details.dataType, KLVMapSpotDetailViewModel::kDataTypeWind);
    EXPECT_NEAR(details.windSpeed, 5, 1e-4);
    // North counts as 360 here, and adding 180 gives 540. The angle is not brought back into 0 to
    // 360, so code comparing directions has to allow for full turns.
    EXPECT_NEAR(details.windDirectionTo, 540, 1e-3);
    EXPECT_EQ(details.hintString, localizedString("tap_for_detailed_forecast"));

    // The frame of the selected date is still loading: an older frame does not count.
    state.setLoadingState(KLVMapLoadingStateFrame);
    EXPECT_TRUE(builder.pinDetailsForState(state).isLoading);

    // 51 / 255 * 25 = 5 mm. The state's layer is not set in this test, so the data type must come
    // from the frame itself. The value is filled in even though the loading state is still at the
    // frame stage.
    state.setMapData(uniformFrame(51, 25, KLVMapForecastLayerPrateHour));
    details = builder.pinDetailsForState(state);
    EXPECT_EQ(details.dataType, KLVMapSpotDetailViewModel::kDataTypePrecipitation);
    EXPECT_NEAR(details.precipitationsMM, 5, 1e-3);

    // A free point without a name.
    KLVSpotViewModel point;
    state.setPinnedSpot(point);
    EXPECT_EQ(builder.pinDetailsForState(state).spotTitle, localizedString("new_spot_name"));
    EXPECT_FALSE(builder.pinDetailsForState(state).spotId);

    // A station: loading until its readings arrive; without a speed metering no value.
    KLVSpotViewModel station;
    station.ID = "7";
    station.type = KLVSpotViewModelTypeMeteostation;
    state.setPinnedSpot(station);
    // A station waits for its own readings; the map frame already in the state does not end its
    // loading.
    EXPECT_TRUE(builder.pinDetailsForState(state).isLoading);
    const auto direction = KLVForecastParameterTypeWindDirection;
    state.setPinnedMeteostationData(std::make_shared<const KLVMeteostationData>(
        std::vector<KLVMeteosationMetering>{KLVMeteosationMetering(Date(1718000000), direction, 90.0)}));
    details = builder.pinDetailsForState(state);
    EXPECT_FALSE(details.isLoading);
    // Readings without a speed end the loading but leave the data type at 0, which tells a missing
    // speed from a calm of 0 m/s. The metered direction passes through as 90, with no 180 added as
    // there is for a frame.
    EXPECT_EQ(details.dataType, 0u);
    EXPECT_EQ(details.windSpeed, 0);
    EXPECT_EQ(details.windDirectionTo, 90);

    const auto speed = KLVForecastParameterTypeWindSpeed;
    // Of two speeds the later one is shown, 6.5 and not 4.0. It is also the last in the list, so
    // the order given here matches the order in time.
    state.setPinnedMeteostationData(std::make_shared<const KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
        KLVMeteosationMetering(Date(1718000000), speed, 4.0), KLVMeteosationMetering(Date(1718003600), speed, 6.5)}));
    details = builder.pinDetailsForState(state);
    EXPECT_EQ(details.dataType, KLVMapSpotDetailViewModel::kDataTypeWind);
    EXPECT_EQ(details.windSpeed, 6.5);
    EXPECT_TRUE(details.dateStr);

    // Nothing pinned: only the hint.
    state.setPinnedSpot(std::nullopt);
    details = builder.pinDetailsForState(state);
    EXPECT_FALSE(details.spotTitle);
    EXPECT_TRUE(details.hintString);
}

}  // namespace
}  // namespace kelvra
