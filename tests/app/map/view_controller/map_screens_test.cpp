// The map screen rendered headless for people to look at (docs/screens with KELVRA_UPDATE_DOCS=1):
// the precipitation layer with its period selector, and the wind layer in landscape. The view
// models are the module's own, built from a screen state.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/map/module/klv_map_state.h"
#include "app/map/module/klv_map_view_models_builder.h"
#include "map_view_controller_fixture.h"
#include "screens.h"

namespace kelvra::formtest {
namespace {

// The wind test's dates start here, at 06:13:20 UTC on 10 June 2024. The precipitation test does
// not use it: its dates are period lengths.
constexpr double kNow = 1718000000;

class MapScreensTest : public MapViewControllerTest {
protected:
    // Gives the screen everything the presenter would for that layer and dates.
    void present(KLVMapViewController& map, KLVMapForecastLayer layer, std::vector<Date> dates, Date selected) {
        // One state feeds both selectors, the legend and the dates strip, so they cannot disagree
        // about the layer. The layer is also the first of the values the frame below must match.
        KLVMapMutableState state;
        state.setLayer(layer);
        state.setAvailableLayers({KLVMapForecastLayerWind, KLVMapForecastLayerPrate, KLVMapForecastLayerGust});
        state.setModel(KLVForecastModelTypeGFS27);
        state.setAvailableModels({KLVForecastModelTypeGFS27});
        state.setTimeZone(TimeZone::gmt());
        state.setDates(std::move(dates));
        state.setSelectedDate(selected);
        state.setLoadingState(KLVMapLoadingStateLoaded);
        const auto viewState = KLVMapViewModelsBuilder().viewStateFromState(state);
        map.setForecastModelsViewModel(viewState.modelSelector);
        map.setParameterModelsViewModel(viewState.layerSelector);
        map.setTopLegendViewModel(viewState.topLegendViewModel);
        map.setDatesViewModel(viewState.datesViewModel);
        // The controller gets the selected date on its own as well, although the state already
        // carried it into the dates view model.
        map.setSelectedDate(selected);
        // The frame is made for the same layer as the state. With another layer the legend would
        // describe data that the overlay does not show.
        map.setMapData(frameOfLayer(static_cast<int>(layer)));
        settle();
    }
    void save(const std::string& name) {
        const auto png = renderViewToImage(*window, 2).pngData();
        // The assertion returns before saving, so an almost empty picture fails the test and does
        // not get stored.
        ASSERT_GT(png.size(), 5000u);
        EXPECT_TRUE(::kelvra::testing::saveScreen(name, png));
    }
};

TEST_F(MapScreensTest, ThePrecipitationLayerWithItsPeriodSelector) {
    auto map = show();
    std::vector<Date> periods;
    // These are signed period lengths in hours, stored as seconds around 1970, not moments to
    // forecast. 24 hours becomes Date(86400), and the selector's identifier for it is the text
    // "86400".
    for (int hours : {-240, -120, -72, -24, -12, 12, 24, 72, 120, 240}) periods.push_back(Date(hours * 3600.0));
    present(*map, KLVMapForecastLayerPrate, periods, Date(24 * 3600.0));
    // The identifier is optional, so its presence is asserted before the next line dereferences
    // it.
    ASSERT_TRUE(map->datesSegmentView()->selectedItemIdentifier());
    EXPECT_EQ(*map->datesSegmentView()->selectedItemIdentifier(), "86400");
    save("map-layer-1.png");
}

TEST_F(MapScreensTest, TheWindLayerInLandscape) {
    // Orientation, insets and window size are set before show(), so that the screen is laid out in
    // landscape from the start. The fixture's TearDown resets the orientation and the screen.
    Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    Screen::mainScreen().setSafeAreaInsets(EdgeInsets{0, 44, 21, 44});
    window->setFrame(Rect(0, 0, 812, 375));
    auto map = show();
    std::vector<Date> dates;
    // Sixteen steps of three hours cover 45 hours. The selected dates[3] lies nine hours after the
    // start.
    for (int step = 0; step < 16; ++step) dates.push_back(Date(kNow + step * 3 * 3600.0));
    present(*map, KLVMapForecastLayerWind, dates, dates[3]);
    save("map-landscape.png");
}

}  // namespace
}  // namespace kelvra::formtest
