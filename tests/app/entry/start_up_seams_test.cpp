// What start-up connects between layers that do not link each other: the frame-drop logger on the
// platform's display link, pictures turned into PNG bytes for the backend client, and the spot
// data source reading the session.
#include <gtest/gtest.h>

#include <any>

#include "app/accounts/klv_authentication_manager.h"
#include "app/analytics/klv_debug_tick_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_features.h"
#include "app/data/klv_spot_data_source.h"
#include "app/entry/klv_start_up_seams.h"
#include "platform/graphics/image.h"
#include "pump.h"
#include "recorder.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

TEST(StartUpSeams, TheFrameDropLoggerReportsAGapOfTwoFramesOnTheDisplayLink) {
    testing::ScopedVirtualClock clock;
    KLVInstallDebugTickDisplayLink();
    std::vector<std::string> lines;
    auto manager = std::make_unique<KLVDebugTickManager>();
    manager->setConsole([&](const std::string& line) { lines.push_back(line); });
    manager->startLog();
    ASSERT_TRUE(manager->isLogging());
    const auto link = manager->displayLink();
    manager->startLog();
    EXPECT_EQ(manager->displayLink(), link) << "a running log keeps its one link";

    // The display link fires on the frame tick of the virtual clock.
    const auto frame = [&](double seconds) {
        clock.advance(seconds);
        pump();
    };
    for (int i = 0; i < 4; ++i) frame(0.0167);
    EXPECT_TRUE(lines.empty()) << "16.7 ms per frame is no drop";
    frame(0.033);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Frame was dropped with elapsed time of 33.000000 ms at 0.0", 0), 0u) << lines[0];
    frame(0.0167);
    EXPECT_EQ(lines.size(), 1u);

    manager->stopLog();
    EXPECT_FALSE(manager->isLogging());
    frame(0.1);
    EXPECT_EQ(lines.size(), 1u) << "a stopped log watches nothing";
    // Started again, it measures from the last frame before the stop: 0.1 s later.
    manager->startLog();
    frame(0.0167);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("Frame was dropped with elapsed time of 116.", 0), 0u) << lines[1];
    // A manager that goes away takes its link with it.
    manager.reset();
    frame(0.1);
    EXPECT_EQ(lines.size(), 2u);
}

TEST(StartUpSeams, OnlyPicturesAreUploaded) {
    KLVInstallPictureEncoder();
    testing::Recorder<Error> errors;
    // Anything but a picture with pixels is refused at once: nothing is sent.
    KLVAPIFeatures features(KLVAPI::create());
    EXPECT_FALSE(features.uploadImage(std::any(42), {}, {}, [&](const Error& e) { errors.add(e); }));
    EXPECT_FALSE(features.uploadImage(std::any(Image()), {}, {}, [&](const Error& e) { errors.add(e); }));
    EXPECT_FALSE(features.uploadImage(std::any(), {}, {}, [&](const Error& e) { errors.add(e); }));
    ASSERT_TRUE(errors.waitForCount(3));
    EXPECT_EQ(errors.values()[0].code, 2147483647) << "the unknown error, as for upload data without bytes";
}

TEST(StartUpSeams, ThePopularListReadsTheSessionAndKeepsItsBackendRequest) {
    KLVSpotDataSource source;
    int requests = 0;
    auto dependencies = source.dependencies();
    dependencies.loadSpot = [&](const std::string&, auto, auto) { ++requests; };
    source.setDependencies(dependencies);
    KLVConnectSpotDataSourceToSession(source);

    auto session = YQSession::session();
    auto previous = session->authManager();
    auto manager = std::make_shared<KLVAuthenticationManager>();
    auto user = std::make_shared<KLVUser>();
    user->activities() = {2, 4};  // kite, surf
    manager->setUser(user);
    session->setAuthManager(manager);
    const auto connected = source.dependencies();
    ASSERT_TRUE(connected.activityMask && connected.numberOfLaunches && connected.abPopularFirstLaunch &&
                connected.abPopularFirstLaunchForced);
    EXPECT_EQ(connected.activityMask(), 8 | 16);
    const auto launches = session->numberOfLaunches();
    session->setNumberOfLaunches(launches + 3);
    EXPECT_EQ(connected.numberOfLaunches(), launches + 3);
    session->setNumberOfLaunches(launches);
    connected.loadSpot("1", {}, {});
    EXPECT_EQ(requests, 1);
    session->setAuthManager(previous);
}

}  // namespace
}  // namespace kelvra
