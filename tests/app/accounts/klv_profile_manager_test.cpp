/*
 * Drives the profile manager against a scripted backend: the sync form it builds, edited records
 * it sends, replies it applies or rejects, avatar compression and upload, and the sports list. The
 * fixture writes a built-in sports file, creates an authentication manager over temporary
 * defaults, and make() joins them to the backend. The backend answers inside the call, yet results
 * are read only after pump() or a run-loop wait, so a test sets its reply, calls, pumps and then
 * checks. The form and compression tests call static functions and need no fixture.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/analytics/klv_log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/services/app_sdks.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

// Answers every request at once, on the caller's thread, with the scripted reply; keeps what was
// sent.
class ScriptedProfileBackend final : public KLVProfileBackend {
public:
    void syncUserData(const std::optional<Json>& userData, ResponseBlock success, ErrorBlock failure) override {
        {
            // The inner scope gives the lock back before answer() runs the callbacks on this same
            // thread. A callback that started another request would otherwise lock a mutex its own
            // thread already holds.
            std::lock_guard lock(mutex);
            synced.push_back(userData);
        }
        answer(syncReply, success, failure);
    }
    void loadActivities(ResponseBlock success, ErrorBlock failure) override { answer(activitiesReply, success, failure); }
    void uploadImageData(std::vector<std::uint8_t> jpeg, ResponseBlock success, ErrorBlock failure) override {
        {
            std::lock_guard lock(mutex);
            uploadedBytes.push_back(jpeg.size());
        }
        answer(uploadReply, success, failure);
    }
    void prefetchImageURLs(const std::vector<std::string>& urls) override { prefetched = urls; }
    // These three lookups drop their completion uncalled, so a test that waited for one would not
    // finish.
    void loadUserForUserID(const std::string&, UserCompletion) override {}
    void loadUserFavoriteSpotsForUserID(const std::string&, SpotsCompletion) override {}
    void loadUserReportsForUserID(const std::string&, ReportsCompletion) override {}

    // A reply, or the error to fail with.
    using Reply = std::variant<std::optional<Json>, Error>;
    // By default a sync succeeds with an empty object and an upload yields an image path, while
    // the sports request fails. That failure leaves the built-in sports list in place after
    // make().
    Reply syncReply = std::optional<Json>(Json::object());
    Reply activitiesReply = Error::make("test", 1, "offline");
    Reply uploadReply = std::optional<Json>(Json{{"imagePath", "https://img.example/a.jpg"}});

    std::mutex mutex;
    std::vector<std::optional<Json>> synced;
    std::vector<std::size_t> uploadedBytes;
    std::vector<std::string> prefetched;

private:
    // Calls exactly one of the two blocks: an Error in the variant goes to failure, anything else
    // to success. A success may still carry nullopt, meaning a reply without a body.
    static void answer(const Reply& reply, const ResponseBlock& success, const ErrorBlock& failure) {
        if (const auto* error = std::get_if<Error>(&reply)) {
            failure(*error);
        } else {
            success(std::get<std::optional<Json>>(reply));
        }
    }
};

class ProfileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before make() runs, so posts made during creation are counted too. The
        // handler captures this, which is why TearDown must remove it before the fixture goes
        // away.
        NotificationCenter::defaultCenter().addObserver(this, KLVProfileManager::kDidUpdateActivitiesNotification,
                                                        [this](const Notification&) { ++activityPosts; });
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before make() passes its path to a manager.
        std::ofstream(dir / "sports.json")
            << R"({"response": {"activities": [{"activityID": 1, "activityName": "Alpha"},
                                             {"activityID": 2, "activityName": "Beta"}]}})";
        auth = std::make_shared<KLVAuthenticationManager>(KLVAuthenticationManager::Environment{
            defaults.get(), nullptr, std::make_shared<RecordingSocialNetworkSDK>(), [](const std::string&) {}});
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    // Uses whatever backend and replies are set at this moment, so a test that swaps the backend
    // must do it first. The pump lets the work started by creation finish, so that it does not mix
    // with the replies and counts of the test itself.
    std::shared_ptr<KLVProfileManager> make() {
        auto manager = KLVProfileManager::initWithAuthManager(
            auth, {backend, (dir / "sports.json").string(),
                   [this](const std::string& name, const std::string& value) { identities.push_back(name + "=" + value); },
                   {}});
        pump();
        return manager;
    }

    // Gives an empty vector both for an absent list and for an empty one; a test that must tell
    // them apart asks availabelActivities() directly.
    static std::vector<std::string> titles(const KLVProfileManager& manager) {
        std::vector<std::string> result;
        if (manager.availabelActivities())
            for (const auto& sport : *manager.availabelActivities()) result.push_back(sport->title());
        return result;
    }

    // Declaration order matters: the defaults file lives in dir, and auth is given a raw pointer
    // to defaults. Members are destroyed in reverse, so auth's reference goes first, then
    // defaults, then the directory.
    testing::TempDir dir{"kelvra-profiles"};
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir / "defaults.json");
    std::shared_ptr<KLVAuthenticationManager> auth;
    std::shared_ptr<ScriptedProfileBackend> backend = std::make_shared<ScriptedProfileBackend>();
    std::vector<std::string> identities;
    int activityPosts = 0;
};

TEST(ProfileManagerSyncForm, WritesNamesFlagsAndTimestampAsTheBackendExpects) {
    KLVUser user;
    user.userID = "42";
    user.firstName = "Ann";
    user.lastName = "Lee";
    // An empty chat name counts as none, so the form falls back to first and last name, \"Ann
    // Lee\".
    user.setChatName("");
    user.showFavorites = true;
    user.activities() = {2, 4};
    const auto form = KLVProfileManager::dataFromUser(user, 1700000000);
    EXPECT_EQ(form["chatDisplayName"], "Ann Lee");
    EXPECT_EQ(form["showMyFavorites"], 1);
    EXPECT_EQ(form["showMyReports"], 0);
    EXPECT_EQ(form["isBusiness"], 0);
    // The type is checked apart from the value because a JSON 1700000000.0 would compare equal to
    // the integer below.
    EXPECT_TRUE(form["modificationTimestamp"].is_number_integer());
    EXPECT_EQ(form["modificationTimestamp"], 1700000000);
    EXPECT_EQ(form["activities"], Json::array({2, 4}));
    EXPECT_EQ(form["avatarURL"], "");
    for (const auto* absent : {"email", "fb", "registered"}) EXPECT_FALSE(form.contains(absent)) << absent;
    // A user without business information writes no business keys. The search is case-sensitive,
    // so \"isBusiness\" with its capital B does not match.
    for (const auto& [key, value] : form.items()) EXPECT_EQ(key.find("business"), std::string::npos) << key;

    const auto fromJson = KLVUser::initWithDict({{"userID", "7"}, {"isBusiness", true}, {"business_name", "School"}});
    ASSERT_TRUE(fromJson);
    const auto businessForm = KLVProfileManager::dataFromUser(*fromJson, 1);
    // value() supplies a fallback if the key is missing; operator[] on a const object requires the
    // key to exist.
    EXPECT_EQ(businessForm.value("business_name", ""), "School");
    EXPECT_EQ(businessForm["isBusiness"], 1);
}

TEST_F(ProfileManagerTest, SyncSendsTheEditedRecordAndAppliesTheReply) {
    auto manager = make();
    auto edited = std::make_shared<KLVUser>();
    edited->userID = auth->user()->userID;
    edited->firstName = "Ann";
    // The reply repeats the id but changes the name from \"Ann\" to \"Anna\", so the checks can
    // tell the value sent from the value received.
    backend->syncReply = std::optional<Json>(Json{{"userID", edited->userID}, {"firstName", "Anna"}, {"registered", true}});
    std::vector<std::optional<Error>> results;
    manager->syncUser(edited, [&](std::optional<Error> error) { results.push_back(error); });
    EXPECT_EQ(auth->user(), edited);  // current at once
    // Checked before pump(): the request goes out within syncUser itself, and the completion's
    // result is looked at only afterwards.
    ASSERT_EQ(backend->synced.size(), 1u);
    EXPECT_EQ((*backend->synced[0])["firstName"], "Ann");
    pump();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0]);
    EXPECT_EQ(auth->user()->firstName, "Anna");
    EXPECT_EQ(auth->userData()->value("firstName", ""), "Anna");  // stored as received
}

TEST_F(ProfileManagerTest, SyncWithoutRecordSendsNoUserDataAndStoresTheReply) {
    auto manager = make();
    const auto id = auth->user()->userID;
    backend->syncReply = std::optional<Json>(Json{{"userID", id}, {"lastName", "Rider"}});
    manager->syncUser(nullptr, nullptr);
    pump();
    ASSERT_EQ(backend->synced.size(), 1u);
    // One request was made, but its optional is empty: a null record means that no user data is
    // sent, not an empty object.
    EXPECT_FALSE(backend->synced[0]);
    EXPECT_EQ(auth->user()->lastName, "Rider");
    EXPECT_EQ(auth->userData()->value("lastName", ""), "Rider");
}

TEST_F(ProfileManagerTest, ASyncReplyWithWrongTypesKeepsTheRecordAndLogsOneLine) {
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    // Puts the default log back on every way out of the test, including the early return of a
    // failed ASSERT.
    struct Restore {
        ~Restore() { KlvLog::setDefault(nullptr); }
    } restore;
    auto manager = make();
    const auto id = auth->user()->userID;
    // A valid reply first sets a known state, \"Ann\" and registered, so each rejected reply below
    // can be shown to leave it untouched.
    backend->syncReply = std::optional<Json>(Json{{"userID", id}, {"firstName", "Ann"}, {"registered", true}});
    manager->syncUser(nullptr, nullptr);
    pump();
    ASSERT_EQ(auth->user()->firstName, "Ann");
    // The first two replies have a userData that is no object; the third has bad fields inside the
    // wrapper, the fourth in a bare object. A field of the right type, such as userID, is not
    // named. The names do not follow the reply's own key order: Json sorts its keys, so activities
    // comes before lastName there, but the line has lastName first.
    const struct {
        Json reply;
        std::string line;
    } cases[] = {
        {Json{{"userData", "Ann"}}, "Account reply not applied: wrong types for userData"},
        {Json{{"userData", Json::array({1})}}, "Account reply not applied: wrong types for userData"},
        {Json{{"userData", {{"userID", id}, {"firstName", {{"text", "Ann"}}}, {"registered", Json::array()}}}},
         "Account reply not applied: wrong types for firstName, registered"},
        {Json{{"userID", id}, {"lastName", Json::array({"Lee"})}, {"activities", "2,4"}},
         "Account reply not applied: wrong types for lastName, activities"},
    };
    for (const auto& c : cases) {
        // Drops the lines of the previous case, since the check below expects exactly one error
        // line for each reply.
        log->clear();
        backend->syncReply = std::optional<Json>(c.reply);
        std::vector<std::optional<Error>> results;
        manager->syncUser(nullptr, [&](std::optional<Error> error) { results.push_back(error); });
        pump();
        // A reply that is not applied must still finish the call, and only once.
        EXPECT_EQ(results.size(), 1u) << c.reply;
        // One bad field rejects the whole reply: both the live record and the stored data keep
        // their earlier values.
        EXPECT_EQ(auth->user()->firstName, "Ann") << c.reply;
        EXPECT_TRUE(auth->user()->isRegistered) << c.reply;
        EXPECT_EQ(auth->userData()->value("firstName", ""), "Ann") << c.reply;
        std::vector<std::string> errorLines;
        for (const auto& r : log->records())
            if (r.level == KlgLogLevel::error) errorLines.push_back(r.message);
        EXPECT_EQ(errorLines, (std::vector<std::string>{c.line})) << c.reply;
    }
}

TEST_F(ProfileManagerTest, FailedSyncKeepsTheEditedRecordAndReportsCodeZero) {
    auto manager = make();
    // Editing a copy leaves the current record alone until syncUser makes the copy current.
    auto edited = auth->user()->copy();
    edited->firstName = "Edited";
    backend->syncReply = Error::make("net", -1004, "down");
    std::optional<Error> result;
    manager->syncUser(edited, [&](std::optional<Error> error) { result = error; });
    pump();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->domain, "KLVErrorDomain");
    // The transport's code -1004 is not passed on; the caller gets the app's own domain, code 0
    // and a text key for the user.
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(result->userInfo->value("descriptionForUser", ""), "cant_save_user_name");
    EXPECT_EQ(auth->user()->firstName, "Edited");
}

// The encoder is replaced by one that returns buffers of scripted sizes, so the sequence of
// qualities can be read without real JPEG data. Tries start at 0.7 and go down by 0.1 while the
// data is over 524288 bytes.
TEST(ProfileManagerCompression, StepsTheQualityDownUntilTheDataFits) {
    const auto image = Image::withColor(Color::whiteColor(), Size(4, 4), 1);
    constexpr std::size_t kBig = 600 * 1024;
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;  // of the successive encodings; the last one repeats
        std::vector<int> expected;       // qualities tried, x10
    };
    for (const auto& row : std::vector<Case>{{"fits at once", {1000}, {7}},
                                             {"600 KiB first", {kBig, 1000}, {7, 6}},
                                             {"exactly 512 KiB fits", {kBig, 524288}, {7, 6}},
                                             {"never fits", {kBig}, {7, 6, 5, 4, 3, 2, 1, 0}}}) {
        std::vector<int> tried;
        const auto data = KLVProfileManager::compressImage(image, [&](const Image&, double quality) {
            // Adding a half before truncation absorbs floating-point error: a quality that scales
            // to 5.9999 is still recorded as 6.
            tried.push_back(static_cast<int>(quality * 10 + 0.5));
            // The current try is already in tried, so its size minus one is the index. Beyond the
            // end the last size repeats: with one size listed, the fifth try reads min(5, 1) - 1 =
            // 0.
            return std::vector<std::uint8_t>(row.sizes[std::min(tried.size(), row.sizes.size()) - 1]);
        });
        EXPECT_EQ(tried, row.expected) << row.name;
        EXPECT_EQ(data.size(), row.sizes.back()) << row.name;  // the last result, even when too large
    }
}

TEST(ProfileManagerCompression, RedrawsTheImageUprightBeforeEncoding) {
    const std::vector<std::uint8_t> rgba(4 * 2 * 4, 255);
    // The pixels are 4 wide and 2 high but marked as turned to the right, so drawing them upright
    // swaps the sides and gives a width of 2.
    const auto sideways = Image::fromRGBA(4, 2, rgba).withOrientation(ImageOrientation::Right);
    KLVProfileManager::compressImage(sideways, [](const Image& image, double) {
        EXPECT_EQ(image.orientation(), ImageOrientation::Up);
        EXPECT_EQ(image.pixelWidth(), 2);
        return std::vector<std::uint8_t>(10);
    });
}

// Runs the avatar flow of compress, upload and sync through its outcomes. A sync is sent only once
// the upload has given an imagePath, which the syncs column counts. An upload error keeps its own
// code, -1009 here, while a missing path or a failed sync becomes code 1 with a text key.
TEST_F(ProfileManagerTest, AvatarOutcomes) {
    struct Case {
        const char* name;
        ScriptedProfileBackend::Reply upload;
        ScriptedProfileBackend::Reply sync;
        bool succeeds;
        long code;
        std::size_t syncs;
    };
    const auto uploaded = std::optional<Json>(Json{{"imagePath", "https://img.example/a.jpg"}});
    for (const auto& row : std::vector<Case>{
             {"uploaded and synced", uploaded, std::optional<Json>(Json::object()), true, 0, 1},
             {"sync failed", uploaded, Error::make("net", -1, "x"), false, 1, 1},
             {"reply without imagePath", std::optional<Json>(Json{{"url", "u"}}), std::optional<Json>(Json::object()),
              false, 1, 0},
             {"upload failed", Error::make("net", -1009, "offline"), std::optional<Json>(Json::object()), false, -1009,
              0},
         }) {
        // A fresh backend for each row starts with an empty synced list. It must be set before
        // make(), which hands the current one to the manager.
        backend = std::make_shared<ScriptedProfileBackend>();
        backend->uploadReply = row.upload;
        backend->syncReply = row.sync;
        auto manager = make();
        const auto before = auth->user();
        bool done = false;
        std::optional<Error> error;
        std::optional<std::string> url;
        manager->setUserAvatar(Image::withColor(Color::whiteColor(), Size(8, 8), 1),
                               [&](const std::optional<Error>& e, const std::optional<std::string>& u) {
                                   done = true;
                                   error = e;
                                   url = u;
                               });
        // Waits for the completion itself instead of relying on one pump(). The checks below read
        // what it stored, so the test stops here if it has not run.
        ASSERT_TRUE(RunLoop::runUntil([&] { return done; }, 10)) << row.name;
        EXPECT_EQ(backend->synced.size(), row.syncs) << row.name;
        if (row.succeeds) {
            EXPECT_FALSE(error) << row.name;
            EXPECT_EQ(url, "https://img.example/a.jpg") << row.name;
            // The uploaded address reaches the backend as part of the synced form, as well as the
            // caller through the completion.
            EXPECT_EQ((*backend->synced[0])["avatarURL"], "https://img.example/a.jpg") << row.name;
        } else {
            ASSERT_TRUE(error) << row.name;
            EXPECT_EQ(error->code, row.code) << row.name;
            if (row.code == 1) {
                EXPECT_EQ(error->userInfo->value("descriptionForUser", ""), "cant_upload_user_avatar");
            }
            EXPECT_FALSE(url) << row.name;
        }
        // The avatar flow never replaces the record object, unlike an edit's sync.
        EXPECT_EQ(auth->user(), before) << row.name;
    }
}

TEST_F(ProfileManagerTest, SportsListStartsBuiltInAndFollowsTheBackend) {
    auto manager = make();  // the request at creation fails
    EXPECT_EQ(titles(*manager), (std::vector<std::string>{"Alpha", "Beta"}));
    // The failed request at creation keeps the list and posts nothing.
    EXPECT_EQ(activityPosts, 0);

    // Only the first sport has an icon, so the prefetch list below holds one address, not two.
    backend->activitiesReply = std::optional<Json>(Json{{"activities",
                                                         {{{"activityID", 5}, {"activityName", "Kite"}, {"iconURL", "https://i.example/k.png"}},
                                                          {{"activityID", 6}, {"activityName", "Foil"}}}}});
    int completions = 0;
    manager->loadAvailableSports([&] { ++completions; });
    pump();
    EXPECT_EQ(titles(*manager), (std::vector<std::string>{"Kite", "Foil"}));
    EXPECT_EQ(backend->prefetched, (std::vector<std::string>{"https://i.example/k.png"}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(activityPosts, 1);

    backend->activitiesReply = std::optional<Json>(Json::array());  // not an object: list kept
    manager->loadAvailableSports();
    pump();
    EXPECT_EQ(titles(*manager).size(), 2u);
    // The count is cumulative. A reply that leaves the list unchanged still posts the
    // notification.
    EXPECT_EQ(activityPosts, 2);

    // An object without activities is treated differently from a reply that is no object: it
    // removes the list altogether.
    backend->activitiesReply = std::optional<Json>(Json{{"other", 1}});
    manager->loadAvailableSports();
    pump();
    EXPECT_FALSE(manager->availabelActivities());
    EXPECT_EQ(activityPosts, 3);
}

TEST_F(ProfileManagerTest, SelectedSportsBecomeTheActivitiesPropertyInListOrder) {
    auto manager = make();
    // The ids are given as 2, 1 but the property follows the order of the sports list, with names
    // in lower case. The unknown id 99 in the next call matches no sport, so nothing is sent for
    // it.
    manager->logSelectedSports({2, 1});
    manager->logSelectedSports({99});
    EXPECT_EQ(identities, (std::vector<std::string>{"activities=alpha,beta"}));
}

}  // namespace
}  // namespace kelvra
