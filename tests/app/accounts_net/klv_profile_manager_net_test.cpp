// The profile manager over the application's backend client, against the development backend.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/accounts/service/klv_api_profile_backend.h"
#include "app/core/yq_session.h"
#include "devbackend_fixture.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/services/app_sdks.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

// The application's backend without the icons' prefetch: a picture still being decoded on a
// background queue when the test program ends would race the program's teardown.
class BackendWithoutPrefetch final : public KLVProfileBackend {
public:
    // Each override hands its callbacks straight on to the real backend, so answers and errors
    // reach the manager exactly as the application's own backend gives them.
    void syncUserData(const std::optional<nlohmann::json>& userData, ResponseBlock success, ErrorBlock failure) override {
        backend_.syncUserData(userData, std::move(success), std::move(failure));
    }
    void loadActivities(ResponseBlock success, ErrorBlock failure) override {
        backend_.loadActivities(std::move(success), std::move(failure));
    }
    void uploadImageData(std::vector<std::uint8_t> jpeg, ResponseBlock success, ErrorBlock failure) override {
        backend_.uploadImageData(std::move(jpeg), std::move(success), std::move(failure));
    }
    void prefetchImageURLs(const std::vector<std::string>&) override {}
    void loadUserForUserID(const std::string& userID, UserCompletion completion) override {
        backend_.loadUserForUserID(userID, std::move(completion));
    }
    void loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion) override {
        backend_.loadUserFavoriteSpotsForUserID(userID, std::move(completion));
    }
    void loadUserReportsForUserID(const std::string& userID, ReportsCompletion completion) override {
        backend_.loadUserReportsForUserID(userID, std::move(completion));
    }

private:
    KLVAPIProfileBackend backend_;
};

class ProfileManagerNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The built-in list holds a single sport with identifier 9. A test that then sees
        // identifier 2 in first place knows that the list came from the backend and not from this
        // file.
        std::ofstream(dir / "sports.json") << R"({"response": {"activities": [{"activityID": 9, "activityName": "Local"}]}})";
        auth = std::make_shared<KLVAuthenticationManager>(KLVAuthenticationManager::Environment{
            defaults.get(), nullptr, std::make_shared<RecordingSocialNetworkSDK>(), [](const std::string&) {}});
        // The session holds the same authentication manager as the profile manager, so code that
        // looks the account up through the session sees the same user. TearDown sets it back to
        // null because the session outlives the fixture.
        YQSession::session()->setAuthManager(auth);
        // The observer is registered under this and its lambda writes to a field, so TearDown has
        // to remove it before the fixture is destroyed.
        NotificationCenter::defaultCenter().addObserver(this, KLVProfileManager::kDidUpdateActivitiesNotification,
                                                        [this](const Notification&) { ++sportsPosts; });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        YQSession::session()->setAuthManager(nullptr);
    }

    // Returns only after the first activities notification has come in, so a test can read the
    // backend's list at once. The counter is not set back to zero, so a second call in the same
    // test would not wait for a new notification.
    std::shared_ptr<KLVProfileManager> make() {
        auto manager = KLVProfileManager::initWithAuthManager(
            auth, {std::make_shared<BackendWithoutPrefetch>(), (dir / "sports.json").string(), {}, {}});
        EXPECT_TRUE(RunLoop::runUntil([&] { return sportsPosts > 0; }, 20));
        return manager;
    }

    // Sets the avatar and waits for the answer.
    std::pair<std::optional<Error>, std::optional<std::string>> setAvatar(KLVProfileManager& manager) {
        bool done = false;
        std::pair<std::optional<Error>, std::optional<std::string>> answer;
        // The completion runs from the run loop below and fills in the locals by reference. It
        // sets done last, so the wait ends only when the answer is complete.
        manager.setUserAvatar(Image::withColor(Color::fromHex(0xFF7684), Size(40, 30), 1),
                              [&](const std::optional<Error>& error, const std::optional<std::string>& url) {
                                  EXPECT_TRUE(MainQueue::shared().isCurrent());
                                  answer = {error, url};
                                  done = true;
                              });
        EXPECT_TRUE(RunLoop::runUntil([&] { return done; }, 20));
        return answer;
    }

    TempDir dir{"kelvra-profiles-net"};
    // Declared after dir because its initializer uses that directory. Members are built in the
    // order of declaration and destroyed in reverse, so the directory also outlasts the defaults.
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir / "defaults.json");
    std::shared_ptr<KLVAuthenticationManager> auth;
    int sportsPosts = 0;
};

TEST_F(ProfileManagerNetTest, BackendSportsReplaceTheBuiltInListAndTheirIconsAreServed) {
    auto manager = make();
    ASSERT_TRUE(manager->availabelActivities());
    const auto& sports = *manager->availabelActivities();
    // Two or more entries cannot come from the built-in file, which has just one.
    ASSERT_GE(sports.size(), 2u);
    EXPECT_EQ(sports[0]->activityID(), 2);
    EXPECT_EQ(sports[0]->title(), "Kitesurfing");
    const auto icon = sports[0]->icon().url;
    ASSERT_TRUE(icon);
    auto& backend = DevBackendEnvironment::backend();
    // Keeps the address from /images/ onwards and asks the fixture's host and port for it, so the
    // check does not depend on the host written in the icon's address.
    const auto path = icon->substr(icon->find("/images/"));
    auto reply = httplib::Client(backend.host(), backend.port()).Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("<svg"), std::string::npos);
}

TEST_F(ProfileManagerNetTest, AvatarUploadThenSyncReturnsTheAddressAndTheAccountKeepsIt) {
    // A fresh account, so that the fixture accounts stay as the other tests know them.
    auto& backend = DevBackendEnvironment::backend();
    auto signUp = httplib::Client(backend.host(), backend.port())
                      .Post("/apiV9.php?method=signUp",
                            httplib::Params{{"email", "avatar-test@kelvra.example"}, {"password", "pw"}});
    ASSERT_TRUE(signUp && signUp->status == 200);
    const auto userData = nlohmann::json::parse(signUp->body)["response"]["userData"];
    // The user is set before the manager is made, so the manager starts with this account already
    // signed in.
    auth->setUser(KLVUser::initWithDict(userData));
    auto manager = make();

    const auto [error, url] = setAvatar(*manager);
    ASSERT_FALSE(error) << error->description;
    ASSERT_TRUE(url);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the address begins with http.
    EXPECT_EQ(url->rfind("http", 0), 0u) << *url;
    EXPECT_EQ(auth->user()->avatarURL, url);
    const auto sent = backend.receivedParams("uploadImage");
    ASSERT_FALSE(sent.empty());
    // back() is the latest upload received. The request must carry no type parameter at all; one
    // with an empty value would fail here too.
    EXPECT_FALSE(sent.back().contains("type")) << sent.back();

    // The account merged the address: a sync without a record brings it back.
    auth->user()->avatarURL.reset();
    // The local address has just been cleared, so the last comparison can hold only if the sync's
    // answer fills it in again.
    bool synced = false;
    manager->syncUser(nullptr, [&](std::optional<Error> e) {
        EXPECT_FALSE(e);
        synced = true;
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return synced; }, 20));
    EXPECT_EQ(auth->user()->avatarURL, url);
}

}  // namespace
}  // namespace kelvra::testing
