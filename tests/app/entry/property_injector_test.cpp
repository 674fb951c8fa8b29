/*
 * Drives the property injector through the default notification center: a posted notification
 * carries the target object, a property key and the name of a dependency, and the injector calls
 * the setter registered for that property. The fixture registers one dependency and one property
 * and starts observing before each test. Results are read straight after posting, so the tests
 * rely on delivery before post returns.
 */
#include <gtest/gtest.h>

#include "app/entry/klv_property_injector.h"

namespace kelvra {
namespace {

struct Manager {};
struct Screen {
    // Starts out non-null and different from the fixture's manager, so a replacement, a reset to
    // null and no change can be told apart.
    std::shared_ptr<Manager> manager = std::make_shared<Manager>();
    std::shared_ptr<Manager> other;
};

class Injector : public ::testing::Test {
protected:
    void SetUp() override {
        injector.addDependency("KLVAuthenticationManager", manager);
        injector.registerProperty<Screen, Manager>("manager", [](Screen& s, std::shared_ptr<Manager> m) {
            s.manager = std::move(m);
        });
        injector.startObserving();
    }
    void post(std::any object, nlohmann::json userInfo) {
        NotificationCenter::defaultCenter().post(
            Notification{KLVPropertyInjector::kInjectPropertyNotification, std::move(object), nullptr, userInfo});
    }
    KLVPropertyInjector injector;
    std::shared_ptr<Manager> manager = std::make_shared<Manager>();
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

TEST_F(Injector, SetsARegisteredPropertyFromTheNotification) {
    post(screen, {{"value", "KLVAuthenticationManager"}, {"key", "manager"}});
    EXPECT_EQ(screen->manager, manager);
    // A dependency that is not registered sets the property to null.
    post(screen, {{"value", "KLVProfileRouter"}, {"key", "manager"}});
    EXPECT_EQ(screen->manager, nullptr);
}

TEST_F(Injector, IgnoresIncompleteOrUnregisteredRequests) {
    const auto before = screen->manager;
    // The last row has a valid key and value but a target of another type, so matching on the key
    // alone would not be enough.
    struct Case {
        std::any object;
        nlohmann::json userInfo;
    } cases[] = {
        {std::any(), {{"value", "KLVAuthenticationManager"}, {"key", "manager"}}},  // no target
        {std::any(screen), {{"key", "manager"}}},                                    // no value
        {std::any(screen), {{"value", "KLVAuthenticationManager"}}},                 // no key
        {std::any(screen), {{"value", "KLVAuthenticationManager"}, {"key", "other"}}},  // not registered
        {std::any(std::make_shared<int>(1)), {{"value", "KLVAuthenticationManager"}, {"key", "manager"}}},
    };
    for (auto& c : cases) post(c.object, c.userInfo);
    EXPECT_EQ(screen->manager, before);
    EXPECT_EQ(screen->other, nullptr);
}

TEST_F(Injector, HearsNothingWhileStopped) {
    const auto before = screen->manager;
    injector.stopObserving();
    post(screen, {{"value", "KLVAuthenticationManager"}, {"key", "manager"}});
    EXPECT_EQ(screen->manager, before);
    // Nothing is registered again here: dependencies and setters must survive a stop and a
    // restart.
    injector.startObserving();
    post(screen, {{"value", "KLVAuthenticationManager"}, {"key", "manager"}});
    EXPECT_EQ(screen->manager, manager);
}

}  // namespace
}  // namespace kelvra
