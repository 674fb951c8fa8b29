/*
 * Runs start-up commands and reads their effects back from process-wide state: shared providers,
 * the default log, the caches folder, stored defaults and the icon badge. A separate test covers
 * the list that the builder makes, without executing it. Since that state outlives a single test,
 * each test first brings what it depends on to a known value, and the log and badge tests clear
 * the log or config reader they installed.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "app/accounts/klv_authentication_manager.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/kws_request.h"
#include "app/entry/klv_app_delegate_commands.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"

namespace kelvra {
namespace {

TEST(StartupCommands, BuildsSixCommandsInOrderWithTheBuildersValues) {
    KLVStarupCommandsBuilder builder;
    builder.application = &Application::shared();
    builder.launchOptions = nlohmann::json{{"k", 1}};
    const auto commands = builder.build();
    std::vector<std::string> names;
    for (const auto& c : commands) {
        names.push_back(c->description());
        EXPECT_EQ(c->application, &Application::shared());
        EXPECT_EQ(c->launchOptions, builder.launchOptions);
    }
    // Comparing whole vectors fixes the number, the order and the exact spelling of the
    // descriptions, so a command added, moved or renamed fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"KlvAppDelegateInitKelvraLibCommand", "KLVInitLogsCommand",
                                               "KLVInitAnalyticsCommand", "KLVInitAPITimeTrackerCommand",
                                               "KLVAppDelegateTrackLaunchCommand",
                                               "KLVAppDelegateRemoveYQImageCacheData"}));
}

TEST(StartupCommands, TheBaseCommandMustBeOverridden) {
    KLVAppDelegateBaseCommand base;
    // The exception is caught by hand because its name and text are both compared. FAIL returns
    // from the test if execute comes back normally.
    try {
        base.execute();
        FAIL() << "no exception";
    } catch (const KLVCommandException& e) {
        EXPECT_STREQ(e.name(), "Command");
        EXPECT_STREQ(e.what(), "Need implement method execute");
    }
}

TEST(StartupCommands, TheLibraryCommandInstallsLiveProviders) {
    // Both providers are emptied first, as an earlier test may have installed them. The user id
    // getter must still give something callable, and the URL falls back to the placeholder.
    KwsRequestInjectKelvraParams::setSharedGetUserId({});
    KlvOnlineMapForecastConstants::setSharedKelvraUrl({});
    EXPECT_EQ(KwsRequestInjectKelvraParams::sharedGetUserId()(), "");
    EXPECT_EQ(KlvOnlineMapForecastConstants::kelvraUrl(), KlvOnlineMapForecastConstants::kPlaceholderURL);

    KlvAppDelegateInitKelvraLibCommand().execute();
    EXPECT_EQ(KlvOnlineMapForecastConstants::kelvraUrl(), KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL());
    // A session without a user id gives the empty text.
    EXPECT_EQ(KwsRequestInjectKelvraParams::sharedGetUserId()(), YQSession::session()->userID().value_or(""));
}

TEST(StartupCommands, RemovesTheOldImageCacheAndLogsOnlyWhenThereWasOne) {
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    const auto folder = Paths::cachesDirectory() / "YQImageLoader";
    std::filesystem::remove_all(folder);
    KLVAppDelegateRemoveYQImageCacheData().execute();
    EXPECT_TRUE(log->records().empty());

    // The nested folders make sure that the removal is recursive, since a plain remove refuses a
    // directory that is not empty.
    std::filesystem::create_directories(folder / "a" / "b");
    KLVAppDelegateRemoveYQImageCacheData().execute();
    EXPECT_FALSE(std::filesystem::exists(folder));
    // One record after two executions: the first found no folder and wrote nothing. The check is
    // an ASSERT because the next line reads record 0.
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(log->records()[0].message, "Did remove YQImageLoader directory " + folder.string());
    KlvLog::setDefault(nullptr);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

TEST(RedBadgeAfterFirstInstall, SetsTheBadgeOnceDuringTheFirstRunWhenTheFlagIsOn) {
    auto session = YQSession::session();
    // The loop uses the manager without a null check, so a session that has none gets one here and
    // keeps it afterwards.
    if (!session->authManager()) session->setAuthManager(std::make_shared<KLVAuthenticationManager>());
    auto& defaults = UserDefaults::standard();
    struct Case {
        bool firstRun;
        bool alreadySet;
        bool flag;
        long badge;
        bool setAfter;
    } cases[] = {
        {true, false, true, 1, true},
        {true, false, false, 0, true},  // decided (off) and remembered
        {true, true, true, 0, true},    // decided before
        {false, false, true, 0, false},  // not the first run
    };
    for (const auto& c : cases) {
        session->authManager()->setIsFirstRun(c.firstRun);
        if (c.alreadySet) {
            (void)defaults.setBool(KlvRedBadgeAfterFirstInstall::kDidSetKey, true);
        } else {
            (void)defaults.remove(KlvRedBadgeAfterFirstInstall::kDidSetKey);
        }
        // The flag is captured by value, and any other key reads as 0. The condition groups as
        // (key matches && flag) ? 1 : 0.
        KLVABTestingService::setConfigValueReader([flag = c.flag](std::string_view key) -> std::int64_t {
            return key == "ab_red_badge_after_first_launch" && flag ? 1 : 0;
        });
        // The first case leaves the badge at 1, so without this reset the later cases, which
        // expect 0, would fail.
        Application::shared().setApplicationIconBadgeNumber(0);
        KLVABTestingService ab(defaults, KLVEventLogger::logger(), KLVEventLoggerNew::logger());
        KlvRedBadgeAfterFirstInstall(ab).execute();
        EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), c.badge);
        EXPECT_EQ(defaults.boolValue(KlvRedBadgeAfterFirstInstall::kDidSetKey).value_or(false), c.setAfter);
    }
    KLVABTestingService::setConfigValueReader({});
    session->authManager()->setIsFirstRun(false);
}

}  // namespace
}  // namespace kelvra
