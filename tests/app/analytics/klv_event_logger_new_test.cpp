/*
 * Checks the logger that turns identities and events into calls on three static hooks: an identity
 * sender, a sender for whole identity dictionaries, and an event sink. The fixture installs hooks
 * that record into its own vectors, so each test drives the logger and compares what arrived and
 * in what order. What the logger does also depends on the installed session, which supplies the
 * user id and the launch count, and on the user defaults, which keep the new-user flag. Hooks,
 * session and default log are global, so they are set before each test and cleared after it.
 */
#include "app/analytics/klv_event_logger_new.h"

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/klv_analytics_session.h"
#include "app/analytics/klv_event_batch.h"
#include "app/analytics/klv_log.h"
#include "app/analytics/yq_iad_attribution.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Sent = std::tuple<std::string, std::string, std::string>;

struct SenderFixture : ::testing::Test {
    void SetUp() override {
        // The hooks capture this fixture, so they stay valid only until TearDown replaces them
        // with empty ones.
        KLVEventLoggerNew::setIdentitySender(
            [this](const std::string& op, const std::string& name, const std::string& value) {
                sent.emplace_back(op, name, value);
            });
        KLVEventLoggerNew::setIdentitiesSender([this](const nlohmann::ordered_json& identities,
                                                      const std::string& userID,
                                                      std::function<void(std::optional<Error>)> done) {
            dictionaries.push_back({{"userID", userID}, {"identities", identities}});
            // The completion runs inside the send, so a test sets the outcome before calling the
            // logger. An empty outcome means success.
            done(outcome);
        });
        KLVEventLoggerNew::setEventSink([this](const std::string& name, Date date, const nlohmann::json& params) {
            events.push_back(KqsKelvraEventQuery{name, date, params});
        });
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
    }
    // Everything cleared here is static and would otherwise reach the next test, with the hooks
    // pointing into a destroyed fixture.
    void TearDown() override {
        KLVEventLoggerNew::setIdentitySender({});
        KLVEventLoggerNew::setIdentitiesSender({});
        KLVEventLoggerNew::setEventSink({});
        KLVAnalyticsSession::reset();
        KlvLog::setDefault(nullptr);
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : events) names.push_back(event.eventName);
        return names;
    }
    void withSession(std::optional<std::string> userID, std::int64_t launches) {
        // The values are copied into the callbacks, so a session keeps the user and launch count
        // it was made with. A test changes them by installing another session.
        KLVAnalyticsSession::install({[userID] { return userID; }, [launches] { return launches; }, {}, {}});
    }

    testing::TempDir dir;
    // Built from the directory path and therefore declared after it; the logger below in turn
    // takes a pointer to these defaults. Destruction runs in reverse, so neither is left with a
    // dead dependency.
    UserDefaults defaults{dir / "defaults.json"};
    std::vector<Sent> sent;
    std::vector<nlohmann::ordered_json> dictionaries;
    std::optional<Error> outcome;
    std::vector<KqsKelvraEventQuery> events;
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    KLVEventLoggerNew logger{&defaults};
};

TEST_F(SenderFixture, IdentityKindsAndTypedValues) {
    // A missing value is sent as an empty string, whereas a missing name on the next line
    // suppresses the call.
    logger.setIdentity("a", std::nullopt);
    logger.setIdentity(std::nullopt, "x");  // no name: nothing
    logger.setIdentityAddInt("b", 3);
    // Fractional values are written with six decimals: 1.5 becomes "1.500000" and, further down,
    // 0.1 becomes "0.100000".
    logger.setIdentityFloat("c", 1.5f);
    // This number lies below the 32-bit minimum of -2147483648, so it shows that the integer keeps
    // its 64-bit width on the way to text.
    logger.setIdentityOnceNSInt("d", -9'000'000'000LL);
    logger.setIdentityOnce("e", "v");
    logger.setIdentityAddNumber("f", 0.1);
    const std::vector<Sent> expected{
        {"analyticsSetUserIdentity", "a", ""},
        {"analyticsSetUserIdentityAdd", "b", "3"},
        {"analyticsSetUserIdentity", "c", "1.500000"},
        {"analyticsSetUserIdentityOnce", "d", "-9000000000"},
        {"analyticsSetUserIdentityOnce", "e", "v"},
        {"analyticsSetUserIdentityAdd", "f", "0.100000"},
    };
    EXPECT_EQ(sent, expected);
}

// Each (kind, name) goes to the backend once per value: a repeat of the value last sent sends
// nothing, a changed value goes, and adding always goes.
TEST_F(SenderFixture, AnIdentityIsSentOncePerValue) {
    logger.setIdentity("ab_banner_on_main", "0");
    logger.setIdentity("ab_banner_on_main", "0");
    // The integer is compared in its text form, so 0 counts as a repeat of the string "0".
    logger.setIdentityInt("ab_banner_on_main", 0);
    logger.setIdentity("ab_banner_on_main", "1");
    // Only the last value is remembered, not every value ever sent: after "1", the earlier "0"
    // counts as a change and goes again.
    logger.setIdentity("ab_banner_on_main", "0");
    logger.setIdentityOnce("ab_banner_on_main", "0");  // another kind: its own memory
    logger.setIdentityOnce("ab_banner_on_main", "0");
    logger.setIdentity("other", std::nullopt);
    // The missing value above was remembered as an empty string, so this one is a repeat.
    logger.setIdentity("other", "");
    logger.setIdentityAddInt("number_of_map_view", 1);
    logger.setIdentityAddInt("number_of_map_view", 1);
    const std::vector<Sent> expected{
        {"analyticsSetUserIdentity", "ab_banner_on_main", "0"},
        {"analyticsSetUserIdentity", "ab_banner_on_main", "1"},
        {"analyticsSetUserIdentity", "ab_banner_on_main", "0"},
        {"analyticsSetUserIdentityOnce", "ab_banner_on_main", "0"},
        {"analyticsSetUserIdentity", "other", ""},
        {"analyticsSetUserIdentityAdd", "number_of_map_view", "1"},
        {"analyticsSetUserIdentityAdd", "number_of_map_view", "1"},
    };
    EXPECT_EQ(sent, expected);
    // Another logger keeps its own memory, and another user has been told nothing.
    KLVEventLoggerNew second{&defaults};
    second.setIdentity("ab_banner_on_main", "0");
    EXPECT_EQ(sent.size(), expected.size() + 1);
    // The memory belongs to the session's user. With u-2 installed the first of the two equal
    // calls goes out and the second does not, which makes the total nine: seven, one from the
    // second logger, and this one.
    withSession("u-2", 1);
    logger.setIdentity("ab_banner_on_main", "0");
    logger.setIdentity("ab_banner_on_main", "0");
    EXPECT_EQ(sent.size(), expected.size() + 2);
    // A backend installed afterwards has been told nothing either.
    KLVEventLoggerNew::setIdentitySender([this](const std::string& op, const std::string& name,
                                                const std::string& value) { sent.emplace_back(op, name, value); });
    logger.setIdentity("ab_banner_on_main", "0");
    EXPECT_EQ(sent.size(), expected.size() + 3);
}

// An identity set while no backend is installed was not sent, so it goes once one is.
TEST_F(SenderFixture, AnIdentityDroppedForWantOfABackendIsSentLater) {
    KLVEventLoggerNew::setIdentitySender({});
    // With no sender installed these values must not be remembered as sent, or the identical calls
    // below would be dropped as repeats.
    logger.setIdentity("ab_tips", "2");
    logger.setIdentityOnce("install_date", "1");
    KLVEventLoggerNew::setIdentitySender([this](const std::string& op, const std::string& name,
                                                const std::string& value) { sent.emplace_back(op, name, value); });
    logger.setIdentity("ab_tips", "2");
    logger.setIdentityOnce("install_date", "1");
    // By now the value has reached a sender, so the usual suppression applies and the expected
    // list stays at two entries.
    logger.setIdentity("ab_tips", "2");
    const std::vector<Sent> expected{{"analyticsSetUserIdentity", "ab_tips", "2"},
                                     {"analyticsSetUserIdentityOnce", "install_date", "1"}};
    EXPECT_EQ(sent, expected);
}

struct RecordingDelegate : KLVEventLoggerNewDelegate {
    void eventLoggerDidLoggedEvent(KLVEventLoggerNew&, const std::string& name) override { names.push_back(name); }
    std::vector<std::string> names;
};

TEST_F(SenderFixture, EveryEventIsQueuedAndReachesTheDelegate) {
    auto delegate = std::make_shared<RecordingDelegate>();
    logger.setDelegate(delegate);
    // An event without a name is not dropped: it is queued under an empty name with null params,
    // and the delegate hears of it too.
    logger.logEvent(std::nullopt);
    logger.logEvent(std::string("screen"), nlohmann::json{{"spot_id", 7}});
    logger.logLaunch();
    EXPECT_EQ(delegate->names, (std::vector<std::string>{"", "screen", "launch"}));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].eventName, "");
    EXPECT_TRUE(events[0].params.is_null());
    EXPECT_EQ(events[1].params["spot_id"], 7);

    delegate.reset();  // held weakly
    // The logger must cope with the delegate being gone and still pass the event to the sink.
    logger.logEvent(std::string("after"));
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(SenderFixture, DefaultIdentitiesWithAndWithoutAUserID) {
    // The fraction .9 shows that the install date is cut to 1734150293 and not rounded up.
    testing::ScopedVirtualClock clock(1734150293.9);
    Locale::installCurrent(Locale("de_DE"));
    TimeZone::installSystem(TimeZone::named("Europe/Moscow"));
    withSession("u-7", 3);
    logger.setDefaultUserIdentities();
    // Without a user id the dictionary is skipped, but the install date is a single identity and
    // still goes. It is sent a second time because the change of user starts a fresh memory.
    withSession(std::nullopt, 1);
    logger.setDefaultUserIdentities();
    // The global locale and time zone are put back before the first ASSERT, which would leave the
    // function on failure and carry them into later tests.
    Locale::installCurrent(std::nullopt);
    TimeZone::installSystem(std::nullopt);

    ASSERT_EQ(dictionaries.size(), 1u) << "nothing is sent, or kept for later, without a user id";
    EXPECT_EQ(dictionaries[0]["userID"], "u-7");
    // Comparing the dumped text also fixes the key order and the string type of the numbers.
    // Moscow is three hours ahead of GMT, hence 3 * 3600 = "10800".
    EXPECT_EQ(dictionaries[0]["identities"].dump(),
              nlohmann::ordered_json({{"language_code", "de_DE"},
                                      {"time_seconds_offset_from_gmt", "10800"},
                                      {"platform", "iOS"},
                                      {"appVersion", Bundle::main().shortVersion()},
                                      {"number_of_launches", "3"}})
                  .dump());
    // A single-precision float moves in steps of 128 at this size and would give 1734150272, so
    // the value has to stay a double until it is text.
    const Sent installDate{"analyticsSetUserIdentityOnce", "install_date", "1734150293.000000"};
    // Each session's user is told once.
    EXPECT_EQ(sent, (std::vector<Sent>{installDate, installDate})) << "the whole second, not rounded to 128 s";
}

TEST_F(SenderFixture, SetIdentitiesLogsItsOutcome) {
    withSession("u-7", 1);
    logger.setIdentities(nlohmann::ordered_json{{"k", "v"}});
    outcome = Error::make("test", 3, "offline");
    logger.setIdentities(nlohmann::ordered_json{{"k", "w"}});
    // Missing identities produce neither a call nor an outcome record, so both counts stay at two.
    logger.setIdentities(std::nullopt);
    EXPECT_EQ(dictionaries.size(), 2u);
    std::vector<KlgMemoryLog::Record> outcomes;
    for (const auto& record : log->records()) {
        // The log may hold records of other calls, so only the outcome lines are compared.
        if (record.message.starts_with("SetIdentities")) outcomes.push_back(record);
    }
    EXPECT_EQ(outcomes, (std::vector<KlgMemoryLog::Record>{{KlgLogLevel::debug, "SetIdentities: success"},
                                                           {KlgLogLevel::error, "SetIdentities: offline"}}));
}

TEST_F(SenderFixture, NewUserEventOnceWithinTheFirstFourLaunches) {
    // Five launches is just past the limit and four, below, is the last count that passes. The
    // refused call must not set the flag, or the later one would be taken for a repeat.
    withSession(std::nullopt, 5);
    logger.logNewUserWithTags("t", "c", "camp", "f", "s", "750x1334", "iPhone 8");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(defaults.contains(KLVEventLoggerNew::kIsNewUserEventSentKey)) << "the key stays unset";

    withSession(std::nullopt, 4);
    // The missing channel and device model still go out, as empty strings. The next call differs
    // in both, so if the flag failed to stop it, extra entries would show in the sent list.
    logger.logNewUserWithTags("t", std::nullopt, "camp", "f", "s", "750x1334", std::nullopt);
    logger.logNewUserWithTags("t", "c", "camp", "f", "s", "750x1334", "iPhone 8");
    const std::vector<Sent> expected{
        {"analyticsSetUserIdentity", "branch_tags", "t"},
        {"analyticsSetUserIdentity", "branch_channel", ""},
        {"analyticsSetUserIdentity", "branch_campaign", "camp"},
        {"analyticsSetUserIdentity", "branch_feature", "f"},
        {"analyticsSetUserIdentity", "branch_creation_source", "s"},
        {"analyticsSetUserIdentity", "device_resolution", "750x1334"},
        {"analyticsSetUserIdentity", "device_model", ""},
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"new_user"})) << "logged at once, and only once";
    // The event itself carries only the resolution; the tags and the device model travel as
    // identities.
    EXPECT_EQ(events[0].params, (nlohmann::json{{"resolution", "750x1334"}}));
    EXPECT_EQ(defaults.integer(KLVEventLoggerNew::kIsNewUserEventSentKey), 1);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

TEST_F(SenderFixture, AttributionReplySetsThePresentProperties) {
    KLVEventLoggerNew::logger();  // its first use sends the default identities
    // Drops what that first use sent, so the comparison does not depend on whether the shared
    // logger had been used before.
    sent.clear();
    YQiAdAttribution::logAttributionData(
        nlohmann::json{{"Version3.1", {{"iad-campaign-name", "spring"}, {"iad-adgroup-name", "kites"}}}});
    // Hyphens in the reply's keys become underscores, and keys absent from the reply send nothing.
    // The campaign comes first although the JSON object sorts "iad-adgroup-name" ahead of it, so
    // the order is not that of the reply's keys.
    const std::vector<Sent> expected{{"analyticsSetUserIdentity", "iad_campaign_name", "spring"},
                                     {"analyticsSetUserIdentity", "iad_adgroup_name", "kites"}};
    EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace kelvra
