// The consent service over the application's backend client against the development backend: the
// acceptance names the user by the id the client sends (percent-encoded on the wire), a success
// marks it delivered, and a reset connection leaves it to be sent again.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_features.h"
#include "app/settings/gdpr/klv_gdpr_service.h"
#include "devbackend_fixture.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/url_session.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

// The program's development backend is registered once, beside the colour profile tests.

std::shared_ptr<KLVGDPRService> serviceOver(UserDefaults& defaults, const std::string& fault, const std::string& userID) {
    std::shared_ptr<net::URLSession> session;
    if (!fault.empty()) {
        auto config = net::URLSessionConfiguration::defaultConfiguration();
        config.httpAdditionalHeaders.setValue(fault, "X-Devbackend-Fault");
        session = net::URLSession::create(config);
    }
    auto features = std::make_shared<KLVAPIFeatures>(KLVAPI::create(session));
    KLVGDPRService::Backend backend;
    backend.sendGDPRAccepted = [features](const std::string& id, auto success, auto error) {
        features->sendGDPRAcceptedForUserID(id, std::move(success), std::move(error));
    };
    backend.userID = [userID] { return userID; };
    return std::make_shared<KLVGDPRService>(defaults, std::move(backend));
}

TEST(GDPRServiceNet, TheAcceptanceReachesTheBackendOnceConfirmed) {
    TempDir dir;
    UserDefaults defaults(dir / "defaults.json");
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));

    auto failing = serviceOver(defaults, "reset", "user 1");
    failing->setGdprAccepted(true);
    EXPECT_TRUE(RunLoop::runUntil(
        [&] {
            for (const auto& r : log->records())
                if (r.message.rfind("[GDPR] Can' sent GDPRAccepted with error ", 0) == 0) return true;
            return false;
        },
        30));
    EXPECT_FALSE(failing->gdprSent());

    const std::string id = "a b&c=d/é";
    auto service = serviceOver(defaults, "", id);
    service->sendGDPRAcceptedIfNeeded();  // accepted before: sent again
    EXPECT_TRUE(RunLoop::runUntil([&] { return service->gdprSent(); }, 30));
    const auto received = DevBackendEnvironment::backend().receivedParams("saveUserGDPRagreement");
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().value("userID", std::string()), id);
    // A completion holds its service while it runs, and the service writes to `defaults`: both
    // completions end before `defaults` does.
    EXPECT_TRUE(RunLoop::runUntil([&] { return failing.use_count() == 1 && service.use_count() == 1; }, 30));
    KlvLog::setDefault(nullptr);
}

}  // namespace
}  // namespace kelvra::testing
