// Observer lists: fan-out to every live listener, released listeners skipped, changes to the list
// from inside a call; interception: the interceptor first, else the target, nothing when gone.
#include "app/ui_foundation/delegate_proxies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvra {
namespace {

// Each message has an empty default, so a listener overrides just the ones it wants, and the plain
// struct can itself be registered where only the count of targets matters.
struct ServiceListener {
    virtual ~ServiceListener() = default;
    virtual void didUpdate(const std::string&) {}
    virtual void didFail() {}
};

// Writes "name:what" for each message, so one shared vector shows both who was called and in what
// order. The log is held by reference and must outlive the listener; the tests declare it first
// for that reason.
struct Recording : ServiceListener {
    explicit Recording(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    void didUpdate(const std::string& what) override { log.push_back(name + ":" + what); }
    std::string name;
    std::vector<std::string>& log;
};

TEST(MultidelegateProxy, FansOutToEveryLiveListenerAndSkipsReleasedOnes) {
    std::vector<std::string> log;
    KLVMultidelegateProxy<ServiceListener> proxy;
    EXPECT_FALSE(proxy.hasTargets());
    auto a = std::make_shared<Recording>("a", log);
    auto b = std::make_shared<Recording>("b", log);
    proxy.addTarget(a);
    proxy.addTarget(b);
    proxy.addTarget(a);  // once only
    // The exact vector fixes two rules at once: listeners are called in the order they were added,
    // and the second addTarget(a) gives no second "a:x".
    proxy.forEach([](ServiceListener& l) { l.didUpdate("x"); });
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));

    log.clear();
    // The test holds the only owning pointer, so this destroys b. The proxy must not own its
    // listeners, or "b:y" would still turn up in the next round.
    b.reset();  // released without removing itself
    proxy.forEach([](ServiceListener& l) { l.didUpdate("y"); });
    EXPECT_EQ(log, (std::vector<std::string>{"a:y"}));

    // Registration takes a shared pointer, removal a raw one: a listener is found again by its
    // address.
    proxy.removeTarget(a.get());
    EXPECT_FALSE(proxy.hasTargets());
    log.clear();
    proxy.forEach([](ServiceListener& l) { l.didUpdate("z"); });
    EXPECT_TRUE(log.empty());
}

TEST(MultidelegateProxy, ListenersMayChangeTheListWhileCalled) {
    std::vector<std::string> log;
    KLVMultidelegateProxy<ServiceListener> proxy;
    auto a = std::make_shared<Recording>("a", log);
    auto late = std::make_shared<Recording>("late", log);
    proxy.addTarget(a);
    // Adding and removing from inside the call must not deadlock; the new listener hears the next
    // message, not the current one.
    proxy.forEach([&](ServiceListener& l) {
        // On the first round a logs "a:1", registers late and removes itself. The second round
        // then finds late alone, which gives "late:2" and no "a:2".
        l.didUpdate("1");
        proxy.addTarget(late);
        proxy.removeTarget(a.get());
    });
    proxy.forEach([](ServiceListener& l) { l.didUpdate("2"); });
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "late:2"}));
}

TEST(MultidelegateProxy, RegistrationFromManyThreads) {
    KLVMultidelegateProxy<ServiceListener> proxy;
    // Keeps all 400 listeners alive to the end. Without an owner they would expire and the final
    // count would say nothing about the locking.
    std::vector<std::shared_ptr<ServiceListener>> keep(400);
    for (auto& k : keep) k = std::make_shared<ServiceListener>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread works on its own block of 100: thread 1 adds 100 to 199, then removes
            // 100 to 149. Adding comes first, so a removal always has something to remove.
            for (int i = t * 100; i < (t + 1) * 100; ++i) proxy.addTarget(keep[i]);
            for (int i = t * 100; i < t * 100 + 50; ++i) proxy.removeTarget(keep[i].get());
        });
    for (auto& th : threads) th.join();
    // Read after the joins, when no thread changes the list any more: 4 × (100 − 50) = 200.
    EXPECT_EQ(proxy.snapshot().size(), 200u);
}

// A protocol whose messages answer nullopt when a receiver does not implement them.
struct NavProtocol {
    virtual ~NavProtocol() = default;
    virtual std::optional<std::string> willShow() { return std::nullopt; }
    virtual std::optional<int> orientation() { return std::nullopt; }
};
struct Target : NavProtocol {
    std::optional<std::string> willShow() override { return "target"; }
    std::optional<int> orientation() override { return 2; }
};
// Leaves orientation() at the base version, whose nullopt is what tells the proxy to go on to the
// target.
struct Interceptor : NavProtocol {
    std::optional<std::string> willShow() override { return "interceptor"; }
};

TEST(InterceptedProxy, InterceptorFirstElseTargetElseNothing) {
    auto target = std::make_shared<Target>();
    auto interceptor = std::make_shared<Interceptor>();
    KLVInterceptedProxy<NavProtocol> proxy(target, interceptor);
    auto willShow = [](NavProtocol& p) { return p.willShow(); };
    auto orientation = [](NavProtocol& p) { return p.orientation(); };
    EXPECT_EQ(proxy.send(willShow), "interceptor");
    EXPECT_EQ(proxy.send(orientation), 2);  // not implemented by the interceptor

    // The proxy keeps neither receiver alive, so dropping the interceptor here is enough to send
    // willShow to the target.
    interceptor.reset();
    EXPECT_EQ(proxy.send(willShow), "target");
    target.reset();
    EXPECT_EQ(proxy.send(willShow), std::nullopt);
    EXPECT_EQ(proxy.send(orientation), std::nullopt);
    EXPECT_EQ(proxy.target(), nullptr);
}

}  // namespace
}  // namespace kelvra
