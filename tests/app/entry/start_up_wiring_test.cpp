// One start-up wiring: the program, the developer catalogue and the fixture of tests and benchmarks
// each start, in a process of their own, with every seam in place; a seam that is missing stops the
// run with its name instead of drawing without it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "app/core/klv_screen_routes.h"
#include "app/entry/app_delegate.h"
#include "app/entry/klv_start_up_wiring.h"
#include "app/forecast/color_utils.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/application.h"
#include "program_wiring.h"

namespace kelvra {
namespace {

// Ends the process: 0 when every seam is in place, else 1.
[[noreturn]] void exitWithTheSeamsInPlace() { std::_Exit(KLVMissingStartUpSeams().empty() ? 0 : 1); }

TEST(StartUpWiring, TheProgramTheCatalogueAndTheFixtureStartWithEverySeam) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Starter {
        const char* name;
        void (*start)();
        int exitCode;
    };
    const Starter starters[] = {
        {"nothing started", [] {}, 1},
        {"the program",
         [] {
             AppDelegateEnvironment environment;
             environment.freeDiskSpace = [] { return std::uint64_t(1) << 40; };
             auto delegate = std::make_shared<AppDelegate>(std::move(environment));
             Application::shared().setDelegate(delegate);
             Application::shared().launch();
         },
         0},
        {"a catalogue page", [] { ASSERT_TRUE(catalogue::makeWindow("labels-buttons", Size(375, 812)).ok()); }, 0},
        {"a test or benchmark fixture", [] { testing::wireAsTheProgram(); }, 0},
    };
    for (const auto& starter : starters) {
        SCOPED_TRACE(starter.name);
        EXPECT_EXIT(
            {
                starter.start();
                exitWithTheSeamsInPlace();
            },
            ::testing::ExitedWithCode(starter.exitCode), "");
    }
}

// The routes out of a screen into the screens above it (a user's profile, a spot's forecast) are
// seams as the others: a fixture that wires as the program opens them, and a reset one is named.
TEST(StartUpWiring, TheProfileAndSpotRoutesAreSeams) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto names = KLVStartUpSeamNames();
    for (const char* name : {"profile route", "spot route"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    EXPECT_EXIT(
        {
            testing::wireAsTheProgram();
            const bool routed = KLVScreenRoutes::makeProfileScreen("7") != nullptr && KLVScreenRoutes::hasSpotOpener();
            std::_Exit(routed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_DEATH(
        {
            testing::wireAsTheProgram();
            KLVScreenRoutes::setSpotOpener(nullptr);
            KLVScreenRoutes::setProfileScreenMaker(nullptr);
            KLVRequireStartUpWiring("catalogue");
        },
        "catalogue: start-up seams missing: profile route, spot route\n");
}

TEST(StartUpWiring, AMissingSeamStopsTheRunWithItsName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(KLVRequireStartUpWiring("test"), "test: start-up seams missing: backend hooks, .*, station links");
    // A seam reset after start-up (the black wind ring of a missing colour source).
    EXPECT_DEATH(
        {
            testing::wireAsTheProgram();
            setWindSpeedColorSource(nullptr);
            KLVRequireStartUpWiring("benchmark");
        },
        "benchmark: start-up seams missing: forecast colour sources\n");
}

}  // namespace
}  // namespace kelvra
