// The spot forecast state: a fresh state is empty, and the selected profile is the state's own
// copy, so the presenter's edits of its rows never reach the profile manager.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/settings/klv_color_profile_manager.h"
#include "app/spot/forecast/klv_spot_forecast_state.h"
#include "app/table/model/klv_forecast_table_row.h"

namespace kelvra {
namespace {

TEST(KLVSpotForecastState, AFreshStateIsEmpty) {
    const KLVSpotForecastState state;
    EXPECT_FALSE(state.spotTimeZone);
    EXPECT_FALSE(state.forecast);
    EXPECT_FALSE(state.historyForecast);
    EXPECT_FALSE(state.loadingError);
    EXPECT_FALSE(state.historyLoadingError);
    EXPECT_TRUE(state.profiles.empty());
    EXPECT_FALSE(state.selectedProfile());
    EXPECT_FALSE(state.chatRoom);
    EXPECT_TRUE(state.availableModels.empty());
    EXPECT_TRUE(state.nearbyMeteostations.empty());
    EXPECT_EQ(state.selectedModel, 0u);
    EXPECT_EQ(state.forecastStep, 0u);
    EXPECT_EQ(state.spotInfoType, 0);
    EXPECT_EQ(state.chatUnreadCount + state.offersCount, 0);
    // A braced list in a range-for needs a single element type, so each entry here has to be a
    // plain bool; a field of another type belongs in a check of its own above.
    for (const bool flag : {state.isCompare, state.userRegisteredInChats, state.isFavorited, state.isWindAlertEnabled,
                            state.isCanEditWindAlert, state.isAllowChangeForecastStep, state.isHistoryPageSelected,
                            state.isForecastFromOffline, state.isBrandSpot, state.detailedForecastUpdatedDate,
                            state.isSpotInfoNewBadge}) {
        EXPECT_FALSE(flag);
    }
}

// Builds a profile with two table rows and two colour steps, so the copy has nested data in both
// lists that could end up shared with the manager.
KLVForecastTableProfile::Profile predefinedProfile() {
    auto profile = KLVForecastTableProfile::initWithDict({{"colorProfileID", "7"},
                                                          {"profileName", "Kite"},
                                                          {"type", "predefined"},
                                                          {"defaultProfile", 1},
                                                          {"tableRows", {"row_windSpeed_GFS", "row_windGust_GFS"}},
                                                          {"speedColors",
                                                           {{{"speedColor", "0.000000"}, {"color", "#1020F0"}, {"alpha", "1.00"}},
                                                            {{"speedColor", "20.000000"}, {"color", "#F02010"}, {"alpha", "0.80"}}}}});
    // Set by hand after parsing, so the copy has a true flag to carry over.
    profile->isMainProfile = true;
    return profile;
}

TEST(KLVSpotForecastState, TheSelectedProfileIsACopyWhoseRowEditsStayInTheState) {
    // A local manager, not the shared one, so the edits below cannot affect other tests.
    KLVColorProfileManager manager;
    manager.setColorProfiles({predefinedProfile()});
    // No current profile was chosen; the manager offers the one profile it was given.
    const auto managed = manager.currentColorProfile();
    // Rows and dictionary are saved by value before any edit. Comparing against the managed
    // pointer later would prove nothing, because it would show a leaked edit on both sides.
    const auto rowsBefore = managed->tableRows;
    const auto dictBefore = managed->dictionaryRepresentation();

    KLVSpotForecastState state;
    state.setSelectedProfile(managed);
    const auto& own = state.selectedProfile();
    ASSERT_TRUE(own);
    // Compares the pointers: the state must hold another object, while the checks below require
    // equal content.
    EXPECT_NE(own, managed);
    // Same identity, name, flags, rows and colours.
    EXPECT_TRUE(own->isEqual(*managed));
    EXPECT_EQ(own->name, managed->name);
    EXPECT_EQ(own->isDefaultProfile, managed->isDefaultProfile);
    EXPECT_EQ(own->isMainProfile, managed->isMainProfile);
    EXPECT_EQ(own->dictionaryRepresentation(), dictBefore);
    // Compares a colour lookup as well, not just the stored steps; 12 is not the value of either
    // step.
    EXPECT_EQ(own->colorForWindSpeedMS(12), managed->colorForWindSpeedMS(12));

    // The presenter adds the compare row under the table, and edits a colour step.
    ASSERT_FALSE(own->colorItems().empty());
    own->tableRows.insert(own->tableRows.begin(), KLVForecastTableRow(KLVForecastTableRowTypeCompare, 0, true));
    // The step is changed in place through its pointer. A copy that duplicated the list but shared
    // the steps would pass the row check and fail the dictionary comparison below.
    own->colorItems().front()->setSpeedMS(3);

    EXPECT_EQ(manager.currentColorProfile()->tableRows, rowsBefore);
    EXPECT_EQ(manager.currentColorProfile()->dictionaryRepresentation(), dictBefore);
    // Looks at the manager's list too, since the row must be missing there as well as from the
    // current profile.
    EXPECT_FALSE(manager.colorProfiles().front()->containsRow(KLVForecastTableRowTypeCompare));

    // Null is accepted and clears the selection, with nothing left of the earlier copy.
    state.setSelectedProfile(nullptr);
    EXPECT_FALSE(state.selectedProfile());
}

}  // namespace
}  // namespace kelvra
