// The key-value store client against the development backend, which checks every checksum.

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/core/yq_session.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_services_config.h"
#include "app/data/yq_pilot.h"
#include "data_net_support.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/run_loop.h"
#include "recorder.h"

namespace kelvra::testing {
namespace {

// Writes and reads values through the shared store client, and checks both the results and the
// requests as the backend received them. write() and read() turn the callback interface into plain
// calls by pumping the main queue until one of the two callbacks has set done. The request log is
// emptied before each test, so counts and indexes refer to that test's own traffic. Other tests
// post by hand, provoke faults on clients of their own, and follow the session's settings into the
// store.
class YQPilotNetTest : public ::testing::Test {
protected:
    void SetUp() override { clearReceivedRequests(); }

    // Runs the main queue until the write has succeeded or failed.
    bool write(const std::string& key, const nlohmann::json& value, const std::optional<std::string>& secret) {
        bool done = false, ok = false;
        pilot.writeKey(
            key, value, secret, [&] { done = ok = true; }, [&](const std::optional<Error>&) { done = true; });
        RunLoop::runUntil([&] { return done; });
        // Stays false when the write failed and also when the wait ended without a callback.
        return ok;
    }

    // An empty result means that the read failed. A JSON null is a real result: the read succeeded
    // and found nothing.
    std::optional<nlohmann::json> read(const std::string& key, const std::optional<std::string>& secret) {
        bool done = false;
        std::optional<nlohmann::json> value;
        pilot.readValue(
            key, secret, [&](const nlohmann::json& v) { done = true, value = v; },
            [&](const std::optional<Error>&) { done = true; });
        RunLoop::runUntil([&] { return done; });
        return value;
    }

    YQPilot& pilot = YQPilot::sharedInstance();
};

TEST_F(YQPilotNetTest, WriteAndReadBackWithChecksums) {
    // The JSON library keeps object keys sorted, so the text sent has "language" before
    // "windSpeedUnit" whatever the order here.
    const nlohmann::json value = {{"windSpeedUnit", 1}, {"language", "de"}};
    ASSERT_TRUE(write("prefs/a", value, "s3cret"));
    // The object comes back as a JSON string holding its text, not as an object, so a caller has
    // to parse it once more.
    EXPECT_EQ(read("prefs/a", "s3cret"), nlohmann::json(R"({"language":"de","windSpeedUnit":1})"));
    // Another secret finds nothing, which is a success with null.
    EXPECT_EQ(read("prefs/a", "other"), nlohmann::json());

    const auto writes = receivedRequests("/kvs/write");
    ASSERT_EQ(writes.size(), 1u);
    const auto& sent = writes[0];
    EXPECT_EQ(sent["method"], "POST");
    EXPECT_EQ(sent["params"]["userID"], kTestUserID);
    EXPECT_EQ(sent["params"]["value"], R"({"language":"de","windSpeedUnit":1})");
    // The checksum covers key, value text and secret joined in this order with nothing between
    // them.
    EXPECT_EQ(sent["params"]["checksum"],
              YQPilot::checksumForString(std::string("prefs/a") + R"({"language":"de","windSpeedUnit":1})" + "s3cret"));
    // Looks at the raw body because the parsed parameters no longer show the order of the fields
    // or the encoded slash.
    EXPECT_TRUE(sent["body"].get<std::string>().starts_with("key=prefs%2Fa&secret=s3cret&checksum="));
    EXPECT_EQ(sent["headers"]["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(YQPilotNetTest, WithoutSecretAndWithTexts) {
    ASSERT_TRUE(write("aaid/u-1001", "0F8F-é", std::nullopt));
    EXPECT_EQ(read("aaid/u-1001", std::nullopt), "0F8F-é");
    const auto writes = receivedRequests("/kvs/write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["params"]["secret"], "");
    // Without a secret nothing is added to the text: "aaid/u-1001" followed directly by "0F8F-é".
    // The text value goes in without JSON quotes.
    EXPECT_EQ(writes[0]["params"]["checksum"], YQPilot::checksumForString("aaid/u-10010F8F-é"));
}

TEST_F(YQPilotNetTest, ChecksumOfOtherTextsIsRefused) {
    // A plain HTTP client is needed here, since YQPilot computes the checksum itself and could not
    // send a wrong one.
    httplib::Client client(backend().host(), backend().port());
    const std::string forged = digest::sha256Hex("key" + std::string("value"));
    auto result = client.Post("/kvs/write?userID=u-1001", "key=key&secret=&value=value&checksum=" + forged,
                              "application/x-www-form-urlencoded");
    // Only says that a reply came. The refusal itself is in the description in the reply's body.
    ASSERT_TRUE(result);
    EXPECT_EQ(nlohmann::json::parse(result->body)["description"], "checksum does not match");
}

TEST_F(YQPilotNetTest, FailuresAndTheirQueues) {
    // A reply that is not JSON: the parse error, on the operation's own queue.
    const std::string base = *KLVBackendURLOverride();
    YQPilot malformed(base + "/kvs/read?_fault=malformed", base + "/kvs/write");
    Recorder<std::pair<bool, bool>> failures;  // (has error, on main thread)
    malformed.readValue("k", std::nullopt, [](const nlohmann::json&) {},
                        [&](const std::optional<Error>& e) { failures.add({e.has_value(), MainQueue::shared().isCurrent()}); });
    // This callback does not need the main queue, so the recorder can simply wait for it. The
    // dropped transfer further down reports on the main queue and therefore needs
    // RunLoop::runUntil.
    ASSERT_TRUE(failures.waitForCount(1));
    EXPECT_EQ(failures.values()[0], std::make_pair(true, false));

    // A failed transfer: on the main queue.
    YQPilot dropped(base + "/kvs/read?_fault=reset", base + "/kvs/write");
    dropped.readValue("k", std::nullopt, [](const nlohmann::json&) {},
                      [&](const std::optional<Error>& e) { failures.add({e.has_value(), MainQueue::shared().isCurrent()}); });
    ASSERT_TRUE(RunLoop::runUntil([&] { return failures.size() == 2; }));
    EXPECT_EQ(failures.values()[1], std::make_pair(true, true));

    // A value that is not valid JSON text fails at once and sends nothing.
    std::optional<Error> refused;
    // These two bytes are not valid UTF-8, so no JSON text can be made of them. The error comes
    // before writeKey() returns, which is why nothing is pumped before the checks.
    pilot.writeKey("k", nlohmann::json::array({std::string("\xff\xfe")}), std::nullopt, [] {},
                   [&](const std::optional<Error>& e) { refused = e; });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(receivedRequests("/kvs/write").empty());
}

TEST_F(YQPilotNetTest, SessionSettingsMirrorWritesThroughTheStore) {
    KLVInstallBackendHooks();
    YQSession::session()->saveUsersSettings();
    ASSERT_TRUE(RunLoop::runUntil([] { return !receivedRequests("/kvs/write").empty(); }));
    EXPECT_EQ(receivedRequests("/kvs/write")[0]["params"]["key"], "userSettings/u-1001");
    // The secret differs for each user: the configured prefix followed by the user ID.
    const std::string secret = KLVServicesConfig::value("userSettingsSecretPrefix") + kTestUserID;
    std::optional<nlohmann::json> stored;
    // Seeing the request in the log does not yet prove that the value can be read, so the read is
    // repeated until a text comes back. A null, meaning nothing stored yet, keeps the loop going.
    ASSERT_TRUE(RunLoop::runUntil([&] {
        stored = read("userSettings/u-1001", secret);
        return stored && stored->is_string();
    }));
    const auto settings = nlohmann::json::parse(stored->get<std::string>());
    EXPECT_EQ(settings.size(), 8u);
    // The key has this spelling in the stored data, so changing it would change the format.
    EXPECT_TRUE(settings.contains("distanceUint"));
}

}  // namespace
}  // namespace kelvra::testing
