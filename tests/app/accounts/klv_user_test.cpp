/*
 * Checks how a user record is read from JSON, written back, copied and compared. Records are
 * filled through initWithDict or updateWithDict and turned into JSON by dictionaryRepresentation,
 * and one test closes the circle by reading the written form again. The fixture collects
 * safe-value warnings during each test, so a conversion can be checked for whether it warns as
 * well as for its result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/accounts/klv_user.h"
#include "app/categories/safe_values.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;

// Flags come in several shapes here, a number for fb, a text for showMyFavorites and booleans
// elsewhere, and they are all read as flags.
const Json kAnn = {{"userID", "77"},          {"firstName", "Ann"},    {"lastName", "Rider"},
                   {"chatDisplayName", "annr"}, {"email", "ann@x.org"}, {"fb", 1},
                   {"registered", true},      {"isBusiness", false},   {"showMyFavorites", "1"},
                   {"showMyReports", 0},      {"avatarURL", "https://img.example/a.png"},
                   {"activities", {1, 2}},    {"business_name", "Kites"}};

// Collects the safe-value warnings for the life of a test.
class UserRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        setSafeValueLogSink([this](const std::string& line) { warnings.push_back(line); });
    }
    // The sink captures the fixture, so it must be taken out before the fixture is destroyed.
    void TearDown() override { setSafeValueLogSink(nullptr); }
    std::vector<std::string> warnings;
};

TEST_F(UserRecordTest, WrappedAndBareObjectsReadAlike) {
    const auto bare = KLVUser::initWithDict(kAnn);
    const auto wrapped = KLVUser::initWithDict(Json{{"userData", kAnn}});
    EXPECT_EQ(*bare, *wrapped);
    // Equal records must have equal hashes, or hashed containers would treat them as different.
    EXPECT_EQ(bare->hash(), wrapped->hash());
    EXPECT_EQ(bare->userID, "77");
    EXPECT_EQ(bare->fullname(), "Ann Rider");
    EXPECT_EQ(bare->chatName(), "annr");
    EXPECT_TRUE(bare->linkedToFB);
    EXPECT_TRUE(bare->showFavorites);
    EXPECT_FALSE(bare->showReports);
    EXPECT_EQ(bare->avatarURL, "https://img.example/a.png");
    EXPECT_EQ(bare->activities(), (std::vector<std::int64_t>{1, 2}));
    ASSERT_TRUE(bare->businessInfo);
    EXPECT_EQ(bare->businessInfo->name, "Kites");
    EXPECT_FALSE(bare->isLocalUser);
}

// An id given as a number becomes text, and a null id becomes empty. Flags accept \"1\" and true;
// \"no\" reads as false without a warning, while an object reads as false and warns.
TEST_F(UserRecordTest, FieldConversions) {
    struct Case {
        const char* label;
        Json user;
        std::string userID;
        bool linkedToFB;
        bool warns;
    } cases[] = {
        {"number id", {{"userID", 17}}, "17", false, false},
        {"null id", {{"userID", nullptr}}, "", false, false},
        {"fb text 1", {{"userID", "a"}, {"fb", "1"}}, "a", true, false},
        {"fb true", {{"userID", "a"}, {"fb", true}}, "a", true, false},
        {"fb text no", {{"userID", "a"}, {"fb", "no"}}, "a", false, false},
        {"fb object", {{"userID", "a"}, {"fb", Json::object()}}, "a", false, true},
    };
    for (const auto& c : cases) {
        warnings.clear();
        auto user = std::make_shared<KLVUser>();
        // A starting id that no row expects shows that each value was really written, including
        // the empty one from null.
        user->userID = "before";
        user->updateWithDict(c.user);
        EXPECT_EQ(user->userID, c.userID) << c.label;
        EXPECT_EQ(user->linkedToFB, c.linkedToFB) << c.label;
        EXPECT_EQ(!warnings.empty(), c.warns) << c.label;
    }
    // An absent id keeps the one held.
    auto user = std::make_shared<KLVUser>();
    user->userID = "kept";
    user->updateWithDict(Json{{"firstName", "Bo"}});
    EXPECT_EQ(user->userID, "kept");
}

// An update is not a merge: fields missing from the new JSON are cleared. The id and the sports
// stay, and the business part remains as an object but loses its name.
TEST_F(UserRecordTest, PartialUpdateKeepsOnlyIdentityAndSports) {
    auto user = KLVUser::initWithDict(kAnn);
    std::vector<std::shared_ptr<KLVUser>> posted;
    // Only the address of this variable serves as the observer's identity, so the same pointer
    // must be used for removal.
    const int token = 0;
    NotificationCenter::defaultCenter().addObserver(&token, "userUpdated", [&](const Notification& n) {
        posted.push_back(n.objectAs<KLVUser>());
    });
    user->updateWithDict(Json{{"firstName", "Bo"}});
    // Removed before the further updates, and before posted, which the handler holds by reference,
    // goes out of scope.
    NotificationCenter::defaultCenter().removeObserver(&token);

    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], user);
    EXPECT_EQ(user->userID, "77");
    EXPECT_EQ(user->activities(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(user->firstName, "Bo");
    EXPECT_FALSE(user->lastName || user->email || user->avatarURL);
    EXPECT_EQ(user->chatName(), "Bo");
    EXPECT_FALSE(user->linkedToFB || user->isRegistered || user->showFavorites || user->showReports);
    ASSERT_TRUE(user->businessInfo);
    EXPECT_FALSE(user->businessInfo->name);

    user->updateWithDict(Json{{"activities", "3"}, {"avatarURL", ""}});
    EXPECT_EQ(user->activities(), (std::vector<std::int64_t>{1, 2})) << "not an array: the list stays";
    EXPECT_FALSE(user->avatarURL);
    // An empty array is still an array, so it replaces the list, unlike the text \"3\" above.
    user->updateWithDict(Json{{"activities", Json::array()}});
    EXPECT_TRUE(user->activities().empty());
}

// Empty texts count as missing, and the name is joined without stray spaces: \"Ann\" with an empty
// last name gives \"Ann\". The written form carries the fallback too.
TEST_F(UserRecordTest, ChatNameFallsBackToTheFullName) {
    struct Case {
        Json user;
        std::string chatName;
    } cases[] = {
        {{{"firstName", "Ann"}, {"lastName", ""}, {"chatDisplayName", ""}}, "Ann"},
        {{{"lastName", "Rider"}}, "Rider"},
        {{{"firstName", "Ann"}, {"lastName", "Rider"}}, "Ann Rider"},
        {Json::object(), ""},
    };
    for (const auto& c : cases) {
        const auto user = KLVUser::initWithDict(c.user);
        EXPECT_EQ(user->chatName(), c.chatName) << c.user;
        EXPECT_EQ(user->dictionaryRepresentation()["chatDisplayName"], c.chatName) << c.user;
    }
}

TEST_F(UserRecordTest, WrittenFormCarriesEveryKeyAndReadsBack) {
    const auto user = KLVUser::initWithDict(Json{{"userID", "5"}});
    const auto dict = user->dictionaryRepresentation();
    // Values that were never set are written as false, empty text or an empty array instead of
    // being left out.
    EXPECT_EQ(dict["registered"], false);
    EXPECT_EQ(dict["avatarURL"], "");
    EXPECT_EQ(dict["activities"], Json::array());
    EXPECT_EQ(dict["business_name"], "") << "a record read from JSON always has a business part";
    EXPECT_EQ(dict["business_type"], Json::array());
    EXPECT_FALSE(dict.contains("userData"));

    const auto ann = KLVUser::initWithDict(kAnn);
    EXPECT_EQ(*KLVUser::initWithDict(ann->dictionaryRepresentation()), *ann);
    // A record never read from JSON has no business keys.
    EXPECT_FALSE(KLVUser().dictionaryRepresentation().contains("business_name"));
}

TEST_F(UserRecordTest, CopyIsIndependentAndNeverLocal) {
    auto user = KLVUser::initWithDict(kAnn);
    // The copy drops this mark and yet compares equal below, so the mark takes no part in
    // equality.
    user->isLocalUser = true;
    const auto copy = user->copy();
    EXPECT_FALSE(copy->isLocalUser);
    EXPECT_EQ(*copy, *user);
    // These flags are checked on their own because equality ignores them.
    EXPECT_TRUE(copy->linkedToFB && copy->isRegistered);
    copy->activities().push_back(9);
    // The business part must be duplicated, not shared, or this change would show up in the
    // original as well.
    copy->businessInfo->name = "Other";
    EXPECT_EQ(user->activities().size(), 2u);
    EXPECT_EQ(user->businessInfo->name, "Kites");
    EXPECT_NE(*copy, *user);
}

TEST_F(UserRecordTest, EqualityIgnoresRegistrationAndFacebookLink) {
    auto a = KLVUser::initWithDict(kAnn);
    auto b = a->copy();
    b->isRegistered = false;
    b->linkedToFB = false;
    EXPECT_EQ(*a, *b);
    b->showReports = true;
    EXPECT_NE(*a, *b);
    // A fresh copy undoes the showReports change, so the added supply id is the only difference
    // left.
    b = a->copy();
    b->businessInfo->supplyIDs.push_back(2);
    EXPECT_NE(*a, *b) << "the business dictionaries take part";
}

}  // namespace
}  // namespace kelvra
