// The profile interactor against the real authentication and profile managers over a scripted
// backend: own and public configuration, what a save sends (and when it sends nothing), the
// business switch and its failure, the field edits, the business position with its address lookup
// and the social entries.

#include <gtest/gtest.h>

#include "app/accounts/profile/klv_user_profile_interactor.h"
#include "app/core/klv_address_cache.h"
#include "platform/foundation/notification_center.h"
#include "profile_test_accounts.h"

namespace kelvra {
namespace {

// Every call of the interactor's output, in order.
class RecordingOutput final : public KLVUserProfileInteractorOutput {
public:
    void didFinishUpdatingUserData(const std::shared_ptr<KLVUser>& user) override {
        calls.push_back("finish");
        lastUser = user;
    }
    void didFailLoadingDataWithError(const Error& error) override { calls.push_back("fail " + error.description); }
    void didChangeBusinessStatusTo(bool business) override { calls.push_back(business ? "business" : "regular"); }
    void setIsPublic(bool isPublic) override { calls.push_back(isPublic ? "public" : "own"); }
    void setNeedMapForceReload(bool need) override { calls.push_back(need ? "map reload" : "no map reload"); }
    // There is no screen behind the interactor in these tests, so it gets a null controller to
    // present from.
    ViewController* presentingViewController() override { return nullptr; }

    // One string per call, in call order, so a single comparison checks both which calls came and
    // their sequence. Tests clear it to look at a later step alone.
    std::vector<std::string> calls;
    std::shared_ptr<KLVUser> lastUser;
};

// Names every point "Harbour" and counts the requests.
class CountingGeocoder final : public ReverseGeocoder {
public:
    void reverseGeocodeCoordinate(LocationCoordinate2D, Handler handler) override {
        // Counted before the answer, and answered inside the request itself with one address line
        // and no error.
        ++requests;
        handler(Address{{"Harbour"}}, std::nullopt);
    }
    int requests = 0;
};

// Wires an interactor to the signed-in accounts but does not configure it. Each test calls
// configureForUserID or configureOwnBusiness once its backend and signed-in record are prepared.
class UserProfileInteractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        interactor->output = output;
        interactor->authManager = auth;
        interactor->logEvent = [this](const std::string& event) { events.push_back(event); };
        // The same geocoder is handed out every time, so requests adds up over all lookups of a
        // test.
        interactor->geocoderMaker = [this] { return geocoder; };
        // The block captures the fixture and the default center outlives it, so TearDown has to
        // remove the observer or a later post would count into a destroyed object.
        NotificationCenter::defaultCenter().addObserver(this, KLVUserProfileInteractor::kActivitiesChangedNotification,
                                                        [this](const Notification&) { ++activityPosts; });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    // The signed-in record becomes a business before configureForUserID, because the interactor
    // edits its own copy of that record and would not pick up a flag set afterwards.
    void configureOwnBusiness(KLVBusinessCoordinate coordinate = {}) {
        auth->user()->isBusiness = true;
        auth->user()->businessInfo = std::make_shared<KLVBusinessInfo>();
        auth->user()->businessInfo->coordinate = coordinate;
        interactor->configureForUserID("me");
    }
    // Needs configureOwnBusiness first, since user and businessInfo are dereferenced unchecked.
    // The reference lets a test replace the edited list directly.
    std::vector<std::shared_ptr<KLVContactRef>>& socials() { return interactor->user()->businessInfo->socials; }

    // Must stay above backend and auth, which are initialised from it: members are built in
    // declaration order.
    profiletest::SignedInAccounts accounts;
    std::shared_ptr<profiletest::ScriptedProfileBackend> backend = accounts.backend;
    std::shared_ptr<KLVAuthenticationManager> auth = accounts.auth;
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<KLVUserProfileInteractor> interactor = std::make_shared<KLVUserProfileInteractor>();
    std::shared_ptr<CountingGeocoder> geocoder = std::make_shared<CountingGeocoder>();
    std::vector<std::string> events;
    int activityPosts = 0;
};

TEST_F(UserProfileInteractorTest, OwnIdEditsACopyAndLoadsNothing) {
    interactor->configureForUserID("me");
    EXPECT_EQ(output->calls, std::vector<std::string>{"own"});
    ASSERT_TRUE(interactor->user());
    // Different pointers show that the own profile is a copy; the rename below then has to leave
    // the signed-in chat name "Rider" as it was.
    EXPECT_NE(interactor->user(), auth->user());
    EXPECT_TRUE(backend->requestedUsers.empty());

    interactor->setUserName("Kiter");
    EXPECT_EQ(auth->user()->chatName(), "Rider") << "the signed-in record changes only with a save";
}

TEST_F(UserProfileInteractorTest, AnotherIdLoadsThePublicRecordOrReportsTheFailure) {
    backend->publicUser = KLVUser::initWithDict({{"userID", "42"}, {"chatName", "Ann"}});
    interactor->configureForUserID("42");
    pump();
    EXPECT_EQ(backend->requestedUsers, std::vector<std::string>{"42"});
    EXPECT_EQ(output->calls, (std::vector<std::string>{"public", "finish"}));
    // A public profile is the very object the backend delivered, unlike the own profile, which is
    // copied.
    EXPECT_EQ(interactor->user(), backend->publicUser);
    EXPECT_EQ(events, std::vector<std::string>{"view_profile_screen"});

    // A second interactor starts without the user loaded above, so the null user at the end can be
    // put down to the failed load.
    auto failing = std::make_shared<KLVUserProfileInteractor>();
    failing->output = output;
    failing->authManager = auth;
    // With no public user to hand out, the backend answers the load with the error "no such user".
    backend->publicUser.reset();
    output->calls.clear();
    failing->configureForUserID("43");
    pump();
    EXPECT_EQ(output->calls, (std::vector<std::string>{"public", "fail no such user"}));
    EXPECT_FALSE(failing->user());
}

TEST_F(UserProfileInteractorTest, SaveSendsOnlyChangesAndEveryEditAfterAFirstSave) {
    interactor->configureForUserID("me");
    // Saving straight after configuring is the case without changes: nothing is sent and no event
    // is logged.
    interactor->saveUserData();
    pump();
    EXPECT_TRUE(backend->synced.empty());
    EXPECT_TRUE(events.empty()) << "no edit_profile_screen without an edit";

    interactor->setUserName("Kiter");
    interactor->saveUserData();
    pump();
    ASSERT_EQ(backend->synced.size(), 1u);
    EXPECT_EQ(backend->synced[0]["chatDisplayName"], "Kiter");

    // Edited again after the first save: the second save still sees a change and sends it.
    interactor->setShowMyFavorites(true);
    interactor->saveUserData();
    pump();
    ASSERT_EQ(backend->synced.size(), 2u);
    EXPECT_EQ(backend->synced[1]["showMyFavorites"], 1);
    EXPECT_EQ(events, (std::vector<std::string>{"edit_profile_screen", "edit_profile_screen"}));
    // After two saves the interactor must still hold its own copy. If it shared the signed-in
    // record, the next edit would reach that record without a save.
    EXPECT_NE(interactor->user(), auth->user());
}

TEST_F(UserProfileInteractorTest, DeletingThePhotoReachesTheServerOnlyWithTheSave) {
    // Set before configuring so that the edited copy starts with a photo to delete.
    auth->user()->avatarURL = "https://img.example/me.jpg";
    interactor->configureForUserID("me");
    ASSERT_TRUE(interactor->userProfileImageExists());
    interactor->deleteProfileImage();
    EXPECT_FALSE(interactor->userProfileImageExists());
    EXPECT_EQ(output->calls.back(), "finish");
    EXPECT_TRUE(backend->synced.empty());
    interactor->saveUserData();
    pump();
    ASSERT_EQ(backend->synced.size(), 1u);
    // The deletion travels as an empty string under the key, not as a missing key.
    EXPECT_EQ(backend->synced[0]["avatarURL"], "");
}

TEST_F(UserProfileInteractorTest, BusinessSwitchRebuildsFromTheServersRecord) {
    interactor->configureForUserID("me");
    // The switch sends its change by itself; no saveUserData follows.
    interactor->changeBusinessStatus();
    pump();
    ASSERT_EQ(backend->synced.size(), 1u);
    EXPECT_EQ(backend->synced[0]["isBusiness"], 1);
    // Then the address lookup of the new business may report once more.
    ASSERT_GE(output->calls.size(), 3u);
    // The size check above keeps begin() + 3 within the list. Later entries are left open because
    // their number may vary.
    EXPECT_EQ(std::vector<std::string>(output->calls.begin(), output->calls.begin() + 3),
              (std::vector<std::string>{"own", "business", "finish"}));
    EXPECT_TRUE(interactor->user()->isBusiness);
    EXPECT_NE(interactor->user(), auth->user());
}

TEST_F(UserProfileInteractorTest, FailedBusinessSwitchFlipsBackEverywhereAndRebuilds) {
    backend->syncFails = true;
    interactor->configureForUserID("me");
    interactor->changeBusinessStatus();
    pump();
    EXPECT_FALSE(interactor->user()->isBusiness);
    EXPECT_FALSE(auth->user()->isBusiness) << "the device must not keep a status the server refused";
    // Exactly own, fail and finish: a refused switch reports no "business" or "regular" status.
    ASSERT_EQ(output->calls.size(), 3u);
    // rfind with start 0 can match only at the front, so this is a prefix test and the error text
    // stays open.
    EXPECT_EQ(output->calls[1].rfind("fail", 0), 0u);
    EXPECT_EQ(output->calls[2], "finish");
}

TEST_F(UserProfileInteractorTest, SportsGoToTheBusinessOrTheUsersActivities) {
    interactor->configureForUserID("me");
    interactor->setSportIDs({3, 1});
    // The ids were set as 3, 1 and read back as 1, 3: activities come out in ascending order.
    EXPECT_EQ(interactor->user()->activities(), (std::vector<std::int64_t>{1, 3}));

    // The first interactor was configured from a regular record, so the business case needs a new
    // one, configured after the flag is set.
    auto business = std::make_shared<KLVUserProfileInteractor>();
    business->authManager = auth;
    auth->user()->isBusiness = true;
    business->geocoderMaker = [this] { return geocoder; };
    business->configureForUserID("me");
    business->setSportIDs({5});
    business->setSupplyIDs({2});
    business->setUserName("Surf School");
    EXPECT_EQ(business->user()->businessInfo->sportIDs, std::vector<std::int64_t>{5});
    EXPECT_EQ(business->user()->businessInfo->supplyIDs, std::vector<std::int64_t>{2});
    EXPECT_EQ(business->user()->businessInfo->name, "Surf School");
    // The business sport 5 must not land here, nor may the 1 and 3 edited in the first
    // interactor's copy, which was never saved.
    EXPECT_TRUE(business->user()->activities().empty());
    // Two posts match the two setSportIDs calls. The observer ignores the sender, so both
    // interactors are counted together.
    EXPECT_EQ(activityPosts, 2);
}

TEST_F(UserProfileInteractorTest, BusinessPositionChangeForcesTheMapAndLooksUpTheAddress) {
    configureOwnBusiness({10, 20});
    // Configuring a business may already look up its address, so the test measures from this
    // baseline.
    const int lookupsAtStart = geocoder->requests;
    output->calls.clear();
    interactor->setBusinessCoordinate({10, 20});
    EXPECT_TRUE(output->calls.empty()) << "the same position changes nothing";

    interactor->setBusinessCoordinate({38.123, -9.456});
    pump();
    // Only the first call is fixed; the rebuild and the address result may report after it.
    EXPECT_EQ(output->calls.front(), "map reload");
    EXPECT_EQ(interactor->businessCoordinate(), (KLVBusinessCoordinate{38.123, -9.456}));
    EXPECT_EQ(interactor->user()->businessInfo->address, "Harbour");
    // One more than the baseline: the moved position is looked up once and the repeated one not at
    // all.
    EXPECT_EQ(geocoder->requests, lookupsAtStart + 1);
}

TEST_F(UserProfileInteractorTest, SocialEntriesReplaceOrRemoveTheLastOfTheirType) {
    configureOwnBusiness();
    const auto entry = [](std::uint64_t type, std::optional<std::string> url) { return KLVContactRef::initWithType(type, url); };
    // Shows each entry as type and address, with "-" for a missing address, so that order and
    // content are compared together.
    const auto urls = [this] {
        std::vector<std::string> list;
        for (const auto& social : socials()) list.push_back(std::to_string(social->type) + " " + social->url.value_or("-"));
        return list;
    };
    interactor->setBusinessSocial(entry(3, std::nullopt));
    EXPECT_TRUE(socials().empty()) << "clearing an absent entry leaves the list";
    // Type 3 is there twice, to tell the last match from the first: replacing turns b into c and
    // keeps a, and the empty address then removes c and again keeps a.
    socials() = {entry(3, "https://a"), entry(2, "https://t"), entry(3, "https://b")};
    interactor->setBusinessSocial(entry(3, "https://c"));
    EXPECT_EQ(urls(), (std::vector<std::string>{"3 https://a", "2 https://t", "3 https://c"}));
    interactor->setBusinessSocial(entry(3, ""));
    EXPECT_EQ(urls(), (std::vector<std::string>{"3 https://a", "2 https://t"}));
    // Type 1 has no entry yet, so it is appended at the end and nothing is replaced.
    interactor->setBusinessSocial(entry(1, "https://f"));
    EXPECT_EQ(urls(), (std::vector<std::string>{"3 https://a", "2 https://t", "1 https://f"}));
}

}  // namespace
}  // namespace kelvra
