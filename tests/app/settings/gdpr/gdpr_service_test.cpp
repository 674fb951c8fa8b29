// The consent service over user defaults of its own and a recording backend: when the acceptance
// and the shown event are sent, which replies count as delivered, and what a failure logs.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/settings/gdpr/klv_gdpr_service.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Runs the consent service against a backend that records requests and leaves them unanswered. A
// test takes the stored success or error block from a call and runs it, which decides when and how
// the backend replies. It then looks at the user defaults, at the log and at whether a repeated
// request goes out. Several services can be made over the same defaults, which shows what is kept
// in memory and what in the store.
class GDPRServiceTest : public ::testing::Test {
protected:
    struct Call {
        std::string what;
        KLVGDPRService::ReplyBlock success;
        KLVGDPRService::ErrorBlock error;
    };

    // The default log is shared by the whole process, so the recording one is put in before each
    // test and taken out afterwards.
    void SetUp() override { KlvLog::setDefault(std::make_shared<KlvLog>(log)); }
    void TearDown() override { KlvLog::setDefault(nullptr); }

    // The backend's functions capture the fixture, so a service must not be used after the test
    // has ended.
    std::shared_ptr<KLVGDPRService> makeService() {
        KLVGDPRService::Backend backend;
        backend.sendGDPRAccepted = [this](const std::string& userID, auto success, auto error) {
            calls.push_back({"accepted " + userID, std::move(success), std::move(error)});
        };
        backend.logEvent = [this](const std::string& event, auto success, auto error) {
            calls.push_back({"event " + event, std::move(success), std::move(error)});
        };
        backend.userID = [] { return std::string("u 42"); };
        return std::make_shared<KLVGDPRService>(defaults, std::move(backend));
    }

    // Must stay above the defaults: members are built in order, and the defaults file lies in this
    // directory.
    testing::TempDir dir;
    UserDefaults defaults{dir / "defaults.json"};
    std::vector<Call> calls;
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
};

TEST_F(GDPRServiceTest, TheAcceptanceIsSentUntilTheBackendAnswersSuccess) {
    struct Case {
        const char* what;
        std::optional<nlohmann::json> reply;  // none: the request failed
        bool sent;
    };
    // A reply counts as delivered when it is a dictionary whose status is "success". The array
    // case holds the same word but has no status key, so it does not count.
    const Case cases[] = {
        {"success", nlohmann::json{{"status", "success"}}, true},
        {"error status", nlohmann::json{{"status", "error"}}, false},
        {"no status", nlohmann::json::object(), false},
        {"not a dictionary", nlohmann::json::array({"success"}), false},
        {"failure", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)defaults.remove(KLVGDPRAcceptedKey);
        (void)defaults.remove(KLVGDPRSentToBackendKey);
        // The cases share one store and one log. Without this reset, and the removal of both keys,
        // a case would start with the previous one's acceptance already sent.
        calls.clear();
        log->clear();
        auto service = makeService();
        service->setGdprAccepted(true);
        EXPECT_EQ(defaults.boolValue(KLVGDPRAcceptedKey), true);
        // Setting the acceptance sends it at once, without a separate call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, "accepted u 42");
        if (c.reply) {
            calls[0].success(c.reply);
            // A reply that is not a success is not logged; the log gets an entry when the request
            // itself fails.
            EXPECT_TRUE(log->records().empty());
        } else {
            calls[0].error(Error::make("net", -1009, "offline"));
            const auto records = log->records();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].message, "[GDPR] Can' sent GDPRAccepted with error offline");
        }
        EXPECT_EQ(service->gdprSent(), c.sent);
        // Only an unconfirmed acceptance goes out again.
        service->sendGDPRAcceptedIfNeeded();
        EXPECT_EQ(calls.size(), c.sent ? 1u : 2u);
    }
}

TEST_F(GDPRServiceTest, NothingIsSentWithoutAcceptanceAndTheAcceptanceIsReadOnce) {
    auto service = makeService();
    service->sendGDPRAcceptedIfNeeded();
    // A refusal is written to the store but causes no request.
    service->setGdprAccepted(false);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(defaults.boolValue(KLVGDPRAcceptedKey), false);

    (void)defaults.setBool(KLVGDPRAcceptedKey, true);
    // A new service has nothing in memory, so its first question is answered from the store with
    // true. The later change to false in the store then goes unnoticed by it.
    auto fresh = makeService();
    EXPECT_TRUE(fresh->gdprAccepted());
    (void)defaults.setBool(KLVGDPRAcceptedKey, false);
    EXPECT_TRUE(fresh->gdprAccepted());  // answered from memory
    (void)defaults.setBool(KLVGDPRSentToBackendKey, true);
    EXPECT_TRUE(fresh->gdprSent());  // always read from the store
}

TEST_F(GDPRServiceTest, TheShownEventIsSentUntilDeliveredOnce) {
    auto service = makeService();
    service->sendGDPRShownIfNeeded();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "event gdpr_shown_ios");
    ASSERT_FALSE(log->records().empty());
    EXPECT_EQ(log->records()[0].message, "[GDPR] Sending event 'gdpr_shown_ios'");
    calls[0].error(Error::make("net", -1001, "timeout"));
    // A failed event must not leave the shown mark behind. The key may be missing altogether,
    // which counts as false here.
    EXPECT_FALSE(defaults.boolValue(KLVGDPRShownKey).value_or(false));

    service->sendGDPRShownIfNeeded();
    ASSERT_EQ(calls.size(), 2u);
    // An empty reply is enough here: unlike the acceptance, the event needs no status to count as
    // delivered.
    calls[1].success(nlohmann::json::object());
    EXPECT_EQ(defaults.boolValue(KLVGDPRShownKey), true);
    service->sendGDPRShownIfNeeded();
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
}  // namespace kelvra
