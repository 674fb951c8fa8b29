/*
 * Gives a test a signed-in user whose profile traffic can be scripted and inspected without a
 * network. Constructing SignedInAccounts wires the two managers together and sets the user; after
 * that, tests steer the backend through its public flags and read what it recorded. Its answers
 * are given inside the call itself, so a result is there as soon as the request returns, unless a
 * load is being held.
 */
#pragma once
// The accounts the profile tests run on: the real authentication and profile managers over a
// scripted backend, with "me" ("Rider") signed in.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra::profiletest {

// Echoes every sync as the server's record (or refuses it); answers a user load with the public
// record at once, or keeps the completion for the test when `holdLoads` is set.
class ScriptedProfileBackend final : public KLVProfileBackend {
public:
    // The data is recorded before the outcome is decided, so refused syncs count as well. A sync
    // without user data is recorded as JSON null and answered with an empty object.
    void syncUserData(const std::optional<nlohmann::json>& userData, ResponseBlock success, ErrorBlock failure) override {
        synced.push_back(userData.value_or(nlohmann::json()));
        if (syncFails) {
            failure(Error::make("test", 500, "refused"));
        } else {
            success(userData.value_or(nlohmann::json::object()));
        }
    }
    void loadActivities(ResponseBlock, ErrorBlock failure) override { failure(Error::make("test", 1, "offline")); }
    void uploadImageData(std::vector<std::uint8_t>, ResponseBlock, ErrorBlock failure) override {
        failure(Error::make("test", 1, "offline"));
    }
    void prefetchImageURLs(const std::vector<std::string>&) override {}
    void loadUserForUserID(const std::string& userID, UserCompletion completion) override {
        requestedUsers.push_back(userID);
        if (holdLoads) {
            // The test must call this completion itself. One slot is kept, so a second held load
            // replaces the first.
            pendingLoad = std::move(completion);
        } else if (publicUser) {
            completion(publicUser, std::nullopt);
        } else {
            completion(nullptr, Error::make("test", 404, "no such user"));
        }
    }
    // Favourites and reports never complete, so whatever waits for them stays in its loading
    // state.
    void loadUserFavoriteSpotsForUserID(const std::string&, SpotsCompletion) override {}
    void loadUserReportsForUserID(const std::string&, ReportsCompletion) override {}

    std::vector<nlohmann::json> synced;
    std::vector<std::string> requestedUsers;
    bool syncFails = false;
    bool holdLoads = false;
    std::shared_ptr<KLVUser> publicUser;
    UserCompletion pendingLoad;
};

struct SignedInAccounts {
    SignedInAccounts() {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the manager is given its path.
        std::ofstream(dir / "sports.json") << R"({"response": {"activities": []}})";
        auth = std::make_shared<KLVAuthenticationManager>(KLVAuthenticationManager::Environment{
            defaults.get(), nullptr, std::make_shared<RecordingSocialNetworkSDK>(), [](const std::string&) {}});
        manager = KLVProfileManager::initWithAuthManager(
            auth, {backend, (dir / "sports.json").string(), [](const std::string&, const std::string&) {}, {}});
        // Each manager needs the other: the profile manager takes the authentication manager when
        // made, and the link back can be set only afterwards.
        auth->setProfileManager(manager);
        pump();
        auto me = std::make_shared<KLVUser>();
        me->userID = "me";
        me->setChatName("Rider");
        me->isRegistered = true;
        // The user is filled in completely before it is handed over.
        auth->setUser(me);
    }

    // Declared first because the defaults file lives in it: members are initialised in this order
    // and destroyed in reverse.
    testing::TempDir dir{"kelvra-profile"};
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir / "defaults.json");
    std::shared_ptr<ScriptedProfileBackend> backend = std::make_shared<ScriptedProfileBackend>();
    std::shared_ptr<KLVAuthenticationManager> auth;
    std::shared_ptr<KLVProfileManager> manager;
};

}  // namespace kelvra::profiletest
