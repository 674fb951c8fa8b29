#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/alerts/klv_reactivation_local_push.h"
#include "app/alerts/yq_remote_notification_center.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/klv_push_open_web_context.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "platform/services/crash_reporter.h"
#include "platform/services/location_source.h"
#include "platform/services/user_notifications.h"
#include "platform/ui/application.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Json = nlohmann::json;
using Text = std::optional<std::string>;

struct LoggedEvent {
    std::string logger;  // "old" or "new"
    std::string name;
    // Null for the old logger, which is given a name and nothing else.
    Json params;
};

struct SentToken {
    Text userID;
    Text displayName;
    // A missing value and an empty text are kept apart, as the centre sends an empty text when the
    // device has no token.
    Text pushToken;
};

// A centre over fresh recording stand-ins, with its analytics, backend calls, session values and
// banners recorded; the events the root container observes are recorded too.
class RemoteNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable and the stored flag both outlive a single test, so they are cleared here;
        // otherwise a denial or an earlier registration would carry over into the next test.
        unsetenv("KELVRA_NOTIFICATIONS");
        (void)UserDefaults::standard().remove(kIsRegisteredBeforeKey);
        platform = std::make_shared<RecordingUserNotificationCenter>(std::nullopt);
        UserNotificationCenter::install(platform);
        push = std::make_shared<RecordingPushServiceClient>();
        PushServiceClient::install(push);
        cloud = std::make_shared<RecordingCloudMessagingClient>();
        CloudMessagingClient::install(cloud);
        crash = std::make_shared<RecordingCrashReporter>();
        CrashReporter::install(crash);
        for (const char* name : {kYQRemoteNotificationCenterDidChangeAuthStatusNotification, kEventShouldShowChat,
                                 kEventShouldShowSpot, kEventShouldOpenMap, kEventShouldOpenWeb}) {
            // Copies of the notifications are kept in the order in which they were posted, which
            // lets tests compare whole lists of names.
            NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification& n) { posted.push_back(n); });
        }
    }

    void TearDown() override {
        center.reset();
        NotificationCenter::defaultCenter().removeObserver(this);
        unsetenv("KELVRA_NOTIFICATIONS");
        // The unary plus turns each lambda into a plain function pointer. Every lambda has a type
        // of its own, so without it the braced list would have no common element type to loop
        // over.
        for (auto* reset : {+[] { UserNotificationCenter::install(nullptr); }, +[] { PushServiceClient::install(nullptr); },
                            +[] { CloudMessagingClient::install(nullptr); }, +[] { CrashReporter::install(nullptr); }}) {
            reset();
        }
    }

    // The closures capture the fixture, so a centre made from them must not outlive it. They read
    // fields such as userID and currentScreen when called, so a test can change a field after the
    // launch and the centre sees the new value.
    YQRemoteNotificationCenter::Environment environment() {
        YQRemoteNotificationCenter::Environment env;
        // Both loggers write to the same vector, which makes the order between old and new events
        // testable.
        env.logEvent = [this](const std::string& name) { events.push_back({"old", name, nullptr}); };
        env.logEventNew = [this](const std::string& name, const Json& params) { events.push_back({"new", name, params}); };
        env.setIdentity = [this](const std::string& name, const std::string& value) {
            identities.push_back("old " + name + "=" + value);
        };
        env.setIdentityNew = [this](const std::string& name, const std::string& value) {
            identities.push_back("new " + name + "=" + value);
            // The new pushEnabled identity is written whenever a status is applied, so counting
            // these writes tells a test how many answers have arrived.
            if (name == "pushEnabled") ++statusWrites;
        };
        env.registerPushToken = [this](const Text& user, const Text& name, const Text& token) {
            sent.push_back({user, name, token});
        };
        env.currentScreenID = [this] { return currentScreen; };
        env.showBanner = [this](const Text& title, const Text& body, std::function<void()> tap) {
            banners.push_back({title, body});
            // The tap is stored and not run, so a test can look at the state before it calls
            // bannerTap itself.
            bannerTap = std::move(tap);
        };
        env.userID = [this] { return userID; };
        env.chatNickname = [] { return Text("kiter"); };
        env.setPushToken = [this](const Text& token) { pushToken = token; };
        env.setLastMapZoom = [this](double zoom) { lastZoom = zoom; };
        return env;
    }

    // A centre as at a launch: made, with its first status answer applied.
    void launch() {
        // The old centre is released before the new one is built. The assignment below would first
        // create the new centre and only then drop the old one, so both would be alive for a
        // moment.
        center.reset();
        // Starting from zero gives the same count after every launch: two writes belong to the
        // launch, and the third is the answer to the first request after it.
        statusWrites = 0;
        center = YQRemoteNotificationCenter::create(environment());
        awaitStatusWrites(2);  // the initial 0, then the platform's answer
    }

    // Waits until the platform's answers have been applied `count` times in all.
    void awaitStatusWrites(int count) {
        EXPECT_TRUE(RunLoop::runUntil([&] { return statusWrites >= count; }));
        // The pump delivers what applying the status has left on the main queue, such as a posted
        // notification.
        pump();
    }

    // Hands the platform's token answers to the centre, as the application delegate does.
    void forwardTokens() {
        platform->setRegistrationHandler([this](const Text& token, const std::optional<Error>&) {
            // The check for null covers an answer that arrives while no centre exists, for
            // instance between two launches.
            if (center) center->didRegisterForRemoteNotificationWithToken(token);
        });
    }

    std::vector<std::string> postedNames() const {
        std::vector<std::string> names;
        for (const auto& n : posted) names.push_back(n.name);
        return names;
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.logger + " " + e.name);
        return names;
    }
    // Finds the first matching event of the new logger, or null. The pointer goes into the events
    // vector and is valid only until that vector changes.
    const LoggedEvent* newEvent(const std::string& name) const {
        for (const auto& e : events) {
            if (e.logger == "new" && e.name == name) return &e;
        }
        return nullptr;
    }
    std::size_t statusChanges() const {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& p : posted) n += p.name == kYQRemoteNotificationCenterDidChangeAuthStatusNotification;
        return n;
    }

    std::shared_ptr<RecordingUserNotificationCenter> platform;
    std::shared_ptr<RecordingPushServiceClient> push;
    std::shared_ptr<RecordingCloudMessagingClient> cloud;
    std::shared_ptr<RecordingCrashReporter> crash;
    std::shared_ptr<YQRemoteNotificationCenter> center;

    std::vector<LoggedEvent> events;
    std::vector<std::string> identities;
    std::vector<SentToken> sent;
    std::vector<std::pair<Text, Text>> banners;
    std::function<void()> bannerTap;
    std::vector<Notification> posted;
    int statusWrites = 0;
    Text currentScreen;
    Text userID = "user-1";
    Text pushToken;
    std::optional<double> lastZoom;
};

// --- Permission and registration

TEST_F(RemoteNotificationCenterTest, FreshInstallAsksOnlyWhenForcedAndTheNextLaunchRegistersAgain) {
    launch();
    EXPECT_EQ(center->status(), YQRemoteNotificationCenter::kStatusNotDetermined);
    center->registerForRemoteNotificationForce(false);
    pump();
    // None of the three ways of registering may be used: the user has not been asked yet and the
    // call was not forced.
    EXPECT_TRUE(platform->calls("requestAuthorization").empty());
    EXPECT_TRUE(platform->calls("registerForRemoteNotifications").empty());
    EXPECT_TRUE(push->calls("promptForPushNotifications").empty());
    EXPECT_FALSE(center->isRegisteredBefore());

    center->registerForRemoteNotificationForce(true);
    // Two writes came with the launch, so the third is the answer to this request.
    awaitStatusWrites(3);
    ASSERT_EQ(platform->calls("requestAuthorization").size(), 1u);
    EXPECT_EQ(platform->calls("requestAuthorization")[0].arguments["options"], 7);
    EXPECT_EQ(center->status(), YQRemoteNotificationCenter::kStatusAllowed);
    EXPECT_TRUE(center->isRemoteNotificationEnabled());
    EXPECT_EQ(identities.back(), "new pushEnabled=yes");
    EXPECT_EQ(UserDefaults::standard().boolValue(kIsRegisteredBeforeKey), std::optional<bool>(true));
    // Counts from the start of the test: the launch, which left the status undetermined, announced
    // nothing, and the permission announced one change.
    EXPECT_EQ(statusChanges(), 1u);
    EXPECT_EQ(platform->delegate(), center.get());
    EXPECT_EQ(cloud->delegate(), center.get());
    EXPECT_EQ(push->calls("promptForPushNotifications").size(), 1u);

    // The next launch: registering unforced goes through, and an unchanged answer announces nothing.
    launch();
    // Drops whatever the launch itself posted, so the count below covers only the registration
    // that follows.
    posted.clear();
    center->registerForRemoteNotificationForce(false);
    awaitStatusWrites(3);
    EXPECT_EQ(platform->calls("registerForRemoteNotifications").size(), 2u);
    EXPECT_EQ(center->status(), YQRemoteNotificationCenter::kStatusAllowed);
    EXPECT_EQ(statusChanges(), 0u);
}

TEST_F(RemoteNotificationCenterTest, DeniedPermissionLeavesStatusTwoAndStillPromptsThePushService) {
    // Set before the launch, so that the denial is already in force for the centre's first status
    // request.
    setenv("KELVRA_NOTIFICATIONS", "denied", 1);
    launch();
    center->registerForRemoteNotificationForce(true);
    awaitStatusWrites(3);
    EXPECT_EQ(center->status(), YQRemoteNotificationCenter::kStatusDenied);
    EXPECT_EQ(identities.back(), "new pushEnabled=no");
    // Only a granted permission is remembered. After a denial the flag stays unset, although the
    // push service was still prompted.
    EXPECT_FALSE(center->isRegisteredBefore());
    EXPECT_EQ(push->calls("promptForPushNotifications").size(), 1u);
}

TEST_F(RemoteNotificationCenterTest, StatusAnswersAreAppliedOnTheMainThread) {
    // Created directly and not through launch, so the request below does not wait for the centre's
    // first answers to be applied.
    center = YQRemoteNotificationCenter::create(environment());
    const auto mainThread = std::this_thread::get_id();
    std::optional<std::thread::id> appliedOn;
    // The completion notes the thread it runs on, and the optional also serves as the sign that it
    // has run at all.
    center->requestCurrentNotificationStatusWithCompletion([&](std::int32_t) { appliedOn = std::this_thread::get_id(); });
    EXPECT_TRUE(RunLoop::runUntil([&] { return appliedOn.has_value(); }));
    EXPECT_EQ(appliedOn, mainThread);
}

// --- Token and push identifier

TEST_F(RemoteNotificationCenterTest, TokenIsStoredAndTheSubscriptionIdentifierIsSentWhenKnown) {
    launch();
    // The token comes as hexadecimal text in angle brackets with spaces. The centre drops the
    // brackets and spaces, which leaves the 16 digits compared below.
    center->didRegisterForRemoteNotificationWithToken("<a1b2c3d4 e5f6a7b8>");
    pump();
    EXPECT_EQ(pushToken, Text("a1b2c3d4e5f6a7b8"));
    EXPECT_TRUE(sent.empty());  // no subscription yet
    // The user is made known to the push service as soon as the token arrives, even though no
    // subscription exists yet.
    ASSERT_EQ(push->calls("setExternalUserID").size(), 1u);
    EXPECT_EQ(push->calls("setExternalUserID")[0].arguments["userID"], "user-1");

    identities.clear();
    // The send happens within this call: the next line checks it without pumping.
    push->setSubscriptionUserID("sub-42");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].userID, Text("user-1"));
    EXPECT_EQ(sent[0].displayName, Text("kiter"));
    EXPECT_EQ(sent[0].pushToken, Text("sub-42"));  // the service's identifier, not the device token
    EXPECT_EQ(identities, (std::vector<std::string>{"old empty_token=false", "new empty_token=false"}));
}

TEST_F(RemoteNotificationCenterTest, LogInAsAnotherUserResendsTheIdentifierUnderTheNewUser) {
    // Must come before the registration, because the token reaches the centre only through this
    // handler.
    forwardTokens();
    launch();
    center->registerForRemoteNotificationForce(true);
    EXPECT_TRUE(RunLoop::runUntil([&] { return !sent.empty(); }));  // the first prompt gave a subscription
    // Waiting for the third write before clearing the list lets the first registration finish, so
    // that its send is not taken for the one caused by the log-in.
    awaitStatusWrites(3);  // allowed, and remembered
    sent.clear();

    // The centre asks for the user through its environment, so changing the field is enough; the
    // posted notification then makes it look again.
    userID = "user-2";
    NotificationCenter::defaultCenter().post("auth_state_changed");
    EXPECT_TRUE(RunLoop::runUntil([&] { return !sent.empty(); }));
    // The very first send after the change must already carry the new user, not just a later one.
    EXPECT_EQ(sent.front().userID, Text("user-2"));
    EXPECT_EQ(push->calls("setExternalUserID").back().arguments["userID"], "user-2");
}

TEST_F(RemoteNotificationCenterTest, MissingOrEmptyTokenClearsTheStoredToken) {
    launch();
    pushToken = "old";
    push->setSubscriptionUserID("sub-1");
    sent.clear();
    // With the brackets and the space removed nothing is left, so this counts as an empty token
    // and clears the stored one.
    center->didRegisterForRemoteNotificationWithToken("< >");
    EXPECT_EQ(pushToken, std::nullopt);
    ASSERT_EQ(crash->calls("log").size(), 1u);
    EXPECT_NE(crash->calls("log")[0].arguments.dump().find("$ Push token is empty"), std::string::npos);

    identities.clear();
    sent.clear();
    center->didRegisterForRemoteNotificationWithToken(std::nullopt);
    ASSERT_EQ(sent.size(), 1u);
    // The subscription sub-1 is still known, yet an empty text is sent: a missing device token
    // takes precedence over the identifier.
    EXPECT_EQ(sent[0].pushToken, Text(""));
    EXPECT_EQ(identities, (std::vector<std::string>{"old empty_token=true", "new empty_token=true"}));
}

// --- Routing of an opened push

struct OpenedPushCase {
    const char* name;
    Json payload;
    std::vector<std::string> events;  // "<logger> <name>", in order
    // Names of the posted notifications, in order; an empty list means that the push opens
    // nothing.
    std::vector<std::string> posted;
    Json pushReceivedParams;  // null: not logged
};

// Runs every payload through the same centre, with the recorded events and notifications cleared
// before each one, and compares the complete lists, so an extra event fails as well as a missing
// one.
TEST_F(RemoteNotificationCenterTest, OpenedPushesAreRoutedByType) {
    const Json aps = {{"alert", "hi"}};
    // The data that decides the route lies under custom and then a. Without aps the message is
    // silent: nothing is logged or posted. A chat without its name or a wind alert without its
    // spot still logs the received and open events but posts nothing. A map push posts even when a
    // coordinate does not count. The type new_chat_message is reported as ChatMessage, and a
    // spotID given as the number 42 works as well as a text.
    const std::vector<OpenedPushCase> cases = {
        {"silent message", {{"custom", {{"a", {{"type", "WindAlert"}, {"spotID", "7"}}}}}}, {}, {}, nullptr},
        {"data object is a text",
         {{"aps", aps}, {"custom", {{"a", "text"}}}},
         {"old other_push_open", "new other_push_open", "old push_received", "new push_received", "new push_open"},
         {},
         {{"pushType", "unknown"}, {"notificationID", ""}}},
        {"map without both coordinates",
         {{"aps", aps}, {"custom", {{"a", {{"type", "Map"}, {"lat", "37.5"}, {"lon", 0}}}}}},
         {"old map_push_open", "new map_push_open", "old push_received", "new push_received", "new push_open"},
         {kEventShouldOpenMap},
         {{"pushType", "Map"}, {"notificationID", ""}}},
        {"new chat message",
         {{"aps", aps}, {"custom", {{"a", {{"type", "new_chat_message"}, {"chatID", "c1"}, {"spotID", "s1"}, {"chatName", "n"}}}}}},
         {"old push_received", "new push_received", "new push_open"},
         {kEventShouldShowChat},
         {{"pushType", "ChatMessage"}, {"notificationID", ""}}},
        {"chat message without chat name",
         {{"aps", aps}, {"custom", {{"a", {{"type", "ChatMessage"}, {"chatID", "c1"}, {"spotID", "s1"}}}}}},
         {"old push_received", "new push_received", "new push_open"},
         {},
         {{"pushType", "ChatMessage"}, {"notificationID", ""}}},
        {"wind alert without spot",
         {{"aps", aps}, {"custom", {{"a", {{"type", "WindAlert"}}}}}},
         {"old push_received", "new push_received", "new push_open"},
         {},
         {{"pushType", "WindAlert"}, {"notificationID", ""}}},
        {"wind alert",
         {{"aps", aps}, {"custom", {{"a", {{"type", "WindAlert"}, {"spotID", 42}}}}}},
         {"old wind_alert_push_open", "old push_received", "new push_received", "new push_open"},
         {kEventShouldShowSpot},
         {{"pushType", "WindAlert"}, {"notificationID", ""}}},
        {"web page",
         {{"aps", aps}, {"custom", {{"a", {{"type", "UrlPush"}, {"url", "https://example.org/a"}, {"title", "T"}}}}}},
         {"old push_received", "new push_received", "new push_open"},
         {kEventShouldOpenWeb},
         {{"pushType", "UrlPush"}, {"notificationID", ""}}},
    };
    launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        posted.clear();
        center->processRemoteNotificationData(c.payload);
        // Web pages are announced through the main queue, so without the pump their row would find
        // no notification.
        pump();
        EXPECT_EQ(eventNames(), c.events);
        EXPECT_EQ(postedNames(), c.posted);
        const auto* received = newEvent("push_received");
        // If the event was not logged, a null value takes its place and matches the nullptr in the
        // silent row.
        EXPECT_EQ(received ? received->params : Json(), c.pushReceivedParams);
    }
}

TEST_F(RemoteNotificationCenterTest, OpenedPushCarriesItsTargetAndSkipsTheScreenAlreadyShown) {
    launch();
    const Json aps = {{"alert", "hi"}};
    // The values mix texts and numbers on purpose: lat is the text 12.5, lon the number -3 and
    // zoom the text 9. All three must arrive as numbers.
    center->processRemoteNotificationData(
        {{"aps", aps}, {"custom", {{"a", {{"type", "Map"}, {"lat", "12.5"}, {"lon", -3}, {"zoom", "9"}}}}}});
    // No pump is needed here, as a map push posts its notification before the call returns.
    ASSERT_EQ(posted.size(), 1u);
    auto location = posted[0].objectAs<Location>();
    ASSERT_TRUE(location);
    EXPECT_DOUBLE_EQ(location->coordinate().latitude, 12.5);
    EXPECT_DOUBLE_EQ(location->coordinate().longitude, -3);
    EXPECT_EQ(lastZoom, std::optional<double>(9));

    posted.clear();
    lastZoom.reset();
    center->processRemoteNotificationData({{"aps", aps}, {"custom", {{"a", {{"type", "Map"}, {"lat", 1}, {"lon", 2}}}}}});
    EXPECT_FALSE(lastZoom);  // the last zoom stays without "zoom"

    posted.clear();
    // The screen on display is s1. The chat push matches it by its chatID, since its spotID is x,
    // and the wind alert matches by its spotID; both must therefore stay silent.
    currentScreen = "s1";
    center->processRemoteNotificationData(
        {{"aps", aps}, {"custom", {{"a", {{"type", "ChatMessage"}, {"chatID", "s1"}, {"spotID", "x"}, {"chatName", "n"}}}}}});
    center->processRemoteNotificationData({{"aps", aps}, {"custom", {{"a", {{"type", "WindAlert"}, {"spotID", "s1"}}}}}});
    EXPECT_TRUE(posted.empty());
}

TEST_F(RemoteNotificationCenterTest, WebPushOpensOnlyWebAddresses) {
    // Accepted addresses need the scheme http or https in any letter case, a host and no space,
    // and are passed on unchanged. Everything else, a number included, becomes an empty address.
    const std::vector<std::pair<Json, std::string>> cases = {
        {"https://example.org/page?x=1", "https://example.org/page?x=1"},
        {"HTTP://example.org", "HTTP://example.org"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"https:///nohost", ""},
        {"https://exa mple.org", ""},
        {42, ""},
    };
    launch();
    for (const auto& [url, expected] : cases) {
        SCOPED_TRACE(url.dump());
        posted.clear();
        center->processRemoteNotificationData(
            {{"aps", Json::object()}, {"custom", {{"a", {{"type", "UrlPush"}, {"url", url}, {"title", "Page"}}}}}});
        EXPECT_TRUE(posted.empty());  // posted later, on the main queue
        pump();
        // A refused address still posts the event with its title; only the url in the context is
        // empty.
        ASSERT_EQ(posted.size(), 1u);
        auto context = posted[0].objectAs<KLVPushOpenWebContext>();
        ASSERT_TRUE(context);
        EXPECT_EQ(context->url, expected);
        EXPECT_EQ(context->title, "Page");
    }
}

// --- A push received in the foreground

TEST_F(RemoteNotificationCenterTest, ForegroundPushShowsTheBannerAndTheTapOpensItsTarget) {
    launch();
    auto& application = Application::shared();
    // The application's state decides the route: when it is active a push becomes a banner,
    // otherwise it is treated as opened by the user.
    application.activate();
    const Json chat = {{"aps", {{"alert", {{"title", "Anna"}, {"body", "Wind is up"}}}}},
                       {"notificationID", "n-9"},
                       {"custom", {{"a", {{"type", "ChatMessage"}, {"chatID", "c1"}, {"spotID", "s1"}}}}}};
    center->proccessRemoteNotificationForApplication(application, chat);
    // The cloud messaging client is told of the message as well, exactly once.
    ASSERT_EQ(cloud->calls("appDidReceiveMessage").size(), 1u);
    ASSERT_EQ(banners.size(), 1u);  // no chat name needed here
    EXPECT_EQ(banners[0], std::make_pair(Text("Anna"), Text("Wind is up")));
    // Showing the banner opens nothing; the chat event is posted only by the tap.
    EXPECT_TRUE(posted.empty());
    bannerTap();
    ASSERT_EQ(postedNames(), std::vector<std::string>{kEventShouldShowChat});
    auto room = posted[0].objectAs<KLVChatRoomRef>();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->roomID, "c1");
    EXPECT_EQ(room->spotID, "s1");
    // Both events carry the notificationID from the top level of the payload, not from the data
    // under custom.
    EXPECT_EQ(newEvent("push_received")->params, (Json{{"pushType", "ChatMessage"}, {"notificationID", "n-9"}}));
    EXPECT_EQ(newEvent("push_open")->params, (Json{{"pushType", "ChatMessage"}, {"notificationID", "n-9"}}));

    // A plain alert text gives a banner without title or body; the spot on display gets none.
    banners.clear();
    events.clear();
    const Json wind = {{"aps", {{"alert", "plain"}}}, {"custom", {{"a", {{"type", "WindAlert"}, {"spotID", "s7"}}}}}};
    // Calls the foreground step directly, so the application's state plays no part in this case.
    center->processInAppRemoteNotificationData(wind);
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0], std::make_pair(Text(), Text()));
    // Without a notificationID a foreground push reports the text none, whereas an opened push
    // reports an empty text.
    EXPECT_EQ(newEvent("push_received")->params, (Json{{"pushType", "WindAlert"}, {"notificationID", "none"}}));
    // The same payload is sent again with its spot on display, so the screen is the only
    // difference from the banner shown before.
    currentScreen = "s7";
    banners.clear();
    center->processInAppRemoteNotificationData(wind);
    EXPECT_TRUE(banners.empty());

    // Not in the foreground: the push was opened from the notification list.
    application.enterBackground();
    banners.clear();
    posted.clear();
    // Needed because s7 is still the current screen, and an opened push for the spot already shown
    // posts nothing.
    currentScreen.reset();
    center->proccessRemoteNotificationForApplication(application, wind);
    EXPECT_TRUE(banners.empty());
    EXPECT_EQ(postedNames(), std::vector<std::string>{kEventShouldShowSpot});
}

// --- Local notifications

TEST_F(RemoteNotificationCenterTest, OpenedReactivationReminderClearsTheBadge) {
    launch();
    auto& application = Application::shared();
    application.setApplicationIconBadgeNumber(3);
    // A local notification of another type must leave both the log and the badge of 3 alone.
    center->proccessLocalNotificationForApplication(application, {{"userInfo", {{"type", "Other"}}}});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(application.applicationIconBadgeNumber(), 3);

    center->proccessLocalNotificationForApplication(application, {{"userInfo", {{"type", "ReactivateLocal"}}}});
    // The list was empty after the other notification, so this one event comes from the reminder.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "push_open");
    EXPECT_EQ(events[0].params, (Json{{"pushType", "ReactivateLocal"}}));
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
}

TEST_F(RemoteNotificationCenterTest, EachLaunchLeavesThreeRemindersTimedFromIt) {
    // Installed before the launch, so the centre and the reminders take their time from the
    // virtual clock.
    testing::ScopedVirtualClock clock;
    launch();
    // A notification of another type, which must survive when the reminders are replaced.
    center->scheduleLocalNotificationWithTitle("T", std::nullopt, {{"type", "Other"}}, Date(clock.clock().now() + 60));
    KLVReactivationLocalPush::createReactivationPushes(*center);
    // One day passes between the two rounds. A reminder left from the first would show up 86,400 s
    // too early, with the shortest at 1,123,200 s instead of 1,209,600 s, and the list would hold
    // six entries.
    clock.advance(86400);
    const double secondLaunch = clock.clock().now();
    KLVReactivationLocalPush::createReactivationPushes(*center);

    std::vector<double> reminders;
    std::size_t others = 0;
    for (const auto& n : platform->scheduledLocalNotifications()) {
        // A notification without a type falls back to an empty text and is counted among the
        // others.
        if (n.userInfo.value("type", "") != "ReactivateLocal") {
            ++others;
            continue;
        }
        // Measured from the second launch, which shows that the new round restarts the count
        // instead of keeping the old dates.
        reminders.push_back(n.fireDate - secondLaunch);
        EXPECT_EQ(n.badge, 1);
        EXPECT_EQ(n.sound, "default");
        EXPECT_EQ(n.title, Text("The wind is waiting"));
    }
    // In days of 86,400 s these are 14, 30 and 45. Comparing the whole vector checks the number of
    // reminders and their order together.
    EXPECT_EQ(reminders, (std::vector<double>{1'209'600, 2'592'000, 3'888'000}));
    EXPECT_EQ(others, 1u);
}

}  // namespace
}  // namespace kelvra
