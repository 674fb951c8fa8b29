/*
 * Checks two small parts of the chat client against scripted events: the collection of users now
 * typing and the wrapper that reports network changes. Typing notices are replayed on a virtual
 * clock, so a seven-second lapse costs no real time, and a delegate counts the change reports.
 * Reachability is driven by telling its source that a transfer failed or succeeded. In both,
 * pump() follows the step that causes a change, because the results are compared only after queued
 * work has run.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/chat/klv_chat_user_typing_collection.h"
#include "app/chat/klv_reachability.h"
#include "platform/net/url_error.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

struct TypingReports final : KLVChatUserTypingCollectionDelegate {
    void userTypingCollectionDidChanges(KLVChatUserTypingCollection&) override { ++count; }
    int count = 0;
};

// Sorting makes the result independent of the order in which the collection lists its users. The
// ids are joined without a separator, so "AB" is unambiguous only while the test ids are single
// letters.
std::string typingIds(const KLVChatUserTypingCollection& collection) {
    std::vector<std::string> ids;
    for (const auto& user : collection.users()) ids.push_back(user.id);
    std::sort(ids.begin(), ids.end());
    std::string joined;
    for (const auto& id : ids) joined += id;
    return joined;
}

TEST(ChatUserTypingCollectionTest, EachUserTypesUntilSevenSecondsAfterTheirOwnLastNotice) {
    struct Notice {
        double at;
        const char* user;
    };
    // The report count is cumulative from the start of the case, not since the previous probe.
    struct Probe {
        double at;
        const char* typing;  // the ids typing then, in order
        int reports;
    };
    struct Case {
        const char* name;
        std::vector<Notice> notices;
        std::vector<Probe> probes;
    };
    // Reports come when a user appears or lapses, not when a notice merely extends the typing. In
    // the last case A and B appear (2), A lapses at 0 + 7 (3), and B, last heard at 20, lapses at
    // 27 (4). Probes sit just before and exactly at each limit.
    const std::vector<Case> cases = {
        {"notices every 3 s", {{0, "A"}, {3, "A"}, {6, "A"}, {9, "A"}, {12, "A"}}, {{18.9, "A", 1}, {19, "", 2}}},
        {"a lone typist", {{0, "A"}}, {{6.9, "A", 1}, {7, "", 2}}},
        {"A stops while B goes on",
         {{0, "A"}, {0, "B"}, {5, "B"}, {10, "B"}, {15, "B"}, {20, "B"}},
         {{6.9, "AB", 2}, {7, "B", 3}, {26.9, "B", 3}, {27, "", 4}}},
    };
    for (const auto& c : cases) {
        testing::ScopedVirtualClock clock;
        auto cache = std::make_shared<KLVChatUsersCache>();
        auto reports = std::make_shared<TypingReports>();
        KLVChatUserTypingCollection collection(cache);
        collection.setDelegate(reports);
        double now = 0;
        // The clock advances by a difference while the tables hold absolute times, so `now`
        // remembers the last position.
        auto until = [&](double at) {
            clock.advance(at - now);
            now = at;
            pump();
        };
        auto notice = c.notices.begin();
        for (const auto& probe : c.probes) {
            // Notices and probes are merged in time order, so both lists must ascend. The iterator
            // is kept between probes and each notice is delivered once: in the last case the probe
            // at 6.9 takes three notices, the one at 7 none, and the one at 26.9 the other three.
            for (; notice != c.notices.end() && notice->at <= probe.at; ++notice) {
                until(notice->at);
                collection.incrementUserTypingCounterForUser(KLVChatUser{notice->user});
            }
            until(probe.at);
            EXPECT_EQ(typingIds(collection), probe.typing) << c.name << " at " << probe.at;
            EXPECT_EQ(reports->count, probe.reports) << c.name << " at " << probe.at;
        }
    }
}

TEST(ChatUserTypingCollectionTest, AKnownUserKeepsTheNameTheCacheHolds) {
    testing::ScopedVirtualClock clock;
    auto cache = std::make_shared<KLVChatUsersCache>();
    cache->addUsers({KLVChatUser{"5", std::nullopt, "Old"}});
    KLVChatUserTypingCollection collection(cache);
    // A notice without a user must add no entry; the size check below would see it.
    collection.incrementUserTypingCounterForUser(std::nullopt);
    collection.incrementUserTypingCounterForUser(KLVChatUser{"5", std::nullopt, "New"});
    ASSERT_EQ(collection.users().size(), 1u);
    EXPECT_EQ(collection.users()[0].name, "Old");
}

TEST(KLVReachabilityTest, BlocksRunOnEachChangeFromOneMonitor) {
    testing::ScopedVirtualClock clock;
    testing::TempDir dir{"kelvra-chat-reach"};
    // The route files are named inside a fresh temporary directory, so the machine's own routing
    // tables don't decide the outcome.
    net::Reachability source({dir / "route", dir / "ipv6_route", 5.0});
    auto reachability = KLVReachability::initWithReachability(std::make_shared<net::ReachabilityMonitor>(source));
    std::vector<std::string> calls;
    reachability->addReachableBlock([&](KLVReachabilityI&) { calls.push_back("up1"); });
    reachability->addUnreachableBlock([&](KLVReachabilityI& r) { calls.push_back("down" + std::to_string(r.status())); });
    reachability->addReachableBlock([&](KLVReachabilityI& r) { calls.push_back("up2:" + std::to_string(r.status())); });

    // The failure runs only the unreachable block, with status 0. The success then runs both
    // reachable blocks in the order they were added, the second one seeing status 2.
    source.noteTransferFailed(net::urlError(net::kURLErrorNotConnectedToInternet));
    pump();
    source.noteTransferSucceeded();
    pump();
    EXPECT_EQ(calls, (std::vector<std::string>{"down0", "up1", "up2:2"}));
}

}  // namespace
}  // namespace kelvra
