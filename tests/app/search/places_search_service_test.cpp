// Place suggestions over a small gazetteer of towns and streets: streets are left out, the same
// query twice answers twice, an answer to a replaced query is dropped, and a resolved place is
// named as the suggestion. The GeoNames cities list: its entries as places and where it is found;
// the shared search reads its places once, on a worker, ahead of the first query.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>


#include "app/search/klv_apple_places_search_service.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Exercises place suggestions from the parsing of a cities list up to the answer a caller
// receives. A places provider feeds a LocalSearch, which matches names by their beginning, and the
// service turns the matches into suggestions or resolves one into a place. Answers come through
// callbacks, so the tests pump the run loop or wait on it before looking at them. The fixture owns
// a private search, while the warm-up test works on the shared one and has to take its provider
// out again.
class PlacesSearchServiceTest : public ::testing::Test {
protected:
    PlacesSearchServiceTest() {
        search_.setPlacesProvider([] {
            // An empty subtitle marks a town. Three entries begin with "Tarifa", of which two
            // carry a subtitle, so a query for "tar" can show what is left out.
            return std::vector<LocalSearchPlace>{
                {"Tarifa", {36.01, -5.60}, ""},
                {"Tarifa Harbour Road", {36.00, -5.61}, "Tarifa"},
                {"Tarifa", {36.02, -5.59}, "Cádiz"},
                {"Torbole", {45.87, 10.87}, ""},
            };
        });
    }

    // One inner list per callback, so the size counts answers, even those without a suggestion.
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

    // Members are constructed in the order of declaration, and service_ is built from search_, so
    // search_ has to stay first.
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
    // Sent before any pump, so the answer for "tar" is still outstanding when "tor" replaces it.
    service_.spotSuggestionsByQuery("tor", record());
    pump();
    ASSERT_EQ(answers.size(), 1u) << "the answer to the replaced query is dropped";
    EXPECT_EQ(answers[0], std::vector<std::string>{"Torbole"});

    answers.clear();
    service_.spotSuggestionsByQuery("tor", record());
    // The same text again does not count as a replacement: both callbacks run, which gives two
    // answers.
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
    // The name is the text that was asked for, "torb", not the gazetteer's "Torbole"; the
    // coordinate is the gazetteer's.
    EXPECT_EQ(resolved->name, "torb");
    EXPECT_DOUBLE_EQ(resolved->lat, 45.87);
    EXPECT_DOUBLE_EQ(resolved->lon, 10.87);

    // Emptied so that the place found above cannot be taken for an answer to the next request.
    resolved.reset();
    service_.spotForSuggestion("Atlantis", [&](const std::optional<KLVSpotViewModel>& spot, const std::optional<Error>& e) {
        resolved = spot;
        failure = e;
    });
    pump();
    EXPECT_FALSE(resolved);
    // The error also proves that the callback ran, since resolved was already empty before the
    // call.
    EXPECT_TRUE(failure);
}

TEST(CitiesGazetteer, EntriesWithANameAndACoordinateOnTheGlobeBecomePlaces) {
    const auto places = KLVApplePlacesSearchService::placesFromCitiesText(R"([
        {"name": "Kitee", "lat": "62.1", "lng": "30.15", "country": "FI"},
        {"lng": -5.6, "admin": {"code": [1, "x"]}, "name": "Tarifa", "lat": 36.01},
        {"name": "Kilo\u00e9", "lat": "1e1", "lng": "-2"},
        {"name": "", "lat": "1", "lng": "2"},
        {"name": "Nowhere", "lat": "91", "lng": "0"},
        {"name": "Halfway", "lat": "12.5x", "lng": "0"},
        {"name": "Unset", "lat": null, "lng": "0"},
        {"name": 7, "lat": "1", "lng": "2"},
        {"name": "Lost", "lat": "10"},
        "Kiten", [1, 2], 3
    ])");
    // A bad entry costs only itself: the three good ones survive, in the order of the list.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].name, "Kitee");
    EXPECT_DOUBLE_EQ(places[0].coordinate.latitude, 62.1);
    EXPECT_DOUBLE_EQ(places[0].coordinate.longitude, 30.15);
    EXPECT_TRUE(places[0].subtitle.empty()) << "towns are suggested";
    EXPECT_EQ(places[1].name, "Tarifa") << "the order of the keys does not matter";
    EXPECT_DOUBLE_EQ(places[1].coordinate.longitude, -5.6);
    EXPECT_EQ(places[2].name, "Kilo\xc3\xa9") << "escapes are read";
    EXPECT_DOUBLE_EQ(places[2].coordinate.latitude, 10);
}

TEST(CitiesGazetteer, TextThatIsNotAWholeArrayGivesNone) {
    // Unlike a bad entry, a broken array voids everything: the second to last and third texts hold
    // a complete Kitee entry, yet give nothing because the closing bracket is missing or text
    // follows it.
    for (const char* text : {"{}", "", "[{\"name\": \"Kitee\", \"lat\": \"62.1\", \"lng\": \"30.15\"}",
                             "[{\"name\": \"Kitee\", \"lat\": \"62.1\", \"lng\": \"30.15\"}] x", "[{\"name\": \"Kit"}) {
        EXPECT_TRUE(KLVApplePlacesSearchService::placesFromCitiesText(text).empty()) << text;
    }
}

// The places are looked up by their folded names, whatever order the list came in: every name that
// begins with the text, shortest first, then alphabetically, equal names in the list's order.
TEST(LocalSearchIndex, FindsEveryNameBeginningWithTheTextShortestFirst) {
    LocalSearch search;
    search.setPlacesProvider([] {
        return std::vector<LocalSearchPlace>{
            {"Zaragoza", {41.6, -0.9}, ""},  {"Tarragona", {41.1, 1.2}, ""}, {"Tábua", {40.4, -8.0}, ""},
            {"Tarifa", {36.0, -5.6}, "Cádiz"}, {"Ta Xbiex", {35.9, 14.5}, ""}, {"Tarifa", {36.0, -5.6}, ""},
            {"Santa", {1.0, 1.0}, ""},        {"TAB", {2.0, 2.0}, ""},
        };
    });
    // Case and accents are folded on both sides, so "TÁB" finds TAB and Tábua. For "ta" the
    // lengths run 3, 5, 6, 6, 8, 9, and the two Tarifas keep the order of the list. "ant" occurs
    // inside Santa but does not begin it, so it finds nothing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"ta", {"TAB", "Tábua", "Tarifa/Cádiz", "Tarifa", "Ta Xbiex", "Tarragona"}},
        {"TÁB", {"TAB", "Tábua"}},
        {"tarif", {"Tarifa/Cádiz", "Tarifa"}},
        {"ant", {}},
        {"zz", {}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<std::string> got;
        search.completions(text, [&](const std::vector<LocalSearchCompletion>& found) {
            // The subtitle is appended after a slash because the two Tarifas could not be told
            // apart by title.
            for (const auto& c : found) got.push_back(c.title + (c.subtitle.empty() ? "" : "/" + c.subtitle));
        });
        // The callback writes to got, which lives for one round of the loop, so the answer has to
        // be delivered within that round.
        pump();
        EXPECT_EQ(got, expected) << text;
    }
}

// The shared search's places are read once, on a worker, when the search screen asks for them
// ahead of the first query; the query then answers from what was read.
TEST(PlacesWarmUp, ReadsThePlacesOnceOffTheMainThread) {
    auto& service = KLVApplePlacesSearchService::sharedInstance();
    const auto mainThread = std::this_thread::get_id();
    // Atomic because the provider runs on a worker while this thread polls the values.
    std::atomic<int> reads{0};
    std::atomic<bool> readOnMain{false};
    LocalSearch::shared().setPlacesProvider([&] {
        readOnMain = std::this_thread::get_id() == mainThread;
        ++reads;
        return std::vector<LocalSearchPlace>{{"Tarifa", {36.01, -5.60}, ""}};
    });
    KLVApplePlacesSearchService::warmUp();
    // The second call must not cause a second read; the count is checked after the query, so a
    // read started by the query would show too.
    KLVApplePlacesSearchService::warmUp();
    ASSERT_TRUE(RunLoop::runUntil([&] { return reads.load() > 0; }, 30));
    std::vector<std::string> names;
    bool answered = false;
    service.spotSuggestionsByQuery("tar", [&](const std::vector<KLVSpotViewModel>& spots) {
        for (const auto& spot : spots) names.push_back(spot.name);
        answered = true;
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return answered; }, 30));  // worked out on the search's worker
    EXPECT_EQ(names, std::vector<std::string>{"Tarifa"});
    EXPECT_EQ(reads.load(), 1);
    EXPECT_FALSE(readOnMain.load());
    // The provider refers to locals of this test, so it must not stay in the shared search after
    // they are gone.
    LocalSearch::shared().setPlacesProvider({});
}

TEST(CitiesGazetteer, FileIsFoundWhereTheBootstrapPutsItAndAMissingOrBrokenOneGivesNone) {
    testing::TempDir dir{"kelvra-cities"};
    // Copied into a string at once, since setenv may invalidate the pointer that getenv returned.
    const std::string before = std::getenv("KELVRA_CITIES") ? std::getenv("KELVRA_CITIES") : "";
    ::setenv("KELVRA_CITIES", dir.path().c_str(), 1);
    // Taken while the variable names the temporary directory; the variable holds a directory, and
    // the file name is added to it.
    const auto path = KLVApplePlacesSearchService::citiesFilePath();
    ::setenv("KELVRA_CITIES", before.c_str(), 1);
    EXPECT_EQ(path, dir / "cities.json");
    EXPECT_TRUE(KLVApplePlacesSearchService::placesFromCitiesFile(path).empty()) << "missing";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read back.
    std::ofstream(path) << R"([{"name": "Kitee", "lat": "62.1", "lng": "30.15"}])";
    EXPECT_EQ(KLVApplePlacesSearchService::placesFromCitiesFile(path).size(), 1u);
    // Opening the stream again truncates the file, so the valid list is replaced, not extended.
    std::ofstream(path) << R"([{"name": "Kit)";
    EXPECT_TRUE(KLVApplePlacesSearchService::placesFromCitiesFile(path).empty()) << "cut short";
}

}  // namespace
}  // namespace kelvra
