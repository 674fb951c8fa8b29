// The deep-link package's reading of the application's own links, and the search index.
#include <gtest/gtest.h>

#include "platform/services/app_sdks.h"
#include "platform/services/searchable_index.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// The scheme is matched without regard to case. In the second link %20 becomes a space, "+" stays
// as it is, "=7" is dropped for want of a name and "flag" gets an empty value. Of a=1&a=2 the last
// wins, and "#frag" is not part of it.
TEST(DeepLinkAttribution, ReadsTheQueryOfTheApplicationsOwnLinks) {
    struct Case {
        const char* url;
        // nullopt means that the link is not the application's; an empty object means that it is,
        // but carries no usable parameters.
        std::optional<nlohmann::json> params;
    } cases[] = {
        {"kelvraapp://open?action=openSpot&spotID=42", nlohmann::json{{"action", "openSpot"}, {"spotID", "42"}}},
        {"KelvraApp://open?name=Lake%20Garda&x=a+b&&=7&flag", nlohmann::json{{"name", "Lake Garda"}, {"x", "a+b"}, {"flag", ""}}},
        {"kelvraapp://open?a=1&a=2#frag", nlohmann::json{{"a", "2"}}},
        {"kelvraapp://open", nlohmann::json::object()},
        {"kelvraapp://open?bad=%FF", nlohmann::json::object()},  // not UTF-8: dropped
        {"https://example.com/?action=openSpot", std::nullopt},
        {"kelvra://open?action=x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DeepLinkAttributionSDK::parametersFromURL(c.url), c.params) << c.url;
}

TEST(DeepLinkAttribution, HandsTakenLinksToTheSessionHandler) {
    RecordingDeepLinkAttributionSDK sdk;
    std::vector<nlohmann::json> delivered;
    sdk.initSession(nullptr, [&](const std::optional<nlohmann::json>& p, const std::optional<Error>&) {
        // A call without parameters would be kept as a JSON null, so it would show up in the final
        // comparison.
        delivered.push_back(p.value_or(nullptr));
    });
    EXPECT_TRUE(sdk.openURL("kelvraapp://open?action=map", nlohmann::json::object()));
    EXPECT_FALSE(sdk.handleDeepLink("mailto:someone@example.com"));
    EXPECT_TRUE(sdk.continueUserActivity({{"activityType", "NSUserActivityTypeBrowsingWeb"},
                                          {"webpageURL", "kelvraapp://open?action=openChat"}}));
    EXPECT_FALSE(sdk.continueUserActivity({{"activityType", "NSUserActivityTypeBrowsingWeb"},
                                           {"webpageURL", "https://example.com"}}));
    // The two refused links returned false and left nothing here. The handler has run by now
    // without the run loop being turned.
    EXPECT_EQ(delivered, (std::vector<nlohmann::json>{{{"action", "map"}}, {{"action", "openChat"}}}));
}

TEST(SearchableIndex, FindsItemsByTheirWordsAndReplacesThemByIdentifier) {
    testing::TempDir dir;
    SearchableIndex index(dir / "index.sqlite");
    // Starts with an error in it, so the check below passes only if the completion has run, and
    // with no error.
    std::optional<Error> failure{Error{}};
    index.indexSearchableItems({{"42", "spot", kUTTypeJPEG, "Tarifa Beach", "Spot", {"Tarifa", "Beach"}},
                                {"st1", "meteostation", kUTTypeImage, "Tarifa Port", "Weather station", {"Tarifa", "Port"}},
                                {"7", "spot", kUTTypeJPEG, "Lake Garda", "Spot", {"Lake", "Garda"}}},
                               [&](const std::optional<Error>& e) { failure = e; });
    EXPECT_FALSE(failure);
    // Part of a word in lower case is enough: "tarif" finds both Tarifa items.
    auto tarifa = index.search("tarif");
    ASSERT_TRUE(tarifa);
    EXPECT_EQ(tarifa->size(), 2u);
    // Each word must match, so the beach drops out and the port remains.
    auto both = index.search("Tarifa port");
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 1u);
    EXPECT_EQ(both->front().uniqueIdentifier, "st1");
    EXPECT_EQ(both->front().keywords, (std::vector<std::string>{"Tarifa", "Port"}));
    // Query syntax in the text is only words.
    for (const char* text : {"\"", "Tarifa OR", "NEAR(a b)", "*", "col:x", "'); DROP TABLE items; --"}) {
        EXPECT_TRUE(index.search(text)) << text;
    }
    // Identifier "7" is in the index already. The item is replaced, so the count stays at 3 and
    // the old word "Lake" finds nothing.
    index.indexSearchableItems({{"7", "spot", kUTTypeJPEG, "Garda North", "Spot", {"Garda", "North"}}});
    ASSERT_TRUE(index.count());
    EXPECT_EQ(*index.count(), 3u);
    EXPECT_EQ(index.search("Lake")->size(), 0u);
}

}  // namespace
}  // namespace kelvra
