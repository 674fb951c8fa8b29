/*
 * Checks what is handed to the link attribution SDK when a spot or a weather station is shared,
 * and what comes back as the short link. The fixture installs its own strings, a virtual clock and
 * a sharer, and services are built on top of them, so texts, timestamps and user metadata are
 * predictable. Content tests call the service without an SDK. Link tests pass one in and wait for
 * the promise: a recording SDK for the successful path, and one with preset answers for failures.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/spot/detail/klv_spot_sharing_service.h"
#include "platform/foundation/localized_strings.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Metadata = std::vector<std::pair<std::string, std::string>>;

// Sets just the ID and the name; the other fields keep their defaults.
KLVSpotViewModel item(std::string id, std::string name) {
    KLVSpotViewModel spot;
    spot.ID = std::move(id);
    spot.name = std::move(name);
    return spot;
}

// Answers every short-link request with what the test set, on a background queue.
class AnsweringSDK final : public DeepLinkAttributionSDK {
public:
    std::optional<std::string> link;
    std::optional<Error> error;

    // The link and the error are read when the queued job runs, not when the request is made, so a
    // test sets both before sharing. The job holds a bare this, so the SDK has to live until the
    // handler has run.
    void getShortURL(const DeepLinkContent&, const DeepLinkProperties&, ShortURLHandler handler) override {
        globalQueue(QualityOfService::Background).async([this, handler] { handler(link, error); });
    }
    void delayInitToCheckForSearchAds() override {}
    void initSession(const nlohmann::json&, Handler) override {}
    bool openURL(const std::string&, const nlohmann::json&) override { return false; }
    bool handleDeepLink(const std::string&) override { return false; }
    bool continueUserActivity(const nlohmann::json&) override { return false; }
    void handlePushNotification(const nlohmann::json&) override {}
};

class SpotSharing : public ::testing::Test {
protected:
    void SetUp() override { strings(kDescriptions); }
    // The installed strings are global to the process, so they are dropped here to keep them from
    // leaking into the next test.
    void TearDown() override { LocalizedStrings::install(nullptr); }

    // The first format is for spots, the second for stations.
    static constexpr std::pair<const char*, const char*> kDescriptions{"Forecast for %@", "Live wind at %@"};
    // Replaces the whole installed table, so a test can call it again halfway to switch the
    // translation.
    void strings(std::pair<const char*, const char*> descriptions) {
        LocalizedStrings::install(std::make_shared<const LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"branch_share_spot_title", "Wind on KelvraPRO"},
               {"branch_share_spot_description_s", descriptions.first},
               {"branch_share_meteostation_description__s", descriptions.second},
               {"unknown_error", "Unknown error"}}}},
            "en")));
    }
    // The sharer is fetched through a callback, so a later change to the fixture's sharer is seen
    // by a service that already exists. The callback captures this, so the service must not
    // outlive the fixture.
    KLVSpotSharingService service(std::shared_ptr<DeepLinkAttributionSDK> sdk = nullptr) {
        return KLVSpotSharingService(std::move(sdk), [this] { return sharer; });
    }

    // Time stands still at this second until a test advances it, which is why the expected image
    // URL ends in ts=1700000000.
    testing::ScopedVirtualClock clock{1'700'000'000.0};
    KLVSpotSharingService::Sharer sharer{"u-17", "kiter"};
};

TEST_F(SpotSharing, DescribesASpotAndAStation) {
    const auto kiteBay = item("42", "Kite & Surf Bay");
    const auto station = item("m/7", "Tarifa Pier");
    struct Case {
        const char* name;
        DeepLinkContent content;
        DeepLinkContent expected;
    };
    // IDs and names are escaped in web addresses and kept raw elsewhere: "Kite & Surf Bay" becomes
    // Kite%20%26%20Surf%20Bay, and the slash of "m/7" becomes %2F in the address while meteoID and
    // the canonical identifier keep it. A station has no image.
    const Case cases[] = {
        {"spot", service().contentForSpot(kiteBay),
         {"spot/42", "Wind on KelvraPRO", "Forecast for Kite & Surf Bay",
          "http://www.kelvrapro.example/forecastImagePNG/spot/42?ts=1700000000",
          Metadata{{"action", "openSpot"},
                   {"spotID", "42"},
                   {"$desktop_url", "http://www.kelvrapro.example/forecast/spot/42/Kite%20%26%20Surf%20Bay"},
                   {"userId", "u-17"},
                   {"userName", "kiter"}}}},
        {"station", service().contentForMeteostation(station),
         {"meteostation/m/7", "Wind on KelvraPRO", "Live wind at Tarifa Pier", std::nullopt,
          Metadata{{"action", "openMeteoStation"},
                   {"meteoID", "m/7"},
                   {"$desktop_url", "https://stations.kelvrapro.example/meteostations/m%2F7"},
                   {"userId", "u-17"},
                   {"userName", "kiter"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.content.canonicalIdentifier, c.expected.canonicalIdentifier);
        EXPECT_EQ(c.content.title, c.expected.title);
        EXPECT_EQ(c.content.contentDescription, c.expected.contentDescription);
        EXPECT_EQ(c.content.imageURL, c.expected.imageURL);
        // The metadata is a vector of pairs, so the order of the entries counts as well as their
        // values.
        EXPECT_EQ(c.content.metadata, c.expected.metadata);
    }
    const auto properties = KLVSpotSharingService::linkProperties();
    EXPECT_EQ(properties.channel, "ios_share");
    EXPECT_EQ(properties.feature, "share");
}

TEST_F(SpotSharing, TranslatedDescriptionsAndTheSharersName) {
    struct Case {
        const char* name;
        const char* format;
        std::optional<std::string> nickname;
        std::string description;
        bool userName;
    };
    // Covers a format using %s in place of %@, a format with no placeholder, which comes through
    // unchanged, and an empty nickname, which counts the same as none: userName is then left out
    // rather than sent empty.
    const Case cases[] = {
        {"a translation with %s", "Prognose für %s", "kiter", "Prognose für Kite & Surf Bay", true},
        {"neither placeholder", "A forecast", std::nullopt, "A forecast", false},
        {"an empty nickname", "%@", "", "Kite & Surf Bay", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strings({c.format, c.format});
        sharer.chatNickname = c.nickname;
        const auto content = service().contentForSpot(item("42", "Kite & Surf Bay"));
        EXPECT_EQ(content.contentDescription, c.description);
        // The user ID is sent whether or not there is a nickname.
        EXPECT_EQ(content.metadataValue("userId"), std::optional<std::string>("u-17"));
        EXPECT_EQ(content.metadataValue("userName").has_value(), c.userName);
    }
}

TEST_F(SpotSharing, EachShareStampsTheImageWithTheTimeOfSharing) {
    const auto spot = item("42", "Bay");
    const auto first = service().contentForSpot(spot).imageURL;
    // One second is the resolution of the stamp, so this is the smallest step that changes the
    // URL: 1700000000 becomes 1700000001.
    clock.advance(1);
    const auto second = service().contentForSpot(spot).imageURL;
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(second->substr(second->find("?ts=")), "?ts=1700000001");
}

TEST_F(SpotSharing, TheShortLinkOpensTheSharedItemAndCarriesNoSharer) {
    auto sdk = std::make_shared<RecordingDeepLinkAttributionSDK>();
    std::vector<nlohmann::json> opened;
    // The handler is registered before any link is opened and collects the parameters each opening
    // delivers. It writes to a local by reference, so the vector must outlive the SDK's use of it.
    sdk->initSession(nullptr, [&](const std::optional<nlohmann::json>& params, const std::optional<Error>&) {
        if (params) opened.push_back(*params);
    });
    auto sharing = service(sdk);
    auto spotLink = awaitSettled(sharing.shareSpot(item("42", "Kite & Surf Bay")));
    // The space in this ID tests the round trip: it is written as m%207 in the link and must come
    // back as "m 7" when the link is opened.
    auto stationLink = awaitSettled(sharing.shareMeteostation(item("m 7", "Pier")));
    ASSERT_TRUE(spotLink.value() && stationLink.value());
    EXPECT_EQ(*spotLink.value(), "kelvraapp://open?action=openSpot&spotID=42");
    EXPECT_EQ(*stationLink.value(), "kelvraapp://open?action=openMeteoStation&meteoID=m%207");

    // The attribution service was told everything, the sharer included.
    const auto calls = sdk->calls("getShortURL");
    // Stops the test here if a call is missing, since the lines below index into the list.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments["metadata"]["userId"], "u-17");
    EXPECT_EQ(calls[0].arguments["channel"], "ios_share");
    // The second call is the station's; its absent image is recorded as a JSON null.
    EXPECT_TRUE(calls[1].arguments["imageURL"].is_null());

    // The opening order, spot and then station, fixes the order expected in opened.
    EXPECT_TRUE(sdk->openURL(*spotLink.value(), nullptr));
    EXPECT_TRUE(sdk->openURL(*stationLink.value(), nullptr));
    EXPECT_EQ(opened, (std::vector<nlohmann::json>{{{"action", "openSpot"}, {"spotID", "42"}},
                                                   {{"action", "openMeteoStation"}, {"meteoID", "m 7"}}}));
}

TEST_F(SpotSharing, AFailedShortLinkRejects) {
    struct Case {
        const char* name;
        std::optional<std::string> link;
        std::optional<Error> error;
        std::string domain;
        std::int64_t code;
    };
    // An error from the SDK reaches the caller with its domain and code intact. An answer without
    // an error but also without a usable link, either malformed or absent, is rejected with the
    // service's own domain and code.
    const Case cases[] = {
        {"the service's error", std::nullopt, Error::make("NSURLErrorDomain", -1009, "offline"), "NSURLErrorDomain", -1009},
        {"a link that is not a URL", "not a link", std::nullopt, "KLVAPIErrorDomain", 2147483647},
        {"neither", std::nullopt, std::nullopt, "KLVAPIErrorDomain", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sdk = std::make_shared<AnsweringSDK>();
        sdk->link = c.link;
        sdk->error = c.error;
        // The service is a temporary that lives to the end of this statement, so it is still there
        // while awaitSettled waits for the background answer.
        auto promise = awaitSettled(service(sdk).shareSpot(item("42", "Bay")));
        ASSERT_TRUE(promise.error());
        EXPECT_EQ(promise.error()->domain, c.domain);
        EXPECT_EQ(promise.error()->code, c.code);
    }
}

}  // namespace
}  // namespace kelvra
