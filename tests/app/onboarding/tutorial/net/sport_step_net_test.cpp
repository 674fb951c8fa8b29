// The sport step's save against the development backend: a first run's save (no sports) sends the
// user record and asks for the colour profiles with an empty list of sports.

#include <gtest/gtest.h>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/accounts/service/klv_api_profile_backend.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_features.h"
#include "app/onboarding/tutorial/profile/klv_tutorial_profile_step_module.h"
#include "app/settings/klv_color_profile_manager.h"
#include "devbackend_fixture.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

// Lets the real interactor, profile manager and API classes talk to the development backend, then
// inspects the parameters that the backend received. Setting an empty choice of sports starts the
// save; the test turns the run loop until the colour-profile request has arrived, and the user
// synchronisation must have arrived by then too.
[[maybe_unused]] auto* const kSportStepNetBackend = programDevBackend();

TEST(SportStepNet, AFirstRunsSaveSyncsTheUserAndAsksForTheProfilesOfNoSports) {
    TempDir dir{"kelvra-tutorial-sports-net"};
    UserDefaults defaults(dir / "defaults.json");
    auto auth = std::make_shared<KLVAuthenticationManager>(KLVAuthenticationManager::Environment{
        &defaults, nullptr, std::make_shared<RecordingSocialNetworkSDK>(), [](const std::string&) {}});
    auth->setUser(std::make_shared<KLVUser>());
    auto profiles = KLVProfileManager::initWithAuthManager(auth, {std::make_shared<KLVAPIProfileBackend>(), {}, {}, {}});
    // The profile manager needs the authentication manager to be built, so the link back is made
    // afterwards and before the save uses either.
    auth->setProfileManager(profiles);
    KLVColorProfileManager colours(
        KLVColorProfileManager::Dependencies{&defaults, std::make_shared<KLVAPIFeatures>(KLVAPI::create(nullptr))});

    auto interactor = std::make_shared<KLVTutorialProfileStepInteractor>();
    interactor->authManager = auth;
    interactor->colorProfileManager = &colours;
    interactor->setProfileManager(profiles);
    // Returns before the requests are answered, so everything below has to wait on the run loop.
    interactor->setSelectedSportIDs({});

    auto& backend = DevBackendEnvironment::backend();
    // Stops as soon as one request is recorded, or fails after 20 s. It waits for the request to
    // arrive, not for its answer.
    ASSERT_TRUE(RunLoop::runUntil(
        [&] { return !backend.receivedParams("setUserDefaultColorProfileFromActivity").empty(); }, 20));
    const auto asked = backend.receivedParams("setUserDefaultColorProfileFromActivity");
    ASSERT_EQ(asked.size(), 1u);
    // The fallback tells an absent key from an empty list: without the key the value would read
    // "missing" and the check would fail.
    EXPECT_EQ(asked[0].value("activityIDs", "missing"), "");
    EXPECT_FALSE(backend.receivedParams("syncUserData").empty());
    EXPECT_TRUE(auth->user()->activities().empty());
}

}  // namespace
}  // namespace kelvra::testing
