// The spot screen's identifiers and the view state's quick access to the rose, wind bar and table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/spot/forecast/klv_spot_forecast_identifiers.h"
#include "app/spot/forecast/klv_spot_forecast_view_state.h"

namespace kelvra {
namespace {

using Ids = KLVSpotForecastIdentifiersEnum;

TEST(KLVSpotForecastIdentifiersEnum, EachIdentifierIsItsOwnText) {
    const std::vector<std::pair<const std::string&, const char*>> cases = {
        {Ids::rose(), "forecast-rose"},
        {Ids::snowWidget(), "forecast-snowWidget"},
        {Ids::liteWidget(), "forecast-liteWidget"},
        {Ids::kelvraBar(), "forecast-kelvraBar"},
        {Ids::forecastTable(), "forecast-table"},
        {Ids::forecastUpdateTime(), "forecast-updateTime"},
        {Ids::spotHistory(), "forecast-spotHistoryButton"},
        {Ids::spotInfo(), "forecast-spotInfoButton"},
        {Ids::spotInfoWebPage(), "forecast-spotInfoButton-webPage"},
        {Ids::spotInfoWebPageEmpty(), "forecast-spotInfoButton-webPage-empty"},
        {Ids::chatButton(), "forecast-chat"},
        {Ids::windAlertSwitch(), "forecast-windAlert"},
        {Ids::routeToButton(), "forecast-routeTo"},
        {Ids::forecastLoadingError(), "forecast-loading-error"},
        {Ids::modelPicker(), "forecast-model-picker"},
        {Ids::forecastOptions(), "forecast-options"},
        {Ids::selectedProfile(), "forecast-selected-profile"},
        {Ids::spotPhotoGalleryWidgetCarousel(), "forecast-spot-photo-gallery-widget-carousel"},
        {Ids::spotPhotoGalleryWidgetHeader(), "forecast-spot-photo-gallery-widget-header"},
        {Ids::kelvraCommunityButton(), "forecast-kelvra-community"},
    };
    for (const auto& [identifier, text] : cases) EXPECT_EQ(identifier, text);
}

// Stand-ins for the form kit's view models: a base with a replaceable identifier and the three
// kinds the view state hands out.
struct ViewModel {
    explicit ViewModel(std::string id) : identifier(std::move(id)) {}
    virtual ~ViewModel() = default;
    std::string identifier;
};
struct RoseViewModel : ViewModel {
    using ViewModel::ViewModel;
};
struct WindBarViewModel : ViewModel {
    using ViewModel::ViewModel;
};
struct TableViewModel : ViewModel {
    using ViewModel::ViewModel;
};

using ViewState = KLVSpotForecastViewStateOf<ViewModel, RoseViewModel, WindBarViewModel, TableViewModel>;

TEST(KLVSpotForecastViewState, FindsTheFirstViewModelOfEachIdentifierAndKeepsIt) {
    auto rose = std::make_shared<RoseViewModel>("forecast-rose");
    auto bar = std::make_shared<WindBarViewModel>("forecast-kelvraBar");
    auto secondBar = std::make_shared<WindBarViewModel>("forecast-kelvraBar");
    auto table = std::make_shared<TableViewModel>("forecast-table");
    auto button = std::make_shared<ViewModel>("forecast-routeTo");
    ViewState state({std::make_shared<ViewModel>("forecast-updateTime"), rose, bar, secondBar, table}, {button});

    ASSERT_EQ(state.allViewModels().size(), 5u);
    ASSERT_EQ(state.actionsModels().size(), 1u);
    EXPECT_EQ(state.actionsModels()[0], button);
    EXPECT_EQ(state.roseViewModel(), rose);
    EXPECT_EQ(state.windBarViewModel(), bar);  // the first in list order
    EXPECT_EQ(state.forecastTableViewModel(), table);

    // Once found, the same object comes back even when the list's identifiers change.
    bar->identifier = "renamed";
    EXPECT_EQ(state.windBarViewModel(), bar);
}

TEST(KLVSpotForecastViewState, AListWithoutThemGivesNoneAndSearchesAgainNextTime) {
    // The snow widget heads the list instead of the rose; there is no table and no wind bar.
    auto widget = std::make_shared<ViewModel>("forecast-snowWidget");
    auto later = std::make_shared<TableViewModel>("forecast-table-later");
    ViewState state({widget, later}, {});
    EXPECT_EQ(state.roseViewModel(), nullptr);
    EXPECT_EQ(state.windBarViewModel(), nullptr);
    EXPECT_EQ(state.forecastTableViewModel(), nullptr);

    // A failed search remembered nothing.
    later->identifier = "forecast-table";
    EXPECT_EQ(state.forecastTableViewModel(), later);
}

TEST(KLVSpotForecastViewState, IdentifiersMatchAsWholeCaseSensitiveTexts) {
    ViewState state({std::make_shared<RoseViewModel>("Forecast-Rose"), std::make_shared<RoseViewModel>("forecast-rose2"),
                     std::make_shared<TableViewModel>("forecast-rose")},
                    {});
    // The only view model named "forecast-rose" is not a rose: none.
    EXPECT_EQ(state.roseViewModel(), nullptr);
    EXPECT_NE(state.p_findViewModelWithId("forecast-rose"), nullptr);
}

}  // namespace
}  // namespace kelvra
