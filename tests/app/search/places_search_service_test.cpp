// Place suggestions over a small gazetteer of towns and streets: streets are left out, the same
// query twice answers twice, an answer to a replaced query is dropped, and a resolved place is
// named as the suggestion. The GeoNames cities list: its entries as places and where it is found.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/search/klv_apple_places_search_service.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

class PlacesSearchServiceTest : public ::testing::Test {
protected:
    PlacesSearchServiceTest() {
        search_.setPlacesProvider([] {
            return std::vector<LocalSearchPlace>{
                {"Tarifa", {36.01, -5.60}, ""},
                {"Tarifa Harbour Road", {36.00, -5.61}, "Tarifa"},
                {"Tarifa", {36.02, -5.59}, "Cádiz"},
                {"Torbole", {45.87, 10.87}, ""},
            };
        });
    }

    std::vector<std::vector<std::string>> answers;
    KLVApplePlacesSearchService::SuggestionsBlock record() {
        return [this](const std::vector<KLVSpotViewModel>& spots) {
            std::vector<std::string> names;
            for (const auto& spot : spots) {
                EXPECT_TRUE(spot.isSuggestion);
                names.push_back(spot.name);
            }
            answers.push_back(names);
        };
    }

    LocalSearch search_;
    KLVApplePlacesSearchService service_{search_};
};

TEST_F(PlacesSearchServiceTest, SuggestsTownsButNotTheirStreets) {
    service_.spotSuggestionsByQuery("tar", record());
    pump();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::vector<std::string>{"Tarifa"});
}

TEST_F(PlacesSearchServiceTest, OnlyTheLatestQueryIsAnsweredAndRepeatsAnswerAgain) {
    service_.spotSuggestionsByQuery("tar", record());
    service_.spotSuggestionsByQuery("tor", record());
    pump();
    ASSERT_EQ(answers.size(), 1u) << "the answer to the replaced query is dropped";
    EXPECT_EQ(answers[0], std::vector<std::string>{"Torbole"});

    answers.clear();
    service_.spotSuggestionsByQuery("tor", record());
    service_.spotSuggestionsByQuery("tor", record());
    pump();
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(PlacesSearchServiceTest, ResolvedPlaceIsNamedAsTheSuggestion) {
    std::optional<KLVSpotViewModel> resolved;
    std::optional<Error> failure;
    service_.spotForSuggestion("torb", [&](const std::optional<KLVSpotViewModel>& spot, const std::optional<Error>& e) {
        resolved = spot;
        failure = e;
    });
    pump();
    ASSERT_TRUE(resolved);
    EXPECT_FALSE(failure);
    EXPECT_EQ(resolved->name, "torb");
    EXPECT_DOUBLE_EQ(resolved->lat, 45.87);
    EXPECT_DOUBLE_EQ(resolved->lon, 10.87);

    resolved.reset();
    service_.spotForSuggestion("Atlantis", [&](const std::optional<KLVSpotViewModel>& spot, const std::optional<Error>& e) {
        resolved = spot;
        failure = e;
    });
    pump();
    EXPECT_FALSE(resolved);
    EXPECT_TRUE(failure);
}

TEST(CitiesGazetteer, EntriesWithANameAndACoordinateOnTheGlobeBecomePlaces) {
    const auto places = KLVApplePlacesSearchService::placesFromCitiesTable(nlohmann::json::parse(R"([
        {"name": "Kitee", "lat": "62.1", "lng": "30.15", "country": "FI"},
        {"name": "Tarifa", "lat": 36.01, "lng": -5.6},
        {"name": "", "lat": "1", "lng": "2"},
        {"name": "Nowhere", "lat": "91", "lng": "0"},
        {"name": "Halfway", "lat": "12.5x", "lng": "0"},
        {"name": "Lost", "lat": "10"},
        "Kiten"
    ])"));
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].name, "Kitee");
    EXPECT_DOUBLE_EQ(places[0].coordinate.latitude, 62.1);
    EXPECT_DOUBLE_EQ(places[0].coordinate.longitude, 30.15);
    EXPECT_TRUE(places[0].subtitle.empty()) << "towns are suggested";
    EXPECT_EQ(places[1].name, "Tarifa");
    EXPECT_TRUE(KLVApplePlacesSearchService::placesFromCitiesTable(nlohmann::json::object()).empty());
}

TEST(CitiesGazetteer, FileIsFoundWhereTheBootstrapPutsItAndAMissingOrBrokenOneGivesNone) {
    testing::TempDir dir{"kelvra-cities"};
    const std::string before = std::getenv("KELVRA_CITIES") ? std::getenv("KELVRA_CITIES") : "";
    ::setenv("KELVRA_CITIES", dir.path().c_str(), 1);
    const auto path = KLVApplePlacesSearchService::citiesFilePath();
    ::setenv("KELVRA_CITIES", before.c_str(), 1);
    EXPECT_EQ(path, dir / "cities.json");
    EXPECT_TRUE(KLVApplePlacesSearchService::placesFromCitiesFile(path).empty()) << "missing";
    std::ofstream(path) << R"([{"name": "Kitee", "lat": "62.1", "lng": "30.15"}])";
    EXPECT_EQ(KLVApplePlacesSearchService::placesFromCitiesFile(path).size(), 1u);
    std::ofstream(path) << R"([{"name": "Kit)";
    EXPECT_TRUE(KLVApplePlacesSearchService::placesFromCitiesFile(path).empty()) << "cut short";
}

}  // namespace
}  // namespace kelvra
