// Linked into every test program: the process keeps its user defaults, databases and caches in a
// data directory of its own, removed when it ends. Main-queue tasks that hold the main thread for
// over 16 ms are written to standard error (beside the test's own log, which they leave alone). Tests that need a particular home set
// KELVRA_HOME themselves. The place search's cities list is whatever the bootstrap fetched on this
// machine, if anything: tests see none unless they point KELVRA_CITIES at one. When the tests are
// done, work still running on the worker threads (a tile being decoded, a history trim) ends
// before the process takes down the statics and the toolkit it uses, and nothing starts there after
// (a download that finishes late); in-process test servers stop answering then too.

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "loopback_servers_end.h"
#include "platform/foundation/main_queue_stalls.h"
#include "platform/foundation/worker_idle.h"
#include "temp_dir.h"

namespace {

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override {
        // Made when the tests start, not when the program is loaded: a suite server's processes
        // each make their own.
        if (!home_) home_.emplace("kelvra-home");
        setenv("KELVRA_HOME", home_->path().c_str(), 1);
        setenv("KELVRA_CITIES", (home_->path() / "no-cities").c_str(), 1);
        // A chat room a test opens reaches no chat server on the network (a test that runs the
        // development backend's channel names its own address).
        setenv("KELVRA_CHAT_SOCKET_URL", "ws://127.0.0.1:9", 0);
        kelvra::setMainQueueStallHandler(kelvra::kMainQueueStallLogMilliseconds, [](const kelvra::MainQueueStall& stall) {
            std::fprintf(stderr, "main-queue task %s took %.1f ms\n", stall.name.c_str(), stall.milliseconds);
        });
    }

    void TearDown() override {
        // Torn down once, before the process ends, unless a repeated run sets the environments up
        // again for each round: then the workers only get the chance to finish.
        const bool ending = !GTEST_FLAG_GET(recreate_environments_when_repeating) && GTEST_FLAG_GET(repeat) >= 0;
        const bool idle = ending ? kelvra::stopWorkers(20.0) : kelvra::waitForWorkersIdle(20.0);
        if (!idle) std::fprintf(stderr, "worker threads still busy at exit\n");
        if (ending) kelvra::testing::stopEveryLoopbackServer();
    }

private:
    std::optional<kelvra::testing::TempDir> home_;
};

const auto* const kHome = ::testing::AddGlobalTestEnvironment(new TemporaryHome);

}  // namespace
