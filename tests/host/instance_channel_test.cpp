// The single-instance channel: what it accepts from the socket, and a real round trip.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "host/desktop_host.h"
#include "host/instance_channel.h"
#include "temp_dir.h"

namespace kelvra::host {
namespace {

TEST(InstanceChannel, AcceptsOnlyTheFourKindsWithValuesOfTheRightType) {
    struct Case {
        std::string text;
        bool accepted;
    } cases[] = {
        {R"({"kind":"url","url":"kelvraapp://open?action=map"})", true},
        {R"({"kind":"push","payload":{"aps":{}}})", true},
        {R"({"kind":"activity","activity":{"activityType":"x"}})", true},
        {R"({"kind":"activate"})", true},
        {R"({"kind":"Activate"})", false},
        {R"({"kind":"url","url":""})", false},
        {R"({"kind":"url","url":42})", false},
        {R"({"kind":"url","url":"kelvraapp://a\nb"})", false},
        {R"({"kind":"push","payload":[1]})", false},
        {R"({"kind":"activity"})", false},
        {R"({"kind":"exec","url":"x"})", false},
        {R"(["url"])", false},
        {"not json", false},
        {"{\"kind\":\"url\",\"url\":\"" + std::string(kMaxInstanceURLBytes + 1, 'a') + "\"}", false},
        {std::string(kMaxInstanceMessageBytes + 1, ' '), false},
        // A payload nested past the bound of every outside document, and a number no double holds.
        {R"({"kind":"push","payload":{"a":)" + std::string(300, '[') + std::string(300, ']') + "}}", false},
        {R"({"kind":"push","payload":{"a":1e400}})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<bool>(parseInstanceMessage(c.text)), c.accepted) << c.text.substr(0, 80);
    }
    for (const auto& message : {InstanceMessage{InstanceMessage::Kind::URL, "kelvraapp://x", nlohmann::json::object()},
                                InstanceMessage{InstanceMessage::Kind::Push, {}, {{"a", 1}}},
                                InstanceMessage{InstanceMessage::Kind::Activity, {}, {{"activityType", "t"}}},
                                InstanceMessage{InstanceMessage::Kind::Activate, {}, nlohmann::json::object()}}) {
        auto back = parseInstanceMessage(encodeInstanceMessage(message));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->kind, message.kind);
        EXPECT_EQ(back->url, message.url);
        EXPECT_EQ(back->payload, message.payload);
    }
}

TEST(InstanceChannel, HandsMessagesToTheListeningInstanceOnly) {
    testing::TempDir dir;
    const auto socket = dir / "run" / "instance.sock";
    EXPECT_FALSE(sendToRunningInstance(socket, InstanceMessage{InstanceMessage::Kind::URL, "kelvraapp://x", {}}));

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> urls;
    auto server = InstanceServer::listen(socket, [&](const InstanceMessage& m) {
        std::lock_guard lock(mutex);
        urls.push_back(m.url);
        arrived.notify_all();
    });
    ASSERT_TRUE(server) << server.error().description;
    struct stat folder {};
    ASSERT_EQ(::stat(socket.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A second instance does not take over the channel.
    EXPECT_FALSE(InstanceServer::listen(socket, {}));

    EXPECT_TRUE(sendToRunningInstance(socket, InstanceMessage{InstanceMessage::Kind::URL, "kelvraapp://a", {}}));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !urls.empty(); }));
        EXPECT_EQ(urls, std::vector<std::string>{"kelvraapp://a"});
    }
    server->reset();
    EXPECT_FALSE(std::filesystem::exists(socket));
    // After it ended, a new instance listens there again.
    EXPECT_TRUE(InstanceServer::listen(socket, {}));
}

// A start that finds the channel's lock held leaves the socket where it is, even when nothing
// answers on it at that moment (its owner busy or starting); the owner alone removes it.
TEST(InstanceChannel, OnlyTheLockHolderRemovesTheSocket) {
    testing::TempDir dir;
    const auto socket = dir / "run" / "instance.sock";
    auto owner = InstanceServer::listen(socket, {});
    ASSERT_TRUE(owner) << owner.error().description;
    const int lock = ::open((socket.parent_path() / "instance.lock").c_str(), O_RDWR);
    ASSERT_GE(lock, 0);
    EXPECT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the listening instance holds the lock";

    // A stale-looking socket file (nothing listens on it) while another process holds the lock.
    owner->reset();
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    { std::ofstream(socket) << ""; }
    EXPECT_FALSE(InstanceServer::listen(socket, {}));
    EXPECT_TRUE(std::filesystem::exists(socket)) << "a start without the lock removed the socket";

    // Once the lock is free, the stale socket is replaced by a listening one.
    ::close(lock);
    auto next = InstanceServer::listen(socket, {});
    ASSERT_TRUE(next) << next.error().description;
    EXPECT_TRUE(sendToRunningInstance(socket, InstanceMessage{InstanceMessage::Kind::Activate, {}, {}}));
}

TEST(InstanceChannel, RefusesAFolderOpenToOthers) {
    testing::TempDir dir;
    const auto folder = dir / "open";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(InstanceServer::listen(folder / "instance.sock", {}));
    // A runtime folder that others may write to is refused too; a missing one is made private.
    const auto shared = dir / "shared";
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 0777);
    EXPECT_FALSE(InstanceServer::listen(shared / "kelvrapro" / "instance.sock", {}));
    const auto fresh = dir / "fresh";
    EXPECT_TRUE(InstanceServer::listen(fresh / "kelvrapro" / "instance.sock", {}));
    struct stat made {};
    ASSERT_EQ(::stat(fresh.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

TEST(InstanceChannel, TheSocketLivesInTheRuntimeFolderOrWhereTheProgramMakesOne) {
    EXPECT_EQ(instanceSocketPath("/run/user/1000", 1000), "/run/user/1000/kelvrapro/instance.sock");
    // Unset or empty: the runtime folder the program makes itself, so that a start that looks
    // before it was made and one that looks after agree.
    EXPECT_EQ(instanceSocketPath(nullptr, 1000), "/tmp/runtime-1000/kelvrapro/instance.sock");
    EXPECT_EQ(instanceSocketPath("", 0), "/tmp/runtime-0/kelvrapro/instance.sock");
    EXPECT_EQ(instanceSocketPath("/tmp/runtime-0", 0), instanceSocketPath(nullptr, 0));
}

TEST(InstanceChannel, APlainSecondStartAsksTheFirstToComeToTheFront) {
    testing::TempDir dir;
    const auto socket = dir / "run" / "instance.sock";
    EXPECT_FALSE(handOverToRunningInstance(socket, {})) << "none runs";
    std::mutex mutex;
    std::vector<InstanceMessage::Kind> kinds;
    auto server = InstanceServer::listen(socket, [&](const InstanceMessage& m) {
        std::lock_guard lock(mutex);
        kinds.push_back(m.kind);
    });
    ASSERT_TRUE(server);
    EXPECT_TRUE(handOverToRunningInstance(socket, {}));
    EXPECT_TRUE(handOverToRunningInstance(socket, {InstanceMessage{InstanceMessage::Kind::URL, "kelvraapp://a", {}}}));
    server->reset();  // joins the channel's thread: both have arrived
    EXPECT_EQ(kinds, (std::vector<InstanceMessage::Kind>{InstanceMessage::Kind::Activate, InstanceMessage::Kind::URL}));
}

TEST(InstanceChannel, ReadsRequestsFromTheCommandLine) {
    testing::TempDir dir;
    const auto push = dir / "push.json";
    std::ofstream(push) << R"({"aps":{"alert":"Wind!"}})";
    HostOptions options;
    options.url = "kelvraapp://open?action=map";
    options.pushFile = push.string();
    options.activity = R"({"activityType":"com.kelvrapro.desktop.spotShortcut","userInfo":{"spotID":"42"}})";
    std::string error;
    const auto messages = requestsFromOptions(options, error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].payload["aps"]["alert"], "Wind!");
    EXPECT_EQ(messages[2].payload["userInfo"]["spotID"], "42");

    for (auto bad : {std::string("[1]"), std::string("{oops")}) {
        std::ofstream(push) << bad;
        HostOptions o;
        o.pushFile = push.string();
        error.clear();
        EXPECT_TRUE(requestsFromOptions(o, error).empty());
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
}  // namespace kelvra::host
