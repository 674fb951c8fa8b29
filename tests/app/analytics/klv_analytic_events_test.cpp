/*
 * Pins the exact names and parameters that the event catalogue produces. Some methods return a
 * fixed name, others build one from a profile, model, layer or bar type, and a few return whole
 * event objects with JSON parameters. The spellings matter outside the catalogue, because workers
 * rename, forward or drop events by name.
 */
#include "app/analytics/klv_analytic_events.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// A profile title is lowercased and each space becomes its own underscore, so the two spaces in
// "Big Kite  Pro" give two underscores. A custom profile's title is left out of the name
// altogether.
TEST(KLVAnalyticEventsTest, NamesBuiltFromArguments) {
    struct Row {
        std::string actual;
        std::string expected;
    };
    // The result of KLVForecastModelBackendString is dereferenced without a test, so a new row
    // needs a model that has a backend name.
    const Row rows[] = {
        {KLVAnalyticEventsSpotDetails::didSelectSharedProfile("Big Kite  Pro"), "choose_profile_click_big_kite__pro"},
        {KLVAnalyticEventsSpotDetails::didSelectCustomProfile("Anything"), "choose_profile_click_custom"},
        {KLVAnalyticEventsSpotDetails::didSelectModel(KLVForecastModelTypeGFS27),
         "spot_select_model_" + *KLVForecastModelBackendString(KLVForecastModelTypeGFS27)},
        {KLVAnalyticEventsMap::didSelectForecastModelWithType(KLVForecastModelTypeECMWF),
         "map_model_selected_" + *KLVForecastModelBackendString(KLVForecastModelTypeECMWF)},
        {KLVAnalyticEventsMap::didCantSelectForecastModelWithType(KLVForecastModelTypeIconEuro),
         "map_model_cant_select_in_offline_" + *KLVForecastModelBackendString(KLVForecastModelTypeIconEuro)},
        {KLVAnalyticEventsMap::didSelectLayer(0), "map_layer_selected_wind"},
        {KLVAnalyticEventsMap::didSelectLayer(2), "map_layer_selected_prate_hour"},
        {KLVAnalyticEventsMap::didSelectLayer(4), "map_layer_selected_gust"},
        {KLVAnalyticEventsSettings::eventForWidgetBarType(0), "weather_widget_bar_off"},
        {KLVAnalyticEventsSettings::eventForWidgetBarType(3), "weather_widget_bar_pressure"},
        {KLVAnalyticEventsSettings::eventForWidgetBarType(7), "weather_widget_bar_undefined"},
        {KLVAnalyticEventsSettings::eventForFavoritesWidgetBarType(0).value_or("-"), "favorites_widget_bar_undefined"},
        {KLVAnalyticEventsSettings::eventForFavoritesWidgetBarType(2).value_or("-"), "favorites_widget_bar_temp"},
    };
    // A favourites name that is missing was replaced by "-", which equals no expected name, so it
    // fails here.
    for (const auto& row : rows) EXPECT_EQ(row.actual, row.expected);
    // The two bar methods treat unknown numbers differently: 7 gives an "undefined" name for the
    // weather widget but no name at all for favourites, where 0 is the undefined one.
    EXPECT_EQ(KLVAnalyticEventsSettings::eventForFavoritesWidgetBarType(7), std::nullopt);
}

// A changed spelling would still compile, but the event would no longer match its rule in the
// workers. For example, share_spot is what install attribution receives as share_forecast.
TEST(KLVAnalyticEventsTest, NamesTheWorkersRecogniseAreSpeltAsTheyExpect) {
    EXPECT_EQ(KLVAnalyticsEventsTutorial::start(), "tutorial_start");
    EXPECT_EQ(KLVAnalyticsEventsTutorial::complete(), "tutorial_complete");
    EXPECT_EQ(KLVAnalyticEventsMain::mainShown(), "home_shown");
    EXPECT_EQ(KLVAnalyticEventsCommon::signin_email(), "signin_email");
    EXPECT_EQ(KLVAnalyticEventsCommon::signin_fb(), "signin_fb");
    EXPECT_EQ(KLVAnalyticEventsCommon::signup_email(), "signup_email");
    EXPECT_EQ(KLVAnalyticEventsCommon::shareSpot(), "share_spot");
    EXPECT_EQ(KLVAnalyticEventsSpotDetails::tapOnShareButton(), "share_spot");
}

TEST(KLVAnalyticEventsTest, EventObjectsCarryOnlyPresentParameters) {
    auto bare = KLVAnalyticEventsSpotDetails::screenSpot(std::nullopt, KLVForecastModelTypeNone);
    EXPECT_EQ(bare->eventName(), "screen_spot");
    // Expects an empty object rather than null; the two do not compare equal in this JSON library.
    EXPECT_EQ(bare->parameters(), nlohmann::json::object());

    auto full = KLVAnalyticEventsSpotDetails::screenSpot("123", KLVForecastModelTypeArome);
    EXPECT_EQ(full->parameters(), (nlohmann::json{{"spot_id", "123"},
                                                  {"model", *KLVForecastModelBackendString(KLVForecastModelTypeArome)}}));

    // With no model to report, the key is left out instead of being sent with a null value.
    EXPECT_EQ(KLVAnalyticEventsSpotDetails::autoChangeModelUnavailable(KLVForecastModelTypeNone)->parameters(),
              nlohmann::json::object());
    auto change = KLVAnalyticEventsSpotDetails::autoChangeModelUnavailable(KLVForecastModelTypeNAM);
    EXPECT_EQ(change->eventName(), "spot_auto_change_model");
    EXPECT_EQ(change->parameters(),
              (nlohmann::json{{"from_model", *KLVForecastModelBackendString(KLVForecastModelTypeNAM)}}));
}

}  // namespace
}  // namespace kelvra
