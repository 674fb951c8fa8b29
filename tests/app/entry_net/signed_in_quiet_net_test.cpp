// A signed-in session whose avatar cannot be downloaded, on the home and a spot for a minute:
// the development backend's request journal shows the remote configuration asked for no more than
// its triggers allow and the avatar no more than its retry time allows.
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/core/yq_session.h"
#include "app/root/ztm_reveal_view_controller.h"
#include "devbackend_fixture.h"
#include "launched_app.h"
#include "platform/foundation/run_loop.h"

namespace kelvra {
namespace {

// The program's backend is registered by start_up_net_test.cpp.

using RequestCounts = std::map<std::string, int>;

void clearRequestJournal() { testing::DevBackendEnvironment::backend().clearReceivedRequests(); }

// Requests by RPC method, or by path for everything else.
RequestCounts journalCounts() {
    RequestCounts counts;
    for (const auto& request : testing::DevBackendEnvironment::backend().receivedRequests()) {
        const auto params = request.value("params", nlohmann::json::object());
        const std::string method = params.is_object() ? params.value("method", "") : "";
        ++counts[method.empty() ? request.value("path", "") : method];
    }
    return counts;
}

std::string describeCounts(const RequestCounts& counts) {
    std::string out;
    for (const auto& [name, count] : counts) out += name + "=" + std::to_string(count) + " ";
    return out;
}

class SignedInSession : public ::testing::Test {
protected:
    void SetUp() override {
        delegate = entry_test::launchInstallation("00000000-0000-4000-8000-000000000134");
        run(2);
    }
    void TearDown() override {
        if (auto user = YQSession::session()->authManager()) user->logout();
        run(1);
        Application::shared().reset();
        delegate.reset();
    }
    void run(double seconds) { entry_test::run(*delegate, clock, seconds); }
    void signIn() {
        std::optional<std::optional<Error>> result;
        YQSession::session()->authManager()->signInWithEmail("rider@kelvra.example", "secret",
                                                             [&](const std::optional<Error>& e) { result = e; });
        ASSERT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, 30));
        ASSERT_FALSE(*result) << (*result)->description;
    }
    // The signed-in user's picture becomes `url`, on the backend too.
    void setAvatar(const std::string& url) {
        auto manager = YQSession::session()->authManager()->profileManager();
        ASSERT_TRUE(manager);
        auto user = YQSession::session()->authManager()->user()->copy();
        user->avatarURL = url;
        std::optional<std::optional<Error>> result;
        manager->syncUser(user, [&](const std::optional<Error>& e) { result = e; });
        ASSERT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, 30));
        ASSERT_FALSE(*result) << (*result)->description;
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(SignedInSession, AFailingAvatarBringsNoRequestStormOnTheHomeNorOnASpot) {
    struct Case {
        const char* what;
        std::string avatar;
        bool avatarReachesTheBackend;
    };
    const std::string backend = testing::DevBackendEnvironment::backend().baseURL();
    const Case cases[] = {
        {"a picture the backend does not have", backend + "/images/cards/1.png?_fault=status:404", true},
        {"a picture on a host that does not exist", "http://avatar.invalid/ann.jpg", false},
    };
    // The side menu, whose profile row shows the avatar, is opened and closed as on the way to
    // log in.
    delegate->revealViewController()->toggleSideMenu(false);
    run(1);
    delegate->revealViewController()->toggleSideMenu(false);
    run(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The account's picture is `c.avatar` when the user logs in.
        signIn();
        setAvatar(c.avatar);
        YQSession::session()->authManager()->logout();
        run(2);
        clearRequestJournal();
        signIn();
        run(5);
        // The profile row did ask for the picture.
        if (c.avatarReachesTheBackend) { EXPECT_GE(journalCounts()["/images/cards/1.png"], 1); }
        clearRequestJournal();
        run(30);  // the home
        ASSERT_TRUE(delegate->openURL(Application::shared(), "kelvraapp://open?action=openSpot&spotID=42",
                                      nlohmann::json::object()));
        run(30);  // a spot
        auto counts = journalCounts();
        SCOPED_TRACE(describeCounts(counts));
        // Nothing triggers the configuration in this minute: no start, no return to the
        // foreground, no connection regained.
        EXPECT_EQ(counts["appConfigIOS"], 0);
        // The avatar failed just before the minute began: its retry time (60 s) has not come.
        EXPECT_LE(counts["/images/cards/1.png"], 1);
        delegate->revealViewController()->yqNavigationController()->popToRootViewControllerAnimated(false);
        YQSession::session()->authManager()->logout();
        run(1);
    }
}

}  // namespace
}  // namespace kelvra
