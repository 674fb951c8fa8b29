#include "platform/services/analytics_clients.h"
#include "platform/services/crash_reporter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kelvra {
namespace {

// The sink is removed before the last call, so four calls are recorded but three lines are
// written.
TEST(ServiceClientsTest, RecordingClientsKeepCallsInOrderAndWriteDebugLines) {
    std::vector<std::string> lines;
    setServiceDebugLogSink([&](const std::string& line) { lines.push_back(line); });
    RecordingProductAnalyticsClient product;
    product.setUserId(std::nullopt);
    product.logEvent("launch", nullptr);
    product.identifyAdd("Number of launches", 1);
    // The sink refers to the local `lines`, so it must be gone before the test returns.
    setServiceDebugLogSink(nullptr);
    product.identifySet("device_model", "iPhone 11");  // recorded, no longer written

    EXPECT_EQ(product.calls(), (std::vector<ServiceCall>{
                                   {"product-analytics", "setUserId", {{"userId", nullptr}}},
                                   {"product-analytics", "logEvent", {{"name", "launch"}, {"properties", nullptr}}},
                                   {"product-analytics", "identifyAdd", {{"property", "Number of launches"}, {"amount", 1}}},
                                   {"product-analytics", "identifySet", {{"property", "device_model"}, {"value", "iPhone 11"}}},
                               }));
    // JSON objects keep their keys sorted, which is why "amount" is written before "property"
    // although the call names the property first.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(product-analytics setUserId {"userId":null})",
                         R"(product-analytics logEvent {"name":"launch","properties":null})",
                         R"(product-analytics identifyAdd {"amount":1,"property":"Number of launches"})",
                     }));
    EXPECT_EQ(product.calls("logEvent").size(), 1u);
    product.clear();
    EXPECT_TRUE(product.calls().empty());
}

// Repeated calls to shared() give the same recording client until install() puts another in its
// place.
TEST(ServiceClientsTest, SharedClientIsRecordingUntilAnotherIsInstalled) {
    auto first = CloudAnalyticsClient::shared();
    EXPECT_EQ(first, CloudAnalyticsClient::shared());
    EXPECT_NE(dynamic_cast<RecordingCloudAnalyticsClient*>(first.get()), nullptr);

    auto mine = std::make_shared<RecordingCloudAnalyticsClient>();
    CloudAnalyticsClient::install(mine);
    CloudAnalyticsClient::shared()->logEvent("x", nlohmann::json::object());
    EXPECT_EQ(mine->calls().size(), 1u);

    // Installing null drops `mine`; the next shared() makes a new client instead of returning
    // null.
    CloudAnalyticsClient::install(nullptr);
    auto fresh = CloudAnalyticsClient::shared();
    EXPECT_NE(fresh, mine);
    EXPECT_NE(fresh, nullptr);
}

// A second value for the same key replaces the first, so "b" is what remains.
TEST(ServiceClientsTest, TokenAttributionKeepsSessionCallbackParameters) {
    RecordingTokenAttributionClient client;
    client.addSessionCallbackParameter("userID", "a");
    client.addSessionCallbackParameter("userID", "b");
    EXPECT_EQ(client.sessionCallbackParameters(), (nlohmann::json{{"userID", "b"}}));
}

TEST(ServiceClientsTest, CrashReporterRecordsErrorsAndCustomEvents) {
    RecordingCrashReporter reporter;
    reporter.recordError(Error::make("D", 3, "broken"));
    // Attributes are nested under their own key in the record, so they cannot collide with the
    // event's "name".
    reporter.logCustomEvent("add_report", {{"a", 1}});
    ASSERT_EQ(reporter.calls().size(), 2u);
    EXPECT_EQ(reporter.calls()[0].arguments, (nlohmann::json{{"domain", "D"}, {"code", 3}, {"description", "broken"}}));
    EXPECT_EQ(reporter.calls()[1].arguments, (nlohmann::json{{"name", "add_report"}, {"attributes", {{"a", 1}}}}));
}

// Four threads of 250 calls must give exactly 1000 records; an append lost to a race would leave
// fewer. The calls are counted after the threads have been joined.
TEST(ServiceClientsTest, RecordingIsSafeFromManyThreads) {
    RecordingInstallAttributionClient client;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) client.trackEvent("e", nullptr);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(client.calls().size(), 1000u);
}

}  // namespace
}  // namespace kelvra
