// The application against the development backend, as a person by Tarifa uses it: it starts on the
// home, opens a spot by a link and leaves it open for five minutes. Each screen keeps to the
// number of requests written beside it, and no request goes twice in the run: what the program
// holds, it does not ask for again.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "devbackend_fixture.h"
#include "launched_app.h"

namespace kelvra {
namespace {

// The program's backend is registered by start_up_net_test.cpp.

// What the backend may receive while each screen is shown (a screen's share of the run: the
// requests since the previous one began).
struct ScreenBudget {
    const char* screen;
    int budget;
};
constexpr ScreenBudget kBudgets[] = {
    {"home", 45},
    {"spot by a link", 38},
    {"five minutes on the spot", 5},
};

// One request as the backend saw it, without what says where the device was when it asked (a
// request that differs only in that asks for the same thing). An identity is keyed by its name:
// it may go again with another value, never with the value it had last.
std::string requestKey(const nlohmann::json& request) {
    auto params = request.value("params", nlohmann::json::object());
    if (!params.is_object()) params = nlohmann::json::object();
    params.erase("ulat");
    params.erase("ulon");
    const std::string method = params.value("method", "");
    if (method.rfind("analyticsSetUserIdentity", 0) == 0 && method != "analyticsSetUserIdentityAdd") {
        return method + " " + params.value("identityName", "");
    }
    return request.value("method", "") + " " + request.value("path", "") + " " + params.dump() + " " +
           request.value("body", "");
}

// What the request asked: for an identity its value, else nothing beyond the key.
std::string requestValue(const nlohmann::json& request) {
    const auto params = request.value("params", nlohmann::json::object());
    return params.is_object() ? params.value("identityValue", "") : std::string();
}

// The RPC method, or the path for everything else.
std::string requestName(const nlohmann::json& request) {
    const auto params = request.value("params", nlohmann::json::object());
    const std::string method = params.is_object() ? params.value("method", "") : "";
    return method.empty() ? request.value("path", "") : method;
}

class QuietNetwork : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KELVRA_LOCATION", "36.01,-5.60", 1); }
    void TearDown() override {
        Application::shared().reset();
        delegate.reset();
    }
    void run(double seconds) { entry_test::run(*delegate, clock, seconds); }
    // The requests since the last call, checked against `screen`'s budget and against every
    // request the run has sent so far.
    void account(const ScreenBudget& screen) {
        auto& backend = testing::DevBackendEnvironment::backend();
        const auto requests = backend.receivedRequests();
        const auto received = backend.receivedRequestCount();
        backend.clearReceivedRequests();
        ASSERT_EQ(received, static_cast<std::int64_t>(requests.size())) << "the journal overflowed";
        std::map<std::string, int> byName;
        for (const auto& request : requests) {
            ++byName[requestName(request)];
            const Sent sent{requestValue(request), screen.screen};
            if (auto [it, added] = seen.try_emplace(requestKey(request), sent); !added) {
                if (it->second.value == sent.value) {
                    ADD_FAILURE() << screen.screen << ": asked again (first on " << it->second.screen
                                  << "): " << request.value("target", "");
                }
                it->second = sent;
            }
        }
        std::string names;
        for (const auto& [name, count] : byName) names += " " + name + "=" + std::to_string(count);
        std::cout << screen.screen << ": " << requests.size() << " requests:" << names << "\n";
        EXPECT_LE(static_cast<int>(requests.size()), screen.budget) << screen.screen << ":" << names;
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<AppDelegate> delegate;
    struct Sent {
        std::string value;
        std::string screen;
    };
    std::map<std::string, Sent> seen;  // request → what it last asked, and on which screen
};

TEST_F(QuietNetwork, EachScreenKeepsToItsBudgetAndNoRequestGoesTwice) {
    testing::DevBackendEnvironment::backend().clearReceivedRequests();
    delegate = entry_test::launchInstallation("00000000-0000-4000-8000-000000000163");
    run(30);
    account(kBudgets[0]);
    ASSERT_TRUE(delegate->openURL(Application::shared(), "kelvraapp://open?action=openSpot&spotID=1",
                                  nlohmann::json::object()));
    run(30);
    account(kBudgets[1]);
    run(300);
    account(kBudgets[2]);
}

}  // namespace
}  // namespace kelvra
