// The backend feature methods against the development backend.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/data/klv_api_features.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "data_net_support.h"
#include "platform/foundation/run_loop.h"
#include "recorder.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

// Calls the feature methods on a real KLVAPI client, then asks the development backend what it
// received, so that both the replies and the form of the requests are checked. The fixture's
// shared blocks put replies and errors into recorders, and tests wait on those or pump the run
// loop because answers arrive asynchronously. SetUp empties the backend's list of requests, since
// sentRequest looks them up by method name and would otherwise find those of an earlier test.
class KLVAPIFeaturesNetTest : public ::testing::Test {
protected:
    void SetUp() override { clearReceivedRequests(); }

    // The one request of `method` the backend received, once it has arrived.
    nlohmann::json sentRequest(const std::string& method) {
        // A timeout here is a non-fatal failure, so the list may still be empty below; the null
        // JSON then avoids calling back() on an empty vector. When the method was sent more than
        // once, the latest request is returned.
        EXPECT_TRUE(RunLoop::runUntil([&] { return !receivedRequests("/apiV9.php", method).empty(); }));
        const auto sent = receivedRequests("/apiV9.php", method);
        return sent.empty() ? nlohmann::json() : sent.back();
    }

    KLVAPIFeatures features{KLVAPI::create()};
    Recorder<nlohmann::json> values;
    Recorder<Error> errors;
    // A success without a reply is recorded as JSON null, so waitForCount counts calls of the
    // block and not payloads.
    KLVAPI::JSONBlock onValue = [this](const std::optional<nlohmann::json>& v) { values.add(v.value_or(nullptr)); };
    KLVAPI::ErrorBlock onError = [this](const Error& e) { errors.add(e); };
};

TEST_F(KLVAPIFeaturesNetTest, FavouriteCountersPickTheMethodBySignAtBackgroundPriority) {
    const struct {
        int count;
        const char* method;
    } cases[] = {{1, "setFavoriteToSpot"}, {0, "removeFavoriteToSpot"}, {-1, "removeFavoriteToSpot"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Needed between cases: 0 and -1 both expect removeFavoriteToSpot, and the request left by
        // the first would end the wait for the second at once.
        clearReceivedRequests();
        auto operation = features.p_favoriteCount("setFavoriteToSpot", "removeFavoriteToSpot", "spotID", c.count, "42");
        ASSERT_TRUE(operation);
        EXPECT_FLOAT_EQ(operation->priority(), 0.3f);
        const auto sent = sentRequest(c.method);
        EXPECT_EQ(sent["params"]["spotID"], "42");
    }
    // A count of 0 takes one off just as -1 does: from 0 the counter goes to 1, 0 and then -1.
    // This relies on nothing else having touched spot 42 on the backend before.
    EXPECT_EQ(getJson("/_devbackend/favorite-counts")["spots"]["42"], -1);

    features.increaseOrDecreaseFavoriteCountForMeteostation(1, "7");
    EXPECT_EQ(sentRequest("setFavoriteToMeteostation")["params"]["meteostationID"], "7");
    EXPECT_FALSE(features.p_favoriteCount("setFavoriteToSpot", "removeFavoriteToSpot", "spotID", 1, ""))
        << "an empty id sends nothing";
}

TEST_F(KLVAPIFeaturesNetTest, AddedSpotIsStoredAndHandedBackAsAViewModel) {
    TempDir tmp("kelvra-add-spot");
    UserDefaults defaults(tmp / "user_defaults.json");
    // The environment carries the address of the local `defaults`, so it has to be replaced before
    // this test returns.
    KLVRealmManager::setEnvironment({tmp / "documents", "9.9.9", {}, &defaults});
    KLVRealmManager::initDB();
    Recorder<KLVSpotViewModel> toggled;
    KLVAPIFeatures::setFavoriteToggler([&](KLVSpotViewModel& spot) { toggled.add(spot); });

    Recorder<KLVSpotViewModel> added;
    features.addNewSpotWithName(
        "Bay & Beach", {43.5, 16.25}, [&](const KLVSpotViewModel& spot) { added.add(spot); }, onError);
    ASSERT_TRUE(added.waitForCount(1));
    const auto spot = added.values()[0];
    EXPECT_EQ(spot.name, "Bay & Beach");
    // One entry equal to the spot handed back: the toggler ran once, and the success block got the
    // same view model.
    EXPECT_EQ(toggled.values(), std::vector<KLVSpotViewModel>{spot});
    EXPECT_EQ(sentRequest("addNewSpot")["params"]["name"], "Bay & Beach") << "the name arrives whole";
    auto db = KLVRealmManager::realm();
    ASSERT_TRUE(db);
    // The view model's ID is text while the database key is an integer, hence the conversion.
    const auto stored = db->object<KLVSpot>(std::stoi(spot.ID)).value();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Bay & Beach");
    EXPECT_FLOAT_EQ(stored->lat, 43.5f);

    // No name: the backend's error envelope has no "ID"; nothing is stored and an Error arrives.
    features.addNewSpotWithName("", {1, 2}, [&](const KLVSpotViewModel& s) { added.add(s); }, onError);
    ASSERT_TRUE(errors.waitForCount(1));
    EXPECT_EQ(added.size(), 1u);
    // The toggler captures the local `toggled` by reference and is held statically, so it is
    // cleared while that recorder still exists.
    KLVAPIFeatures::setFavoriteToggler({});
    KLVRealmManager::setEnvironment({});
}

TEST_F(KLVAPIFeaturesNetTest, WindAlertsReportEveryOutcome) {
    features.syncWindAlerts(nlohmann::json::array({{{"spotID", "1"}}}), onValue, onError);
    ASSERT_TRUE(values.waitForCount(1));
    EXPECT_EQ(values.values()[0]["notificationSettings"][0]["spotID"], "1");
    // The settings travel as one parameter holding JSON text, so the comparison is with a string;
    // the reply above has them parsed.
    EXPECT_EQ(sentRequest("syncNotificationSettings")["params"]["notificationSettings"], R"([{"spotID":"1"}])");

    // A status other than "success" that still carries a reply reaches the error block.
    features.syncWindAlerts({{"reject", true}}, onValue, onError);
    ASSERT_TRUE(errors.waitForCount(1));
    EXPECT_EQ(errors.values()[0].domain, "KLVAPIErrorDomain");
    EXPECT_EQ(errors.values()[0].description, "Settings rejected");

    // Settings that cannot be written as JSON: an error on the main queue, nothing sent.
    clearReceivedRequests();
    // The bytes FF FE are not valid UTF-8. nlohmann::json stores such a string but by default
    // refuses to serialise it, which is how the failure is brought about. No operation is
    // returned, and the error comes later through the run loop.
    EXPECT_FALSE(features.syncWindAlerts({{"name", std::string("\xff\xfe")}}, onValue, onError));
    ASSERT_TRUE(RunLoop::runUntil([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors.values()[1].domain, "kelvra.json");
    EXPECT_TRUE(receivedRequests("/apiV9.php", "syncNotificationSettings").empty());
}

TEST_F(KLVAPIFeaturesNetTest, FormBodiesAndParametersAsTheBackendReadsThem) {
    features.analyticsLogEvent("consent_shown", std::nullopt, onValue, onError);
    EXPECT_EQ(sentRequest("analyticsLogEvent")["params"]["eventData"], R"({"eventName":"consent_shown"})");
    EXPECT_FALSE(features.analyticsLogEvent(std::nullopt, nlohmann::json::object(), onValue, onError));

    features.registerPushTokenForUserID("u-1", std::nullopt, "tok");
    const auto push = sentRequest("registerPushToken")["params"];
    // A missing display name is sent as an empty string, whereas the empty image type below is
    // left out of the parameters.
    EXPECT_EQ(push["userDisplayName"], "");
    EXPECT_EQ(push["pushToken"], "tok");
    EXPECT_EQ(push["pushTokenType"], "apns");

    features.uploadImageData(net::dataFromString("jpegbytes"), "", {}, onValue, onError);
    // Two replies: one for the analytics event at the top, which shares onValue, and one for this
    // upload.
    ASSERT_TRUE(values.waitForCount(2));
    const auto upload = sentRequest("uploadImage");
    EXPECT_FALSE(upload["params"].contains("type"));
    // The event's reply and the upload's travel side by side and may arrive in either order.
    const auto replies = values.values();
    const auto uploaded = std::find_if(replies.begin(), replies.end(),
                                       [](const nlohmann::json& reply) { return reply.contains("size"); });
    ASSERT_NE(uploaded, replies.end());
    // The backend reports the bytes it got, and "jpegbytes" has 9.
    EXPECT_EQ((*uploaded)["size"], 9);

    EXPECT_FALSE(features.uploadImageData(std::nullopt, {}, onValue, onError));
    ASSERT_TRUE(errors.waitForCount(1));
    EXPECT_EQ(errors.values()[0].code, 2147483647) << "no data: the unknown error, never none";

    // An address with "&" and "+" arrives whole.
    features.remindPassword("a+b&c@x.com", onValue, onError);
    // Unescaped in a form body, "&" would end the parameter and "+" would be read as a space.
    EXPECT_EQ(sentRequest("remindPassword")["params"]["email"], "a+b&c@x.com");

    Recorder<nlohmann::json> userData;
    features.syncUserData(
        nlohmann::json{{"name", "Ann"}}, [&](const std::optional<nlohmann::json>& v) { userData.add(*v); }, onError);
    ASSERT_TRUE(userData.waitForCount(1));
    EXPECT_EQ(userData.values()[0], (nlohmann::json{{"name", "Ann"}}));
}

TEST_F(KLVAPIFeaturesNetTest, LegacyAccountCallsAnswerOnTheMainQueue) {
    Recorder<bool> onMain;
    features.signInWithEmail(
        "ann@example.org", "wrong", [&](const std::optional<nlohmann::json>&) { onMain.add(true); },
        [&](const Error& e) {
            // Recorded before the error is added, so the flag is already there when the wait below
            // sees the error.
            onMain.add(MainQueue::shared().isCurrent());
            errors.add(e);
        });
    ASSERT_TRUE(RunLoop::runUntil([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors.values()[0].domain, "KLVAppErrorDomain");
    // A single entry also shows that the success block, which would add one of its own, did not
    // run.
    EXPECT_EQ(onMain.values(), std::vector<bool>{true});
    EXPECT_EQ(sentRequest("signIn")["params"]["email"], "ann@example.org");
}

}  // namespace
}  // namespace kelvra::testing
